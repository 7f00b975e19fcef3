/*
 * Checks that default records differ only by id, that enum wire names read back exactly, and that
 * PerfRtf slots are reached by model size.
 */
#include "core/config.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(Config, EachDefaultRecordGetsItsOwnDeviceId) {
  AppConfig a = default_config();
  AppConfig b = default_config();
  EXPECT_EQ(a.device_id.size(), 36u);
  // In the 8-4-4-4-12 layout, index 14 opens the third group: 8 digits, a dash, 4 digits and a
  // dash precede it.
  EXPECT_EQ(a.device_id[14], '7');  // UUID version 7
  EXPECT_NE(a.device_id, b.device_id);
  b.device_id = a.device_id;
  EXPECT_EQ(a, b);
}

TEST(Config, WireNamesRoundTripAndAreCaseSensitive) {
  for (SttModelSize size : kAllSttModelSizes) {
    SCOPED_TRACE(wire_name(size));
    EXPECT_EQ(test_stt_model_size_from_wire(wire_name(size)), size);
  }
  EXPECT_EQ(test_stt_model_size_from_wire("Small"), std::nullopt);
  EXPECT_EQ(test_ui_language_from_wire("RU"), std::nullopt);
  EXPECT_EQ(test_ui_language_from_wire("auto"), std::nullopt);
  EXPECT_EQ(test_language_hint_from_wire("auto"), LanguageHint::Auto);
}

TEST(Config, PerfRtfIsIndexedBySize) {
  PerfRtf perf;
  perf.at(SttModelSize::Medium) = 2.0f;
  EXPECT_EQ(perf.medium, 2.0f);
  EXPECT_FALSE(perf.at(SttModelSize::Tiny));
}

}  // namespace
}  // namespace orlisk
