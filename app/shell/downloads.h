// Files that a page offers for saving (an <a download> of a blob the page
// made, such as the dictionary export): the user picks where it goes in a
// save dialog over the page's window, and the web view writes it there.
// Only blobs of the app's own origin are saved; any other download is
// cancelled.
//
//   connect_downloads(app);   // once, when the web context exists
//
// Not for use outside app/shell. Thread rule: UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace orlisk::shell {

struct AppInternals;

// Whether a navigation target is a blob that a page of origin made.
bool is_own_blob(std::string_view uri, std::string_view origin);

// Watches the app's web context for downloads. The app outlives its
// context, which is dropped when the loop ends.
void connect_downloads(AppInternals& app);

}  // namespace orlisk::shell
