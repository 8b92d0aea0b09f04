// History archiving: the XML documents of the versions copied into the
// history's XML columns (dbarchive_stamp.h).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbarchive.h"
#include "dbarchive_stamp.h"
#include "dbcatalog_cache.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbname.h"
#include "dbregistry_io_mv.h"
#include "dbsqltext.h"
#include "dbxml_io.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;

namespace db2arch {

int copyRows(_DB_ConnectionRecord* conn, const std::u16string& sql,
             const std::vector<int64_t>& values, const char* who, const char* what) {
    size_t markers = 0;
    for (char16_t ch : sql)
        markers += ch == u'?' ? 1 : 0;
    // The modulo below would divide by zero on an empty vector. A statement without markers may
    // come with no values, as the index row copy does.
    if (markers > 0 && values.empty())
        return ZE_INVALID_POINTER;
    std::vector<int64_t> bound;
    bound.reserve(markers);
    // With nine markers and six values, markers seven to nine take the first three values again.
    // The vector is complete before the first bind, so the bound addresses do not move.
    for (size_t i = 0; i < markers; ++i)
        bound.push_back(values[i % values.size()]);
    std::vector<SQLLEN> ind(bound.size(), 0);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (size_t i = 0; rc == 0 && i < bound.size(); ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_SBIGINT, SQL_BIGINT, 0, &bound[i], 0, &ind[i]);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // No row to copy is the usual case when the history already holds everything.
    if (rc == DB_CLI_NO_ROWS || rc == DB_CLI_END_OF_ROWS)
        rc = 0;
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 1, "%s: %d Error populating %s table. SQL: %U\n", who, rc,
                         what, sql.c_str());
        // The error is taken from the statement before it is freed.
        db_cli_set_xerr(conn, &def);
    }
    db_cli_free(&def);
    return rc;
}

// Goes through the XML columns of the history and copies, for each, the documents first and then
// the index rows. The order matters: the index statement picks its rows by the ids found in the
// history's document table.
int copyHistoryXmls(_DB_ConnectionRecord* conn, const ZE_REGINFO& archiving,
                    const ZE_REGINFO& history, const WCHAR* source,
                    const std::vector<int64_t>& values) {
    int32_t count = 0;
    const DB_XmlCacheEntry** entries = nullptr;
    int rc = db_xml_cache_table(conn, &history, &count, &entries);
    if (rc != 0)
        return rc;
    // The columns' ids and indexes first: the cache may be read again.
    struct Column {
        std::u16string name;
        int32_t history_id, history_index;
    };
    std::vector<Column> columns;
    for (int32_t i = 0; i < count; ++i)
        columns.push_back({entries[i]->column, entries[i]->column_id, entries[i]->index_id});
    // Frees the array alone; what the loop below needs has been copied into columns.
    std::free(entries);
    WCHAR archiving_table[DB_NAME_OUT_UNITS];
    regmv::fullName(archiving, archiving_table);
    const WCHAR* adb = archiving.database[0] != 0 ? archiving.database : nullptr;
    const WCHAR* hdb = history.database[0] != 0 ? history.database : nullptr;
    for (const Column& c : columns) {
        const DB_XmlCacheEntry* a = nullptr;
        // The two sides are matched by column name, so the archiving table needs an XML column of
        // the same name for each one in the history.
        rc = db_xml_cache_get_named(conn, archiving_table, c.name.c_str(), &a, nullptr);
        if (rc != 0)
            return rc;
        // Taken out at once, since the entry belongs to the cache and the next look-up may change
        // it.
        const int32_t archiving_id = a->column_id, archiving_index = a->index_id;
        WCHAR adoc[DB_NAME_OUT_UNITS], hdoc[DB_NAME_OUT_UNITS], aidx[DB_NAME_OUT_UNITS],
            hidx[DB_NAME_OUT_UNITS];
        // Document and index tables are named after the column id, which differs between the two
        // sides.
        db_make_xmldoc_table_name(archiving_id, adb, archiving.owner, adoc);
        db_make_xmldoc_table_name(c.history_id, hdb, history.owner, hdoc);
        db_make_xmlidx_table_name(archiving_id, adb, archiving.owner, aidx);
        db_make_xmlidx_table_name(c.history_id, hdb, history.owner, hidx);
        // The documents of the versions the source selects that the history
        // does not hold yet.
        const std::u16string ad = adoc, hd = hdoc;
        // The source's markers are the only ones in this statement, so the values line up with
        // them. Documents already present are skipped, which lets versions share a document and
        // the copy be repeated.
        rc = copyRows(conn,
                      u"INSERT INTO " + hd +
                          u" (zel_xml_id,doc_property,xml_doc,xml_doc_val) SELECT "
                          u"zel_xml_id,doc_property,xml_doc,xml_doc_val FROM " +
                          ad + u" WHERE zel_xml_id IN (SELECT " + c.name + u" " + source +
                          u") AND zel_xml_id NOT IN (SELECT zel_xml_id FROM " + hd + u")",
                      values, "S_update_history_xmls", "xmldoc");
        if (rc != 0)
            return rc;
        // Their index rows, when the history's column has an index: each
        // row under the history index's tag of the same name (the history's
        // own index has tags of its own; a shared template keeps them).
        if (c.history_index > 0) {
            WCHAR tags[DB_NAME_OUT_UNITS];
            db_make_xmlindextags_table_name(conn, tags);
            const std::u16string t = tags;
            // Tag ids belong to one index, so they are translated through the tag name. If a tag
            // has id 3 in the archiving index and the same name has id 9 in the history's, the row
            // goes in with 9. A tag name that the history's index lacks finds no partner and its
            // rows are dropped. The last condition leaves out documents that already have index
            // rows.
            const std::u16string sql = dbsql::sqlf(
                "INSERT INTO %U (zel_xml_id, tag_id, double_tag, string_tag, text_tag) SELECT "
                "i.zel_xml_id, ht.tag_id, i.double_tag, i.string_tag, i.text_tag FROM %U i, %U "
                "at, %U ht WHERE at.index_id = %d AND at.tag_id = i.tag_id AND ht.index_id = %d "
                "AND ht.tag_name = at.tag_name AND i.zel_xml_id IN (SELECT zel_xml_id FROM %U) AND "
                "i.zel_xml_id NOT IN (SELECT zel_xml_id FROM %U)",
                hidx, aidx, tags, tags, static_cast<int>(archiving_index),
                static_cast<int>(c.history_index), hdoc, hidx);
            // The index ids are written into the text as numbers, so there are no markers and no
            // values.
            rc = copyRows(conn, sql, {}, "S_update_history_xmls", "xmlidx");
            if (rc != 0)
                return rc;
        }
    }
    return 0;
}

} // namespace db2arch
