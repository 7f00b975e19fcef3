// Changing the settings held by AppState in a test, through its one commit
// path, without writing any file.
//
//   test::change_settings(*state, [](AppConfig& c) { c.stt.model = SttModelSize::Medium; });
#pragma once

#include <functional>

#include "app/state/app_state.h"

namespace orlisk::test {

void change_settings(AppState& state, const std::function<void(AppConfig&)>& change);

}  // namespace orlisk::test
