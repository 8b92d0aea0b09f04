/*
 * Records a compression of the state tree in COMPRESS_LOG and reads logged compressions back. The
 * start inserts a row through a PL/SQL block, making the table and trying once more if it is
 * missing, and leaves the row's ROWID and an open flag in the connection record. The finish
 * depends on both: it refuses to run without the flag, updates the row by that ROWID and lowers
 * the flag only when the update worked. The read uses neither and selects by the latest end time.
 */
#include "dbs_compress_log.h"

#include <cstring>
#include <ctime>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dboci.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

// Sizes in bytes for two-byte characters. The ROWID size leaves out the terminator's unit; the
// error buffer holds 512 units.
enum { kRowidBytes = 2 * (DB_COMPRESS_ROWID_UNITS - 1), kErrorBytes = 1024 };

// Both signs occur: SQLCODE inside the PL/SQL handler gives -942, while the start sets 942 itself
// when the block does not compile.
bool isMissingTable(int sql_code) {
    return sql_code == 942 || sql_code == -942;
}

} // namespace

// Returns 0 only with the row inserted and its ROWID kept in the record. Without the server's
// callback the result is -14; a failure of the callback or of the state count is passed on before
// anything is inserted.
int DB_instance_compress_log_start(_DB_ConnectionRecord* conn, int direct_connect) {
    // The engine id and process id of this server, from the server.
    alignas(8) unsigned char proc_info[1024] = {0};
    auto get_ours = reinterpret_cast<DB_ProcInfoGetOurs>(conn->server_link.CB_proc_info_get_ours);
    if (!get_ours)
        return -14;
    int rc = get_ours(conn->server_link.server_ctx, proc_info);
    if (rc != 0)
        return rc;
    int32_t zel_id = 0, server_id = 0;
    // The engine id is taken from bytes 0 to 3 of the server's record and the process id from
    // bytes 4 to 7; memcpy reads them without treating the byte buffer as another type.
    std::memcpy(&zel_id, proc_info, sizeof zel_id);
    std::memcpy(&server_id, proc_info + sizeof zel_id, sizeof server_id);

    int32_t state_count = 0;
    rc = DB_instance_get_state_count(conn, &state_count);
    if (rc != 0)
        return rc;

    const WCHAR* owner = conn->instance_owner;
    // The handler turns a runtime error of the insert into values of :sql_code and :error_string,
    // so the execute itself then succeeds. Success is recognised below by a :sql_code of 0, which
    // therefore relies on ZE_SUCCESS being 0.
    std::u16string sql = sqlf(
        "BEGIN /* VelZEL plsql */ INSERT INTO %U.compress_log "
        "(zel_id,server_id,direct_connect,compress_start,start_state_count,compress_status) "
        "VALUES (:zel_id,:server_id,:direct_connect,SYSDATE,:state_count,:compress_status) "
        "RETURNING ROWID INTO :rowid; :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS "
        "THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        owner, owner);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 8;
    rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    WCHAR rowid[DB_COMPRESS_ROWID_UNITS] = {0};
    uint16_t rowid_len = 0;
    WCHAR direct[2] = {static_cast<WCHAR>(direct_connect ? 'Y' : 'N'), 0};
    WCHAR status[] = u"IN PROGRESS";
    int32_t sql_code = 0;
    WCHAR error_string[kErrorBytes / 2] = {0};
    uint16_t error_len = 0;
    // The codes of the eight binds are OR-ed together, so only zero or nonzero has a meaning here,
    // not the value itself.
    int bad = 0;
    using oradrv::ext::INT;
    using oradrv::ext::STR;
    // Bound as plain characters, so no terminator comes back; the number of bytes written arrives
    // in rowid_len.
    bad |= db_sda_bind_by_name(&sda, ":rowid", rowid, kRowidBytes, oradrv::ext::CHR, nullptr,
                               &rowid_len);
    bad |= db_sda_bind_by_name(&sda, ":zel_id", &zel_id, sizeof zel_id, INT, nullptr, nullptr);
    bad |= db_sda_bind_by_name(&sda, ":server_id", &server_id, sizeof server_id, INT, nullptr,
                               nullptr);
    bad |=
        db_sda_bind_by_name(&sda, ":direct_connect", direct, sizeof direct, STR, nullptr, nullptr);
    bad |= db_sda_bind_by_name(&sda, ":state_count", &state_count, sizeof state_count, INT, nullptr,
                               nullptr);
    bad |=
        db_sda_bind_by_name(&sda, ":compress_status", status, sizeof status, STR, nullptr, nullptr);
    bad |=
        db_sda_bind_by_name(&sda, ":sql_code", &sql_code, sizeof sql_code, INT, nullptr, nullptr);
    // Two bytes less than the buffer are offered, which keeps the last unit zero: at most 511
    // characters of message.
    bad |= db_sda_bind_by_name(&sda, ":error_string", error_string, sizeof error_string - 2,
                               oradrv::ext::CHR, nullptr, &error_len);
    if (bad != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    // Runs at most twice. Only the first pass may create the table and continue; a table still
    // missing on the second pass leaves through the break. The binds stay in place, so only the
    // output buffers are reset between passes.
    for (int attempt = 0;; ++attempt) {
        std::memset(error_string, 0, sizeof error_string);
        std::memset(rowid, 0, sizeof rowid);
        sql_code = 0;
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (rc < 0) {
            // The block does not compile when the table is missing.
            if (db_sda_oci_error(&sda).code == 6550) {
                // Put in the same form as a runtime "table does not exist", so that one branch
                // below handles both.
                sql_code = 942;
            } else {
                db_sda_free(&sda);
                return -51;
            }
        }
        if (sql_code == 0) {
            conn->compress_row_open = 1;
            std::memset(conn->compress_rowid, 0, sizeof conn->compress_rowid);
            // Bytes become units: an 18-character ROWID comes back as 36 bytes and is copied as 18
            // units. The cap leaves at least one unit of the cleared field as terminator.
            size_t units = rowid_len / sizeof(WCHAR);
            if (units >= DB_COMPRESS_ROWID_UNITS)
                units = DB_COMPRESS_ROWID_UNITS - 1;
            std::memcpy(conn->compress_rowid, rowid, units * sizeof(WCHAR));
            db_sda_free(&sda);
            return 0;
        }
        if (isMissingTable(sql_code) && attempt == 0) {
            rc = db_execute_ddlsql(
                conn,
                u"CREATE TABLE compress_log   (zel_id             INTEGER NOT NULL,   server_id  "
                u"        INTEGER NOT NULL,   direct_connect     VARCHAR2(1) NOT NULL,   "
                u"compress_start     DATE NOT NULL,   start_state_count  INTEGER NOT NULL,   "
                u"compress_end       DATE NULL,   end_state_count    INTEGER NULL,   "
                u"compress_status    VARCHAR2(20) NULL)",
                1, 3);
            if (rc != 0) {
                db_sda_free(&sda);
                return rc;
            }
            continue;
        }
        break;
    }
    // The PL/SQL handler has absorbed the DBMS error, so the connection's error record is built by
    // hand from the two output values. Clearing it first also supplies the terminator for the
    // message copied below.
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    x.zel_error = -51;
    x.ext_error = sql_code;
    ZES_wsprintf(x.err_msg1, "Error inserting into %U.COMPRESS_LOG.", owner);
    size_t n = error_len / sizeof(WCHAR);
    if (n >= ZE_ERR_MSG2_LEN)
        n = ZE_ERR_MSG2_LEN - 1;
    std::memcpy(x.err_msg2, error_string, n * sizeof(WCHAR));
    db_sda_free(&sda);
    return -51;
}

// Completes the row that the start left open; without one the result is -14. The closing state
// count is taken by the update itself, in a subquery on STATES.
int DB_instance_compress_log_finish(_DB_ConnectionRecord* conn, const char* status) {
    if (!conn->compress_row_open)
        return -14;
    const WCHAR* owner = conn->instance_owner;
    // The status is the server's own text ("SUCCESS", "FAILURE %d"); the row
    // id is the one the start read back.
    std::u16string sql =
        sqlf("UPDATE %U.compress_log SET    compress_end = SYSDATE,end_state_count = (SELECT "
             "count(*) FROM %U.states),compress_status = '%s' WHERE  ROWID = '%U'",
             owner, owner, status ? status : "", conn->compress_rowid);
    // The update may overwrite the connection's last error, so the earlier record is put back
    // afterwards. A failure of the update shows only in the return code.
    ZE_ERRORW saved = conn->xerr;
    int rc = db_execute_ddlsql(conn, sql.c_str(), 1, 1);
    conn->xerr = saved;
    // After a failed update the flag stays up and the ROWID is kept, so the finish can be called
    // again for the same row.
    if (rc == 0)
        conn->compress_row_open = 0;
    return rc;
}

// Gives -1018 both when the table does not exist and when no row qualifies. The output is cleared
// and tagged first, so a failing return leaves only the tag in it.
int DB_instance_compress_log_get_info(_DB_ConnectionRecord* conn, int which,
                                      ZE_STATECOMPRESSINFO* info) {
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->tag, "ScP", 4);
    db_clear_zel_error(conn);
    const WCHAR* owner = conn->instance_owner;
    // max() skips nulls and a null end time equals nothing, so a compression still in progress is
    // not selected by either text. Any value of which other than DB_COMPRESS_LAST_SUCCESS selects
    // the last finished one, whatever its status.
    std::u16string sql =
        which == DB_COMPRESS_LAST_SUCCESS
            ? sqlf("SELECT zel_id, server_id, direct_connect, start_state_count,       "
                   "compress_start, end_state_count, compress_end, compress_status  FROM "
                   "%U.compress_log  WHERE compress_end = (SELECT max(compress_end)  FROM (SELECT "
                   "compress_end FROM   %U.compress_log WHERE (compress_status = 'SUCCESS')))",
                   owner, owner)
            : sqlf("SELECT zel_id, server_id, direct_connect, start_state_count,       "
                   "compress_start, end_state_count, compress_end, compress_status  FROM "
                   "%U.compress_log  WHERE compress_end = (SELECT max(compress_end) FROM "
                   "%U.compress_log)",
                   owner, owner);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 8;
    int rc = db_sda_prepare_stmt(&sda, sql.c_str());
    if (rc != 0) {
        // The error is copied out before the statement that holds it is freed. A missing table can
        // show here or only at the execute, so 942 is tested in both places.
        DB_OCI_ERROR e = db_sda_oci_error(&sda);
        db_sda_free(&sda);
        if (e.code == 942) {
            db_clear_zel_error(conn);
            return -1018;
        }
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_compress_log_get_info() OCI Parse Error(%d).\n", e.code);
        return -51;
    }
    int32_t zel_id = 0, server_id = 0, start_count = 0, end_count = 0;
    WCHAR direct[2] = {0};
    // Both DATE columns arrive as seven raw bytes and are converted to seconds once the row is
    // there.
    unsigned char start_date[7] = {0}, end_date[7] = {0};
    WCHAR status[ZE_COMPRESS_STATUS_UNITS + 1] = {0};
    int16_t ind[8] = {0};
    int bad = 0;
    bad |= db_sda_define_by_pos(&sda, 1, &zel_id, sizeof zel_id, 3, &ind[0], nullptr, nullptr);
    bad |=
        db_sda_define_by_pos(&sda, 2, &server_id, sizeof server_id, 3, &ind[1], nullptr, nullptr);
    bad |= db_sda_define_by_pos(&sda, 3, direct, sizeof direct, oradrv::ext::STR, &ind[2], nullptr,
                                nullptr);
    bad |= db_sda_define_by_pos(&sda, 4, &start_count, sizeof start_count, 3, &ind[3], nullptr,
                                nullptr);
    bad |=
        db_sda_define_by_pos(&sda, 5, start_date, sizeof start_date, 12, &ind[4], nullptr, nullptr);
    bad |=
        db_sda_define_by_pos(&sda, 6, &end_count, sizeof end_count, 3, &ind[5], nullptr, nullptr);
    bad |= db_sda_define_by_pos(&sda, 7, end_date, sizeof end_date, 12, &ind[6], nullptr, nullptr);
    // The 20 units offered leave the last of the 21 in the zeroed buffer untouched, so the text is
    // terminated.
    bad |= db_sda_define_by_pos(&sda, 8, status, 2 * ZE_COMPRESS_STATUS_UNITS, oradrv::ext::CHR,
                                &ind[7], nullptr, nullptr);
    if (bad != 0) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, 1);
    DB_OCI_ERROR e = db_sda_oci_error(&sda);
    if (rc == 1403) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_instance_compress_log_get_info() Error fetching . (%d)\n", 1403);
        db_sda_free(&sda);
        return -1018;
    }
    if (rc == -37 || e.code == 942) {
        db_sda_free(&sda);
        db_clear_zel_error(conn);
        return -1018;
    }
    // Another DBMS failure stays recorded; the record is filled from the
    // cleared buffers.
    info->engine_id = zel_id;
    info->server_id = server_id;
    info->direct_connect = (direct[0] == 'Y' || direct[0] == 'y') ? 1 : 0;
    // An indicator of -1 marks a null column. A null date becomes 0 without its bytes being
    // converted.
    info->start_time = ind[4] == -1 ? 0 : dbadm::dateToSeconds(start_date);
    info->start_count = start_count;
    info->end_time = ind[6] == -1 ? 0 : dbadm::dateToSeconds(end_date);
    info->end_count = end_count;
    std::memcpy(info->status, status, sizeof info->status);
    // The terminator goes to index 19, so a status of the full 20 characters keeps its first 19.
    info->status[ZE_COMPRESS_STATUS_UNITS - 1] = 0;
    db_sda_free(&sda);
    return 0;
}
