// open_url opens web addresses and the program's own folders, and nothing
// else: no page may start a program or open an arbitrary file.
#include "app/commands/open_url_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "command_rig.h"
#include "core/data_dir.h"

namespace orlisk {
namespace {

using test::CommandRig;

// Passes url strings to the open_url command of a CommandRig and checks both the reply and what
// reached rig.opened. An accepted web address arrives there exactly as sent, an accepted folder as
// its canonical path, and a refused url leaves the list empty. The second test swaps the program's
// open function for one that fails, which shows how the opener's error travels back to the caller
// as the reply.
TEST(OpenUrl, WebAddressesAndDataFoldersOnly) {
  CommandRig rig;
  const std::filesystem::path data = data_dir();
  std::filesystem::create_directories(data / "models");
  std::filesystem::create_directories(data / "logs");
  std::ofstream(data / "evil.desktop") << "[Desktop Entry]\nExec=xterm\n";
  std::ofstream(data / "run.sh") << "#!/bin/sh\n";
  test::TempDir outside;
  // The link's own path lies inside the data folder but leads outside it, so the "escape" case
  // fails if the command compares the path without resolving links first.
  std::filesystem::create_directory_symlink(outside.path(), data / "escape");

  struct Case {
    std::string url;
    std::optional<std::string> opened;  // none: refused
  };
  // A path is judged by where it ends: logs/../models resolves to models and is opened, while
  // data/.. resolves to the parent and is refused.
  const std::vector<Case> cases = {
      {"https://example.org/help?x=1#y", "https://example.org/help?x=1#y"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
      {"HTTPS://Example.org", "HTTPS://Example.org"},
      {data.string(), std::filesystem::canonical(data).string()},
      {(data / "models").string(), std::filesystem::canonical(data / "models").string()},
      {(data / "logs" / ".." / "models").string(),
       std::filesystem::canonical(data / "models").string()},
      {"", std::nullopt},
      {"https://", std::nullopt},
      {"https:///etc/passwd", std::nullopt},
      {"https://exa mple.org", std::nullopt},
      {"https://example.org/\nfile:///etc", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"mailto:a@b.c", std::nullopt},
      {"models", std::nullopt},
      {"./models", std::nullopt},
      {(data / "evil.desktop").string(), std::nullopt},
      {(data / "run.sh").string(), std::nullopt},
      {(data / "escape").string(), std::nullopt},
      {(data / "missing").string(), std::nullopt},
      {(data / "..").string(), std::nullopt},
      {"/tmp", std::nullopt},
      {outside.path().string(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // One rig serves all cases, so an address left over from the case before would make a refused
    // url look opened.
    rig.opened.clear();
    std::string reply = rig.call_text("open_url", {{"url", c.url}});
    if (c.opened) {
      EXPECT_EQ(reply, "null");
      EXPECT_EQ(rig.opened, std::vector<std::string>{*c.opened});
    } else {
      EXPECT_EQ(reply, "ERR:" + std::string(kOpenUrlRefused));
      EXPECT_TRUE(rig.opened.empty());
    }
  }
}

TEST(OpenUrl, TheHandlersFailureIsTheReply) {
  CommandRig rig;
  rig.program->open = [](std::string_view) -> Status { return fail("open https://x: no handler"); };
  EXPECT_EQ(rig.call_text("open_url", {{"url", "https://x"}}), "ERR:open https://x: no handler");
}

}  // namespace
}  // namespace orlisk
