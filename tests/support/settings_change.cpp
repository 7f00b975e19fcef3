/*
 * Passes a test's change to AppState::update_settings with a second step that only reports
 * success, and records a test failure if the commit fails.
 */
#include "support/settings_change.h"

#include <gtest/gtest.h>

namespace orlisk::test {

void change_settings(AppState& state, const std::function<void(AppConfig&)>& change) {
  Result<CommittedSettings> c = state.update_settings(
      [&](AppConfig& next) -> Status {
        change(next);
        return {};
      },
      [](const AppConfig&) -> Status { return {}; });
  EXPECT_TRUE(c.has_value());
}

}  // namespace orlisk::test
