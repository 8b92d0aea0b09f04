// Registry definition writes through the registry_util package, the check
// for a table registered by another instance, and the table locks that keep
// trims, versioned edits and drops apart.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbconn.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbregistry_io.h"
#include "dbs_sequence.h"
#include "dbs_state_block.h"
#include "dbs_tlm.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::STR;
using oradrv::ext::UIN;

namespace {

// Each %U in a block stands for the schema that holds the packages. It is filled in here, so the
// same literal serves whichever instance owns the connection.
std::u16string ownerText(_DB_ConnectionRecord* conn, const char* text) {
    return dbsstate::withOwner(conn, text);
}

// Builds the text handed to executeBlock for a failed call: message("delete_registration") gives
// "Error executing stored procedure zel.registry_util.delete_registration". The "zel." is fixed
// text and does not follow the instance owner.
std::u16string message(const char* procedure) {
    return dbsstate::W(
        (std::string("Error executing stored procedure zel.registry_util.") + procedure).c_str());
}

// A text bound as UTF-16 with NULL for an empty one.
struct TextBind {
    // 160 units and a terminator; set stops at 160 even when it is given a larger room.
    WCHAR value[161];
    // OCI indicator: -1 sends NULL whatever value holds, 0 sends the text.
    int16_t ind;
    // Copies at most room - 1 units and terminates the result; longer text is cut without an
    // error. A room of 32 keeps 31 units. A null pointer and an empty string both end with n = 0,
    // and so both go to the server as NULL.
    void set(const WCHAR* text, int room) {
        int n = 0;
        for (; text != nullptr && text[n] != 0 && n + 1 < room && n < 160; ++n)
            value[n] = text[n];
        value[n] = 0;
        ind = n == 0 ? -1 : 0;
    }
};

// The bind takes the addresses of value and ind, not their contents, so the TextBind has to stay
// alive and in place until the block has been executed. The callers therefore keep it as a local
// of the function that calls executeBlock.
int bindText(DB_SDA_DEF* sda, const char* name, TextBind* t) {
    return db_sda_bind_by_name(sda, name, t->value, sizeof t->value, STR, &t->ind, nullptr);
}

// Writes a registration row (insert or update).
int writeRegistration(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, bool insert) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // The insert block uses ten inputs. The update block uses seven, without table_name, owner and
    // registration_date, so the binds of those three below depend on insert: a name that is absent
    // from the block cannot be bound. Both blocks catch every exception and hand it back in
    // :sql_code and :error_string, so a failed package call shows there and not as a failed
    // statement.
    const char* text =
        insert
            ? "DECLARE registration  %U.registry_util.registration_record_t; BEGIN /* VelZEL "
              "plsql */ registration.registration_id := :registration_id; registration.table_name "
              ":= :table_name; registration.owner := :owner; registration.rowid_column := "
              ":rowid_column; registration.description := :description; "
              "registration.object_flags := :object_flags; registration.registration_date := "
              ":registration_date; registration.config_keyword := :config_keyword; "
              "registration.minimum_id := :minimum_id; registration.imv_view_name := "
              ":imv_view_name; %U.registry_util.insert_registration (registration); :sql_code := "
              "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
              ":error_string := SQLERRM; END;"
            : "DECLARE registration  %U.registry_util.registration_record_t; BEGIN /* VelZEL "
              "plsql */ registration.registration_id := :registration_id; "
              "registration.rowid_column := :rowid_column; registration.description := "
              ":description; registration.object_flags := :object_flags; "
              "registration.config_keyword := :config_keyword; registration.minimum_id := "
              ":minimum_id; registration.imv_view_name := :imv_view_name; "
              "%U.registry_util.update_registration (registration); :sql_code := "
              "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
              ":error_string := SQLERRM; END;";
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    // 10 is the number of inputs of the larger block. The outputs :sql_code and :error_string are
    // neither counted nor bound here; res is passed for the result.
    int rc = dbsstate::prepareBlock(st, ownerText(conn, text), 10, &res);
    if (rc != 0)
        return rc;
    // Local copies, because reg is const and the binds need writable 4-byte variables that last
    // until execution.
    int32_t id = reg->id, flags = reg->flags;
    TextBind table{}, owner{}, rowid{}, description{}, keyword{}, view{};
    table.set(reg->table, 160);
    owner.set(reg->owner, 32);
    // Without the flag the column name is sent as NULL, even if reg still carries a name.
    bool has_rowid = (reg->flags & DB_REG_HAS_ROWID) != 0;
    rowid.set(has_rowid ? reg->rowid_column : u"", 32);
    description.set(reg->description, 64);
    keyword.set(reg->config_keyword, 32);
    view.set(reg->view_name, 160);
    uint32_t minimum = static_cast<uint32_t>(reg->minimum_id);
    // The two writes use different flags: an insert stores minimum_id for a registration with a
    // row-id column, an update for one whose row ids the engine maintains. Otherwise the indicator
    // of -1 stores NULL and the number in minimum is ignored.
    bool minimum_set = insert ? has_rowid : (reg->flags & DB_REG_ROWID_BY_ENGINE) != 0;
    int16_t minimum_ind = minimum_set ? 0 : -1;
    uint32_t date = 0;
    if (insert) {
        // The date comes from the database server's clock, so registrations made from different
        // client machines share one time base.
        LONG now = 0;
        if ((rc = DB_dbms_current_time(conn, &now)) != 0)
            return rc;
        date = static_cast<uint32_t>(now);
    }
    // From here each bind runs only while rc is 0. The first failure skips the rest, and the check
    // after the chain still finds that failure's OCI error in st.sda.
    rc = db_sda_bind_by_name(&st.sda, ":registration_id", &id, 4, INT, nullptr, nullptr);
    if (rc == 0 && insert)
        rc = bindText(&st.sda, ":table_name", &table);
    if (rc == 0 && insert)
        rc = bindText(&st.sda, ":owner", &owner);
    if (rc == 0)
        rc = bindText(&st.sda, ":rowid_column", &rowid);
    if (rc == 0)
        rc = bindText(&st.sda, ":description", &description);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":object_flags", &flags, 4, INT, nullptr, nullptr);
    if (rc == 0 && insert)
        rc = db_sda_bind_by_name(&st.sda, ":registration_date", &date, 4, UIN, nullptr, nullptr);
    if (rc == 0)
        rc = bindText(&st.sda, ":config_keyword", &keyword);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":minimum_id", &minimum, 4, UIN, &minimum_ind, nullptr);
    if (rc == 0)
        rc = bindText(&st.sda, ":imv_view_name", &view);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    rc = dbsstate::executeBlock(st, &res,
                                message(insert ? "insert_registration" : "update_registration"));
    // The stamp gets the same second that was stored as registration_date. rc stays the result of
    // the package call.
    if (rc == 0 && insert) {
        // Other connections re-read the registry when its stamp moves.
        WCHAR name[DB_NAME_OUT_UNITS];
        ZES_wsprintf(name, "%U.TABLE_REGISTRY", conn->instance_owner);
        DBS_table_time_last_modified_set(conn, name, static_cast<int32_t>(date));
    }
    return rc;
}

} // namespace

int DB_sp_registry_def_insert(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    return writeRegistration(conn, reg, true);
}

// Does not send the table name, owner or registration date; a new name goes through
// DB_sp_registry_def_change_table_name.
int DB_sp_registry_def_update(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    return writeRegistration(conn, reg, false);
}

// Works on the registry through the package alone; no statement here touches the registered table
// or its delta tables.
int DB_sp_registry_def_delete(_DB_ConnectionRecord* conn, LONG registration_id) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        ownerText(conn, "BEGIN /* VelZEL plsql */ %U.registry_util.delete_registration("
                        ":registration_id); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN "
                        "OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;"),
        1, &res);
    if (rc != 0)
        return rc;
    // The bind is declared 4 bytes long, so the id is first put into a 32-bit variable, whatever
    // the width of LONG.
    int32_t id = registration_id;
    if (db_sda_bind_by_name(&st.sda, ":registration_id", &id, 4, INT, nullptr, nullptr) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    return dbsstate::executeBlock(st, &res, message("delete_registration"));
}

// Changes the name in the registry, not the table in the database. The name is cut after 159
// units, and an empty one is sent as NULL.
int DB_sp_registry_def_change_table_name(_DB_ConnectionRecord* conn, LONG registration_id,
                                         const WCHAR* new_table_name) {
    if (conn == nullptr || new_table_name == nullptr)
        return ZE_INVALID_POINTER;
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    int rc = dbsstate::prepareBlock(
        st,
        ownerText(conn,
                  "BEGIN /* VelZEL plsql */ %U.registry_util.change_registration_table_name "
                  "(:table_name, :registration_id); :sql_code := %U.zel_util.ZE_SUCCESS; "
                  "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
                  "END;"),
        2, &res);
    if (rc != 0)
        return rc;
    int32_t id = registration_id;
    TextBind table{};
    table.set(new_table_name, 160);
    rc = bindText(&st.sda, ":table_name", &table);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":registration_id", &id, 4, INT, nullptr, nullptr);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    return dbsstate::executeBlock(st, &res, message("change_registration_table_name"));
}

int DB_sp_check_table_registry_conflicts(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                         const WCHAR* table) {
    if (conn == nullptr || owner == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    // registry_conflict_memo keeps the answer per connection: 0 not yet asked, 1 the master is
    // alone and the check is skipped, 2 the package is asked each time. With one row in
    // ZEL.instances the memo becomes 1, with two it becomes 2. A count that cannot be read is
    // taken as "alone", and the error it left is cleared. Other instances skip this test and go to
    // the package.
    if (ZES_wstrcasecmp(conn->instance_owner, u"ZEL") == 0) {
        if (conn->registry_conflict_memo == 0) {
            // The master instance alone in the database: no name can clash.
            uint32_t count = 0;
            int rc = DBS_table_get_row_count(conn, u"ZEL.instances", &count);
            db_clear_zel_error(conn);
            if (rc != 0 || count < 2) {
                conn->registry_conflict_memo = 1;
                return 0;
            }
        } else if (conn->registry_conflict_memo == 1) {
            return 0;
        }
    }
    // Set before the package runs, so later calls skip the row count however this one ends.
    conn->registry_conflict_memo = 2;
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    // Uses W and not ownerText: this package is called in the master schema ZEL from every
    // instance, and the calling instance is passed as :schema_name.
    int rc = dbsstate::prepareBlock(
        st,
        dbsstate::W("BEGIN /* VelZEL plsql */ ZEL.instances_util.check_instance_table_conflicts "
                    "(:table_name,:owner_name,:schema_name); :sql_code := ZEL.zel_util.ZE_SUCCESS; "
                    "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; "
                    "END;"),
        3, &res);
    if (rc != 0)
        return rc;
    TextBind table_b{}, owner_b{}, schema_b{};
    table_b.set(table, 161);
    owner_b.set(owner, 33);
    schema_b.set(conn->instance_owner, 33);
    rc = bindText(&st.sda, ":table_name", &table_b);
    if (rc == 0)
        rc = bindText(&st.sda, ":owner_name", &owner_b);
    if (rc == 0)
        rc = bindText(&st.sda, ":schema_name", &schema_b);
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return DB_ERR_DBMS;
    }
    return dbsstate::executeBlock(
        st, &res,
        dbsstate::W(
            "Error executing stored procedure zel.instances_util.check_instance_table_conflicts"));
}

// ---- Table locks --------------------------------------------------------------------------

namespace {

// The fixed words with the longest mode used here, ROW EXCLUSIVE, take 33 units, so the 64 spare
// units leave room beside a full-length name. Oracle waits for a conflicting lock, as the
// statement has no NOWAIT, and holds the lock until the transaction ends.
int lockTable(_DB_ConnectionRecord* conn, const WCHAR* table, const char* mode) {
    WCHAR sql[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(sql, "LOCK TABLE %U IN %s MODE", table, mode);
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    if (rc == 0)
        return 0;
    ZES_print_zelerr(conn->error_log, 0, "SQL Stmt: <%s>\n", TOASTR(conn, sql, 5));
    // ORA-01031 is a missing privilege; ORA-00942 and ORA-04043 both mean that the object is not
    // there for this user.
    if (rc == 1031)
        return -25;
    if (rc == 942 || rc == 4043)
        return ZE_TABLE_NOEXIST;
    return DB_ERR_DBMS;
}

} // namespace

// ROW EXCLUSIVE is compatible with itself, so many editors can hold it at once, but it conflicts
// with the SHARE lock of db_table_lock_for_trim and with the EXCLUSIVE lock of
// db_table_lock_for_drop. Type 1 turns the locking off.
int db_table_lock_against_trim(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    if (conn->trim_locking_type == 1)
        return 0;
    auto* held = static_cast<ZE_REGINFO*>(conn->trim_locks);
    // A registration that is already listed costs no further statement; entries are matched by id
    // alone.
    for (int32_t i = 0; i < conn->trim_lock_count; ++i)
        if (held[i].id == reg->id)
            return 0;
    WCHAR deletes[DB_NAME_OUT_UNITS];
    db_make_deletes_table_name(reg->id, reg->owner, deletes);
    int rc = lockTable(conn, deletes, "ROW EXCLUSIVE");
    if (rc != 0)
        return rc;
    // The result goes into a variable of its own, because a failed realloc leaves the old block
    // valid and conn->trim_locks must keep pointing at it. The entry is added only after the lock
    // was obtained, so the list names no table whose lock failed.
    auto* grown = static_cast<ZE_REGINFO*>(std::realloc(
        conn->trim_locks, sizeof(ZE_REGINFO) * static_cast<size_t>(conn->trim_lock_count + 1)));
    if (grown == nullptr)
        return DB_ERR_NO_MEMORY;
    grown[conn->trim_lock_count] = *reg;
    conn->trim_locks = grown;
    ++conn->trim_lock_count;
    return 0;
}

int db_table_lock_for_trim(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    // Type 0 counts as 3, which locks only while compress_row_open is set. Type 1 does not lock at
    // all, and any other value locks each time. With type 0 and compress_row_open false the call
    // returns 0 without a statement.
    int type = conn->trim_locking_type == 0 ? 3 : conn->trim_locking_type;
    if (type == 1 || (type == 3 && !conn->compress_row_open))
        return 0;
    WCHAR deletes[DB_NAME_OUT_UNITS];
    db_make_deletes_table_name(reg->id, reg->owner, deletes);
    // SHARE lets other SHARE holders and readers in but keeps out writers from other sessions.
    // This lock is not entered in trim_locks.
    return lockTable(conn, deletes, "SHARE");
}

int db_table_lock_for_drop(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg, int which) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS];
    // 0 is the registered table itself, 1 its adds table, 2 its deletes table. The disable loop in
    // dbregistry_mv.cpp passes 1 and 2 and relies on this numbering.
    switch (which) {
    case 0:
        DB_table_make_name(conn, reg->owner, reg->table, table);
        break;
    case 1:
        db_make_adds_table_name(reg->id, reg->owner, table);
        break;
    case 2:
        db_make_deletes_table_name(reg->id, reg->owner, table);
        break;
    default:
        return ZE_INVALID_PARAM_VALUE; // history tables come with archiving
    }
    return lockTable(conn, table, "EXCLUSIVE");
}
