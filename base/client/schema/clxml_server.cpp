// The XML calls that ask the server: index templates made, altered,
// deleted, read and listed, an index derived from a document, a
// document's conflicting tags, and XML columns made, altered, deleted and
// read.
#include <cstring>

#include "cltable.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelschemawire.h"
#include "zelstrmbuf.h"
#include "zelwstr.h"

namespace {

enum {
    kReaderNoMemory = -999,
    kIndexNameMost = ZE_XMLINDEX_QUALIFIED_UNITS, // an index name of 1 to 65 units
    kTableMost = ZE_XMLCOLUMN_TABLE_UNITS,
    kColumnMost = ZE_XMLCOLUMN_COLUMN_UNITS,
};

int readerCode(int rc) {
    return rc == kReaderNoMemory ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                 : static_cast<int>(ZE_NET_FAILURE);
}

// Takes the connection, then runs check() and the release check.
template <class Check> int begin(ZE_CONNECTION r, Check check) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    rc = check();
    if (rc == 0 && !ztable::currentServer(r))
        rc = ZE_IOMGR_NOT_AVAILABLE;
    return rc;
}

int checkIndexName(const WCHAR* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = ztable::len(name, kIndexNameMost);
    return n == 0 || n > kIndexNameMost ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

int checkColumnNames(const WCHAR* table, const WCHAR* column) {
    if (table == nullptr || column == nullptr)
        return ZE_INVALID_POINTER;
    const size_t t = ztable::len(table, kTableMost);
    const size_t c = ztable::len(column, kColumnMost);
    return t == 0 || t > kTableMost || c == 0 || c > kColumnMost
               ? static_cast<int>(ZE_INVALID_PARAM_VALUE)
               : 0;
}

} // namespace

int ZE_xmlindex_create_template_API(ZE_CONNECTION r, ZE_XMLINDEXINFO x) {
    int rc = begin(r, [&] {
        int c = ZES_xmlindex_ok(x);
        return c != 0 ? c : x->index_type != 1 ? static_cast<int>(ZE_SCHEMA_XMLINDEX_TYPE) : 0;
    });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexCreate,
                          [&](ZES_CHANNEL* ch) { return CH_write_xml_index(ch, x) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindex_alter_template_API(ZE_CONNECTION r, ZE_XMLINDEXINFO x) {
    int rc = begin(r, [&] { return ZES_xmlindex_ok(x); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexAlter,
                          [&](ZES_CHANNEL* ch) { return CH_write_xml_index(ch, x) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindex_delete_templateW_API(ZE_CONNECTION r, const WCHAR* name) {
    int rc = begin(r, [&] { return checkIndexName(name); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexDelete,
                          [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindex_get_infoW_API(ZE_CONNECTION r, const WCHAR* name, ZE_XMLINDEXINFO x) {
    int rc = begin(r, [&] {
        int c = ZES_xmlindex_ok(x);
        return c != 0 ? c : checkIndexName(name);
    });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexGetByName,
                          [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; });
    if (rc == 0) {
        ZES_xmlindex_free_tags(x);
        int read = CH_read_xml_index(r->channel, x);
        if (read != 0)
            rc = readerCode(read);
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindex_get_info_list_API(ZE_CONNECTION r, ZE_XMLINDEXINFO** list, LONG* count) {
    int rc = begin(r, [&] {
        if (list == nullptr || count == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        *list = nullptr;
        *count = 0;
        return 0;
    });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexGetList, [](ZES_CHANNEL*) { return true; });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0 && n > 0) {
        ZE_XMLINDEXINFO* block = nullptr;
        if (ZES_xmlindex_list_alloc(n, &block) != 0) {
            // The indexes still come: read and dropped.
            rc = ZE_OUT_OF_CLMEM;
            for (LONG i = 0; i < n; ++i) {
                _ZE_XmlIndexInfo dropped;
                ZES_initialize_xmlindex(&dropped);
                int read = CH_read_xml_index(r->channel, &dropped);
                ZES_xmlindex_free_tags(&dropped);
                if (read != 0) {
                    rc = ZE_NET_FAILURE;
                    break;
                }
            }
        } else {
            for (LONG i = 0; i < n && rc == 0; ++i) {
                int read = CH_read_xml_index(r->channel, block[i]);
                if (read != 0)
                    rc = readerCode(read);
            }
            if (rc != 0) {
                ZE_xmlindex_free_info_list_API(n, block);
            } else {
                *list = block;
                *count = n;
            }
        }
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindexinfo_generate_from_doc_API(ZE_CONNECTION r, ZE_XMLINDEXINFO x, ZE_XMLDOCHANDLE d) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (x == nullptr || d == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc == 0)
        rc = ZES_xmlindex_ok(x);
    if (rc == 0)
        rc = ZES_xmldoc_ok(d);
    if (rc == 0 && d->stored.length <= 0) {
        ZES_xmlindex_free_tags(x);
        return ZES_connection_return(r, 0, 1);
    }
    if (rc == 0 && !ztable::currentServer(r))
        rc = ZE_IOMGR_NOT_AVAILABLE;
    WCHAR owner[ZE_XMLINDEX_OWNER_UNITS];
    WCHAR name[ZE_XMLINDEX_NAME_UNITS];
    if (rc == 0) {
        std::memcpy(owner, x->owner, sizeof owner);
        std::memcpy(name, x->name, sizeof name);
        rc = ztable::send(r, ZEL_CMD_GenerateXmlIndexFromDoc, [&](ZES_CHANNEL* ch) {
            return CH_write_xmldoc(ch, &d->stored) == 0 && CH_write_xml_index(ch, x) == 0;
        });
    }
    if (rc == 0) {
        ZES_xmlindex_free_tags(x);
        if (CH_read_xml_index(r->channel, x) != 0)
            rc = ZE_NET_FAILURE;
        std::memcpy(x->owner, owner, sizeof owner);
        std::memcpy(x->name, name, sizeof name);
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmldoc_get_tag_conflicts_API(ZE_CONNECTION r, ZE_XMLDOCHANDLE d, ZE_XMLINDEXINFO x,
                                    LONG* num_tag_conflicts, ZE_XMLTAGINFO** tags) {
    int rc = begin(r, [&] {
        if (num_tag_conflicts == nullptr || tags == nullptr)
            return static_cast<int>(ZE_INVALID_POINTER);
        *num_tag_conflicts = 0;
        *tags = nullptr;
        int c = ZES_xmldoc_ok(d);
        return c != 0 ? c : ZES_xmlindex_ok(x);
    });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlGetTagConflicts, [&](ZES_CHANNEL* ch) {
            return CH_write_xmldoc(ch, &d->stored) == 0 && CH_write_xml_index(ch, x) == 0;
        });
    LONG n = 0;
    if (rc == 0 && CH_read_long(r->channel, &n) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0 && n > 0) {
        ZE_XMLTAGINFO* array = nullptr;
        if (ZES_xmltag_array_alloc(n, &array) != 0) {
            rc = ZE_OUT_OF_CLMEM;
        } else if (CH_read_xml_tag_array(r->channel, array[0], n) != 0) {
            ZE_xmltaginfo_free_array_API(n, array);
            rc = ZE_NET_FAILURE;
        } else {
            *tags = array;
            *num_tag_conflicts = n;
        }
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlcolumn_create_API(ZE_CONNECTION r, ZE_XMLCOLUMNINFO c) {
    int rc = begin(r, [&] { return ZES_xmlcolumn_ok(c); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlColumnCreate,
                          [&](ZES_CHANNEL* ch) { return CH_write_xml_column(ch, c) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlcolumn_alter_API(ZE_CONNECTION r, ZE_XMLCOLUMNINFO c) {
    int rc = begin(r, [&] { return ZES_xmlcolumn_ok(c); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlColumnAlter,
                          [&](ZES_CHANNEL* ch) { return CH_write_xml_column(ch, c) == 0; });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlcolumn_deleteW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    int rc = begin(r, [&] { return checkColumnNames(table, column); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlColumnDelete, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlcolumn_get_infoW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column,
                               ZE_XMLCOLUMNINFO c) {
    int rc = begin(r, [&] {
        int k = ZES_xmlcolumn_ok(c);
        return k != 0 ? k : checkColumnNames(table, column);
    });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlColumnGetInfo, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
    if (rc == 0 && CH_read_xml_column(r->channel, c) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0 && c->index != nullptr)
        std::memcpy(c->index->tag, "XiN", 4);
    return ZES_connection_return(r, rc, 1);
}

int ZE_xmlindex_update_text_indexW_API(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column) {
    int rc = begin(r, [&] { return checkColumnNames(table, column); });
    if (rc == 0)
        rc = ztable::send(r, ZEL_CMD_XmlIndexUpdTextIndex, [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, table) == 0 && CH_write_string(ch, column) == 0;
        });
    return ZES_connection_return(r, rc, 1);
}
