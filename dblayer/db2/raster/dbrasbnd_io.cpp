// Raster bands, their objects, pyramids and tiles on DB2 (dbrasbnd_io.h).
#include "dbrasbnd_io.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbrascol_io.h"
#include "dbraster_int.h"
#include "dbtrans.h"
#include "sql_string.h"
#include "zel_errors.h"
#include "zelcheck.h"
#include "zeldb_raster.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace db2cli;
using db2ras::BandRow;

namespace {

// Positions in the values array of ZE_RASBANDINFO. rowToBand fills them and bindBand reads them,
// so both depend on this order.
enum { kId, kSequence, kCreated, kModified, kFlags, kTypes, kWidth, kHeight, kBlockW, kBlockH };
// What DB_rasterband_def_insert returns for a duplicate key; the update has a code of its own for
// that case.
constexpr int kDuplicate = -194;
// Outside a user transaction, blockOperation executes and commits once the rows gathered hold more
// than this many blocks. The test follows the adding of a row, so a run can exceed the number by
// up to one row.
constexpr int kRunBlocks = 8192;
constexpr int64_t kDeleteBytes = 4194304;
// The column order is a contract with defineBand, which defines the 18 columns in this sequence,
// and with rowToBand, which looks up the null indicator of name at index 17.
constexpr const char* kBandSelect =
    "SELECT rasterband_id, sequence_nbr, raster_id, band_flags, eminx, eminy, emaxx, emaxy, "
    "cdate, mdate, band_width, band_height, block_width, block_height, block_origin_x, "
    "block_origin_y, band_types, name";

// SQLSTATE 23505 is a unique violation and 23000 the general integrity violation; either counts as
// a duplicate. Ask before db_cli_free, while the statement still holds its error.
bool isDuplicate(const DB_CLI_DEF* def) {
    return db_cli_current_error(def, "23000") || db_cli_current_error(def, "23505");
}

// Commits unless a user transaction is open.
int commitOutsideUser(_DB_ConnectionRecord* conn) {
    return DB_trans_def_commit(conn);
}

void rollbackOutsideUser(_DB_ConnectionRecord* conn) {
    DB_trans_def_rollback(conn);
}

// The define calls carry no column number: the sequence of calls is the sequence of columns in
// kBandSelect. A new column must be added at the same place in both, with its own slot in ind.
// After a failure the remaining calls are skipped and the first code is returned.
int defineBand(DB_CLI_DEF* def, BandRow* r) {
    int32_t* ints1[] = {&r->id, &r->sequence, &r->raster_id, &r->flags};
    int rc = 0;
    int col = 0;
    for (int32_t* p : ints1)
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, p, 0, &r->ind[col++]);
    for (int i = 0; rc == 0 && i < 4; ++i)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &r->extent[i], 0, &r->ind[col++]);
    int32_t* ints2[] = {&r->cdate,  &r->mdate,       &r->width,
                        &r->height, &r->block_width, &r->block_height};
    for (int32_t* p : ints2)
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, p, 0, &r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &r->origin_x, 0, &r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_DOUBLE, &r->origin_y, 0, &r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_SLONG, &r->types, 0, &r->ind[col++]);
    if (rc == 0)
        rc = db_cli_define_by_pos(def, SQL_C_WCHAR, r->name, 66, &r->ind[col++]);
    return rc;
}

// Copies a fetched row into the caller's band. The raster column's id is not part of the row, so
// callers set column_id themselves.
void rowToBand(const BandRow& r, ZE_RASBANDINFO* b) {
    std::memcpy(b->tag, "BnD", 4);
    b->values[kId] = r.id;
    b->values[kSequence] = r.sequence;
    b->raster_id = r.raster_id;
    b->values[kFlags] = r.flags;
    b->envelope.minx = r.extent[0];
    b->envelope.miny = r.extent[1];
    b->envelope.maxx = r.extent[2];
    b->envelope.maxy = r.extent[3];
    b->values[kCreated] = r.cdate;
    b->values[kModified] = r.mdate;
    b->values[kWidth] = r.width;
    b->values[kHeight] = r.height;
    b->values[kBlockW] = r.block_width;
    b->values[kBlockH] = r.block_height;
    b->origin_x = r.origin_x;
    b->origin_y = r.origin_y;
    b->values[kTypes] = r.types;
    // A NULL name becomes an empty one, the reverse of what bindBand does when it writes.
    if (r.ind[17] == SQL_NULL_DATA)
        b->name[0] = 0;
    else {
        // At most 63 units are copied and the last place is set to zero, so a longer name is cut
        // but still terminated.
        ZES_wstrncpy(b->name, r.name, 63);
        b->name[63] = 0;
    }
    // The row holds none of these objects, so the pointers are set to null. What they pointed to
    // before is not freed here; a band that owns such objects must give them up first.
    b->stats = nullptr;
    b->colormap = nullptr;
    b->transforms = nullptr;
    b->metadata = nullptr;
    b->update_mask = 0;
}

// The band's row values bound in the insert's order (the update's order
// when update is set: no creation date, the id last).
struct BandValues {
    // Binding stores addresses, so this must stay alive and unchanged until the statement has been
    // executed. The callers keep it beside the statement for that reason.
    int32_t v[17];
    double d[6];
    SQLLEN name_ind;
};

int bindBand(DB_CLI_DEF* def, const ZE_RASBANDINFO* b, BandValues* bv, bool update) {
    // The time goes to the row alone: the band is const here, so its own dates stay as they were
    // until it is read again.
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    int rc = 0;
    // The three helpers do nothing once rc is set, so the long list below needs no checks and the
    // first failure is what is returned.
    auto i32 = [&](int32_t* p) {
        if (rc == 0)
            rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, p, 0, nullptr);
    };
    auto f64 = [&](double* p) {
        if (rc == 0)
            rc = db_cli_bind_by_pos(def, SQL_C_DOUBLE, SQL_DOUBLE, 0, p, 0, nullptr);
    };
    auto text = [&]() {
        // An empty name is written as NULL. The indicator lives in bv because it is read at
        // execution, after this helper has returned.
        bv->name_ind = b->name[0] == 0 ? SQL_NULL_DATA : SQL_NTS;
        if (rc == 0)
            rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 65, const_cast<WCHAR*>(b->name),
                                    0, &bv->name_ind);
    };
    int32_t* v = bv->v;
    double* d = bv->d;
    d[0] = b->envelope.minx;
    d[1] = b->envelope.miny;
    d[2] = b->envelope.maxx;
    d[3] = b->envelope.maxy;
    d[4] = b->origin_x;
    d[5] = b->origin_y;
    v[0] = b->values[kId];
    v[1] = b->values[kSequence];
    v[2] = b->raster_id;
    v[3] = b->values[kFlags];
    v[4] = now;
    v[5] = now;
    v[6] = b->values[kWidth];
    v[7] = b->values[kHeight];
    v[8] = b->values[kTypes];
    v[9] = b->values[kBlockW];
    v[10] = b->values[kBlockH];
    // Markers are bound by the sequence of calls, which must follow the statement text. The insert
    // has 18: id, sequence, raster, flags, the extent, both dates and the name, then the common
    // part below.
    if (!update) {
        i32(&v[0]);
        i32(&v[1]);
        i32(&v[2]);
        i32(&v[3]);
        for (int k = 0; k < 4; ++k)
            f64(&d[k]);
        i32(&v[4]);
        i32(&v[5]);
        text();
    } else {
        // The update has 17 markers. It leaves out v[4], so the stored creation date survives, and
        // it takes the id at the end for the WHERE clause.
        i32(&v[1]);
        i32(&v[2]);
        i32(&v[3]);
        for (int k = 0; k < 4; ++k)
            f64(&d[k]);
        i32(&v[5]);
        text();
    }
    // Common to both statements. The types come before the block sizes here, while kBandSelect
    // reads them after the origin, so the two orders are not interchangeable.
    i32(&v[6]);
    i32(&v[7]);
    i32(&v[8]);
    i32(&v[9]);
    i32(&v[10]);
    f64(&d[4]);
    f64(&d[5]);
    if (update)
        i32(&v[0]);
    return rc;
}

// ---- The band cursor ----------------------------------------------------------------------

int nextBand(_DB_ConnectionRecord* conn, int32_t rastercolumn_id, int32_t raster_id, bool first,
             ZE_RASBANDINFO* band) {
    // The statement and its row buffer belong to the connection, so one band scan can run on it at
    // a time: a new first call ends the scan before it. A first call prepares or reuses the
    // statement, executes it and fetches; later calls just fetch.
    band->column_id = rastercolumn_id;
    DB_RasterCursors* c = db_raster_cursors(conn);
    if (c == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (first) {
        DB_instance_clear_xerr(conn);
        // A raster id of 0 or less asks for the bands of all rasters, which needs a statement
        // without the marker.
        const int32_t params = raster_id > 0 ? 1 : 0;
        c->band_filter = raster_id > 0 ? raster_id : 0;
        // The statement is kept if the raster column and the number of markers are the same.
        // Column 9 with raster 4 and then raster 5 reuses it; column 9 with raster 0 next has to
        // prepare again.
        if (c->band_prepared &&
            (c->band_params != params || c->band_rastercolumn != rastercolumn_id)) {
            db_cli_free(&c->band);
            c->band_prepared = 0;
        }
        if (!c->band_prepared) {
            WCHAR table[DB_NAME_OUT_UNITS], sql[1024];
            db_make_raster_table_name(conn, DB_BND_TABLE, rastercolumn_id, table);
            ZES_wsprintf(sql,
                         params ? "%s FROM %U WHERE raster_id = ? ORDER BY rasterband_id"
                                : "%s FROM %U ORDER BY rasterband_id",
                         kBandSelect, table);
            db_cli_init(conn, &c->band);
            if (db_cli_prepare_stmt(&c->band, sql) != 0) {
                db_cli_set_xerr(conn, &c->band);
                db_cli_free(&c->band);
                return ZE_DBMS_ERROR;
            }
            c->band_prepared = 1;
            c->band_params = params;
            c->band_rastercolumn = rastercolumn_id;
        } else {
            // An earlier scan may have been left before its end, so its cursor is closed and its
            // binding dropped before the statement is bound and executed again.
            db_cli_close(&c->band);
            db_cli_reset_bind_params(&c->band);
        }
        if (params && db_cli_bind_by_pos(&c->band, SQL_C_SLONG, SQL_INTEGER, 0, &c->band_filter, 0,
                                         nullptr) != 0) {
            db_cli_set_xerr(conn, &c->band);
            db_cli_free(&c->band);
            c->band_prepared = 0;
            return ZE_DBMS_ERROR;
        }
    } else if (!c->band_prepared) {
        // Without a scan begun by a first call there is nothing to read, which is reported as the
        // end of the rows and not as an error.
        return DB_CLI_END_OF_ROWS;
    }
    // The columns are defined anew for each fetch, so the count goes back to zero to make
    // defineBand start at the first column again.
    c->band.define_count = 0;
    int rc = defineBand(&c->band, &c->band_row);
    if (rc == 0 && first)
        rc = db_cli_execute_stmt(&c->band, 1);
    if (rc == 0)
        rc = db_cli_fetch(&c->band);
    if (rc == 0) {
        rowToBand(c->band_row, band);
        band->column_id = rastercolumn_id;
        return 0;
    }
    if (rc == DB_CLI_END_OF_ROWS) {
        // At the end the cursor is closed but the statement stays prepared, ready for the next
        // scan of the same kind.
        db_cli_close(&c->band);
        return rc;
    }
    // The error is taken from the statement before it is freed. Clearing band_prepared makes the
    // next first call prepare afresh instead of using a freed statement.
    db_cli_set_xerr(conn, &c->band);
    db_cli_free(&c->band);
    c->band_prepared = 0;
    return rc;
}

// ---- Block statements -----------------------------------------------------------------------

enum BlockOp { kSave, kRestore, kDeleteCurrent, kDeleteSaved, kRestoreDelete };

// One execution of a block statement over the range at a level.
int runBlocks(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t band_id, int32_t level,
              int32_t row1, int32_t row2, int32_t col1, int32_t col2) {
    // The order is that of the six markers, which the statements in blockOperation share. The
    // array is local, so bindings from an earlier run point to values that are gone; they are
    // reset before the new ones are made.
    int32_t p[6] = {band_id, level, row1, row2, col1, col2};
    db_cli_close(def);
    db_cli_reset_bind_params(def);
    int rc = 0;
    for (int i = 0; rc == 0 && i < 6; ++i)
        rc = db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, &p[i], 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_stmt(def, 1);
    // A range without stored blocks is normal, so no rows affected counts as success.
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

// RasterBandOperation_execute: save, restore or delete the blocks of the
// range at levels first to last.
int blockOperation(_DB_ConnectionRecord* conn, const ZE_RASBANDINFO* band, const ENVELOPE* extent,
                   LONG first, LONG last, BlockOp op) {
    // An empty range of levels is success, without a statement being prepared.
    if (first > last)
        return 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_raster_table_name(conn, DB_BLK_TABLE, band->column_id, table);
    SQLStringBuilder own{};
    WCHAR sql[1024];
    const WCHAR* text = sql;
    // Saving and restoring are the same change of sign. For band 12, saving binds 12 and turns the
    // rows into -12; restoring binds -12 and turns them back into 12. Which one happens is decided
    // by param below.
    if (op == kSave || op == kRestore)
        ZES_wsprintf(sql,
                     "UPDATE %U SET rasterband_id = -rasterband_id WHERE rasterband_id = ? AND "
                     "rrd_factor = ? AND row_nbr >= ? AND row_nbr <= ? AND col_nbr >= ? AND "
                     "col_nbr <= ?",
                     table);
    else if (op == kRestoreDelete) {
        // Deletes the current blocks that have a saved counterpart under the negated id, and no
        // others. Without this step, restoring would leave two rows for the same block.
        db_SQLstring_reset(&own);
        // Each line has up to six pieces and null ends it. Places not written out are null by the
        // rules of initialization, so all six can be passed on.
        const WCHAR* const lines[][6] = {
            {u"DELETE FROM ", table, nullptr},
            {u" WHERE (rasterband_id, rrd_factor, row_nbr, col_nbr) IN (", nullptr},
            {u"SELECT a.rasterband_id, a.rrd_factor, a.row_nbr, a.col_nbr ", nullptr},
            {u"FROM ", table, u" a, ", table, u" b ", nullptr},
            {u"WHERE a.rasterband_id = ? AND a.rrd_factor = ? AND a.row_nbr >= ? ", nullptr},
            {u"AND a.row_nbr <= ? AND a.col_nbr >= ? AND a.col_nbr <= ? AND ", nullptr},
            {u"a.rasterband_id = -b.rasterband_id AND a.rrd_factor = b.rrd_factor ", nullptr},
            {u"AND a.row_nbr = b.row_nbr AND a.col_nbr = b.col_nbr)", nullptr}};
        int rc = 0;
        for (const auto& l : lines)
            if (rc == 0)
                rc = db_SQLstring_addlineW(&own, l[0], l[1], l[2], l[3], l[4], l[5]);
        if (rc != 0) {
            db_SQLstring_free(&own);
            return rc;
        }
        text = own.text;
    } else
        ZES_wsprintf(sql,
                     "DELETE FROM %U WHERE rasterband_id = ? AND rrd_factor = ? AND row_nbr >= ? "
                     "AND row_nbr <= ? AND col_nbr >= ? AND col_nbr <= ? ",
                     table);
    const int32_t id = band->values[kId];
    // Saved blocks are stored under the negative id, so the operations that work on them bind it
    // negated; the others work on the current blocks.
    const int32_t param = op == kRestore || op == kDeleteSaved ? -id : id;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, text);
    // The extent counts blocks, not map units, with both ends included, and it applies to the
    // level given as first, since halving begins after that level.
    int64_t c1 = extent->minx, r1 = extent->miny, c2 = extent->maxx, r2 = extent->maxy;
    // In a user transaction a level is one statement and nothing is committed here. Otherwise the
    // level is cut into runs that are committed one by one, so a failure leaves the finished runs
    // in place.
    const bool user = db_is_user_trans(conn) != 0;
    for (LONG level = first; rc == 0 && level <= last; ++level) {
        if (user) {
            rc = runBlocks(conn, &def, param, level, static_cast<int32_t>(r1),
                           static_cast<int32_t>(r2), static_cast<int32_t>(c1),
                           static_cast<int32_t>(c2));
        } else {
            const int64_t columns = c2 - c1 + 1;
            int64_t start = r1, count = 0;
            for (int64_t row = r1; rc == 0 && row <= r2; ++row) {
                count += columns;
                // With 100 columns the count reaches 8200 at the 82nd row and passes 8192, so a
                // run covers 82 rows. With 10000 columns each row is a run of its own.
                if (count > kRunBlocks) {
                    rc = runBlocks(conn, &def, param, level, static_cast<int32_t>(start),
                                   static_cast<int32_t>(row), static_cast<int32_t>(c1),
                                   static_cast<int32_t>(c2));
                    if (rc == 0)
                        rc = db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
                    start = row + 1;
                    count = 0;
                }
            }
            // The rows after the last full run. If that run ended at r2, start is already r2 + 1
            // and there is nothing left to do.
            if (rc == 0 && start <= r2) {
                rc = runBlocks(conn, &def, param, level, static_cast<int32_t>(start),
                               static_cast<int32_t>(r2), static_cast<int32_t>(c1),
                               static_cast<int32_t>(c2));
                if (rc == 0)
                    rc = db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
            }
        }
        // The next level has half as many blocks each way. Halving both inclusive ends keeps all
        // the blocks that overlap the range: columns 3 to 6 become 1 to 3.
        c1 >>= 1;
        r1 >>= 1;
        c2 >>= 1;
        r2 >>= 1;
    }
    // The statement's error goes to the connection before the statement is freed below.
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "Error: RasterBandOperation_execute (%d)\n", rc);
    }
    db_cli_free(&def);
    db_SQLstring_free(&own);
    return rc;
}

// The bytes of one block with its validity mask, for the deletion's
// statements of at most 4 MiB.
int64_t blocksPerStatement(const ZE_RASBANDINFO* band) {
    const int64_t cells = int64_t(band->values[kBlockW]) * band->values[kBlockH];
    // The cast to unsigned keeps a set top bit from being spread into the result by the shift.
    int64_t bits = static_cast<uint32_t>(band->values[kTypes]) >> 19;
    if (((band->values[kTypes] >> 8) & 0x3) == 1)
        bits *= 3;
    // Cells and mask are each rounded up to whole bytes. A 128 by 128 block of 8 bits takes 16384
    // + 2048 = 18432 bytes, so 4194304 / 18432 gives 227 blocks for a statement.
    const int64_t bytes = (cells * bits + 7) / 8 + (cells + 7) / 8;
    const int64_t n = bytes > 0 ? kDeleteBytes / bytes : kDeleteBytes;
    // One block larger than the limit would give 0; the result is the step of the loop in
    // db_rasterband_delete_data, which would then not advance.
    return n < 1 ? 1 : n;
}

} // namespace

// ---- Band rows ------------------------------------------------------------------------------

int DB_rasterband_def_insert(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[1024];
    db_make_raster_table_name(conn, DB_BND_TABLE, band->column_id, table);
    ZES_wsprintf(sql,
                 "INSERT INTO %U   (rasterband_id, sequence_nbr, raster_id, band_flags,   eminx, "
                 "eminy, emaxx, emaxy,   cdate, mdate, name, band_width,   band_height, "
                 "band_types, block_width, block_height,   block_origin_x, block_origin_y) VALUES "
                 "  (?, ?, ?, ?,   ?, ?, ?, ?,   ?, ?, ?, ?,   ?, ?, ?, ?,   ?, ?)",
                 table);
    BandValues bv{};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = bindBand(&def, band, &bv, false);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // The kind of error is read first, then the error is copied to the connection, and the
        // statement is freed last, because both earlier steps need it.
        rc = isDuplicate(&def) ? kDuplicate : ZE_DBMS_ERROR;
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return commitOutsideUser(conn);
}

// Writes all the band's columns except the creation date, found by the band's id. An id that
// matches no row is not an error: the call goes on to commit and returns that result.
int DB_rasterband_def_update(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[1024];
    db_make_raster_table_name(conn, DB_BND_TABLE, band->column_id, table);
    ZES_wsprintf(sql,
                 "UPDATE %U SET sequence_nbr = ?, raster_id = ?, band_flags = ?,    eminx = ?, "
                 "eminy = ?, emaxx = ?, emaxy = ?,    mdate = ?, name = ?, band_width = ?, "
                 "band_height = ?,    band_types = ?, block_width = ?, block_height = ?,    "
                 "block_origin_x = ?, block_origin_y = ? WHERE rasterband_id = ?",
                 table);
    BandValues bv{};
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = bindBand(&def, band, &bv, true);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0 && rc != DB_CLI_NO_ROWS) {
        // The statement does not change rasterband_id, so a duplicate is reported as a sequence
        // number already in use and not as kDuplicate.
        rc = isDuplicate(&def) ? int(DB_RAS_BAND_SEQUENCE_USED) : int(ZE_DBMS_ERROR);
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return commitOutsideUser(conn);
}

// Removes the band's blocks, then its objects, then its own row. The band must carry the stored
// extent, sizes and flags, since the blocks to delete are worked out from them. Outside a user
// transaction the blocks are committed as they go, so a later rollback does not bring them back.
int DB_rasterband_def_delete(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    int rc = db_rasterband_delete_data(conn, band);
    if (rc != 0) {
        rollbackOutsideUser(conn);
        return rc;
    }
    // The band's row goes last, so after a failure it is still there and the deletion can be
    // repeated from it.
    const DB_RasterTableKind kinds[] = {DB_AUX_TABLE, DB_BND_TABLE};
    for (DB_RasterTableKind k : kinds) {
        WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
        db_make_raster_table_name(conn, k, band->column_id, table);
        ZES_wsprintf(sql, "DELETE FROM %U WHERE rasterband_id = ?", table);
        int32_t id = band->values[kId];
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        rc = db_cli_prepare_stmt(&def, sql);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // A band without objects has no rows in the first table, so no rows affected is accepted.
        if (rc != 0 && rc != DB_CLI_NO_ROWS) {
            db_cli_set_xerr(conn, &def);
            db_cli_free(&def);
            ZES_print_zelerr(conn->error_log, 0, "Error: DB_rasterband_def_delete (%d)\n", rc);
            rollbackOutsideUser(conn);
            return ZE_DBMS_ERROR;
        }
        db_cli_free(&def);
    }
    return commitOutsideUser(conn);
}

// Reads one band with a statement of its own, so a scan running on the connection's band cursor is
// not disturbed.
int DB_rasterband_get_info_by_id(_DB_ConnectionRecord* conn, void* stream, LONG rastercolumn_id,
                                 LONG band_id, ZE_RASBANDINFO* band) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[1024];
    db_make_raster_table_name(conn, DB_BND_TABLE, rastercolumn_id, table);
    ZES_wsprintf(sql, "%s FROM %U WHERE rasterband_id = ?", kBandSelect, table);
    auto* row = new (std::nothrow) BandRow();
    if (row == nullptr)
        return ZE_OUT_OF_SVMEM;
    int32_t id = band_id;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = defineBand(&def, row);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc == 0) {
        rowToBand(*row, band);
        band->column_id = rastercolumn_id;
    } else if (rc == DB_CLI_END_OF_ROWS) {
        // A missing band has its own code, and no error is recorded on the connection or the
        // stream for it.
        rc = DB_RAS_BAND_NOT_FOUND;
    } else {
        db_cli_set_xerr(conn, &def);
        if (stream != nullptr)
            db_cli_set_stream_err(&def, static_cast<_DB_StreamRecord*>(stream));
    }
    db_cli_free(&def);
    delete row;
    return rc;
}

// Starts a scan in the order of the band ids; a raster id of 0 takes in all rasters of the column.
int db_rasterband_First(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                        ZE_RASBANDINFO* band) {
    return nextBand(conn, rastercolumn_id, raster_id, true, band);
}

// The 0 is not looked at: the filter was bound by db_rasterband_First. The column id is just
// written into the band, so passing another one does not change which rows are read.
int db_rasterband_Next(_DB_ConnectionRecord* conn, LONG rastercolumn_id, ZE_RASBANDINFO* band) {
    return nextBand(conn, rastercolumn_id, 0, false, band);
}

// Collects a whole scan into one array allocated with realloc, which the caller must free. If the
// scan fails midway, the bands read so far stay in the array with their count, so it needs freeing
// after an error too. No bands gives null and 0.
int DB_rasterband_get_info_list(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                ZE_RASBANDINFO** bands, LONG* count) {
    if (bands == nullptr || count == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    *bands = nullptr;
    *count = 0;
    ZE_RASBANDINFO band;
    std::memset(&band, 0, sizeof band);
    int rc = db_rasterband_First(conn, rastercolumn_id, raster_id, &band);
    while (rc == 0) {
        auto* grown = static_cast<ZE_RASBANDINFO*>(
            std::realloc(*bands, (*count + 1) * sizeof(ZE_RASBANDINFO)));
        if (grown == nullptr) {
            // The scan is given up before its end, so its cursor is released here. The old array
            // is still valid after a failed realloc and stays with the caller.
            db_rasterband_cursor_release(conn, rastercolumn_id);
            return ZE_OUT_OF_SVMEM;
        }
        *bands = grown;
        // A plain copy is enough because rowToBand has set the object pointers to null, so no two
        // entries share anything.
        grown[(*count)++] = band;
        rc = db_rasterband_Next(conn, rastercolumn_id, &band);
    }
    return rc == DB_CLI_END_OF_ROWS ? 0 : rc;
}

// MAX gives one row even for an empty table, with NULL in it, which becomes 0. For that reason the
// end of rows is treated as an error here, and max is left untouched on failure.
int DB_rasterband_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max) {
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 64];
    db_make_raster_table_name(conn, DB_BND_TABLE, rastercolumn_id, table);
    ZES_wsprintf(sql, "SELECT MAX(rasterband_id) FROM %U", table);
    int32_t value = 0;
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        return ZE_DBMS_ERROR;
    }
    db_cli_free(&def);
    *max = ind == SQL_NULL_DATA ? 0 : value;
    return 0;
}

// ---- Serialized objects -----------------------------------------------------------------------

int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length) {
    (void)raster_id;
    // First buffer size for each object type, indexed by the type. The zeros at 0 and 1 are not
    // reached, because the next test refuses types outside 2 to 6.
    static const int32_t kFirst[] = {0, 0, 4164, 4116, 27320, 4096, 8};
    if (type < 2 || type > 6)
        return DB_RAS_BAD_OBJECT_TYPE;
    if (data == nullptr || length == nullptr)
        return DB_RAS_NULL_ARGUMENT;
    *data = nullptr;
    *length = 0;
    ZE_RASCOLINFO rec;
    std::memset(&rec, 0, sizeof rec);
    // The column is looked up for its owner, since the object may be in another user's table. The
    // code -25 does not end the call: the owner is then used as the lookup left it.
    int rc = DB_rastercolumn_get_info_by_id(conn, nullptr, rastercolumn_id, &rec);
    if (rc != 0 && rc != -25)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 96];
    db_make_raster_table_name_of(rec.owner, DB_AUX_TABLE, rastercolumn_id, table);
    ZES_wsprintf(sql, "SELECT object FROM %U WHERE rasterband_id = ? AND type = ?", table);
    int32_t size = kFirst[type];
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (buffer == nullptr)
        return ZE_OUT_OF_SVMEM;
    int32_t params[2] = {static_cast<int32_t>(band_id), static_cast<int32_t>(type)};
    SQLLEN ind = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    // The indicator gives the full length of the object even if the buffer was too small. With
    // type 2, an object of 10000 bytes does not fit into 4164, so the buffer grows to 10000 for
    // the second pass; an object that fits ends the loop at once.
    for (int pass = 0; pass < 2; ++pass) {
        rc = pass == 0 ? db_cli_prepare_stmt(&def, sql) : 0;
        for (int i = 0; rc == 0 && i < 2; ++i)
            rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &params[i], 0, nullptr);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_BINARY, buffer, size, &ind);
        if (rc == 0)
            rc = db_cli_execute_fetch(&def);
        if (rc != 0 || ind == SQL_NULL_DATA || ind <= size)
            break;
        // Longer than the first buffer: read again into one of its size.
        const int32_t whole = static_cast<int32_t>(ind);
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, whole));
        // A failed realloc leaves the old buffer allocated; it is freed with the other failures
        // after the loop.
        if (grown == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        buffer = grown;
        size = whole;
        db_cli_close(&def);
        db_cli_reset_bind_params(&def);
    }
    // No such object is success with null data and length 0.
    if (rc == DB_CLI_END_OF_ROWS) {
        std::free(buffer);
        db_cli_free(&def);
        return 0;
    }
    if (rc != 0) {
        std::free(buffer);
        // Running out of memory did not come from the statement, so there is no error in it to
        // pass to the connection.
        if (rc != ZE_OUT_OF_SVMEM)
            db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        ZES_print_zelerr(conn->error_log, 0, "Error: DB_rasterband_get_serialized_object (%d)\n",
                         rc);
        return rc;
    }
    // The buffer now belongs to the caller, who must free it. A row whose object is NULL gives a
    // buffer with length 0, so a length of 0 does not mean that there is nothing to free.
    db_cli_free(&def);
    *data = buffer;
    *length = ind == SQL_NULL_DATA ? 0 : static_cast<LONG>(ind < size ? ind : size);
    return 0;
}

int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit) {
    (void)raster_id;
    // The sign of length chooses the action: negative deletes the object, zero is refused, and
    // positive stores the data.
    if (type < 2 || type > 6)
        return DB_RAS_BAD_OBJECT_TYPE;
    if (length == 0)
        return DB_RAS_BAD_OBJECT_TYPE;
    if (data == nullptr && length > 0)
        return DB_RAS_NULL_ARGUMENT;
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 96];
    db_make_raster_table_name(conn, DB_AUX_TABLE, rastercolumn_id, table);
    int32_t id = band_id, kind = type;
    if (length < 0) {
        // The band gives the object up: its row goes (none is no fault).
        ZES_wsprintf(sql, "DELETE FROM %U WHERE rasterband_id = ? AND type = ?", table);
        DB_CLI_DEF del;
        db_cli_init(conn, &del);
        int rc = db_cli_prepare_stmt(&del, sql);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&del, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
        if (rc == 0)
            rc = db_cli_bind_by_pos(&del, SQL_C_SLONG, SQL_INTEGER, 0, &kind, 0, nullptr);
        if (rc == 0)
            rc = db_cli_execute_stmt(&del, 1);
        if (rc == DB_CLI_END_OF_ROWS || rc == 100)
            rc = 0;
        if (rc != 0) {
            db_cli_set_xerr(conn, &del);
            ZES_print_zelerr(conn->error_log, 0,
                             "Error: DB_rasterband_set_serialized_object (%d)\n", rc);
        }
        db_cli_free(&del);
        // Committing is left to the caller unless asked for, so several objects can be written in
        // one transaction.
        if (rc == 0 && commit && db_commit_ddlsql(conn) != 0)
            return ZE_DBMS_ERROR;
        return rc;
    }
    // Update or insert.
    ZES_wsprintf(sql, "SELECT rasterband_id FROM %U WHERE rasterband_id = ? AND type = ?", table);
    int32_t found = 0;
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &kind, 0, nullptr);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &found, 0, nullptr);
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // Whether the row was found decides between update and insert; the value fetched is not used
    // otherwise.
    const bool exists = rc == 0;
    if (rc != 0 && rc != DB_CLI_END_OF_ROWS) {
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        ZES_print_zelerr(conn->error_log, 0, "Error: DB_rasterband_set_serialized_object (%d)\n",
                         rc);
        return rc;
    }
    db_cli_free(&def);
    // The exact length is read through its address at execution, so it has to outlive the binding
    // helper.
    SQLLEN bytes = length;
    db_cli_init(conn, &def);
    ZES_wsprintf(sql,
                 exists ? "UPDATE %U SET object = ? WHERE rasterband_id = ? AND type = ?"
                        : "INSERT INTO %U (rasterband_id, type, object) VALUES (?, ?, ?)",
                 table);
    rc = db_cli_prepare_stmt(&def, sql);
    // The blob is the first marker of the update and the last of the insert, while id and type
    // stand together in both. It is therefore bound before or after them, depending on exists.
    auto blob = [&]() {
        return db_cli_bind_by_pos(&def, SQL_C_BINARY, SQL_BLOB, length, const_cast<void*>(data),
                                  length, &bytes);
    };
    if (rc == 0 && exists)
        rc = blob();
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &id, 0, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &kind, 0, nullptr);
    if (rc == 0 && !exists)
        rc = blob();
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // Another session can insert the same object between the search and this insert; the
        // duplicate then gets its own code.
        rc = isDuplicate(&def) ? DB_RAS_BAND_OBJECT_EXISTS : rc;
        db_cli_set_xerr(conn, &def);
        db_cli_free(&def);
        ZES_print_zelerr(conn->error_log, 0, "Error: DB_rasterband_set_serialized_object (%d)\n",
                         rc);
        return rc;
    }
    db_cli_free(&def);
    if (commit && db_commit_ddlsql(conn) != 0)
        return ZE_DBMS_ERROR;
    return 0;
}

// ---- Pyramids and tiles -----------------------------------------------------------------------

int DB_rasterband_save_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, LONG first, LONG last) {
    // Saved blocks keep their level, row and column and change just the sign of their band id, so
    // reads by the positive id no longer find them.
    return blockOperation(conn, band, extent, first, last, kSave);
}

// Turns the saved blocks back into current ones. It does not clear current blocks at the same
// places as DB_rasterband_restore_tiles does, so these have to be deleted beforehand.
int DB_rasterband_restore_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                  const ENVELOPE* extent, LONG first, LONG last) {
    return blockOperation(conn, band, extent, first, last, kRestore);
}

// A nonzero current deletes the blocks in use, and zero deletes the saved ones under the negated
// id.
int DB_rasterband_delete_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                 const ENVELOPE* extent, LONG first, LONG last, int current) {
    return blockOperation(conn, band, extent, first, last, current ? kDeleteCurrent : kDeleteSaved);
}

int DB_rasterband_delete_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, int current) {
    return blockOperation(conn, band, extent, 0, 0, current ? kDeleteCurrent : kDeleteSaved);
}

// The order matters: current tiles that have a saved copy are deleted first, then the saved ones
// take their place. Tiles in the range without a saved copy stay. Outside a user transaction the
// two steps are committed separately.
int DB_rasterband_restore_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                const ENVELOPE* extent) {
    const int rc = blockOperation(conn, band, extent, 0, 0, kRestoreDelete);
    if (rc != 0)
        return rc;
    return blockOperation(conn, band, extent, 0, 0, kRestore);
}

// Deletes the band's current blocks level by level and row by row, in slices limited by size. The
// range is worked out from the band's extent, or from its width and height if the extent is
// inverted.
int db_rasterband_delete_data(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    const int32_t flags = band->values[kFlags];
    // The highest level is in the upper 16 bits of the flags; the unsigned cast keeps a set top
    // bit from making it negative.
    const int32_t top = static_cast<uint32_t>(flags) >> 16;
    const int32_t width = band->values[kWidth], height = band->values[kHeight];
    const int32_t bw = band->values[kBlockW], bh = band->values[kBlockH];
    const ZE_ENVELOPE& e = band->envelope;
    const bool proper = e.minx <= e.maxx && e.miny <= e.maxy;
    if (proper && width == 1 && height == 1)
        return 0;
    // The block sizes divide below, so zero or less is refused first.
    if (bw <= 0 || bh <= 0)
        return ZE_INVALID_PARAM_VALUE;
    int64_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!proper) {
        // Rounded up: a width of 1000 with blocks of 128 gives 8. The blocks are 0 to 7, so the
        // inclusive end lies one past the last, which costs an empty statement at most.
        c2 = (int64_t(width) + bw - 1) / bw;
        r2 = (int64_t(height) + bh - 1) / bh;
    } else {
        // The extent spans one cell less than the width: 0 to 99 over 100 columns gives a cell of
        // 1. A width or height of one cell would divide by zero, so it gets 0.
        const double cw = width > 1 ? (e.maxx - e.minx) / (width - 1) : 0;
        const double ch = height > 1 ? (e.maxy - e.miny) / (height - 1) : 0;
        ZE_INT64 fc = 0, fr = 0, lc = 0, lr = 0;
        const int rc = ZES_get_block_extent(&e, band->origin_x, band->origin_y, cw, ch, bw, bh, &fc,
                                            &fr, &lc, &lr);
        if (rc != 0)
            return rc;
        c1 = fc;
        r1 = fr;
        c2 = lc;
        r2 = lr;
    }
    const int64_t step = blocksPerStatement(band);
    WCHAR table[DB_NAME_OUT_UNITS], sql[DB_NAME_OUT_UNITS + 160];
    db_make_raster_table_name(conn, DB_BLK_TABLE, band->column_id, table);
    // There is no lower limit for the column. Since the bounds rise, each statement meets just
    // what the ones before it left in the row.
    ZES_wsprintf(sql,
                 "DELETE FROM %U WHERE  rasterband_id = ?        AND rrd_factor = ?        AND "
                 "row_nbr = ? AND col_nbr <= ?",
                 table);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, sql);
    const bool user = db_is_user_trans(conn) != 0;
    for (int32_t level = 0; rc == 0 && level <= top; ++level) {
        // With this flag level 1 is passed over without a deletion. The range must still be halved
        // here, because continue skips the halving at the end of the loop.
        if (level == 1 && (flags & 0x4000) != 0) {
            c1 >>= 1;
            r1 >>= 1;
            c2 >>= 1;
            r2 >>= 1;
            continue;
        }
        for (int64_t row = r1; rc == 0 && row <= r2; ++row) {
            // The loop ends by the break, after the first bound beyond c2. With a step of 227 and
            // columns 0 to 500 the bounds are 227, 454 and 681.
            for (int64_t bound = c1 + step; rc == 0; bound += step) {
                int32_t p[4] = {band->values[kId], level, static_cast<int32_t>(row),
                                static_cast<int32_t>(bound)};
                db_cli_close(&def);
                db_cli_reset_bind_params(&def);
                for (int i = 0; rc == 0 && i < 4; ++i)
                    rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &p[i], 0, nullptr);
                if (rc == 0)
                    rc = db_cli_execute_stmt(&def, 1);
                // The commit comes before the no-rows code is cleared, so a statement that deleted
                // nothing is not followed by one.
                if (rc == 0 && !user)
                    rc = db_commit_ddlsql(conn) == 0 ? 0 : ZE_DBMS_ERROR;
                if (rc == DB_CLI_NO_ROWS)
                    rc = 0;
                if (bound > c2)
                    break;
            }
        }
        // Without this flag the levels above the base count their blocks from zero, so the range
        // is moved there first. Columns 6 to 13 become 0 to 7 and then 0 to 3; with the flag set
        // they become 3 to 6.
        if (level == 0 && (flags & 0x800) == 0) {
            c2 -= c1;
            c1 = 0;
            r2 -= r1;
            r1 = 0;
        }
        c1 >>= 1;
        r1 >>= 1;
        c2 >>= 1;
        r2 >>= 1;
    }
    // Covers a failed prepare as well, since the loops do not run when rc is already set.
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "Error: S_delete_tiles (%d)\n", rc);
    }
    db_cli_free(&def);
    return rc;
}

// There is no pyramid of the DBMS's raster type to bring up to date, so this answers success and a
// caller that checks the result can go on.
int DB_geor_update_pyramid(_DB_ConnectionRecord*, ZE_RASBANDINFO*) {
    return 0;
}

// The server's call for a raster column of the DBMS's raster type, which
// DB2 does not have: nothing to build.
int DB_geor_update_pyramid(_DB_StreamRecord*, const ZE_REGINFO*, const STREAM_ROW*,
                           const ZE_RASCOLINFO*, const ZE_RASTERATTR*, int) {
    return 0;
}

// Before a multiversioned table's base rows lose their rasters: DB2 keeps
// no raster of the DBMS's raster type, so no state's raster is at stake.
int DB_geor_copy_for_versions(_DB_StreamRecord*, const ZE_REGINFO*, const STREAM_ROW*,
                              const ZE_RASCOLINFO*, int) {
    return 0;
}

int DB_geor_copy_for_versions_where(_DB_StreamRecord*, const ZE_REGINFO*, const WCHAR*) {
    return 0;
}
