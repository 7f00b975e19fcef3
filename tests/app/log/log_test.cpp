/*
 * Checks the path of a log line from level filter through formatting to its destination: a daily
 * file, standard error when that file takes no bytes, or a capture installed by the test.
 * Formatting is tested with fixed times and exact strings, so a change of spacing or escaping
 * shows up at once. The file tests pass in their own time, which lets them cross midnight or age
 * files without waiting. The logger test needs its capture alive while threads log, and joins them
 * before it reads the lines.
 */
#include "app/log/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/log/daily_file.h"
#include "app/log/log_filter.h"
#include "app/log/log_format.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace orlisk::log {
namespace {

using namespace std::chrono;

// Adds the clock fields to midnight UTC of the date; a count of 7 microseconds must print as
// .000007, with its leading zeros.
SysMicros at(int y, unsigned mo, unsigned d, int h, int mi, int s, long us) {
  return sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s} + microseconds{us};
}

TEST(LogFormat, PlainLines) {
  struct Case {
    Level level;
    std::string expected;
  };
  // Level names are right-aligned to five characters, so INFO and WARN have two spaces before them
  // and the targets line up.
  const Case cases[] = {
      {Level::Trace, "2026-01-02T03:04:05.000007Z TRACE orlisk_lib::dictation: STT returned"},
      {Level::Debug, "2026-01-02T03:04:05.000007Z DEBUG orlisk_lib::dictation: STT returned"},
      {Level::Info, "2026-01-02T03:04:05.000007Z  INFO orlisk_lib::dictation: STT returned"},
      {Level::Warn, "2026-01-02T03:04:05.000007Z  WARN orlisk_lib::dictation: STT returned"},
      {Level::Error, "2026-01-02T03:04:05.000007Z ERROR orlisk_lib::dictation: STT returned"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // One field of each kind: text is quoted while display is bare, and an optional number prints
    // None or Some(0), which keeps a real zero apart from an absent value.
    std::string line = format_line(at(2026, 1, 2, 3, 4, 5, 7), c.level, "orlisk_lib::dictation",
                                   "STT returned",
                                   {num("stt_ms", 412), text("source", "cloud"),
                                    display("error", "cloud upstream error"), flag("paused", true),
                                    opt_num<int>("code", std::nullopt), opt_num<int>("c2", 0)},
                                   false);
    EXPECT_EQ(line, c.expected +
                        " stt_ms=412 source=\"cloud\" error=cloud upstream error paused=true "
                        "code=None c2=Some(0)\n");
  }
}

TEST(LogFormat, TextEscapesAndColour) {
  // Quotes, backslashes and control characters are escaped, but the Cyrillic letter passes through
  // unchanged.
  EXPECT_EQ(quote_text("a\"b\\c\nd\x01 ё"), "\"a\\\"b\\\\c\\nd\\u{1} ё\"");
  std::string line =
      format_line(at(2026, 12, 31, 23, 59, 59, 999999), Level::Error, "orlisk_lib", "PANIC",
                  {display("thread", "<unnamed>")}, true);
  // Time, target and the equals sign are dim (2), the level is red (31) and the field name italic
  // (3); each styled piece ends with its own reset, so no colour runs into the message or the next
  // line.
  EXPECT_EQ(line,
            "\x1b[2m2026-12-31T23:59:59.999999Z\x1b[0m \x1b[31mERROR\x1b[0m \x1b[2morlisk_lib:"
            "\x1b[0m PANIC \x1b[3mthread\x1b[0m\x1b[2m=\x1b[0m<unnamed>\n");
  EXPECT_FALSE(no_color_set(nullptr));
  EXPECT_FALSE(no_color_set(""));
  // A lone 0xff byte is not valid UTF-8 and counts as unset, like an empty value.
  EXPECT_FALSE(no_color_set("\xff"));
  EXPECT_TRUE(no_color_set("1"));
}

TEST(LogFilter, Directives) {
  struct Case {
    const char* filter;  // nullptr: variable absent
    Level level;
    const char* target;
    bool allowed;
  };
  // Target directives cover submodules but stop at a whole name, so orlisk_lib does not match
  // orlisk_library. A target that no directive covers falls back to info, or to the bare level if
  // one is given. Level names ignore case, and a space after the comma is accepted.
  const Case cases[] = {
      {nullptr, Level::Info, "orlisk_lib", true},
      {nullptr, Level::Debug, "orlisk_lib", false},
      {"debug", Level::Debug, "gtk", true},
      {"debug", Level::Trace, "orlisk_lib", false},
      {"warn", Level::Info, "orlisk_lib", false},
      {"orlisk_lib::stt=trace", Level::Trace, "orlisk_lib::stt::router", true},
      {"orlisk_lib::stt=trace", Level::Trace, "orlisk_lib::dictation", false},
      {"orlisk_lib::stt=trace", Level::Info, "orlisk_lib::dictation", true},
      {"orlisk_lib=error,orlisk_lib::update=debug", Level::Debug, "orlisk_lib::update", true},
      {"orlisk_lib=error,orlisk_lib::update=debug", Level::Warn, "orlisk_lib::dictation", false},
      {"orlisk_lib=debug", Level::Debug, "orlisk_library", false},
      {"off", Level::Error, "orlisk_lib", false},
      {"WARN, orlisk_lib=Info", Level::Info, "orlisk_lib", true},
      // A bad directive anywhere gives the "info" filter.
      {"debug,orlisk_lib=loud", Level::Debug, "orlisk_lib", false},
      {"debug,orlisk_lib=loud", Level::Info, "orlisk_lib", true},
      {"verbose", Level::Info, "x", true},
      {"=debug", Level::Debug, "x", false},
      {"", Level::Info, "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.filter ? c.filter : "<absent>") + " " + c.target);
    EXPECT_EQ(Filter::from_env_value(c.filter).allows(c.level, c.target), c.allowed);
  }
}

TEST(DailyFile, NamesByUtcDateAndRollsAtMidnight) {
  test::TempDir dir;
  std::mutex mu;
  // Two minutes later it is 00:01 on 2027-01-01, so year, month and day all change in the file
  // name.
  system_clock::time_point now = sys_days{year{2026} / 12 / 31} + hours{23} + minutes{59};
  auto clock = [&] {
    std::lock_guard lock(mu);
    return now;
  };
  // The clock refers to mu and now, which are declared before the sink and therefore outlive it.
  auto sink = DailyFileSink::open(dir.path(), clock);
  ASSERT_TRUE(sink) << sink.error().chain();
  (*sink)->write_line("one\n");
  {
    std::lock_guard lock(mu);
    now += minutes{2};
  }
  (*sink)->write_line("two\n");
  // The sink is still open during these reads, so they pass only if write_line has handed its
  // bytes to the file on return. A file that cannot be opened reads as an empty string.
  auto read = [&](const char* name) {
    std::ifstream in(dir.path() / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  EXPECT_EQ(read("orlisk.log.2026-12-31"), "one\n");
  EXPECT_EQ(read("orlisk.log.2027-01-01"), "two\n");
  // A restart on the same day appends to the same file.
  auto again = DailyFileSink::open(dir.path(), clock);
  ASSERT_TRUE(again);
  (*again)->write_line("three\n");
  EXPECT_EQ(read("orlisk.log.2027-01-01"), "two\nthree\n");
  // No such directory: the open fails with the path in the message.
  auto bad = DailyFileSink::open(dir.path() / "missing");
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().message.find("missing"), std::string::npos);
}

TEST(Logger, InstalledFilterAndWholeLinesFromManyThreads) {
  std::vector<std::string> lines;
  {
  // The capture lives only in this block; its lines are copied out before it ends, so the call
  // after the block runs without a logger.
  test::LogCapture capture("orlisk_lib=info");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while earlier threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) {
        info("orlisk_lib", "heartbeat", {num("tick", t * 1000 + i)});
        debug("orlisk_lib", "hidden");
      }
    });
  }
  // Joining first makes sure that no thread is still logging when the lines are copied.
  for (auto& th : threads) th.join();
  lines = capture.lines();
  }
  info("orlisk_lib", "after uninstall");  // no logger: dropped, no crash
  // 8 threads times 100 info lines; the 800 debug lines are held back by the info filter.
  ASSERT_EQ(lines.size(), 800u);
  for (const auto& l : lines) {
    ASSERT_NE(l.find(" INFO orlisk_lib: heartbeat tick="), std::string::npos) << l;
    // back() needs a non-empty string, which the search above has already established.
    ASSERT_EQ(l.back(), '\n');
  }
}

}  // namespace
}  // namespace orlisk::log

namespace orlisk::log {
namespace {

// A server body with a line break and escape sequences must not forge a
// line or reach a terminal that shows the log.
TEST(LogFormat, ForgedLinesAndEscapeSequencesStayInsideTheirLine) {
  // The literal is split before 31m because a hex escape takes every hex digit that follows, and
  // \x9b31 would not fit a char. The bytes c2 9b are UTF-8 for U+009B, the one-character form of
  // ESC [.
  const std::string body =
      "denied\n2026-12-17T08:00:00.000000Z ERROR orlisk_lib: forged\r\x1b[2J\x07\xc2\x9b" "31m";
  std::string line = format_line(at(2026, 12, 17, 8, 0, 0, 0), Level::Warn, "orlisk_lib",
                                 "cloud failed\x1b[0m", {display("error", body), text("t", body)},
                                 false);
  EXPECT_EQ(line,
            "2026-12-17T08:00:00.000000Z  WARN orlisk_lib: cloud failed\\u{1b}[0m "
            "error=denied\\n2026-12-17T08:00:00.000000Z ERROR orlisk_lib: "
            "forged\\r\\u{1b}[2J\\u{7}\\u{9b}31m "
            "t=\"denied\\n2026-12-17T08:00:00.000000Z ERROR orlisk_lib: "
            "forged\\r\\u{1b}[2J\\u{7}\\u{9b}31m\"\n");
  // Backslashes stay single here, whereas quote_text doubles them.
  EXPECT_EQ(escape_controls("путь/к файлу\\x"), "путь/к файлу\\x");
}

// The line and paragraph separators end a line in many viewers and in
// tools that read the log; they are escaped like the other line breaks,
// in the message, bare values and text values alike.
TEST(LogFormat, LineAndParagraphSeparatorsAreEscaped) {
  // U+2027 sits directly below the two separators and shows that escaping starts exactly at
  // U+2028.
  const std::string body = "one\u2028two\u2029three\u2027";  // U+2027 is ordinary
  std::string line = format_line(at(2026, 12, 17, 8, 0, 0, 0), Level::Info, "orlisk_lib",
                                 "said " + body, {display("d", body), text("t", body)}, false);
  EXPECT_EQ(line,
            "2026-12-17T08:00:00.000000Z  INFO orlisk_lib: said one\\u{2028}two\\u{2029}three\u2027 "
            "d=one\\u{2028}two\\u{2029}three\u2027 t=\"one\\u{2028}two\\u{2029}three\u2027\"\n");
}

TEST(DailyFile, FilesOlderThanTwoWeeksAreRemovedAtStart) {
  test::TempDir dir;
  // Age is counted in dates, not hours: 17 minus 14 is 3, so the file of 12-03 stays although its
  // midnight is 14 days and 8 hours back, and 12-02 goes.
  const system_clock::time_point now = sys_days{year{2026} / 12 / 17} + hours{8};
  struct Case {
    const char* name;
    bool kept;
  };
  const Case cases[] = {
      {"orlisk.log.2026-12-17", true},  {"orlisk.log.2026-12-03", true},
      {"orlisk.log.2026-12-02", false}, {"orlisk.log.2025-12-31", false},
      {"orlisk.log.2026-12-02.bak", true}, {"notes.txt", true},
      {"orlisk.log.20xx-12-01", true},
  };
  // These files are all created now, so their age can come only from the name; a name with a
  // suffix or a malformed date is kept.
  for (const auto& c : cases) std::ofstream(dir.path() / c.name) << "x\n";
  EXPECT_EQ(remove_old_daily_files(dir.path(), now), 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::filesystem::exists(dir.path() / c.name), c.kept);
  }
  EXPECT_EQ(remove_old_daily_files(dir.path() / "missing", now), 0);
}

// A full disk: the file takes no line, so the line goes to standard error.
TEST(DailyFile, LinesThatCannotBeWrittenGoToStandardError) {
  // /dev/full opens normally but fails each write with "no space left", which is how a full disk
  // behaves.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  test::TempDir dir;
  const system_clock::time_point now = sys_days{year{2026} / 12 / 17};
  // The link carries the name for the fixed date, so the sink opens the device as its daily file.
  std::filesystem::create_symlink("/dev/full", dir.path() / "orlisk.log.2026-12-17");
  auto sink = DailyFileSink::open(dir.path(), [now] { return now; });
  ASSERT_TRUE(sink) << sink.error().chain();
  // Capture starts after the open succeeded, so the text compared is just what write_line sent
  // there.
  testing::internal::CaptureStderr();
  (*sink)->write_line("history save failed\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "history save failed\n");
}

}  // namespace
}  // namespace orlisk::log
