// Stand-ins for the onboarding bodies (see onboarding_bodies.h); removed
// when the onboarding module defines them.
#include "app/commands/onboarding_bodies.h"

namespace orlisk {

shell::CommandResult get_model_status(Shell&) {
  return std::unexpected(std::string(kOnboardingUnavailable));
}

shell::CommandResult start_model_download(Shell&) {
  return std::unexpected(std::string(kOnboardingUnavailable));
}

shell::CommandResult start_onboarding_test(Shell&) {
  return std::unexpected(std::string(kOnboardingUnavailable));
}

}  // namespace orlisk
