#include "app/shell/page_messages.h"

#include "app/platform/glib_ptr.h"
#include "app/platform/ui_thread.h"

namespace orlisk::shell {
namespace {

// A page's call waiting for its answer: the reply object and the page's
// script context, both held until the answer is given on the UI thread.
struct PendingReply {
  GObjectPtr<JSCContext> ctx;
  GlibPtr<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;

  PendingReply(JSCContext* c, WebKitScriptMessageReply* r)
      : ctx(JSC_CONTEXT(g_object_ref(c))), reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() {
    // Off the UI thread only when the loop has ended and the process is
    // going; WebKit objects are then left alone.
    if (!on_ui_thread()) {
      (void)reply.release();
      (void)ctx.release();
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& json) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(ctx.get(), json.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

// The reply channel of one call: answers on the UI thread, at once when
// sent there, else through the loop.
CommandReply reply_channel(std::string command, std::unique_ptr<PendingReply> pending) {
  return CommandReply(std::move(command),
                      [pending = std::move(pending)](CommandResult result) mutable {
                        std::string json = result ? reply_ok(*result) : reply_error(result.error());
                        auto deliver = [pending = std::move(pending), json = std::move(json)] {
                          pending->answer(json);
                        };
                        if (on_ui_thread()) {
                          deliver();
                        } else {
                          (void)post_to_ui(std::move(deliver));
                        }
                      });
}

// Answers the call now, or hands it to the command handler, which answers
// through the reply channel.
void dispatch(WindowRec* rec, std::string_view text, std::unique_ptr<PendingReply> pending) {
  AppInternals* app = rec->app;
  Result<IpcMessage> message = parse_ipc_message(text);
  if (!message) return pending->answer(reply_error(message.error().message));
  const char* uri = webkit_web_view_get_uri(rec->view);
  std::string origin = origin_of(uri ? uri : "");
  if (!app->access.allows(message->cmd, rec->label, origin == app->origin)) {
    // A name no window may call is simply not a command.
    return pending->answer(reply_error(app->access.knows(message->cmd)
                                           ? command_not_allowed_text(message->cmd)
                                           : command_not_found_text(message->cmd)));
  }
  if (message->cmd == kEventListenCommand || message->cmd == kEventUnlistenCommand) {
    return pending->answer(reply_ok(nullptr));
  }
  if (message->cmd == kWindowCloseCommand) {
    // Closed after the reply has gone, not inside the web view's own signal.
    std::shared_ptr<AppInternals> self = app->shared_from_this();
    post_to_ui([self, label = rec->label] {
      if (WindowRec* r = self->find(label)) gtk_window_close(GTK_WINDOW(r->window));
    });
    return pending->answer(reply_ok(nullptr));
  }
  if (!app->command_handler) {
    return pending->answer(reply_error(command_not_found_text(message->cmd)));
  }
  CommandCall call{std::move(message->cmd),
                   std::move(message->args),
                   std::move(message->bytes),
                   rec->label,
                   origin,
                   app->handle(),
                   {},
                   std::move(message->args_refused)};
  call.reply = reply_channel(call.name, std::move(pending));
  bool handled = false;
  run_ui_guarded([&] { handled = app->command_handler(call); });
  // A name the handler does not know (it left the call as it was); a no-op
  // if it answered all the same.
  if (!handled) call.reply.send(std::unexpected(command_not_found_text(call.name)));
}

// The size check of a posted string before its text is copied out of the
// script engine: its length in UTF-16 code units, read without converting
// it, is a lower bound of its UTF-8 size. WebKit has already copied the
// message into this process when the signal comes; nothing here can refuse
// it earlier, which is why the page side refuses it before posting.
Status check_posted_length(JSCValue* value) {
  GObjectPtr<JSCValue> length(jsc_value_object_get_property(value, "length"));
  if (!length || !jsc_value_is_number(length.get())) return {};
  return check_ipc_message_size(static_cast<std::size_t>(jsc_value_to_double(length.get())));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* rec = static_cast<WindowRec*>(data);
  auto pending = std::make_unique<PendingReply>(jsc_value_get_context(value), reply);
  if (!jsc_value_is_string(value)) {
    dispatch(rec, {}, std::move(pending));
    return TRUE;
  }
  if (Status size = check_posted_length(value); !size) {
    pending->answer(reply_error(size.error().message));
    return TRUE;
  }
  // Read in place: a message of up to the cap is not copied again.
  GCharPtr text(jsc_value_to_string(value));
  dispatch(rec, text ? std::string_view(text.get()) : std::string_view(), std::move(pending));
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitUserContentManager* ucm, WindowRec& rec) {
  webkit_user_content_manager_register_script_message_handler_with_reply(
      ucm, std::string(kMessageHandlerName).c_str(), nullptr);
  g_signal_connect(ucm, "script-message-with-reply-received::orlisk",
                   G_CALLBACK(on_script_message), &rec);
}

}  // namespace orlisk::shell
