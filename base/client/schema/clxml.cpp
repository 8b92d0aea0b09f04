// XML documents, tag descriptions and index descriptions held by the client.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelschemaapi.h"
#include "zelschemanew.h"

namespace {

const char kXmlDocTag[4] = {'X', 'd', 'N', 0};
const char kXmlDocFreed[4] = {'n', 'D', 'X', 0};
const char kXmlTagFreed[4] = {'g', 'A', 'X', 0};
const char kXmlIndexFreed[4] = {'n', 'I', 'X', 0};

size_t xmlWideLen(const WCHAR* s, size_t max) {
    size_t n = 0;
    while (n < max && s[n] != 0)
        ++n;
    return n;
}

// Copies a text of at most units - 1 units with its terminator.
template <size_t N> void xmlSetField(WCHAR (&field)[N], const WCHAR* s, size_t n) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, s, n * sizeof(WCHAR));
}

// A text field into the caller's buffer, up to the field's last unit.
template <typename R, size_t N>
int xmlGetText(int rc, const R* r, WCHAR (R::*member)[N], WCHAR* out) {
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* field = r->*member;
    size_t n = xmlWideLen(field, N - 1);
    std::memcpy(out, field, n * sizeof(WCHAR));
    out[n] = 0;
    return 0;
}

// A name (required: 1 to N - 1 units) or a description (null clears it;
// at most N - 1 units) into a text field.
template <typename R, size_t N>
int xmlSetText(int rc, R* r, WCHAR (R::*member)[N], const WCHAR* s, bool required) {
    if (rc != 0)
        return rc;
    WCHAR(&field)[N] = r->*member;
    if (s == nullptr) {
        if (required)
            return ZE_INVALID_POINTER;
        std::memset(field, 0, sizeof field);
        return 0;
    }
    size_t n = xmlWideLen(s, N);
    if ((required && n == 0) || n > N - 1)
        return ZE_INVALID_PARAM_VALUE;
    xmlSetField(field, s, n);
    return 0;
}

// A number of the record into the caller's word.
template <typename R> int xmlGetLong(int rc, const R* r, LONG R::*member, LONG* out) {
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = r->*member;
    return 0;
}

// The frame of every record call: a connection in the process, then the
// record's tag.
int xmlDocFrame(const _ZE_XmlDocRecord* d) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_xmldoc_ok(d);
}
int xmlTagFrame(const XMLTAG_INFO* t) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_xmltag_ok(t);
}
int xmlIndexFrame(const _ZE_XmlIndexInfo* x) {
    int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_xmlindex_ok(x);
}

} // namespace

int ZES_initialize_xmldoc(_ZE_XmlDocRecord* d) {
    if (d == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(d, 0, sizeof *d);
    std::memcpy(d->tag, kXmlDocTag, 4);
    return 0;
}

int ZES_xmldoc_ok(const _ZE_XmlDocRecord* d) {
    return d != nullptr && std::memcmp(d->tag, kXmlDocTag, 4) == 0 ? 0 : ZE_SCHEMA_XMLDOC_NOT_INIT;
}

// ---- Documents ----------------------------------------------------------------------

int ZE_xmldoc_create_API(ZE_XMLDOCHANDLE* out) {
    return zschema::createRecord(out, ZES_initialize_xmldoc, ZE_INVALID_POINTER);
}

void ZE_xmldoc_free_API(ZE_XMLDOCHANDLE d) {
    if (ZES_xmldoc_ok(d) != 0)
        return;
    if (d->stored.capacity > 0)
        ZES_free(d->stored.data);
    std::memcpy(d->tag, kXmlDocFreed, 4);
    ZES_free(d);
}

int ZE_xmldoc_get_length_API(ZE_XMLDOCHANDLE d, LONG* length) {
    int rc = xmlDocFrame(d);
    if (rc != 0)
        return rc;
    if (length == nullptr)
        return ZE_INVALID_POINTER;
    *length = d->stored.data != nullptr ? d->stored.length : 0;
    return 0;
}

int ZE_xmldoc_get_text_API(ZE_XMLDOCHANDLE d, CHAR* text) {
    int rc = xmlDocFrame(d);
    if (rc != 0)
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    if (d->stored.data == nullptr || d->stored.length <= 0) {
        text[0] = '\0';
        return 0;
    }
    std::memcpy(text, d->stored.data, static_cast<size_t>(d->stored.length));
    return 0;
}

int ZE_xmldoc_set_text_API(ZE_XMLDOCHANDLE d, LONG num_bytes, const CHAR* text) {
    int rc = xmlDocFrame(d);
    if (rc != 0)
        return rc;
    if (num_bytes > 0 && text == nullptr)
        return ZE_INVALID_POINTER;
    if (num_bytes < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (num_bytes == 0) {
        d->stored.length = 0;
        return 0;
    }
    if (d->stored.capacity < num_bytes || d->stored.data == nullptr) {
        void* grown = ZES_realloc(d->stored.data, static_cast<size_t>(num_bytes));
        if (grown == nullptr)
            return ZE_OUT_OF_CLMEM;
        d->stored.data = static_cast<unsigned char*>(grown);
        d->stored.capacity = num_bytes;
    }
    std::memcpy(d->stored.data, text, static_cast<size_t>(num_bytes));
    d->stored.length = num_bytes;
    return 0;
}

// ---- Tags ---------------------------------------------------------------------------------

int ZE_xmltaginfo_create_API(ZE_XMLTAGINFO* out) {
    return zschema::createRecord(out, ZES_initialize_xmltag, ZE_INVALID_POINTER);
}

void ZE_xmltaginfo_free_API(ZE_XMLTAGINFO t) {
    if (ZES_xmltag_ok(t) != 0)
        return;
    std::memcpy(t->tag, kXmlTagFreed, 4);
    ZES_free(t);
}

int ZE_xmltaginfo_get_nameW_API(ZE_XMLTAGINFO t, WCHAR* name) {
    return xmlGetText(xmlTagFrame(t), t, &XMLTAG_INFO::name, name);
}

int ZE_xmltaginfo_set_nameW_API(ZE_XMLTAGINFO t, const WCHAR* name) {
    return xmlSetText(xmlTagFrame(t), t, &XMLTAG_INFO::name, name, true);
}

int ZE_xmltaginfo_get_descriptionW_API(ZE_XMLTAGINFO t, WCHAR* description) {
    return xmlGetText(xmlTagFrame(t), t, &XMLTAG_INFO::description, description);
}

int ZE_xmltaginfo_set_descriptionW_API(ZE_XMLTAGINFO t, const WCHAR* description) {
    return xmlSetText(xmlTagFrame(t), t, &XMLTAG_INFO::description, description, false);
}

int ZE_xmltaginfo_get_data_type_API(ZE_XMLTAGINFO t, LONG* data_type) {
    return xmlGetLong(xmlTagFrame(t), t, &XMLTAG_INFO::data_type, data_type);
}

int ZE_xmltaginfo_set_data_type_API(ZE_XMLTAGINFO t, LONG data_type) {
    int rc = xmlTagFrame(t);
    if (rc != 0)
        return rc;
    if (data_type < 1 || data_type > 3)
        return ZE_INVALID_PARAM_VALUE;
    t->data_type = data_type;
    return 0;
}

int ZE_xmltaginfo_get_alias_API(ZE_XMLTAGINFO t, LONG* alias) {
    return xmlGetLong(xmlTagFrame(t), t, &XMLTAG_INFO::alias, alias);
}

int ZE_xmltaginfo_set_alias_API(ZE_XMLTAGINFO t, LONG alias) {
    int rc = xmlTagFrame(t);
    if (rc != 0)
        return rc;
    t->alias = alias;
    return 0;
}

int ZE_xmltaginfo_set_exclusion_API(ZE_XMLTAGINFO t, BOOL is_excluded) {
    int rc = xmlTagFrame(t);
    if (rc != 0)
        return rc;
    if (is_excluded != 0 && is_excluded != 1)
        return ZE_INVALID_PARAM_VALUE;
    t->excluded = is_excluded;
    return 0;
}

int ZE_xmltaginfo_is_excluded_API(ZE_XMLTAGINFO t) {
    int rc = xmlTagFrame(t);
    return rc != 0 ? rc : t->excluded;
}

int ZES_xmltag_array_alloc(LONG n, ZE_XMLTAGINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    if (n <= 0)
        return 0;
    auto* pointers = static_cast<ZE_XMLTAGINFO*>(ZES_calloc(static_cast<size_t>(n), sizeof(void*)));
    auto* block =
        static_cast<XMLTAG_INFO*>(ZES_calloc(static_cast<size_t>(n), sizeof(XMLTAG_INFO)));
    if (pointers == nullptr || block == nullptr) {
        ZES_free(pointers);
        ZES_free(block);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < n; ++i) {
        ZES_initialize_xmltag(&block[i]);
        pointers[i] = &block[i];
    }
    *out = pointers;
    return 0;
}

void ZE_xmltaginfo_free_array_API(LONG n, ZE_XMLTAGINFO* tags) {
    if (n <= 0 || tags == nullptr)
        return;
    ZES_free(tags[0]);
    ZES_free(tags);
}

// ---- Indexes -------------------------------------------------------------------------------

int ZE_xmlindexinfo_create_API(ZE_XMLINDEXINFO* out) {
    return zschema::createRecord(out, ZES_initialize_xmlindex, ZE_INVALID_POINTER);
}

void ZE_xmlindexinfo_free_API(ZE_XMLINDEXINFO x) {
    if (ZES_xmlindex_ok(x) != 0)
        return;
    ZES_xmlindex_free_tags(x);
    std::memcpy(x->tag, kXmlIndexFreed, 4);
    ZES_free(x);
}

int ZE_xmlindexinfo_get_type_API(ZE_XMLINDEXINFO x, LONG* index_type) {
    return xmlGetLong(xmlIndexFrame(x), x, &_ZE_XmlIndexInfo::index_type, index_type);
}

int ZE_xmlindexinfo_set_type_API(ZE_XMLINDEXINFO x, LONG index_type) {
    int rc = xmlIndexFrame(x);
    if (rc != 0)
        return rc;
    if (index_type < 1 || index_type > 4)
        return ZE_SCHEMA_XMLINDEX_TYPE;
    x->index_type = index_type;
    return 0;
}

int ZE_xmlindexinfo_get_nameW_API(ZE_XMLINDEXINFO x, WCHAR* name) {
    int rc = xmlIndexFrame(x);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    size_t owner = xmlWideLen(x->owner, ZE_XMLINDEX_OWNER_UNITS - 1);
    size_t own = xmlWideLen(x->name, ZE_XMLINDEX_NAME_UNITS - 1);
    size_t at = 0;
    if (owner > 0) {
        std::memcpy(name, x->owner, owner * sizeof(WCHAR));
        at = owner;
        name[at++] = u'.';
    }
    std::memcpy(name + at, x->name, own * sizeof(WCHAR));
    name[at + own] = 0;
    return 0;
}

int ZE_xmlindexinfo_set_nameW_API(ZE_XMLINDEXINFO x, const WCHAR* name) {
    return xmlSetText(xmlIndexFrame(x), x, &_ZE_XmlIndexInfo::name, name, true);
}

int ZE_xmlindexinfo_get_descriptionW_API(ZE_XMLINDEXINFO x, WCHAR* description) {
    return xmlGetText(xmlIndexFrame(x), x, &_ZE_XmlIndexInfo::description, description);
}

int ZE_xmlindexinfo_set_descriptionW_API(ZE_XMLINDEXINFO x, const WCHAR* description) {
    return xmlSetText(xmlIndexFrame(x), x, &_ZE_XmlIndexInfo::description, description, false);
}

int ZE_xmlindexinfo_get_tags_API(ZE_XMLINDEXINFO x, LONG* num_tags, ZE_XMLTAGINFO** tags) {
    int rc = xmlIndexFrame(x);
    if (rc != 0)
        return rc;
    if (num_tags == nullptr || tags == nullptr)
        return ZE_INVALID_POINTER;
    *num_tags = x->num_tags;
    *tags = nullptr;
    if (x->num_tags <= 0 || x->tags == nullptr)
        return 0;
    rc = ZES_xmltag_array_alloc(x->num_tags, tags);
    if (rc != 0)
        return rc;
    for (LONG i = 0; i < x->num_tags; ++i)
        std::memcpy((*tags)[i], &x->tags[i], sizeof(XMLTAG_INFO));
    return 0;
}

int ZE_xmlindexinfo_add_tag_API(ZE_XMLINDEXINFO x, ZE_XMLTAGINFO t) {
    int rc = xmlIndexFrame(x);
    if (rc != 0)
        return rc;
    rc = ZES_xmltag_ok(t);
    if (rc != 0)
        return rc;
    size_t n = xmlWideLen(t->name, ZE_XMLTAG_NAME_UNITS);
    if (n == 0 || n > ZE_XMLTAG_NAME_UNITS - 1)
        return ZE_INVALID_PARAM_VALUE;
    for (LONG i = 0; i < x->num_tags; ++i) {
        if (xmlWideLen(x->tags[i].name, ZE_XMLTAG_NAME_UNITS) == n &&
            std::memcmp(x->tags[i].name, t->name, n * sizeof(WCHAR)) == 0) {
            std::memcpy(&x->tags[i], t, sizeof(XMLTAG_INFO));
            return 0;
        }
    }
    LONG count = x->num_tags < 0 ? 0 : x->num_tags;
    void* grown = ZES_realloc(x->tags, sizeof(XMLTAG_INFO) * static_cast<size_t>(count + 1));
    if (grown == nullptr)
        return ZE_OUT_OF_CLMEM;
    x->tags = static_cast<XMLTAG_INFO*>(grown);
    std::memcpy(&x->tags[count], t, sizeof(XMLTAG_INFO));
    x->num_tags = count + 1;
    return 0;
}

int ZE_xmlindexinfo_delete_tags_API(ZE_XMLINDEXINFO x) {
    int rc = xmlIndexFrame(x);
    if (rc != 0)
        return rc;
    ZES_xmlindex_free_tags(x);
    return 0;
}

int ZES_xmlindex_list_alloc(LONG count, ZE_XMLINDEXINFO** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    if (count <= 0)
        return 0;
    size_t pairs = (static_cast<size_t>(count) + 1) / 2;
    size_t slots = pairs * 2;
    void* block = ZES_calloc(1, slots * sizeof(void*) +
                                    static_cast<size_t>(count) * sizeof(_ZE_XmlIndexInfo));
    if (block == nullptr)
        return ZE_OUT_OF_CLMEM;
    auto* pointers = static_cast<ZE_XMLINDEXINFO*>(block);
    auto* records = reinterpret_cast<_ZE_XmlIndexInfo*>(pointers + slots);
    for (LONG i = 0; i < count; ++i) {
        ZES_initialize_xmlindex(&records[i]);
        pointers[i] = &records[i];
    }
    *out = pointers;
    return 0;
}

void ZE_xmlindex_free_info_list_API(LONG count, ZE_XMLINDEXINFO* list) {
    if (list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr)
            ZES_xmlindex_free_tags(list[i]);
    ZES_free(list);
}
