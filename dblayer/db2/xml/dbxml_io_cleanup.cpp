// Documents of XML columns that no row version holds any more (dbxml_io.h).
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// The documents of each XML column of the registration that neither the
// table (nor, when multiversioned, its adds table) refers to, deleted
// without a commit; *columns the number of XML columns.
int deleteOrphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int multiversioned,
                  size_t* columns) {
    *columns = 0;
    // A struct local to this function; the list of these outlives the statement that filled it.
    struct Col {
        int32_t id;
        std::u16string name;
    };
    std::vector<Col> cols;
    {
        // The inner block ends this statement before the first DELETE runs, so no cursor on the
        // column records is open while documents are removed.
        Stmt st(conn);
        int32_t id = 0;
        // Room for a name of 32 units and its terminator.
        WCHAR name[33];
        SQLLEN ind[2] = {0};
        int rc = st.prepare(sqlf("SELECT column_id, column_name FROM %U WHERE registration_id = %d",
                                 columnsTable(conn).c_str(), registration->id));
        if (rc == 0)
            rc = st.defineInt(&id, &ind[0]);
        if (rc == 0)
            rc = st.defineText(name, 33, &ind[1]);
        if (rc == 0)
            rc = st.execute();
        while (rc == 0 && (rc = st.fetch()) == 0)
            cols.push_back({id, name});
        // Only a list read to its end is used. Any other code is returned with *columns still 0,
        // so a partial list deletes nothing.
        if (rc != DB_CLI_END_OF_ROWS)
            return st.failed(rc);
    }
    *columns = cols.size();
    const std::u16string table = userTable(registration);
    const std::u16string adds = multiversioned ? addsTable(conn, registration) : u"";
    for (const Col& c : cols) {
        const std::u16string doc = docTable(conn, c.id);
        const WCHAR* col = c.name.c_str();
        // NOT EXISTS compares row by row, so rows whose column is NULL match no document and do
        // not disturb the result. With documents 1, 2 and 3 and a table that holds 1, NULL and 3,
        // document 2 is deleted. When multiversioned is set and the adds table holds 2, it stays.
        const std::u16string sql =
            multiversioned
                ? sqlf("DELETE FROM %U WHERE NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U) "
                       "AND  NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U)",
                       doc.c_str(), col, table.c_str(), table.c_str(), col, doc.c_str(),
                       u"zel_xml_id", col, adds.c_str(), adds.c_str(), col, doc.c_str(),
                       u"zel_xml_id")
                : sqlf("DELETE FROM %U WHERE NOT EXISTS (SELECT %U FROM %U WHERE %U.%U = %U.%U)",
                       doc.c_str(), col, table.c_str(), table.c_str(), col, doc.c_str(),
                       u"zel_xml_id");
        // DB_CLI_NO_ROWS means that the column had no orphans. Any other failure ends the loop,
        // and the documents deleted for earlier columns stay deleted in the open transaction.
        const int rc = ddl(conn, sql, 0);
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            ZES_print_zelerr(conn->error_log, 0, "db_xml_delete_orphan_docs Execute  error (%d).\n",
                             conn->xerr.ext_error);
            ZES_print_zelerr(conn->error_log, 0,
                             "Error when deleting orphan xml docs from the %U table.\n",
                             doc.c_str());
            return rc;
        }
    }
    return 0;
}

} // namespace

// The caller must commit or roll back, also after a failure.
int db_xml_delete_orphan_docs(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                              int multiversioned) {
    if (conn == nullptr || registration == nullptr)
        return -65;
    size_t columns = 0;
    return deleteOrphans(conn, registration, multiversioned, &columns);
}

// The same, committed when asked and the table has XML columns.
int db_xml_delete_orphans(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int adds,
                          int commit) {
    if (conn == nullptr || registration == nullptr)
        return -65;
    size_t columns = 0;
    const int rc = deleteOrphans(conn, registration, adds, &columns);
    // A failed deletion is neither committed nor rolled back here. A failed commit is reported as
    // DB_CLI_ERR_DBMS, whatever code it gave.
    if (rc == 0 && commit != 0 && columns > 0)
        return db_transaction_commit(conn) == 0 ? 0 : DB_CLI_ERR_DBMS;
    return rc;
}
