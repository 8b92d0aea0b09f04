// The grid spatial index: cell ranges per level, the dense level choice,
// the sparse cell selection and emptying S<n> (dbspix_io.h).

#include "dbspix_io.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dblayer_io.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zelcheck.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelwstr.h"

namespace {

// Indexed by level. The offsets let the gx and gy columns of one table hold the cells of up to
// three levels. DB_layer_sp_stats works the level back out of a stored gx with thresholds just
// below these values, so the two must change together.
const int32_t kOffsets[3] = {0, DB_GRID_LEVEL2_OFFSET, DB_GRID_LEVEL3_OFFSET};

// The cell range of an envelope on a level of size s (> 0), no offset.
void cellRange(int64_t s, const int64_t env[4], int64_t out[4]) {
    // With s = 100 the envelope (-50, 20, 250, 120) gives 0, 0, 2, 1: the division drops the
    // fraction, so -50 lands in cell 0 and not in cell -1.
    for (int i = 0; i < 4; ++i)
        out[i] = env[i] / s;
}

// The coordinates whose number on a level of size s is n, closed: a
// number is a coordinate over the size rounded towards zero, so cell 0
// spans (-s, s), a cell above zero [n s, (n + 1) s) and one below zero
// ((n - 1) s, n s]. A shape filed under the cells whose spans it meets is
// so under the cell of every one of its points, as a search numbers them.
void cellSpan(int64_t n, int64_t s, int64_t* lo, int64_t* hi) {
    *lo = (n > 0 ? n : n - 1) * s;
    *hi = (n < 0 ? n : n + 1) * s;
}

int64_t cellCount(const int64_t r[4]) {
    return db_grid_cell_count(r);
}

// The records array grown by ten when full: false when it cannot grow.
bool roomForOne(int32_t* capacity, int32_t count, DB_GridRecord** records) {
    if (count < *capacity)
        return true;
    const int32_t grown = *capacity + 10;
    // The result goes to a local first: when realloc fails, the old block and its capacity still
    // stand and the caller can go on to free them.
    void* p = std::realloc(*records, static_cast<size_t>(grown) * sizeof(DB_GridRecord));
    if (!p)
        return false;
    *records = static_cast<DB_GridRecord*>(p);
    *capacity = grown;
    return true;
}

// The search context of a feature shape and the cell polygon it is tested
// against, released together.
struct CellTester {
    SG_SEARCH search = nullptr;
    SG_SHAPE cell = nullptr;
    SG_COORDREF ref = nullptr;
    // The null checks cover an open that stopped half way. The reference goes last, after the cell
    // polygon created with it.
    ~CellTester() {
        if (search)
            SgSearchFree(search);
        if (cell)
            SgShapeFree(cell);
        if (ref)
            SgCoordRefFree(ref);
    }
    // Each step runs only when the one before succeeded. The cell polygon is created with the
    // shape's own coordinate reference, so both are compared in the same system units. The code
    // returned is the library's own, which the caller maps.
    int open(SG_SHAPE shape) {
        int rc = SgCoordRefCreate(&ref);
        if (rc == 0)
            rc = SgShapeGetCoordRef(shape, ref);
        if (rc == 0)
            rc = SgShapeCreate(ref, &cell);
        if (rc == 0)
            rc = SgSearchCreate(shape, 6, &search);
        return rc;
    }
    // 0 when the shape meets the region of cell (gx, gy) on a level of
    // size s, -1 when not, else a mapped library code.
    int meets(int64_t gx, int64_t gy, int64_t s) {
        int64_t x0, x1, y0, y1;
        // With s = 100, cell 2 spans 200 to 300, cell 0 spans -100 to 100 and cell -2 spans -300
        // to -200. The spans are closed, so a point at 300 meets cell 2 as well as cell 3.
        cellSpan(gx, s, &x0, &x1);
        cellSpan(gy, s, &y0, &y1);
        // A closed ring, clockwise as the library keeps shells.
        const int64_t xy[10] = {x0, y0, x0, y1, x1, y1, x1, y0, x0, y0};
        const int32_t parts[1] = {0}, subparts[1] = {0};
        SG_SYSTEM_VIEW v{};
        v.entity = 8;
        v.numParts = 1;
        v.numSubparts = 1;
        v.numPoints = 5;
        v.parts = parts;
        v.subparts = subparts;
        v.xy = xy;
        // One polygon serves all tests, given new corners each time. A failure here skips the
        // comparison and leaves through the same mapping as its result.
        int rc = SgsShapeSetSystem(cell, &v);
        if (rc == 0)
            rc = SgsSrchComp(search, cell, 6, nullptr, nullptr, 0);
        return ZES_map_shape_error_to_zel(rc);
    }
};

} // namespace

int db_spix_sizes_and_name(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           int64_t sizes[3], WCHAR* name, int units) {
    const int rc = db_layer_grid_sizes(layer, sizes);
    return rc != 0 ? rc : db_make_spix_table_name(conn, layer->layer_id, name, units);
}

int64_t db_grid_cell_count(const int64_t r[4]) {
    // Both ends of a range belong to it, hence the + 1: (0, 0, 2, 1) is 3 by 2, or 6 cells.
    const int64_t w = r[2] - r[0] + 1, h = r[3] - r[1] + 1;
    if (w <= 0 || h <= 0)
        return 0;
    // Tested by division because the product itself could overflow. h is at least 1 here.
    if (w > INT64_MAX / h)
        return INT64_MAX;
    return w * h;
}

// Counting stops at the first size that is not positive, so sizes of 100, 0, 500 make one level
// and the 500 is ignored.
int db_grid_level_count(const int64_t sizes[3]) {
    int n = 0;
    while (n < 3 && sizes[n] > 0)
        ++n;
    return n;
}

void db_compute_grid_envps(const int64_t sizes[3], const int64_t envelope[4], int32_t offsets[3],
                           int64_t ranges[3][4]) {
    // All three offsets are set, even for levels not in use; the ranges below are filled only for
    // those in use.
    for (int i = 0; i < 3; ++i)
        offsets[i] = kOffsets[i];
    const int levels = db_grid_level_count(sizes);
    for (int l = 0; l < levels; ++l) {
        cellRange(sizes[l], envelope, ranges[l]);
        for (int k = 0; k < 4; ++k)
            ranges[l][k] += offsets[l];
    }
}

// Slots run level by level, four to a level: the max gx of the second level (l = 1, k = 2) is slot
// 6 and starts at byte 144.
void db_grid_envps_to_varnums(const int64_t ranges[3][4], const int64_t sizes[3], uint8_t* out) {
    const int levels = db_grid_level_count(sizes);
    for (int l = 0; l < levels; ++l)
        for (int k = 0; k < 4; ++k)
            db_int64_to_varnumber(ranges[l][k], out + (l * 4 + k) * DB_GRID_VARNUM_SLOT);
}

int S_compute_feat_grid_envp(int64_t size1, int64_t size2, int64_t size3, int64_t eminx,
                             int64_t eminy, int64_t emaxx, int64_t emaxy, int64_t range[4]) {
    if (size1 <= 0)
        return ZE_INVALID_GRID_SIZE;
    const int64_t env[4] = {eminx, eminy, emaxx, emaxy};
    // A third size counts only behind a positive second one, so the levels tried below have no
    // gap.
    const int64_t sizes[3] = {size1, size2 > 0 ? size2 : 0, size2 > 0 && size3 > 0 ? size3 : 0};
    int level = 0;
    cellRange(size1, env, range);
    // The last level in use is taken however many cells it has. With sizes 100 and 400, the
    // envelope (0, 0, 250, 120) covers 6 cells on the first level and 1 on the second, so the
    // second is chosen and each of the four numbers returned is 0x1000000.
    while (level + 1 < 3 && sizes[level + 1] > 0 && cellCount(range) >= 5) {
        ++level;
        cellRange(sizes[level], env, range);
    }
    for (int k = 0; k < 4; ++k)
        range[k] += kOffsets[level];
    return 0;
}

int S_create_feature_spix_records(SG_SHAPE shape, int32_t fid, const int64_t sizes[3],
                                  int32_t max_records, int32_t* capacity, int32_t* count,
                                  DB_GridRecord** records) {
    if (!shape || !sizes || !capacity || !count || !records)
        return ZE_INVALID_POINTER;
    const int levels = db_grid_level_count(sizes);
    if (levels == 0)
        return ZE_INVALID_GRID_SIZE;
    // A capacity of 0 gets a new block whatever *records holds, so the pointer must not own memory
    // then. Later failures leave the block with the caller, who frees it.
    if (*capacity == 0 || !*records) {
        *records = static_cast<DB_GridRecord*>(std::malloc(10 * sizeof(DB_GridRecord)));
        if (!*records)
            return ZE_OUT_OF_SVMEM;
        *capacity = 10;
    }
    int64_t env[4];
    int rc = ZES_map_shape_error_to_zel(SgsNvelop(shape, env));
    if (rc != 0)
        return rc;
    int32_t offsets[3];
    int64_t ranges[3][4];
    db_compute_grid_envps(sizes, env, offsets, ranges);
    // Declared outside the level loop, so one search context serves every level and is released on
    // each return below.
    CellTester tester;
    if ((rc = tester.open(shape)) != 0)
        return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);

    // Takes cell numbers without the offset, as the cell test needs them, and adds it only in the
    // record. Every row carries the envelope of the whole feature, not of its cell.
    auto append = [&](int64_t gx, int64_t gy, int32_t offset) -> bool {
        if (!roomForOne(capacity, *count, records))
            return false;
        (*records)[(*count)++] =
            DB_GridRecord{fid, gx + offset, gy + offset, env[0], env[1], env[2], env[3]};
        return true;
    };
    // The count restarts on each level, so the rows of a level given up are overwritten by those
    // of the next.
    for (int l = 0; l < levels; ++l) {
        *count = 0;
        int64_t r[4];
        for (int k = 0; k < 4; ++k)
            r[k] = ranges[l][k] - offsets[l];
        const int64_t s = sizes[l];
        // No test is needed: the envelope's extremes are points of the shape, so it reaches both
        // cells of a two-cell range. An empty range ends here too, with no rows.
        if (cellCount(r) <= 2) {
            for (int64_t gx = r[0]; gx <= r[2]; ++gx)
                for (int64_t gy = r[1]; gy <= r[3]; ++gy)
                    if (!append(gx, gy, offsets[l]))
                        return ZE_OUT_OF_SVMEM;
            return 0;
        }
        const bool nextLevel = l + 1 < levels;
        bool scan = true;
        for (int64_t gx = r[0]; scan && gx <= r[2]; ++gx) {
            for (int64_t gy = r[1]; scan && gy <= r[3]; ++gy) {
                const int met = tester.meets(gx, gy, s);
                if (met == -1)
                    continue;
                if (met == SG_OUT_OF_MEMORY || met == ZE_INTERNAL_NOMEM)
                    return ZE_OUT_OF_SVMEM;
                if (met != 0)
                    return met;
                if (!append(gx, gy, offsets[l]))
                    return ZE_OUT_OF_SVMEM;
                // With max_records of 5 or more this happens only on the last level, as an earlier
                // one stops at its fifth cell.
                if (*count > max_records)
                    return DB_GRID_TOO_SMALL;
                // A fifth cell already rules this level out, so both loops end and the remaining
                // cells go untested. The count stays at 5, which sends the outer loop to the next
                // level.
                if (*count > 4 && nextLevel)
                    scan = false;
            }
        }
        if (*count <= 4)
            break;
    }
    return *count > max_records ? DB_GRID_TOO_SMALL : 0;
}

int S_delete_all_spix_recs(_DB_ConnectionRecord* conn, LONG layer_id) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        // Put back only on the path that returns 0, so that a tolerated database error leaves no
        // trace; after a failure the new code stays.
        const LONG saved = conn->xerr.zel_error;
        WCHAR name[200];
        int rc = db_make_spix_table_name(conn, layer_id, name, 200);
        if (rc != 0)
            return rc;
        // TRUNCATE is DDL: Oracle commits the open transaction with it, and the rows cannot be
        // rolled back. REUSE STORAGE keeps the table's space allocated for the rows to come.
        const std::u16string sql = dbadm::sqlf("TRUNCATE TABLE %U REUSE STORAGE", name);
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        rc = db_sda_prepare_stmt(&sda, sql.c_str());
        if (rc != 0) {
            db_sda_free(&sda);
            return rc;
        }
        rc = db_sda_execute_stmt(&sda, 1, DB_EXEC_DEFAULT);
        if (rc < 0) {
            // The error is read before the free, since it comes from the statement being released.
            const DB_OCI_ERROR e = db_sda_oci_error(&sda);
            db_sda_free(&sda);
            // 1403 is Oracle's "no data found" and counts as success; 942 is "table or view does
            // not exist", reported as -20.
            if (e.code == 0 || e.code == 1403)
                rc = 0;
            else if (e.code == 942)
                return -20;
            else {
                dbadm::logf(conn, "S_delete_all_spix_recs(%d) Error (%d)\n",
                            static_cast<int>(layer_id), static_cast<int>(e.code));
                dberr(conn, e);
                return ZE_DBMS_ERROR;
            }
        } else {
            db_sda_free(&sda);
        }
        conn->xerr.zel_error = saved;
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Statistics ------------------------------------------------------------------------------

int DB_layer_sp_stats(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer, DB_SpixStats* stats) {
    if (!conn || !layer || !stats)
        return ZE_INVALID_POINTER;
    try {
        *stats = DB_SpixStats{};
        int64_t sizes[3];
        WCHAR s[200];
        int rc = db_spix_sizes_and_name(conn, layer, sizes, s, 200);
        if (rc != 0)
            return rc;
        dbsstate::Stmt st(conn);
        st.sda.ndfn_cols = 6;
        // The order brings the rows of a cell together, so the loop below counts them with one
        // running number instead of a table of cells.
        rc = db_sda_prepare_stmt(
            &st.sda,
            dbadm::sqlf("SELECT gx,gy,eminx,eminy,emaxx,emaxy FROM %U ORDER BY gx,gy", s).c_str());
        if (rc != 0)
            return rc;
        // 22 bytes hold the longest VARNUM: a length byte and up to 21 bytes of number.
        uint8_t num[6][22] = {};
        for (int i = 0; i < 6 && rc == 0; ++i)
            rc = db_sda_define_by_pos(&st.sda, i + 1, num[i], 22, oradrv::ext::VNU, nullptr,
                                      nullptr, nullptr);
        if (rc != 0) {
            dbadm::logf(conn, "DB_layer_sp_stats Error (%d)\n", rc);
            dberr(conn, db_sda_oci_error(&st.sda));
            return ZE_DBMS_ERROR;
        }
        static const int64_t kBounds[6] = {10, 25, 50, 100, 250, 500};
        int64_t pgx = 0, pgy = 0;
        int32_t run = 0, plevel = -1;
        // Does nothing before the first row, while plevel is still -1.
        auto closeCell = [&] {
            if (plevel >= 0 && run > stats->level[plevel].max_per_cell)
                stats->level[plevel].max_per_cell = run;
        };
        for (bool first = true;; first = false) {
            rc = first ? db_sda_execute_and_fetch(&st.sda, 1) : db_sda_fetch(&st.sda, 1);
            if (rc == 1403)
                break;
            if (rc != 0) {
                const DB_OCI_ERROR e = db_sda_oci_error(&st.sda);
                dbadm::logf(conn, "DB_layer_sp_stats(%d) Fetch Error (%d)\n",
                            static_cast<int>(layer->layer_id), static_cast<int>(e.code));
                dberr(conn, e);
                return ZE_DBMS_ERROR;
            }
            int64_t v[6];
            bool ok = true;
            for (int i = 0; i < 6 && ok; ++i)
                ok = db_varnumber_to_int64(num[i], &v[i]) != 0;
            // A row with a number that does not convert is left out of all the counts.
            if (!ok)
                continue;
            // The level is read from gx alone: 0x1000003 is cell 3 of the second level (lv = 1).
            const int lv = v[0] > 0x1FFFFFF ? 2 : v[0] > 0xFFFFFF ? 1 : 0;
            if (run == 0 || v[0] != pgx || v[1] != pgy) {
                // Must come before run and plevel are replaced, as it files the finished cell
                // under its own level.
                closeCell();
                ++stats->level[lv].cells;
                run = 1;
                plevel = lv;
                pgx = v[0];
                pgy = v[1];
            } else {
                ++run;
            }
            DB_SpixLevelStats& L = stats->level[lv];
            ++L.grids;
            if (sizes[lv] <= 0)
                continue;
            int64_t r[4];
            cellRange(sizes[lv], v + 2, r);
            // A feature has a row for each of its cells but is counted at one only, that of its
            // envelope's lowest gx and gy. This keeps the feature counts apart from the row count
            // in grids.
            if (v[0] != r[0] + kOffsets[lv] || v[1] != r[1] + kOffsets[lv])
                continue; // not the feature's base row
            const int64_t n = cellCount(r);
            ++L.features;
            if (n <= 4) {
                ++L.groups[0];
                if (n == 1)
                    ++L.single_cell;
            } else {
                ++L.groups[1];
            }
            // These groups are cumulative: a feature over 30 cells adds to groups[1], to groups[2]
            // (over 10) and to groups[3] (over 25).
            for (int g = 0; g < 6; ++g)
                if (n > kBounds[g])
                    ++L.groups[2 + g];
        }
        // The last cell has no following row to close it.
        closeCell();
        const std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
        ZES_wstrncpy(stats->table, table.c_str(), 159);
        ZES_wstrncpy(stats->column, layer->spatial_column, 31);
        stats->levels = 1 + (layer->grid[1] != 0 ? 1 : 0) + (layer->grid[2] != 0 ? 1 : 0);
        return 0;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}
