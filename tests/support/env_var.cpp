/*
 * Swaps an environment variable in the constructor and puts it back in the destructor.
 */
#include "support/env_var.h"

#include <cstdlib>

namespace orlisk::test {

EnvVar::EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
  // Copied before the change, since setenv may invalidate getenv's pointer.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value) ::setenv(name, value->c_str(), 1);
  else ::unsetenv(name);
}

EnvVar::~EnvVar() {
  if (old_) ::setenv(name_, old_->c_str(), 1);
  else ::unsetenv(name_);
}

}  // namespace orlisk::test
