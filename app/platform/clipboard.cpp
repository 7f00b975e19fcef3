#include "app/platform/clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "app/platform/glib_ptr.h"
#include "app/platform/one_shot.h"
#include "app/platform/ui_thread.h"

namespace orlisk {
namespace {

constexpr std::string_view kNoLoop = "no UI loop to reach the clipboard";
constexpr std::string_view kNoAnswer = "clipboard did not answer";

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// The answer of one asynchronous read, shared by the waiter and the GTK
// callback (which may come after the waiter gave up): the text, or none
// when the clipboard holds no text.
using TextCell = OneShot<std::optional<std::string>>;

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
  std::unique_ptr<std::shared_ptr<TextCell>> cell(static_cast<std::shared_ptr<TextCell>*>(data));
  (*cell)->set(text ? std::optional<std::string>(text) : std::nullopt);
}

// Meta targets: answered by the owner's toolkit, not content.
bool is_meta_target(std::string_view name) {
  return name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP" ||
         name == "SAVE_TARGETS" || name == "DELETE" || name == "INSERT_PROPERTY" ||
         name == "INSERT_SELECTION";
}

std::string atom_name(GdkAtom atom) {
  GCharPtr name(gdk_atom_name(atom));
  return name ? name.get() : "";
}

using Clock = std::chrono::steady_clock;

// What the waiter gets of one read of the whole contents, shared with the
// UI thread, which may finish after the waiter gave up; none: no list of
// targets in time.
using ContentsCell = OneShot<std::optional<ClipboardRead>>;

// One read of the whole contents, on the UI thread from start to finish:
// the list of targets, then every content target at once, each through a
// requestor window (an invisible widget) of its own. GTK fetches one
// selection per requestor at a time, so requests through one window would
// wait behind a target that does not come; and destroying a window drops
// its pending request, so nothing is left running after the deadline.
class ContentsRead {
 public:
  static void start(std::shared_ptr<ContentsCell> cell, Clock::time_point deadline) {
    auto* read = new ContentsRead(std::move(cell));
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    read->deadline_source_ =
        g_timeout_add(static_cast<guint>(std::max<long long>(left.count(), 0)), &on_deadline, read);
    if (!read->request(read->list_, gdk_atom_intern_static_string("TARGETS"))) {
      read->list_->answered = false;  // no list at all: the read fails
      read->finish();
    }
  }

 private:
  // One requestor window and what came through it.
  struct Slot {
    ContentsRead* read = nullptr;
    GdkAtom target = GDK_NONE;
    GtkWidget* widget = nullptr;
    gulong handler = 0;
    bool answered = false;
    std::optional<ClipboardContents::Target> got;  // none: refused or no data
  };

  explicit ContentsRead(std::shared_ptr<ContentsCell> cell) : cell_(std::move(cell)) {}

  // Asks for one target through a new slot at `place`. When this program
  // owns the clipboard itself, GTK answers before gtk_selection_convert
  // returns, so the slot is in place first. False when GTK would not ask
  // (the slot then counts as answered without data).
  bool request(std::unique_ptr<Slot>& place, GdkAtom target) {
    place = std::make_unique<Slot>();
    Slot& slot = *place;
    slot.read = this;
    slot.target = target;
    slot.widget = gtk_invisible_new();
    gtk_widget_realize(slot.widget);
    slot.handler =
        g_signal_connect(slot.widget, "selection-received", G_CALLBACK(&on_received), &slot);
    if (gtk_selection_convert(slot.widget, GDK_SELECTION_CLIPBOARD, target, GDK_CURRENT_TIME)) {
      return true;
    }
    release(slot);
    slot.answered = true;
    return false;
  }

  static void release(Slot& slot) {
    if (!slot.widget) return;
    g_signal_handler_disconnect(slot.widget, slot.handler);
    gtk_widget_destroy(slot.widget);  // drops a request still pending
    slot.widget = nullptr;
  }

  static void on_received(GtkWidget*, GtkSelectionData* sel, guint, gpointer data) {
    auto* slot = static_cast<Slot*>(data);
    slot->answered = true;
    ContentsRead* read = slot->read;
    if (slot == read->list_.get()) {
      read->got_targets(sel);
    } else {
      read->got_data(*slot, sel);
    }
  }

  void got_targets(GtkSelectionData* sel) {
    GdkAtom* atoms = nullptr;
    gint n = 0;
    if (sel && gtk_selection_data_get_length(sel) >= 0 &&
        gtk_selection_data_get_targets(sel, &atoms, &n)) {
      GlibPtr<GdkAtom, g_free> owned(atoms);
      issuing_ = true;  // answers that come at once must not finish the read early
      for (gint i = 0; i < n; ++i) {
        if (is_meta_target(atom_name(atoms[i]))) continue;
        slots_.emplace_back();
        (void)request(slots_.back(), atoms[i]);
      }
      issuing_ = false;
    }
    after_answer();
  }

  void got_data(Slot& slot, GtkSelectionData* sel) {
    if (sel && gtk_selection_data_get_length(sel) >= 0) {
      const auto size = static_cast<std::size_t>(gtk_selection_data_get_length(sel));
      const auto* data = reinterpret_cast<const char*>(gtk_selection_data_get_data(sel));
      slot.got = ClipboardContents::Target{atom_name(slot.target),
                                           atom_name(gtk_selection_data_get_data_type(sel)),
                                           gtk_selection_data_get_format(sel),
                                           std::string(data ? data : "", data ? size : 0)};
    }
    after_answer();
  }

  // Finishes once every request has its answer, from an idle callback: the
  // requestor windows are not destroyed inside their own signal.
  void after_answer() {
    if (issuing_ || !list_->answered || finish_source_ != 0) return;
    for (const auto& slot : slots_) {
      if (!slot->answered) return;
    }
    finish_source_ = g_idle_add(
        [](gpointer self) -> gboolean {
          auto* read = static_cast<ContentsRead*>(self);
          read->finish_source_ = 0;
          read->finish();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  static gboolean on_deadline(gpointer self) {
    auto* read = static_cast<ContentsRead*>(self);
    read->deadline_source_ = 0;
    read->finish();
    return G_SOURCE_REMOVE;
  }

  void finish() {
    if (deadline_source_ != 0) g_source_remove(deadline_source_);
    if (finish_source_ != 0) g_source_remove(finish_source_);
    release(*list_);
    std::optional<ClipboardRead> out;
    if (list_->answered) {
      out.emplace();
      ClipboardContents kept;
      std::size_t bytes = 0;
      for (const auto& slot : slots_) {
        release(*slot);
        ++out->offered;
        if (!slot->answered) {
          ++out->unanswered;
        } else if (slot->got) {
          if (bytes + slot->got->data.size() > kClipboardKeepBytes) {
            ++out->too_large;
            continue;
          }
          bytes += slot->got->data.size();
          kept.targets.push_back(std::move(*slot->got));
        }
      }
      if (!kept.targets.empty()) out->contents = std::move(kept);
    }
    cell_->set(std::move(out));
    delete this;
  }

  std::shared_ptr<ContentsCell> cell_;
  std::unique_ptr<Slot> list_;                // the list of targets
  std::vector<std::unique_ptr<Slot>> slots_;  // the content targets, in the owner's order
  guint deadline_source_ = 0;
  guint finish_source_ = 0;
  bool issuing_ = false;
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

Result<std::optional<std::string>> test_read_clipboard_text() {
  if (on_ui_thread()) {
    GCharPtr text(gtk_clipboard_wait_for_text(clipboard()));
    if (!text) return std::optional<std::string>();
    return std::optional<std::string>(text.get());
  }
  auto cell = std::make_shared<TextCell>();
  const bool posted = post_to_ui([cell] {
    gtk_clipboard_request_text(clipboard(), &on_text, new std::shared_ptr<TextCell>(cell));
  });
  if (!posted) return fail(std::string(kNoLoop));
  std::optional<std::optional<std::string>> text = cell->wait_for(kClipboardReadTimeout);
  if (!text) return fail(std::string(kNoAnswer));
  return std::move(*text);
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

Result<ClipboardRead> read_clipboard_contents() {
  auto cell = std::make_shared<ContentsCell>();
  const Clock::time_point deadline = Clock::now() + kClipboardReadTimeout;
  // Past the deadline the UI thread still needs a moment to hand over.
  const Clock::time_point give_up = deadline + std::chrono::milliseconds(250);
  auto start = [cell, deadline] { ContentsRead::start(cell, deadline); };
  if (on_ui_thread()) {
    start();
    // The answers come through this thread's loop.
    while (Clock::now() < give_up && !cell->settled()) {
      if (!g_main_context_iteration(nullptr, FALSE)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  } else if (!post_to_ui(std::move(start))) {
    return fail(std::string(kNoLoop));
  }
  std::optional<std::optional<ClipboardRead>> read = cell->wait_until(give_up);
  if (!read || !*read) return fail(std::string(kNoAnswer));
  return std::move(**read);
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
