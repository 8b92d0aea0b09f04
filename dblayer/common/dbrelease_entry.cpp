// The layer's release record for the engine's client library.
#include "dbrelease_entry.h"

#include <cstdio>

#include "zeldb_access.h"
#include "zeldb_codes.h"
#include "zelerror.h"
#include "zelwstr.h"

int ZES_get_release(ZE_RELEASEW* release) {
    if (release == nullptr)
        return ZE_INVALID_POINTER;
    int major = 0, minor = 0, bug = 0;
    const int got = std::sscanf("9.2", "%d.%d.%d", &major, &minor, &bug);
    if (got >= 1)
        release->major = major;
    if (got >= 2)
        release->minor = minor;
    if (got >= 3)
        release->bug = bug;
    release->release = 92011;
    char identification[DB_REV_TEXT_LEN], build_date[DB_REV_TEXT_LEN], build_name[DB_REV_TEXT_LEN];
    DB_dbms_get_rev(identification, build_date, build_name);
    char desc[3 * DB_REV_TEXT_LEN];
    std::snprintf(desc, sizeof desc, "%s %s %s", identification, build_name, build_date);
    desc[ZE_RELEASE_DESC_LEN - 1] = '\0';
    ZES_WCharsFromAChars(release->desc, desc, -1);
    return 0;
}
