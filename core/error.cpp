/*
 * Joins an error's messages by walking context backwards, since outer layers append.
 */
#include "core/error.h"

namespace orlisk {

std::string Error::chain() const {
  std::string out;
  for (auto it = context.rbegin(); it != context.rend(); ++it) {
    out += *it;
    out += ": ";
  }
  out += message;
  return out;
}

}  // namespace orlisk
