// The XML documents and rasters of a history table: the documents (with
// their index rows) and the rasters that the history's new rows refer to,
// copied from the business table's XML and raster columns into the history
// table's own, when the history is first filled and each time states are
// archived into it. A row version keeps its document and raster ids, so the
// history row reads what the version it records read; a document or raster
// the history holds already is not copied again.
//
// The history's index rows name the tags of the history column's index:
// a tag of the business index is found there by its name.
//
// A LONG RAW value cannot be selected into an insert: the history rows are
// written with a NULL in its place, then the values are read from the
// business versions one at a time and written over the NULLs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbarchive.h"
#include "dbarchive_named.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrascol.h"
#include "dbstate_maint_int.h"
#include "dbstate_select.h"
#include "dbutil.h"
#include "dbxml_int.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

enum { kIndexTemplate = 1, kIndexOwn = 2, kNoDataEnd = 100, kArchiveHistoryColumnsNoData = 1403 };

const char kArchiveHistoryColumnsFarFuture[] = "'9999-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS'";

using dbarchive::NamedValue;
using dbarchive::valuesOf;

// A statement that copies no rows succeeds.
int archiveHistoryColumnsRunNamed(_DB_ConnectionRecord* conn, const std::u16string& sql,
                                  std::vector<NamedValue>& values, const char* failure) {
    return dbarchive::runNamed(conn, sql, values, failure, true);
}

bool indexed(const DB_XmlColumnEntry& e) {
    return db_xmlindex_id(&e.index) != 0 &&
           (e.index.index_type == kIndexTemplate || e.index.index_type == kIndexOwn);
}

// The documents of one XML column, then its index rows.
int copyDocuments(_DB_ConnectionRecord* conn, const DB_XmlColumnEntry& source,
                  const DB_XmlColumnEntry& history, const std::u16string& rows, bool archiving,
                  std::vector<NamedValue>& values) {
    const std::u16string sdoc = dbxml::docTable(source.column_id, dbxml::W(source.owner));
    const std::u16string hdoc = dbxml::docTable(history.column_id, dbxml::W(history.owner));
    const char16_t* id = u"ZEL_XML_ID";
    const std::u16string column = dbxml::W(source.column);
    std::u16string sql =
        archiving
            ? sqlf("INSERT INTO %U (%U,doc_property,xml_doc,xml_doc_val) SELECT           "
                   "%U,doc_property,xml_doc,xml_doc_val FROM %U WHERE %U IN (SELECT %U           "
                   "%U) AND %U NOT IN (SELECT %U FROM %U)",
                   hdoc.c_str(), id, id, sdoc.c_str(), id, column.c_str(), rows.c_str(), id, id,
                   hdoc.c_str())
            : sqlf("INSERT INTO %U (%U,doc_property,xml_doc,xml_doc_val) SELECT       "
                   "%U,doc_property,xml_doc,xml_doc_val FROM %U WHERE %U IN (SELECT %U      "
                   "FROM %U)",
                   hdoc.c_str(), id, id, sdoc.c_str(), id, column.c_str(), rows.c_str());
    int rc = archiveHistoryColumnsRunNamed(
        conn, sql, values,
        archiving ? "DB_registered_table_archive_table: %dError populating xmldoc "
                    "table: %U\n"
                  : "S_populate_history_xmls: %d Error populating xmldoc table. "
                    "SQL: %U\n");
    if (rc != 0 || !indexed(source) || !indexed(history))
        return rc;
    // The index rows of the documents the history holds now and had not
    // indexed, each under the history index's tag of the same name.
    WCHAR tags[DB_NAME_OUT_UNITS];
    db_make_xmlindextags_table_name(conn, tags);
    const std::u16string sidx = dbxml::idxTable(source.column_id, dbxml::W(source.owner));
    const std::u16string hidx = dbxml::idxTable(history.column_id, dbxml::W(history.owner));
    const std::u16string keys = dbxml::idxSequence(history.column_id, dbxml::W(history.owner));
    sql = sqlf("INSERT INTO %U (xml_key_column, %U, tag_id, double_tag, string_tag, text_tag) "
               "SELECT %U.nextval, i.%U, ht.tag_id, i.double_tag, i.string_tag, i.text_tag FROM "
               "%U i INNER JOIN %U st ON st.tag_id = i.tag_id AND st.index_id = %d INNER JOIN %U "
               "ht ON ht.index_id = %d AND ht.tag_name = st.tag_name WHERE i.%U IN (SELECT %U "
               "FROM %U) AND i.%U NOT IN (SELECT %U FROM %U)",
               hidx.c_str(), id, keys.c_str(), id, sidx.c_str(), tags,
               static_cast<int>(db_xmlindex_id(&source.index)), tags,
               static_cast<int>(db_xmlindex_id(&history.index)), id, id, hdoc.c_str(), id, id,
               hidx.c_str());
    return archiveHistoryColumnsRunNamed(
        conn, sql, values,
        archiving ? "DB_registered_table_archive_table: %dError populating xmlidx "
                    "table: %U\n"
                  : "S_populate_history_xmls: %d Error populating xmldix table.  "
                    "SQL: %U\n");
}

// Each XML column of the business table that the history table has too.
int copyXml(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, const ZE_REGINFO* history_reg,
            const std::u16string& rows, bool archiving, std::vector<NamedValue>& values) {
    int rc = 0;
    // Copies of the entries: a look-up may read the cache again.
    std::vector<DB_XmlColumnEntry> sources;
    for (const DB_XmlColumnEntry* e : dbxml::tableColumns(conn, reg->owner, reg->table, &rc))
        sources.push_back(*e);
    if (rc != 0)
        return rc;
    for (const DB_XmlColumnEntry& s : sources) {
        const DB_XmlColumnEntry* h =
            db_xml_cache_find(conn, history_reg->owner, history_reg->table, s.column);
        if (h == nullptr)
            continue;
        const DB_XmlColumnEntry history = *h;
        if ((rc = copyDocuments(conn, s, history, rows, archiving, values)) != 0)
            return rc;
    }
    return 0;
}

} // namespace

int db_archive_copy_history_columns(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                    const ZE_REGINFO* history_reg, const WCHAR* rows,
                                    const _DB_ListSubquery* list, int64_t lineage_name,
                                    int64_t state_id) {
    if (conn == nullptr || reg == nullptr || history_reg == nullptr || rows == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<NamedValue> values = valuesOf(list, lineage_name, state_id);
        int rc = 0;
        if ((history_reg->flags & DB_REG_HAS_XML) != 0 &&
            (rc = copyXml(conn, reg, history_reg, rows, list != nullptr, values)) != 0)
            return rc;
        if ((history_reg->flags & DB_REG_HAS_RASTER) == 0)
            return 0;
        RasterColumnOperation op(conn, nullptr);
        if (list != nullptr)
            return op.updateHistory(reg, history_reg, rows, list);
        _DB_StateSelect select{};
        select.source_state_id = state_id;
        select.source_lineage_name = lineage_name;
        return op.createHistory(reg, history_reg, rows, &select);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Reads the LONG RAW values sql selects with their history row ids, one row
// at a time, in pieces into a buffer that grows as they fill it, and writes
// each over its row's NULL: 0 or the first failure (recorded).
int writeLongRaw(_DB_ConnectionRecord* conn, const std::u16string& sql,
                 std::vector<NamedValue>& values, const WCHAR* history, const WCHAR* column,
                 const WCHAR* history_rowid) {
    dbsstate::Stmt read(conn);
    read.sda.ndfn_cols = 2;
    read.sda.nbnd_cols = static_cast<int>(values.size());
    int32_t rowId = 0;
    int16_t rowInd = 0;
    int rc = db_sda_prepare_stmt(&read.sda, sql.c_str());
    for (NamedValue& v : values) {
        if (rc != 0)
            break;
        if (dbmaint::namesBind(sql, v.name.c_str()))
            rc = db_sda_bind_by_name(&read.sda, v.name.c_str(), v.number, DB_VARNUM_SLOT,
                                     oradrv::ext::VNU, nullptr, nullptr);
    }
    if (rc == 0)
        rc = db_sda_define_by_pos(&read.sda, 1, nullptr, 0, oradrv::ext::LBI, nullptr, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&read.sda, 2, &rowId, 4, oradrv::ext::INT, &rowInd, nullptr,
                                  nullptr);
    if (rc == 0) {
        rc = db_sda_execute_and_fetch(&read.sda, 0);
        if (rc == kNoDataEnd || rc == kArchiveHistoryColumnsNoData)
            rc = 0;
    }
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "S_history_table_insert Error updating history table, Error (%d).\n", rc);
        dberr(conn, db_sda_oci_error(&read.sda));
        return ZE_DBMS_ERROR;
    }
    const std::u16string update =
        sqlf("UPDATE %U SET %U = :1 WHERE %U = :2", history, column, history_rowid);
    return dbmaint::fetchLongRaws(conn, &read.sda, [&](uint8_t* bytes, uint32_t size) -> int {
        if (rowInd == -1)
            return 0; // a NULL value stays
        dbsstate::Stmt write(conn);
        write.sda.nbnd_cols = 2;
        int32_t target = rowId;
        int r = db_sda_prepare_stmt(&write.sda, update.c_str());
        if (r == 0)
            r = db_sda_bind_by_pos(&write.sda, 1, bytes, static_cast<int32_t>(size),
                                   oradrv::ext::LBI, nullptr, nullptr);
        if (r == 0)
            r = db_sda_bind_by_pos(&write.sda, 2, &target, 4, oradrv::ext::INT, nullptr, nullptr);
        if (r == 0)
            r = db_sda_execute_stmt(&write.sda, 1, DB_EXEC_DEFAULT);
        if (r != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_history_table_insert Error updating history table, Error (%d).\n",
                             r);
            dberr(conn, db_sda_oci_error(&write.sda));
            return ZE_DBMS_ERROR;
        }
        return 0;
    });
}

} // namespace

int db_archive_fill_history_long_raw(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                     const ZE_REGINFO* history_reg, const WCHAR* history,
                                     const WCHAR* to_column, const WCHAR* column, const WCHAR* rows,
                                     const _DB_ListSubquery* list, int64_t lineage_name,
                                     int64_t state_id) {
    if (conn == nullptr || reg == nullptr || history_reg == nullptr || history == nullptr ||
        to_column == nullptr || column == nullptr || rows == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<NamedValue> values = valuesOf(list, lineage_name, state_id);
        const WCHAR* id = reg->rowid_column;
        // The versions the history rows record: the state's rows, or the
        // versions the archived states left (the history's current rows of
        // the rows they changed).
        const std::u16string versions = list == nullptr
                                            ? sqlf("SELECT %U, %U FROM %U", id, column, rows)
                                            : sqlf("SELECT a.%U, a.%U %U", id, column, rows);
        const std::u16string sql =
            sqlf("SELECT x.%U, h.%U FROM %U h INNER JOIN (%U) x ON x.%U = h.%U WHERE h.%U = "
                 "TO_DATE(%s)",
                 column, history_reg->rowid_column, history, versions.c_str(), id, id, to_column,
                 kArchiveHistoryColumnsFarFuture);
        return writeLongRaw(conn, sql, values, history, column, history_reg->rowid_column);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
