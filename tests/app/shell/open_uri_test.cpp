#include "app/shell/open_uri.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/shell/web_memory.h"
#include "support/app_runner.h"
#include "support/temp_dir.h"

namespace orlisk::shell {
namespace {

namespace fs = std::filesystem;

// A handler for the scheme x-orlisk-test and for folders, registered in the
// user's data and config dirs of the test desktop, that writes what it was
// asked to open into a file.
class Handler {
 public:
  Handler() {
    fs::path apps = fs::path(g_get_user_data_dir()) / "applications";
    fs::create_directories(apps);
    script_ = work_.path() / "handler";
    {
      std::ofstream s(script_);
      s << "#!/bin/sh\nenv > '" << (work_.path() / "env").string() << "'\nprintf '%s' \"$1\" > '"
        << (work_.path() / "opened").string() << "'\n";
    }
    fs::permissions(script_, fs::perms::owner_all);
    desktop_ = apps / ("orlisk-test-handler-" + std::to_string(getpid()) + ".desktop");
    std::ofstream d(desktop_);
    d << "[Desktop Entry]\nType=Application\nName=handler\nExec=" << script_.string()
      << " %u\nMimeType=x-scheme-handler/x-orlisk-test;inode/directory;\n";
    d.close();
    fs::path config = g_get_user_config_dir();
    fs::create_directories(config);
    std::ofstream m(config / "mimeapps.list");
    m << "[Default Applications]\nx-scheme-handler/x-orlisk-test=" << desktop_.filename().string()
      << "\ninode/directory=" << desktop_.filename().string() << "\n";
  }
  ~Handler() {
    std::error_code ec;
    fs::remove(desktop_, ec);
    fs::remove(fs::path(g_get_user_config_dir()) / "mimeapps.list", ec);
  }
  std::string opened() const { return read("opened"); }
  // The handler's environment, "NAME=value" lines.
  std::string env() const { return read("env"); }
  const fs::path& dir() const { return work_.path(); }

 private:
  std::string read(const char* name) const {
    std::ifstream in(work_.path() / name);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  test::TempDir work_;
  fs::path script_;
  fs::path desktop_;
};

TEST(OpenUri, UrlsAndFoldersGoToTheDefaultHandler) {
  Handler handler;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x-orlisk-test://host/path?q=1", "x-orlisk-test://host/path?q=1"},
      // A local handler is given the folder as a path.
      {handler.dir().string(), handler.dir().string()},
  };
  for (const auto& [target, seen] : cases) {
    SCOPED_TRACE(target);
    fs::remove(handler.dir() / "opened");
    ASSERT_TRUE(open_with_default(target));
    EXPECT_TRUE(test::wait_until([&] { return handler.opened() == seen; })) << handler.opened();
  }
}

// What the program set in its environment for its own web views (GTK
// without GL, WebKit's memory settings) is not passed on to what it opens.
TEST(OpenUri, OpenedProgramsDoNotInheritTheWebViewSettings) {
  Handler handler;
  prepare_gtk_without_gl();  // sets GDK_GL unless this test's environment has it
  const std::vector<std::string> ours = variables_set_for_webkit();
  const bool gl_ours = std::find(ours.begin(), ours.end(), "GDK_GL") != ours.end();
  ASSERT_TRUE(open_with_default("x-orlisk-test://env"));
  ASSERT_TRUE(test::wait_until([&] { return handler.opened() == "x-orlisk-test://env"; }));
  const std::string env = "\n" + handler.env();
  EXPECT_EQ(env.find("\nGDK_GL=") == std::string::npos, gl_ours) << env;
}

TEST(OpenUri, NoHandlerIsAnError) {
  Status s = open_with_default("x-orlisk-nothing:here");
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().message.starts_with("open x-orlisk-nothing:here: ")) << s.error().message;
}

}  // namespace
}  // namespace orlisk::shell
