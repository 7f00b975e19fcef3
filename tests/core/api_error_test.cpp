#include "core/api_error.h"

#include <gtest/gtest.h>

namespace orlisk {
namespace {

TEST(ApiErrorCode, ReadsErrorCodeThenReason) {
  struct Case {
    const char* body;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {R"({"error":{"code":"quota_exceeded"},"reason":"other"})", "quota_exceeded"},
      {R"({"error":{"code":429},"reason":"too_many"})", "too_many"},
      {R"({"error":{"code":429}})", std::nullopt},
      {R"({"error":{"code":null},"reason":"r"})", "r"},
      {R"({"error":"quota","reason":"upstream"})", "upstream"},
      {R"({"error":"quota"})", std::nullopt},
      {R"({"code":"top_level"})", std::nullopt},
      {R"({"reason":5})", std::nullopt},
      {R"(["error"])", std::nullopt},
      {R"("quota_exceeded")", std::nullopt},
      {"", std::nullopt},
      {"Bad Gateway", std::nullopt},
      {"<html><body>502</body></html>", std::nullopt},
      {R"({"reason":"x"} trailing)", std::nullopt},
      {"  {\"reason\":\"x\"}\n ", "x"},
      {R"({"error":{"code":" Quota Exceeded "}})", " Quota Exceeded "},
      {R"({"error":{"code":"a"},"error":{"code":"b"}})", "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(api_error_code(c.body), c.code);
  }
}

}  // namespace
}  // namespace orlisk
