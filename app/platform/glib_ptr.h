// Owning pointers for what GLib and the libraries built on it hand out:
// each frees its object with the library's own function when it goes, so no
// unref is paired by hand with its ref and no file writes its own deleter.
//
//   GObjectPtr<GFile> file(g_file_new_for_path(path));      // g_object_unref
//   GCharPtr uri(g_file_get_uri(file.get()));                 // g_free
//   GlibPtr<GHashTable, g_hash_table_unref> table(g_hash_table_new(...));
//
//   GErrorSlot error;                                         // g_error_free
//   if (!g_app_info_launch_default_for_uri(uri, nullptr, error.out())) {
//     return fail("open: " + error.message_or("no handler"));
//   }
//
// Thread rule: as for the object owned; the pointers themselves are plain
// move-only values.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <string_view>

namespace orlisk {

// A deleter that calls Free; a null pointer is never passed to it.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

template <class T, auto Free>
using GlibPtr = std::unique_ptr<T, FreeWith<Free>>;

// An object of the GObject type system (a widget that was ref-sunk, a
// settings object, a stream, a WebKit or JavaScriptCore object).
template <class T>
using GObjectPtr = GlibPtr<T, g_object_unref>;
// A string GLib allocated.
using GCharPtr = GlibPtr<gchar, g_free>;
using GErrorPtr = GlibPtr<GError, g_error_free>;

// A GError out parameter that owns the error it receives.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() { reset(); }

  // The GError** to pass to a call; frees an error an earlier call left,
  // since GLib wants the slot empty.
  GError** out() {
    reset();
    return &error_;
  }
  explicit operator bool() const { return error_ != nullptr; }
  const GError* get() const { return error_; }
  // The error's message, or fallback when there is no error or no message.
  std::string message_or(std::string_view fallback) const {
    return std::string(error_ && error_->message ? std::string_view(error_->message) : fallback);
  }

 private:
  void reset() {
    if (error_) g_error_free(error_);
    error_ = nullptr;
  }

  GError* error_ = nullptr;
};

}  // namespace orlisk
