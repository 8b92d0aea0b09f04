// The release upgrade of the index tables of XML columns (dbxml_io.h).
#include <cstdlib>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbdbtune.h"
#include "dberror.h"
#include "dbname.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zel_schema.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

// Carries out two separate upgrade steps for the XML column tables. The first function collects
// the indexed XML columns and gives each one's index table a string_tag column and an index on it,
// passing over tables that have the column already. The second folds the pair table and the older
// tags table into one table, built under a temporary name and then renamed to the pair table's
// name. Both send their statements through ddl and stop at the first failure they can't go on
// from, returning its code. A null connection gives -65.
int db_update_xml_index_tables(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return -65;
    struct Row {
        std::u16string database, owner, keyword;
        int32_t column_id;
    };
    // The list is complete before the first ALTER, and the statement ends with the inner block, so
    // the query is no longer open while the tables change.
    std::vector<Row> rows;
    {
        WCHAR registry[DB_NAME_OUT_UNITS];
        db_make_registration_table_name(conn, registry);
        Stmt st(conn);
        // Room for 32 characters and the terminator.
        WCHAR database[33], owner[33], keyword[33];
        int32_t id = 0;
        SQLLEN ind[4] = {0};
        // The join finds the owner and keyword of each column, and index_id > 0 leaves out columns
        // without an XML index. The define calls below carry no position, so they must follow the
        // order of the select list.
        int rc = st.prepare(sqlf("SELECT DISTINCT r.database_name, r.owner, r.config_keyword, "
                                 "x.column_id    FROM %U r INNER JOIN %U x ON r.registration_id = "
                                 "x.registration_id    WHERE x.index_id > 0",
                                 registry, columnsTable(conn).c_str()));
        if (rc == 0)
            rc = st.defineText(database, 33, &ind[0]);
        if (rc == 0)
            rc = st.defineText(owner, 33, &ind[1]);
        if (rc == 0)
            rc = st.defineText(keyword, 33, &ind[2]);
        if (rc == 0)
            rc = st.defineInt(&id, &ind[3]);
        if (rc == 0)
            rc = st.execute();
        // A failed step above skips this loop with its code still in rc. The loop otherwise ends
        // on a nonzero fetch, so the end-of-rows code is the one good outcome, also when no column
        // matched. A NULL keyword becomes an empty string, which later means no configuration is
        // read.
        while (rc == 0 && (rc = st.fetch()) == 0)
            rows.push_back({ind[0] == SQL_NULL_DATA ? u"" : database, owner,
                            ind[2] == SQL_NULL_DATA ? u"" : keyword, id});
        if (rc != DB_CLI_END_OF_ROWS)
            return st.failed(rc);
    }
    for (const Row& r : rows) {
        DB_LayerStorageConfig* config = nullptr;
        int rc = 0;
        if (!r.keyword.empty()) {
            config = readConfig(conn, r.keyword.c_str(), &rc);
            // readConfig sets rc to a nonzero code whenever it gives back null, so this return
            // can't pass for success.
            if (config == nullptr)
                return rc;
        }
        // Releases the configuration on each way out of the loop body, the early returns and the
        // continue included. It holds null when there is no keyword, and freeing null does
        // nothing.
        struct FreeConfig {
            DB_LayerStorageConfig* c;
            ~FreeConfig() { freeConfig(c); }
        } freeLater{config};
        WCHAR table[DB_NAME_OUT_UNITS];
        // The name is built for the owner in the row. idxTable would use the connected user and
        // miss tables that belong to others.
        db_make_xmlidx_table_name(r.column_id, nullptr, r.owner.c_str(), table);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        rc = db_table_describe_from_dbms(conn, table, nullptr, &count, &defs, nullptr, nullptr);
        if (rc != 0)
            return rc;
        // This test lets the upgrade be run again, since a second ALTER for the same column would
        // fail. DB2 folds unquoted names to upper case, so string_tag added below is listed as
        // STRING_TAG.
        bool has = false;
        for (int16_t i = 0; i < count; ++i)
            if (ZES_wstrcasecmp(defs[i].column_name, u"STRING_TAG") == 0)
                has = true;
        // The description belongs to this function and is released before the continue below can
        // skip the rest.
        std::free(defs);
        if (has)
            continue;
        std::u16string sql =
            sqlf("ALTER TABLE %U ADD string_tag VARCHAR (%d)", table, DB_XML_VARCHAR_UNITS);
        rc = ddl(conn, sql);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "FAILED to add string_tag column to table %U.\n SQL:%U\n", table,
                             sql.c_str());
            return rc;
        }
        // For column 12 the index is named xmlix12_st.
        sql = sqlf("CREATE INDEX xmlix%d_st ON %U (string_tag) ", r.column_id, table);
        // Without a configuration xmlParam gives an empty string, and the index is created with no
        // extra clause.
        if (xmlParam(config, 6)[0] != 0)
            sql += sqlf(" %U", xmlParam(config, 6));
        rc = ddl(conn, sql);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "FAILED to create string_tag index on table %U.\nSQL:%U\n", table,
                             sql.c_str());
            return rc;
        }
    }
    return 0;
}

// Order matters here: the new table is filled and its numbering set before the pair table is
// dropped, and only then is the name free for the rename. Failures up to that drop return at once,
// except for the two constraint drops, which only log a warning.
int db_migrate_xml_tags(_DB_ConnectionRecord* conn, const char* table_template,
                        const WCHAR* tag_name_type, const WCHAR* storage) {
    if (conn == nullptr || table_template == nullptr || tag_name_type == nullptr)
        return -65;
    ZE_ERRLOG* log = conn->error_log;
    // The pair table (index, tag and the excluded flag) under the name the
    // single tags table takes, and the older tags table.
    const std::u16string pairs = tagsTable(conn);
    WCHAR old_tags[DB_NAME_OUT_UNITS];
    db_make_xmltags_table_name(conn, old_tags);
    const std::u16string indexes = indexesTable(conn);
    const std::u16string temp = pairs + u"_temp";
    // After an interrupted run the constraints may be gone already, so a failure here doesn't end
    // the migration.
    if (ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT xml_indextags_pk", pairs.c_str()), 1) != 0)
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: warning, failed to rename pk on %U.\n",
                         pairs.c_str());
    if (ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT xml_indextags_fk1", pairs.c_str()), 1) != 0)
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: warning, failed to drop fk on %U.\n",
                         pairs.c_str());
    // The template has to take its arguments in this order: table name, tag name type, the integer
    // 64, indexes table. The storage text is appended as it stands, with no blank put in between.
    std::u16string create = sqlf(table_template, temp.c_str(), tag_name_type, 64, indexes.c_str());
    if (storage != nullptr)
        create += storage;
    int rc = ddl(conn, create, 1);
    if (rc == kXmlExists) {
        // Left by a migration that did not end: emptied and filled again.
        rc = ddl(conn, sqlf("DELETE FROM %U", temp.c_str()), 1);
        // 100 is the SQL code for no row found: the leftover table was empty already, which is as
        // good as emptied.
        if (rc == 100)
            rc = 0;
        if (rc != 0) {
            ZES_print_zelerr(log, 1, "db_migrate_xml_tags: failed to truncate %U.\n", temp.c_str());
            return rc;
        }
    } else if (rc != 0) {
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: failed to create %U with SQL '%U'.\n",
                         temp.c_str(), create.c_str());
        return rc;
    }
    // Each pair yields one row holding the tag's own data. A tag shared by indexes 3 and 5 gives
    // two rows with the same tag_id, and a pair whose tag_id has no tag row is left out. Code 100
    // means there was nothing to copy and is accepted.
    rc = ddl(conn,
             sqlf("INSERT INTO %U (index_id, tag_id,tag_name, data_type, tag_alias, description,  "
                  "   is_excluded) SELECT I.index_id,T.tag_id, T.tag_name, T.data_type, "
                  "T.tag_alias,     T.description, I.is_excluded FROM %U I INNER JOIN %U T     ON "
                  "I.tag_id = T.tag_id",
                  temp.c_str(), pairs.c_str(), old_tags),
             1);
    if (rc != 0 && rc != 100)
        return rc;
    // New tags are numbered after the copied ones.
    {
        Stmt st(conn);
        int32_t next = 0;
        SQLLEN ind = 0;
        // With 41 as the highest copied id the result is 42. MAX over an empty table is NULL,
        // which COALESCE turns into 0, so numbering starts at 1.
        rc = st.prepare(sqlf("SELECT COALESCE(MAX(tag_id), 0) + 1 FROM %U", temp.c_str()));
        if (rc == 0)
            rc = st.defineInt(&next, &ind);
        if (rc == 0)
            rc = st.execute();
        if (rc == 0)
            rc = st.fetch();
        if (rc != 0)
            return st.failed(rc);
        // The copied rows brought their own ids, which doesn't move the identity counter. Without
        // the restart new tags could get numbers in use.
        rc = ddl(conn,
                 sqlf("ALTER TABLE %U ALTER COLUMN tag_id RESTART WITH %d", temp.c_str(), next), 1);
        if (rc != 0)
            return rc;
    }
    // A failure has to stop the run, because the rename below needs this name to be free.
    rc = ddl(conn, sqlf("DROP TABLE %U", pairs.c_str()), 1);
    if (rc != 0) {
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: Failed to drop table %U.\n", pairs.c_str());
        return rc;
    }
    // No later step uses the older table, so failing to drop it is only logged.
    if (ddl(conn, sqlf("DROP TABLE %U", old_tags), 1) != 0)
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: Failed to drop table %U.\n", old_tags);
    // The same constraint name is added again after the rename. The result is ignored, so a table
    // without the constraint is no obstacle.
    ddl(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT xml_indextags_fk1", temp.c_str()), 1);
    // RENAME takes its new name without a schema. The text after the last dot is kept, so A.B
    // becomes B, and a name without a dot is returned whole.
    const auto unqualified = [](const std::u16string& name) {
        const size_t dot = name.rfind(u'.');
        return dot == std::u16string::npos ? name : name.substr(dot + 1);
    };
    // The new table's qualified name, renamed to the pair table's name.
    if (ddl(conn, sqlf("RENAME %U TO %U", temp.c_str(), unqualified(pairs).c_str()), 1) != 0)
        ZES_print_zelerr(log, 1, "db_migrate_xml_tags: Failed to rename table %U.\n", temp.c_str());
    // Deleting an index row also deletes its tag rows through this key. The result of this
    // statement is what the function returns.
    rc = ddl(conn,
             sqlf("ALTER TABLE %U ADD CONSTRAINT xml_indextags_fk1 FOREIGN KEY (index_id) "
                  "REFERENCES %U (index_id) ON DELETE CASCADE",
                  pairs.c_str(), indexes.c_str()),
             1);
    if (rc != 0)
        ZES_print_zelerr(log, 1,
                         "db_migrate_xml_tags: Failed to add foreign key constraint to %U.\n",
                         pairs.c_str());
    return rc;
}
