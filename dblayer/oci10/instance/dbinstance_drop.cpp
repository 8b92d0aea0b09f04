// Dropping a project instance.
#include "dbinstance_drop.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbtrans_io.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum { kBatch = 100, kNameUnits = 160 };

struct Kind {
    const char* selection; // the object type and, for tables, the names that stay
    const char* drop;      // the statement, the quoted name in place of %U
};

const Kind kKinds[] = {
    {" 'TABLE' AND OBJECT_NAME NOT LIKE '%$%'", "DROP TABLE %U CASCADE CONSTRAINTS "},
    {" 'VIEW' ", "DROP VIEW %U "},
    {" 'SEQUENCE' ", "DROP SEQUENCE %U "},
    {" 'LIBRARY' ", "DROP LIBRARY %U "},
    {" 'TYPE' ", "DROP TYPE %U "},
    {" 'PACKAGE' ", "DROP PACKAGE %U "},
};

// A catalogue name as a quoted identifier, so that it names that object
// whatever its case or characters.
std::u16string quoted(const WCHAR* name) {
    std::u16string out = u"\"";
    for (const WCHAR* p = name; *p != 0; ++p) {
        if (*p == u'"')
            out += u'"';
        out += *p;
    }
    return out + u"\"";
}

struct Names {
    WCHAR name[kBatch][kNameUnits];
    int16_t ind[kBatch];
};

// One pass over the objects of a kind, each dropped in turn. A view that
// another view still reads cannot be dropped on this database (where the
// other would be left invalid): with `skip_failures` its failure is counted
// in `failed` (the first failure's code in `first_failure`) and the pass goes
// on, so that a later pass drops it once the view over it is gone.
int dropPass(_DB_ConnectionRecord* conn, const Kind& k, bool skip_failures, int* dropped,
             int* failed, int* first_failure) {
    const std::u16string sql =
        dbadm::sqlf("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_TYPE = %s", k.selection);
    std::unique_ptr<Names> names(new (std::nothrow) Names());
    if (!names)
        return ZE_OUT_OF_SVMEM;
    dbsstate::Stmt scope(conn);
    DB_SDA_DEF& sda = scope.sda;
    sda.ndfn_cols = 1;
    auto dbmsFailure = [&]() {
        dberr(conn, db_sda_oci_error(&sda));
        return ZE_DBMS_ERROR;
    };
    if (db_sda_prepare_stmt(&sda, sql.c_str()) != 0)
        return dbmsFailure();
    if (db_sda_define_array_by_pos(&sda, 1, names->name, sizeof names->name[0], oradrv::ext::STR,
                                   names->ind, nullptr, sizeof names->name[0], nullptr) != 0)
        return dbmsFailure();
    int32_t before = 0;
    for (bool first = true;; first = false) {
        const int rc = first ? db_sda_execute_and_fetch(&sda, kBatch) : db_sda_fetch(&sda, kBatch);
        if (rc != 0 && rc != 1403)
            return dbmsFailure();
        const int32_t total = db_sda_get_rpc(&sda);
        const int32_t fresh = total - before;
        before = total;
        for (int32_t i = 0; i < fresh; ++i) {
            names->name[i][kNameUnits - 1] = 0;
            const std::u16string name = quoted(names->name[i]);
            const int drc = dbadm::ddl(conn, dbadm::sqlf(k.drop, name.c_str()), 1);
            if (drc == 0) {
                ++*dropped;
            } else if (!skip_failures) {
                return drc;
            } else if ((*failed)++ == 0) {
                *first_failure = drc;
            }
        }
        if (rc == 1403 || fresh < kBatch)
            return 0;
    }
}

} // namespace

int S_instance_drop_objects(_DB_ConnectionRecord* conn, int kind) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (kind < DB_DROP_TABLES || kind > DB_DROP_PACKAGES)
        return ZE_INVALID_PARAM_VALUE;
    const Kind& k = kKinds[kind];
    if (kind != DB_DROP_VIEWS) {
        int dropped = 0, failed = 0, first = 0;
        return dropPass(conn, k, false, &dropped, &failed, &first);
    }
    // Views over views: passes while each drops something.
    for (;;) {
        int dropped = 0, failed = 0, first = 0;
        const int rc = dropPass(conn, k, true, &dropped, &failed, &first);
        if (rc != 0)
            return rc;
        if (failed == 0)
            return 0;
        if (dropped == 0)
            return first;
    }
}

int DB_instance_delete_project_instance(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    int32_t registered = 0;
    int rc = dbadm::queryInt(
        conn,
        dbadm::sqlf(
            "SELECT COUNT(*) FROM %U.TABLE_REGISTRY WHERE NOT TABLE_NAME IN ( "
            "'GCDRULES','VLB_ANNOSYMBOLS','VLB_ATTRRULES','VLB_CODEDDOMAINS',  "
            "'VLB_DEFAULTVALUES','VLB_DOMAINS','VLB_EDGECONNRULES','VLB_EXTENSIONDATASETS',  "
            "'VLB_EXTENSIONS','VLB_FEATURECLASSES','VLB_FEATUREDATASET','VLB_FIELDINFO',  "
            "'VLB_GEOMNETWORKS','VLB_HISTORICALMARKERS','VLB_JNCONNRULES','VLB_NETCLASSES',  "
            "'VLB_NETWEIGHTASOCS','VLB_NETWEIGHTS','VLB_NETWORKS','VLB_OBJECTCLASSES',  "
            "'VLB_RANGEDOMAINS','VLB_RASTERCATALOGS','VLB_RELCLASSES','VLB_RELEASE',  "
            "'VLB_RELRULES','VLB_REPLICADATASETS','VLB_REPLICALOG','VLB_REPLICAS',  "
            "'VLB_REPLICASEX','VLB_SPATIALRULES','VLB_STRINGDOMAINS','VLB_SUBTYPES',  "
            "'VLB_TABLES_LAST_MODIFIED','VLB_TOOLBOXES','VLB_TOPOCLASSES',  "
            "'VLB_TOPOLOGIES','VLB_TOPORULES','VLB_USERMETADATA','VLB_VALIDRULES') ",
            conn->instance_owner),
        &registered);
    if (rc == 1403)
        registered = 0;
    else if (rc != 0)
        return ZE_DBMS_ERROR;
    if (registered > 0)
        return DB_ERR_DEPENDENT_OBJECTS;
    for (int kind = DB_DROP_TABLES; kind <= DB_DROP_PACKAGES; ++kind)
        if ((rc = S_instance_drop_objects(conn, kind)) != 0)
            return rc;
    rc = dbadm::ddl(conn,
                    dbadm::sqlf("DELETE FROM %s.INSTANCES WHERE INSTANCE_NAME = '%U' ", "ZEL",
                                dbadm::literal(conn->instance_owner).c_str()),
                    0, 1);
    if (rc != 0) {
        dbadm::engineCodeOf(conn, rc);
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int DB_instance_update_table_stats(...) {
    return ZE_NOT_IMPLEMENTED_YET;
}
