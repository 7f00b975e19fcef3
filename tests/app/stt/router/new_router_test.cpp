#include "app/stt/router/new_router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/platform/cpu.h"
#include "app/stt/local/local_stt.h"

namespace orlisk {
namespace {

// The real engines wired together; an empty recording touches no model and
// no network, so this runs anywhere.
TEST(NewRouter, WiresTheWhisperEngineAndTheCloudClient) {
  SttConfig stt;
  stt.strict_offline = true;
  stt.model = SttModelSize::Base;
  auto router = new_router(stt, "http://127.0.0.1:9", "whisper-1");
  EXPECT_FALSE(router->cloud_available());
  EXPECT_EQ(router->has_avx2(), cpu_has_avx2());
  EXPECT_EQ(router->configured_model(), SttModelSize::Base);
  EXPECT_EQ(router->cloud().base_url(), "http://127.0.0.1:9");

  auto t = router->route_transcription({}, 0);
  if (cpu_has_avx2()) {
    ASSERT_TRUE(t) << t.error().chain();
    EXPECT_EQ(*t, (Transcript{"", std::nullopt, TranscriptSource::Local}));
  } else {
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error().message, kNoAvx2Message);
  }

  stt.model = SttModelSize::Tiny;
  router->apply_stt_config(stt);
  auto& whisper = dynamic_cast<WhisperLocalEngine&>(router->local());
  EXPECT_EQ(whisper.stt().configured_model(), SttModelSize::Tiny);
  EXPECT_FALSE(whisper.stt().model_loaded());
}

// The end of the program reaches whisper through the router's engine: the
// call answers for the engine behind it, and a recognition asked for after
// it is refused instead of started.
TEST(NewRouter, TheEndForExitReachesTheWhisperEngine) {
  if (!cpu_has_avx2()) GTEST_SKIP() << "the local engine needs AVX2";
  SttConfig stt;
  stt.strict_offline = true;
  auto router = new_router(stt, std::nullopt, "whisper-1");
  EXPECT_TRUE(router->local().end_for_exit(std::chrono::seconds(3)));
  const std::vector<std::int16_t> samples(16000, 1000);
  auto t = router->route_transcription(samples, 1000);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().chain(), "whisper inference failed: the program is ending");
}

}  // namespace
}  // namespace orlisk
