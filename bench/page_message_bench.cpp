// What a page message past the size cap costs before it is refused: a
// 1,000,000-row dictionary import (about 80 MB of JSON) sent from a real
// page of a real window.
//
// BM_OversizedImport/0: through the bridge, as the dictionary page sends it
// (orlisk.invoke). BM_OversizedImport/1: the same text posted straight to
// the message handler, as a page that skips the bridge would.
//
// Counters: message_mb (the JSON text, UTF-8), reply_ms (from the call to
// its refusal, the text built included), program_peak_mb and web_peak_mb
// (the high-water mark of resident memory of this process, which is the
// program's UI process, and of its web process, both reset just before the
// call), program_before_mb (this process's resident memory then). The rows
// are built in the page beforehand and not counted.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/shell/app.h"
#include "app/shell/bridge.h"
#include "support/app_runner.h"
#include "support/proc_files.h"

namespace orlisk {
namespace {

// The web processes among this process's children.
std::vector<pid_t> web_processes() {
  std::vector<pid_t> out;
  for (pid_t child : test::child_pids(getpid())) {
    if (test::is_web_process(child)) out.push_back(child);
  }
  return out;
}

// The rows, built in the page once; then the call, which reports how long
// it took, what it answered and how large its message was.
constexpr const char* kBuildRows = R"JS(
  const rows = [];
  for (let i = 0; i < 1000000; i++) {
    rows.push({id: "", heard: "гитхабкубер" + i, replacement: "Replacement" + i});
  }
  window.__rows = rows;
  return rows.length;
)JS";

std::string call_script(bool raw) {
  return std::string(R"JS(
    const t0 = performance.now();
    let answer;
    try {
      )JS") +
         (raw ? R"JS(
      const text = JSON.stringify({cmd: "import_replacements", args: {items: window.__rows}});
      answer = JSON.parse(await window.webkit.messageHandlers.orlisk.postMessage(text)).error;)JS"
              : R"JS(
      await orlisk.invoke("import_replacements", {items: window.__rows});
      answer = "answered";)JS") +
         R"JS(
    } catch (e) { answer = String(e); }
    const ms = performance.now() - t0;
    const bytes = new Blob([JSON.stringify({cmd: "import_replacements",
                                            args: {items: window.__rows}})]).size;
    return {ms, answer, bytes};
  )JS";
}

void BM_OversizedImport(benchmark::State& state) {
  const bool raw = state.range(0) == 1;
  shell::App app = shell::App::create({.app_id = test::unique_app_id("page-message")});
  shell::AccessList acl;
  acl.allow("import_replacements", {"settings"});
  app.set_access_list(std::move(acl));
  app.set_command_handler([](shell::CommandCall& call) {
    call.reply.send(nullptr);  // never reached past the cap
    return true;
  });
  const pid_t self = getpid();
  double reply_ms = 0, message_mb = 0, before_mb = 0, program_peak = 0, web_peak = 0;
  std::string answer;
  test::run_app_test(app, [&](shell::App& a) {
    Result<shell::Window> w = a.create_window(
        {.label = "settings", .url = "index.html#/settings", .title = "bench", .inner_size = {400, 300}});
    if (!w || !test::wait_for_page(*w)) {
      state.SkipWithError("the page did not load");
      return;
    }
    if (test::eval_page(*w, kBuildRows) != 1000000) {
      state.SkipWithError("the rows were not built");
      return;
    }
    for (auto _ : state) {
      const std::vector<pid_t> web = web_processes();
      test::reset_peak_memory(self);
      for (pid_t pid : web) test::reset_peak_memory(pid);
      before_mb = test::status_mib(self, "VmRSS");
      nlohmann::json r = test::eval_page(*w, call_script(raw));
      program_peak = test::status_mib(self, "VmHWM");
      web_peak = 0;
      for (pid_t pid : web) web_peak = std::max(web_peak, test::status_mib(pid, "VmHWM"));
      reply_ms = r.value("ms", 0.0);
      message_mb = r.value("bytes", 0.0) / 1e6;
      answer = r.value("answer", std::string());
    }
  });
  state.counters["message_mb"] = message_mb;
  state.counters["reply_ms"] = reply_ms;
  state.counters["program_before_mb"] = before_mb;
  state.counters["program_peak_mb"] = program_peak;
  state.counters["web_peak_mb"] = web_peak;
  state.SetLabel(answer);
}
BENCHMARK(BM_OversizedImport)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orlisk
