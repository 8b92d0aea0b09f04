// libFuzzer harness for the layer's readers of XML column input: documents
// parsed into tag values (without an index, and against an index whose tags
// the input names), the stored form of compressed documents, and XPath
// expressions with the tag-path check. The first byte picks the reader; the
// rest is the input (bytes for documents and stored forms, UTF-16 for
// expressions and paths).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dbconn.h"
#include "dbxml.h"
#include "zelalloc.h"

namespace {

std::u16string wide(const uint8_t* data, size_t size) {
    std::u16string out;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

void fuzzDocument(const uint8_t* data, size_t size, bool indexed) {
    _DB_ConnectionRecord conn;
    std::memset(&conn, 0, sizeof conn);
    XMLTAG_INFO tags[2];
    _ZE_XmlIndexInfo index;
    ZES_initialize_xmlindex(&index);
    for (int i = 0; i < 2; ++i) {
        ZES_initialize_xmltag(&tags[i]);
        tags[i].data_type = 1 + (size > size_t(i) ? data[i] % 3 : 0);
    }
    std::memcpy(tags[0].name, u"/a/b", 10);
    std::memcpy(tags[1].name, u"/a/@c", 12);
    index.index_type = 2;
    index.num_tags = 2;
    index.tags = tags;
    DB_XmlTagValues values{};
    DB_XmlTagValues conflicts{};
    WCHAR* text = nullptr;
    int32_t bytes = 0;
    WCHAR encoding[100] = {0};
    DB_xml_parse_doc(&conn, data, static_cast<LONG>(size), indexed ? &index : nullptr, 0, &values,
                     indexed ? &conflicts : nullptr, &text, &bytes, encoding);
    if (!indexed) {
        _ZE_XmlIndexInfo made;
        ZES_initialize_xmlindex(&made);
        DB_xml_copy_xmlindexinfo_from_tags(&made, 0, &values);
        DB_xmlindex_free_tags(&made);
    }
    DB_xml_free_tag_values(values.first, values.count);
    DB_xml_free_tag_values(conflicts.first, conflicts.count);
    ZES_free(text);
}

void fuzzStored(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    LONG n = 0;
    if (db_xml_inflate(data, static_cast<LONG>(size), &out, &n) == 0)
        ZES_free(out);
    LONG length = 0;
    if (size >= DB_XML_PREFIX_BYTES)
        db_xml_prefix_length(data, &length);
}

void fuzzXpath(const uint8_t* data, size_t size) {
    _DB_ConnectionRecord conn;
    std::memset(&conn, 0, sizeof conn);
    const std::u16string text = wide(data, size);
    db_xpath_check(&conn, text.c_str());
    DB_xpath_validate_tag(&conn, text.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 4) {
    case 0:
        fuzzDocument(data + 1, size - 1, false);
        break;
    case 1:
        fuzzDocument(data + 1, size - 1, true);
        break;
    case 2:
        fuzzStored(data + 1, size - 1);
        break;
    default:
        fuzzXpath(data + 1, size - 1);
        break;
    }
    return 0;
}
