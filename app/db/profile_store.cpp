#include "app/db/db.h"

namespace orlisk {
Status Db::seed_profiles_locked() { return {}; }
}
