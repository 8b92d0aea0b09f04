// Release texts of the layer, by the Oracle client release it is built for
// (ORA9I_BUILD for the 9i client).
#include "dbrev.h"

#include <cstring>

namespace {
#ifdef ORA9I_BUILD
const char kDbrevIdentification[] = " for Oracle9i";
#else
const char kDbrevIdentification[] = " for Oracle10g";
#endif
const char kDbrevBuildDate[] = "Thu May 31 12:02:22  2007";
const char kDbrevBuildName[] = "Build 1173";
static_assert(sizeof kDbrevBuildDate == 26, "the build date is 25 characters");
} // namespace

char* DB_dbms_get_rev(char* identification, char* build_date, char* build_name) {
    if (identification != nullptr) {
        identification[0] = '\0';
        std::strcat(identification, kDbrevIdentification);
    }
    if (build_date != nullptr)
        std::memcpy(build_date, kDbrevBuildDate, sizeof kDbrevBuildDate);
    if (build_name != nullptr)
        std::memcpy(build_name, kDbrevBuildName, sizeof kDbrevBuildName);
    return identification;
}
