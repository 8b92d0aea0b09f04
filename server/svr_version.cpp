// Version reads of a connection. See svr_version.h.
#include "svr_version.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbinstance_io.h"
#include "dbname.h"
#include "dbversion_read.h"
#include "svr_funcs.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelwstr.h"

namespace {

// Looks versions up by name, by id or by a where clause, and shows a user only those he may read.
// Each lookup goes to the database layer first and then through version_user_has_access, so access
// is decided on the stored record and not on the request. Failures of the database layer are kept
// in the handle's connectionError. The handlers read a request from the channel, answer the
// status, and send version data only after a status of 0.
enum : LONG {
    kVersionPublic = 0x1,
    kVersionProtected = 0x2,
    kVersionNameUnits = 64,
    kVersionOwnerUnits = 32,
    kFullNameUnits = kVersionNameUnits + kVersionOwnerUnits + 4,
    kScanEnd = -4,
};

// The database layer's failure into the connection's error record.
int svVersionXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    // A failure must not reach the client with an error number of 0, so rc stands in when the
    // database layer recorded none.
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
    return rc;
}

// A read version the user may not see is not there.
int svReadable(srvr_info* handle, const ZE_VERSIONINFO* version) {
    // The not-found code is returned without touching connectionError, since no database call
    // failed.
    return version_user_has_access(handle, version, 2) ? 0
                                                       : static_cast<int>(SV_VERSION_NOT_FOUND);
}

} // namespace

int version_user_has_access(srvr_info* handle, const ZE_VERSIONINFO* version, LONG kind) {
    if (handle == nullptr || version == nullptr)
        return 0;
    WCHAR user[DB_NAME_UNITS + 3] = {0};
    // The owner and an administrator pass for any kind, even with no access bit set. If the
    // current user can't be determined, the decision falls to the access bits alone.
    if (DB_instance_get_current_user(handle->dbConnection, user) == 0 &&
        (ZES_wstrcmp(user, version->owner) == 0 ||
         DB_instance_user_is_zel_admin(handle->dbConnection, user) == 1))
        return 1;
    // Kind 1 needs the public bit, kind 2 accepts public or protected. With access 2, kind 1 gives
    // 2 & 1 = 0 and is refused, while kind 2 gives 2 & 3 = 2 and is granted. Other kinds are left
    // to the owner and administrators.
    switch (kind) {
    case 1:
        return (version->access & kVersionPublic) != 0 ? 1 : 0;
    case 2:
        return (version->access & (kVersionPublic | kVersionProtected)) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

int version_get(srvr_info* handle, const WCHAR* full_name, ZE_VERSIONINFO* version) {
    if (handle == nullptr || full_name == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR owner[DB_NAME_UNITS + 3] = {0}, name[kFullNameUnits] = {0};
    int rc = DB_version_parse_name(handle->dbConnection, full_name, owner, name);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    std::memset(version, 0, sizeof *version);
    rc = DB_version_get_by_name(handle->dbConnection, owner, name, version);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    // The record is already filled when access is refused, so callers have to check the result
    // before they use it.
    return svReadable(handle, version);
}

int version_get_by_id(srvr_info* handle, LONG id, ZE_VERSIONINFO* version) {
    if (handle == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(version, 0, sizeof *version);
    int rc = DB_version_get_by_id(handle->dbConnection, id, version);
    if (rc != 0)
        return svVersionXerr(handle, rc);
    return svReadable(handle, version);
}

int version_get_list(srvr_info* handle, const WCHAR* where, ZE_VERSIONINFO** list, LONG* count) {
    if (handle == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    // A null and an empty where both become null, so the scan sees a single form of "no
    // condition".
    const WCHAR* clause = where != nullptr && where[0] != 0 ? where : nullptr;
    std::vector<ZE_VERSIONINFO> found;
    ZE_VERSIONINFO v;
    std::memset(&v, 0, sizeof v);
    // Call 1 starts the scan and call 2 fetches the next version, until a nonzero code ends the
    // loop. The record is cleared before each fetch so that nothing of the previous version
    // remains in it.
    int rc = DB_version_scan(handle->dbConnection, 1, clause, &v);
    while (rc == 0) {
        if (version_user_has_access(handle, &v, 2))
            found.push_back(v);
        std::memset(&v, 0, sizeof v);
        rc = DB_version_scan(handle->dbConnection, 2, clause, &v);
    }
    // Reaching the end gives -4 and counts as success. For other codes the error is recorded
    // before call 3 ends the scan and put back afterwards, so the client gets the original
    // failure.
    if (rc != kScanEnd) {
        ZE_ERRORW kept{};
        svVersionXerr(handle, rc);
        kept = handle->connectionError;
        DB_version_scan(handle->dbConnection, 3, clause, &v);
        handle->connectionError = kept;
        return rc;
    }
    // When no version is readable the call succeeds with a null list and a count of 0.
    if (found.empty())
        return 0;
    // The list is copied out of the vector into malloc memory because the caller owns it and
    // returns it through version_free_list, which calls free.
    auto* out = static_cast<ZE_VERSIONINFO*>(std::malloc(found.size() * sizeof(ZE_VERSIONINFO)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(out, found.data(), found.size() * sizeof(ZE_VERSIONINFO));
    *list = out;
    *count = static_cast<LONG>(found.size());
    return 0;
}

void version_free_list(LONG count, ZE_VERSIONINFO* list) {
    (void)count;
    std::free(list);
}

int SV_version_get(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR name[kFullNameUnits];
    if (CH_read_string(ch, name, kFullNameUnits) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO v;
    const int rc = version_get(handle, name, &v);
    // The status always goes out first; the version follows only a status of 0, so the client
    // knows from it whether to read on.
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_version(ch, &v) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_version_get_by_id(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    LONG id = 0;
    if (CH_read_long(ch, &id) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO v;
    const int rc = version_get_by_id(handle, id, &v);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_version(ch, &v) != 0 ? ZE_NET_FAILURE : 0;
}

int SV_version_get_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR* where = nullptr;
    if (CH_read_dynamic_string(ch, &where) != 0)
        return clntret(ch, ZE_NET_FAILURE);
    ZE_VERSIONINFO* list = nullptr;
    LONG count = 0;
    const int rc = version_get_list(handle, where, &list, &count);
    std::free(where);
    // The destructor frees the list on each return below, including those after a failed write; a
    // null list is fine for free.
    struct Free {
        LONG n;
        ZE_VERSIONINFO* l;
        ~Free() { version_free_list(n, l); }
    } free_list{count, list};
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    // For an empty result the client gets the status and a count of 0, with no list after them.
    if (count <= 0)
        return 0;
    return CH_write_version_list(ch, list, count) != 0 ? ZE_NET_FAILURE : 0;
}
