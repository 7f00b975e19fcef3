#include "core/api_error.h"

#include <nlohmann/json.hpp>

namespace orlisk {

std::optional<std::string> api_error_code(std::string_view body) {
  // Strict parse: trailing text after the value, invalid UTF-8 or an empty
  // body all make a discarded value rather than an exception.
  nlohmann::json value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;

  if (auto err = value.find("error"); err != value.end() && err->is_object()) {
    if (auto code = err->find("code"); code != err->end() && code->is_string()) {
      return code->get<std::string>();
    }
  }
  if (auto reason = value.find("reason"); reason != value.end() && reason->is_string()) {
    return reason->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace orlisk
