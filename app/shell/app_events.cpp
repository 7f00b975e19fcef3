// Events from native code to the pages: queued from any thread, then sent
// on the UI thread in one batch per window and loop turn
// (event_batch_for, bridge.h), in the order they were queued.
#include "app/platform/glib_ptr.h"
#include "app/shell/app_internals.h"

namespace orlisk::shell {

bool App::emit(std::string_view event, const JsonText& payload) {
  return internals_->queue_event("*", event, payload);
}

bool App::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  return emit(event, JsonText(payload));
}

bool App::emit_to(std::string_view label, std::string_view event, const JsonText& payload) {
  return internals_->queue_event(std::string(label), event, payload);
}

bool App::emit_to(std::string_view label, std::string_view event,
                  const nlohmann::ordered_json& payload) {
  return emit_to(label, event, JsonText(payload));
}

bool Window::emit(std::string_view event, const JsonText& payload) {
  return app_->queue_event(label_, event, payload);
}

bool Window::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  return emit(event, JsonText(payload));
}

bool AppInternals::queue_event(std::string target, std::string_view event, const JsonText& payload) {
  if (!ui_loop_running()) return false;
  QueuedEvent e{std::move(target), std::string(event), payload.text()};
  bool post = false;
  {
    std::lock_guard lock(events_mu);
    events.push_back(std::move(e));
    if (!flush_pending) flush_pending = post = true;
  }
  if (!post) return true;
  std::shared_ptr<AppInternals> self = shared_from_this();
  if (post_to_ui([self] { self->flush_events(); })) return true;
  std::lock_guard lock(events_mu);
  events.clear();
  flush_pending = false;
  return false;
}

void AppInternals::flush_events() {
  std::vector<QueuedEvent> batch;
  {
    std::lock_guard lock(events_mu);
    batch.swap(events);
    flush_pending = false;
  }
  if (!running) return;
  for (const auto& [label, rec] : windows) {
    std::string json = event_batch_for(batch, label);
    if (json.empty()) continue;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "batch", g_variant_new_string(json.c_str()));
    // WebKit reads the arguments without taking their floating reference:
    // ours, sunk here, frees them (and the batch's text) after the call.
    // Every overlay level and state goes through here: a variant left
    // behind would grow the program with each dictation.
    GlibPtr<GVariant, g_variant_unref> args(g_variant_ref_sink(g_variant_builder_end(&builder)));
    // The page may still be loading; such events are lost, as for a page
    // that has not subscribed yet.
    webkit_web_view_call_async_javascript_function(rec->view, "__orlisk_deliver(batch);", -1,
                                                   args.get(), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
  }
}

}  // namespace orlisk::shell
