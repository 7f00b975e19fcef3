/*
 * Reads JSON answers strictly: a shared helper parses the body and insists on an object, then each
 * reader checks presence and type before using a member. Problems come back as error values, so a
 * malformed answer does not throw on a wrong type. Members not looked up here are ignored.
 */
#include "app/cloud/cloud_answers.h"

#include <nlohmann/json.hpp>

#include "core/unicode.h"

namespace orlisk {
namespace {

Result<nlohmann::json> parse_object(std::string_view body) {
  // With exceptions switched off, a syntax error yields a discarded value, which must be tested
  // before any other use.
  auto j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded()) return fail("invalid JSON");
  if (!j.is_object()) return fail("expected an object");
  return j;
}

}  // namespace

Result<std::string> parse_transcription_answer(std::string_view body) {
  auto parsed = parse_object(body);
  if (!parsed) return fail(std::move(parsed).error());
  const nlohmann::json& j = *parsed;
  auto it = j.find("text");
  if (it == j.end()) return fail("missing field `text`");
  if (!it->is_string()) return fail("`text` is not a string");
  // Returned as received, without the trimming the chat reply gets.
  return it->get<std::string>();
}

Result<std::string> parse_chat_answer(std::string_view body) {
  auto parsed = parse_object(body);
  if (!parsed) return fail(std::move(parsed).error());
  const nlohmann::json& j = *parsed;
  auto choices = j.find("choices");
  if (choices == j.end()) return fail("missing field `choices`");
  if (!choices->is_array()) return fail("`choices` is not an array");
  std::string first;
  // Every choice is checked though only the first is kept: a valid first choice followed by one
  // without `role` still fails the whole answer.
  for (std::size_t i = 0; i < choices->size(); ++i) {
    const auto& choice = (*choices)[i];
    if (!choice.is_object()) return fail("a choice is not an object");
    auto msg = choice.find("message");
    if (msg == choice.end()) return fail("missing field `message`");
    if (!msg->is_object()) return fail("`message` is not an object");
    auto role = msg->find("role");
    if (role == msg->end()) return fail("missing field `role`");
    if (!role->is_string()) return fail("`role` is not a string");
    auto content = msg->find("content");
    if (content == msg->end()) return fail("missing field `content`");
    if (!content->is_string()) return fail("`content` is not a string");
    if (i == 0) first = content->get<std::string>();
  }
  return std::string(unicode::trim(first));
}

}  // namespace orlisk
