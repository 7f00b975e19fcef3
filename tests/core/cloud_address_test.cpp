// The cloud service's API base: one spelling kept and sent whether the user
// typed it with "/v1" or without, and no blank or control character inside.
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

}  // namespace
}  // namespace orlisk
