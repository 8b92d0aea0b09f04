// Log-file descriptions: the record a log-file call sends and receives, and
// its accessors (client memory only; its tag and initial state are with the
// records, in data_rec.cpp).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zelalloc.h"
#include "zeldata_int.h"
#include "zeldataapi.h"
#include "zelutil.h"

namespace {
const char kLgFreed[] = "gOl";
} // namespace

int ZE_loginfo_create_API(ZE_LOGINFO* out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    _ZE_LogFile* l = static_cast<_ZE_LogFile*>(ZES_malloc(sizeof(_ZE_LogFile)));
    if (l == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_loginfo_initialize(l);
    l->flags = ZE_LOG_DELETE_MODE;
    *out = l;
    return 0;
}

void ZE_loginfo_free_API(ZE_LOGINFO l) {
    // A record that is not a live description (freed before) is left alone.
    if (!ZES_loginfo_is_ok(l))
        return;
    zdSetTag(l, kLgFreed);
    ZES_free(l);
}

int ZE_loginfo_duplicate_API(ZE_LOGINFO src, ZE_LOGINFO tgt) {
    if (!ZES_loginfo_is_ok(src) || !ZES_loginfo_is_ok(tgt))
        return ZE_INVALID_LOGINFO_OBJECT;
    std::memmove(tgt, src, sizeof *tgt);
    return 0;
}

void ZE_loginfo_free_list_API(ZE_LOGINFO* list, LONG count) {
    if (list == nullptr || count <= 0 || !ZES_loginfo_is_ok(list[0]))
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr)
            zdSetTag(list[i], kLgFreed);
    ZES_free(list[0]);
    std::memset(list, 0, sizeof(ZE_LOGINFO) * static_cast<size_t>(count));
    ZES_free(list);
}

int ZE_loginfo_get_id_API(ZE_LOGINFO l, LONG* id) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (id == nullptr)
        return ZE_INVALID_POINTER;
    *id = l->logfile_id;
    return 0;
}

int ZE_loginfo_get_nameW_API(ZE_LOGINFO l, WCHAR* name) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    zdCopyField(name, l->logfile_name, ZE_LOGFILE_NAME_UNITS);
    return 0;
}

int ZE_loginfo_set_nameW_API(ZE_LOGINFO l, const WCHAR* name) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(name) > ZE_LOGFILE_NAME_UNITS - 1)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(l->logfile_name, name, ZE_LOGFILE_NAME_UNITS);
    return 0;
}

int ZE_loginfo_get_name_API(ZE_LOGINFO l, CHAR* name) {
    // The wide entry's answer (traced once, under its name), converted.
    WCHAR w[ZE_LOGFILE_NAME_UNITS];
    int rc = ZE_loginfo_get_nameW(l, name == nullptr ? nullptr : w);
    return rc != 0 ? rc : zdNarrow(w, name, ZE_LOGFILE_NAME_UNITS);
}

int ZE_loginfo_set_name_API(ZE_LOGINFO l, const CHAR* name) {
    std::vector<WCHAR> w;
    int rc = zdWiden(name == nullptr ? "" : name, w, ZE_LOGFILE_NAME_UNITS);
    return rc != 0 ? rc : ZE_loginfo_set_nameW(l, w.data());
}

int ZE_loginfo_get_target_objectW_API(ZE_LOGINFO l, LONG* type, WCHAR* table, WCHAR* column) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (type == nullptr || table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    *type = (l->flags & ZE_LOG_TARGET_LAYER) ? 2 : 1;
    zdCopyField(table, l->table_name, ZE_LOGFILE_NAME_UNITS);
    zdCopyField(column, l->spatial_column, ZE_LOGFILE_COLUMN_UNITS);
    return 0;
}

int ZE_loginfo_set_target_objectW_API(ZE_LOGINFO l, LONG type, const WCHAR* table,
                                      const WCHAR* column) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (type < 1 || type > 3 || table == nullptr)
        return ZE_INVALID_POINTER;
    if (type != 1 && (column == nullptr || column[0] == 0))
        return ZE_INVALID_PARAM_VALUE;
    if (zdLen(table) > ZE_LOGFILE_NAME_UNITS - 1 ||
        (type != 1 && zdLen(column) > ZE_LOGFILE_COLUMN_UNITS - 1))
        return ZE_INVALID_PARAM_VALUE;
    LONG kept = l->flags & (ZE_LOG_PERSISTENT | ZE_LOG_DELETE_MODE);
    if (type == 1) {
        l->flags = kept | ZE_LOG_TARGET_TABLE;
        l->spatial_column[0] = 0;
    } else {
        l->flags = kept | (type == 2 ? ZE_LOG_TARGET_LAYER : ZE_LOG_TARGET_COLUMN);
        zdCopyField(l->spatial_column, column, ZE_LOGFILE_COLUMN_UNITS);
    }
    zdCopyField(l->table_name, table, ZE_LOGFILE_NAME_UNITS);
    return 0;
}

int ZE_loginfo_is_persistent_API(ZE_LOGINFO l) {
    return ZES_loginfo_is_ok(l) && (l->flags & ZE_LOG_PERSISTENT) ? 1 : 0;
}

int ZE_loginfo_set_persistence_API(ZE_LOGINFO l, BOOL persistent) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (persistent)
        l->flags |= ZE_LOG_PERSISTENT;
    else
        l->flags &=
            ZE_LOG_TARGET_TABLE | ZE_LOG_TARGET_LAYER | ZE_LOG_DELETE_MODE | ZE_LOG_TARGET_COLUMN;
    return 0;
}

int ZE_loginfo_get_delete_mode_API(ZE_LOGINFO l, LONG* mode) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (mode == nullptr)
        return ZE_INVALID_POINTER;
    *mode = (l->flags & ZE_LOG_DELETE_MODE) ? 1 : 0;
    return 0;
}

int ZE_loginfo_set_delete_mode_API(ZE_LOGINFO l, LONG mode) {
    if (!ZES_loginfo_is_ok(l))
        return ZE_INVALID_LOGINFO_OBJECT;
    if (mode != 0 && mode != 1)
        return ZE_INVALID_PARAM_VALUE;
    if (mode == 1)
        l->flags |= ZE_LOG_DELETE_MODE;
    else
        l->flags &= ~ZE_LOG_DELETE_MODE;
    return 0;
}

int ZE_loginfo_get_target_object_API(ZE_LOGINFO l, LONG* type, CHAR* table, CHAR* column) {
    WCHAR t[ZE_LOGFILE_NAME_UNITS], c[ZE_LOGFILE_COLUMN_UNITS];
    int rc = ZE_loginfo_get_target_objectW(l, type, table == nullptr ? nullptr : t,
                                           column == nullptr ? nullptr : c);
    if (rc == 0)
        rc = zdNarrow(t, table, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0)
        rc = zdNarrow(c, column, ZE_LOGFILE_COLUMN_UNITS);
    return rc;
}

int ZE_loginfo_set_target_object_API(ZE_LOGINFO l, LONG type, const CHAR* table,
                                     const CHAR* column) {
    std::vector<WCHAR> t, c;
    int rc = zdWiden(table == nullptr ? "" : table, t, ZE_LOGFILE_NAME_UNITS);
    if (rc == 0 && column != nullptr)
        rc = zdWiden(column, c, ZE_LOGFILE_COLUMN_UNITS);
    if (rc != 0)
        return rc;
    return ZE_loginfo_set_target_objectW(l, type, t.data(), column == nullptr ? nullptr : c.data());
}
