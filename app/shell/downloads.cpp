/*
 * Takes each download the web context starts along one path: on_download_started cancels what is
 * not a blob of the app's own origin and hooks the signals of the rest, on_decide_destination puts
 * off WebKit's question, and answer() later sets the destination or cancels. The AppInternals
 * pointer travels as signal data through the first two steps. The Waiting object, shared with the
 * callback, keeps the download alive between question and answer.
 */
#include "app/shell/downloads.h"

#include <memory>
#include <optional>
#include <utility>

#include "app/log/log.h"
#include "app/platform/glib_ptr.h"
#include "app/shell/app_internals.h"

namespace orlisk::shell {
namespace {

constexpr std::string_view kTarget = "orlisk_lib::shell::downloads";
constexpr std::string_view kBlobPrefix = "blob:";

// One download waiting for its destination; holds a reference on it until
// the answer came, so an answer after the window has gone is still safe.
struct Waiting {
  GObjectPtr<WebKitDownload> download;
  explicit Waiting(WebKitDownload* d) : download(WEBKIT_DOWNLOAD(g_object_ref(d))) {}
};

void answer(Waiting& waiting, const std::optional<std::string>& path) {
  GCharPtr uri(path && !path->empty() ? g_filename_to_uri(path->c_str(), nullptr, nullptr)
                                      : nullptr);
  if (!uri) {
    webkit_download_cancel(waiting.download.get());
    return;
  }
  // The dialog has already asked before replacing a file.
  webkit_download_set_allow_overwrite(waiting.download.get(), TRUE);
  webkit_download_set_destination(waiting.download.get(), uri.get());
}

// Writes label only on a match; otherwise it stays as the caller left it, and the null result
// gives a dialog without a parent window.
GtkWindow* window_of(AppInternals& core, WebKitDownload* download, std::string& label) {
  WebKitWebView* view = webkit_download_get_web_view(download);
  for (auto& [name, rec] : core.windows) {
    if (rec->view == view) {
      label = name;
      return GTK_WINDOW(rec->window);
    }
  }
  return nullptr;
}

// The user's save dialog, over the page's window.
void ask_user(GtkWindow* parent, const std::string& suggested,
              std::move_only_function<void(std::optional<std::string>)> done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Сохранить файл", parent,
                                                  GTK_FILE_CHOOSER_ACTION_SAVE, "Отмена",
                                                  GTK_RESPONSE_CANCEL, "Сохранить",
                                                  GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  gtk_file_chooser_set_current_folder(chooser, folder ? folder : g_get_home_dir());
  gtk_file_chooser_set_current_name(chooser, suggested.c_str());
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  using Done = std::move_only_function<void(std::optional<std::string>)>;
  g_signal_connect_data(
      dialog, "response",
      G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
          if (GCharPtr name{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))}) path = name.get();
        }
        auto* cb = static_cast<Done*>(data);
        // The callback is emptied before it runs, so the closure's cleanup, which follows
        // gtk_widget_destroy, finds it empty and does not answer a second time.
        if (*cb) std::exchange(*cb, nullptr)(std::move(path));
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      new Done(std::move(done)),
      +[](gpointer data, GClosure*) {
        // A dialog destroyed without an answer (the loop ending) drops the file.
        auto* cb = static_cast<Done*>(data);
        if (*cb) (*cb)(std::nullopt);
        delete cb;
      },
      GConnectFlags(0));
  gtk_widget_show(dialog);
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* core = static_cast<AppInternals*>(data);
  std::string label;
  GtkWindow* parent = window_of(*core, download, label);
  auto waiting = std::make_shared<Waiting>(download);
  auto done = [waiting](std::optional<std::string> path) { answer(*waiting, path); };
  // A null or empty suggestion falls back to a fixed name, so the dialog opens with its name field
  // filled.
  std::string name = suggested && *suggested ? suggested : "download";
  if (core->test_save_chooser) {
    core->test_save_chooser(label, name, done);
  } else {
    ask_user(parent, name, done);
  }
  return TRUE;  // answered asynchronously
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
  // Cancelling in answer() also ends in this signal; that is the user's choice, not a failure, so
  // it is not logged.
  if (error && g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
    return;
  }
  log::warn(kTarget, "page download failed",
            {log::text("error", error ? error->message : "unknown")});
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto* core = static_cast<AppInternals*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  // Checked before the handlers are connected, so a refused download opens no save dialog and its
  // cancellation does not reach on_failed.
  if (!uri || !is_own_blob(uri, core->origin)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), core);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

bool is_own_blob(std::string_view uri, std::string_view origin) {
  if (!uri.starts_with(kBlobPrefix)) return false;
  return origin_of(uri.substr(kBlobPrefix.size())) == origin;
}

void connect_downloads(AppInternals& core) {
  g_signal_connect(core.context.get(), "download-started", G_CALLBACK(on_download_started), &core);
}

}  // namespace orlisk::shell
