// The versioning referential constraints as an instance open reads them.
#include "dbversion_constraints.h"

#include <cstring>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// The two table and constraint names are compared as they stand with the ALL_CONSTRAINTS columns,
// where Oracle keeps unquoted names in upper case; in lower case they would match no row.
const WCHAR kStatesTable[] = u"STATES";
const WCHAR kStatesConstraint[] = u"STATES_FK";
const WCHAR kFlagProcedure[] = u"ZEL_FLAG_DELTA_RI_ENABLED";

// Copies a bind value (at most 30 characters, 60 bytes) into its buffer,
// without surrounding quotes when asked; returns the bound length in bytes.
uint16_t bindValue(WCHAR (&out)[DB_VC_NAME_UNITS], const WCHAR* value, bool unquote) {
    // A null value becomes an empty bind of length 0. With unquote, "GIS" in its quotes has n = 5,
    // so the copy starts one character in and takes 3 characters, 6 bytes. A lone quote mark
    // stays, since n must be at least 2.
    size_t n = value != nullptr ? ZES_wstrlen(value) : 0;
    const WCHAR* from = value;
    if (unquote && n >= 2 && value[0] == u'"' && value[n - 1] == u'"') {
        ++from;
        n -= 2;
    }
    // The cut to 30 characters comes after the unquoting, so a 32-character quoted name still fits
    // whole.
    if (n > DB_VC_NAME_UNITS - 1)
        n = DB_VC_NAME_UNITS - 1;
    if (n > 0)
        std::memcpy(out, from, n * sizeof(WCHAR));
    out[n] = 0;
    return static_cast<uint16_t>(n * sizeof(WCHAR));
}

// The error is read from the statement before the free. Clearing exists_prepared makes the next
// test prepare again and keeps db_version_constraints_free from freeing the statement twice.
int existenceFailure(DB_VersionConstraints* c) {
    dberr(c->conn, db_sda_oci_error(&c->exists_sda));
    db_sda_free(&c->exists_sda);
    c->exists_prepared = 0;
    return ZE_DBMS_ERROR;
}

} // namespace

int S_constraint_exists(DB_VersionConstraints* c, const WCHAR* owner, const WCHAR* table,
                        const WCHAR* constraint) {
    if (c == nullptr || c->conn == nullptr || owner == nullptr || table == nullptr ||
        constraint == nullptr)
        return ZE_INVALID_POINTER;
    // Prepare and defines happen once per context. The defines point into the context's status and
    // validated buffers, so it must stay at the same address while the statement is prepared.
    if (!c->exists_prepared) {
        db_sda_init(c->conn, &c->exists_sda);
        c->exists_sda.nbnd_cols = 3;
        c->exists_sda.ndfn_cols = 2;
        int rc = db_sda_prepare_stmt(&c->exists_sda,
                                     u"SELECT status,validated FROM   all_constraints WHERE  "
                                     u"owner = :table_owner AND constraint_name = "
                                     u":constraint_name AND table_name = :table_name");
        if (rc != 0) {
            dberr(c->conn, db_sda_oci_error(&c->exists_sda));
            db_sda_free(&c->exists_sda);
            return rc;
        }
        // Set only after a good prepare; a failure in the defines below resets it through
        // existenceFailure.
        c->exists_prepared = 1;
        if (db_sda_define_by_pos(&c->exists_sda, 1, c->status, sizeof c->status, oradrv::ext::STR,
                                 nullptr, nullptr, nullptr) != 0 ||
            db_sda_define_by_pos(&c->exists_sda, 2, c->validated, sizeof c->validated,
                                 oradrv::ext::STR, nullptr, nullptr, nullptr) != 0)
            return existenceFailure(c);
    }
    // Only the owner is unquoted. The lengths are locals whose addresses go into the binds, so the
    // binds are made again on each call, before the execute.
    uint16_t owner_len = bindValue(c->owner, owner, true);
    uint16_t table_len = bindValue(c->table, table, false);
    uint16_t constraint_len = bindValue(c->constraint, constraint, false);
    if (db_sda_bind_by_name(&c->exists_sda, ":table_owner", c->owner, sizeof c->owner,
                            oradrv::ext::CHR, nullptr, &owner_len) != 0 ||
        db_sda_bind_by_name(&c->exists_sda, ":constraint_name", c->constraint, sizeof c->constraint,
                            oradrv::ext::CHR, nullptr, &constraint_len) != 0 ||
        db_sda_bind_by_name(&c->exists_sda, ":table_name", c->table, sizeof c->table,
                            oradrv::ext::CHR, nullptr, &table_len) != 0)
        return existenceFailure(c);
    // The buffers are shared by all tests of this context, so the previous row's texts are cleared
    // first.
    c->status[0] = 0;
    c->validated[0] = 0;
    const int rc = db_sda_execute_and_fetch(&c->exists_sda, 1);
    // ORA-1403, no row found, is an answer and not a failure: the statement stays prepared for the
    // next test.
    if (rc == 1403)
        return DB_VC_CONSTRAINT_MISSING;
    if (rc != 0)
        return existenceFailure(c);
    // The last unit of each buffer is forced to zero. "NOT VALIDATED" has 13 characters and so
    // fills validated[0] to [12].
    c->status[9] = 0;
    c->validated[13] = 0;
    // Either text is enough: a constraint that is ENABLED but NOT VALIDATED also gives -5552.
    if (ZES_wstrcasecmp(c->status, u"DISABLED") == 0 ||
        ZES_wstrcasecmp(c->validated, u"NOT VALIDATED") == 0)
        return DB_VC_CONSTRAINT_DISABLED;
    return 0;
}

int S_states_constraint_exist(DB_VersionConstraints* c) {
    if (c == nullptr || c->conn == nullptr)
        return ZE_INVALID_POINTER;
    return S_constraint_exists(c, c->conn->instance_owner, kStatesTable, kStatesConstraint);
}

int S_get_version_constraints_flag(DB_VersionConstraints* c, const WCHAR* procedure,
                                   int32_t* value) {
    if (c == nullptr || c->conn == nullptr || procedure == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = c->conn;
    WCHAR sql[160];
    // Owner and procedure are written into the text because identifiers cannot be binds; only the
    // flag is bound, and the procedure fills it.
    ZES_wsprintf(sql, 160, "BEGIN /* VelZEL plsql */ %U.%U (:flag_value); END;",
                 conn->instance_owner, procedure);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    // A call of a procedure that does not exist does not compile (ORA-6550).
    auto failed = [&]() {
        const DB_OCI_ERROR e = db_sda_oci_error(&sda);
        const int result =
            e.code == 6550 ? static_cast<int>(DB_VC_NO_FLAG_PROCEDURE) : ZE_DBMS_ERROR;
        // A missing procedure is reported by its code alone; other errors are put on the
        // connection, before the free.
        if (result == ZE_DBMS_ERROR)
            dberr(conn, e);
        db_sda_free(&sda);
        return result;
    };
    int rc = db_sda_prepare_stmt(&sda, sql);
    if (rc != 0)
        return failed();
    // The procedure writes to this local, so the caller's *value is unchanged when a step fails.
    int32_t flag = 0;
    rc = db_sda_bind_by_name(&sda, ":flag_value", &flag, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0)
        return failed();
    db_sda_free(&sda);
    *value = flag;
    return 0;
}

// The constraint is tested first, and the flag procedure is called only when it is in force. With
// STATES_FK disabled, the result is 0 with *deltas_with_ri 0, whatever the flag says.
int S_create_deltas_with_RI(DB_VersionConstraints* c, int32_t* deltas_with_ri) {
    if (deltas_with_ri == nullptr)
        return ZE_INVALID_POINTER;
    *deltas_with_ri = 0;
    int rc = S_states_constraint_exist(c);
    if (rc == DB_VC_CONSTRAINT_MISSING || rc == DB_VC_CONSTRAINT_DISABLED)
        return 0;
    // A null context also ends here, with the code of S_states_constraint_exist.
    if (rc != 0)
        return rc;
    int32_t flag = 0;
    rc = S_get_version_constraints_flag(c, kFlagProcedure, &flag);
    if (rc == DB_VC_NO_FLAG_PROCEDURE) {
        // Constraints enforced before the flag procedure existed; the
        // failed call is no error of the connection.
        DB_instance_clear_xerr(c->conn);
        *deltas_with_ri = 1;
        return 0;
    }
    if (rc == 0)
        *deltas_with_ri = flag;
    return rc;
}

void db_version_constraints_free(DB_VersionConstraints* c) {
    // The flag makes a repeated call, or one after a failed test that already freed the statement,
    // do nothing.
    if (c == nullptr || !c->exists_prepared)
        return;
    db_sda_free(&c->exists_sda);
    c->exists_prepared = 0;
}
