// JsonText: one JSON value as compact text, the form in which command
// replies and event payloads travel to the pages.
//
// Members keep the order in which they were written. That is why a
// nlohmann::json (whose objects sort their keys) is refused at compile
// time; build payloads as nlohmann::ordered_json, or write records with
// json::Writer (core/json_write.h) and wrap the text:
//
//   JsonText a = nlohmann::ordered_json{{"state", "active"}, {"level", 0.5}};
//   // {"state":"active","level":0.5}
//   JsonText b = JsonText::from_text(serialize_settings_response(r));
//   JsonText c = nullptr;  // null, as is JsonText{}
//
// Invalid UTF-8 in an ordered_json string is replaced (U+FFFD), never
// thrown. Thread rule: a plain value.
#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace orlisk::shell {

class JsonText {
 public:
  JsonText() = default;  // null
  JsonText(std::nullptr_t) {}
  JsonText(const nlohmann::ordered_json& value);
  // Sorted keys would leave the declared order; use ordered_json.
  JsonText(const nlohmann::json&) = delete;

  // Text that already holds exactly one compact JSON value (json::Writer's
  // output); taken as it is, unchecked.
  static JsonText from_text(std::string compact);

  const std::string& text() const { return text_; }
  bool operator==(const JsonText&) const = default;

 private:
  std::string text_ = "null";
};

}  // namespace orlisk::shell
