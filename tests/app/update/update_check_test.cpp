// The update check against a local release endpoint: manifests and packages
// signed by minisign itself, a temporary "installed program", a scripted
// answer to the question.
#include "app/update/update_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include <gtest/gtest.h>

#include "app/lib/manifest.h"
#include "app/update/minisign.h"
#include "app/update/release_manifest.h"
#include "app/update/updater.h"
#include "support/command.h"
#include "support/http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk {
namespace {

namespace fs = std::filesystem;
using test::have_program;
using test::run_command;
using test::shell_quote;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A minisign key pair made for the test (no password).
struct KeyPair {
  fs::path pub, sec;
  std::string public_text() const { return read_file(pub); }
};

KeyPair make_keys(const fs::path& dir, const std::string& name) {
  KeyPair k{dir / (name + ".pub"), dir / (name + ".key")};
  auto out = run_command("minisign -G -W -f -p " + shell_quote(k.pub.string()) + " -s " +
                         shell_quote(k.sec.string()) + " >/dev/null");
  EXPECT_TRUE(out.has_value()) << "minisign -G failed";
  return k;
}

// Signs `file`; returns the .minisig text.
std::string sign(const KeyPair& k, const fs::path& file, bool legacy = false,
                 const std::string& trusted = "timestamp:1 file:orlisk") {
  fs::path sig = file.string() + ".minisig";
  auto out = run_command("minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                         shell_quote(k.sec.string()) + " -m " + shell_quote(file.string()) +
                         " -x " + shell_quote(sig.string()) + " -t " + shell_quote(trusted) +
                         " >/dev/null");
  EXPECT_TRUE(out.has_value()) << "minisign -S failed";
  return read_file(sig);
}

std::string base64_of(const std::string& text) {
  auto out = run_command("printf %s " + shell_quote(text) + " | base64 -w0");
  return out.value_or("");
}

std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + "\"";
}

std::string manifest_json(const std::string& version, const std::string& url, std::uint64_t size,
                          const std::string& minisig) {
  return "{\"version\": " + json_string(version) +
         ", \"published\": \"2026-12-01T09:30:00Z\", \"changes\": \"Faster.\", "
         "\"downloads\": {\"linux-x86_64\": {\"url\": " + json_string(url) +
         ", \"size\": " + std::to_string(size) + ", \"minisig\": " + json_string(minisig) + "}}}";
}

bool have_minisign() { return have_program("minisign"); }

TEST(MinisignTest, VerifiesWhatMinisignSignsAndNothingElse) {
  if (!have_minisign()) GTEST_SKIP() << "minisign is not installed";
  test::TempDir dir;
  KeyPair keys = make_keys(dir.path(), "release");
  KeyPair other = make_keys(dir.path(), "other");
  fs::path file = dir.path() / "orlisk";
  std::string data = "#!/bin/sh\necho new\n";
  write_file(file, data);
  auto key = parse_public_key(keys.public_text());
  auto other_key = parse_public_key(other.public_text());
  ASSERT_TRUE(key && other_key);

  std::string prehashed = sign(keys, file);
  std::string legacy = sign(keys, file, /*legacy=*/true);
  std::string foreign = sign(other, file);
  // The trusted comment line swapped for another, its global signature kept.
  std::string forged = prehashed;
  forged.replace(forged.find("timestamp:1"), 11, "timestamp:9");
  std::string tampered = data;
  tampered[3] ^= 1;

  struct Case {
    const char* name;
    std::string sig;
    std::string bytes;
    std::string error;  // "" for a good signature
  } cases[] = {
      {"prehashed", prehashed, data, ""},
      {"legacy", legacy, data, ""},
      {"tampered byte", prehashed, tampered, "signature does not match the file"},
      {"tampered byte, legacy", legacy, tampered, "signature does not match the file"},
      {"another key", foreign, data, "signed with another key"},
      {"forged trusted comment", forged, data, "trusted comment signature does not match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sig = parse_signature(c.sig);
    ASSERT_TRUE(sig) << sig.error().message;
    auto st = verify_signature(*key, *sig, c.bytes);
    if (c.error.empty()) {
      EXPECT_TRUE(st) << st.error().message;
    } else {
      ASSERT_FALSE(st);
      EXPECT_EQ(st.error().message, c.error);
    }
  }
  // The other key's own id does not match either.
  EXPECT_FALSE(verify_signature(*other_key, *parse_signature(prehashed), data));

  for (std::string bad : {std::string(), std::string("untrusted comment: x\n"),
                          prehashed.substr(0, prehashed.size() / 2), std::string("garbage\n\n\n\n")}) {
    EXPECT_FALSE(parse_signature(bad));
  }
  EXPECT_FALSE(parse_public_key("untrusted comment: x\nnot base64!\n"));
}

TEST(ReleaseManifestTest, VersionsCompareBySemanticVersionRules) {
  struct Case {
    const char *a, *b;
    int order;
  } cases[] = {
      {"0.7.27", "0.7.26", 1},   {"0.7.26", "0.7.26", 0},     {"0.7.9", "0.7.10", -1},
      {"1.0.0", "0.99.99", 1},   {"1.0.0-rc.1", "1.0.0", -1}, {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},               {"1.0.0-beta.11", "1.0.0-beta.2", 1},
      {"1.0.0+build.5", "1.0.0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    auto r = compare_versions(c.a, c.b);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, c.order);
  }
  for (const char* bad : {"", "1.0", "v1.0.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1.a.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(compare_versions(bad, "1.0.0"));
  }
}

TEST(ReleaseManifestTest, ReadsStrictly) {
  const std::string sig = "untrusted comment: x\\nA\\ntrusted comment: y\\nB\\n";
  auto doc = [&](std::string extra_top, std::string url, std::string size, std::string extra_pkg) {
    return "{\"version\": \"0.7.27\", \"published\": \"2026-12-01T09:30:00Z\", \"changes\": \"c\"" +
           extra_top + ", \"downloads\": {\"linux-x86_64\": {\"url\": \"" + url +
           "\", \"size\": " + size + ", \"minisig\": \"" + sig + "\"" + extra_pkg + "}}}";
  };
  ReleaseManifestLimits limits{.max_package_size = 1000};
  auto good = read_release_manifest(doc("", "https://x/orlisk", "10", ""), limits);
  ASSERT_TRUE(good) << good.error().chain();
  EXPECT_EQ(good->version, "0.7.27");
  EXPECT_EQ(good->downloads.at("linux-x86_64").size, 10u);

  struct Case {
    const char* name;
    std::string text;
    std::string error;
  } cases[] = {
      {"unknown top member", doc(", \"channel\": \"beta\"", "https://x/o", "10", ""),
       "release manifest: unknown member `channel` in release manifest"},
      {"unknown package member", doc("", "https://x/o", "10", ", \"sha\": \"1\""),
       "release manifest: member `downloads`: package `linux-x86_64`: unknown member `sha` in package"},
      {"missing member", "{\"version\": \"1.0.0\"}",
       "release manifest: missing member `published` in release manifest"},
      {"duplicate member", "{\"version\": \"1.0.0\", \"version\": \"1.0.1\"}",
       "release manifest: duplicate member `version` in release manifest"},
      {"plain http", doc("", "http://x/o", "10", ""),
       "release manifest: member `downloads`: package `linux-x86_64`: package address is not https: http://x/o"},
      {"over the cap", doc("", "https://x/o", "1001", ""),
       "release manifest: member `downloads`: package `linux-x86_64`: package of 1001 bytes is over the limit of 1000"},
      {"negative size", doc("", "https://x/o", "-1", ""), ""},
      {"bad version", "{\"version\": \"latest\", \"published\": \"2026-12-01T09:30:00Z\", "
                      "\"changes\": \"\", \"downloads\": {}}",
       "release manifest: member `version`: not a semantic version: latest"},
      {"bad time", "{\"version\": \"1.0.0\", \"published\": \"yesterday\", "
                   "\"changes\": \"\", \"downloads\": {}}",
       "release manifest: member `published`: not an RFC 3339 time: yesterday"},
      {"not json", "<html>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_release_manifest(c.text, limits);
    ASSERT_FALSE(r);
    if (!c.error.empty()) EXPECT_EQ(r.error().chain(), c.error);
  }
}

// ---- the whole pass ----

// A release endpoint on loopback: the manifest at /latest.json and one
// package at /orlisk; every request recorded.
class ReleaseServer {
 public:
  ReleaseServer()
      : server_([this](const test::HttpRequest& req, test::HttpConnection& c) {
          std::string body;
          int status = 404;
          {
            std::lock_guard lock(mu_);
            if (auto it = files_.find(req.target); it != files_.end()) {
              status = 200;
              body = it->second;
            }
          }
          c.respond(status, status == 200 ? body : "not here");
        }) {}
  void put(const std::string& path, std::string body) {
    std::lock_guard lock(mu_);
    files_[path] = std::move(body);
  }
  std::string url(const std::string& path) const { return server_.url(path); }
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (auto& r : server_.requests()) out.push_back(r.target);
    return out;
  }

 private:
  std::mutex mu_;
  std::map<std::string, std::string> files_;
  test::TestHttpServer server_;
};

class UpdatePassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have_minisign()) GTEST_SKIP() << "minisign is not installed";
    keys_ = make_keys(dir_.path(), "release");
    install_dir_ = dir_.path() / "install";
    fs::create_directories(install_dir_);
    target_ = install_dir_ / "orlisk";
    installed_ = "#!/bin/sh\necho old > \"$1\"\n";
    write_file(target_, installed_);
    fs::permissions(target_, fs::perms(0755));
    marker_ = dir_.path() / "marker";
    package_ = "#!/bin/sh\necho new-version > \"$1\"\n";
  }

  // Publishes `version` with the package and its signature (by `keys`).
  void publish(const std::string& version, const std::string& package, const KeyPair& keys,
               std::uint64_t announced = 0, bool legacy = false) {
    fs::path file = dir_.path() / "package";
    write_file(file, package);
    std::string sig = sign(keys, file, legacy);
    server_.put("/orlisk", package);
    server_.put("/latest.json", manifest_json(version, server_.url("/orlisk"),
                                              announced ? announced : package.size(), sig));
  }

  UpdaterConfig config() const {
    UpdaterConfig c;
    c.endpoint = server_.url("/latest.json");
    c.public_key = base64_of(keys_.public_text());
    c.current_version = "0.7.26";
    c.target = target_;
    c.limits.require_https = false;  // the loopback server speaks plain http
    c.limits.max_package_size = 4096;
    return c;
  }

  UpdateOutcome pass(bool answer, bool offline = false) {
    UpdateCheck check;
    check.strict_offline = [offline] { return offline; };
    check.updater = [this]() -> Result<UpdaterConfig> { return config_override_ ? *config_override_ : config(); };
    check.ask = [this, answer](const std::string& version) {
      asked_.push_back(version);
      return answer;
    };
    check.restart = [this] { ++restarts_; };
    return run_update_check(check);
  }

  void expect_unchanged() {
    EXPECT_EQ(read_file(target_), installed_);
    for (auto& e : fs::directory_iterator(install_dir_)) {
      EXPECT_EQ(e.path(), target_) << "left behind: " << e.path();
    }
  }

  test::TempDir dir_;
  KeyPair keys_;
  fs::path install_dir_, target_, marker_;
  std::string installed_, package_;
  ReleaseServer server_;
  std::vector<std::string> asked_;
  int restarts_ = 0;
  std::optional<UpdaterConfig> config_override_;
};

TEST_F(UpdatePassTest, GoodPackageReplacesTheProgramAndRestarts) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(true), UpdateOutcome::Installed);
  EXPECT_EQ(asked_, std::vector<std::string>{"0.7.27"});
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(read_file(target_), package_);
  EXPECT_EQ(fs::status(target_).permissions() & fs::perms::all, fs::perms(0755));
  // What was installed runs.
  ASSERT_TRUE(run_command(shell_quote(target_.string()) + " " + shell_quote(marker_.string())));
  EXPECT_EQ(read_file(marker_), "new-version\n");
  EXPECT_EQ(log.matching("update available").size(), 1u);
  EXPECT_EQ(log.matching("downloading update").size(), 1u);
  EXPECT_EQ(log.matching("update installed; restarting").size(), 1u);
  // Only the installed file is left in the folder.
  for (auto& e : fs::directory_iterator(install_dir_)) EXPECT_EQ(e.path(), target_);
}

TEST_F(UpdatePassTest, LegacySignatureIsAccepted) {
  publish("0.8.0", package_, keys_, 0, /*legacy=*/true);
  EXPECT_EQ(pass(true), UpdateOutcome::Installed);
  EXPECT_EQ(read_file(target_), package_);
}

TEST_F(UpdatePassTest, EveryFailureLeavesTheProgramAsItWas) {
  KeyPair other = make_keys(dir_.path(), "other");
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* error_part;
  } cases[] = {
      {"tampered byte",
       [&] {
         publish("0.7.27", package_, keys_);
         std::string bad = package_;
         bad[5] ^= 1;
         server_.put("/orlisk", bad);
       },
       "signature does not match the file"},
      {"another key", [&] { publish("0.7.27", package_, other); }, "signed with another key"},
      {"forged trusted comment",
       [&] {
         publish("0.7.27", package_, keys_);
         fs::path file = dir_.path() / "package";
         std::string sig = sign(keys_, file);
         sig.replace(sig.find("timestamp:1"), 11, "timestamp:2");
         server_.put("/latest.json",
                     manifest_json("0.7.27", server_.url("/orlisk"), package_.size(), sig));
       },
       "trusted comment signature does not match"},
      {"package over the cap",
       [&] { publish("0.7.27", std::string(5000, 'x'), keys_); },
       "over the limit"},
      {"package longer than announced",
       [&] { publish("0.7.27", package_, keys_, package_.size() - 3); },
       "over the limit"},
      {"package shorter than announced",
       [&] { publish("0.7.27", package_, keys_, package_.size() + 3); },
       "the manifest says"},
      {"package missing",
       [&] {
         publish("0.7.27", package_, keys_);
         server_.put("/orlisk", "");
         fs::path file = dir_.path() / "package";
         server_.put("/latest.json",
                     manifest_json("0.7.27", server_.url("/gone"), package_.size(), sign(keys_, file)));
       },
       "HTTP 404"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    c.arrange();
    asked_.clear();
    EXPECT_EQ(pass(true), UpdateOutcome::Failed);
    EXPECT_EQ(restarts_, 0);
    auto warnings = log.matching("update check failed");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.error_part), std::string::npos) << warnings[0];
    expect_unchanged();
  }
}

TEST_F(UpdatePassTest, NothingNewerOrNothingReachable) {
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
      {"manifest 404", [&] { server_.put("/latest.json", ""); config_override_ = config();
                             config_override_->endpoint = server_.url("/nothing.json"); },
       UpdateOutcome::Failed, "HTTP 404"},
      {"closed port",
       [&] {
         config_override_ = config();
         config_override_->endpoint = "http://127.0.0.1:1/latest.json";
       },
       UpdateOutcome::Failed, "update check failed"},
      {"not a manifest", [&] { server_.put("/latest.json", "<html>"); }, UpdateOutcome::Failed,
       "release manifest"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    config_override_.reset();
    asked_.clear();
    c.arrange();
    EXPECT_EQ(pass(true), c.outcome);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(log.matching(c.line).size(), 1u);
    expect_unchanged();
  }
}

TEST_F(UpdatePassTest, StrictOfflineAsksNobody) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(true, /*offline=*/true), UpdateOutcome::Skipped);
  EXPECT_TRUE(server_.targets().empty());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.matching("strict offline: skipping update check").size(), 1u);
}

TEST_F(UpdatePassTest, PostponedDownloadsNothing) {
  test::LogCapture log;
  publish("0.7.27", package_, keys_);
  EXPECT_EQ(pass(false), UpdateOutcome::Postponed);
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"/latest.json"});
  EXPECT_EQ(log.matching("user postponed update").size(), 1u);
  expect_unchanged();
}

TEST_F(UpdatePassTest, UnwritableFolderChangesNothing) {
  // Root ignores permission bits; an immutable folder refuses even root.
  bool root = geteuid() == 0;
  bool locked = root ? run_command("chattr +i " + shell_quote(install_dir_.string())).has_value()
                     : (fs::permissions(install_dir_, fs::perms(0555)), true);
  if (!locked) GTEST_SKIP() << "cannot make a folder unwritable here (chattr failed)";
  publish("0.7.27", package_, keys_);
  test::LogCapture log;
  UpdateOutcome outcome = pass(true);
  if (root) (void)run_command("chattr -i " + shell_quote(install_dir_.string()));
  else fs::permissions(install_dir_, fs::perms(0755));
  EXPECT_EQ(outcome, UpdateOutcome::Failed);
  EXPECT_EQ(log.matching("update check failed").size(), 1u);
  EXPECT_EQ(server_.targets(), std::vector<std::string>{"/latest.json"}) << "nothing downloaded";
  expect_unchanged();
}

TEST(UpdateQuestionTest, VersionStandsAsReceived) {
  EXPECT_EQ(update_question("<b>1.0.0</b>"),
            "Доступна новая версия Орлиск <b>1.0.0</b>. Установить сейчас? Приложение ненадолго "
            "перезапустится.");
}

TEST(UpdaterConfigTest, BuiltInSettingsAreHttpsOnly) {
  Manifest m;
  m.version = "0.7.26";
  m.updater.endpoints = {"http://example.invalid/latest.json"};
  UpdaterConfig c = updater_config_from_manifest(m, "/tmp/x");
  EXPECT_TRUE(c.limits.require_https);
  auto r = check_update(c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "update endpoint is not https: http://example.invalid/latest.json");
}

}  // namespace
}  // namespace orlisk
