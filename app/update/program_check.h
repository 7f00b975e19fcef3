// Checks that a downloaded package is a program that runs here, before it
// replaces the installed one. A signed file is not yet a working program: a
// release slip (notes signed by mistake, another platform's build) must not
// become the user's program.
//
// Two checks, in this order:
// - the bytes: an ELF executable (fixed-address or position-independent)
//   for this processor, word size and byte order, with an entry point and
//   program headers;
// - a trial start of the written file with kUpdateProbeArgument. A release
//   answers it, before it opens any window, log or file, with its version
//   and a line break on standard output and exit status 0 (main() calls
//   answer_update_probe). A program that cannot be loaded here, ends with
//   another status, dies, says something else or takes longer than the
//   limit is refused.
//
//   if (Status s = check_program_bytes(bytes); !s) ...
//   if (Status s = probe_program(path, "0.7.27"); !s) ...
//
// Thread rule: any thread; probe_program blocks for at most its limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "core/error.h"

namespace orlisk {

inline constexpr std::string_view kUpdateProbeArgument = "--update-probe";

// Fails with "package is not a program for this machine: <why>".
Status check_program_bytes(std::string_view bytes);

// Starts `program` with kUpdateProbeArgument and waits for its answer.
// Fails with "the new program does not start: <why>".
Status probe_program(const std::filesystem::path& program, std::string_view version,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));

// The answer of this build: its version on standard output. Returns the
// exit status for main().
int answer_update_probe();

}  // namespace orlisk
