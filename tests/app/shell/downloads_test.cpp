// Files that pages offer for saving: a blob the page made reaches the save
// chooser with its suggested name and is written where it answers; nothing
// else is downloaded, and the page never navigates away.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/shell/app.h"
#include "app/shell/bridge.h"
#include "app/shell/downloads.h"
#include "support/app_runner.h"
#include "support/temp_dir.h"
#include "support/text_files.h"

namespace orlisk::shell {
namespace {

using test::run_app_test;
using test::unique_app_id;
using test::wait_for_page;
using test::wait_until;
using test::read_file;

namespace fs = std::filesystem;

// What the chooser was asked.
struct Asked {
  // Guards calls: the chooser appends to it while the test body polls count.
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> calls;  // label, suggested name
  // Takes the lock itself, so it must not be called with mu already held; the mutex is not
  // recursive.
  size_t count() {
    std::lock_guard lock(mu);
    return calls.size();
  }
};

// The chooser answers each question with the next of answers (nothing once
// they are used up).
App make_app(Asked& asked, std::vector<std::optional<fs::path>> answers) {
  App app = App::create({.app_id = unique_app_id("downloads")});
  AccessList acl;
  // Labels are matched exactly, so these grants reach just the window that open creates under the
  // name "main".
  for (const char* cmd : {"core:event|listen", "core:event|unlisten"}) acl.allow(cmd, {"main"});
  app.set_access_list(std::move(acl));
  // asked is captured by reference and has to outlive the app, which is why the tests declare it
  // first. The answers are copied into the closure.
  app.test_set_save_chooser([&asked, answers](const std::string& label, const std::string& name,
                                              auto done) {
    size_t n;
    {
      std::lock_guard lock(asked.mu);
      asked.calls.emplace_back(label, name);
      // The index is taken under the same lock as the append, so it belongs to this question. The
      // lock is released before done runs, so saving does not hold up a test that is counting.
      n = asked.calls.size() - 1;
    }
    // With two answers, the first two questions get them and a third gets nothing, which stands
    // for a cancelled dialog.
    std::optional<fs::path> answer = n < answers.size() ? answers[n] : std::nullopt;
    done(answer ? std::optional<std::string>(answer->string()) : std::nullopt);
  });
  return app;
}

// Offers text for saving the way a page does: an <a download> of a blob.
std::string offer_script(const std::string& href_js, const std::string& name) {
  // href_js goes in as a JavaScript expression, so a plain address must bring its own quotes,
  // while name is turned into a literal here. The marker lives on the page's window object and
  // would be lost if the click navigated away. The closing return gives eval_json a value that it
  // can parse.
  return "window.marker = 1;"
         "const a = document.createElement('a'); a.href = " + href_js + ";"
         "a.download = " + nlohmann::json(name).dump() + "; document.body.append(a); a.click();"
         "return 0;";
}

// The doubled backslashes leave \n for JavaScript to turn into real line breaks inside the blob.
const std::string kBlob =
    "URL.createObjectURL(new Blob(['[\\n  {\"heard\": \"ёлка\"}\\n]'], {type: 'application/json'}))";

// A failed script is recorded as a test failure and gives null, so the caller's comparison fails
// too and the test goes on.
nlohmann::json eval_json(Window& w, const std::string& body) {
  Result<std::string> r = w.test_eval(body);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? nlohmann::json::parse(*r) : nlohmann::json();
}

Window open(App& a) {
  // The label must match the one in make_app's access list and the one expected in the recorded
  // chooser calls.
  Result<Window> w = a.create_window({.label = "main", .url = "index.html#/settings",
                                      .title = "test", .inner_size = {400, 300}});
  EXPECT_TRUE(w.has_value());
  return *w;
}

TEST(PageDownloads, OwnBlobIsSavedWhereTheChooserAnswers) {
  test::TempDir dir;
  // A new file, then an existing longer one, which the dialog agreed to replace.
  const std::vector<std::optional<fs::path>> targets = {dir.path() / "мой словарь.json",
                                                        dir.path() / "orlisk-dictionary.json"};
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // app starts. It holds 46 bytes against 27 in the new text; writing over it without truncating
  // would leave 19 old bytes at the end.
  std::ofstream(*targets[1]) << "old contents that are longer than the new ones";
  const std::string want = "[\n  {\"heard\": \"ёлка\"}\n]";
  Asked asked;
  App app = make_app(asked, targets);
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a);
    ASSERT_TRUE(wait_for_page(main));
    for (const auto& target : targets) {
      SCOPED_TRACE(target->string());
      // Both rounds suggest the same name, although the first target is called something else: the
      // chooser's answer decides the path.
      eval_json(main, offer_script(kBlob, "orlisk-dictionary.json"));
      // Saving goes on after the script has returned, so the file is polled until its whole
      // content matches.
      EXPECT_TRUE(wait_until([&] { return read_file(*target) == want; })) << read_file(*target);
    }
    // The origin and the marker together show that the page is still the one that was loaded,
    // after both downloads.
    EXPECT_EQ(eval_json(main, "return [location.origin, window.marker];"),
              (nlohmann::json{"orlisk://app", 1}));
  });
  EXPECT_EQ(code, 0);
  std::lock_guard lock(asked.mu);
  const std::pair<std::string, std::string> call{"main", "orlisk-dictionary.json"};
  // Two equal entries mean that each click asked once, with the window's label and the name from
  // the download attribute.
  EXPECT_EQ(asked.calls, (std::vector<std::pair<std::string, std::string>>{call, call}));
}

TEST(PageDownloads, CancelledDialogWritesNothingAndThePageStays) {
  test::TempDir dir;
  Asked asked;
  // With no answers prepared, the chooser replies to any question as if the user had cancelled.
  App app = make_app(asked, {});
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a);
    ASSERT_TRUE(wait_for_page(main));
    eval_json(main, offer_script(kBlob, "orlisk-dictionary.json"));
    ASSERT_TRUE(wait_until([&] { return asked.count() == 1; }));
    // Something that must not happen cannot be polled for, so a stray navigation gets a fixed time
    // to show itself once the question has been answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(eval_json(main, "return [location.origin, window.marker];"),
              (nlohmann::json{"orlisk://app", 1}));
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(PageDownloads, NothingFromOutsideTheAppIsDownloaded) {
  Asked asked;
  // The chooser would answer with a real path, so a download that wrongly got this far would leave
  // a file for the last check to find.
  App app = make_app(asked, {fs::temp_directory_path() / "orlisk-never-written"});
  int code = run_app_test(app, [&](App& a) {
    Window main = open(a);
    ASSERT_TRUE(wait_for_page(main));
    eval_json(main, offer_script("'http://127.0.0.1:9/file.json'", "file.json"));
    eval_json(main, offer_script("'data:application/json,%5B%5D'", "file.json"));
    // Nothing signals a refused download, so the test waits a fixed time before it looks at the
    // page and the chooser.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(eval_json(main, "return [location.origin, window.marker];"),
              (nlohmann::json{"orlisk://app", 1}));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(asked.count(), 0u);
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "orlisk-never-written"));
}

TEST(PageDownloads, OnlyBlobsOfTheAppsOwnOriginCount) {
  struct Case {
    std::string uri;
    bool own;
  };
  const std::vector<Case> cases = {
      {"blob:orlisk://app/2f6c0c1e-8a43-4a5e-b7f7-3f1f0e2a7d11", true},
      {"blob:orlisk://app", true},
      {"blob:orlisk://app.evil/x", false},
      {"blob:http://127.0.0.1/x", false},
      {"orlisk://app/index.html", false},
      {"blob:", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(is_own_blob(c.uri, "orlisk://app"), c.own);
  }
}

}  // namespace
}  // namespace orlisk::shell
