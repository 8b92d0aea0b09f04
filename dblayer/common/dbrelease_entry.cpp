// The layer's release record and instance status for the engine's client
// library, which loads the layer by name.
#include "dbrelease_entry.h"

#include <cstdio>
#include <cstring>

#include "cpgcnv.h"
#include "zelcrypt.h"
#include "zeldb_access.h"
#include "zeldb_codes.h"
#include "zeldb_instance.h"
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
    release->release = DB_LAYER_RELEASE;
    char identification[DB_REV_TEXT_LEN], build_date[DB_REV_TEXT_LEN], build_name[DB_REV_TEXT_LEN];
    DB_dbms_get_rev(identification, build_date, build_name);
    char desc[3 * DB_REV_TEXT_LEN];
    std::snprintf(desc, sizeof desc, "%s %s %s", identification, build_name, build_date);
    desc[ZE_RELEASE_DESC_LEN - 1] = '\0';
    ZES_WCharsFromAChars(release->desc, desc, -1);
    return 0;
}

namespace {
// Room of a password on its way to the open (the client sends at most 96
// bytes of UTF-8).
enum { kZesPasswordRoom = 256 };

template <typename T> void zesWipe(T* buffer, size_t count) {
    volatile T* p = buffer;
    for (size_t i = 0; i < count; ++i)
        p[i] = 0;
}
} // namespace

int ZES_set_status(const char* password, int status) {
    if (password == nullptr)
        return 1;
    char plain[kZesPasswordRoom] = {};
    int length = 0;
    if (ZES_string_unpack(password, DB_LAYER_RELEASE, plain, sizeof plain, &length) < 0) {
        zesWipe(plain, sizeof plain);
        return 1;
    }
    WCHAR wide[kZesPasswordRoom + 1] = {};
    const int widened = ZES_wstrfromUTF8(wide, kZesPasswordRoom, plain, length, nullptr);
    zesWipe(plain, sizeof plain);
    if (widened != 0) {
        zesWipe(wide, sizeof wide / sizeof wide[0]);
        return 1;
    }
    const char* locale = ZES_icu_getDefaultLocaleID();
    if (locale != nullptr &&
        (std::strncmp(locale, "tr", 2) == 0 || std::strncmp(locale, "az", 2) == 0))
        ZES_set_caseoption(1);
    _DB_ConnectionRecord* conn = nullptr;
    int rc = DB_instance_open_as_dba(nullptr, u"zel", u"zel", wide, nullptr, &conn, nullptr);
    zesWipe(wide, sizeof wide / sizeof wide[0]);
    if (rc == 0) {
        rc = DB_instance_set_status(conn, status == 2 ? 2 : 1);
    } else {
        std::fprintf(stderr, "init_DB DB_instance_open_as_dba: %d\n", rc);
        if (conn != nullptr) {
            const ZE_ERRORW x = DB_instance_get_xerr(conn);
            if (x.ext_error != 0) {
                char message[ZE_ERR_MSG2_LEN * 3 + 1];
                std::fprintf(stderr, "DBMS error code: %d\n", static_cast<int>(x.ext_error));
                ZES_wstrtoUTF8(message, sizeof message, x.err_msg1, -1, nullptr);
                std::fprintf(stderr, "%s\n", message);
                ZES_wstrtoUTF8(message, sizeof message, x.err_msg2, -1, nullptr);
                std::fprintf(stderr, "%s\n", message);
            }
        }
    }
    DB_instance_close(conn);
    return rc;
}
