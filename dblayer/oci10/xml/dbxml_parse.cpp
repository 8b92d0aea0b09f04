// XML documents parsed into the values of their tags (dbxml.h): the
// database layers' parser (xmldoc_parse.h) with its failures recorded as
// the connection's extended error, and an index made from parsed values.

#include <cstring>
#include <string>

#include "dbxml_int.h"
#include "xmldoc_parse.h"
#include "zelalloc.h"

using namespace dbxml;

namespace {

bool namesEqual(const std::u16string& a, const WCHAR* b, bool caseSensitive) {
    return caseSensitive ? ZES_wstrcmp(a.c_str(), b) == 0 : ZES_wstrcasecmp(a.c_str(), b) == 0;
}

} // namespace

int DB_xml_parse_doc(_DB_ConnectionRecord* conn, const unsigned char* document, LONG length,
                     const _ZE_XmlIndexInfo* index, int case_sensitive, DB_XmlTagValues* values,
                     DB_XmlTagValues* conflicts, WCHAR** text, int32_t* text_bytes,
                     WCHAR* encoding) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR message[sizeof conn->xerr.err_msg1 / sizeof(WCHAR)];
    const int rc = zel_xml_parse_document(conn->error_log, document, length, index, case_sensitive,
                                          values, conflicts, text, text_bytes, encoding, message,
                                          sizeof message / sizeof(WCHAR));
    if (rc == DB_XML_PARSE_ERROR || rc == DB_XML_TAG_CONFLICT ||
        (rc == DB_ERR_NO_MEMORY && message[0] != 0)) {
        std::memset(&conn->xerr, 0, sizeof conn->xerr);
        conn->xerr.zel_error = rc;
        copyText(conn->xerr.err_msg1, sizeof conn->xerr.err_msg1 / sizeof(WCHAR),
                 std::u16string(message));
    }
    return rc;
}

int DB_xml_copy_xmlindexinfo_from_tags(_ZE_XmlIndexInfo* index, int case_sensitive,
                                       const DB_XmlTagValues* values) {
    if (index == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    if (values->count <= 0)
        return 0;
    const LONG have = index->tags != nullptr ? index->num_tags : 0;
    void* grown = ZES_realloc(index->tags, size_t(have + values->count) * sizeof(XMLTAG_INFO));
    if (grown == nullptr)
        return DB_ERR_NO_MEMORY;
    index->tags = static_cast<XMLTAG_INFO*>(grown);
    index->num_tags = have;
    for (const XMLTAG_VALUE* v = values->first; v != nullptr; v = v->next) {
        bool found = false;
        for (LONG i = 0; i < index->num_tags; ++i) {
            XMLTAG_INFO& t = index->tags[i];
            if (namesEqual(v->path, t.name, case_sensitive != 0)) {
                if (t.data_type == DB_XML_TAG_DOUBLE && v->kind == DB_XML_TAG_STRING)
                    t.data_type = DB_XML_TAG_STRING;
                found = true;
                break;
            }
        }
        if (found)
            continue;
        XMLTAG_INFO* t = &index->tags[index->num_tags++];
        ZES_initialize_xmltag(t);
        copyText(t->name, ZE_XMLTAG_NAME_UNITS, v->path);
        t->data_type = v->kind == DB_XML_TAG_STRING || v->kind == DB_XML_TAG_VARCHAR
                           ? v->kind
                           : DB_XML_TAG_DOUBLE;
    }
    return 0;
}
