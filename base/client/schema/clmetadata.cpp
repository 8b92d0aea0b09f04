// Metadata records in client memory: creation, copy, release, the wide
// accessors and their narrow forms. The calls on the server's records are
// in clmetadata_calls.cpp.
#include <cstring>
#include <ctime>

#include "clnarrow_record.h"
#include "cltrace.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelmetadata.h"
#include "zelwstr.h"

namespace {

const char kMdLive[4] = {'M', 't', 'D', 0};
const char kMdFreed[4] = {'D', 't', 'M', 0};

// A record call's checks: an open connection, then a live record.
int mdRecordOk(const ZE_METADATAINFO* m) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_metadata_info_ok(m);
}

// A getter: the field (of units units, terminated within them) into out.
int mdGet(const ZE_METADATAINFO* m, WCHAR* out, const WCHAR* field, int units) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    int n = 0;
    for (; n + 1 < units && field[n] != 0; ++n)
        out[n] = field[n];
    out[n] = 0;
    return 0;
}

// A setter: a text of fewer than units characters into the field.
int mdSet(ZE_METADATAINFO* m, const WCHAR* text, WCHAR* field, int units) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ZES_wstrlen(text);
    if (n >= static_cast<size_t>(units))
        return ZE_INVALID_PARAM_VALUE;
    std::memset(field, 0, static_cast<size_t>(units) * sizeof(WCHAR));
    std::memcpy(field, text, n * sizeof(WCHAR));
    return 0;
}

// The text of a field, at most units - 1 of its units.
size_t mdLength(const WCHAR* field, size_t units) {
    size_t n = 0;
    while (n + 1 < units && field[n] != 0)
        ++n;
    return n;
}

} // namespace

int ZES_initialize_metadatainfo(ZE_METADATAINFO* m) {
    std::memcpy(m->tag, kMdLive, 4);
    return 0;
}

int ZES_metadata_info_ok(const ZE_METADATAINFO* m) {
    return m != nullptr && std::memcmp(m->tag, kMdLive, 4) == 0 ? 0 : ZE_METADATAINFO_NOT_INIT;
}

// ---- Records ---------------------------------------------------------------------------

int ZE_metadatainfo_create_API(ZE_METADATAINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    auto* m = static_cast<ZE_METADATAINFO*>(ZES_malloc(sizeof(ZE_METADATAINFO)));
    if (m == nullptr)
        return ZE_OUT_OF_CLMEM;
    std::memset(m, 0, sizeof *m);
    ZES_initialize_metadatainfo(m);
    *out = m;
    return 0;
}

void ZE_metadatainfo_free_API(ZE_METADATAINFO* m) {
    if (m == nullptr)
        return;
    std::memcpy(m->tag, kMdFreed, 4);
    ZES_free(m);
}

int ZE_metadatainfo_duplicate_API(const ZE_METADATAINFO* src, ZE_METADATAINFO* tgt) {
    int rc = mdRecordOk(src);
    if (rc == 0)
        rc = ZES_metadata_info_ok(tgt);
    if (rc == 0 && src != tgt)
        std::memcpy(tgt, src, sizeof *tgt);
    return rc;
}

int ZE_metadatainfo_get_classnameW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    return mdGet(m, out, m != nullptr ? m->class_name : nullptr, ZE_METADATA_CLASSNAME_LEN);
}

int ZE_metadatainfo_set_classnameW_API(ZE_METADATAINFO* m, const WCHAR* text) {
    return mdSet(m, text, m != nullptr ? m->class_name : nullptr, ZE_METADATA_CLASSNAME_LEN);
}

int ZE_metadatainfo_get_date_API(const ZE_METADATAINFO* m, struct tm* date) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (date == nullptr)
        return ZE_INVALID_POINTER;
    const time_t when = static_cast<time_t>(m->date_modified);
    if (localtime_r(&when, date) == nullptr)
        std::memset(date, 0, sizeof *date);
    return 0;
}

int ZE_metadatainfo_get_descriptionW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    return mdGet(m, out, m != nullptr ? m->description : nullptr, ZE_METADATA_DESCRIPTION_LEN);
}

int ZE_metadatainfo_set_descriptionW_API(ZE_METADATAINFO* m, const WCHAR* text) {
    return mdSet(m, text, m != nullptr ? m->description : nullptr, ZE_METADATA_DESCRIPTION_LEN);
}

int ZE_metadatainfo_get_id_API(const ZE_METADATAINFO* m, LONG* id) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ZE_INVALID_POINTER;
    *id = m->id;
    return 0;
}

int ZE_metadatainfo_get_object_ownerW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    return mdGet(m, out, m != nullptr ? m->object_owner : nullptr, ZE_METADATA_OWNER_LEN);
}

int ZE_metadatainfo_get_object_type_API(const ZE_METADATAINFO* m, LONG* type) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (type == nullptr)
        return ZE_INVALID_POINTER;
    *type = m->object_type;
    return 0;
}

int ZE_metadatainfo_set_object_type_API(ZE_METADATAINFO* m, LONG type) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (type != ZE_METADATA_OBJECT_TABLE && type != ZE_METADATA_OBJECT_INSTANCE)
        return ZE_METADATA_INVALID_TYPE;
    m->object_type = type;
    return 0;
}

int ZE_metadatainfo_get_propertyW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    return mdGet(m, out, m != nullptr ? m->property : nullptr, ZE_METADATA_PROPERTY_LEN);
}

int ZE_metadatainfo_set_propertyW_API(ZE_METADATAINFO* m, const WCHAR* text) {
    return mdSet(m, text, m != nullptr ? m->property : nullptr, ZE_METADATA_PROPERTY_LEN);
}

int ZE_metadatainfo_get_object_nameW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    const int rc = mdRecordOk(m);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    // [database.]owner.name, or "database:owner.name" for a database
    // written with a leading blank; the parts as far as they fit.
    const size_t db = mdLength(m->object_database, 32);
    const size_t owner = mdLength(m->object_owner, 32);
    const size_t name = mdLength(m->object_name, 160);
    size_t n = 0;
    auto put = [&](const WCHAR* text, size_t units) {
        std::memcpy(out + n, text, units * sizeof(WCHAR));
        n += units;
    };
    if (db > 0) {
        const bool blank = m->object_database[0] == u' ';
        put(m->object_database + (blank ? 1 : 0), db - (blank ? 1 : 0));
        out[n++] = blank ? u':' : u'.';
        put(m->object_owner, owner);
        out[n++] = u'.';
    } else if (owner > 0 && m->object_owner[0] != u' ') {
        put(m->object_owner, owner);
        out[n++] = u'.';
    }
    put(m->object_name, name);
    out[n] = 0;
    return 0;
}

int ZE_metadatainfo_set_object_nameW_API(ZE_METADATAINFO* m, const WCHAR* text) {
    return mdSet(m, text, m != nullptr ? m->object_name : nullptr, ZE_METADATA_OBJECT_NAME_LEN);
}

int ZE_metadatainfo_get_valueW_API(const ZE_METADATAINFO* m, WCHAR* out) {
    return mdGet(m, out, m != nullptr ? m->value : nullptr, ZE_METADATA_VALUE_LEN);
}

int ZE_metadatainfo_set_valueW_API(ZE_METADATAINFO* m, const WCHAR* text) {
    return mdSet(m, text, m != nullptr ? m->value : nullptr, ZE_METADATA_VALUE_LEN);
}

// ---- Narrow forms ---------------------------------------------------------------------

int ZE_metadatainfo_get_classname(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_CLASSNAME_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_classnameW(m, w); });
}

int ZE_metadatainfo_set_classname(ZE_METADATAINFO* m, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_METADATA_CLASSNAME_LEN, false,
                         [&](const WCHAR* w) { return ZE_metadatainfo_set_classnameW(m, w); });
}

int ZE_metadatainfo_get_description(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_DESCRIPTION_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_descriptionW(m, w); });
}

int ZE_metadatainfo_set_description(ZE_METADATAINFO* m, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_METADATA_DESCRIPTION_LEN, false,
                         [&](const WCHAR* w) { return ZE_metadatainfo_set_descriptionW(m, w); });
}

int ZE_metadatainfo_get_object_owner(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_OWNER_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_object_ownerW(m, w); });
}

int ZE_metadatainfo_get_property(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_PROPERTY_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_propertyW(m, w); });
}

int ZE_metadatainfo_set_property(ZE_METADATAINFO* m, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_METADATA_PROPERTY_LEN, false,
                         [&](const WCHAR* w) { return ZE_metadatainfo_set_propertyW(m, w); });
}

int ZE_metadatainfo_get_object_name(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_QUALIFIED_NAME_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_object_nameW(m, w); });
}

int ZE_metadatainfo_set_object_name(ZE_METADATAINFO* m, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_METADATA_OBJECT_NAME_LEN, false,
                         [&](const WCHAR* w) { return ZE_metadatainfo_set_object_nameW(m, w); });
}

int ZE_metadatainfo_get_value(const ZE_METADATAINFO* m, CHAR* out) {
    return clnarrow::get(out, ZE_METADATA_VALUE_LEN,
                         [&](WCHAR* w) { return ZE_metadatainfo_get_valueW(m, w); });
}

int ZE_metadatainfo_set_value(ZE_METADATAINFO* m, const CHAR* text) {
    return clnarrow::set(text, 0, ZE_METADATA_VALUE_LEN, false,
                         [&](const WCHAR* w) { return ZE_metadatainfo_set_valueW(m, w); });
}

// ---- The public entries --------------------------------------------------------------------

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelmetadata_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
