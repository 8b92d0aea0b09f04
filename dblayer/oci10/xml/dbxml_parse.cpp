// XML documents parsed into the values of their tags (dbxml.h): the
// database layers' parser (xmldoc_parse.h) with its failures recorded as
// the connection's extended error, and an index made from parsed values.

#include <cstring>
#include <string>

#include "dbxml_int.h"
#include "xmldoc_parse.h"
#include "zelalloc.h"

using namespace dbxml;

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
    const int rc = zel_xml_index_add_value_tags(index, case_sensitive, values);
    return rc;
}
