#include "app/platform/clipboard.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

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

// Meta targets: answered by the owner's toolkit, not content.
bool is_meta_target(std::string_view name) {
  return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" ||
         name == "SAVE_TARGETS" || name == "DELETE" || name == "INSERT_PROPERTY" ||
         name == "INSERT_SELECTION";
}

std::string atom_name(GdkAtom atom) {
  gchar* name = gdk_atom_name(atom);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

// One read of the whole contents: the targets first, then each target's
// data in turn. Owned by the GTK callbacks; the waiter shares the cell.
struct ContentsCell {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  std::optional<ClipboardContents> contents;  // guarded by mu until done
};

struct ContentsRead {
  std::shared_ptr<ContentsCell> cell;
  std::vector<GdkAtom> pending;  // targets still to fetch, next last
  ClipboardContents got;
  std::size_t bytes = 0;

  void finish() {
    {
      std::lock_guard lock(cell->mu);
      cell->done = true;
      if (!got.targets.empty()) cell->contents = std::move(got);
    }
    cell->cv.notify_all();
    delete this;
  }
  void next() {
    if (pending.empty()) return finish();
    GdkAtom target = pending.back();
    pending.pop_back();
    gtk_clipboard_request_contents(clipboard(), target, &on_contents, this);
  }
  void keep(GtkSelectionData* sel) {
    if (!sel) return;
    const gint length = gtk_selection_data_get_length(sel);
    if (length < 0) return;
    const auto size = static_cast<std::size_t>(length);
    if (bytes + size > kClipboardKeepBytes) return;
    bytes += size;
    const auto* data = reinterpret_cast<const char*>(gtk_selection_data_get_data(sel));
    got.targets.push_back({atom_name(gtk_selection_data_get_target(sel)),
                           atom_name(gtk_selection_data_get_data_type(sel)),
                           gtk_selection_data_get_format(sel),
                           std::string(data ? data : "", data ? size : 0)});
  }
  static void on_contents(GtkClipboard*, GtkSelectionData* sel, gpointer self) {
    auto* read = static_cast<ContentsRead*>(self);
    read->keep(sel);
    read->next();
  }
  static void on_targets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer self) {
    auto* read = static_cast<ContentsRead*>(self);
    for (gint i = n - 1; i >= 0; --i) {
      if (!is_meta_target(atom_name(atoms[i]))) read->pending.push_back(atoms[i]);
    }
    read->next();
  }
};

// Serves the kept contents to whoever pastes; freed when another owner
// takes the clipboard.
void serve_contents(GtkClipboard*, GtkSelectionData* sel, guint info, gpointer data) {
  const auto* contents = static_cast<const ClipboardContents*>(data);
  if (info >= contents->targets.size()) return;
  const ClipboardContents::Target& t = contents->targets[info];
  gtk_selection_data_set(sel, gdk_atom_intern(t.type.c_str(), FALSE), t.format,
                         reinterpret_cast<const guchar*>(t.data.data()),
                         static_cast<gint>(t.data.size()));
}

void free_contents(GtkClipboard*, gpointer data) {
  delete static_cast<ClipboardContents*>(data);
}

// What this program sets may be stored by a clipboard manager.
void allow_store() { gtk_clipboard_set_can_store(clipboard(), nullptr, 0); }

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
    allow_store();
  });
  if (!ran) return fail(std::string(kNoLoop));
  return {};
}

Result<std::optional<ClipboardContents>> read_clipboard_contents() {
  auto cell = std::make_shared<ContentsCell>();
  auto start = [cell] {
    auto* read = new ContentsRead{cell, {}, {}, 0};
    gtk_clipboard_request_targets(clipboard(), &ContentsRead::on_targets, read);
  };
  if (on_ui_thread()) {
    start();
    // The answers come through this thread's loop.
    const auto deadline = std::chrono::steady_clock::now() + kClipboardReadTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(cell->mu);
        if (cell->done) break;
      }
      if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } else if (!post_to_ui(std::move(start))) {
    return fail(std::string(kNoLoop));
  }
  std::unique_lock lock(cell->mu);
  if (!cell->cv.wait_for(lock, kClipboardReadTimeout, [&] { return cell->done; })) {
    return fail(std::string(kNoAnswer));
  }
  return std::move(cell->contents);
}

Status write_clipboard_contents(ClipboardContents contents) {
  auto owned = std::make_unique<ClipboardContents>(std::move(contents));
  const bool ran = run_on_ui_void([owned = std::move(owned)]() mutable {
    std::vector<GtkTargetEntry> entries;
    for (std::size_t i = 0; i < owned->targets.size(); ++i) {
      entries.push_back({const_cast<gchar*>(owned->targets[i].name.c_str()), 0,
                         static_cast<guint>(i)});
    }
    if (entries.empty()) return;
    ClipboardContents* kept = owned.release();
    if (gtk_clipboard_set_with_data(clipboard(), entries.data(),
                                    static_cast<guint>(entries.size()), &serve_contents,
                                    &free_contents, kept)) {
      allow_store();
    } else {
      delete kept;
    }
  });
  if (!ran) return fail(std::string(kNoLoop));
  return {};
}

void store_clipboard_for_exit() { gtk_clipboard_store(clipboard()); }

}  // namespace orlisk
