// A small clipboard manager for tests, speaking the freedesktop
// ClipboardManager protocol as desktop clipboard managers do: it owns the
// CLIPBOARD_MANAGER selection; when a program asks it to save (SAVE_TARGETS)
// it copies every target the clipboard offers and then owns the clipboard
// itself, serving the copies, so the content outlives that program.
// Copies are fetched whole (no INCR transfers: keep test data small).
//
// Thread rule: runs its own X connection on its own thread; the methods may
// be called from any thread.
#pragma once

#include <memory>

namespace orlisk::test {

class ClipboardManager {
 public:
  ClipboardManager();  // see ok()
  ~ClipboardManager();
  ClipboardManager(const ClipboardManager&) = delete;
  ClipboardManager& operator=(const ClipboardManager&) = delete;

  // Whether the display was there and the manager selection is ours.
  bool ok() const;
  // How many saves were completed.
  int saves() const;
  // Whether the manager owns the clipboard now.
  bool owns_clipboard() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orlisk::test
