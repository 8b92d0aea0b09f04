// Raster column descriptions in client memory: the column's id, its table
// and column names, description, creation date, privileges, configuration
// keyword, minimum raster id, mask word (data-model type and storage type)
// and coordinate reference.
#include <ctime>

#include "clnarrow_record.h"
#include "clrasrec_int.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zelrasterapi.h"
#include "zelshapeapi.h"

namespace {

const char kRcTag[4] = {'R', 'a', 'S', 0};
const char kRcFreedTag[4] = {'s', 'A', 'r', 0};

enum : ULONG {
    kVlbShift = 8,
    kVlbMask = 0xffu << kVlbShift,
    kStorageShift = 16,
    kStorageMask = 0x3u << kStorageShift,
    kStorageSet = 0x100000u,
};

int rcOk(const ZE_RASCOLINFO* c) {
    return clrasrec::enter([&] { return ZES_rastercolumn_info_ok(c); });
}

template <class T> int rcOut(const ZE_RASCOLINFO* c, const T* out) {
    const int rc = rcOk(c);
    return rc != 0 ? rc : out == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

ULONG& rcMask(ZE_RASCOLINFO* c) {
    return reinterpret_cast<ULONG&>(c->mask);
}

int rcMap(int rc) {
    return rc == 0 ? 0 : ZES_map_shape_error_to_client(rc);
}

bool rcActive(ZE_COORDREF ref) {
    return ref != nullptr && ZES_coordref_is_active(ref) == 1;
}

// Appends a slot's text to out at *at.
template <size_t N> void rcAppend(WCHAR* out, size_t* at, const WCHAR (&slot)[N]) {
    const size_t n = clrasrec::units(slot, N - 1);
    std::memcpy(out + *at, slot, n * sizeof(WCHAR));
    *at += n;
}

} // namespace

int ZES_rastercolumn_info_ok(const ZE_RASCOLINFO* c) {
    return c != nullptr && std::memcmp(c->tag, kRcTag, 4) == 0
               ? 0
               : static_cast<int>(ZE_RASCOLINFO_NOT_INIT);
}

void ZES_initialize_rascolinfo(ZE_RASCOLINFO* c) {
    std::memset(c, 0, sizeof *c);
    std::memcpy(c->tag, kRcTag, 4);
    c->minimum_id = 1;
}

int ZE_rascolinfo_create_API(ZE_RASCOLINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* c = static_cast<ZE_RASCOLINFO*>(ZES_calloc(1, sizeof(ZE_RASCOLINFO)));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_rascolinfo(c);
    *out = c;
    return 0;
}

void ZE_rascolinfo_free_API(ZE_RASCOLINFO* c) {
    if (c == nullptr)
        return;
    std::memcpy(c->tag, kRcFreedTag, 4);
    if (c->coordref != nullptr)
        SgCoordRefFree(c->coordref);
    ZES_free(c);
}

int ZES_rascolinfo_duplicate(const ZE_RASCOLINFO* src, ZE_RASCOLINFO* tgt) {
    int rc = ZES_rastercolumn_info_ok(src);
    if (rc == 0)
        rc = ZES_rastercolumn_info_ok(tgt);
    if (rc != 0 || src == tgt)
        return rc;
    SG_COORDREF copy = nullptr;
    if (src->coordref != nullptr) {
        if ((rc = SgCoordRefCreate(&copy)) != 0)
            return rcMap(rc);
        if ((rc = SgCoordRefDuplicate(src->coordref, copy)) != 0) {
            SgCoordRefFree(copy);
            return rcMap(rc);
        }
    }
    if (tgt->coordref != nullptr)
        SgCoordRefFree(tgt->coordref);
    *tgt = *src;
    tgt->coordref = copy;
    return 0;
}

int ZE_rascolinfo_get_id_API(const ZE_RASCOLINFO* c, LONG* id) {
    const int rc = rcOut(c, id);
    if (rc == 0)
        *id = c->id;
    return rc;
}

int ZE_rascolinfo_get_access_API(const ZE_RASCOLINFO* c, LONG* privileges) {
    const int rc = rcOut(c, privileges);
    if (rc == 0)
        *privileges = c->privileges;
    return rc;
}

int ZE_rascolinfo_get_creation_date_API(const ZE_RASCOLINFO* c, struct tm* date) {
    const int rc = rcOut(c, date);
    if (rc != 0)
        return rc;
    std::memset(date, 0, sizeof *date);
    if (c->creation_date > 0) {
        const time_t when = c->creation_date;
        struct tm local = {};
        if (localtime_r(&when, &local) != nullptr)
            *date = local;
    }
    return 0;
}

int ZE_rascolinfo_get_descriptionW_API(const ZE_RASCOLINFO* c, WCHAR* text) {
    const int rc = rcOut(c, text);
    if (rc == 0)
        clrasrec::copyOut(text, c->description);
    return rc;
}

int ZE_rascolinfo_set_descriptionW_API(ZE_RASCOLINFO* c, const WCHAR* text) {
    const int rc = rcOk(c);
    return rc != 0 ? rc : clrasrec::copyIn(c->description, text, 0);
}

int ZE_rascolinfo_get_creation_keywordW_API(const ZE_RASCOLINFO* c, WCHAR* text) {
    const int rc = rcOut(c, text);
    if (rc == 0)
        clrasrec::copyOut(text, c->config_keyword);
    return rc;
}

int ZE_rascolinfo_set_creation_keywordW_API(ZE_RASCOLINFO* c, const WCHAR* text) {
    const int rc = rcOk(c);
    return rc != 0 ? rc : clrasrec::copyIn(c->config_keyword, text, 0);
}

int ZE_rascolinfo_get_raster_columnW_API(const ZE_RASCOLINFO* c, WCHAR* table, WCHAR* column) {
    int rc = rcOut(c, table);
    if (rc == 0 && column == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    size_t at = 0;
    if (c->database[0] != 0) {
        rcAppend(table, &at, c->database);
        // The database slot's last unit marks the separator.
        table[at++] = c->database[ZE_RASCOL_COLUMN_LEN - 1] == u' ' ? u':' : u'.';
    }
    if (c->owner[0] != 0 && !(c->owner[0] == u' ' && c->owner[1] == 0)) {
        rcAppend(table, &at, c->owner);
        table[at++] = u'.';
    }
    rcAppend(table, &at, c->table);
    table[at] = 0;
    clrasrec::copyOut(column, c->column);
    return 0;
}

int ZE_rascolinfo_set_raster_columnW_API(ZE_RASCOLINFO* c, const WCHAR* table,
                                         const WCHAR* column) {
    int rc = rcOk(c);
    if (rc == 0 && (table == nullptr || column == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    const size_t t = clrasrec::units(table, ZE_RASCOL_TABLE_LEN);
    const size_t n = clrasrec::units(column, ZE_RASCOL_COLUMN_LEN);
    if (t == 0 || t >= ZE_RASCOL_TABLE_LEN || n == 0 || n >= ZE_RASCOL_COLUMN_LEN)
        return ZE_INVALID_PARAM_VALUE;
    clrasrec::copyIn(c->table, table, 1);
    clrasrec::copyIn(c->column, column, 1);
    return 0;
}

int ZE_rascolinfo_get_minimum_id_API(const ZE_RASCOLINFO* c, ULONG* id) {
    const int rc = rcOut(c, id);
    if (rc == 0)
        *id = static_cast<ULONG>(c->minimum_id);
    return rc;
}

int ZE_rascolinfo_set_minimum_id_API(ZE_RASCOLINFO* c, ULONG id) {
    int rc = rcOk(c);
    if (rc == 0 && id == 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        c->minimum_id = static_cast<LONG>(id);
    return rc;
}

int ZE_rascolinfo_get_coordref_API(const ZE_RASCOLINFO* c, ZE_COORDREF ref) {
    const int rc = rcOk(c);
    if (rc != 0)
        return rc;
    if (c->coordref == nullptr)
        return ZE_NO_COORDREF;
    if (!rcActive(ref))
        return ZE_INVALID_COORDREF;
    return rcMap(SgCoordRefDuplicate(c->coordref, ref));
}

int ZE_rascolinfo_set_coordref_API(ZE_RASCOLINFO* c, ZE_COORDREF ref) {
    int rc = rcOk(c);
    if (rc != 0)
        return rc;
    if (ref == nullptr) {
        if (c->coordref != nullptr)
            SgCoordRefFree(c->coordref);
        c->coordref = nullptr;
        return 0;
    }
    if (!rcActive(ref))
        return ZE_INVALID_COORDREF;
    if (c->coordref == nullptr && (rc = SgCoordRefCreate(&c->coordref)) != 0) {
        c->coordref = nullptr;
        return rcMap(rc);
    }
    return rcMap(SgCoordRefDuplicate(ref, c->coordref));
}

BOOL ZE_rascolinfo_has_vlbtype_API(const ZE_RASCOLINFO* c) {
    return rcOk(c) == 0 && (static_cast<ULONG>(c->mask) & kVlbMask) != 0;
}

int ZE_rascolinfo_get_vlbtype_API(const ZE_RASCOLINFO* c, CHAR* type) {
    const int rc = rcOut(c, type);
    if (rc == 0)
        *type = static_cast<CHAR>((static_cast<ULONG>(c->mask) & kVlbMask) >> kVlbShift);
    return rc;
}

int ZE_rascolinfo_set_vlbtype_API(ZE_RASCOLINFO* c, CHAR type) {
    int rc = rcOk(c);
    const ULONG low = static_cast<unsigned char>(type);
    if (rc == 0 && low > 1)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        rcMask(c) = (rcMask(c) & ~kVlbMask) | (low << kVlbShift);
    return rc;
}

int ZE_rascolinfo_get_storage_type_API(ZE_RASCOLINFO* c, LONG* type) {
    const int rc = rcOut(c, type);
    if (rc == 0) {
        *type = static_cast<LONG>((rcMask(c) & kStorageMask) >> kStorageShift);
        rcMask(c) |= kStorageSet;
    }
    return rc;
}

int ZE_rascolinfo_set_storage_type_API(ZE_RASCOLINFO* c, LONG type) {
    const int rc = rcOk(c);
    if (rc == 0)
        rcMask(c) =
            (rcMask(c) & ~kStorageMask) | (static_cast<ULONG>(type) << kStorageShift) | kStorageSet;
    return rc;
}

// ---- Narrow texts -----------------------------------------------------------------------

int ZE_rascolinfo_get_description_API(const ZE_RASCOLINFO* c, CHAR* text) {
    return clnarrow::get(text, ZE_RASTER_DESCRIPTION_LEN,
                         [&](WCHAR* wide) { return ZE_rascolinfo_get_descriptionW(c, wide); });
}

int ZE_rascolinfo_set_description_API(ZE_RASCOLINFO* c, const CHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    return clnarrow::set(text, 0, ZE_RASTER_DESCRIPTION_LEN, false, [&](const WCHAR* wide) {
        return ZE_rascolinfo_set_descriptionW(c, wide);
    });
}

int ZE_rascolinfo_get_creation_keyword_API(const ZE_RASCOLINFO* c, CHAR* text) {
    return clnarrow::get(text, ZE_RASCOL_KEYWORD_LEN,
                         [&](WCHAR* wide) { return ZE_rascolinfo_get_creation_keywordW(c, wide); });
}

int ZE_rascolinfo_set_creation_keyword_API(ZE_RASCOLINFO* c, const CHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    return clnarrow::set(text, 0, ZE_RASCOL_KEYWORD_LEN, false, [&](const WCHAR* wide) {
        return ZE_rascolinfo_set_creation_keywordW(c, wide);
    });
}

int ZE_rascolinfo_get_raster_column_API(const ZE_RASCOLINFO* c, CHAR* table, CHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide_table[ZE_RASCOL_QUALIFIED_TABLE_LEN] = {};
    WCHAR wide_column[ZE_RASCOL_COLUMN_LEN] = {};
    int rc = ZE_rascolinfo_get_raster_columnW(c, wide_table, wide_column);
    if (rc == 0)
        rc = clnarrow::code(
            ZES_fromWChars(table, wide_table, nullptr, ZE_RASCOL_QUALIFIED_TABLE_LEN, nullptr));
    if (rc == 0)
        rc = clnarrow::code(
            ZES_fromWChars(column, wide_column, nullptr, ZE_RASCOL_COLUMN_LEN, nullptr));
    return rc;
}

int ZE_rascolinfo_set_raster_column_API(ZE_RASCOLINFO* c, const CHAR* table, const CHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    const size_t t = std::strlen(table), n = std::strlen(column);
    if (t == 0 || t >= ZE_RASCOL_TABLE_LEN || n == 0 || n >= ZE_RASCOL_COLUMN_LEN)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wide_table[ZE_RASCOL_TABLE_LEN] = {};
    WCHAR wide_column[ZE_RASCOL_COLUMN_LEN] = {};
    rc = clnarrow::code(ZES_toWChars(wide_table, table, nullptr, ZE_RASCOL_TABLE_LEN, nullptr));
    if (rc == 0)
        rc = clnarrow::code(
            ZES_toWChars(wide_column, column, nullptr, ZE_RASCOL_COLUMN_LEN, nullptr));
    return rc != 0 ? rc : ZE_rascolinfo_set_raster_columnW(c, wide_table, wide_column);
}
