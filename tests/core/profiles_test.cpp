#include "core/profiles.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

std::vector<AppProfile> seeded() {
  std::vector<AppProfile> list = builtin_profiles();
  list.push_back(default_profile());
  return list;
}

AppProfile user(std::string id, std::string app_match) {
  AppProfile p;
  p.id = std::move(id);
  p.name = p.id;
  p.app_match = std::move(app_match);
  return p;
}

TEST(MatchProfile, PicksLongestFragmentElseDefault) {
  struct Case {
    std::optional<std::string_view> exe;
    const char* id;
  };
  const Case cases[] = {
      {"Telegram.exe", "telegram"},   {"OUTLOOK.EXE", "mail"},
      {"WindowsTerminal.exe", "terminal"}, {"Code.exe", "ide"},
      {"explorer.exe", "default"},    {"outlookmail.exe", "mail"},  // 7 bytes beat 4
      {"mail", "mail-mac"},           {"", "default"},
      {std::nullopt, "default"},      {"/usr/bin/code", "ide"},
  };
  const std::vector<AppProfile> list = seeded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe.value_or("<none>"));
    EXPECT_EQ(match_profile(c.exe, list).id, c.id);
  }
}

// Linux programs are named by their executables, not by a Windows-like
// "WindowsTerminal.exe"; the built-in profiles know those of their kind.
TEST(MatchProfile, BuiltinProfilesKnowLinuxPrograms) {
  struct Case {
    const char* exe;
    const char* id;
  };
  const Case cases[] = {
      {"konsole", "terminal"},     {"kitty", "terminal"},
      {"alacritty", "terminal"},   {"xterm", "terminal"},
      {"gnome-terminal-server", "terminal"}, {"tilix", "terminal"},
      {"xfce4-terminal", "terminal"}, {"wezterm-gui", "terminal"},
      {"thunderbird", "mail"},     {"evolution", "mail"},
      {"geary", "mail"},           {"codium", "ide"},
      {"code-oss", "ide"},         {"pycharm", "ide"},
      {"telegram-desktop", "telegram"}, {"signal-desktop", "telegram"},
      {"firefox-esr", "default"},  {"libreoffice", "default"},
  };
  const std::vector<AppProfile> list = seeded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(match_profile(c.exe, list).id, c.id);
  }
  // The names belong to the built-in profiles only: a user's profile that
  // took the id "terminal" from a document matches by its own fragment.
  AppProfile imported = user("terminal", "nothing-like-it");
  EXPECT_EQ(match_profile("kitty", std::vector<AppProfile>{imported}).id, "terminal");
  EXPECT_EQ(match_profile("kitty", std::vector<AppProfile>{default_profile(), imported}).id,
            "default");
  // A user's own profile for the program, listed later, still wins the tie.
  std::vector<AppProfile> mine = seeded();
  mine.push_back(user("mine", "kitty"));
  EXPECT_EQ(match_profile("kitty", mine).id, "mine");
}

TEST(MatchProfile, LaterProfileWinsATie) {
  std::vector<AppProfile> after = seeded();
  after.push_back(user("mine", "Code"));  // capitals still match
  EXPECT_EQ(match_profile("code.exe", after).id, "mine");

  std::vector<AppProfile> before = seeded();
  before.insert(before.begin(), user("mine", "code"));
  EXPECT_EQ(match_profile("code.exe", before).id, "ide");
}

TEST(MatchProfile, LengthCountsBytesOfTheFragment) {
  // Two Cyrillic letters are 4 bytes and beat a 3-letter Latin fragment.
  std::vector<AppProfile> list = {user("latin", "exe"), user("cyr", "ая")};
  EXPECT_EQ(match_profile("ая.exe", list).id, "cyr");
  list = {user("cyr", "ая"), user("latin", "ая.e")};
  EXPECT_EQ(match_profile("ая.exe", list).id, "latin");
}

TEST(MatchProfile, FallsBackToFirstThenToDefaultValues) {
  std::vector<AppProfile> list = {user("a", "alpha"), user("b", "toolongname.exe.extra")};
  EXPECT_EQ(match_profile("name.exe", list).id, "a");
  EXPECT_EQ(match_profile("name.exe", {}), default_profile());
  EXPECT_TRUE(default_profile().trailing_period);
  EXPECT_EQ(match_profile("x", std::vector<AppProfile>{user("Default", "")}).id, "Default");
}

TEST(RewriteStyleNames, RoundTripExactly) {
  for (RewriteStyle s : {RewriteStyle::Casual, RewriteStyle::Business, RewriteStyle::Verbatim}) {
    EXPECT_EQ(test_rewrite_style_from_name(rewrite_style_name(s)), s);
  }
  EXPECT_EQ(test_rewrite_style_from_name("Business"), std::nullopt);
}

}  // namespace
}  // namespace orlisk
