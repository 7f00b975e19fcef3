/*
 * Sets up the held store before the redirect, which needs the store's bus name.
 */
#include "support/silent_secret_service.h"

namespace orlisk::test {

SilentSecretService::SilentSecretService()
    : store_(private_bus_name("SilentSecrets"), keyring_, /*held=*/true),
      redirect_("SECRET_SERVICE_BUS_NAME", store_.name()) {}

}  // namespace orlisk::test
