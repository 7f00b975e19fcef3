// What a test sees of the program's native dialogs: the open message box
// (title, text, buttons, whether it holds the other windows' input) and a
// way to answer it as a user would. Runs on the UI thread through
// run_on_ui; call from the test body's worker.
//
//   std::optional<ShownDialog> d;
//   ASSERT_TRUE(wait_until([&] { return (d = shown_dialog()).has_value(); }));
//   answer_dialog(DialogAction::Escape);
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orlisk::test {

struct ShownDialog {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  bool markup = false;       // whether the text is read as markup
  bool grabs_input = false;  // modal, or holding a grab on the other windows
};

// The visible message box, if any (the last one when several are open).
std::optional<ShownDialog> shown_dialog();

// How the test answers the open box: its yes (response 1) or no (2) button,
// the window frame's close, or the Esc key's close signal.
enum class DialogAction { Yes, No, CloseFrame, Escape };
// False when no box is open.
bool answer_dialog(DialogAction action);

}  // namespace orlisk::test
