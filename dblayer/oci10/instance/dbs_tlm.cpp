// Time-last-modified stamps of the catalogue tables.
#include "dbs_tlm.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dbconn.h"
#include "dberror.h"
#include "dbinstance_io.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbs_upgrade.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

// kNameUnits leaves out the terminator, so the name buffers are declared one unit longer. kRows is
// the number of rows in one fetch of the table stamps, not a limit on the rows read.
enum { kRows = 7, kNameUnits = 32 };

// The position of a name here is its index in the caller's stamps_out, so the order is part of the
// interface. Names are compared exactly, case included.
const char16_t* const kNames[DB_TLM_COUNT] = {u"LAYERS", u"TABLE_REGISTRY", u"ZEL_XML_COLUMNS",
                                              u"RASTER_COLUMNS", u"ZEL_ARCHIVES"};

DB_SDA_DEF& slotSda(_DB_ConnectionRecord* conn, int slot) {
    return conn->cache.fixed[slot].sda;
}

// Turns a 7-byte database date, read as local time, into seconds since the epoch. The value is
// narrowed to 32 bits because stamps are kept and compared as int32_t.
int32_t toSeconds(const uint8_t* date) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    db_dbms_to_zel_date(date, &t);
    // A negative flag makes mktime work out daylight saving itself; the zero left by memset would
    // claim standard time and put summer dates an hour off.
    t.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&t));
}

// The defines of a kept read of names and stamps: the fetch arrays of the
// buffer (a Rows of names, dates and their indicators).
template <class Rows> int defineNamesAndDates(DB_SDA_DEF* sda, void* buffer, const void*) {
    auto* b = static_cast<Rows*>(buffer);
    // The element size includes the terminator: 33 units of 2 bytes, 66 bytes a name. Array
    // defines step by this size, so it must follow the declaration in Rows.
    int r = db_sda_define_array_by_pos(sda, 1, b->names, sizeof b->names[0], oradrv::ext::STR,
                                       b->name_ind, nullptr, sizeof b->names[0], nullptr);
    // The dates are defined only if the names were, so the first failure is the code returned.
    if (r == 0)
        r = db_sda_define_array_by_pos(sda, 2, b->dates, 7, oradrv::ext::DAT, b->date_ind, nullptr,
                                       7, nullptr);
    return r;
}

} // namespace

namespace {

// The kept read's fetch arrays.
struct StampRows {
    // Index r in all four arrays describes one fetched row. An indicator of -1 means the column
    // was NULL and the value beside it must not be used.
    WCHAR names[kRows][kNameUnits + 1];
    uint8_t dates[kRows][7];
    int16_t name_ind[kRows];
    int16_t date_ind[kRows];
};

} // namespace

// Fills stamps_out, which needs room for DB_TLM_COUNT entries, with one stamp per name in kNames.
// A name without a row, or with a NULL date, gets 0. A missing stamps table counts as success with
// all entries 0.
int DBS_table_time_last_modified_get(_DB_ConnectionRecord* conn, int32_t* stamps_out) {
    if (stamps_out == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::u16string sql = dbsstate::withOwner(
            conn, "SELECT table_name, time_last_modified FROM   %U.zel_tables_modified ");
        void* memory = nullptr;
        // The statement stays in its connection slot, and the fetch buffer comes back through
        // memory. The buffer is not freed here; each exit after this point hands the slot back
        // through keptStatementDone, with true on the error exits and false after a complete read.
        int rc = dbsstate::keptStatement(conn, DB_CUR_SELECT_TLM_QUERY, sql, sizeof(StampRows), 0,
                                         2, defineNamesAndDates<StampRows>, nullptr, &memory);
        if (rc != 0)
            return rc;
        auto* b = static_cast<StampRows*>(memory);
        std::memset(b->names, 0, sizeof b->names);
        std::memset(b->dates, 0, sizeof b->dates);
        for (int i = 0; i < DB_TLM_COUNT; ++i)
            stamps_out[i] = 0;
        // Every row is read, block by block: the table may hold rows of
        // other tables, and the rows come in no set order (an updated row
        // can come last).
        rc = db_sda_execute_and_fetch(&slotSda(conn, DB_CUR_SELECT_TLM_QUERY), kRows);
        if (rc == ZE_TABLE_NOEXIST) {
            dbsstate::keptStatementDone(conn, DB_CUR_SELECT_TLM_QUERY, true);
            return 0; // no table: no stamps
        }
        int32_t seen = 0;
        for (;;) {
            // 1403 is Oracle's "no data found". It can arrive together with the last rows, so it
            // must pass this test and let them be processed below.
            if (rc != 0 && rc != 1403) {
                // A failed execution is recorded already; a failed fetch is
                // the database's error.
                if (rc > 0) {
                    dberr(conn, db_sda_oci_error(&slotSda(conn, DB_CUR_SELECT_TLM_QUERY)));
                    rc = ZE_DBMS_ERROR;
                }
                // Earlier blocks may already have filled some entries; clearing them keeps a
                // failed read from returning a partial result.
                for (int i = 0; i < DB_TLM_COUNT; ++i)
                    stamps_out[i] = 0;
                dbsstate::keptStatementDone(conn, DB_CUR_SELECT_TLM_QUERY, true);
                return rc;
            }
            // The row count is cumulative over the fetches, so the rows already handled are
            // subtracted. With 9 rows, the first pass gets 7 - 0 = 7 and the second 9 - 7 = 2.
            const int32_t got = db_sda_get_rpc(&slotSda(conn, DB_CUR_SELECT_TLM_QUERY)) - seen;
            for (int32_t r = 0; r < got && r < kRows; ++r) {
                if (b->name_ind[r] == -1 || b->date_ind[r] == -1)
                    continue;
                for (int i = 0; i < DB_TLM_COUNT; ++i)
                    if (std::u16string(b->names[r]) == kNames[i])
                        stamps_out[i] = toSeconds(b->dates[r]);
            }
            seen += got;
            // A block that is not full is the last one, so the loop can stop without another
            // fetch.
            if (rc == 1403 || got < kRows)
                break;
            // The next fetch writes into the same arrays, so the current block must be fully used
            // before this call.
            rc = db_sda_fetch(&slotSda(conn, DB_CUR_SELECT_TLM_QUERY), kRows);
        }
        dbsstate::keptStatementDone(conn, DB_CUR_SELECT_TLM_QUERY, false);
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// Records a stamp for one table through the zel_util package of the owning schema. The name is
// parsed first because the check on the owner and the bound value both need its separate parts.
int DBS_table_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* table, int32_t time) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR database[DB_NAME_OUT_UNITS], owner[DB_OWNER_UNITS + 1], name[DB_TABLE_UNITS + 1];
    int rc = DB_table_parse_name(conn, table, database, owner, name);
    if (rc != 0)
        return rc;
    // Only a result of exactly 1 lets the call go on; any other answer is reported as a missing
    // table.
    if (DB_instance_user_is_zel_admin(conn, owner) != 1)
        return ZE_TABLE_NOEXIST;
    try {
        uint8_t date[7];
        struct tm t;
        std::memset(&t, 0, sizeof t);
        // The date is written in local time, which is what toSeconds assumes when it reads stamps
        // back.
        ZES_localtime(static_cast<time_t>(time), &t);
        db_zel_date_to_dbms(&t, date);
        // The entries point at the local buffers name and date, which therefore have to live until
        // runKeptBlock returns. The name's length is the whole buffer in bytes, terminator
        // included.
        const dbsstate::KeptValue values[] = {
            {":table_name", name, static_cast<int32_t>(sizeof name), oradrv::ext::STR},
            {":time_last_modified", date, 7, oradrv::ext::DAT}};
        std::u16string message = u"Error executing PL/SQL block to set time last modified for " +
                                 std::u16string(name) + u".";
        return dbsstate::runKeptBlock(
            conn, DB_CUR_UPDATE_TLM_QUERY,
            "DECLARE tlm %U.zel_util.tlm_record_t;BEGIN /* VelZEL plsql */ "
            "tlm.table_name := :table_name; tlm.time_last_modified := "
            ":time_last_modified; %U.zel_util.set_table_last_modified(tlm); :sql_code "
            ":= %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := "
            "SQLCODE; :error_string := SQLERRM; END;",
            message, values, 2);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Instance stamps -------------------------------------------------------------------

// One instance whose stamp this connection has seen.
struct DB_InstanceStamp {
    // Nodes come from calloc and go back through free, so the members must stay plain data that
    // needs no constructor or destructor.
    WCHAR instance[kNameUnits + 1];
    // Stays 0 in a new node until the registry load for the instance has succeeded.
    int32_t stamp;
    DB_InstanceStamp* next;
};

// Moves an instance's stamp strictly forward, so that other connections comparing stamps see a
// change even within one second. With a stored time of 12:00:05, passing 12:00:09 stores 12:00:09,
// while passing 12:00:05 or 12:00:01 stores 12:00:06. FOR UPDATE holds the row until the commit,
// so two setters cannot both start from the same old value. The transaction is autonomous: it
// commits without touching the caller's pending work, and must end in COMMIT or ROLLBACK before
// the block returns.
int DBS_instance_time_last_modified_set(_DB_ConnectionRecord* conn, const WCHAR* instance_name,
                                        int32_t time) {
    if (conn == nullptr || instance_name == nullptr)
        return ZE_INVALID_POINTER;
    try {
        uint8_t date[7];
        struct tm t;
        std::memset(&t, 0, sizeof t);
        ZES_localtime(static_cast<time_t>(time), &t);
        db_zel_date_to_dbms(&t, date);
        WCHAR name[kNameUnits + 1] = {0};
        // The copy is limited to 32 units of a zeroed 33-unit buffer, which keeps room for the
        // terminator; longer names are cut.
        ZES_wstrncpy(name, instance_name, kNameUnits);
        const dbsstate::KeptValue values[] = {
            {":time_last_modified", date, 7, oradrv::ext::DAT},
            {":schema_name", name, static_cast<int32_t>(sizeof name), oradrv::ext::STR}};
        std::u16string message = u"Error executing PL/SQL block to set time last modified for " +
                                 std::u16string(name) + u".";
        // The instances table and the package of the master schema "ZEL".
        return dbsstate::runKeptBlock(
            conn, DB_CUR_CHECK_INSTANCE_TLM,
            "DECLARE PRAGMA AUTONOMOUS_TRANSACTION; CURSOR check_tlm_cursor "
            "(check_schema_name  IN  NVARCHAR2) IS SELECT time_last_modified FROM   "
            "ZEL.instances WHERE  instance_name = check_schema_name FOR UPDATE; "
            "passed_time_last_modified  DATE := :time_last_modified; "
            "found_time_last_modified   DATE; new_time_last_modified     DATE; "
            "passed_schema_name         NVARCHAR2(30) := :schema_name; a_second        "
            "           NUMBER := 1/(24 * 60 * 60); BEGIN /* VelZEL plsql */ OPEN "
            "check_tlm_cursor (passed_schema_name); FETCH check_tlm_cursor INTO "
            "found_time_last_modified; CLOSE check_tlm_cursor;IF passed_time_last_modified "
            "> found_time_last_modified THEN new_time_last_modified := "
            "passed_time_last_modified; ELSE new_time_last_modified := "
            "found_time_last_modified + a_second; END IF; UPDATE ZEL.instances SET    "
            "time_last_modified = new_time_last_modified WHERE  instance_name = "
            "passed_schema_name; COMMIT; :sql_code := ZEL.zel_util.ZE_SUCCESS; EXCEPTION "
            "WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; ROLLBACK; "
            "END;",
            message, values, 2);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

namespace {

// Linear search that ignores case; a null result means this connection has not met the instance
// yet.
DB_InstanceStamp* findStamp(_DB_ConnectionRecord* conn, const WCHAR* instance) {
    for (DB_InstanceStamp* n = conn->instance_stamps; n != nullptr; n = n->next)
        if (ZES_wstrcasecmp(n->instance, instance) == 0)
            return n;
    return nullptr;
}

} // namespace

namespace {

enum { kInstanceFetch = 100 };

// The kept refresh's fetch arrays.
struct InstanceRows {
    WCHAR names[kInstanceFetch][kNameUnits + 1];
    uint8_t dates[kInstanceFetch][7];
    int16_t name_ind[kInstanceFetch];
    int16_t date_ind[kInstanceFetch];
};

} // namespace

// Reads the stamps of all instances but the connection's own and reloads the registry of each one
// that is new or whose stamp differs from the one remembered in conn->instance_stamps. It stops at
// the first failing load and returns that code; instances handled before it keep their new stamps.
int DBS_instance_time_last_modified_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const int slot = DB_CUR_GET_INSTANCE_TLM;
    try {
        // The owner's name is checked as an identifier by the open; it is
        // quoted as a literal here all the same.
        std::u16string owner;
        for (const WCHAR* p = conn->instance_owner; *p != 0; ++p) {
            // A quote is doubled so that it stays inside the SQL literal: A'B becomes A''B.
            if (*p == u'\'')
                owner.push_back(u'\'');
            owner.push_back(*p);
        }
        std::u16string sql =
            u"SELECT instance_name,time_last_modified FROM   ZEL.instances WHERE instance_name "
            u"<> '" +
            owner + u"'";
        void* memory = nullptr;
        int rc = dbsstate::keptStatement(conn, slot, sql, sizeof(InstanceRows), 0, 2,
                                         defineNamesAndDates<InstanceRows>, nullptr, &memory);
        if (rc != 0)
            return rc;
        auto* b = static_cast<InstanceRows*>(memory);
        DB_SDA_DEF& sda = slotSda(conn, slot);
        std::memset(b->names, 0, sizeof b->names);
        std::memset(b->dates, 0, sizeof b->dates);
        rc = db_sda_execute_and_fetch(&sda, kInstanceFetch);
        int seen = 0;
        for (;;) {
            // Brings both kinds of result to one database code: a negative rc is replaced by the
            // status held in the cursor, a positive one is taken as it is. This is what lets 942,
            // Oracle's "table or view does not exist", be told apart below.
            const int dbms = rc == 0 ? 0 : rc == 1403 ? 1403 : rc < 0 ? sda.status : rc;
            if (dbms != 0 && dbms != 1403) {
                // A missing instances table is reported through the return code alone and is not
                // recorded as a database error.
                if (dbms != 942)
                    dberr(conn, db_sda_oci_error(&sda));
                dbsstate::keptStatementDone(conn, slot, true);
                return dbms == 942 ? ZE_TABLE_NOEXIST : ZE_DBMS_ERROR;
            }
            // Cumulative here too: with 130 rows the passes handle 100 and then 130 - 100 = 30.
            int total = db_sda_get_rpc(&sda);
            for (int r = 0; r < total - seen && r < kInstanceFetch; ++r) {
                if (b->name_ind[r] == -1)
                    continue;
                // Unlike the table stamps, a NULL date does not skip the row; it counts as stamp
                // 0, so a new instance is still loaded.
                int32_t stamp = b->date_ind[r] == -1 ? 0 : toSeconds(b->dates[r]);
                DB_InstanceStamp* node = findStamp(conn, b->names[r]);
                // An unchanged stamp avoids the registry load, which is the costly part of the
                // refresh.
                if (node != nullptr && node->stamp == stamp)
                    continue;
                if (node == nullptr) {
                    node = static_cast<DB_InstanceStamp*>(std::calloc(1, sizeof *node));
                    if (node == nullptr) {
                        dbsstate::keptStatementDone(conn, slot, true);
                        return ZE_OUT_OF_SVMEM;
                    }
                    ZES_wstrncpy(node->instance, b->names[r], kNameUnits);
                    // The node joins the list before the load runs, so the list owns it even if
                    // the load fails, and DBS_instance_stamps_free releases it.
                    node->next = conn->instance_stamps;
                    conn->instance_stamps = node;
                }
                // The registry load runs statements of its own; the kept
                // query's rows stay in its buffer meanwhile.
                int load = DB_instance_registry_load(conn, b->names[r]);
                if (load != 0) {
                    dbsstate::keptStatementDone(conn, slot, true);
                    return load;
                }
                // Stored only after the load succeeded. After a failed load a known instance keeps
                // its old stamp, which still differs, so the next refresh tries again.
                node->stamp = stamp;
            }
            seen = total;
            // Tested after the rows are handled, since the end of data can come with a last,
            // partly filled block.
            if (dbms == 1403)
                break;
            std::memset(b->names, 0, sizeof b->names);
            std::memset(b->dates, 0, sizeof b->dates);
            rc = db_sda_fetch(&sda, kInstanceFetch);
        }
        dbsstate::keptStatementDone(conn, slot, false);
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

void DBS_instance_stamps_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    // The head moves on before its node is freed, so the list never points at freed memory. It
    // ends up null, which makes a second call harmless.
    while (conn->instance_stamps != nullptr) {
        DB_InstanceStamp* n = conn->instance_stamps;
        conn->instance_stamps = n->next;
        std::free(n);
    }
}
