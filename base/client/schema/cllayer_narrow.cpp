// The narrow layer calls: each checks its texts, converts them to UTF-16
// (layer descriptions through the process's default code page, layers
// through the connection's), calls the traced wide call and converts what
// it hands back.
#include <cstring>

#include "cllayer.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum { kTable = 226, kName = 32, kDescription = 64, kLockUser = 36 };

int lnCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

ZES_CPGCNV* lnConverter(ZE_CONNECTION r) {
    return r != nullptr ? &r->converter : nullptr;
}

int lnWiden(ZE_CONNECTION r, const CHAR* text, WCHAR* out, int capacity) {
    return lnCode(ZES_toWChars(out, text, lnConverter(r), capacity, nullptr));
}

int lnNarrow(ZE_CONNECTION r, const WCHAR* text, CHAR* out, int capacity) {
    return lnCode(ZES_fromWChars(out, text, lnConverter(r), capacity, nullptr));
}

// The layer calls' start: the handle (without its lock), the names, then
// the call's own checks; the names converted.
template <class Check>
int lnBegin(ZE_CONNECTION r, const CHAR* table, const CHAR* column, WCHAR* wtable, WCHAR* wcolumn,
            Check check) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    if (table[0] == 0 || column[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    rc = check();
    if (rc == 0)
        rc = lnWiden(r, table, wtable, kTable);
    if (rc == 0)
        rc = lnWiden(r, column, wcolumn, kName);
    return rc;
}

int lnNone() {
    return 0;
}

} // namespace

// ---- Layer descriptions ---------------------------------------------------------------

int ZE_layerinfo_get_creation_keyword_API(ZE_LAYERINFO layer, CHAR* keyword) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (keyword == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[kName] = {};
    rc = ZE_layerinfo_get_creation_keywordW(layer, wide);
    return rc != 0 ? rc : lnNarrow(nullptr, wide, keyword, kName);
}

int ZE_layerinfo_set_creation_keyword_API(ZE_LAYERINFO layer, const CHAR* keyword) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (keyword == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(keyword) >= kName)
        return ZE_INVALID_LAYER_KEYWORD;
    WCHAR wide[kName] = {};
    rc = lnWiden(nullptr, keyword, wide, kName);
    return rc != 0 ? rc : ZE_layerinfo_set_creation_keywordW(layer, wide);
}

int ZE_layerinfo_get_description_API(ZE_LAYERINFO layer, CHAR* description) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[kDescription] = {};
    rc = ZE_layerinfo_get_descriptionW(layer, wide);
    return rc != 0 ? rc : lnNarrow(nullptr, wide, description, kDescription);
}

int ZE_layerinfo_set_description_API(ZE_LAYERINFO layer, const CHAR* description) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(description) >= kDescription)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wide[kDescription] = {};
    rc = lnWiden(nullptr, description, wide, kDescription);
    return rc != 0 ? rc : ZE_layerinfo_set_descriptionW(layer, wide);
}

int ZE_layerinfo_get_spatial_column_API(ZE_LAYERINFO layer, CHAR* table, CHAR* column) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wtable[kTable] = {}, wcolumn[kName] = {};
    rc = ZE_layerinfo_get_spatial_columnW(layer, wtable, wcolumn);
    if (rc == 0)
        rc = lnNarrow(nullptr, wcolumn, column, kName);
    if (rc == 0)
        rc = lnNarrow(nullptr, wtable, table, kTable);
    return rc;
}

int ZE_layerinfo_set_spatial_column_API(ZE_LAYERINFO layer, const CHAR* table, const CHAR* column) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    const size_t nt = std::strlen(table), nc = std::strlen(column);
    if (nc == 0 || nc > kName || nt == 0 || nt > kTable)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wtable[kTable + 1] = {}, wcolumn[kName + 1] = {};
    rc = lnWiden(nullptr, table, wtable, kTable + 1);
    if (rc == 0)
        rc = lnWiden(nullptr, column, wcolumn, kName + 1);
    return rc != 0 ? rc : ZE_layerinfo_set_spatial_columnW(layer, wtable, wcolumn);
}

// ---- Layers -----------------------------------------------------------------------------

int ZE_layer_delete_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, lnNone);
    return rc != 0 ? rc : ZE_layer_deleteW(r, t, c);
}

int ZE_layer_truncate_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, lnNone);
    return rc != 0 ? rc : ZE_layer_truncateW(r, t, c);
}

int ZE_layer_get_info_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                          ZE_LAYERINFO layer) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR t[kTable], c[kName];
    rc = lnWiden(r, table, t, kTable);
    if (rc == 0)
        rc = lnWiden(r, column, c, kName);
    return rc != 0 ? rc : ZE_layer_get_infoW(r, t, c, layer);
}

namespace {
int lnMode(LONG mode) {
    return mode == ZE_WRITE_LOCK || mode == ZE_READ_LOCK ? 0 : ZE_INVALID_LOCK_MODE;
}
} // namespace

int ZE_layer_lock_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column, LONG mode) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, [&] { return lnMode(mode); });
    return rc != 0 ? rc : ZE_layer_lockW(r, t, c, mode);
}

int ZE_layer_lock_area_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column, LONG mode,
                           const ZE_ENVELOPE* area) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, [&] {
        return area == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : lnMode(mode);
    });
    return rc != 0 ? rc : ZE_layer_lock_areaW(r, t, c, mode, area);
}

int ZE_layer_modify_lock_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column, LONG mode,
                             const ZE_ENVELOPE* area) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, [&] { return lnMode(mode); });
    return rc != 0 ? rc : ZE_layer_modify_lockW(r, t, c, mode, area);
}

int ZE_layer_free_lock_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, lnNone);
    return rc != 0 ? rc : ZE_layer_free_lockW(r, t, c);
}

namespace {
// The user of a grant or revoke: null -65, empty -20, then converted.
int lnUser(ZE_CONNECTION r, const CHAR* user, WCHAR* out) {
    if (user == nullptr)
        return ZE_INVALID_POINTER;
    if (user[0] == 0)
        return ZE_LAYER_NOT_FOUND;
    return lnWiden(r, user, out, kName);
}
} // namespace

int ZE_layer_grant_access_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                              LONG privilege, BOOL grant, const CHAR* user) {
    WCHAR t[kTable], c[kName], u[kName];
    int rc = lnBegin(r, table, column, t, c, [&] { return lnUser(r, user, u); });
    return rc != 0 ? rc : ZE_layer_grant_accessW(r, t, c, privilege, grant, u);
}

int ZE_layer_revoke_access_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                               LONG privilege, const CHAR* user) {
    WCHAR t[kTable], c[kName], u[kName];
    int rc = lnBegin(r, table, column, t, c, [&] { return lnUser(r, user, u); });
    return rc != 0 ? rc : ZE_layer_revoke_accessW(r, t, c, privilege, u);
}

int ZE_layer_get_statistics_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                ZE_LAYER_STATS* stats) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (stats == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR t[kTable], c[kName];
    rc = lnBegin(r, table, column, t, c, lnNone);
    return rc != 0 ? rc : ZE_layer_get_statisticsW(r, t, c, stats);
}

int ZE_layer_get_si_statistics_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                   ZE_SI_STATSA* stats) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c,
                     [&] { return stats == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0; });
    if (rc != 0)
        return rc;
    ZE_SI_STATSW wide;
    std::memset(&wide, 0, sizeof wide);
    rc = ZE_layer_get_si_statisticsW(r, t, c, &wide);
    if (rc == 0)
        rc = lnNarrow(r, wide.table, stats->table, kTable);
    if (rc == 0)
        rc = lnNarrow(r, wide.column, stats->column, kName);
    if (rc == 0) {
        stats->nGrids = wide.grids;
        std::memcpy(stats->grids, wide.levels, sizeof stats->grids);
    }
    return rc;
}

int ZE_layer_get_locks_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column, LONG* num_locks,
                           ZE_LAYER_LOCKSA** locks) {
    WCHAR t[kTable], c[kName];
    int rc = lnBegin(r, table, column, t, c, [&] {
        return num_locks == nullptr || locks == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
    });
    if (rc != 0)
        return rc;
    *locks = nullptr;
    ZE_LAYER_LOCKSW* wide = nullptr;
    rc = ZE_layer_get_locksW(r, t, c, num_locks, &wide);
    if (rc == 0 && *num_locks > 0) {
        auto* list = static_cast<ZE_LAYER_LOCKSA*>(ZES_calloc(*num_locks, sizeof(ZE_LAYER_LOCKSA)));
        if (list == nullptr) {
            rc = ZE_OUT_OF_CLMEM;
        } else {
            *locks = list;
            for (LONG i = 0; rc == 0 && i < *num_locks; ++i) {
                rc = lnNarrow(r, wide[i].user, list[i].username, kLockUser);
                list[i].lock_type = wide[i].lock_type;
                list[i].bounds = wide[i].envelope;
            }
        }
    }
    ZE_layer_free_locksW(wide);
    return rc;
}

void ZE_layer_free_locks_API(ZE_LAYER_LOCKSA* locks) {
    ZES_free(locks);
}

int ZE_layer_shape_attribute_name_API(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                                      LONG code, CHAR* name) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    if (name == nullptr || table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    if (table[0] == 0)
        return ZE_LAYER_NOT_FOUND;
    if (static_cast<ULONG>(code) > 13)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR t[kTable], c[kName], wide[ZE_LAYER_ATTR_NAME_LEN] = {};
    rc = lnWiden(r, table, t, kTable);
    if (rc == 0)
        rc = lnWiden(r, column, c, kName);
    if (rc == 0)
        rc = ZE_layer_shape_attribute_nameW(r, t, c, code, wide);
    return rc != 0 ? rc : lnNarrow(r, wide, name, ZE_LAYER_ATTR_NAME_LEN);
}
