/*
 * Fills text_ either by dumping a value on a single line (indent -1) or by adopting finished text.
 */
#include "app/shell/json_text.h"

namespace orlisk::shell {

JsonText::JsonText(const nlohmann::ordered_json& value)
    : text_(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) {}

JsonText JsonText::from_text(std::string compact) {
  JsonText out;
  out.text_ = std::move(compact);
  return out;
}

}  // namespace orlisk::shell
