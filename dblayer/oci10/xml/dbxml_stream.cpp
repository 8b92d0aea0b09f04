// The documents of XML columns on streams: before an insert stream writes a
// row, the documents of its XML columns are stored under the ids the row
// holds; a query hands each fetched row's documents out whole.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbname.h"
#include "dbsql_io_describe.h"
#include "dbstream.h"
#include "dbvalue.h"
#include "dbxml.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelrow.h"
#include "zelwstr.h"

int32_t db_xml_value_id(const void* xml_value) {
    static_assert(offsetof(ZE_XMLDOC, xml_id) == 0, "the id is the value's first word");
    int32_t id = 0;
    if (xml_value != nullptr)
        std::memcpy(&id, xml_value, sizeof id);
    return id;
}

int db_execute_insert_xml(_DB_StreamRecord* stream, const int16_t* indicators,
                          void* const* values) {
    if (stream == nullptr || stream->conn == nullptr || indicators == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    DB_EditStream* e = stream->edit;
    if (e == nullptr || e->defs == nullptr || !e->has_xml)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    for (int i = 0; i < e->column_count; ++i) {
        if (e->defs[i].zel_type != ZE_XML_TYPE || indicators[i] != DB_VALUE_SET ||
            values[i] == nullptr)
            continue;
        const ZE_XMLDOC* doc = static_cast<const ZE_XMLDOC*>(values[i]);
        // A value without an id stores nothing.
        if (doc->xml_id <= 0)
            continue;
        if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
            return ZE_INVALID_PARAM_VALUE;
        const DB_XmlColumnEntry* column =
            db_xml_cache_find(conn, e->owner, e->table, e->columns[i].name);
        if (column == nullptr)
            return DB_XML_COLUMN_NOT_FOUND;
        int rc = db_xml_store_document(conn, column, doc->xml_id, doc->data, doc->length);
        // Conflicting tags: the document is stored and marked, the row
        // stands; the conflict's text stays on the stream.
        if (rc != 0 && stream->xerr.zel_error == 0)
            db_copy_dberrno_to_stream(conn, stream);
        if (rc != 0 && rc != DB_XML_TAG_CONFLICT)
            return rc;
    }
    return 0;
}

namespace {

// The XML column of a query's tables that the described column at `index`
// names (its last part when qualified), or null. When the construct's item
// for the column names its table, only that table's column is taken: in a
// join two tables may have XML columns of one name. A name two described
// columns have (under a star over such tables) is the column of the table
// its place comes from.
const DB_XmlColumnEntry* queriedColumn(_DB_StreamRecord* s, int index) {
    const WCHAR* described = s->column_defs[index].column_name;
    const WCHAR* column = described;
    for (const WCHAR* p = described; *p != 0; ++p)
        if (*p == u'.')
            column = p + 1;
    bool shared = false;
    for (int32_t k = 0; k < s->column_def_count && !shared; ++k)
        shared = k != index && ZES_wstrcasecmp(s->column_defs[k].column_name, described) == 0;
    if (shared && s->tables != nullptr) {
        const int32_t* origins = db_describe_column_tables(s);
        const int32_t t = origins != nullptr ? origins[index] : -1;
        WCHAR database[DB_OWNER_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
              table[DB_TABLE_UNITS] = {0};
        if (t >= 0 && t < s->num_tables && s->tables[t] != nullptr &&
            DB_table_parse_name(s->conn, s->tables[t], database, owner, table) == 0)
            return db_xml_cache_find(s->conn, owner, table, column);
    }
    WCHAR itemOwner[DB_OWNER_UNITS] = {0}, itemTable[DB_TABLE_UNITS] = {0},
          itemColumn[DB_OWNER_UNITS] = {0};
    const _ZE_QueryInfo* q = s->queryinfo;
    if (q != nullptr && q->columns != nullptr && index < q->num_columns &&
        q->columns[index] != nullptr &&
        (db_parse_column_name(s->conn, q->columns[index], nullptr, nullptr, itemOwner, itemTable,
                              itemColumn) != 0 ||
         ZES_wstrcasecmp(itemColumn, column) != 0))
        itemTable[0] = itemOwner[0] = 0; // not this column's item
    // The item's table first; a qualifier that names no queried table (an
    // alias) leaves every table to the column's name.
    for (int pass = itemTable[0] != 0 ? 0 : 1; pass < 2; ++pass)
        for (LONG t = 0; s->tables != nullptr && t < s->num_tables; ++t) {
            if (s->tables[t] == nullptr)
                continue;
            WCHAR database[DB_OWNER_UNITS] = {0}, owner[DB_OWNER_UNITS] = {0},
                  table[DB_TABLE_UNITS] = {0};
            if (DB_table_parse_name(s->conn, s->tables[t], database, owner, table) != 0)
                continue;
            if (pass == 0 && (ZES_wstrcasecmp(itemTable, table) != 0 ||
                              (itemOwner[0] != 0 && ZES_wstrcasecmp(itemOwner, owner) != 0)))
                continue;
            if (const DB_XmlColumnEntry* e = db_xml_cache_find(s->conn, owner, table, column))
                return e;
        }
    return nullptr;
}

} // namespace

int db_extract_xml_column(_DB_StreamRecord* stream, int column, int32_t doc_id, void* value) {
    if (stream == nullptr || stream->conn == nullptr || value == nullptr || column < 0 ||
        stream->column_defs == nullptr || column >= stream->column_def_count)
        return ZE_INVALID_POINTER;
    ZE_XMLDOC* out = static_cast<ZE_XMLDOC*>(value);
    out->length = 0;
    out->xml_id = doc_id > 0 ? doc_id : 0;
    if (doc_id <= 0)
        return 0;
    const DB_XmlColumnEntry* entry = queriedColumn(stream, column);
    if (entry == nullptr)
        return DB_XML_COLUMN_NOT_FOUND;
    unsigned char* doc = nullptr;
    LONG n = 0;
    int rc = db_xml_read_document(stream->conn, entry, doc_id, &doc, &n);
    if (rc != 0) {
        db_copy_dberrno_to_stream(stream->conn, stream);
        return rc;
    }
    // Handed out uncompressed: the prefix with the length and the mark of
    // byte 5, then the document; the length counts the document alone.
    rc = db_xml_hand_out(out, doc, n);
    ZES_free(doc);
    return rc;
}
