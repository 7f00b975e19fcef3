// The cloud service's API base: one spelling kept and sent whether the user
// typed it with "/v1" or without; no blank or control character inside, a
// written scheme of http or https as libcurl reads it, and a host.
#include "core/cloud_address.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(CloudAddress, TheBaseLosesBlanksSlashesAndOneVersion) {
  struct Case {
    std::string typed, base;
  };
  const Case cases[] = {
      {"https://api.example.com", "https://api.example.com"},
      {"https://api.example.com/v1", "https://api.example.com"},
      {"  https://api.example.com/v1/ \t", "https://api.example.com"},
      {"https://api.example.com/v1 / /", "https://api.example.com"},
      {"https://api.example.com//v1", "https://api.example.com"},
      {"https://api.example.com/V1", "https://api.example.com"},
      {"https://host/proxy/v1", "https://host/proxy"},
      {"https://host/v1/v1", "https://host/v1"},  // one version only
      {"https://host/v2", "https://host/v2"},
      {"https://host/v10", "https://host/v10"},
      {"https://host/api-v1", "https://host/api-v1"},
      {"/v1", ""},
      {"///", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.typed + "'");
    EXPECT_EQ(api_base_of(c.typed), c.base);
  }
}

TEST(CloudAddress, BlanksAndControlsInsideAreRefused) {
  struct Case {
    std::string address;
    bool ok;
  };
  const Case cases[] = {
      {"https://api.example.com/v1", true},
      {"  https://api.example.com/v1\n", true},  // around it: trimmed, fine
      {"", true},
      {"https://api.example.com/v1\nX", false},
      {"https://api.example.com\n/v1", false},
      {"https://api.example.com/v1 / /", true},
      {"https://api.example .com", false},
      {"https://api.example.com/\tv1", false},
      {"https://api.example.com/\x7f", false},
      {"https://api.example.com/\xc2\x85x", false},      // NEL, a C1 control
      {"https://api.example.com/\xc2\xa0x", false},      // no-break space
      {"https://api.example.com/\xe2\x80\xa8x", false},  // line separator
      {std::string("https://a\0b", 11), false},
      {"https://пример.рф/v1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.address + "'");
    Status s = check_api_base(c.address);
    EXPECT_EQ(s.has_value(), c.ok);
    if (!s) {
      EXPECT_EQ(s.error().message, "cloud address contains a space or a control character");
    }
  }
}

// "ftp://x" and "https://" were stored with «Сохранено.», the token with
// them, and failed only at the next dictation; "api.example.com" was taken
// and sent by plain http, the token and the recording unencrypted.
TEST(CloudAddress, OnlyHttpOrHttpsWithAHostIsTaken) {
  const std::string no_scheme(kCloudAddressNoScheme);
  const std::string scheme(kCloudAddressScheme);
  const std::string no_host(kCloudAddressNoHost);
  struct Case {
    std::string address;
    std::string refusal;  // empty: taken
  };
  const Case cases[] = {
      {"https://api.example.com/v1", ""},
      {"HTTP://127.0.0.1:18611", ""},
      {"http://user:secret@stt.local:8080/proxy", ""},
      {"http://[::1]:9000", ""},
      {"https:/api.example.com", ""},  // libcurl takes one to three slashes
      {"https:///api.example.com", ""},
      // Without a scheme libcurl would guess one, http for most: refused.
      {"127.0.0.1:18611", no_scheme},
      {"api.example.com", no_scheme},
      {"localhost:8080/v1", no_scheme},
      {"ftp", no_scheme},
      {"ftpserver.example.com", no_scheme},
      {"ftp.example.com", no_scheme},  // libcurl guesses ftp for these
      {"FTP.example.com/v1", no_scheme},
      {"smtp.example.com:25", no_scheme},
      {"user@pop3.example.com", no_scheme},
      {"//api.example.com", no_scheme},
      {":8080", no_scheme},
      {"?q", no_scheme},
      {"ftp://files.example.com", scheme},
      {"file:///etc", scheme},
      {"mailto:stt@example.com", scheme},
      {"localhost:", scheme},  // "localhost:/v1/..." names the scheme "localhost"
      {"localhost:80a", scheme},
      {"https://", no_host},
      {"http:// / /", no_host},  // the blanks between trailing slashes go
      {"https://user@", no_host},
      {"https://:8080", no_host},
      {"https://[]:8080", no_host},
      {"https://[::1", no_host},
      {"https:////api.example.com", no_host},
      {"https:api.example.com", no_host},
      // No address at all is no fault.
      {"", ""},
      {"///", ""},
      {"/v1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.address + "'");
    Status s = check_api_base(c.address);
    EXPECT_EQ(s ? std::string() : s.error().message, c.refusal);
  }
}

}  // namespace
}  // namespace orlisk
