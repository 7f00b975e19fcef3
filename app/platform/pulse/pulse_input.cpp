/*
 * Keeps one PulseAudio context and at most one record stream on a threaded mainloop, and turns the
 * library's callbacks into blocking steps. The owner thread takes the mainloop lock, issues a
 * request and sleeps in pa_threaded_mainloop_wait, which gives the lock up meanwhile; a callback
 * on the library's thread stores its result in Impl and signals, and the owner looks again.
 * connect() must settle the source and format first, since start() builds its stream from both.
 * After that, samples flow from on_read straight to the caller's function.
 */
#include "app/platform/pulse/pulse_input.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace orlisk {
namespace {

constexpr std::string_view kNoDevice = "no input audio device available";
constexpr std::string_view kNoConfig = "failed to read input config";
constexpr std::string_view kNoStart = "failed to start audio stream";

// 10 ms fragments: the first samples arrive soon after start, and the level
// follows the voice closely.
constexpr std::uint32_t kFragmentMs = 10;

Error server_error(std::string_view outer, std::string cause) {
  return with_context(Error(std::move(cause)), std::string(outer));
}

}  // namespace

// libpulse holds this object's raw address as callback data, so it must not move; only the
// unique_ptr to it does. The destructor also cleans up after a connect() that failed halfway,
// hence its null checks.
struct PulseInput::Impl {
  // Constant after connect().
  pa_threaded_mainloop* loop = nullptr;
  pa_context* ctx = nullptr;
  std::string source_name;
  InputFormat format;

  // Touched under the mainloop lock only.
  pa_stream* stream = nullptr;
  // Both functions run on the library's thread with the mainloop lock held, so a slow one delays
  // further audio, and neither may destroy the PulseInput: the thread would have to join itself.
  DataFn on_data;
  ErrorFn on_error;
  bool started = false;

  // Result cells of the one query in flight, under the mainloop lock.
  bool query_done = false;
  std::string default_source;
  bool source_found = false;
  pa_sample_spec source_spec{};

  ~Impl() {
    if (!loop) return;
    pa_threaded_mainloop_lock(loop);
    if (stream) {
      // Callbacks are removed before disconnecting, as the disconnect itself changes the state and
      // would call back into an object being torn down.
      pa_stream_set_read_callback(stream, nullptr, nullptr);
      pa_stream_set_state_callback(stream, nullptr, nullptr);
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
      stream = nullptr;
    }
    if (ctx) {
      pa_context_set_state_callback(ctx, nullptr, nullptr);
      pa_context_disconnect(ctx);
      pa_context_unref(ctx);
      ctx = nullptr;
    }
    // The lock must be released before the stop, which waits for a thread that needs it to finish.
    pa_threaded_mainloop_unlock(loop);
    // Joins the library's thread: no callback runs after this.
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
  }

  std::string last_error() const { return pa_strerror(pa_context_errno(ctx)); }

  // Waits (mainloop lock held) until the operation ends.
  void wait(pa_operation* op) {
    // A null operation means the request could not be issued. The result cells then keep their
    // defaults, and the caller sees an empty name or source_found still false.
    if (!op) return;
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(op);
  }

  static void on_context_state(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
  }

  static void on_server_info(pa_context*, const pa_server_info* info, void* p) {
    auto* self = static_cast<Impl*>(p);
    // Copied, because the info belongs to the library and is valid only during this callback.
    if (info && info->default_source_name) self->default_source = info->default_source_name;
    pa_threaded_mainloop_signal(self->loop, 0);
  }

  static void on_source_info(pa_context*, const pa_source_info* info, int eol, void* p) {
    auto* self = static_cast<Impl*>(p);
    // A lookup by name calls back with eol 0 for the source, then with a positive eol to end the
    // list; a negative eol reports an error and leaves source_found false.
    if (eol == 0 && info) {
      self->source_found = true;
      self->source_spec = info->sample_spec;
    }
    pa_threaded_mainloop_signal(self->loop, 0);
  }

  static void on_stream_state(pa_stream* s, void* p) {
    auto* self = static_cast<Impl*>(p);
    // Before started is set, a failure is returned by start() itself, so on_error reports only a
    // stream that breaks later.
    if (pa_stream_get_state(s) == PA_STREAM_FAILED && self->started && self->on_error) {
      self->on_error(self->last_error());
    }
    pa_threaded_mainloop_signal(self->loop, 0);
  }

  static void on_read(pa_stream* s, size_t, void* p) {
    auto* self = static_cast<Impl*>(p);
    while (pa_stream_readable_size(s) > 0) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(s, &data, &bytes) < 0) {
        if (self->on_error) self->on_error(self->last_error());
        return;
      }
      // Zero bytes means an empty buffer, which must not be dropped; a hole has a size and does
      // need the drop below.
      if (bytes == 0) return;
      // A hole (data == nullptr) is audio the server never had: skip it.
      if (data && self->on_data) {
        // The size is in bytes: 3840 bytes are 960 floats, or 480 stereo frames, 10 ms at 48 kHz.
        self->on_data({static_cast<const float*>(data), bytes / sizeof(float)});
      }
      pa_stream_drop(s);
    }
  }
};

PulseInput::PulseInput(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PulseInput::~PulseInput() = default;

Result<std::unique_ptr<PulseInput>> PulseInput::connect() {
  auto impl = std::make_unique<Impl>();
  Impl& m = *impl;
  m.loop = pa_threaded_mainloop_new();
  if (!m.loop) return fail(std::string(kNoDevice));
  m.ctx = pa_context_new(pa_threaded_mainloop_get_api(m.loop), "Orlisk");
  if (!m.ctx) return fail(std::string(kNoDevice));
  pa_context_set_state_callback(m.ctx, &Impl::on_context_state, &m);
  // With no autospawn, a missing server is an error here instead of being launched.
  if (pa_context_connect(m.ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return fail(server_error(kNoDevice, m.last_error()));
  }
  if (pa_threaded_mainloop_start(m.loop) < 0) return fail(std::string(kNoDevice));

  pa_threaded_mainloop_lock(m.loop);
  // Declared after impl, so on an early return the lock is released before Impl's destructor runs.
  struct Unlock {
    pa_threaded_mainloop* l;
    ~Unlock() { pa_threaded_mainloop_unlock(l); }
  } unlock{m.loop};

  // The state is read before each wait, and under the lock, so a change that came earlier is not
  // missed.
  for (;;) {
    const pa_context_state_t st = pa_context_get_state(m.ctx);
    if (st == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(st)) return fail(server_error(kNoDevice, m.last_error()));
    pa_threaded_mainloop_wait(m.loop);
  }

  // libpulse itself honours PULSE_SOURCE when a stream names no source; the
  // format must come from the same source the stream will record.
  if (const char* env = std::getenv("PULSE_SOURCE"); env && *env) {
    m.source_name = env;
  } else {
    // An empty PULSE_SOURCE counts as unset and takes this path too.
    m.wait(pa_context_get_server_info(m.ctx, &Impl::on_server_info, &m));
    m.source_name = m.default_source;
  }
  if (m.source_name.empty()) return fail(std::string(kNoDevice));

  m.wait(pa_context_get_source_info_by_name(m.ctx, m.source_name.c_str(), &Impl::on_source_info,
                                            &m));
  if (!m.source_found) return fail(server_error(kNoConfig, m.last_error()));
  m.format.sample_rate = m.source_spec.rate;
  // Six source channels give 2, one stays 1, and a count of zero is raised to 1 below.
  m.format.channels = static_cast<std::uint16_t>(std::min<int>(2, m.source_spec.channels));
  if (m.format.channels == 0) m.format.channels = 1;
  return std::unique_ptr<PulseInput>(new PulseInput(std::move(impl)));
}

InputFormat PulseInput::format() const { return impl_->format; }

Status PulseInput::start(DataFn on_data, ErrorFn on_error) {
  Impl& m = *impl_;
  pa_threaded_mainloop_lock(m.loop);
  struct Unlock {
    pa_threaded_mainloop* l;
    ~Unlock() { pa_threaded_mainloop_unlock(l); }
  } unlock{m.loop};
  // The stream stays set even when a start fails further down, so another attempt needs a new
  // PulseInput.
  if (m.stream) return fail(server_error(kNoStart, "stream already started"));

  const pa_sample_spec sample_format{PA_SAMPLE_FLOAT32NE, m.format.sample_rate,
                            static_cast<std::uint8_t>(m.format.channels)};
  pa_channel_map map;
  pa_channel_map_init_extend(&map, sample_format.channels, PA_CHANNEL_MAP_DEFAULT);
  m.stream = pa_stream_new(m.ctx, "Orlisk microphone", &sample_format, &map);
  if (!m.stream) return fail(server_error(kNoStart, m.last_error()));
  // Stored before the stream connects, so the first fragment already finds its receiver.
  m.on_data = std::move(on_data);
  m.on_error = std::move(on_error);
  pa_stream_set_state_callback(m.stream, &Impl::on_stream_state, &m);
  pa_stream_set_read_callback(m.stream, &Impl::on_read, &m);

  pa_buffer_attr attr;
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
  // 10 ms is 10000 µs: 3840 bytes for 48 kHz stereo float. The fields left at -1 take the server's
  // defaults.
  attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMs * 1000, &sample_format));
  if (pa_stream_connect_record(m.stream, m.source_name.c_str(), &attr,
                               PA_STREAM_ADJUST_LATENCY) < 0) {
    return fail(server_error(kNoStart, m.last_error()));
  }
  for (;;) {
    const pa_stream_state_t st = pa_stream_get_state(m.stream);
    if (st == PA_STREAM_READY) break;
    if (!PA_STREAM_IS_GOOD(st)) return fail(server_error(kNoStart, m.last_error()));
    pa_threaded_mainloop_wait(m.loop);
  }
  m.started = true;
  return {};
}

}  // namespace orlisk
