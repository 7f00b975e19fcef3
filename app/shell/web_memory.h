// How the program keeps the memory of its web views small. Its windows show
// small local pages, so:
//   - every view shares one web content process: views are created as
//     related views of one that is already open (WebKit otherwise starts a
//     process per view), and the context keeps no page or resource caches;
//   - the UI process loads no OpenGL driver. GTK's GL support is switched
//     off (GDK_GL=disable; nothing here draws with GL), and the web context
//     is created while libglvnd finds no EGL vendor, so WebKit's probe in
//     the UI process does not map the driver (with a software renderer that
//     is LLVM, some 40 MiB). Pages are drawn in the web process, on the CPU
//     (hardware acceleration is never used), where EGL stays available.
//   - the UI process does not poll the system's memory figures every second
//     (WebKit's memory pressure monitor), so an idle program stays asleep;
//     each web process still watches its own memory;
//   - scripts run without JavaScriptCore's JIT (JSC_useJIT=0): the pages'
//     scripts are small, and the JIT's memory is not.
// A variable the user set is left alone; the ones set here are named by
// variables_set_for_webkit, so that other programs the user opens from here
// (a browser for a link) start without them.
//
// Process-wide cell: the names of the variables set here. Thread rule: UI
// thread; prepare_gtk_without_gl() before GTK starts;
// variables_set_for_webkit from any thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "app/platform/glib_ptr.h"

namespace orlisk::shell {

// Switches GTK's own GL support off unless GDK_GL is set.
void prepare_gtk_without_gl();

// The environment variables this module set (and the user had not).
std::vector<std::string> variables_set_for_webkit();

// A new web context for small local pages, made without loading a GL
// driver into this process.
GObjectPtr<WebKitWebContext> new_lean_web_context();

}  // namespace orlisk::shell
