// A credential store that never answers: a store of the test's own
// (local_secret_service.h) that holds every call sent to it unanswered, as
// a hung keyring daemon or an unlock prompt that cannot be shown leave their
// callers. While it lives, the process's credential calls go to it: it sets
// libsecret's SECRET_SERVICE_BUS_NAME, and puts it back when it goes.
//
//   test::SilentSecretService silent;
//   auto r = secret::lookup(entry, 300ms);  // fails at the limit
//
// Thread rule: make and destroy it while no credential call runs; calls()
// from any thread.
#pragma once

#include "support/env_var.h"
#include "support/local_secret_service.h"

namespace orlisk::test {

class SilentSecretService {
 public:
  SilentSecretService();

  // How many method calls reached it (and were left unanswered).
  int calls() const { return store_.calls(); }

 private:
  Keyring keyring_;
  LocalSecretService store_;
  EnvVar redirect_;
};

}  // namespace orlisk::test
