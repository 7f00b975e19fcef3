// The address of the user's own cloud service as the program keeps and uses
// it: the API base, to which the clients append "/v1/audio/transcriptions"
// and "/v1/chat/completions" themselves.
//
// Services document their base both with and without the version ("https://
// api.example.com/v1"); typed either way it means the same service. So the
// base loses blanks around it, every trailing "/", and one trailing "/v1"
// (with the slashes before it): it is stored so, and an address stored
// earlier with "/v1" is read so by the clients.
//
// An address is refused when the user saves it if the clients could never
// send a request to it: blanks or control characters inside (they cannot
// go into a request line), a scheme other than http or https, or no host.
// The scheme is read as the network library (libcurl) reads the address: a
// written scheme ends in ":/" ("https://host"); an address without one
// ("127.0.0.1:18611", "api.example.com") is sent as libcurl guesses it,
// which is http, unless the host name's first label is "ftp", "dict",
// "ldap", "imap", "smtp" or "pop3" (then that protocol, which the clients
// do not speak). An address without a scheme is stored as typed, so one
// stored earlier keeps working as it did. A name and a colon followed by
// anything but a port ("mailto:x", "https:host") is taken for a scheme
// written without its slashes and refused, though libcurl may read some of
// them as a user name before a host.
//
//   api_base_of("  https://api.example.com/v1/ ") == "https://api.example.com"
//   check_api_base("https://api.example .com")    -> kBadCloudAddress
//   check_api_base("ftp://files.example.com")     -> kCloudAddressScheme
//   check_api_base("https://")                    -> kCloudAddressNoHost
//   check_api_base("127.0.0.1:18611")             -> fine, sent by http
//
// Thread rule: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

inline constexpr std::string_view kBadCloudAddress =
    "cloud address contains a space or a control character";
inline constexpr std::string_view kCloudAddressScheme = "cloud address scheme is not http or https";
inline constexpr std::string_view kCloudAddressNoHost = "cloud address has no host";

// The base to store and to send to: trimmed, without trailing "/" and
// without one trailing "/v1" (any letter case). May be empty.
std::string api_base_of(std::string_view address);

// Refuses, in this order: a blank (any Unicode white space) or a control
// character (C0, DEL, C1) inside the address (kBadCloudAddress; blanks
// around it and between its trailing slashes are no fault); a scheme, as
// written or as libcurl guesses it, other than http and https in any
// letter case (kCloudAddressScheme); no host (kCloudAddressNoHost). An
// address whose base is empty (a blank text, only slashes) is fine: it
// means no address.
Status check_api_base(std::string_view address);

}  // namespace orlisk
