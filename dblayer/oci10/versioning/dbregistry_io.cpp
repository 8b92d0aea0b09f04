// The table registry read in bulk: the registration scans (all, by ids, by
// bit set), the privileges of a list of registrations, the checks before a
// table is registered, the highest row id and the load from LAYERS.
#include "dbregistry_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsdo_meta.h"
#include "dbsqltext.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbutil.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"
#include "zelwstr.h"

using oradrv::ext::INT;
using oradrv::ext::STR;
using oradrv::ext::UIN;

namespace {

// The two sizes are independent: a batch of 150 ids is read through the 100-row buffer in up to
// two fetches.
enum { kRegistryScanRows = 100, kBatchIds = 150 };

constexpr int32_t kRegistryW = static_cast<int32_t>(sizeof(WCHAR));

} // namespace

// The ten columns of a registration, 100 rows each (a member of the
// connection's scan state, so it is not file-local).
struct RegRows {
    // One array per column, as the array fetch fills them; row i of the buffer is element i of
    // each. Text widths include the terminating null, 161 for a 160-character name.
    int32_t id[kRegistryScanRows];
    WCHAR table[kRegistryScanRows][161];
    WCHAR owner[kRegistryScanRows][33];
    WCHAR rowid_column[kRegistryScanRows][33];
    WCHAR description[kRegistryScanRows][66];
    int32_t flags[kRegistryScanRows];
    uint32_t date[kRegistryScanRows];
    WCHAR keyword[kRegistryScanRows][33];
    uint32_t minimum_id[kRegistryScanRows];
    WCHAR view[kRegistryScanRows][161];
    // Null indicators, first by zero-based column position and then by row: ind[8][i] belongs to
    // minimum_id of row i, and -1 means the column was null.
    int16_t ind[10][kRegistryScanRows];
};

namespace {

// Ties column i + 1 of the statement to cols[i]. The select lists of the full scan, the scan by
// ids and the modified scan must all keep this column order, or values land in the wrong arrays.
int defineRows(DB_SDA_DEF* sda, RegRows* r) {
    struct {
        void* buf;
        int32_t size;
        uint16_t type;
    } cols[] = {{r->id, 4, INT},
                {r->table, 161 * kRegistryW, STR},
                {r->owner, 33 * kRegistryW, STR},
                {r->rowid_column, 33 * kRegistryW, STR},
                {r->description, 66 * kRegistryW, STR},
                {r->flags, 4, INT},
                {r->date, 4, UIN},
                {r->keyword, 33 * kRegistryW, STR},
                {r->minimum_id, 4, UIN},
                {r->view, 161 * kRegistryW, STR}};
    for (int i = 0; i < 10; ++i) {
        int rc = db_sda_define_array_by_pos(sda, i + 1, cols[i].buf, cols[i].size, cols[i].type,
                                            r->ind[i], nullptr, cols[i].size, nullptr);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// OCI does not write the buffer of a null column, so the indicator decides and the copy gets a
// null pointer instead of stale text from an earlier row.
void copyText(WCHAR* out, int room, const WCHAR* in, int16_t ind) {
    db_copy_text(out, static_cast<size_t>(room), ind == -1 ? nullptr : in);
}

void rowToRegistration(const RegRows& r, int i, ZE_REGINFO* reg) {
    std::memset(reg, 0, sizeof *reg);
    std::memcpy(reg->tag, "ReG", 4);
    reg->id = r.id[i];
    copyText(reg->table, 160, r.table[i], r.ind[1][i]);
    copyText(reg->owner, 32, r.owner[i], r.ind[2][i]);
    copyText(reg->rowid_column, 32, r.rowid_column[i], r.ind[3][i]);
    copyText(reg->description, 64, r.description[i], r.ind[4][i]);
    reg->flags = r.flags[i];
    reg->registration_date = static_cast<LONG>(r.date[i]);
    copyText(reg->config_keyword, 32, r.keyword[i], r.ind[7][i]);
    // A null minimum_id reads as 1, not 0.
    reg->minimum_id = r.ind[8][i] == -1 ? 1 : static_cast<LONG>(r.minimum_id[i]);
    copyText(reg->view_name, 160, r.view[i], r.ind[9][i]);
}

// Fills up to three %U places with the instance owner. The scan by ids uses two and the modified
// scan three; a format with fewer leaves the rest unread. The finished text must fit 4096
// characters and is cut to its real length afterwards.
std::u16string sqlf(_DB_ConnectionRecord* conn, const char* format) {
    std::u16string out(4096, u'\0');
    ZES_wsprintf(&out[0], out.size(), format, conn->instance_owner, conn->instance_owner,
                 conn->instance_owner);
    out.resize(ZES_wstrlen(out.c_str()));
    return out;
}

} // namespace

// The scan state of a connection.
struct DB_RegistryScans {
    // This type serves three records: the one hanging on the connection and its children by_ids
    // and modified. The bit-set counters, id_stream and varnum are used only in the connection's
    // record. Each record is made with calloc, so members must be valid when all zero.
    int32_t active;
    int32_t end;      // the statement has no more rows
    int32_t left;     // rows of the buffer not handed out
    int32_t next;     // next row of the buffer
    int32_t fetched;  // rows fetched so far
    int32_t prepared; // the statement is prepared
    int32_t keep;     // the statement stays prepared when the scan ends (scan by ids)
    DB_SDA_DEF sda;
    RegRows rows;
    _DB_StreamRecord* id_stream; // holds the number-table collection of a scan by ids
    // the scan by bit set
    int32_t bits_set, batches, batches_done, handed_out, bit_position, last_status;
    // the kept statement of the scan by ids, and the state that hands out
    // the records of the running scan (this one or that)
    DB_RegistryScans* by_ids;
    // Set on each restart of the full scan or the scan by ids, so that a next-record call, which
    // names no scan, reads from the right buffer.
    DB_RegistryScans* current;
    // the modified scan: a state of its own and its three numbers
    DB_RegistryScans* modified;
    // Slots 0, 1 and 2 hold the lineage name, the low and the high state id. The modified
    // statement stays bound to these addresses, so they must outlive it.
    uint8_t varnum[3][DB_VARNUM_SLOT];
};

namespace {

// Resets the counters in every case but frees the statement only without keep. A kept statement
// can then be executed again, with fetched starting from 0 as its row count does.
void endScan(DB_RegistryScans* s) {
    if (s->prepared && !s->keep) {
        db_sda_free(&s->sda);
        s->prepared = 0;
    }
    s->active = 0;
    s->left = s->next = s->fetched = 0;
    s->end = 0;
}

DB_RegistryScans* scans(_DB_ConnectionRecord* conn) {
    if (conn->registry_scans == nullptr) {
        conn->registry_scans =
            static_cast<DB_RegistryScans*>(std::calloc(1, sizeof(DB_RegistryScans)));
        // The zeroed record has no scan active. last_status is the one field that needs another
        // start value: with 0, the bit-set scan would ask for a next record instead of opening a
        // batch.
        if (conn->registry_scans != nullptr)
            conn->registry_scans->last_status = DB_REG_END_OF_SCAN;
    }
    return conn->registry_scans;
}

// Fetches the next 100 rows: 0 or -51.
int fetchRows(_DB_ConnectionRecord* conn, DB_RegistryScans* s, bool first) {
    int rc = first ? db_sda_execute_and_fetch(&s->sda, kRegistryScanRows)
                   : db_sda_fetch(&s->sda, kRegistryScanRows);
    // Oracle's 1403, no data found, is the normal end and may still come with a partly filled
    // buffer, so the row count is read either way.
    if (rc == 1403) {
        s->end = 1;
    } else if (rc != 0) {
        dberr(conn, db_sda_oci_error(&s->sda));
        endScan(s);
        return DB_ERR_DBMS;
    }
    // The count is cumulative over the execution. With 150 rows the first fetch gives 100 - 0 =
    // 100 and the second 150 - 100 = 50, which is below 100 and marks the end. With exactly 100
    // rows a second fetch is needed, which adds 0 and ends the scan.
    int32_t total = db_sda_get_rpc(&s->sda);
    s->left = total - s->fetched;
    s->fetched = total;
    s->next = 0;
    if (s->left < kRegistryScanRows)
        s->end = 1;
    return 0;
}

// Hands out buffered rows and fetches again only when none is left and the end has not been seen.
// Rows still in the buffer are delivered even after end is set. Once the scan has ended, a further
// call gets DB_REG_SCAN_INACTIVE.
int nextRecord(_DB_ConnectionRecord* conn, DB_RegistryScans* s, ZE_REGINFO* reg) {
    if (!s->active)
        return DB_REG_SCAN_INACTIVE;
    if (s->left == 0 && !s->end) {
        int rc = fetchRows(conn, s, false);
        if (rc != 0)
            return rc;
    }
    if (s->left == 0) {
        endScan(s);
        return DB_REG_END_OF_SCAN;
    }
    rowToRegistration(s->rows, s->next, reg);
    ++s->next;
    --s->left;
    return 0;
}

// Prepares a scan's statement (ten columns, the binds given) and defines its
// rows: 0, the prepare's code with nothing kept, or DB_ERR_DBMS with the DBMS
// error recorded and the statement dropped when the defines fail.
int prepareScan(_DB_ConnectionRecord* conn, DB_RegistryScans* s, int32_t binds,
                const std::u16string& sql) {
    db_sda_init(conn, &s->sda);
    s->sda.ndfn_cols = 10;
    s->sda.nbnd_cols = binds;
    int rc = db_sda_prepare_stmt(&s->sda, sql.c_str());
    if (rc != 0) {
        // Here prepared is still 0, so endScan would not free the handle; it has to be done
        // directly.
        db_sda_free(&s->sda);
        return rc;
    }
    s->prepared = 1;
    if (defineRows(&s->sda, &s->rows) != 0) {
        dberr(conn, db_sda_oci_error(&s->sda));
        // Clearing keep for the moment makes endScan free the statement even in a scan that
        // normally retains it; prepared then goes to 0 and the next use prepares afresh.
        const int32_t keep = s->keep;
        s->keep = 0;
        endScan(s);
        s->keep = keep;
        return DB_ERR_DBMS;
    }
    return 0;
}

// The scan by ids on the connection's kept statement: prepared on first
// use, the ids bound as one collection each time.
int scanByIds(_DB_ConnectionRecord* conn, DB_RegistryScans* s, int32_t count, const int32_t* ids,
              ZE_REGINFO* reg) {
    if (s->by_ids == nullptr) {
        s->by_ids = static_cast<DB_RegistryScans*>(std::calloc(1, sizeof(DB_RegistryScans)));
        if (s->by_ids == nullptr)
            return DB_ERR_NO_MEMORY;
        s->by_ids->keep = 1;
    }
    DB_RegistryScans* t = s->by_ids;
    int rc = 0;
    if (!t->prepared) {
        std::u16string sql = sqlf(
            conn, "SELECT /* OVIN VLM_10 */ /*+ FIRST_ROWS */ registration_id,table_name,owner,"
                  "rowid_column,       description,object_flags,registration_date,       "
                  "config_keyword,minimum_id,imv_view_name FROM   %U.table_registry WHERE  "
                  "registration_id IN (select t.column_value from table  (CAST (:numtab AS "
                  "%U.zelnumtab)) t) ORDER BY registration_id");
        if ((rc = prepareScan(conn, t, 1, sql)) != 0)
            return rc;
    }
    if (s->id_stream == nullptr) {
        s->id_stream = new (std::nothrow) _DB_StreamRecord{};
        if (s->id_stream == nullptr)
            return DB_ERR_NO_MEMORY;
        s->id_stream->conn = conn;
    }
    // The ids go in as one collection, so the same statement text serves 1 id or 150.
    if ((rc = db_sda_array_bind_multiset(s->id_stream, &t->sda, count, ids)) != 0) {
        dberr(conn, db_sda_oci_error(&t->sda));
        return DB_ERR_DBMS;
    }
    if ((rc = fetchRows(conn, t, true)) != 0)
        return rc;
    t->active = 1;
    s->current = t;
    return nextRecord(conn, t, reg);
}

} // namespace

void db_registration_scans_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->registry_scans == nullptr)
        return;
    DB_RegistryScans* s = conn->registry_scans;
    if (s->by_ids != nullptr) {
        // With keep still set, endScan would leave the statement allocated.
        s->by_ids->keep = 0;
        endScan(s->by_ids);
        std::free(s->by_ids);
    }
    if (s->modified != nullptr) {
        s->modified->keep = 0;
        endScan(s->modified);
        std::free(s->modified);
    }
    endScan(s);
    // Released after by_ids, whose statement has the collection bound. This record comes from new,
    // the scan states from calloc, hence delete here and free there.
    if (s->id_stream != nullptr) {
        db_oci_free_multiset(s->id_stream);
        delete s->id_stream;
    }
    std::free(s);
    conn->registry_scans = nullptr;
}

int S_registration_scan(_DB_ConnectionRecord* conn, int restart, int32_t count, const int32_t* ids,
                        ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    DB_RegistryScans* s = scans(conn);
    if (s == nullptr)
        return DB_ERR_NO_MEMORY;
    // On a next-record call count and ids are ignored. Before the first restart current is null
    // and the idle record answers with DB_REG_SCAN_INACTIVE.
    if (!restart)
        return nextRecord(conn, s->current != nullptr ? s->current : s, reg);
    // Both possible scans are ended: the full scan's statement is freed, that of the scan by ids
    // stays prepared. The old statement has to be gone before prepareScan initialises the same
    // handle again.
    endScan(s);
    if (s->by_ids != nullptr)
        endScan(s->by_ids);
    s->current = s;
    if (count > 0)
        return scanByIds(conn, s, count, ids, reg);
    std::u16string sql =
        sqlf(conn, "SELECT /* OVIN VLM_10 */ registration_id,table_name,owner,rowid_column,   "
                   "    description,object_flags,registration_date,       config_keyword,"
                   "minimum_id,imv_view_name FROM   %U.table_registry ORDER BY registration_id");
    int rc = prepareScan(conn, s, 0, sql);
    if (rc != 0)
        return rc;
    if ((rc = fetchRows(conn, s, true)) != 0)
        return rc;
    s->active = 1;
    return nextRecord(conn, s, reg);
}

int DB_registration_scan(_DB_ConnectionRecord* conn, int restart, ZE_REGINFO* reg) {
    return S_registration_scan(conn, restart, 0, nullptr, reg);
}

int db_registration_scan_by_bitmap(_DB_ConnectionRecord* conn, int restart, ZES_BITMAP* bitmap,
                                   ZE_REGINFO* reg) {
    if (bitmap == nullptr)
        return DB_registration_scan(conn, restart, reg);
    DB_RegistryScans* s = scans(conn);
    if (s == nullptr)
        return DB_ERR_NO_MEMORY;
    if (restart) {
        int bits = 0;
        for (int b = ZES_Bitmap_Scan(bitmap, 0, 1); b >= 0; b = ZES_Bitmap_Scan(bitmap, b + 1, 1))
            ++bits;
        if (bits == 0)
            return DB_REG_END_OF_SCAN;
        s->bits_set = bits;
        // Rounds up to whole batches: 320 set bits give (320 + 149) / 150 = 3, with 150, 150 and
        // 20 ids.
        s->batches = (bits + kBatchIds - 1) / kBatchIds;
        s->batches_done = 0;
        s->handed_out = 0;
        s->bit_position = 0;
        s->last_status = DB_REG_END_OF_SCAN;
    }
    for (;;) {
        // While a batch is running its records come first. Its end is noted in last_status and the
        // loop goes on to the next batch, so the caller sees DB_REG_END_OF_SCAN only after the
        // last one.
        if (s->last_status != DB_REG_END_OF_SCAN) {
            int rc = S_registration_scan(conn, 0, 0, nullptr, reg);
            if (rc == 0) {
                ++s->handed_out;
                return 0;
            }
            s->last_status = rc;
            if (rc != DB_REG_END_OF_SCAN)
                return rc;
        }
        if (s->batches_done >= s->batches)
            return DB_REG_END_OF_SCAN;
        std::vector<int32_t> ids;
        // The bitmap is searched again for each batch, so it must stay unchanged for the length of
        // the scan.
        int b = ZES_Bitmap_Scan(bitmap, s->bit_position, 1);
        while (b >= 0 && static_cast<int>(ids.size()) < kBatchIds) {
            // Bit b stands for id b + 1, and the same number is the position where the next search
            // starts: bits 0 and 4 give ids 1 and 5, and the search resumes at 5.
            ids.push_back(b + 1);
            s->bit_position = b + 1;
            b = ZES_Bitmap_Scan(bitmap, b + 1, 1);
        }
        ++s->batches_done;
        if (ids.empty())
            return DB_REG_END_OF_SCAN;
        int rc = S_registration_scan(conn, 1, static_cast<int32_t>(ids.size()), ids.data(), reg);
        s->last_status = rc;
        if (rc == 0) {
            ++s->handed_out;
            return 0;
        }
        // An end of scan here means that no id of the batch has a registration. That is no error,
        // and the loop tries the next batch.
        if (rc != DB_REG_END_OF_SCAN)
            return rc;
    }
}

int db_registration_modified_scan(_DB_ConnectionRecord* conn, int restart, int64_t low_state_id,
                                  int64_t high_state_id, int64_t lineage_name, ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    DB_RegistryScans* base = scans(conn);
    if (base == nullptr)
        return DB_ERR_NO_MEMORY;
    if (base->modified == nullptr) {
        base->modified = static_cast<DB_RegistryScans*>(std::calloc(1, sizeof(DB_RegistryScans)));
        if (base->modified == nullptr)
            return DB_ERR_NO_MEMORY;
    }
    DB_RegistryScans* s = base->modified;
    // The modified scan does not touch current, so it can run between the calls of another scan.
    if (!restart)
        return nextRecord(conn, s, reg);
    s->keep = 1; // the statement stays prepared between scans
    endScan(s);
    // Drops the statement despite keep, then restores keep for later scans. Without it prepared
    // would stay 1 and a statement with incomplete binds would be used at the next restart.
    auto forget = [&] {
        s->keep = 0;
        endScan(s);
        s->keep = 1;
    };
    int rc = 0;
    if (!s->prepared) {
        std::u16string sql = sqlf(
            conn, "SELECT r.registration_id,r.table_name,r.owner,r.rowid_column,r.description,"
                  "r.object_flags,r.registration_date,r.config_keyword,r.minimum_id,"
                  "r.imv_view_name FROM   %U.table_registry r WHERE  r.registration_id IN "
                  "(SELECT m.registration_id FROM   %U.mvtables_modified m WHERE  m.state_id IN "
                  "(SELECT l.lineage_id FROM   %U.state_lineages l WHERE  l.lineage_name = "
                  ":lineage_name AND l.lineage_id >= :low_state_id AND l.lineage_id < "
                  ":high_state_id)) ORDER BY r.registration_id");
        if ((rc = prepareScan(conn, s, 3, sql)) != 0)
            return rc;
        const char* names[] = {":lineage_name", ":low_state_id", ":high_state_id"};
        for (int i = 0; i < 3 && rc == 0; ++i)
            rc = db_sda_bind_by_name(&s->sda, names[i], base->varnum[i], DB_VARNUM_SLOT,
                                     oradrv::ext::VNU, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&s->sda));
            forget();
            return DB_ERR_DBMS;
        }
    }
    // The binds point at these slots, so a restart with a prepared statement only has to refill
    // them before the execution. A low id of 5 and a high id of 9 select the lineage's states 5 to
    // 8.
    db_int64_to_varnumber(lineage_name, base->varnum[0]);
    db_int64_to_varnumber(low_state_id, base->varnum[1]);
    db_int64_to_varnumber(high_state_id, base->varnum[2]);
    if ((rc = fetchRows(conn, s, true)) != 0) {
        forget(); // prepared afresh at the next restart
        return rc;
    }
    s->active = 1;
    return nextRecord(conn, s, reg);
}

// ---- Permissions, checks, row ids ---------------------------------------------------------

namespace {

// 1 when the name is a view of the owner, else 0 (failures too).
int tableIsView(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name) {
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    sda.nbnd_cols = 2;
    sda.ndfn_cols = 1;
    WCHAR owner_b[DB_NAME_UNITS + 3] = {0}, view_b[161] = {0}, found[161] = {0};
    int n = 0;
    // Both copy loops stop one place before the end of the zeroed buffers, so the text is
    // terminated even when the name is cut.
    for (; owner != nullptr && owner[n] != 0 && n < DB_NAME_UNITS + 2; ++n)
        owner_b[n] = owner[n];
    db_strip_delimiters(owner_b);
    for (n = 0; name != nullptr && name[n] != 0 && n < 160; ++n)
        view_b[n] = name[n];
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&sda, u"SELECT view_name FROM all_views WHERE owner = :owner "
                                       u"AND view_name = :view_table");
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":owner", owner_b, sizeof owner_b, STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda, ":view_table", view_b, sizeof view_b, STR, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(&sda, 1, found, sizeof found, STR, &ind, nullptr, nullptr);
    if (rc != 0)
        return 0;
    rc = db_sda_execute_and_fetch(&sda, 1);
    if (rc == 0)
        return 1;
    if (rc != 1403)
        ZES_print_zelerr(conn->error_log, 0, "db_is_object_view::OCI Exec/Fetch error (%d).\n", rc);
    return 0;
}

} // namespace

int DB_registration_list_get_permissions(_DB_ConnectionRecord* conn, ZE_REGINFO* regs,
                                         int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // -1 marks privileges not looked up yet; entries with another value are left alone.
        if (regs[i].privileges != -1)
            continue;
        WCHAR name[DB_NAME_OUT_UNITS];
        DB_table_make_name(conn, regs[i].owner, regs[i].table, name);
        LONG bits = 0;
        int rc = db_get_access_info_table(conn, nullptr, name, &bits);
        // A DBMS error clears the access lookup and stops the list, with earlier entries already
        // filled. Other failures leave the entry at -1, so a later call tries it again.
        if (rc == DB_ERR_DBMS) {
            db_get_access_info_clear(conn);
            return rc;
        }
        if (rc == 0)
            regs[i].privileges = bits;
    }
    return 0;
}

int DB_registration_verify_table(_DB_ConnectionRecord* conn, ZE_REGINFO* reg) {
    if (conn == nullptr || reg == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR table[DB_NAME_OUT_UNITS], sql[2 * DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, table);
    // The column is named in the statement and its type tested only when the registration has a
    // row id not flagged as the engine's. Otherwise the statement is SELECT * and only the table
    // itself is tested.
    bool user_rowid = (reg->flags & DB_REG_HAS_ROWID) && !(reg->flags & DB_REG_ROWID_BY_ENGINE);
    // Names from the client reach the statement only as plain identifiers.
    int rc = db_table_check_name(conn, table);
    if (rc == 0 && user_rowid)
        rc = db_column_check_name(conn, reg->rowid_column);
    if (rc != 0)
        return rc;
    ZES_wsprintf(sql, "SELECT %U FROM %U", user_rowid ? reg->rowid_column : u"*", table);
    dbsstate::Stmt sda_scope(conn);
    DB_SDA_DEF& sda = sda_scope.sda;
    rc = db_sda_prepare_stmt(&sda, sql);
    // Describe-only execution has the database describe the statement without fetching rows, so
    // the size of the table does not matter.
    if (rc == 0)
        rc = db_sda_execute_stmt(&sda, 0, DB_EXEC_DESCRIBE_ONLY);
    if (rc != 0)
        return rc > 0 ? db_oci_error_to_zel(rc) : rc;
    if (user_rowid) {
        DB_COLUMN_PARAMS col;
        std::memset(&col, 0, sizeof col);
        rc = db_sda_describe_params(&sda, &col, 1);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registration_verify_table::Error mapping rowid column "
                             "data-type\n");
            return DB_REG_ROWID_UNUSABLE;
        }
        // A 32-bit integer column: NUMBER up to 10 digits without scale, or
        // NUMBER without precision and scale that does not allow NULL.
        bool integer32 = col.type == 2 && col.scale == 0 && col.precision > 0 &&
                         col.precision <= 10 && !col.nullable;
        // Oracle describes a bare NUMBER with precision 0 and scale -127. So NOT NULL columns of
        // NUMBER(10) or NUMBER pass, while NUMBER(12), NUMBER(8,2) and nullable columns are
        // refused.
        bool plain_number =
            col.type == 2 && col.precision == 0 && col.scale == -127 && !col.nullable;
        if (!integer32 && !plain_number)
            return DB_REG_ROWID_UNUSABLE;
    }
    if (!(reg->flags & DB_REG_IS_VIEW) && tableIsView(conn, reg->owner, reg->table))
        reg->flags |= DB_REG_IS_VIEW;
    return DB_sp_check_table_registry_conflicts(conn, reg->owner, reg->table);
}

int DB_registered_table_get_max_rowid(_DB_ConnectionRecord* conn, const ZE_REGINFO* reg,
                                      uint32_t* max_rowid) {
    *max_rowid = 0;
    WCHAR table[DB_NAME_OUT_UNITS], sql[3 * DB_NAME_OUT_UNITS];
    DB_table_make_name(conn, reg->owner, reg->table, table);
    int checked = db_table_check_name(conn, table);
    if (checked == 0)
        checked = db_column_check_name(conn, reg->rowid_column);
    if (checked != 0)
        return checked;
    auto maxOf = [&](const WCHAR* text, uint32_t* out) -> int {
        dbsstate::Stmt sda_scope(conn);
        DB_SDA_DEF& sda = sda_scope.sda;
        sda.ndfn_cols = 1;
        uint32_t value = 0;
        int16_t ind = 0;
        int rc = db_sda_prepare_stmt(&sda, text);
        if (rc == 0)
            rc = db_sda_define_by_pos(&sda, 1, &value, 4, UIN, &ind, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&sda));
            return DB_ERR_DBMS;
        }
        rc = db_sda_execute_and_fetch(&sda, 1);
        // MAX over an empty table yields one row holding null, which arrives as Oracle's 1405 or
        // as indicator -1. These give 0 and not an error.
        if (rc == 1403 || rc == 1405 || (rc == 0 && ind == -1)) {
            *out = 0;
            return 0;
        }
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_get_max_rowid(%s,%s) OCI Exec/Fet Error(%d)\n",
                             TOASTR(conn, table, 6), TOASTR(conn, reg->rowid_column, 7), rc);
            dberr(conn, db_sda_oci_error(&sda));
            return DB_ERR_DBMS;
        }
        *out = value;
        return 0;
    };
    ZES_wsprintf(sql, "SELECT MAX(%U) FROM   %U", reg->rowid_column, table);
    uint32_t base = 0, adds = 0;
    int rc = maxOf(sql, &base);
    if (rc != 0)
        return rc;
    // A multiversioned table also has rows in its adds table, so that maximum counts too: base 500
    // and adds 730 give 730.
    if (reg->flags & DB_REG_MULTIVERSION) {
        WCHAR a[DB_NAME_OUT_UNITS];
        db_make_adds_table_name(reg->id, reg->owner, a);
        ZES_wsprintf(sql, "SELECT MAX(%U) FROM   %U WHERE  %U < %d", reg->rowid_column, a,
                     reg->rowid_column, 2136997887);
        if ((rc = maxOf(sql, &adds)) != 0)
            return rc;
    }
    *max_rowid = base > adds ? base : adds;
    return 0;
}

int DB_registry_load_from_layers(_DB_ConnectionRecord* conn, int truncate, int32_t* count) {
    if (truncate) {
        // TRUNCATE commits in Oracle, so the old rows are gone even when the insert below fails or
        // the caller rolls back.
        std::u16string t = sqlf(conn, "TRUNCATE TABLE %U.table_registry");
        int rc = db_execute_ddlsql(conn, t.c_str(), 0, DB_EXEC_DEFAULT);
        if (rc == 942)
            return ZE_TABLE_NOEXIST;
        if (rc != 0)
            return rc > 0 ? DB_ERR_DBMS : rc;
    }
    // ROWNUM numbers the new registrations from 1, and object flags 4 is the bit the view code
    // tests as kRegLayer. The minimum id is not given; a null there is read back as 1 by
    // rowToRegistration.
    int rc = db_execute_ddlsql(
        conn,
        u"INSERT INTO table_registry (registration_id,owner,table_name,                          "
        u"  registration_date,object_flags,                              description,"
        u"config_keyword)   SELECT ROWNUM,owner,table_name,cdate,4,description,          "
        u"layer_config   FROM layers",
        0, DB_EXEC_DEFAULT);
    if (rc != 0)
        return rc == DB_ERR_NO_MEMORY ? rc : DB_ERR_DBMS;
    if (count != nullptr)
        *count = conn->ddl_row_count;
    return 0;
}

namespace {
int obsolete(_DB_ConnectionRecord* conn, const char* name) {
    ZES_print_zelerr(conn != nullptr ? conn->error_log : nullptr, 0,
                     "Obsolete function %s() called!\n", name);
    return -1;
}
} // namespace

int DB_registry_def_insert(_DB_ConnectionRecord* conn) {
    return obsolete(conn, "DB_registry_def_insert");
}
int DB_registry_def_update(_DB_ConnectionRecord* conn) {
    return obsolete(conn, "DB_registry_def_update");
}
int DB_registry_def_delete(_DB_ConnectionRecord* conn) {
    return obsolete(conn, "DB_registry_def_delete");
}
int DB_registry_def_change_table_name(_DB_ConnectionRecord* conn) {
    return obsolete(conn, "DB_registry_def_change_table_name");
}

int db_registration_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, ZE_REGINFO* reg) {
    int rc = db_registration_get_by_name(conn, name, reg);
    // Only -1 leads to the second lookup; other codes, and -1 when a server callback is set, are
    // returned unchanged.
    if (rc == -1 && conn->server_link.CB_registration_get_by_name == nullptr)
        rc = DBS_registration_get_by_name(conn, name, reg);
    return rc;
}

int db_is_object_view(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name) {
    return conn != nullptr ? tableIsView(conn, owner, name) : 0;
}
