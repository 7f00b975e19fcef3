// The address of the user's own cloud service as the program keeps and uses
// it: the API base, to which the clients append "/v1/audio/transcriptions"
// and "/v1/chat/completions" themselves.
//
// Services document their base both with and without the version ("https://
// api.example.com/v1"); typed either way it means the same service. So the
// base loses blanks around it, every trailing "/", and one trailing "/v1"
// (with the slashes before it): it is stored so, and an address stored
// earlier with "/v1" is read so by the clients. Blanks or control characters
// inside an address cannot be sent in a request line: such an address is
// refused when the user saves it.
//
//   api_base_of("  https://api.example.com/v1/ ") == "https://api.example.com"
//   check_api_base("https://api.example .com")    -> kBadCloudAddress
//
// Thread rule: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

inline constexpr std::string_view kBadCloudAddress =
    "cloud address contains a space or a control character";

// The base to store and to send to: trimmed, without trailing "/" and
// without one trailing "/v1" (any letter case). May be empty.
std::string api_base_of(std::string_view address);

// Refuses an address that holds a blank (any Unicode white space) or a
// control character (C0, DEL, C1) inside; blanks around it and between its
// trailing slashes are no fault.
Status check_api_base(std::string_view address);

}  // namespace orlisk
