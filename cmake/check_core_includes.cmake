# Run as a script (cmake -DSOURCES=<list> -DSTAMP=<file> -P ...): fails when a
# file of core/ includes a header of threads, the network, a window system,
# the store, audio, speech recognition or app/. core/ is the rules; those
# belong to app/.
set(forbidden
  "<thread>" "<mutex>" "<shared_mutex>" "<condition_variable>" "<future>" "<semaphore>"
  "<latch>" "<barrier>" "<stop_token>" "<atomic>" "<pthread.h>"
  "<curl/" "<gtk/" "<gdk/" "<glib" "<gio/" "<webkit2/" "<libayatana" "<X11/" "<pulse/"
  "<libsecret/" "<sqlite3.h>" "<whisper.h>" "\"app/")
set(faults "")
foreach(file IN LISTS SOURCES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    foreach(header IN LISTS forbidden)
      string(FIND "${line}" "${header}" at)
      if(NOT at EQUAL -1)
        string(APPEND faults "\n  ${file}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "core/ is the rules (no threads, no network, no windows, no app/):${faults}")
endif()
file(TOUCH ${STAMP})
