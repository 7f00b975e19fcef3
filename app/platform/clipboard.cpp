#include "app/platform/clipboard.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/platform/ui_thread.h"

namespace orlisk {
namespace {

constexpr std::string_view kNoLoop = "no UI loop to reach the clipboard";
constexpr std::string_view kNoAnswer = "clipboard did not answer";

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// The answer of one asynchronous read, shared by the waiter and the GTK
// callback (which may come after the waiter gave up).
struct ReadCell {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::optional<std::string> text;
};

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  auto* cell = static_cast<std::shared_ptr<ReadCell>*>(data);
  {
    std::lock_guard lock((*cell)->mu);
    (*cell)->done = true;
    if (text) (*cell)->text = std::string(text);
  }
  (*cell)->cv.notify_all();
  delete cell;
}

}  // namespace

Result<std::optional<std::string>> read_clipboard_text() {
  if (on_ui_thread()) {
    gchar* text = gtk_clipboard_wait_for_text(clipboard());
    if (!text) return std::optional<std::string>();
    std::string out(text);
    g_free(text);
    return std::optional<std::string>(std::move(out));
  }
  auto cell = std::make_shared<ReadCell>();
  const bool posted = post_to_ui([cell] {
    gtk_clipboard_request_text(clipboard(), &on_text, new std::shared_ptr<ReadCell>(cell));
  });
  if (!posted) return fail(std::string(kNoLoop));
  std::unique_lock lock(cell->mu);
  if (!cell->cv.wait_for(lock, kClipboardReadTimeout, [&] { return cell->done; })) {
    return fail(std::string(kNoAnswer));
  }
  return std::move(cell->text);
}

Status write_clipboard_text(std::string_view text) {
  std::string copy(text);
  const bool ran = run_on_ui_void([copy = std::move(copy)] {
    gtk_clipboard_set_text(clipboard(), copy.data(), static_cast<gint>(copy.size()));
  });
  if (!ran) return fail(std::string(kNoLoop));
  return {};
}

}  // namespace orlisk
