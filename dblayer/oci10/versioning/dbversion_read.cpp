// Version reads: one VERSIONS row by owner and name or by id (each on its
// kept statement), and the version scan.
#include "dbversion_read.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dbcache.h"
#include "dberror.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbstate_read.h"
#include "dbstate_read_int.h"
#include "zelerror.h"
#include "zelwstr.h"

using oradrv::ext::DAT;
using oradrv::ext::INT;
using oradrv::ext::STR;
using oradrv::ext::UIN;
using oradrv::ext::VNU;

namespace dbstread {

// Fetches rows of the VERSIONS table into ZE_VERSIONINFO records. Single reads and the scan both
// describe their buffers as a VersionColumns, so defineColumns and fillVersion serve one row or a
// batch alike, and each SELECT list must keep the column order those two use. A single read
// borrows a kept statement with its buffer from the connection and hands it back once the row is
// copied or the read has failed. The scan keeps its statement, batch and counters in the
// connection's state reads between calls: a start also returns the first row, and the last row, a
// failed fetch or an explicit end closes it.
enum { kVersionReadNameUnits = 64, kVersionOwnerUnits = 32, kVersionColumns = 10 };

// 100 VERSIONS rows as the scan fetches them.
struct VersionRows {
    WCHAR name[kRows][kVersionReadNameUnits];
    WCHAR owner[kRows][kVersionOwnerUnits];
    int32_t version_id[kRows];
    uint32_t status[kRows];
    uint8_t state_id[kRows][DB_VARNUM_SLOT];
    WCHAR description[kRows][kVersionReadNameUnits];
    WCHAR parent_name[kRows][kVersionReadNameUnits];
    WCHAR parent_owner[kRows][kVersionOwnerUnits];
    int32_t parent_version_id[kRows];
    uint8_t creation_time[kRows][kDateBytes];
    // Indicators are grouped by column, not by row, so that ind[c] is the contiguous array the
    // define of column c takes; -1 in it marks a null.
    int16_t ind[kVersionColumns][kRows];
};

// Scan position kept between calls. rows_left counts the unread rows of the batch, row_index is
// the next one to hand out, and rows_fetched is the running total over all batches. at_end means
// no further fetch is needed, though rows may still be waiting.
struct VersionScan {
    int32_t open, at_end, rows_left, row_index, rows_fetched;
    DB_SDA_DEF sda;
    // Set only while sda holds a prepared statement, so that closeScan frees it once and never
    // touches one that failed to prepare.
    int32_t sda_live;
    VersionRows* rows; // allocated at a scan's start, freed at its end
};

namespace {

// The columns of row i of a buffer whose rows are `stride` apart (1 for a
// single read), defined or copied out.
struct VersionColumns {
    WCHAR* name;
    WCHAR* owner;
    int32_t* version_id;
    uint32_t* status;
    uint8_t* state_id;
    WCHAR* description;
    WCHAR* parent_name;
    WCHAR* parent_owner;
    int32_t* parent_version_id;
    uint8_t* creation_time;
    int16_t* ind[kVersionColumns];
};

// Points at the first cell of each column of the batch. The pointers lead into r, so the result is
// usable only while r stays allocated.
VersionColumns columnsOf(VersionRows* r) {
    VersionColumns c{r->name[0],
                     r->owner[0],
                     r->version_id,
                     r->status,
                     r->state_id[0],
                     r->description[0],
                     r->parent_name[0],
                     r->parent_owner[0],
                     r->parent_version_id,
                     r->creation_time[0],
                     {}};
    for (int i = 0; i < kVersionColumns; ++i)
        c.ind[i] = r->ind[i];
    return c;
}

// Ties each select-list position to its buffer. The entries stand in SELECT order, and the same
// index picks the indicator array, so a column added or moved must change here, in both SELECT
// texts and in fillVersion together. Text sizes are in bytes: 64 units make 128.
int defineColumns(DB_SDA_DEF* sda, const VersionColumns& c) {
    struct {
        void* buffer;
        int32_t size;
        uint16_t type;
    } cols[kVersionColumns] = {{c.name, kVersionReadNameUnits * 2, STR},
                               {c.owner, kVersionOwnerUnits * 2, STR},
                               {c.version_id, 4, INT},
                               {c.status, 4, UIN},
                               {c.state_id, DB_VARNUM_SLOT, VNU},
                               {c.description, kVersionReadNameUnits * 2, STR},
                               {c.parent_name, kVersionReadNameUnits * 2, STR},
                               {c.parent_owner, kVersionOwnerUnits * 2, STR},
                               {c.parent_version_id, 4, INT},
                               {c.creation_time, kDateBytes, DAT}};
    for (int i = 0; i < kVersionColumns; ++i) {
        // Define positions count from 1 while the table counts from 0. The first failure ends the
        // loop and its code goes to the caller, which reads the error from the statement.
        int rc = db_sda_define_array_by_pos(sda, i + 1, cols[i].buffer, cols[i].size, cols[i].type,
                                            c.ind[i], nullptr, cols[i].size, nullptr);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// An indicator of -1 means SQL null; the copy then gets a null source instead of whatever bytes
// the cell holds.
void copyText(WCHAR* out, int room, const WCHAR* in, int16_t ind) {
    db_copy_text(out, static_cast<size_t>(room), ind == -1 ? nullptr : in);
}

// Copies row i out of the column buffers. Text and byte columns are stepped by their cell width,
// so the name of row 3 starts at unit 3 * 64 = 192; numeric columns are indexed directly. A null
// number or date becomes 0.
void fillVersion(const VersionColumns& c, int i, ZE_VERSIONINFO* v) {
    std::memset(v, 0, sizeof *v);
    // Four bytes: the three letters and their terminating zero.
    std::memcpy(v->tag, "VeR", 4);
    copyText(v->name, kVersionReadNameUnits, c.name + i * kVersionReadNameUnits, c.ind[0][i]);
    copyText(v->owner, kVersionOwnerUnits, c.owner + i * kVersionOwnerUnits, c.ind[1][i]);
    v->id = c.ind[2][i] == -1 ? 0 : c.version_id[i];
    v->access = c.ind[3][i] == -1 ? 0 : static_cast<LONG>(c.status[i]);
    // The state id is converted without a look at its indicator, which is why callers clear the
    // buffer before each fetch: bytes of an earlier row must not pass for this one's.
    v->state_id = toInt64(c.state_id + i * DB_VARNUM_SLOT);
    copyText(v->description, kVersionReadNameUnits, c.description + i * kVersionReadNameUnits,
             c.ind[5][i]);
    copyText(v->parent_name, kVersionReadNameUnits, c.parent_name + i * kVersionReadNameUnits,
             c.ind[6][i]);
    copyText(v->parent_owner, kVersionOwnerUnits, c.parent_owner + i * kVersionOwnerUnits,
             c.ind[7][i]);
    v->parent_id = c.ind[8][i] == -1 ? 0 : c.parent_version_id[i];
    v->creation_time = c.ind[9][i] == -1 ? 0 : toSeconds(c.creation_time + i * kDateBytes);
}

// The buffer of a single read's kept statement: one row and the bound values.
struct SingleRow {
    WCHAR name[kVersionReadNameUnits];
    WCHAR owner[kVersionOwnerUnits];
    int32_t version_id;
    uint32_t status;
    uint8_t state_id[DB_VARNUM_SLOT];
    WCHAR description[kVersionReadNameUnits];
    WCHAR parent_name[kVersionReadNameUnits];
    WCHAR parent_owner[kVersionOwnerUnits];
    int32_t parent_version_id;
    uint8_t creation_time[kDateBytes];
    // The second dimension of 1 gives ind[i] the same pointer form as in the batch, so fillVersion
    // can read either with a row index.
    int16_t ind[kVersionColumns][1];
};
// The bound inputs lie outside row, so clearing row before an execute leaves them intact. The
// statement keeps pointers into this block, so its members must stay at the same address for as
// long as the statement is used.
struct SingleBuffer {
    SingleRow row;
    int32_t id;
    WCHAR owner[kVersionOwnerUnits];
    WCHAR name[kVersionReadNameUnits];
};

VersionColumns columnsOf(SingleRow* r) {
    VersionColumns c{r->name,
                     r->owner,
                     &r->version_id,
                     &r->status,
                     r->state_id,
                     r->description,
                     r->parent_name,
                     r->parent_owner,
                     &r->parent_version_id,
                     r->creation_time,
                     {}};
    for (int i = 0; i < kVersionColumns; ++i)
        c.ind[i] = r->ind[i];
    return c;
}

// Setup callback for keptStatement; by_id points to a bool. Only the id is bound here, since its
// address and size stay the same and a later read just stores a new number. Owner and name are
// bound at each read because their byte lengths vary.
int setupSingle(DB_SDA_DEF* sda, void* buffer, const void* by_id) {
    auto* b = static_cast<SingleBuffer*>(buffer);
    int rc = defineColumns(sda, columnsOf(&b->row));
    if (rc == 0 && *static_cast<const bool*>(by_id))
        rc = db_sda_bind_by_name(sda, ":version_id", &b->id, 4, INT, nullptr, nullptr);
    return rc;
}

// One VERSIONS row: by id when the id is 1 or more, else by owner and name.
int S_query_versions_table(_DB_ConnectionRecord* conn, const char* where, int32_t version_id,
                           const WCHAR* owner, const WCHAR* name, ZE_VERSIONINFO* version) {
    const bool by_id = version_id >= 1;
    // The two lookups use separate slots because their WHERE texts and placeholders differ. The
    // where text passed in must therefore fit the choice made from version_id.
    const int slot = by_id ? DB_CUR_VERSIONS_BY_ID : DB_CUR_VERSIONS_BY_NAME;
    std::u16string sql;
    try {
        sql = dbsstate::withOwner(conn, "SELECT /* OVIN VLM_2 */ name,owner,version_id,status,"
                                        "state_id,description,       parent_name,parent_owner,"
                                        "parent_version_id,creation_time FROM %U.versions WHERE ") +
              dbsstate::W(where);
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
    void* memory = nullptr;
    int rc = dbsstate::keptStatement(conn, slot, sql, sizeof(SingleBuffer), by_id ? 1 : 2,
                                     kVersionColumns, setupSingle, &by_id, &memory);
    if (rc != 0)
        return rc;
    auto* b = static_cast<SingleBuffer*>(memory);
    DB_SDA_DEF* sda = &conn->cache.fixed[slot].sda;
    if (by_id) {
        b->id = version_id;
    } else {
        // Clearing first and copying one unit less than the array holds leaves both texts
        // terminated, whatever their length.
        std::memset(b->owner, 0, sizeof b->owner);
        std::memset(b->name, 0, sizeof b->name);
        ZES_wstrncpy(b->owner, owner, kVersionOwnerUnits - 1);
        ZES_wstrncpy(b->name, name, kVersionReadNameUnits - 1);
        // Byte length including the terminator: an owner of 3 units gives (3 + 1) * 2 = 8.
        const int32_t owner_bytes = static_cast<int32_t>((ZES_wstrlen(b->owner) + 1) * 2);
        const int32_t name_bytes = static_cast<int32_t>((ZES_wstrlen(b->name) + 1) * 2);
        rc = db_sda_bind_by_name(sda, ":owner", b->owner, owner_bytes, STR, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_bind_by_name(sda, ":name", b->name, name_bytes, STR, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(sda));
            dbsstate::keptStatementDone(conn, slot, true);
            return ZE_DBMS_ERROR;
        }
    }
    // Must come before the execute, which fills row; it removes what the previous read through
    // this buffer left there.
    std::memset(&b->row, 0, sizeof b->row);
    rc = db_sda_execute_and_fetch(sda, 1);
    // 1403 is Oracle's "no data found". The statement itself is sound, so it is handed back
    // without the failed mark.
    if (rc == 1403) {
        dbsstate::keptStatementDone(conn, slot, false);
        return DB_VERSION_NOT_FOUND;
    }
    if (rc != 0) {
        // The error is taken before the statement is handed back as failed, because it is read
        // from that statement.
        DB_OCI_ERROR e = db_sda_oci_error(sda);
        if (rc > 0)
            dberr(conn, e);
        // A failed statement is prepared again at the next read.
        dbsstate::keptStatementDone(conn, slot, true);
        // 942 is Oracle's "table or view does not exist", reported apart from other database
        // errors.
        return e.code == 942 ? ZE_TABLE_NOEXIST : ZE_DBMS_ERROR;
    }
    // The row lies in the kept statement's buffer, so it is copied out before the statement is
    // handed back.
    fillVersion(columnsOf(&b->row), 0, version);
    dbsstate::keptStatementDone(conn, slot, false);
    return 0;
}

// Returns the scan to its idle state but keeps the VersionScan itself for the next start. It can
// be called at any stage of opening: a statement that is not live is skipped, and freeing null
// rows does nothing.
void closeScan(VersionScan* s) {
    if (s->sda_live)
        db_sda_free(&s->sda);
    s->sda_live = 0;
    std::free(s->rows);
    s->rows = nullptr;
    s->open = s->at_end = 0;
    s->rows_left = s->row_index = s->rows_fetched = 0;
}

// Reads the error before closeScan frees the statement it comes from. It is recorded only for a
// positive rc; a caller that has already recorded it passes 0.
int scanFailed(_DB_ConnectionRecord* conn, VersionScan* s, int rc) {
    DB_OCI_ERROR e = db_sda_oci_error(&s->sda);
    if (rc > 0)
        dberr(conn, e);
    closeScan(s);
    return ZE_DBMS_ERROR;
}

// The row count of the statement is cumulative, so the batch size is its growth since the last
// fetch. With 250 rows and batches of 100 the totals run 100, 200, 250, leaving 100, 100 and 50;
// the short third batch sets at_end and saves a further fetch.
void takeBatch(VersionScan* s, int rc) {
    const int32_t total = db_sda_get_rpc(&s->sda);
    s->rows_left = total - s->rows_fetched;
    s->rows_fetched = total;
    s->row_index = 0;
    if (rc == 1403 || s->rows_left < kRows)
        s->at_end = 1;
}

} // namespace

// Resets the pointer after the delete, so a second call does nothing and a later start allocates a
// new scan.
void freeVersionScan(_DB_ConnectionRecord*, DB_StateReads* r) {
    if (r->version_scan == nullptr)
        return;
    closeScan(r->version_scan);
    delete r->version_scan;
    r->version_scan = nullptr;
}

} // namespace dbstread

using namespace dbstread;

int DB_version_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* name,
                           ZE_VERSIONINFO* version) {
    if (conn == nullptr || owner == nullptr || name == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    // The record holds no longer names, so none names a version.
    if (ZES_wstrlen(owner) > kVersionOwnerUnits - 1 ||
        ZES_wstrlen(name) > kVersionReadNameUnits - 1)
        return DB_VERSION_NOT_FOUND;
    // Upper-cased in a copy because the argument is const. An owner that begins with a double
    // quote keeps its case, and the version name is compared exactly as given.
    WCHAR copy[kVersionOwnerUnits] = {0};
    ZES_wstrncpy(copy, owner, kVersionOwnerUnits - 1);
    if (copy[0] != u'"')
        UPPERCASE(conn, copy, kVersionOwnerUnits);
    return S_query_versions_table(conn, "owner = :owner AND name = :name", 0, copy, name, version);
}

int DB_version_get_by_id(_DB_ConnectionRecord* conn, int32_t version_id, ZE_VERSIONINFO* version) {
    if (conn == nullptr || version == nullptr)
        return ZE_INVALID_POINTER;
    // Needed before the query: S_query_versions_table takes an id below 1 as a lookup by name, and
    // owner and name are null here.
    if (version_id < 1)
        return DB_VERSION_NOT_FOUND;
    return S_query_versions_table(conn, "version_id = :version_id", version_id, nullptr, nullptr,
                                  version);
}

int DB_version_scan(_DB_ConnectionRecord* conn, int32_t scan_type, const WCHAR* where,
                    ZE_VERSIONINFO* version) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    VersionScan* s = conn->state_reads != nullptr ? conn->state_reads->version_scan : nullptr;
    // Ending is harmless when no scan is open, and it needs no version record.
    if (scan_type == DB_STATE_SCAN_END) {
        if (s != nullptr && s->open)
            closeScan(s);
        return 0;
    }
    if (scan_type == DB_STATE_SCAN_START) {
        // Checked before anything is opened, because a start goes on to return the first row.
        if (version == nullptr)
            return ZE_INVALID_POINTER;
        DB_StateReads* r = reads(conn);
        if (r == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (r->version_scan == nullptr &&
            (r->version_scan = new (std::nothrow) VersionScan{}) == nullptr)
            return ZE_OUT_OF_SVMEM;
        s = r->version_scan;
        // A scan still open starts again.
        if (s->sda_live)
            db_sda_free(&s->sda);
        s->sda_live = 0;
        // Stays 0 until the first batch has arrived, so a start that fails midway leaves no scan
        // that a next call could continue.
        s->open = 0;
        if (s->rows != nullptr)
            std::memset(s->rows, 0, sizeof *s->rows);
        else if ((s->rows = static_cast<VersionRows*>(std::calloc(1, sizeof(VersionRows)))) ==
                 nullptr)
            return ZE_OUT_OF_SVMEM;
        s->at_end = 0;
        s->rows_left = s->row_index = s->rows_fetched = 0;
        std::u16string sql;
        try {
            sql = dbsstate::withOwner(conn, "SELECT name,owner,version_id,status,state_id,"
                                            "description,       parent_name,parent_owner,"
                                            "parent_version_id,       creation_time FROM   "
                                            "%U.versions ");
            if (where != nullptr)
                sql += u"WHERE " + std::u16string(where);
            else
                sql += u"   ";
        } catch (const std::bad_alloc&) {
            closeScan(s);
            return ZE_OUT_OF_SVMEM;
        }
        int rc = prepareStatement(conn, &s->sda, sql.c_str(), kVersionColumns, 0);
        if (rc != 0) {
            closeScan(s);
            return rc;
        }
        s->sda_live = 1;
        if (defineColumns(&s->sda, columnsOf(s->rows)) != 0) {
            dberr(conn, db_sda_oci_error(&s->sda));
            // Passes 0 because the error was recorded on the line above.
            return scanFailed(conn, s, 0);
        }
        rc = db_sda_execute_and_fetch(&s->sda, kRows);
        // 1403 is no failure here: it means the result ended within this batch, and the rows that
        // did arrive still count.
        if (rc != 0 && rc != 1403)
            return scanFailed(conn, s, rc);
        takeBatch(s, rc);
        s->open = 1;
    } else if (scan_type != DB_STATE_SCAN_NEXT) {
        return ZE_INVALID_PARAM_VALUE;
    }
    if (s == nullptr || !s->open)
        return kOutOfContext;
    if (version == nullptr)
        return ZE_INVALID_POINTER;
    // A new batch is fetched only when the current one is used up and the last was full. If the
    // result holds exactly 200 rows, the third fetch brings none, and the check below then ends
    // the scan.
    if (s->rows_left == 0 && !s->at_end) {
        std::memset(s->rows, 0, sizeof *s->rows);
        int rc = db_sda_fetch(&s->sda, kRows);
        if (rc != 0 && rc != 1403)
            return scanFailed(conn, s, rc);
        takeBatch(s, rc);
    }
    // Reached after the last row, and also by a start that matches nothing. The scan is closed
    // here, so another next call gets kOutOfContext instead of a second kFinished.
    if (s->rows_left == 0) {
        closeScan(s);
        return kFinished;
    }
    fillVersion(columnsOf(s->rows), s->row_index, version);
    ++s->row_index;
    --s->rows_left;
    return 0;
}
