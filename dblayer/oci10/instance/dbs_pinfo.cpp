// Process-information rows (PROCESS_INFORMATION) and engine ids.
#include "dbs_pinfo.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dboci.h"
#include "dbs_sequence.h"
#include "dbs_state_block.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

using dbsstate::PackageResult;
using dbsstate::Stmt;
using dbsstate::W;
using dbsstate::withOwner;

namespace {

// Adds, updates, reads, scans and purges process rows over one connection. Writes run as PL/SQL
// blocks that runPackageCall prepares, binds and executes; reads fetch into a PinfoRow, which
// defineRow ties to the statement's sixteen columns and copyRow turns into the caller's record,
// with fetchStatus mapping the driver's codes in between. The delete and the read by server id
// reuse statements held in the connection's slots when the owner is "ZEL". A scan owns its
// statement from one call to the next, so it must be started before it is stepped, and it frees
// itself after the last row or on a fetch error.
const char* const kSelect =
    "SELECT zel_id,server_id,start_time,rcount,wcount,opcount,numlocks,fb_partial,fb_count,"
    "fb_fcount,fb_kbytes,owner,direct_connect,sysname,nodename,xdr_needed FROM   "
    "%U.process_information";

// The fetched image of one row.
struct PinfoRow {
    // Index i holds select column i + 1, so the slot of start_time (index 2) stays empty to keep
    // the later counters aligned with their positions.
    int32_t num[11]; // zel_id ... fb_kbytes, start_time's slot unused
    // Oracle's 7-byte internal DATE, fetched raw and decoded in copyRow.
    uint8_t start_time[7];
    WCHAR owner[36];
    WCHAR direct_connect[2];
    WCHAR sysname[33];
    WCHAR nodename[33];
    WCHAR xdr_needed[2];
    // One indicator per column, in select order; -1 marks a NULL. It must stay the last member,
    // because the scan clears the row up to this array by size.
    int16_t ind[16];
};

// Gives the driver the addresses inside row as fetch targets, so row must stay in place for as
// long as the statement is fetched from. The row is cleared here once, not per fetch: a statement
// that fetches again needs its own clearing. Returns the first failing define's code, or 0, and
// leaves reporting it to the caller.
int defineRow(DB_SDA_DEF* sda, PinfoRow* row) {
    std::memset(row, 0, sizeof *row);
    int rc = 0;
    int pos = 1;
    for (int i = 0; i < 11 && rc == 0; ++i, ++pos) {
        // Column 3 is the date: it goes to its own buffer, and pos still advances through the loop
        // header.
        if (i == 2) {
            rc = db_sda_define_by_pos(sda, pos, row->start_time, sizeof row->start_time,
                                      oradrv::ext::DAT, &row->ind[pos - 1], nullptr, nullptr);
            continue;
        }
        rc = db_sda_define_by_pos(sda, pos, &row->num[i], sizeof row->num[i], oradrv::ext::INT,
                                  &row->ind[pos - 1], nullptr, nullptr);
    }
    // pos is 12 on entry, the position of owner, and ends past 16. Sizes are in bytes and include
    // the terminator, so owner's 36 units are given as 72.
    struct {
        WCHAR* buf;
        int32_t size;
    } texts[] = {{row->owner, sizeof row->owner},
                 {row->direct_connect, sizeof row->direct_connect},
                 {row->sysname, sizeof row->sysname},
                 {row->nodename, sizeof row->nodename},
                 {row->xdr_needed, sizeof row->xdr_needed}};
    for (auto& t : texts) {
        if (rc != 0)
            break;
        rc = db_sda_define_by_pos(sda, pos, t.buf, t.size, oradrv::ext::STR, &row->ind[pos - 1],
                                  nullptr, nullptr);
        ++pos;
    }
    return rc;
}

// Copies up to the terminator or room - 1 characters and always terminates, so room must be at
// least 1. Units from 0x80 up become '?': "Zoë" comes out as "Zo?".
void narrow(const WCHAR* in, char* out, size_t room) {
    size_t n = 0;
    for (; in[n] != 0 && n + 1 < room; ++n)
        out[n] = in[n] < 0x80 ? static_cast<char>(in[n]) : '?';
    out[n] = 0;
}

// Anything but Y or y is no: the 'F' that DBS_pinfo_add writes, and also a NULL column, whose
// buffer is still zero from the clearing.
bool isYes(const WCHAR* flag) {
    return flag[0] == u'Y' || flag[0] == u'y';
}

// Builds the caller's record from scratch. The counters are copied without looking at their
// indicators: a NULL leaves the fetch buffer untouched, so it reads as 0 only because the row was
// cleared before the fetch.
void copyRow(const PinfoRow& row, _DB_ProcessInfo* record) {
    std::memset(record, 0, sizeof *record);
    // Same order as num; the null entry stands for start_time, which is converted separately
    // below.
    int32_t* fields[] = {&record->zel_id,    &record->server_id,  nullptr,
                         &record->rcount,    &record->wcount,     &record->opcount,
                         &record->numlocks,  &record->fb_partial, &record->fb_count,
                         &record->fb_fcount, &record->fb_kbytes};
    for (int i = 0; i < 11; ++i)
        if (fields[i] != nullptr)
            *fields[i] = row.num[i];
    // A NULL date leaves start_time at 0 instead of decoding seven zero bytes.
    if (row.ind[2] != -1) {
        struct tm t;
        std::memset(&t, 0, sizeof t);
        db_dbms_to_zel_date(row.start_time, &t);
        // The column carries no zone, so mktime reads it as this process's local time; -1 lets the
        // C library work out whether daylight saving applied on that date.
        t.tm_isdst = -1;
        record->start_time = static_cast<int32_t>(std::mktime(&t));
    }
    std::memcpy(record->owner, row.owner, sizeof record->owner);
    record->owner[DB_PINFO_OWNER_UNITS - 1] = 0;
    record->direct_connect = isYes(row.direct_connect) ? 1 : 0;
    record->xdr_needed = isYes(row.xdr_needed) ? 1 : 0;
    narrow(row.sysname, record->sysname, sizeof record->sysname);
    narrow(row.nodename, record->nodename, sizeof record->nodename);
}

// The status of a fetch of one row as this group reports it.
int fetchStatus(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int rc) {
    // 1406 means a column was cut to its buffer; the row was still fetched, so it counts as
    // success.
    if (rc == 0 || rc == 1406)
        return 0;
    // 1403 is "no data found". It is an ordinary answer here, so nothing is recorded on the
    // connection.
    if (rc == 1403)
        return DB_PINFO_NO_SUCH_PROCESS;
    DB_OCI_ERROR e = db_sda_oci_error(sda);
    // 942 is "table or view does not exist". It gets its own code and is not recorded; other
    // errors go through dberr first.
    if (e.code == 942)
        return ZE_TABLE_NOEXIST;
    dberr(conn, e);
    return ZE_DBMS_ERROR;
}

// The state behind the caller's opaque scan handle. The statement's defines point into row, so
// both live in this one heap block until freeScan. The block comes from calloc and stmt from new,
// and each must be released by its own counterpart.
struct PinfoScan {
    int prepared;
    Stmt* stmt;
    PinfoRow row;
};

// Accepts a null handle, and clears the caller's pointer so that ending a scan twice does nothing
// the second time.
void freeScan(void** scan) {
    if (scan == nullptr || *scan == nullptr)
        return;
    auto* s = static_cast<PinfoScan*>(*scan);
    // The statement goes first, while the row its defines point to still exists.
    delete s->stmt;
    std::free(s);
    *scan = nullptr;
}

// Prepares, binds and executes one block, then drops the statement. arg must point to storage that
// lives until this returns, since the driver reads bound values, and writes output ones, during
// the execution. binds counts the caller's own placeholders; :sql_code and :error_string are left
// out, so insert_pinfo passes 6 although its text names eight.
int runPackageCall(_DB_ConnectionRecord* conn, const char* text, const char* message,
                   int (*bind)(DB_SDA_DEF*, void*), void* arg, int binds) {
    try {
        Stmt st(conn);
        PackageResult res;
        int rc = dbsstate::prepareBlock(st, withOwner(conn, text), binds, &res);
        // Only a failing bind is recorded here and turned into ZE_DBMS_ERROR; a code from
        // prepareBlock is passed on as it came.
        if (rc == 0 && bind != nullptr && (rc = bind(&st.sda, arg)) != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        if (rc != 0)
            return rc;
        return dbsstate::executeBlock(st, &res, W(message));
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

// The scan's answer to a fetch that returned rc: the row into record, or
// ZE_FINISHED (or the error) with the scan freed.
int takeRow(_DB_ConnectionRecord* conn, void** scan, int rc, _DB_ProcessInfo* record) {
    auto* s = static_cast<PinfoScan*>(*scan);
    rc = fetchStatus(conn, &s->stmt->sda, rc);
    if (rc != 0) {
        // The scan ends itself here, so after ZE_FINISHED or an error the caller's handle is null
        // and a further step answers kOutOfContext. An empty table gives ZE_FINISHED already on
        // the start call.
        freeScan(scan);
        return rc == DB_PINFO_NO_SUCH_PROCESS ? ZE_FINISHED : rc;
    }
    // A null record still consumes the row, which lets a caller skip or count rows.
    if (record != nullptr)
        copyRow(s->row, record);
    return 0;
}

// The statements of an instance in the default schema "ZEL" stay prepared
// in the connection's slots; those of any other instance are prepared per
// call.
bool keptForOwner(const _DB_ConnectionRecord* conn) {
    return ZES_wstrcasecmp(conn->instance_owner, u"ZEL") == 0;
}

// The kept read by server id: the row image and the bound id.
struct ByServerBuffer {
    PinfoRow row;
    int32_t bound;
};

// Reads one row through the statement kept in the connection's slot. The setup binds and defines
// addresses inside the slot's own memory, so a later call only has to change the values there and
// execute again.
int keptGetByServer(_DB_ConnectionRecord* conn, int32_t server_id, _DB_ProcessInfo* record) {
    std::u16string sql;
    try {
        sql = withOwner(conn, kSelect) + u" WHERE  server_id = :id";
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    void* memory = nullptr;
    int rc = dbsstate::keptStatement(
        conn, DB_CUR_GET_PINFO_BY_SERVER_ID, sql, sizeof(ByServerBuffer), 1, 16,
        [](DB_SDA_DEF* sda, void* room, const void*) {
            auto* buffer = static_cast<ByServerBuffer*>(room);
            int r =
                db_sda_bind_by_pos(sda, 1, &buffer->bound, 4, oradrv::ext::INT, nullptr, nullptr);
            return r != 0 ? r : defineRow(sda, &buffer->row);
        },
        nullptr, &memory);
    if (rc != 0)
        return rc;
    auto* buffer = static_cast<ByServerBuffer*>(memory);
    DB_SDA_DEF* sda = &conn->cache.fixed[DB_CUR_GET_PINFO_BY_SERVER_ID].sda;
    // The setup's clearing does not cover a reused statement: without this, a NULL column would
    // show the value of the server read before.
    std::memset(&buffer->row, 0, sizeof buffer->row);
    buffer->bound = server_id;
    rc = fetchStatus(conn, sda, db_sda_execute_and_fetch(sda, 1));
    // The row lies in the slot's memory, so it is copied out before the slot is handed back below.
    if (rc == 0)
        copyRow(buffer->row, record);
    // A failed statement is prepared afresh at the next call.
    dbsstate::keptStatementDone(conn, DB_CUR_GET_PINFO_BY_SERVER_ID,
                                rc != 0 && rc != DB_PINFO_NO_SUCH_PROCESS);
    return rc;
}

} // namespace

// Inserts the connection's row. Flags travel as one-letter strings and names as zero-terminated
// text. A null name is sent as an empty string, which Oracle treats as NULL.
int DBS_pinfo_add(_DB_ConnectionRecord* conn, int32_t zel_id, int32_t server_id,
                  int32_t direct_connect, const WCHAR* sysname, const WCHAR* nodename,
                  int32_t xdr_needed) {
    struct {
        int32_t zel_id, server_id;
        WCHAR direct[2], xdr[2];
        WCHAR sysname[33], nodename[33];
    } b;
    std::memset(&b, 0, sizeof b);
    b.zel_id = zel_id;
    b.server_id = server_id;
    b.direct[0] = direct_connect ? u'Y' : u'F';
    b.xdr[0] = xdr_needed ? u'Y' : u'F';
    // At most 32 units are taken; the 33rd stays zero from the memset, so a longer name is cut but
    // still terminated.
    if (sysname != nullptr)
        for (int i = 0; i < 32 && sysname[i] != 0; ++i)
            b.sysname[i] = sysname[i];
    if (nodename != nullptr)
        for (int i = 0; i < 32 && nodename[i] != 0; ++i)
            b.nodename[i] = nodename[i];
    return runPackageCall(
        conn,
        "BEGIN /* VelZEL plsql */ %U.pinfo_util.insert_pinfo (:zel_id,:server_id,:direct_connect,"
        ":SysName,:NodeName,:xdr_needed); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN "
        "OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        "Error executing stored procedure zel.pinfo_util.insert_pinfo",
        [](DB_SDA_DEF* sda, void* arg) {
            // The lambda captures nothing, which is what lets it convert to the plain function
            // pointer runPackageCall takes. It reaches the values through arg; decltype only names
            // their type.
            auto* v = static_cast<decltype(b)*>(arg);
            const struct {
                const char* name;
                void* value;
                int32_t size;
                uint16_t type;
            } binds[] = {{":zel_id", &v->zel_id, 4, oradrv::ext::INT},
                         {":server_id", &v->server_id, 4, oradrv::ext::INT},
                         {":direct_connect", v->direct, sizeof v->direct, oradrv::ext::STR},
                         {":SysName", v->sysname, sizeof v->sysname, oradrv::ext::STR},
                         {":NodeName", v->nodename, sizeof v->nodename, oradrv::ext::STR},
                         {":xdr_needed", v->xdr, sizeof v->xdr, oradrv::ext::STR}};
            for (const auto& x : binds) {
                int rc =
                    db_sda_bind_by_name(sda, x.name, x.value, x.size, x.type, nullptr, nullptr);
                if (rc != 0)
                    return rc;
            }
            return 0;
        },
        &b, 6);
}

// Removes the row of one engine id. Both branches run the same block, once from the kept slot and
// once prepared for this call, so a change to one text belongs in the other too.
int DBS_pinfo_delete(_DB_ConnectionRecord* conn, int32_t zel_id) {
    if (keptForOwner(conn)) {
        const dbsstate::KeptValue id[] = {{":zel_id", &zel_id, 4, oradrv::ext::INT}};
        // This branch builds its strings outside runPackageCall and therefore needs its own
        // handler for a failed allocation.
        try {
            return dbsstate::runKeptBlock(
                conn, DB_CUR_DELETE_PINFO,
                "BEGIN /* VelZEL plsql */ %U.pinfo_util.delete_pinfo (:zel_id); :sql_code := "
                "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
                ":error_string := SQLERRM; END;",
                W("Error executing stored procedure zel.pinfo_util.delete_pinfo"), id, 1);
        } catch (const std::bad_alloc&) {
            return ZE_OUT_OF_SVMEM;
        }
    }
    return runPackageCall(
        conn,
        "BEGIN /* VelZEL plsql */ %U.pinfo_util.delete_pinfo (:zel_id); :sql_code := "
        "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string "
        ":= SQLERRM; END;",
        "Error executing stored procedure zel.pinfo_util.delete_pinfo",
        [](DB_SDA_DEF* sda, void* arg) {
            return db_sda_bind_by_name(sda, ":zel_id", arg, 4, oradrv::ext::INT, nullptr, nullptr);
        },
        &zel_id, 1);
}

// Sends the id and eight counters of the record. Its other fields (server id, start time, owner,
// names and flags) are not read, so changing them in the record has no effect on the row.
int DBS_pinfo_update(_DB_ConnectionRecord* conn, const _DB_ProcessInfo* record) {
    if (record == nullptr)
        return ZE_INVALID_POINTER;
    // The binds take non-const pointers, so they point into this copy and the caller's record is
    // never exposed to the driver.
    _DB_ProcessInfo copy = *record;
    return runPackageCall(
        conn,
        "DECLARE pinfo  %U.pinfo_util.pinfo_record_t; BEGIN /* VelZEL plsql */ pinfo.zel_id     "
        ":= :zel_id; pinfo.rcount     := :rcount; pinfo.wcount     := :wcount; pinfo.opcount    "
        ":= :opcount; pinfo.numlocks   := :numlocks; pinfo.fb_partial := :fb_partial; "
        "pinfo.fb_count   := :fb_count; pinfo.fb_fcount  := :fb_fcount; pinfo.fb_kbytes  := "
        ":fb_kbytes; %U.pinfo_util.update_pinfo (pinfo);:sql_code := %U.zel_util.ZE_SUCCESS; "
        "EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string := SQLERRM; END;",
        "Error executing stored procedure zel.pinfo_util.update_pinfo",
        [](DB_SDA_DEF* sda, void* arg) {
            auto* r = static_cast<_DB_ProcessInfo*>(arg);
            struct {
                const char* name;
                int32_t* value;
            } binds[] = {{":zel_id", &r->zel_id},      {":rcount", &r->rcount},
                         {":wcount", &r->wcount},      {":opcount", &r->opcount},
                         {":numlocks", &r->numlocks},  {":fb_partial", &r->fb_partial},
                         {":fb_count", &r->fb_count},  {":fb_fcount", &r->fb_fcount},
                         {":fb_kbytes", &r->fb_kbytes}};
            for (auto& b : binds) {
                int rc = db_sda_bind_by_name(sda, b.name, b.value, 4, oradrv::ext::INT, nullptr,
                                             nullptr);
                if (rc != 0) {
                    // name + 1 drops the colon, so a failure on ":rcount" is logged as "rcount".
                    // runPackageCall then records the driver's error as well.
                    ZES_print_zelerr(sda->conn->error_log, 0,
                                     "DBS_pinfo_update: Error in binding %s\n", b.name + 1);
                    return rc;
                }
            }
            return 0;
        },
        &copy, 9);
}

// Reads one row with a statement of its own. where_clause is appended to the SQL as it stands and
// must hold exactly one placeholder, such as "zel_id = :id", because one value is bound at
// position 1.
int S_pinfo_get(_DB_ConnectionRecord* conn, const WCHAR* where_clause, int32_t id,
                _DB_ProcessInfo* record) {
    if (record == nullptr || where_clause == nullptr)
        return ZE_INVALID_POINTER;
    // From here on, a failed read leaves the caller a zeroed record.
    std::memset(record, 0, sizeof *record);
    try {
        std::u16string sql = withOwner(conn, kSelect) + u" WHERE  " + where_clause;
        Stmt st(conn);
        // These counts match the single bind and the sixteen columns of kSelect, and change with
        // them.
        st.sda.nbnd_cols = 1;
        st.sda.ndfn_cols = 16;
        PinfoRow row;
        int32_t bound = id;
        int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
        if (rc != 0)
            return rc;
        rc = db_sda_bind_by_pos(&st.sda, 1, &bound, 4, oradrv::ext::INT, nullptr, nullptr);
        if (rc == 0)
            rc = defineRow(&st.sda, &row);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        rc = fetchStatus(conn, &st.sda, db_sda_execute_and_fetch(&st.sda, 1));
        if (rc == 0)
            copyRow(row, record);
        return rc;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DBS_pinfo_get(_DB_ConnectionRecord* conn, int32_t zel_id, _DB_ProcessInfo* record) {
    return S_pinfo_get(conn, u"zel_id = :id", zel_id, record);
}

int DBS_pinfo_get_by_server(_DB_ConnectionRecord* conn, int32_t server_id,
                            _DB_ProcessInfo* record) {
    // The kept path does no pointer checks of its own. A null record therefore falls through to
    // S_pinfo_get, which answers ZE_INVALID_POINTER.
    if (conn != nullptr && record != nullptr && keptForOwner(conn)) {
        std::memset(record, 0, sizeof *record);
        return keptGetByServer(conn, server_id, record);
    }
    return S_pinfo_get(conn, u"server_id = :id", server_id, record);
}

// On entry *scan must be null or a live scan, also for the start call, since an older scan found
// there is freed first. After a failed start it is null again.
int DBS_pinfo_scan(_DB_ConnectionRecord* conn, int op, _DB_ProcessInfo* record, void** scan) {
    if (scan == nullptr)
        return ZE_INVALID_POINTER;
    if (op == 3) {
        freeScan(scan);
        return 0;
    }
    if (op == 1) {
        freeScan(scan);
        // Zeroed memory gives stmt null and prepared 0, so the half-built scan can be handed to
        // freeScan at any point after this.
        auto* s = static_cast<PinfoScan*>(std::calloc(1, sizeof(PinfoScan)));
        if (s == nullptr)
            return ZE_OUT_OF_SVMEM;
        s->stmt = new (std::nothrow) Stmt(conn);
        if (s->stmt == nullptr) {
            std::free(s);
            return ZE_OUT_OF_SVMEM;
        }
        *scan = s;
        std::u16string sql;
        try {
            sql = withOwner(conn, kSelect);
        } catch (const std::bad_alloc&) {
            freeScan(scan);
            return ZE_OUT_OF_SVMEM;
        }
        DB_SDA_DEF* sda = &s->stmt->sda;
        sda->ndfn_cols = 16;
        int rc = db_sda_prepare_stmt(sda, sql.c_str());
        // Rows are fetched into the scan's own block, so the defines made here serve later steps
        // too. A prepare error is returned as it came; a define error is recorded first.
        if (rc == 0 && (rc = defineRow(sda, &s->row)) != 0) {
            dberr(conn, db_sda_oci_error(sda));
            rc = ZE_DBMS_ERROR;
        }
        if (rc != 0) {
            freeScan(scan);
            return rc;
        }
        s->prepared = 1;
        return takeRow(conn, scan, db_sda_execute_and_fetch(sda, 1), record);
    }
    if (op != 2)
        return ZE_INVALID_PARAM_VALUE;
    auto* s = static_cast<PinfoScan*>(*scan);
    if (s == nullptr || !s->prepared)
        return dbsstate::kOutOfContext;
    // Clears the last row so that NULLs in the next one read as zero or empty. The size relies on
    // num being the first member and ind the last: 296 - 32 = 264 bytes, which ends exactly where
    // ind begins. The indicators are rewritten by the fetch.
    std::memset(&s->row.num, 0, sizeof s->row - sizeof s->row.ind);
    return takeRow(conn, scan, db_sda_fetch(&s->stmt->sda, 1), record);
}

// The result and the error share the return value, so a caller tests the sign: ids are positive,
// errors negative. The id is an output bind, filled while the block runs.
int DBS_zel_id_get(_DB_ConnectionRecord* conn) {
    int32_t id = 0;
    int rc = runPackageCall(
        conn,
        "BEGIN /* VelZEL plsql */ :zel_id := %U.pinfo_util.get_zel_id;:sql_code := "
        "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; :error_string "
        ":= SQLERRM; END;",
        "Error executing stored procedure zel.pinfo_util.get_zel_id",
        [](DB_SDA_DEF* sda, void* arg) {
            int rc =
                db_sda_bind_by_name(sda, ":zel_id", arg, 4, oradrv::ext::INT, nullptr, nullptr);
            if (rc != 0)
                ZES_print_zelerr(sda->conn->error_log, 0,
                                 "DBS_zel_id_get: Error in binding zel_id\n");
            return rc;
        },
        &id, 1);
    return rc != 0 ? rc : id;
}

int DB_instance_connection_exists(_DB_ConnectionRecord*, int32_t) {
    return ZE_INVALID_DBMS;
}

// Counts the rows and, when the limit is reached, purges and reports the count that remains. That
// count can still equal the limit, so the caller has to compare it again. On an error count_out
// holds 0.
int DB_instance_get_process_count(_DB_ConnectionRecord* conn, int, int32_t* count_out) {
    if (count_out == nullptr)
        return ZE_INVALID_POINTER;
    *count_out = 0;
    uint32_t n = 0;
    int rc = 0;
    try {
        std::u16string table = W(conn->instance_owner) + u".PROCESS_INFORMATION";
        rc = DBS_table_get_row_count(conn, table.c_str(), &n);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    if (rc != 0) {
        // The log line is formatted from narrow strings, so the recorded wide messages are reduced
        // to ASCII first, with '?' for other units.
        std::string m1, m2;
        for (const WCHAR* p = conn->xerr.err_msg1; *p != 0; ++p)
            m1.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        for (const WCHAR* p = conn->xerr.err_msg2; *p != 0; ++p)
            m2.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        ZES_print_zelerr(conn->error_log, 0, "DBMS error code: %d\n%s\n%s\n",
                         static_cast<int>(conn->xerr.ext_error), m1.c_str(), m2.c_str());
        return rc;
    }
    int32_t count = static_cast<int32_t>(n);
    // A limit of 0 or less turns the purge off. With a limit of 64, 63 rows are just reported,
    // while 64 rows start the purge.
    if (conn->max_connections > 0 && count >= conn->max_connections) {
        std::string message = "Error in PL/SQL block to clean up leftover entries for ";
        for (const WCHAR* p = conn->instance_owner; *p != 0; ++p)
            message.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        message += " instance";
        // count is bound as :new_count and overwritten by the block, which is how the value
        // reported below becomes the one after the purge.
        rc = runPackageCall(
            conn,
            "BEGIN /* VelZEL plsql */ %U.pinfo_util.purge_unused (:new_count); :sql_code := "
            "%U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN :sql_code := SQLCODE; "
            ":error_string := SQLERRM; END;",
            message.c_str(),
            [](DB_SDA_DEF* sda, void* arg) {
                return db_sda_bind_by_name(sda, ":new_count", arg, 4, oradrv::ext::INT, nullptr,
                                           nullptr);
            },
            &count, 1);
        if (rc != 0)
            return rc;
    }
    *count_out = count;
    return 0;
}
