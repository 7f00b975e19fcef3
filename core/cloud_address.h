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
// It is refused too when it names no scheme ("api.example.com",
// "127.0.0.1:18611"): the network library (libcurl) would send it by plain
// http, the personal token and the recording unencrypted, where the user
// most likely meant https. A scheme is written as the network library reads
// one: a name and ":/" ("https://host", "https:/host"); a name and a colon
// followed by anything but a port ("mailto:x", "https:host") is taken for a
// scheme written without its slashes, though libcurl may read some of them
// as a user name before a host.
//
// Only a newly entered address is checked: one stored earlier without a
// scheme is read and sent as before (libcurl guesses its scheme), so a
// set-up that works goes on working.
//
//   api_base_of("  https://api.example.com/v1/ ") == "https://api.example.com"
//   check_api_base("https://api.example .com")    -> kBadCloudAddress
//   check_api_base("api.example.com")             -> kCloudAddressNoScheme
//   check_api_base("ftp://files.example.com")     -> kCloudAddressScheme
//   check_api_base("https://")                    -> kCloudAddressNoHost
//
// Thread rule: pure functions, any thread.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace orlisk {

inline constexpr std::string_view kBadCloudAddress =
    "cloud address contains a space or a control character";
inline constexpr std::string_view kCloudAddressNoScheme =
    "cloud address does not start with https:// or http://";
inline constexpr std::string_view kCloudAddressScheme = "cloud address scheme is not http or https";
inline constexpr std::string_view kCloudAddressNoHost = "cloud address has no host";

// The base to store and to send to: trimmed, without trailing "/" and
// without one trailing "/v1" (any letter case). May be empty.
std::string api_base_of(std::string_view address);

// The check of a newly entered address. Refuses, in this order: a blank
// (any Unicode white space) or a control character (C0, DEL, C1) inside the
// address (kBadCloudAddress; blanks around it and between its trailing
// slashes are no fault); no written scheme (kCloudAddressNoScheme); a
// scheme other than http and https in any letter case
// (kCloudAddressScheme); no host (kCloudAddressNoHost). An address whose
// base is empty (a blank text, only slashes) is fine: it means no address.
Status check_api_base(std::string_view address);

}  // namespace orlisk
