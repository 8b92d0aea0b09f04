// Raster columns of a connection: creation and alteration (the column's
// coordinate reference travels as its text), removal and emptying, grants,
// and descriptions read from the server, alone or in lists (one block of
// the pointers, rounded up to an even number, and the records), each
// reference rebuilt from the text that came.
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "clrasrec_int.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcheck.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zellistrec.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

namespace {

enum : LONG {
    // Servers up to this release keep no cluster tolerances.
    kCcNoTolerancesRelease = 92006,
    kCcTextReferenceAfter = 89999,
    kCcTableUnits = 226,
    kCcNameUnits = 32,
};

int ccStatus(ZES_CHANNEL*, int status) {
    return status;
}

// Names of a column on a connection: 1 to 225 units of table, 1 to 31 of
// column.
int ccNames(const WCHAR* table, const WCHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    const size_t t = clrasrec::units(table, kCcTableUnits);
    const size_t c = clrasrec::units(column, kCcNameUnits);
    return t == 0 || t >= kCcTableUnits || c == 0 || c >= kCcNameUnits
               ? static_cast<int>(ZE_INVALID_PARAM_VALUE)
               : 0;
}

// A reference whose cluster tolerances the server cannot keep has them
// marked as not kept: true when it had any.
bool ccHideTolerances(ZE_COORDREF ref) {
    double tol[3] = {0, 0, 0};
    SgCoordRefGetXYClusterTol(ref, &tol[0]);
    SgCoordRefGetZClusterTol(ref, &tol[1]);
    SgCoordRefGetMClusterTol(ref, &tol[2]);
    if (tol[0] == 0 && tol[1] == 0 && tol[2] == 0)
        return false;
    int32_t flags = 0;
    if (SgCoordRefGetFlags(ref, &flags) == 0)
        SgCoordRefSetFlags(ref, flags | SG_COORDREF_NO_CLUSTER_TOL);
    return true;
}

// The warning a zero status becomes when the tolerances were not kept.
int ccPrepare(ZE_CONNECTION r, ZE_COORDREF ref, bool text, int* warning) {
    if (ref == nullptr)
        return 0;
    if (r->server_release.release <= kCcNoTolerancesRelease && ccHideTolerances(ref))
        *warning = ZE_NO_CLUSTER_TOLERANCE;
    return text ? ZES_prepare_coordsys_for_transmission(ref) : 0;
}

// A column record from the server, its reference rebuilt: into out's place
// whole, or not at all. 0, -10 or the rebuild's code.
int ccReadColumn(ZES_CHANNEL* ch, ZE_RASCOLINFO* out) {
    ZE_RASCOLINFO got;
    ZES_initialize_rascolinfo(&got);
    if (CH_read_rastercolumn(ch, &got) != 0) {
        if (got.coordref != nullptr)
            SgCoordRefFree(got.coordref);
        return ZE_NET_FAILURE;
    }
    int rc = got.coordref != nullptr ? ZES_rebuild_transmitted_coordsys(got.coordref) : 0;
    if (rc != 0) {
        SgCoordRefFree(got.coordref);
        return rc;
    }
    if (out->coordref != nullptr)
        SgCoordRefFree(out->coordref);
    std::memcpy(got.tag, out->tag, 4);
    *out = got;
    return 0;
}

int ccReadList(ZES_CHANNEL* ch, ZE_RASCOLINFO*** list, LONG* count) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    if (n <= 0)
        return 0;
    if (static_cast<size_t>(n) > CH_get_wire_limit(ch) / 736)
        return ZE_NET_FAILURE;
    const size_t slots = (static_cast<size_t>(n) + 1) / 2 * 2;
    void* block = ZES_calloc(slots, sizeof(ZE_RASCOLINFO*) + sizeof(ZE_RASCOLINFO));
    if (block == nullptr) {
        LONG again = 0;
        if (CH_read_long(ch, &again) != 0 || again != n)
            return ZE_NET_FAILURE;
        for (LONG i = 0; i < n; ++i) {
            ZE_RASCOLINFO dropped;
            ZES_initialize_rascolinfo(&dropped);
            const int rc = CH_read_rastercolumn(ch, &dropped);
            if (dropped.coordref != nullptr)
                SgCoordRefFree(dropped.coordref);
            if (rc != 0)
                return ZE_NET_FAILURE;
        }
        return ZE_OUT_OF_CLMEM;
    }
    auto** pointers = static_cast<ZE_RASCOLINFO**>(block);
    auto* records = reinterpret_cast<ZE_RASCOLINFO*>(pointers + slots);
    for (LONG i = 0; i < n; ++i) {
        ZES_initialize_rascolinfo(&records[i]);
        pointers[i] = &records[i];
    }
    LONG got = 0;
    if (CH_read_rastercolumn_list(ch, records, n, &got) != 0 || got != n) {
        ZE_rastercolumn_free_info_list_API(n, pointers);
        return ZE_NET_FAILURE;
    }
    *list = pointers;
    *count = n;
    for (LONG i = 0; i < n; ++i) {
        ZE_RASCOLINFO& c = records[i];
        c.description[ZE_RASTER_DESCRIPTION_LEN - 1] = 0;
        c.table[ZE_RASCOL_TABLE_LEN - 1] = 0;
        c.column[ZE_RASCOL_COLUMN_LEN - 1] = 0;
        c.config_keyword[ZE_RASCOL_KEYWORD_LEN - 1] = 0;
        if (c.coordref != nullptr) {
            const int rc = ZES_rebuild_transmitted_coordsys(c.coordref);
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

int ccDelete(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG remove) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnDelete, [&] { return ccNames(table, column); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0 &&
                   CH_write_long(ch, remove) == 0;
        },
        ccStatus);
}

int ccUser(const WCHAR* table, const WCHAR* column, const WCHAR* user) {
    const int rc = ccNames(table, column);
    if (rc != 0)
        return rc;
    if (user == nullptr)
        return ZE_INVALID_POINTER;
    const size_t u = clrasrec::units(user, kCcNameUnits);
    return u == 0 || u >= kCcNameUnits ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

// A narrow name on connection r: its length in bytes checked (min to max),
// then converted through the connection's code page.
int ccWiden(ZE_CONNECTION r, const CHAR* text, size_t max, int units, std::vector<WCHAR>* out) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = std::strlen(text);
    if (n == 0 || n > max)
        return ZE_INVALID_PARAM_VALUE;
    return clnarrow::widen(r, text, units, out);
}

// Sends the column with the command once the checks pass and its coordinate
// reference is prepared (as text always, or when the server's release takes
// it); the preparation's warning is the answer of a call that went through.
template <class Check>
int ccSendColumn(ZE_CONNECTION r, LONG opcode, Check check, ZE_RASCOLINFO* sent, bool text_always) {
    int warning = 0;
    const int rc = ZES_connection_call(
        r, opcode,
        [&] {
            const int rc = check();
            if (rc != 0)
                return rc;
            const bool text = text_always || r->server_release.release > kCcTextReferenceAfter;
            return ccPrepare(r, sent->coordref, text, &warning);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_rastercolumn(ch, sent) == 0; }, ccStatus);
    return rc == 0 && warning != 0 ? warning : rc;
}

} // namespace

int ZE_rastercolumn_create_API(ZE_CONNECTION r, ZE_RASCOLINFO* c) {
    ZE_RASCOLINFO copy;
    ZES_initialize_rascolinfo(&copy);
    const int rc = ccSendColumn(
        r, ZEL_CMD_RasterColumnCreate,
        [&] {
            int rc = ZES_rastercolumn_info_ok(c);
            if (rc == 0)
                rc = ZES_rascolinfo_duplicate(c, &copy);
            if (rc == 0)
                rc = ZES_verify_rastercolumn(&copy);
            return rc;
        },
        &copy, true);
    if (copy.coordref != nullptr)
        SgCoordRefFree(copy.coordref);
    return rc;
}

int ZE_rastercolumn_alter_API(ZE_CONNECTION r, ZE_RASCOLINFO* c) {
    return ccSendColumn(
        r, ZEL_CMD_RasterColumnAlter,
        [&] {
            const int rc = ZES_rastercolumn_info_ok(c);
            return rc != 0 ? rc : ZES_verify_rastercolumn(c);
        },
        c, false);
}

int ZE_rastercolumn_deleteW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return ccDelete(r, table, column, 1);
}

int ZE_rastercolumn_truncateW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    return ccDelete(r, table, column, 0);
}

int ZE_rastercolumn_get_info_by_nameW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                          ZE_RASCOLINFO* c) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnGetByName,
        [&] {
            const int rc = ZES_rastercolumn_info_ok(c);
            return rc != 0 ? rc : ccNames(table, column);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) { return status != 0 ? status : ccReadColumn(ch, c); });
}

int ZE_rastercolumn_get_info_by_id_API(ZE_CONNECTION r, LONG id, ZE_RASCOLINFO* c) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnGetById,
        [&] {
            const int rc = ZES_rastercolumn_info_ok(c);
            return rc != 0 ? rc : id <= 0 ? static_cast<int>(ZE_RASTERCOLUMN_OUT_OF_RANGE) : 0;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, id) == 0; },
        [&](ZES_CHANNEL* ch, int status) { return status != 0 ? status : ccReadColumn(ch, c); });
}

int ZE_rastercolumn_get_info_list_API(ZE_CONNECTION r, ZE_RASCOLINFO*** list, LONG* count) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnGetList,
        [&] {
            if (list == nullptr || count == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            *list = nullptr;
            *count = 0;
            return 0;
        },
        [](ZES_CHANNEL*) { return true; },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : ccReadList(ch, list, count);
        });
}

void ZE_rastercolumn_free_info_list_API(LONG count, ZE_RASCOLINFO** list) {
    if (count <= 0 || list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr && list[i]->coordref != nullptr)
            SgCoordRefFree(list[i]->coordref);
    ZES_free(list);
}

int ZE_rastercolumn_grant_accessW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                      LONG privilege, BOOL grant, const WCHAR* user) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnGrantAccess, [&] { return ccUser(table, column, user); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0 &&
                   CH_write_long(ch, privilege) == 0 && CH_write_long(ch, grant) == 0 &&
                   CH_write_string(ch, user) == 0;
        },
        ccStatus);
}

int ZE_rastercolumn_revoke_accessW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                                       LONG privilege, const WCHAR* user) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterColumnRevokeAccess, [&] { return ccUser(table, column, user); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0 &&
                   CH_write_long(ch, privilege) == 0 && CH_write_string(ch, user) == 0;
        },
        ccStatus);
}

// ---- Narrow names -----------------------------------------------------------------------

int ZE_rastercolumn_delete_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    std::vector<WCHAR> t, c;
    int rc = ccWiden(r, table, kCcTableUnits - 1, kCcTableUnits, &t);
    if (rc == 0)
        rc = ccWiden(r, column, kCcNameUnits - 1, kCcNameUnits, &c);
    return rc != 0 ? rc : ZE_rastercolumn_deleteW(r, t.data(), c.data());
}

int ZE_rastercolumn_truncate_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    std::vector<WCHAR> t, c;
    int rc = ccWiden(r, table, kCcTableUnits - 1, kCcTableUnits, &t);
    if (rc == 0)
        rc = ccWiden(r, column, kCcNameUnits - 1, kCcNameUnits, &c);
    return rc != 0 ? rc : ZE_rastercolumn_truncateW(r, t.data(), c.data());
}

int ZE_rastercolumn_get_info_by_name_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                         ZE_RASCOLINFO* info) {
    std::vector<WCHAR> t, c;
    int rc = ccWiden(r, table, kCcTableUnits - 1, kCcTableUnits, &t);
    if (rc == 0)
        rc = ccWiden(r, column, kCcNameUnits - 1, kCcNameUnits, &c);
    return rc != 0 ? rc : ZE_rastercolumn_get_info_by_nameW(r, t.data(), c.data(), info);
}

int ZE_rastercolumn_grant_access_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                     LONG privilege, BOOL grant, const CHAR* user) {
    std::vector<WCHAR> t, c, u;
    int rc = ccWiden(r, table, kCcTableUnits - 1, kCcTableUnits, &t);
    if (rc == 0)
        rc = ccWiden(r, column, kCcNameUnits - 1, kCcNameUnits, &c);
    if (rc == 0)
        rc = ccWiden(r, user, kCcNameUnits - 1, kCcNameUnits, &u);
    return rc != 0
               ? rc
               : ZE_rastercolumn_grant_accessW(r, t.data(), c.data(), privilege, grant, u.data());
}

int ZE_rastercolumn_revoke_access_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                      LONG privilege, const CHAR* user) {
    std::vector<WCHAR> t, c, u;
    int rc = ccWiden(r, table, kCcTableUnits - 1, kCcTableUnits, &t);
    if (rc == 0)
        rc = ccWiden(r, column, kCcNameUnits - 1, kCcNameUnits, &c);
    if (rc == 0)
        rc = ccWiden(r, user, kCcNameUnits - 1, kCcNameUnits, &u);
    return rc != 0 ? rc
                   : ZE_rastercolumn_revoke_accessW(r, t.data(), c.data(), privilege, u.data());
}
