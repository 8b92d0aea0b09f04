#pragma once

// A catalogue document row written straight through an engine stream, as
// the tests that read documents back set their rows up.

#include <gtest/gtest.h>

#include <string>

#include "zelschema.h"

namespace mdtest {

// Inserts into `table` a row of DocUUID `uuid`, DatasetName `name`, Owner
// `owner`, Private and Folder 0, UpdateDate `when` and the XML `xml`: the
// insert's code, or -1 (with a test failure) when the row cannot be set up.
inline int putDocumentRow(ZE_CONNECTION c, const char* table, const char* uuid, const char* name,
                          const std::string& xml, LONG owner = 0, LONG when = 0) {
    ZE_XMLDOCHANDLE h = nullptr;
    if (ZE_xmldoc_create(&h) != 0) {
        ADD_FAILURE() << "no document handle";
        return -1;
    }
    ZE_STREAM s = nullptr;
    const char* columns[] = {"DocUUID", "DatasetName", "Owner", "Private",
                             "Folder",  "UpdateDate",  "XML",   "DocID"};
    const LONG zero = 0;
    int rc = -1;
    if (ZE_xmldoc_set_text(h, static_cast<LONG>(xml.size()), xml.c_str()) == 0 &&
        ZE_stream_create(c, &s) == 0 && ZE_stream_insert_table(s, table, 8, columns) == 0 &&
        ZE_stream_set_uuid(s, 1, uuid) == 0 && ZE_stream_set_string(s, 2, name) == 0 &&
        ZE_stream_set_integer(s, 3, &owner) == 0 && ZE_stream_set_integer(s, 4, &zero) == 0 &&
        ZE_stream_set_integer(s, 5, &zero) == 0 && ZE_stream_set_integer(s, 6, &when) == 0 &&
        ZE_stream_set_xml(s, 7, &h->stored) == 0)
        rc = ZE_stream_execute(s);
    else
        ADD_FAILURE() << "the row of " << uuid << " cannot be set up";
    if (s != nullptr)
        ZE_stream_free(s);
    ZE_xmldoc_free(h);
    return rc;
}

} // namespace mdtest
