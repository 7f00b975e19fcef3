// Calls from a window's page: the message is read (size cap first), checked
// against the access list, answered at once for the bridge's own calls
// (event subscriptions, closing the window) and otherwise handed to the
// command handler with a one-shot reply channel (CommandReply) that answers
// the page on the UI thread.
//
//   connect_page_messages(ucm, *rec);   // once, while the window is created
//
// Not for use outside app/shell. Thread rule: UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include "app/shell/app_internals.h"

namespace orlisk::shell {

// Registers the bridge's message handler on the window's content manager
// and routes every call its page posts; rec outlives the content manager's
// signal (it is disconnected when the window is destroyed).
void connect_page_messages(WebKitUserContentManager* ucm, WindowRec& rec);

}  // namespace orlisk::shell
