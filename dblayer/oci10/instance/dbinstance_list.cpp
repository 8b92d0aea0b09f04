#include "dbinstance_list.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinit.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

const char kMasterOwner[] = "ZEL";
const char kFixedStorage[] = "PCTFREE 5 PCTUSED 90 INITRANS 1 STORAGE (FREELISTS 4 INITIAL 40K "
                             "NEXT 40K MINEXTENTS 1 MAXEXTENTS 200 PCTINCREASE 0)";

enum { kScanRows = 100, kNameBytes = 64, kDateBytes = 7 };

} // namespace

// The scan block of a connection: the statement and one array of rows.
struct DB_InstanceScan {
    int32_t open;
    int32_t at_end;
    int32_t rows_left;
    int32_t position;
    int32_t fetched;
    DB_SDA_DEF sda;
    int32_t ids[kScanRows];
    // A name is 32 units; the define leaves room for the terminator.
    WCHAR names[kScanRows][kNameBytes / 2 + 1];
    unsigned char dates[kScanRows][kDateBytes];
    int32_t statuses[kScanRows];
    int16_t name_ind[kScanRows];
    int16_t status_ind[kScanRows];
};

namespace {

void scanClearBuffer(DB_InstanceScan* s) {
    std::memset(s->ids, 0, sizeof s->ids);
    std::memset(s->names, 0, sizeof s->names);
    std::memset(s->dates, 0, sizeof s->dates);
    std::memset(s->statuses, 0, sizeof s->statuses);
    std::memset(s->name_ind, 0, sizeof s->name_ind);
    std::memset(s->status_ind, 0, sizeof s->status_ind);
}

void scanEnd(DB_InstanceScan* s) {
    if (s->open) {
        db_sda_free(&s->sda);
        s->open = 0;
    }
}

// A DBMS failure of the scan: recorded (a failed execute is recorded by the
// statement layer), the scan ended, -51.
int scanFail(_DB_ConnectionRecord* conn, DB_InstanceScan* s, int rc = 1) {
    if (rc > 0)
        dberr(conn, db_sda_oci_error(&s->sda));
    scanEnd(s);
    return -51;
}

struct InstancesBinds {
    int32_t id;
    int32_t status;
    WCHAR name[DB_NAME_UNITS + 1];
    bool with_name;
};

int bindInstances(DB_SDA_DEF* sda, void* ctx) {
    auto* b = static_cast<InstancesBinds*>(ctx);
    int bad = 0;
    if (b->with_name) {
        bad |= db_sda_bind_by_name(sda, ":instance_name", b->name, sizeof b->name, oradrv::ext::STR,
                                   nullptr, nullptr);
        bad |= db_sda_bind_by_name(sda, ":status", &b->status, sizeof b->status, oradrv::ext::INT,
                                   nullptr, nullptr);
    }
    bad |= db_sda_bind_by_name(sda, ":instance_id", &b->id, sizeof b->id, oradrv::ext::INT, nullptr,
                               nullptr);
    return bad;
}

// Runs one instances_util call block; the package's failure becomes the
// extended error and its engine code.
int callInstancesUtil(_DB_ConnectionRecord* conn, const std::u16string& sql, InstancesBinds& b,
                      const char* procedure) {
    dbadm::BlockResult result;
    int rc = dbadm::callBlock(conn, sql, b.with_name ? 3 : 1, bindInstances, &b, result);
    if (rc != 0 || result.sql_code == 0)
        return rc;
    return dbadm::packageError(
        conn, result, true,
        sqlf("Error executing stored procedure %s.instances_util.%s", kMasterOwner, procedure));
}

} // namespace

int DB_instance_instances_table_exists(_DB_ConnectionRecord* conn) {
    std::u16string table = sqlf("%s.instances", kMasterOwner);
    int rc = S_instance_table_exists(conn, u"time_last_modified", table.c_str());
    if (rc == -38)
        return dbadm::ddl(
            conn,
            sqlf("ALTER TABLE %s.INSTANCES ADD time_last_modified DATE DEFAULT SYSDATE",
                 kMasterOwner),
            1);
    return rc;
}

int DB_instance_instances_table_create(_DB_ConnectionRecord* conn,
                                       const _DB_SystemStorageConfig* storage) {
    std::u16string clause = dbadm::clause(storage, dbadm::kBStorage, kFixedStorage);
    // A table that exists already does not stop the call: the sequence's
    // creation decides.
    dbadm::ddl(conn,
               sqlf("CREATE TABLE instances (instance_id INTEGER NOT NULL UNIQUE, instance_name "
                    "NVARCHAR2(32) NOT NULL, creation_date DATE NOT NULL, status INTEGER, "
                    "time_last_modified DATE DEFAULT SYSDATE, CONSTRAINT instances_pk PRIMARY "
                    "KEY (instance_name)) %U",
                    clause.c_str()),
               0);
    std::u16string sequence = sqlf("%U.%s", conn->instance_owner, "INSTANCE_ID_GENERATOR");
    int rc = DBS_sequence_create(conn, sequence.c_str(), 1, 1, 2147483647u, 0, 1);
    if (rc != 0 && rc != -901)
        return rc;
    return dbadm::ddl(conn, u"GRANT SELECT, UPDATE ,INSERT, DELETE ON instances TO PUBLIC", 1, 1);
}

int DB_instance_set_schema_name(_DB_ConnectionRecord* conn, const WCHAR* name) {
    std::memset(conn->instance_owner, 0, sizeof conn->instance_owner);
    if (!name || !*name)
        ZES_WCharsFromAChars(conn->instance_owner, kMasterOwner, -1);
    else
        ZES_wstrncpy(conn->instance_owner, name, DB_NAME_UNITS);
    conn->instance_owner[DB_NAME_UNITS] = 0;
    UPPERCASE(conn, conn->instance_owner, DB_NAME_UNITS + 1);
    return 0;
}

int DB_instance_get_schema_name(_DB_ConnectionRecord* conn, WCHAR* name) {
    ZES_wstrcpy(name, conn->instance_owner);
    return 0;
}

void DB_instance_scan_free(_DB_ConnectionRecord* conn) {
    if (!conn->instance_scan)
        return;
    scanEnd(conn->instance_scan);
    std::free(conn->instance_scan);
    conn->instance_scan = nullptr;
}

int DB_instance_scan(_DB_ConnectionRecord* conn, int mode, const WCHAR* where,
                     ZE_INSTANCEINFO* row) {
    DB_InstanceScan* s = conn->instance_scan;
    if (mode == DB_SCAN_END) {
        if (s)
            scanEnd(s);
        return 0;
    }
    if (mode == DB_SCAN_START) {
        if (s && s->open) {
            scanEnd(s);
            scanClearBuffer(s);
        } else if (!s) {
            s = static_cast<DB_InstanceScan*>(std::calloc(1, sizeof(DB_InstanceScan)));
            if (!s)
                return -12;
            conn->instance_scan = s;
        }
        db_sda_init(conn, &s->sda);
        s->sda.ndfn_cols = 4;
        std::u16string sql = sqlf(
            "SELECT instance_id,UPPER(instance_name),creation_date,status FROM   %s.instances ",
            kMasterOwner);
        if (where && *where)
            sql = sqlf("%U WHERE %U ", sql.c_str(), where);
        sql += u" ORDER BY instance_id";
        int rc = db_sda_prepare_stmt(&s->sda, sql.c_str());
        if (rc != 0) {
            db_sda_free(&s->sda);
            std::free(s);
            conn->instance_scan = nullptr;
            return rc;
        }
        if (db_sda_define_array_by_pos(&s->sda, 1, s->ids, sizeof(int32_t), 3, nullptr, nullptr,
                                       sizeof(int32_t), nullptr) != 0 ||
            db_sda_define_array_by_pos(&s->sda, 2, s->names, sizeof s->names[0], 5, s->name_ind,
                                       nullptr, sizeof s->names[0], nullptr) != 0 ||
            db_sda_define_array_by_pos(&s->sda, 3, s->dates, kDateBytes, 12, nullptr, nullptr,
                                       kDateBytes, nullptr) != 0 ||
            db_sda_define_array_by_pos(&s->sda, 4, s->statuses, sizeof(int32_t), 3, s->status_ind,
                                       nullptr, sizeof(int32_t), nullptr) != 0) {
            s->open = 1;
            return scanFail(conn, s);
        }
        s->open = 1;
        s->at_end = 0;
        rc = db_sda_execute_and_fetch(&s->sda, kScanRows);
        if (rc == 1403)
            s->at_end = 1;
        else if (rc != 0 && rc != 1406)
            return scanFail(conn, s, rc);
        s->fetched = db_sda_get_rpc(&s->sda);
        s->rows_left = s->fetched;
        s->position = 0;
    } else if (mode != DB_SCAN_NEXT) {
        return -66;
    }

    if (!s || !s->open)
        return -14;
    if (s->rows_left == 0 && !s->at_end) {
        scanClearBuffer(s);
        int rc = db_sda_fetch(&s->sda, kScanRows);
        if (rc == 1403)
            s->at_end = 1;
        else if (rc != 0 && rc != 1406)
            return scanFail(conn, s);
        int total = db_sda_get_rpc(&s->sda);
        s->rows_left = total - s->fetched;
        s->fetched = total;
        s->position = 0;
    }
    if (s->rows_left <= 0 && s->at_end) {
        scanEnd(s);
        return -4;
    }
    std::memset(row, 0, sizeof *row);
    std::memcpy(row->tag, "InS", 4);
    const int p = s->position;
    row->id = s->ids[p];
    ZES_wstrncpy(row->name, s->names[p], 32);
    ZES_wstrncpy(row->owner, s->names[p], 32);
    ZES_WCharsFromAChars(row->database, "zel", -1);
    row->creation_date = dbadm::dateToSeconds(s->dates[p]);
    row->status = s->status_ind[p] == -1 ? 0 : s->statuses[p];
    s->position++;
    s->rows_left--;
    return 0;
}

int DB_instance_instancename_exists(_DB_ConnectionRecord* conn) {
    // The owner comes from outside: its quotes are doubled in the literal.
    std::u16string where =
        sqlf(" INSTANCE_NAME='%U' ", dbadm::literal(conn->instance_owner).c_str());
    ZE_INSTANCEINFO row;
    int rc = DB_instance_scan(conn, DB_SCAN_START, where.c_str(), &row);
    DB_instance_scan(conn, DB_SCAN_END, nullptr, nullptr);
    return rc == 0 ? 1 : 0;
}

int DB_check_user_schema(_DB_ConnectionRecord* conn) {
    db_clear_zel_error(conn);
    std::u16string sql =
        sqlf("SELECT COUNT(*) FROM  %s.instances WHERE UPPER(INSTANCE_NAME)=UPPER('%U')",
             kMasterOwner, dbadm::literal(conn->instance_owner).c_str());
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 1;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    int32_t count = 0;
    int16_t ind = 0;
    if (db_sda_define_by_pos(&sda, 1, &count, sizeof count, 3, &ind, nullptr, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc != 0 && rc != 24347 && rc != 1403) {
        db_sda_free(&sda);
        return rc < 0 ? rc : -51;
    }
    db_sda_free(&sda);
    if (ind == -1)
        count = 0;
    return count > 0 ? -417 : 0;
}

int DB_sp_instances_def_insert(_DB_ConnectionRecord* conn) {
    std::u16string sql =
        sqlf("BEGIN /* VelZEL plsql */ %s.instances_util.insert_instances "
             "(:instance_id,:instance_name,:status); :sql_code := %s.zel_util.ZE_SUCCESS; "
             "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
             kMasterOwner, kMasterOwner);
    int32_t id = 0;
    if (!dbadm::ownerIsZel(conn)) {
        std::u16string sequence = sqlf("%s.%s", kMasterOwner, "INSTANCE_ID_GENERATOR");
        uint32_t next = 0;
        if (DBS_sequence_get_nextval(conn, sequence.c_str(), &next) != 0)
            return -1;
        id = static_cast<int32_t>(next);
    }
    InstancesBinds b{};
    b.id = id;
    b.status = 1;
    b.with_name = true;
    ZES_wstrncpy(b.name, conn->instance_owner, DB_NAME_UNITS);
    return callInstancesUtil(conn, sql, b, "insert_instances");
}

int DB_sp_instances_def_delete(_DB_ConnectionRecord* conn, int32_t instance_id) {
    std::u16string sql =
        sqlf("BEGIN /* VelZEL plsql */ %s.instances_util.delete_instances(:instance_id); "
             ":sql_code := %s.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
             "SQLCODE; :error_string := SQLERRM; END;",
             kMasterOwner, kMasterOwner);
    InstancesBinds b{};
    b.id = instance_id;
    return callInstancesUtil(conn, sql, b, "delete_instances");
}

int DB_instance_get_instances_count(_DB_ConnectionRecord* conn, int32_t* count) {
    std::u16string table = sqlf("%s.INSTANCES", kMasterOwner);
    uint32_t n = 0;
    int rc = DBS_table_get_row_count(conn, table.c_str(), &n);
    *count = static_cast<int32_t>(n);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0, "DBMS error code: %d\n%U\n%U\n", conn->xerr.ext_error,
                         conn->xerr.err_msg1, conn->xerr.err_msg2);
    return rc;
}
