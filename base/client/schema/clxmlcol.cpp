// XML column descriptions held by the client: the table and column, the
// storage keyword, the minimum id, the mode bits and the column's own copy
// of its XML index description.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelschemaapi.h"

namespace {

const char kXmlColumnFreed[4] = {'o', 'C', 'X', 0};

size_t xcolWideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return n;
}

// The frame of every record call: a connection in the process, then the tag.
int xcolFrame(const _ZE_XmlColumnInfo* c) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_xmlcolumn_ok(c);
}

// A name of 1 to N - 1 units into a field: -65 null, -66 out of range.
template <size_t N> int xcolCheckName(const WCHAR* s, size_t* n) {
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    *n = xcolWideLen(s, N);
    return *n == 0 || *n > N - 1 ? ZE_INVALID_PARAM_VALUE : 0;
}
template <size_t N> void xcolSetField(WCHAR (&field)[N], const WCHAR* s, size_t n) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, s, n * sizeof(WCHAR));
}
template <size_t N> void xcolGetField(const WCHAR (&field)[N], WCHAR* out) {
    size_t n = xcolWideLen(field, N - 1);
    std::memcpy(out, field, n * sizeof(WCHAR));
    out[n] = 0;
}

// The narrow forms convert through buffers of their own in the process's
// default code page; an exhausted conversion is the caller's -13.
int xcolNarrowCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}
int xcolNarrow(const WCHAR* src, CHAR* out, int capacity) {
    return xcolNarrowCode(ZES_fromWChars(out, src, nullptr, capacity, nullptr));
}
// A narrow text of min to max characters into units (-65 null, -66 out of
// range).
int xcolWiden(const CHAR* src, size_t min, size_t max, WCHAR* out, int units) {
    if (src == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = std::strlen(src);
    if (n < min || n > max)
        return ZE_INVALID_PARAM_VALUE;
    return xcolNarrowCode(ZES_toWChars(out, src, nullptr, units, nullptr));
}

} // namespace

int ZE_xmlcolumninfo_create_API(ZE_XMLCOLUMNINFO* out) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = static_cast<_ZE_XmlColumnInfo*>(ZES_malloc(sizeof(_ZE_XmlColumnInfo)));
    if (*out == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_xmlcolumn(*out);
    return 0;
}

void ZE_xmlcolumninfo_free_API(ZE_XMLCOLUMNINFO c) {
    if (ZES_xmlcolumn_ok(c) != 0)
        return;
    ZES_xmlcolumn_free_index(c);
    std::memcpy(c->tag, kXmlColumnFreed, 4);
    ZES_free(c);
}

int ZE_xmlcolumninfo_get_creation_keywordW_API(ZE_XMLCOLUMNINFO c, WCHAR* keyword) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (keyword == nullptr)
        return ZE_INVALID_POINTER;
    xcolGetField(c->config_keyword, keyword);
    return 0;
}

int ZE_xmlcolumninfo_set_creation_keywordW_API(ZE_XMLCOLUMNINFO c, const WCHAR* keyword) {
    int rc = xcolFrame(c);
    size_t n = 0;
    if (rc == 0)
        rc = xcolCheckName<ZE_XMLCOLUMN_KEYWORD_UNITS>(keyword, &n);
    if (rc != 0)
        return rc;
    xcolSetField(c->config_keyword, keyword, n);
    return 0;
}

int ZE_xmlcolumninfo_get_minimum_id_API(ZE_XMLCOLUMNINFO c, LONG* minimum_id) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (minimum_id == nullptr)
        return ZE_INVALID_POINTER;
    *minimum_id = c->minimum_id;
    return 0;
}

int ZE_xmlcolumninfo_set_minimum_id_API(ZE_XMLCOLUMNINFO c, LONG minimum_id) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (minimum_id <= 0)
        return ZE_INVALID_PARAM_VALUE;
    c->minimum_id = minimum_id;
    return 0;
}

int ZE_xmlcolumninfo_get_xml_columnW_API(ZE_XMLCOLUMNINFO c, WCHAR* table, WCHAR* column_name) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (table == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    xcolGetField(c->table, table);
    xcolGetField(c->column_name, column_name);
    return 0;
}

int ZE_xmlcolumninfo_set_xml_columnW_API(ZE_XMLCOLUMNINFO c, const WCHAR* table,
                                         const WCHAR* column_name) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (table == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    size_t nt = 0, nc = 0;
    rc = xcolCheckName<ZE_XMLCOLUMN_TABLE_UNITS>(table, &nt);
    if (rc == 0)
        rc = xcolCheckName<ZE_XMLCOLUMN_COLUMN_UNITS>(column_name, &nc);
    if (rc != 0)
        return rc;
    xcolSetField(c->table, table, nt);
    xcolSetField(c->column_name, column_name, nc);
    return 0;
}

int ZE_xmlcolumninfo_get_index_API(ZE_XMLCOLUMNINFO c, ZE_XMLINDEXINFO index) {
    int rc = xcolFrame(c);
    if (rc == 0)
        rc = ZES_xmlindex_ok(index);
    if (rc != 0 || c->index == nullptr || c->index == index)
        return rc;
    XMLTAG_INFO* tags = nullptr;
    const _ZE_XmlIndexInfo* from = c->index;
    if (from->num_tags > 0 && from->tags != nullptr) {
        size_t n = static_cast<size_t>(from->num_tags);
        tags = static_cast<XMLTAG_INFO*>(ZES_malloc(n * sizeof(XMLTAG_INFO)));
        if (tags == nullptr)
            return ZE_OUT_OF_CLMEM;
        std::memcpy(tags, from->tags, n * sizeof(XMLTAG_INFO));
    }
    // The caller's record keeps its own tag: a column read from the peer
    // may hold an index description that was never tagged.
    char tag[sizeof index->tag];
    std::memcpy(tag, index->tag, sizeof tag);
    ZES_xmlindex_free_tags(index);
    std::memcpy(index, from, sizeof *index);
    std::memcpy(index->tag, tag, sizeof tag);
    index->tags = tags;
    index->num_tags = tags != nullptr ? from->num_tags : 0;
    return 0;
}

int ZE_xmlcolumninfo_set_index_API(ZE_XMLCOLUMNINFO c, ZE_XMLINDEXINFO index) {
    int rc = xcolFrame(c);
    if (rc == 0 && index != nullptr)
        rc = ZES_xmlindex_ok(index);
    if (rc != 0 || (index != nullptr && index == c->index))
        return rc;
    _ZE_XmlIndexInfo* copy = nullptr;
    if (index != nullptr) {
        copy = ZES_xmlindex_copy(index);
        if (copy == nullptr)
            return ZE_OUT_OF_CLMEM;
    }
    ZES_xmlcolumn_free_index(c);
    c->index = copy;
    return 0;
}

int ZE_xmlcolumninfo_get_id_API(ZE_XMLCOLUMNINFO c, LONG* xmlcolumn_id) {
    int rc = xcolFrame(c);
    if (rc != 0)
        return rc;
    if (xmlcolumn_id == nullptr)
        return ZE_INVALID_POINTER;
    *xmlcolumn_id = c->xmlcolumn_id;
    return 0;
}

int ZE_xmlcolumninfo_has_index_API(ZE_XMLCOLUMNINFO c) {
    return xcolFrame(c) == 0 && c->index != nullptr ? 1 : 0;
}

int ZE_xmlcolumninfo_set_uncompress_mode_API(ZE_XMLCOLUMNINFO c) {
    int rc = xcolFrame(c);
    if (rc == 0)
        c->mode_flags |= ZE_XMLCOLUMN_UNCOMPRESS_MODE;
    return rc;
}

int ZE_xmlcolumninfo_is_in_uncompress_mode_API(ZE_XMLCOLUMNINFO c) {
    return xcolFrame(c) == 0 && (c->mode_flags & ZE_XMLCOLUMN_UNCOMPRESS_MODE) != 0 ? 1 : 0;
}

int ZE_xmlcolumninfo_is_in_alter_index_mode_API(ZE_XMLCOLUMNINFO c) {
    return xcolFrame(c) == 0 && (c->mode_flags & ZE_XMLCOLUMN_ALTER_INDEX_MODE) != 0 ? 1 : 0;
}

// ---- Narrow forms ----------------------------------------------------------------------------

int ZE_xmlcolumninfo_get_creation_keyword_API(ZE_XMLCOLUMNINFO c, CHAR* keyword) {
    if (keyword == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[ZE_XMLCOLUMN_KEYWORD_UNITS];
    int rc = ZE_xmlcolumninfo_get_creation_keywordW(c, wide);
    return rc != 0 ? rc : xcolNarrow(wide, keyword, ZE_XMLCOLUMN_KEYWORD_UNITS);
}

int ZE_xmlcolumninfo_set_creation_keyword_API(ZE_XMLCOLUMNINFO c, const CHAR* keyword) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    WCHAR wide[ZE_XMLCOLUMN_KEYWORD_UNITS] = {};
    rc = xcolWiden(keyword, 1, ZE_XMLCOLUMN_KEYWORD_UNITS - 1, wide, ZE_XMLCOLUMN_KEYWORD_UNITS);
    return rc != 0 ? rc : ZE_xmlcolumninfo_set_creation_keywordW(c, wide);
}

int ZE_xmlcolumninfo_get_xml_column_API(ZE_XMLCOLUMNINFO c, CHAR* table, CHAR* column_name) {
    if (table == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wtable[ZE_XMLCOLUMN_TABLE_UNITS];
    WCHAR wcolumn[ZE_XMLCOLUMN_COLUMN_UNITS];
    int rc = ZE_xmlcolumninfo_get_xml_columnW(c, wtable, wcolumn);
    if (rc == 0)
        rc = xcolNarrow(wtable, table, ZE_XMLCOLUMN_TABLE_UNITS);
    if (rc == 0)
        rc = xcolNarrow(wcolumn, column_name, ZE_XMLCOLUMN_COLUMN_UNITS);
    return rc;
}

int ZE_xmlcolumninfo_set_xml_column_API(ZE_XMLCOLUMNINFO c, const CHAR* table,
                                        const CHAR* column_name) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (table == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wtable[ZE_XMLCOLUMN_TABLE_UNITS] = {};
    WCHAR wcolumn[ZE_XMLCOLUMN_COLUMN_UNITS] = {};
    rc = xcolWiden(table, 1, ZE_XMLCOLUMN_TABLE_UNITS - 1, wtable, ZE_XMLCOLUMN_TABLE_UNITS);
    if (rc == 0)
        rc = xcolWiden(column_name, 1, ZE_XMLCOLUMN_COLUMN_UNITS - 1, wcolumn,
                       ZE_XMLCOLUMN_COLUMN_UNITS);
    return rc != 0 ? rc : ZE_xmlcolumninfo_set_xml_columnW(c, wtable, wcolumn);
}

// ---- Narrow forms of the XML tag and index descriptions ------------------------------------
// In the process's default code page; each calls the public UTF-16 accessor.

namespace {

enum : int {
    kTagNameUnits = 256,
    kIndexNameUnits = 65,    // "owner.name" as the getter hands it back
    kIndexNewNameUnits = 32, // a name given to the setter
    kDescriptionUnits = 64,
};

} // namespace

int ZE_xmltaginfo_get_name_API(ZE_XMLTAGINFO tag, CHAR* name) {
    return clnarrow::get(name, kTagNameUnits,
                         [&](WCHAR* w) { return ZE_xmltaginfo_get_nameW(tag, w); });
}

int ZE_xmltaginfo_get_description_API(ZE_XMLTAGINFO tag, CHAR* description) {
    return clnarrow::get(description, kDescriptionUnits,
                         [&](WCHAR* w) { return ZE_xmltaginfo_get_descriptionW(tag, w); });
}

int ZE_xmlindexinfo_get_name_API(ZE_XMLINDEXINFO index, CHAR* name) {
    return clnarrow::get(name, kIndexNameUnits,
                         [&](WCHAR* w) { return ZE_xmlindexinfo_get_nameW(index, w); });
}

int ZE_xmlindexinfo_get_description_API(ZE_XMLINDEXINFO index, CHAR* description) {
    return clnarrow::get(description, kDescriptionUnits,
                         [&](WCHAR* w) { return ZE_xmlindexinfo_get_descriptionW(index, w); });
}

int ZE_xmltaginfo_set_name_API(ZE_XMLTAGINFO tag, const CHAR* name) {
    return clnarrow::set(name, 1, kTagNameUnits, false,
                         [&](const WCHAR* w) { return ZE_xmltaginfo_set_nameW(tag, w); });
}

int ZE_xmltaginfo_set_description_API(ZE_XMLTAGINFO tag, const CHAR* description) {
    return clnarrow::set(description, 0, kDescriptionUnits, true,
                         [&](const WCHAR* w) { return ZE_xmltaginfo_set_descriptionW(tag, w); });
}

int ZE_xmlindexinfo_set_name_API(ZE_XMLINDEXINFO index, const CHAR* name) {
    return clnarrow::set(name, 1, kIndexNewNameUnits, false,
                         [&](const WCHAR* w) { return ZE_xmlindexinfo_set_nameW(index, w); });
}

int ZE_xmlindexinfo_set_description_API(ZE_XMLINDEXINFO index, const CHAR* description) {
    return clnarrow::set(description, 0, kDescriptionUnits, true, [&](const WCHAR* w) {
        return ZE_xmlindexinfo_set_descriptionW(index, w);
    });
}

// ---- Narrow forms of the XML template, text index and column calls --------------------------
// In the connection's code page; each checks the connection and its texts
// in characters of the narrow string and calls the public UTF-16 call.

namespace {

enum : size_t {
    kNarrowIndexNameMost = 65, // "owner.name"
    kNarrowTableMost = 226,
    kNarrowColumnMost = 32,
};

// A narrow text of 1 to most characters: -65 for null, -66 otherwise.
int xnText(const CHAR* text, size_t most) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = strnlen(text, most + 1);
    return n == 0 || n > most ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

// The table and column of a column call, checked in this order: nulls,
// the table's length, the column's.
int xnColumnTexts(const CHAR* table, const CHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    int rc = xnText(table, kNarrowTableMost);
    return rc != 0 ? rc : xnText(column, kNarrowColumnMost);
}

// A server of release 89999 or older knows no XML.
int xnServerRelease(ZE_CONNECTION c) {
    return c->server_release.release <= 89999 ? static_cast<int>(ZE_IOMGR_NOT_AVAILABLE) : 0;
}

// The table and column widened through the connection's code page.
int xnWidenColumn(ZE_CONNECTION c, const CHAR* table, const CHAR* column,
                  std::vector<WCHAR>* wtable, std::vector<WCHAR>* wcolumn) {
    int rc = clnarrow::widen(c, table, static_cast<int>(kNarrowTableMost), wtable);
    return rc != 0 ? rc : clnarrow::widen(c, column, static_cast<int>(kNarrowColumnMost), wcolumn);
}

// The checks of a column call: the connection, the texts, the release.
int xnColumnCall(ZE_CONNECTION c, const CHAR* table, const CHAR* column) {
    int rc = ZES_connection_okA(c);
    if (rc == 0)
        rc = xnColumnTexts(table, column);
    return rc != 0 ? rc : xnServerRelease(c);
}

} // namespace

int ZE_xmlindex_delete_template_API(ZE_CONNECTION c, const CHAR* index_name) {
    int rc = ZES_connection_okA(c);
    if (rc == 0)
        rc = xnText(index_name, kNarrowIndexNameMost);
    std::vector<WCHAR> name;
    if (rc == 0)
        rc = clnarrow::widen(c, index_name, static_cast<int>(kNarrowIndexNameMost) + 1, &name);
    return rc != 0 ? rc : ZE_xmlindex_delete_templateW(c, name.data());
}

int ZE_xmlindex_get_info_API(ZE_CONNECTION c, const CHAR* index_name, ZE_XMLINDEXINFO xml_index) {
    int rc = ZES_connection_okA(c);
    if (rc == 0)
        rc = xnText(index_name, kNarrowIndexNameMost);
    if (rc == 0)
        rc = xnServerRelease(c);
    std::vector<WCHAR> name;
    if (rc == 0)
        rc = clnarrow::widen(c, index_name, static_cast<int>(kNarrowIndexNameMost) + 1, &name);
    return rc != 0 ? rc : ZE_xmlindex_get_infoW(c, name.data(), xml_index);
}

int ZE_xmlindex_update_text_index_API(ZE_CONNECTION c, const CHAR* table, const CHAR* column) {
    int rc = xnColumnCall(c, table, column);
    std::vector<WCHAR> t, k;
    if (rc == 0)
        rc = xnWidenColumn(c, table, column, &t, &k);
    return rc != 0 ? rc : ZE_xmlindex_update_text_indexW(c, t.data(), k.data());
}

int ZE_xmlcolumn_delete_API(ZE_CONNECTION c, const CHAR* table, const CHAR* column) {
    int rc = xnColumnCall(c, table, column);
    std::vector<WCHAR> t, k;
    if (rc == 0)
        rc = xnWidenColumn(c, table, column, &t, &k);
    return rc != 0 ? rc : ZE_xmlcolumn_deleteW(c, t.data(), k.data());
}

int ZE_xmlcolumn_get_info_API(ZE_CONNECTION c, const CHAR* table, const CHAR* column,
                              ZE_XMLCOLUMNINFO xmlcolumn) {
    int rc = ZES_connection_okA(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = xnColumnTexts(table, column);
    if (rc == 0)
        rc = xnServerRelease(c);
    std::vector<WCHAR> t, k;
    if (rc == 0)
        rc = xnWidenColumn(c, table, column, &t, &k);
    return rc != 0 ? rc : ZE_xmlcolumn_get_infoW(c, t.data(), k.data(), xmlcolumn);
}
