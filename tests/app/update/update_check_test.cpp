// The update check end to end against a local release endpoint: releases
// signed by minisign itself, a temporary "installed program" (a real
// program for this machine), a scripted answer to the question.
#include "app/update/update_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "app/program/manifest.h"
#include "app/update/updater.h"
#include "release_rig.h"
#include "support/command.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using test::base64_of;
using test::have_minisign;
using test::KeyPair;
using test::make_keys;
using test::manifest_json;
using test::read_file;
using test::release_comment;
using test::release_program;
using test::run_command;
using test::shell_quote;
using test::write_file;

// A release endpoint on loopback: the manifest at /latest.json and packages
// at their paths; every request's target recorded. A path marked slow trickles its
// body out one byte every 100 ms.
class ReleaseServer {
 public:
  // The handler shares the maps and the request list with the test, so it touches them only under
  // `mu_`. It copies what it needs and answers after the lock is released; otherwise a slow body
  // would block `put` and `targets` for as long as it trickles.
  ReleaseServer()
      : server_([this](const test::HttpRequest& req, test::HttpConnection& c) {
          std::string body;
          bool found = false, slow = false;
          {
            std::lock_guard lock(mu_);
            // Recorded before the lookup, so a request that ends in 404 counts as well. Tests rely
            // on this to prove that something was or was not asked for.
            targets_.push_back(req.target);
            if (auto it = files_.find(req.target); it != files_.end()) {
              found = true;
              body = it->second;
              slow = slow_.contains(req.target);
            }
          }
          if (!found) {
            c.respond(404, "not here");
          } else if (!slow) {
            c.respond(200, body);
          } else {
            // The full length is announced first, so the client knows that more is to come and
            // keeps waiting. Only its own time limit can end the transfer early.
            if (!c.write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n")) {
              return;
            }
            // The loop ends as soon as a write fails, as when the client has given up, or the wait
            // reports a stop. Without these exits a package of 100,000 bytes would hold the
            // handler for almost three hours.
            for (char b : body) {
              if (!c.write(std::string_view(&b, 1)) ||
                  c.wait_for_stop(std::chrono::milliseconds(100))) {
                return;
              }
            }
          }
        }) {}
  void put(const std::string& path, std::string body) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(body);
  }
  // Marks the path only; the body still has to come from `put`, and an unknown path stays a 404.
  void slow(const std::string& path) {
    std::lock_guard lock(mu_);
    slow_.insert(path);
  }
  std::string url(const std::string& path) const { return server_.url(path); }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mu_);
    return targets_;
  }
  // Forgets every file and request.
  void clear() {
    std::lock_guard lock(mu_);
    files_.clear();
    slow_.clear();
    targets_.clear();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
  std::map<std::string, std::string> files_;
  std::set<std::string> slow_;
  // Declared last so that it is built after the lock and the containers its handler uses, and
  // destroyed before them. Moved further up, a request could reach members that do not exist yet
  // or no longer do.
  test::TestHttpServer server_;
};

// Sets up an installed program of version 0.7.26, a package of 0.7.27 and a signing key. A test
// publishes a release, calls `pass` to run one update check with a fixed answer, and then looks at
// the outcome, the questions asked, the restart count, the server's requests and the install
// folder. The install folder is kept apart from the keys and package files, so any stray file in
// it must come from the updater.
class UpdatePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "minisign is not installed";
    installed_ = release_program("0.7.26");
    package_ = release_program("0.7.27");
    // Both programs are patched copies of the same binary, so if one could be made the other could
    // too, and testing one of them is enough.
    if (installed_.empty()) GTEST_SKIP() << "the stand-in release program was not built";
    keys_ = make_keys(dir_.path(), "release");
    install_dir_ = dir_.path() / "install";
    fs::create_directories(install_dir_);
    target_ = install_dir_ / "orlisk";
    write_file(target_, installed_);
    fs::permissions(target_, fs::perms(0755));
    marker_ = dir_.path() / "marker";
  }

  // Publishes `version` in the manifest with `package`, signed by `keys`
  // with the trusted comment `comment` (by default the release's own).
  void publish(const std::string& version, const std::string& package, const KeyPair& keys,
               std::uint64_t announced = 0, bool legacy = false, std::string comment = {}) {
    if (comment.empty()) comment = release_comment(version);
    // The file stays here after the call. Some cases sign it again to get a signature they can
    // alter, since `publish` does not return the one it made.
    fs::path file = dir_.path() / "package";
    write_file(file, package);
    std::string sig = test::sign(keys, file, legacy, comment);
    server_.put("/orlisk", package);
    // An `announced` of 0 stands for the real size. Any other value goes into the manifest only;
    // the served bytes and the signature still belong to the whole package.
    server_.put("/latest.json", manifest_json(version, server_.url("/orlisk"),
                                              announced ? announced : package.size(), sig));
  }

  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoint = server_.url("/latest.json");
    // The setting holds the base64 form of the entire public key file, its comment line included,
    // not just the key line.
    c.public_key = base64_of(keys_.public_text());
    c.current_version = "0.7.26";
    c.target = target_;
    c.limits.require_https = false;  // the loopback server speaks plain http
    c.limits.max_package_size = 256 << 10;
    return c;
  }

  // Runs the real check with its surroundings replaced: `answer` stands for the user's choice,
  // each question is noted in `asked_`, and a restart is only counted. The configuration is built
  // when the updater asks for it, so a case can still set `config_override_` beforehand.
  UpdateOutcome pass(bool answer, bool offline = false) {
    UpdateCheck check;
    check.strict_offline = [offline] { return offline; };
    check.updater = [this]() -> Result<UpdaterConfig> {
      return config_override_ ? *config_override_ : config();
    };
    check.ask = [this, answer](const std::string& version) {
      asked_.push_back(version);
      return answer;
    };
    check.restart = [this] { ++restarts_; };
    return run_update_check(check);
  }

  // The installed program is byte for byte what it was, alone in its
  // folder, and still starts.
  void expect_unchanged() {
    EXPECT_EQ(read_file(target_), installed_);
    for (auto& e : fs::directory_iterator(install_dir_)) {
      EXPECT_EQ(e.path(), target_) << "left behind: " << e.path();
    }
    // The marker of an earlier run is removed first; otherwise its text could satisfy the last
    // check even if the program no longer started.
    fs::remove(marker_);
    EXPECT_TRUE(run_command(shell_quote(target_.string()) + " " + shell_quote(marker_.string())));
    EXPECT_EQ(read_file(marker_), "ran 0.7.26\n");
  }

  test::TempDir dir_;
  KeyPair keys_;
  fs::path install_dir_, target_, marker_;
  std::string installed_, package_;
  ReleaseServer server_;
  std::vector<std::string> asked_;
  int restarts_ = 0;
  // When set, used by `pass` in place of `config()`. Loops over cases have to reset it, or one
  // case's limits would carry over to the next.
  std::optional<UpdaterConfig> config_override_;
};

TEST_F(UpdatePassTest, GoodPackageReplacesTheProgramAndRestarts) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(true), UpdateOutcome::Installed);
  EXPECT_EQ(asked_, std::vector<std::string>{"0.7.27"});
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(read_file(target_), package_);
  // The downloaded file must end up executable for everyone and writable only by its owner, like
  // the program it replaces.
  EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
  // What was installed runs.
  ASSERT_TRUE(run_command(shell_quote(target_.string()) + " " + shell_quote(marker_.string())));
  EXPECT_EQ(read_file(marker_), "ran 0.7.27\n");
  EXPECT_EQ(log.matching("update available").size(), 1u);
  EXPECT_EQ(log.matching("downloading update").size(), 1u);
  EXPECT_EQ(log.matching("update installed; restarting").size(), 1u);
  // Only the installed file is left in the folder.
  for (auto& e : fs::directory_iterator(install_dir_)) EXPECT_EQ(e.path(), target_);
}

TEST_F(UpdatePassTest, LegacySignatureIsAccepted) {
  package_ = release_program("0.8.0");
  publish("0.8.0", package_, keys_, 0, /*legacy=*/true);
  EXPECT_EQ(pass(true), UpdateOutcome::Installed);
  EXPECT_EQ(read_file(target_), package_);
}

TEST_F(UpdatePassTest, EveryFailureLeavesTheProgramAsItWas) {
  KeyPair other = make_keys(dir_.path(), "other");
  // The `downloads` flag also pins the order of the checks. Whatever the manifest and signature
  // text can show by themselves (key, trusted comment, platform, version, announced size over the
  // cap) is refused without fetching the package. Only the byte comparison, the ELF check and the
  // trial start need the download.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error_part;
    bool downloads = true;  // whether a package was asked for at all
  } cases[] = {
      {"tampered byte",
       [&] {
         publish("0.7.27", package_, keys_);
         std::string bad = package_;
         // One bit changes in the middle and the length stays as announced, so the size check
         // passes and the signature has to catch it.
         bad[bad.size() / 2] ^= 1;
         server_.put("/orlisk", bad);
       },
       "signature does not match the file"},
      {"another key", [&] { publish("0.7.27", package_, other); }, "signed with another key", false},
      {"forged trusted comment",
       [&] {
         publish("0.7.27", package_, keys_);
         std::string sig = test::sign(keys_, dir_.path() / "package", false,
                                      release_comment("0.7.27"));
         // The trusted comment carries its own signature, which can be checked without the package
         // bytes. This is why the case expects no download.
         sig.replace(sig.find("timestamp:1"), 11, "timestamp:2");
         server_.put("/latest.json",
                     manifest_json("0.7.27", server_.url("/orlisk"), package_.size(), sig));
       },
       "trusted comment signature does not match", false},
      // A file signed with the release key is installed only when it is a
      // program for this machine (here a 14-byte text file).
      {"signed non-program file", [&] { publish("0.7.27", "release notes\n", keys_); },
       "package is not a program for this machine: not an ELF file"},
      // A genuinely signed older release under a manifest claiming a newer
      // version is not installed.
      {"signed older program under a newer manifest version",
       [&] {
         // Signature and trusted comment are both genuine and agree with each other. Only
         // comparing the signed version with the manifest's reveals that 0.7.25 is being offered
         // as 0.7.28.
         publish("0.7.28", release_program("0.7.25"), keys_, 0, false, release_comment("0.7.25"));
       },
       "package is signed as version 0.7.25, the manifest says 0.7.28", false},
      {"package signed for another platform",
       [&] {
         publish("0.7.27", package_, keys_, 0, false, release_comment("0.7.27", "linux-aarch64"));
       },
       "package is signed for linux-aarch64, not linux-x86_64", false},
      {"signature that does not say what it signs",
       [&] { publish("0.7.27", package_, keys_, 0, false, "timestamp:1 file:orlisk"); },
       "trusted comment: no `platform:` field", false},
      {"program for another processor",
       [&] {
         // The header is altered before signing, so the signature is valid and the refusal must
         // come from the machine check. The field takes two bytes at offset 18, low byte first:
         // 183, then 0.
         std::string arm = package_;
         arm[18] = static_cast<char>(183);  // e_machine: EM_AARCH64
         arm[19] = 0;
         publish("0.7.27", arm, keys_);
       },
       "built for machine 183"},
      {"failing new program",
       [&] { publish("0.7.27", read_file("/bin/false"), keys_); },
       "the new program does not start: it ended with status 1"},
      {"new program that is another version",
       [&] { publish("0.7.27", release_program("0.7.99"), keys_); },
       "the new program does not start: it answered \"0.7.99\" instead of its version 0.7.27"},
      {"package over the cap", [&] { publish("0.7.27", std::string(300 << 10, 'x'), keys_); },
       "over the limit", false},
      {"package longer than announced",
       [&] { publish("0.7.27", package_, keys_, package_.size() - 3); }, "over the limit"},
      {"package shorter than announced",
       [&] { publish("0.7.27", package_, keys_, package_.size() + 3); }, "the manifest says"},
      {"package at 10 bytes a second",
       [&] {
         publish("0.7.27", package_, keys_);
         server_.slow("/orlisk");
         config_override_ = config();
         // The time limit is a floor plus the size divided by the minimum rate. A rate of 1 GiB a
         // second makes the second part vanish for a package under 256 KiB, leaving about one
         // second, in which the server sends some ten bytes.
         config_override_->package_time_floor = std::chrono::seconds(1);
         config_override_->package_min_rate = 1u << 30;
       },
       "timed out"},
      {"package missing",
       [&] {
         publish("0.7.27", package_, keys_);
         // Size and signature are good and only the address points to a path that was never put
         // up, so the 404 is the sole reason to fail.
         std::string sig = test::sign(keys_, dir_.path() / "package", false,
                                      release_comment("0.7.27"));
         server_.put("/latest.json",
                     manifest_json("0.7.27", server_.url("/gone"), package_.size(), sig));
       },
       "HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    // Everything left by the previous case is cleared before `arrange` runs, because `arrange` may
    // itself set the override or fill the server.
    config_override_.reset();
    server_.clear();
    c.arrange();
    asked_.clear();
    EXPECT_EQ(pass(true), UpdateOutcome::Failed);
    EXPECT_EQ(restarts_, 0);
    auto warnings = log.matching("update check failed");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.error_part), std::string::npos) << warnings[0];
    auto targets = server_.targets();
    // True when something besides the manifest was requested. With only "/latest.json" recorded
    // this is 1 < 1, false; with "/orlisk" added it is 1 < 2, true. Comparing counts also covers
    // the case whose package has another path.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "/latest.json") < std::ssize(targets),
              c.downloads)
        << "what was fetched: " << ::testing::PrintToString(targets);
    // Checked after each case rather than once at the end, so the trace names the case that
    // damaged the program or left a file behind.
    expect_unchanged();
  }
}

// The signature's own version is checked against the running one even when
// the manifest's check was passed by.
TEST_F(UpdatePassTest, ReplayedReleaseIsRefusedByItsSignedVersion) {
  // Puts a downloadable package on the server, so an empty request list at the end means that the
  // updater chose not to fetch it. It also leaves the package file that is signed below.
  publish("0.7.26", installed_, keys_);
  fs::path file = dir_.path() / "package";
  // The update is put together by hand and passed straight to the install step. This skips the
  // comparison with the manifest's version, so the one inside the install step has to stand by
  // itself.
  AvailableUpdate replay{"0.7.26", {server_.url("/orlisk"), installed_.size(),
                                    test::sign(keys_, file, false, release_comment("0.7.26"))}};
  Status st = download_and_install(config(), replay);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "package version 0.7.26 is not newer than the running 0.7.26");
  EXPECT_EQ(server_.targets(), std::vector<std::string>{}) << "nothing downloaded";
  expect_unchanged();
}

TEST_F(UpdatePassTest, NothingNewerOrNothingReachable) {
  // None of these may reach the question or touch the program. For a version that is not newer,
  // the outcome is NoUpdate even though a good package lies ready. The oversized manifest is 65
  // KiB of spaces plus two characters, 66,562 bytes against the limit of 65,536.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    UpdateOutcome outcome;
    const char* line;
  } cases[] = {
      {"same version", [&] { publish("0.7.26", package_, keys_); }, UpdateOutcome::NoUpdate,
       "no update available"},
      {"older version", [&] { publish("0.6.99", package_, keys_); }, UpdateOutcome::NoUpdate,
       "no update available"},
      {"manifest 404",
       [&] {
         config_override_ = config();
         config_override_->endpoint = server_.url("/nothing.json");
       },
       UpdateOutcome::Failed, "HTTP 404"},
      {"closed port",
       [&] {
         config_override_ = config();
         config_override_->endpoint = "http://127.0.0.1:1/latest.json";
       },
       UpdateOutcome::Failed, "update check failed"},
      {"not a manifest", [&] { server_.put("/latest.json", "<html>"); }, UpdateOutcome::Failed,
       "release manifest"},
      {"manifest over its cap",
       [&] { server_.put("/latest.json", std::string(65 << 10, ' ') + "{}"); },
       UpdateOutcome::Failed, "answer is over the limit of 65536 bytes"},
      // A manifest that trickles in ends at the manifest's time limit
      // (at 2 bytes a second it would take four and a half minutes).
      {"manifest at 10 bytes a second",
       [&] {
         publish("0.7.27", package_, keys_);
         // Only the manifest is slow here. At ten bytes a second it cannot be complete within the
         // limit of one second set below.
         server_.slow("/latest.json");
         config_override_ = config();
         config_override_->manifest_time_limit = std::chrono::seconds(1);
       },
       UpdateOutcome::Failed, "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    config_override_.reset();
    server_.clear();
    asked_.clear();
    c.arrange();
    EXPECT_EQ(pass(true), c.outcome);
    EXPECT_TRUE(asked_.empty());
    // Exactly one line: a result that is logged twice fails just as one that is not logged at all.
    EXPECT_EQ(log.matching(c.line).size(), 1u);
    expect_unchanged();
  }
}

TEST_F(UpdatePassTest, StrictOfflineAsksNobody) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(true, /*offline=*/true), UpdateOutcome::Skipped);
  EXPECT_TRUE(server_.targets().empty());
  // Counts all captured lines, not just the matching one, so the skipped check may report nothing
  // beyond this single notice.
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.matching("strict offline: skipping update check").size(), 1u);
}

TEST_F(UpdatePassTest, PostponedDownloadsNothing) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(false), UpdateOutcome::Postponed);
  // The package is not requested ahead of the answer, so declining costs the user no more than the
  // manifest.
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"/latest.json"});
  EXPECT_EQ(log.matching("user postponed update").size(), 1u);
  expect_unchanged();
}

// An install in a folder the user cannot write (a system-wide one) is not
// asked about: consent could do nothing there.
TEST_F(UpdatePassTest, UnwritableFolderIsNotAskedAbout) {
  // Root ignores permission bits; an immutable folder refuses even root.
  bool root = geteuid() == 0;
  // `fs::permissions` throws when it fails, so the comma expression yields true only after the
  // change was made. The `chattr` route can fail quietly, for instance on a file system without
  // that attribute, hence the skip.
  bool locked = root ? run_command("chattr +i " + shell_quote(install_dir_.string())).has_value()
                     : (fs::permissions(install_dir_, fs::perms(0555)), true);
  if (!locked) GTEST_SKIP() << "cannot make a folder unwritable here (chattr failed)";
  publish("0.7.27", package_, keys_);
  test::LogCapture log;
  UpdateOutcome outcome = pass(true);
  // The folder is unlocked before the first assertion. An ASSERT that fails returns from the test
  // at once, and a folder still locked could then not be cleaned up.
  if (root) (void)run_command("chattr -i " + shell_quote(install_dir_.string()));
  else fs::permissions(install_dir_, fs::perms(0755));
  EXPECT_EQ(outcome, UpdateOutcome::CannotInstall);
  EXPECT_TRUE(asked_.empty());
  auto lines = log.matching("update not offered: this program's file cannot be replaced");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("cannot write in " + install_dir_.string()), std::string::npos) << lines[0];
  // A folder that cannot be written is reported as its own outcome, not as a failed check, so the
  // usual warning must be absent.
  EXPECT_EQ(log.matching("update check failed").size(), 0u);
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"/latest.json"}) << "nothing downloaded";
  expect_unchanged();
}

TEST(UpdateQuestionTest, VersionStandsAsReceived) {
  // The markup characters come through unescaped; whatever shows the question has to treat it as
  // plain text.
  EXPECT_EQ(update_question("<b>1.0.0</b>"),
            "Доступна новая версия Орлиск <b>1.0.0</b>. Установить сейчас? Приложение ненадолго "
            "перезапустится.");
}

TEST(UpdaterConfigTest, BuiltInSettingsAreHttpsOnly) {
  Manifest m;
  m.version = "0.7.26";
  // The `.invalid` domain never resolves, and the expected message is about the scheme, which
  // shows that the address is refused before any connection is tried. Unlike the fixture's
  // `config()`, this configuration keeps the limits that come from the manifest.
  m.updater.endpoints = {"http://example.invalid/latest.json"};
  UpdaterConfig c = updater_config_from_manifest(m, "/tmp/x");
  EXPECT_TRUE(c.limits.require_https);
  auto r = check_update(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "update endpoint is not https: http://example.invalid/latest.json");
}

TEST(UpdaterConfigTest, PackageTimeLimitGrowsWithItsSizeFromAFloor) {
  UpdaterConfig c;
  // An empty package still gets the floor of 60 s, which leaves time to connect. 50 MiB is
  // 52,428,800 bytes; the 800 s added for it correspond to a default minimum rate of 65,536 bytes
  // a second.
  EXPECT_EQ(package_time_limit(c, 0), std::chrono::seconds(60));
  EXPECT_EQ(package_time_limit(c, 50u << 20), std::chrono::seconds(60 + 800));
}

}  // namespace
}  // namespace orlisk
