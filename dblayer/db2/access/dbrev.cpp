// The layer's revision texts: its DBMS text, build date and build name.
#include <cstring>

#include "zeldb_access.h"

namespace {
// The array sizes are what DB_dbms_get_rev copies, so a longer text here needs a larger buffer at
// the caller.
const char kRevIdentification[] = " for DB2";
const char kRevBuildDate[] = "Thu May 31 12:02:22  2007";
const char kRevBuildName[] = "Build 1173";
static_assert(sizeof kRevBuildDate == 26, "the build date is 25 characters");
} // namespace

// Each output may be null. The others receive the whole array with its terminator: 9, 26 and 11
// bytes, with no size checked here.
char* DB_dbms_get_rev(char* identification, char* build_date, char* build_name) {
    if (identification != nullptr)
        std::memcpy(identification, kRevIdentification, sizeof kRevIdentification);
    if (build_date != nullptr)
        std::memcpy(build_date, kRevBuildDate, sizeof kRevBuildDate);
    if (build_name != nullptr)
        std::memcpy(build_name, kRevBuildName, sizeof kRevBuildName);
    return identification;
}
