// Table privileges carried over to the XML side tables of a registered
// table (dbxml_io.h).
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dbtable_io.h"
#include "dbxml_io.h"
#include "dbxml_io_int.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using namespace db2xml;

namespace {

// Grants and revokes table privileges on a registered table and, in step, on the document and
// index tables of its XML columns. Both entry points check the registration's database, change the
// user's own table, then read the column ids and repeat the change on the side tables with
// adjusted privilege bits. The bits form a mask, and kXmlWrite joins UPDATE, INSERT and DELETE: 4
// + 8 + 16 = 28. An index table that does not exist is passed over.
enum { kXmlSelect = 2, kXmlUpdate = 4, kXmlInsert = 8, kXmlDelete = 16, kXmlWrite = 0x1c };

// The registration must be of the current database: 0 or -162.
int sameDatabase(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    // An empty database name in the registration matches any connection; otherwise the comparison
    // ignores case.
    if (reg->database[0] == 0 || ZES_wstrcasecmp(reg->database, conn->current_database) == 0)
        return 0;
    conn->xerr.zel_error = -162;
    return -162;
}

// The XML column ids of the registration.
int columnIds(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, std::vector<int32_t>* ids) {
    Stmt st(conn);
    int32_t id = 0;
    SQLLEN ind = 0;
    int rc = st.prepare(sqlf("SELECT column_id from %U WHERE registration_id = %d\n",
                             columnsTable(conn).c_str(), reg->id));
    if (rc == 0)
        rc = st.defineInt(&id, &ind);
    if (rc == 0)
        rc = st.execute();
    // The loop can only end with a nonzero code, and running out of rows is the normal one, turned
    // into 0 below.
    while (rc == 0 && (rc = st.fetch()) == 0)
        ids->push_back(id);
    return rc == DB_CLI_END_OF_ROWS ? 0 : st.failed(rc);
}

} // namespace

int db_xml_grant_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                        int grant_option, const WCHAR* user) {
    if (conn == nullptr || registration == nullptr || user == nullptr)
        return -65;
    int rc = sameDatabase(conn, registration);
    if (rc != 0)
        return rc;
    int mask = privileges & (kXmlSelect | kXmlWrite);
    // Writing needs reading too: a request for UPDATE alone (4) becomes 6 here, and 30 on the side
    // tables once INSERT and DELETE are added.
    if (mask & kXmlWrite)
        mask |= kXmlSelect;
    rc = DB_table_grant_access(conn, userTable(registration).c_str(), mask, grant_option, user);
    std::vector<int32_t> ids;
    if (rc == 0)
        rc = columnIds(conn, registration, &ids);
    // An update of a document inserts and deletes index rows.
    const int side = (mask & kXmlUpdate) ? mask | kXmlInsert | kXmlDelete : mask;
    for (size_t i = 0; i < ids.size() && rc == 0; ++i) {
        rc = DB_table_grant_access(conn, docTable(conn, ids[i]).c_str(), side, grant_option, user);
        if (rc == 0) {
            const int idx = DB_table_grant_access(conn, idxTable(conn, ids[i]).c_str(), side,
                                                  grant_option, user);
            // A column may have no index table. That result counts as success, and its recorded
            // error is cleared so the caller does not find it after a return of 0.
            rc = idx == kXmlMissing ? 0 : idx;
            if (idx == kXmlMissing)
                DB_instance_clear_xerr(conn);
        }
    }
    return rc;
}

int db_xml_revoke_access(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration, int privileges,
                         const WCHAR* user, int held) {
    if (conn == nullptr || registration == nullptr || user == nullptr)
        return -65;
    int rc = sameDatabase(conn, registration);
    if (rc != 0)
        return rc;
    const int mask = privileges & (kXmlSelect | kXmlWrite);
    rc = DB_table_revoke_access(conn, userTable(registration).c_str(), mask, user);
    if (rc != 0)
        return rc;
    // The XML tables: UPDATE takes INSERT and DELETE that the grantee does
    // not hold on the table; INSERT and DELETE stay while it keeps UPDATE.
    const int kept = held & ~mask;
    int side = mask;
    // Example: UPDATE (4) revoked from a user holding 14 leaves kept = 10, so side is 4 | 16 = 20;
    // INSERT stays because the user still has it in its own right.
    if (mask & kXmlUpdate)
        side |= (kXmlInsert | kXmlDelete) & ~kept;
    if (kept & kXmlUpdate)
        side &= ~(kXmlInsert | kXmlDelete);
    // SELECT stays on the side tables while any write privilege is kept, since a grant of a write
    // privilege brings SELECT with it.
    if ((side & kXmlSelect) && (kept & kXmlWrite))
        side &= ~kXmlSelect;
    std::vector<int32_t> ids;
    rc = columnIds(conn, registration, &ids);
    for (size_t i = 0; i < ids.size() && rc == 0 && side != 0; ++i)
        for (const std::u16string& t : {docTable(conn, ids[i]), idxTable(conn, ids[i])}) {
            const int r = db_table_revoke_access(conn, t.c_str(), side, user);
            // A failure on the document table does not skip the index table of the same column;
            // the first failure is the one returned.
            if (r != 0 && r != kXmlMissing && rc == 0)
                rc = r;
        }
    return rc;
}
