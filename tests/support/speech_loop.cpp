/*
 * Checks stop_ between paplay runs; stop_ is declared before thread_, so it is set before the
 * thread reads it.
 */
#include "support/speech_loop.h"

#include "support/command.h"

namespace orlisk::test {

SpeechLoop::SpeechLoop(std::filesystem::path wav)
    : thread_([this, wav = std::move(wav)] {
        while (!stop_) (void)run_command("paplay " + shell_quote(wav.string()));
      }) {}

SpeechLoop::~SpeechLoop() {
  stop_ = true;
  thread_.join();
}

}  // namespace orlisk::test
