// The XML side of the DB2 layer's insert streams (dbxml_io.h): the stream's
// XML columns, and the documents of each inserted row stored before the row
// that refers to them.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinsert.h"
#include "dbname.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "dbxml_io.h"
#include "zelerrlog.h"
#include "zelrow.h"
#include "zelwstr.h"

using namespace db2cli;

// The XML columns of an insert stream: the table they belong to and, per
// XML column, its place among the stream's values and its name.
struct DB_XmlStreamHandle {
    WCHAR database[DB_DATABASE_UNITS];
    WCHAR owner[DB_OWNER_UNITS];
    WCHAR table[DB_TABLE_UNITS];
    std::vector<int> positions;
    std::vector<std::u16string> names;
};

namespace {

void dxsRelease(_DB_StreamRecord*, void* record) {
    delete static_cast<DB_XmlStreamHandle*>(record);
}

DB_XmlStreamHandle* dxsHandle(_DB_StreamRecord* s) {
    return static_cast<DB_XmlStreamHandle*>(s->xml.record);
}

} // namespace

void db_free_xml_handle(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->xml.record == nullptr)
        return;
    if (stream->xml.release != nullptr)
        stream->xml.release(stream, stream->xml.record);
    stream->xml.record = nullptr;
    stream->xml.release = nullptr;
}

int db_init_insert_update_xml_handle(_DB_StreamRecord* stream, const WCHAR* database,
                                     const WCHAR* owner, const WCHAR* table) {
    if (stream == nullptr || owner == nullptr || table == nullptr)
        return -65;
    db_free_xml_handle(stream);
    auto* h = new (std::nothrow) DB_XmlStreamHandle();
    if (h == nullptr)
        return -12;
    ZES_wstrncpy(h->database, database != nullptr ? database : u"", DB_DATABASE_UNITS - 1);
    ZES_wstrncpy(h->owner, owner, DB_OWNER_UNITS - 1);
    ZES_wstrncpy(h->table, table, DB_TABLE_UNITS - 1);
    stream->xml.record = h;
    stream->xml.release = dxsRelease;
    return 0;
}

int db_xml_insert_init(_DB_StreamRecord* stream, ZE_COLUMN_DEFW* defs, int16_t count) {
    if (stream == nullptr || defs == nullptr)
        return -65;
    DB_XmlStreamHandle* h = dxsHandle(stream);
    for (int16_t i = 0; i < count; ++i) {
        if (defs[i].zel_type != ZE_XML_TYPE)
            continue;
        if (h == nullptr)
            return DB_INSERT_NOT_HERE;
        const DB_XmlCacheEntry* e = nullptr;
        const int rc = db_xml_cache_get(stream->conn, h->database, h->owner, h->table,
                                        defs[i].column_name, &e);
        if (rc != 0) {
            db_copy_dberrno_to_stream(stream->conn, stream);
            return rc;
        }
        h->positions.push_back(i);
        h->names.emplace_back(e->column);
        // The row holds the document's id.
        defs[i].zel_type = ZE_INT32_TYPE;
    }
    return 0;
}

int db_execute_insert_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values) {
    if (stream == nullptr || stream->conn == nullptr || indicators == nullptr || values == nullptr)
        return -65;
    DB_XmlStreamHandle* h = dxsHandle(stream);
    DB_InsertStream* ins = db_insert_stream(stream, 0);
    if (h == nullptr || ins == nullptr)
        return 0;
    _DB_ConnectionRecord* conn = stream->conn;
    for (size_t k = 0; k < h->positions.size(); ++k) {
        const int i = h->positions[k];
        if (indicators[i] == 1 || values[i] == nullptr)
            continue;
        const auto* doc = static_cast<const ZE_XMLDOC*>(values[i]);
        // A value without an id stores nothing and leaves the column NULL.
        if (doc->xml_id <= 0) {
            ins->ind[i] = SQL_NULL_DATA;
            continue;
        }
        if (doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
            return -65;
        const DB_XmlCacheEntry* e = nullptr;
        int rc = db_xml_cache_get(conn, h->database, h->owner, h->table, h->names[k].c_str(), &e);
        if (rc == 0)
            rc = db_xml_store_document(conn, e, doc->xml_id, doc->data, doc->length);
        if (rc == DB_XML_TAG_CONFLICT) {
            if (stream->xerr.zel_error == 0 && stream->xerr.err_msg1[0] == 0)
                db_copy_dberrno_to_stream(conn, stream);
            continue;
        }
        if (rc != 0) {
            db_copy_dberrno_to_stream(conn, stream);
            DB_trans_user_rollback(conn);
            ZES_print_zelerr(conn->error_log, 0, "db_execute_insert_xml  Error (%d)\n", rc);
            return rc;
        }
    }
    return 0;
}
