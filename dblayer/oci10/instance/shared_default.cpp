// The state of the version DEFAULT as the shared state keeps it: cached,
// and read again when the default lineage's time moved past the time the
// cached id was read at.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbconn.h"
#include "dbenv_flags.h"
#include "dbinstance_io.h"
#include "dbversion_read.h"
#include "shared.h"
#include "zelrecdefs.h"

// Answers from the handle's cached id, or reads the administrator's DEFAULT version again and
// caches its state. The choice rests on the time of lineage -1 held against default_state_stamp;
// when db_env_no_flagging() is true, every call reads the version.
int64_t sm_default_state_id(SharedStateHandle* h) {
    if (h == nullptr)
        return -1;
    bool stale = true;
    bool stamped = false;
    int32_t stamp = 0;
    if (!db_env_no_flagging()) {
        if (h->read_only != 0 || h->tlm_check_disabled != 0) {
            stale = false;
        } else {
            const auto nowSeconds = static_cast<int32_t>(std::time(nullptr));
            SM_LineageStamp* entry = nullptr;
            for (SM_LineageStamp* e = h->lineage_stamps; e != nullptr; e = e->next)
                if (e->lineage_id == -1)
                    entry = e;
            // A time checked within the current second is used again without another look-up.
            if (entry != nullptr && entry->checked == nowSeconds) {
                stamp = entry->time;
            } else {
                int32_t t = 0;
                const int rc = SM_lineage_get_last_modified(h, 0xffffffffu, -1, &t);
                stamp = t;
                if (rc != 0)
                    stamp = 0;
            }
            stamped = true;
            // With an id read at 500, a time of 500 keeps it and 501 makes it stale. The 0 of a
            // failed look-up is never later, so a cached id then stands.
            stale = static_cast<uint32_t>(stamp) > static_cast<uint32_t>(h->default_state_stamp);
        }
    }
    if (!stale && h->default_state_id >= 0)
        return h->default_state_id;
    WCHAR admin[DB_NAME_UNITS + 3] = {0};
    ZE_VERSIONINFO version;
    std::memset(&version, 0, sizeof version);
    if (DB_instance_get_admin_user(h->connection, admin) != 0 ||
        DB_version_get_by_name(h->connection, admin, u"DEFAULT", &version) != 0)
        return 0;
    h->default_state_id = version.state_id;
    // This time was fetched before the version was read, so a change stamped later still causes
    // another read.
    if (stamped)
        h->default_state_stamp = stamp;
    return h->default_state_id;
}
