// Release texts of the layer.
#include "dbrev.h"

#include <cstring>

namespace {
const char kDbrevIdentification[] = " for Oracle10g";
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
