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

int db_update_xml_index_tables(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return -65;
    struct Row {
        std::u16string database, owner, keyword;
        int32_t column_id;
    };
    std::vector<Row> rows;
    {
        WCHAR registry[DB_NAME_OUT_UNITS];
        db_make_registration_table_name(conn, registry);
        Stmt st(conn);
        WCHAR database[33], owner[33], keyword[33];
        int32_t id = 0;
        SQLLEN ind[4] = {0};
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
            if (config == nullptr)
                return rc;
        }
        struct FreeConfig {
            DB_LayerStorageConfig* c;
            ~FreeConfig() { freeConfig(c); }
        } freeLater{config};
        WCHAR table[DB_NAME_OUT_UNITS];
        db_make_xmlidx_table_name(r.column_id, nullptr, r.owner.c_str(), table);
        int16_t count = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        rc = db_table_describe_from_dbms(conn, table, nullptr, &count, &defs, nullptr, nullptr);
        if (rc != 0)
            return rc;
        bool has = false;
        for (int16_t i = 0; i < count; ++i)
            if (ZES_wstrcasecmp(defs[i].column_name, u"STRING_TAG") == 0)
                has = true;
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
        sql = sqlf("CREATE INDEX xmlix%d_st ON %U (string_tag) ", r.column_id, table);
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
