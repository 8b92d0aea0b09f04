// The entries the engine's client library calls when it loads the layer by
// name for instance administration: the layer's release and the instance
// status.
#include "dbrelease_entries.h"

#include <cstdio>
#include <cstring>

#include "cpgcnv.h"
#include "dbconn.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dbrev.h"
#include "zelcrypt.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {
// Room of a password on its way to the open (the connection keeps 32 units).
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
    if (ZES_string_net2mem(password, plain, sizeof plain, &length) < 0) {
        zesWipe(plain, sizeof plain);
        return 1;
    }
    // Widened through the process code page (a password may hold more than
    // invariant characters).
    WCHAR wide[2 * kZesPasswordRoom + 1] = {};
    const int widened = ZES_wastrcpy(wide, plain, nullptr);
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
        if (conn != nullptr && conn->xerr.ext_error != 0) {
            char message[ZE_ERR_MSG2_LEN * 3 + 1];
            std::fprintf(stderr, "DBMS error code: %d\n", static_cast<int>(conn->xerr.ext_error));
            ZES_wstrtoUTF8(message, sizeof message, conn->xerr.err_msg1, -1, nullptr);
            std::fprintf(stderr, "%s\n", message);
            ZES_wstrtoUTF8(message, sizeof message, conn->xerr.err_msg2, -1, nullptr);
            std::fprintf(stderr, "%s\n", message);
        }
    }
    DB_instance_close(conn);
    return rc;
}
