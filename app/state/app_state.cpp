#include "app/state/app_state.h"

#include "app/dictation/dictation_service.h"

namespace orlisk {

AppState::AppState(AppConfig config_in, std::shared_ptr<Db> db_in,
                   std::shared_ptr<SttRouter> router_in, bool degraded)
    : config(std::move(config_in)),
      db(std::move(db_in)),
      router(std::move(router_in)),
      db_degraded(degraded) {}

AppState::~AppState() = default;

}  // namespace orlisk
