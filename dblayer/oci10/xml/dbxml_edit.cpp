// The documents of XML columns when rows change: an update stream replaces
// the documents of the rows it updates (or gives a row without one a new
// document under a new id), a NULL takes the row's document away, and a
// deleted row takes its documents along. A document goes only when no row
// of the table (or of its adds table) refers to it any more.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dbinsert.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbstream.h"
#include "dbupdate.h"
#include "dbvalue.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelrow.h"

using namespace dbxml;

namespace dbxml {

// Collects the cache entries of one table's XML columns, in the cache's list order. Other code
// pairs an array with this order by index, so any filter or sort added here changes which column
// an id belongs to. An owner that is null or empty matches entries of every owner, and names
// compare without regard to case. The entries belong to the cache, so callers must not free them.
// A failed refresh gives an empty vector and its code in *rc, which has to be checked before "no
// columns" is believed.
std::vector<const DB_XmlColumnEntry*> tableColumns(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                                   const WCHAR* table, int* rc) {
    std::vector<const DB_XmlColumnEntry*> out;
    *rc = db_xml_cache_refresh(conn);
    if (*rc != 0)
        return out;
    for (const DB_XmlColumnEntry* e = *db_get_xml_cache_handle(conn); e != nullptr; e = e->next)
        if (ZES_wstrcasecmp(e->table, table) == 0 &&
            (owner == nullptr || owner[0] == 0 || ZES_wstrcasecmp(e->owner, owner) == 0))
            out.push_back(e);
    return out;
}

std::u16string tableName(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, out);
    return out;
}

// The adds table's name is made from the registration id, not from the table's name.
std::u16string addsName(const ZE_REGINFO* reg) {
    WCHAR out[DB_NAME_OUT_UNITS];
    db_make_adds_table_name(static_cast<int>(reg->id), reg->owner, out);
    return out;
}

// Deletes documents of one document table that nothing refers to. With only set, the statement is
// narrowed to the id only_id; the text of only is not used, just whether it is null. For example
// only_id 7 with an empty adds gives "DELETE FROM doc WHERE ZEL_XML_ID = :xml_id AND NOT EXISTS
// (...)" on the business table alone. With only null, every unreferenced document of the table
// goes.
int deleteOrphans(_DB_ConnectionRecord* conn, const std::u16string& doc,
                  const std::u16string& column, const std::u16string& business,
                  const std::u16string& adds, const char* only, int32_t only_id) {
    std::u16string sql = sqlf("DELETE FROM %U WHERE ", doc.c_str());
    if (only != nullptr)
        sql += sqlf("%U = :xml_id AND ", u"ZEL_XML_ID");
    // NOT EXISTS copes with rows whose XML column is NULL: such a row equals no id and so protects
    // no document. NOT IN would match nothing as soon as one NULL was in the list.
    sql += sqlf("NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U)", column.c_str(),
                business.c_str(), business.c_str(), column.c_str(), doc.c_str(), u"ZEL_XML_ID");
    // For a table with adds the second condition is joined by AND, so a reference in either table
    // is enough to keep the document.
    if (!adds.empty())
        sql +=
            sqlf("%U AND  NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U)", u"", column.c_str(),
                 adds.c_str(), adds.c_str(), column.c_str(), doc.c_str(), u"ZEL_XML_ID");
    Stmt st(conn, 1, 0);
    int rc = st.prepare(sql);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    if (only != nullptr)
        b.i32(":xml_id", only_id);
    if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
        return st.failed();
    return 0;
}

} // namespace dbxml

// Draws count new document ids through the callback in the connection's server link. Without that
// callback the result is -1. Callers here take a result above 0 as the id, and treat 0 as a
// failure too, reported as DB_ERR_DBMS.
int db_table_get_xml_id_range(_DB_ConnectionRecord* conn, LONG registration_id,
                              const WCHAR* column_name, LONG count) {
    if (conn == nullptr || column_name == nullptr)
        return ZE_INVALID_POINTER;
    const DB_ServerLink& link = conn->server_link;
    if (link.table_get_xml_id_range == nullptr)
        return -1;
    // The link holds the callback under another type, so the cast must match the real signature
    // exactly; the compiler can't check it.
    auto cb =
        reinterpret_cast<int (*)(void*, LONG, const WCHAR*, LONG)>(link.table_get_xml_id_range);
    return cb(link.server_ctx, registration_id, column_name, count);
}

namespace {

// One XML column an update sets.
struct UpdatedColumn {
    // Index into the stream's columns, defs and values, unlike ordinal, which counts XML columns
    // alone.
    int position;
    const DB_XmlColumnEntry* entry;
    int16_t indicator; // 1 NULL, 2 a document
    // Borrowed from the caller's values and not copied, so the caller's document must stay valid
    // until the update returns. Null when the column is set to NULL.
    const ZE_XMLDOC* doc;
    // Index into the update's mask. It counts the XML columns before this one even when the update
    // leaves them alone: with columns INT, XML, INT, XML, the last has position 3 and ordinal 1.
    int ordinal; // among the row's XML columns
};

// A row the update touches: its row id and its documents before.
struct TouchedRow {
    int32_t row_id;
    // Parallel to the vector of updated columns: doc_ids[k] belongs to columns[k].
    std::vector<int32_t> doc_ids; // 0 for NULL
};

// Reads the row ids and document ids of the rows the update's where clause
// selects, before anything changes.
int touchedRows(_DB_StreamRecord* stream, DB_EditStream* e, void** values, int by_row,
                const std::vector<UpdatedColumn>& columns, std::vector<TouchedRow>* rows) {
    _DB_ConnectionRecord* conn = stream->conn;
    // Without a row-id column a row is known by its documents only.
    std::u16string sql = u"SELECT ";
    // The constant 0 keeps the row id at position 1 in both forms, so the document ids start at
    // position 2 either way. All rows then carry row_id 0, which must not be used to find them.
    sql += e->row_id_column[0] != 0 ? e->row_id_column : u"0";
    for (const UpdatedColumn& c : columns)
        sql += sqlf(",%U", e->columns[c.position].name);
    sql += sqlf(" FROM %U", e->target);
    // The update-row form names its row by the row's last value.
    if (by_row)
        sql += sqlf(" WHERE %U = :row_id", e->row_id_column);
    else if (e->where != nullptr && e->where[0] != 0)
        sql += sqlf(" WHERE (%U)", e->where);
    // The update-row form has one bind of its own and does not use the stream's where parameters.
    const int params = by_row ? 0 : db_stream_parameter_count(stream);
    Stmt st(conn, 1 + params, 1 + static_cast<int>(columns.size()));
    int rc = st.prepare(sql);
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    if (by_row) {
        int32_t id = 0;
        if (values[e->column_count - 1] == nullptr)
            return -65;
        // Copied bytewise, so the value's address needs no particular alignment.
        std::memcpy(&id, values[e->column_count - 1], sizeof id);
        b.i32(":row_id", id);
    } else if (params > 0 && (rc = db_stream_set_parameter_values(stream, &st.sda)) != 0) {
        return rc;
    }
    int32_t rowId = 0;
    // The fetch writes into these vectors by address, so they must not be resized once the defines
    // below are made.
    std::vector<int32_t> ids(columns.size(), 0);
    std::vector<int16_t> inds(columns.size(), 0);
    if (b.rc != 0 || db_sda_define_by_pos(&st.sda, 1, &rowId, 4, oradrv::ext::INT, nullptr, nullptr,
                                          nullptr) != 0)
        return st.failed();
    // Column k is at position k + 2: two XML columns are read from positions 2 and 3.
    for (size_t k = 0; k < columns.size(); ++k)
        if (db_sda_define_by_pos(&st.sda, static_cast<int>(k + 2), &ids[k], 4, oradrv::ext::INT,
                                 &inds[k], nullptr, nullptr) != 0)
            return st.failed();
    rc = db_sda_execute_and_fetch(&st.sda, 1);
    // Oracle's 1405 says that a fetched column was NULL. The row is still a good one, so the loop
    // goes on; stopping there would lose this row and those after it. 1403 is the normal end, also
    // when no row matched at all.
    while (rc == 0 || rc == 1405) {
        TouchedRow r;
        r.row_id = rowId;
        // The indicator decides, not the buffer, since a NULL leaves the buffer as it was. If one
        // row had document 12 and the next has NULL, ids[k] may still read 12, and the -1
        // indicator turns it into 0.
        for (size_t k = 0; k < columns.size(); ++k)
            r.doc_ids.push_back(inds[k] == -1 ? 0 : ids[k]);
        rows->push_back(std::move(r));
        rc = db_sda_fetch(&st.sda, 1);
    }
    return rc == 1403 ? 0 : st.failed();
}

// Sets one row's XML column to a document id (0: NULL); the row named by
// its row id, or without a row-id column by the document it had.
int setRowDocument(_DB_ConnectionRecord* conn, DB_EditStream* e, int position, int32_t row_id,
                   int32_t old_id, int32_t doc_id) {
    // Without a row-id column the same XML column is both set and compared, so every row that had
    // old_id is moved to the new document. That form needs a real old_id, as a NULL column matches
    // no comparison.
    const bool byRow = e->row_id_column[0] != 0;
    Stmt st(conn, 2, 0);
    int rc = st.prepare(sqlf("UPDATE %U SET %U = :xml_id WHERE %U = :row_id", e->target,
                             e->columns[position].name,
                             byRow ? e->row_id_column : e->columns[position].name));
    if (rc != 0)
        return rc;
    DbBinds b(st.sda);
    b.i32(":xml_id", doc_id, true);
    b.i32(":row_id", byRow ? row_id : old_id);
    if (b.rc != 0 || db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT) != 0)
        return st.failed();
    return 0;
}

// A document of an unversioned table's column, deleted when no row refers
// to it any more (its index rows go with it).
int deleteIfUnused(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& column,
                   const std::u16string& business, int32_t doc_id) {
    return deleteOrphans(conn, docTable(column.column_id, W(column.owner)), W(column.column),
                         business, u"", "only", doc_id);
}

// The stream's failure: the connection's error copied when the stream has
// none yet.
int onStream(_DB_StreamRecord* stream, int rc) {
    if (rc != 0 && stream->xerr.zel_error == 0)
        db_copy_dberrno_to_stream(stream->conn, stream);
    return rc;
}

// The documents stored for a row's UPDATE that then failed: each goes again
// (no row refers to it); rc is returned as it is.
int dropFresh(_DB_ConnectionRecord* conn, const std::vector<UpdatedColumn>& columns,
              const std::vector<int32_t>& fresh, const std::u16string& business, int rc) {
    for (size_t k = 0; k < columns.size() && k < fresh.size(); ++k)
        if (fresh[k] > 0)
            deleteIfUnused(conn, *columns[k].entry, business, fresh[k]);
    return rc;
}

} // namespace

// Runs the caller's business UPDATE together with the document work around it. The order matters:
// check and parse all documents, read the touched rows, store documents for a one-row update that
// needs new ids, run business, then replace or delete the old documents by the ids read before.
// When no row was touched and nothing failed, the result is DB_NO_ROWS_UPDATED.
int db_xml_execute_update(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          int by_row, int (*business)(void* context), void* context) {
    if (stream == nullptr || stream->conn == nullptr || stream->edit == nullptr ||
        indicators == nullptr || values == nullptr || business == nullptr)
        return ZE_INVALID_POINTER;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        DB_EditStream* e = stream->edit;
        // The update-row form carries the row id as its last value, which is no column to set:
        // with column_count 3, columns 0 and 1 are looked at and value 2 names the row.
        const int last = by_row ? e->column_count - 1 : e->column_count;
        std::vector<UpdatedColumn> columns;
        for (int i = 0; i < last; ++i) {
            if (e->defs[i].zel_type != ZE_XML_TYPE ||
                (indicators[i] != DB_VALUE_NULL && indicators[i] != DB_VALUE_SET))
                continue;
            // Both the cache entry and the document are looked up for all columns before any
            // statement changes data, so an unknown column or a bad document ends the call with
            // nothing to undo.
            UpdatedColumn c{i, db_xml_cache_find(conn, e->owner, e->table, e->columns[i].name),
                            indicators[i], nullptr, 0};
            for (int j = 0; j < i; ++j)
                if (e->defs[j].zel_type == ZE_XML_TYPE)
                    ++c.ordinal;
            if (c.entry == nullptr)
                return DB_XML_COLUMN_NOT_FOUND;
            if (c.indicator == DB_VALUE_SET) {
                c.doc = static_cast<const ZE_XMLDOC*>(values[i]);
                if (c.doc == nullptr || c.doc->length < 0 ||
                    (c.doc->length > 0 && c.doc->data == nullptr))
                    return ZE_INVALID_PARAM_VALUE;
                // A document that is not well formed changes nothing.
                DB_XmlTagValues parsed{};
                int rc = DB_xml_parse_doc(conn, c.doc->data, c.doc->length, nullptr,
                                          DB_dbms_is_case_sensitive(conn), &parsed, nullptr,
                                          nullptr, nullptr, nullptr);
                // Freed before rc is looked at, so a failed parse gives back what it had collected
                // too.
                DB_xml_free_tag_values(parsed.first, parsed.count);
                if (rc != 0)
                    return onStream(stream, rc);
            }
            columns.push_back(c);
        }
        // With no XML column to set, the business UPDATE runs alone. Its result 1 counts as
        // success and no rows are counted here, so DB_NO_ROWS_UPDATED does not arise from this
        // branch.
        if (columns.empty()) {
            const int rc = business(context);
            return rc == 1 ? 0 : rc;
        }
        // Checked before touchedRows, which would otherwise build a WHERE with an empty column
        // name for this form.
        if (by_row && e->row_id_column[0] == 0)
            return -186;
        std::vector<TouchedRow> rows;
        int rc = touchedRows(stream, e, values, by_row, columns, &rows);
        if (rc != 0)
            return onStream(stream, rc);
        // A row without a document gets one under a new id by its row id.
        if (e->row_id_column[0] == 0)
            for (size_t k = 0; k < columns.size(); ++k)
                for (const TouchedRow& r : rows)
                    if (columns[k].indicator == DB_VALUE_SET && r.doc_ids[k] <= 0)
                        return -186;
        const std::u16string business_table = e->target;
        // The XML columns the business UPDATE sets: every column set to
        // NULL; on the one-row forms also a column whose row had no
        // document and gets one under a new id, drawn and stored first.
        std::vector<int32_t> mask;
        // One entry for each XML column of the stream, set or not, to agree with how ordinal is
        // counted.
        for (int i = 0; i < last; ++i)
            if (e->defs[i].zel_type == ZE_XML_TYPE)
                mask.push_back(0);
        // Parallel to columns: the new id stored ahead of the UPDATE, or 0. It tells the clean-up
        // what to delete and the last loop what is already done.
        std::vector<int32_t> fresh(columns.size(), 0);
        for (size_t k = 0; k < columns.size(); ++k) {
            const UpdatedColumn& c = columns[k];
            if (c.indicator == DB_VALUE_NULL) {
                mask[size_t(c.ordinal)] = 1;
                continue;
            }
            // A row that has a document keeps its id; the content is replaced after the UPDATE and
            // the mask stays 0 for the column. Updates by where clause get their new documents
            // after the UPDATE as well.
            if (!by_row || rows.size() != 1 || rows[0].doc_ids[k] > 0)
                continue;
            const int id =
                db_table_get_xml_id_range(conn, c.entry->registration_id, c.entry->column, 1);
            if (id <= 0)
                return dropFresh(conn, columns, fresh, business_table,
                                 onStream(stream, id < 0 ? id : DB_ERR_DBMS));
            rc = db_xml_store_document(conn, c.entry, id, c.doc->data, c.doc->length);
            if (rc == DB_XML_TAG_CONFLICT) {
                // Conflicting tags: the document is stored and marked.
                onStream(stream, rc);
                rc = 0;
            }
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0, "db_execute_insert_xml Execute Error (%d)\n",
                                 rc);
                return dropFresh(conn, columns, fresh, business_table, onStream(stream, rc));
            }
            // Recorded after the store has succeeded, so dropFresh leaves out an id whose store
            // failed and deletes the ones stored for earlier columns.
            fresh[k] = id;
            // The row's value slot takes the new id for the UPDATE's bind.
            int32_t* slot = static_cast<int32_t*>(db_value_slot(stream, c.position, 0));
            *slot = id;
            stream->values->inds[c.position] = 0;
            stream->values->lens[c.position] = sizeof(int32_t);
            mask[size_t(c.ordinal)] = 1;
        }
        bool masked = false;
        for (int32_t m : mask)
            masked = masked || m != 0;
        // The stream would otherwise keep a pointer into the local mask vector after this function
        // ends. The scope object clears it when business throws, and it is declared after mask, so
        // it is destroyed before the vector is.
        struct MaskScope {
            DB_EditStream* e;
            ~MaskScope() { e->xml_mask = nullptr; }
        } scope{e};
        e->xml_mask = masked && !rows.empty() ? mask.data() : nullptr;
        rc = business(context);
        e->xml_mask = nullptr;
        // A result of 1 is not an error: it becomes DB_NO_ROWS_UPDATED or 0, depending on the rows
        // read beforehand. Any other nonzero result, and the no-rows case, leaves through
        // dropFresh.
        if (rc == 1)
            rc = rows.empty() ? DB_NO_ROWS_UPDATED : 0;
        if (rc != 0)
            return dropFresh(conn, columns, fresh, business_table, rc);
        // Second half, after the rows have changed. Deletes have to wait until here because
        // deleteIfUnused looks for references in the business table, and before the UPDATE the row
        // itself would still hold its document in place.
        for (size_t k = 0; k < columns.size(); ++k) {
            const UpdatedColumn& c = columns[k];
            if (fresh[k] > 0)
                continue; // stored and set with the row
            for (const TouchedRow& r : rows) {
                const int32_t old = r.doc_ids[k];
                if (c.indicator == DB_VALUE_NULL) {
                    // The UPDATE set the column NULL; the document goes
                    // when no row refers to it any more.
                    if (old <= 0)
                        continue;
                    // Rows may share a document. If two of three rows with document 12 were set to
                    // NULL, the third still refers to it and it stays; if all three were, the
                    // first pass deletes it and the later ones find nothing.
                    rc = deleteIfUnused(conn, *c.entry, business_table, old);
                } else if (old > 0) {
                    // The content changes under the same id, so the row's column needs no UPDATE.
                    // Rows outside the where clause that refer to this id see the new content too.
                    rc = db_xml_replace_document(conn, c.entry, old, c.doc->data, c.doc->length);
                } else {
                    // A row of a where clause's set without a document: its
                    // own UPDATE sets only this column.
                    const int id = db_table_get_xml_id_range(conn, c.entry->registration_id,
                                                             c.entry->column, 1);
                    if (id <= 0)
                        return onStream(stream, id < 0 ? id : DB_ERR_DBMS);
                    rc = db_xml_store_document(conn, c.entry, id, c.doc->data, c.doc->length);
                    if (rc == 0 || rc == DB_XML_TAG_CONFLICT) {
                        // The row is pointed at the document after the document is in the table. A
                        // tag conflict does not hold this back, and rc keeps it so that it is
                        // still reported to the stream below.
                        const int set = setRowDocument(conn, e, c.position, r.row_id, old, id);
                        if (set != 0)
                            rc = set;
                    }
                }
                // Conflicting tags: the document is stored and marked.
                if (rc == DB_XML_TAG_CONFLICT) {
                    onStream(stream, rc);
                    rc = 0;
                }
                if (rc != 0) {
                    ZES_print_zelerr(conn->error_log, 0,
                                     "db_execute_update_xml Execute Error (%d)\n", rc);
                    return onStream(stream, rc);
                }
            }
        }
        return rows.empty() ? DB_NO_ROWS_UPDATED : 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Applies one column's new value directly to the given document ids, without reading or updating
// the business table. DB_VALUE_SET replaces each document's content with the same new one; any
// other indicator deletes the documents. At most 100 ids are taken, and ids must not be null when
// count is above 0.
int db_execute_update_xml(_DB_StreamRecord* stream, const int16_t* indicators, void** values,
                          int column, int count, const int32_t* ids) {
    if (stream == nullptr || stream->conn == nullptr || stream->edit == nullptr ||
        indicators == nullptr || values == nullptr || (count > 0 && ids == nullptr))
        return ZE_INVALID_POINTER;
    DB_EditStream* e = stream->edit;
    if (column < 0 || column >= e->column_count || e->defs[column].zel_type != ZE_XML_TYPE ||
        count < 0 || count > 100)
        return ZE_INVALID_PARAM_VALUE;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        const DB_XmlColumnEntry* entry =
            db_xml_cache_find(conn, e->owner, e->table, e->columns[column].name);
        if (entry == nullptr)
            return DB_XML_COLUMN_NOT_FOUND;
        if (indicators[column] != DB_VALUE_SET) {
            // Ids of 0 or less stand for rows without a document and are left out: {7, 0, 9}
            // deletes 7 and 9.
            std::vector<LONG> doomed;
            for (int k = 0; k < count; ++k)
                if (ids[k] > 0)
                    doomed.push_back(ids[k]);
            return onStream(stream, db_xml_delete_documents(conn, entry, doomed.data(),
                                                            static_cast<int>(doomed.size())));
        }
        const ZE_XMLDOC* doc = static_cast<const ZE_XMLDOC*>(values[column]);
        if (doc == nullptr || doc->length < 0 || (doc->length > 0 && doc->data == nullptr))
            return ZE_INVALID_PARAM_VALUE;
        for (int k = 0; k < count; ++k) {
            if (ids[k] <= 0)
                continue;
            int rc = db_xml_replace_document(conn, entry, ids[k], doc->data, doc->length);
            // A tag conflict is noted in the stream and the loop goes on with the next id; any
            // other failure stops it, with the earlier ids already replaced.
            if (rc == DB_XML_TAG_CONFLICT) {
                onStream(stream, rc);
                rc = 0;
            }
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0, "db_execute_update_xml Execute Error (%d)\n",
                                 rc);
                return onStream(stream, rc);
            }
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Deleted rows ----------------------------------------------------------------------------

void db_xml_ids_free(DB_XmlRowIds* ids) {
    if (ids == nullptr)
        return;
    ZES_free(ids->column_ids);
    ZES_free(ids->doc_ids);
    ids->column_ids = nullptr;
    ids->doc_ids = nullptr;
    ids->count = 0;
}

// Reads which documents a row holds, to be called while the row still exists. Once the row is
// deleted, db_xml_delete_row_documents takes the result. On success the caller owns the arrays and
// releases them with db_xml_ids_free; on failure out is left empty. A row that is not found ends
// as an error as well.
int db_xml_fetch_ids(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                     const WCHAR* row_id_column, int32_t row_id, DB_XmlRowIds* out) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr ||
        row_id_column == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    out->count = 0;
    out->column_ids = nullptr;
    out->doc_ids = nullptr;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        int rc = 0;
        std::vector<const DB_XmlColumnEntry*> columns =
            tableColumns(conn, registration->owner, registration->table, &rc);
        if (rc != 0)
            return rc;
        // Success with count 0, which makes the later delete a loop over nothing.
        if (columns.empty())
            return 0;
        const int n = static_cast<int>(columns.size());
        out->column_ids = static_cast<int32_t*>(ZES_malloc(sizeof(int32_t) * size_t(n)));
        out->doc_ids = static_cast<int32_t*>(ZES_malloc(sizeof(int32_t) * size_t(n)));
        if (out->column_ids == nullptr || out->doc_ids == nullptr) {
            db_xml_ids_free(out);
            return DB_ERR_NO_MEMORY;
        }
        // Set after both allocations succeeded, so count does not promise entries that are not
        // there.
        out->count = n;
        std::u16string sql = u"SELECT ";
        for (int k = 0; k < n; ++k) {
            out->column_ids[k] = columns[k]->column_id;
            // -1 stands for no document; the delete skips every id of 0 or less.
            out->doc_ids[k] = -1;
            sql += sqlf(k == 0 ? "%U" : ",%U", columns[k]->column);
        }
        sql += sqlf("%U FROM %U WHERE %U = :row_id", u"", tableName(conn, registration).c_str(),
                    row_id_column);
        Stmt st(conn, 1, n);
        rc = st.prepare(sql);
        std::vector<int16_t> inds(size_t(n), 0);
        DbBinds b(st.sda);
        b.i32(":row_id", row_id);
        // Each column is defined straight into its place in out->doc_ids, so column_ids[k] and
        // doc_ids[k] describe the same column. The loop does not start when the prepare or the
        // bind failed.
        for (int k = 0; rc == 0 && b.rc == 0 && k < n; ++k)
            if (db_sda_define_by_pos(&st.sda, k + 1, &out->doc_ids[k], 4, oradrv::ext::INT,
                                     &inds[size_t(k)], nullptr, nullptr) != 0)
                rc = DB_ERR_DBMS;
        if (rc == 0 && b.rc == 0) {
            const int fetched = db_sda_execute_and_fetch(&st.sda, 1);
            // 1405 means that some column of the row was NULL; the row was read, and its
            // indicators tell which columns those are.
            if (fetched == 0 || fetched == 1405) {
                for (int k = 0; k < n; ++k)
                    if (inds[size_t(k)] == -1)
                        out->doc_ids[k] = -1;
                return 0;
            }
            rc = fetched;
        }
        ZES_print_zelerr(conn->error_log, 0, "db_xml_fetch_ids: Execute/Fetch error %d.\n\n", rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        db_copy_dberrno_to_stream(conn, stream);
        db_xml_ids_free(out);
        return DB_ERR_DBMS;
    } catch (const std::bad_alloc&) {
        db_xml_ids_free(out);
        return DB_ERR_NO_MEMORY;
    }
}

// Must run after the row's DELETE in a state where this connection no longer sees the row;
// otherwise the row's own reference keeps each document. A document that another row refers to
// stays. The first failure ends the loop, leaving later documents in place.
int db_xml_delete_row_documents(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                const DB_XmlRowIds* ids) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr || ids == nullptr)
        return ZE_INVALID_POINTER;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        const std::u16string business = tableName(conn, registration);
        for (int k = 0; k < ids->count; ++k) {
            if (ids->doc_ids[k] <= 0)
                continue;
            const DB_XmlColumnEntry* column = db_xml_cache_find_by_id(conn, ids->column_ids[k]);
            // The id was read earlier, and a column the cache can't find has no known document
            // table, so it is passed over without an error.
            if (column == nullptr)
                continue;
            const int rc = deleteIfUnused(conn, *column, business, ids->doc_ids[k]);
            if (rc != 0)
                return onStream(stream, rc);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Lists the table's XML columns in tableColumns order, which is also the order
// db_xml_delete_version_documents expects its ids in. The array is one allocation that the caller
// frees with ZES_free. A table without XML columns gives 0, count 0 and a null array.
int db_xml_table_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, LONG* count,
                         DB_XmlLoggedColumn** columns) {
    if (conn == nullptr || registration == nullptr || count == nullptr || columns == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *columns = nullptr;
    try {
        int rc = 0;
        const std::vector<const DB_XmlColumnEntry*> entries =
            tableColumns(conn, registration->owner, registration->table, &rc);
        if (rc != 0 || entries.empty())
            return rc;
        auto* out = static_cast<DB_XmlLoggedColumn*>(
            ZES_calloc(entries.size(), sizeof(DB_XmlLoggedColumn)));
        if (out == nullptr)
            return DB_ERR_NO_MEMORY;
        for (size_t k = 0; k < entries.size(); ++k) {
            out[k].column_id = entries[k]->column_id;
            copyText(out[k].column, 33, entries[k]->column);
        }
        *count = static_cast<LONG>(entries.size());
        *columns = out;
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// Vector form of the call above, which also checks conn and registration. The vector is cleared
// first, so it is empty after any failure of that call.
int db_xml_table_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                         std::vector<DB_XmlLoggedColumn>* columns) {
    if (columns == nullptr)
        return ZE_INVALID_POINTER;
    columns->clear();
    LONG count = 0;
    DB_XmlLoggedColumn* list = nullptr;
    const int rc = db_xml_table_columns(conn, registration, &count, &list);
    // The copy may run out of memory, and the list must be freed on that path too, hence the
    // separate try around it.
    try {
        if (rc == 0 && count > 0)
            columns->assign(list, list + count);
    } catch (const std::bad_alloc&) {
        ZES_free(list);
        return DB_ERR_NO_MEMORY;
    }
    ZES_free(list);
    return rc;
}

// Deletes a version's documents for a table with adds. doc_ids holds one id per XML column in
// tableColumns order, with 0 or less for none: {0, 15} skips the first column and tries 15 in the
// second column's document table. The array's length can't be checked here, so it must cover every
// XML column. A null array means there is nothing to delete.
int db_xml_delete_version_documents(_DB_StreamRecord* stream, const ZE_REGINFO* registration,
                                    const LONG* doc_ids) {
    if (stream == nullptr || stream->conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    if (doc_ids == nullptr)
        return 0;
    try {
        _DB_ConnectionRecord* conn = stream->conn;
        int rc = 0;
        const std::vector<const DB_XmlColumnEntry*> columns =
            tableColumns(conn, registration->owner, registration->table, &rc);
        if (rc != 0)
            return onStream(stream, rc);
        const std::u16string business = tableName(conn, registration);
        const std::u16string adds = addsName(registration);
        for (size_t k = 0; k < columns.size(); ++k) {
            if (doc_ids[k] <= 0)
                continue;
            // With both tables checked, document 15 stays while a row of either one still refers
            // to it.
            rc = deleteOrphans(conn, docTable(columns[k]->column_id, W(columns[k]->owner)),
                               W(columns[k]->column), business, adds, "only", doc_ids[k]);
            if (rc != 0)
                return onStream(stream, rc);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- Orphan documents ------------------------------------------------------------------------

int db_xml_delete_orphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int adds,
                          int commit) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    try {
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_xmlcolumns_table_name(conn, table);
        Stmt st(conn, 0, 2);
        int rc = st.prepare(sqlf("SELECT column_id, column_name FROM %U WHERE registration_id = %d",
                                 table, int(registration->id)));
        if (rc != 0)
            return rc;
        int32_t id = 0;
        WCHAR name[33] = {0};
        if (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, nullptr, nullptr, nullptr) !=
                0 ||
            db_sda_define_by_pos(&st.sda, 2, name, sizeof name, oradrv::ext::STR, nullptr, nullptr,
                                 nullptr) != 0)
            return st.failed();
        std::vector<std::pair<int32_t, std::u16string>> columns;
        rc = db_sda_execute_and_fetch(&st.sda, 1);
        bool first = true;
        // The list is read to its end before any delete runs. Each fetch overwrites id and name,
        // so the pair copies the text. 1403 is the expected end, also at once for a table without
        // XML columns; first just picks the log text.
        while (rc == 0) {
            columns.emplace_back(id, name);
            rc = db_sda_fetch(&st.sda, 1);
            first = false;
        }
        if (rc != 1403) {
            ZES_print_zelerr(conn->error_log, 0,
                             first ? "db_xml_delete_orphan_docs Execute/Fetch  error (%d).\n"
                                   : "db_xml_delete_orphan_docs Fetch  error (%d).\n",
                             rc);
            return st.failed();
        }
        const std::u16string business = tableName(conn, registration);
        // An empty name tells deleteOrphans to leave out the second condition.
        const std::u16string adds_table = adds ? addsName(registration) : u"";
        for (const auto& c : columns) {
            const std::u16string doc = docTable(c.first, W(registration->owner));
            rc = deleteOrphans(conn, doc, c.second, business, adds_table, nullptr, 0);
            if (rc != 0) {
                ZES_print_zelerr(conn->error_log, 0,
                                 "db_xml_delete_orphan_docs Execute  error (%d).\nError when "
                                 "deleting orphan xml docs from the %U table.\n",
                                 int(conn->xerr.ext_error), doc.c_str());
                // Returns before the commit, so what was deleted for earlier columns is still
                // uncommitted and the caller decides about it.
                return rc;
            }
        }
        if (commit && !columns.empty())
            db_transaction_commit(conn);
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// The same sweep with the commit requested. Code that must keep its own transaction open should
// call db_xml_delete_orphans with commit 0.
int db_xml_delete_orphan_docs(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              int adds) {
    return db_xml_delete_orphans(conn, registration, adds, 1);
}
