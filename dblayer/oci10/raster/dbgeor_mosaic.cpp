// The block edits of a mosaic on a raster of the DBMS's raster type: a block
// the mosaic replaces is hidden under the negated raster id (raster ids are
// positive, so the hidden blocks of a raster never meet another raster's),
// the pyramid blocks the grown raster invalidates likewise; the live level-0
// blocks move by whole blocks when the raster grows to the left or upwards.
// The end of the mosaic deletes the hidden blocks, or deletes what the mosaic
// stored and makes the hidden blocks live again. See zeldb_raster.h.

#include "dbgeor_io.h"

#include <cstdio>

#include "dbconn.h"
#include "dbraster_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "zeldb_raster.h"
#include "zelerror.h"

using namespace dbraster;

namespace {

// Runs a connection entry point's work: 0, a thrown DBMS failure reported
// on the connection, or a thrown engine code.
template <class Work> int onConnection(_DB_ConnectionRecord* conn, const char* name, Work work) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        work();
    } catch (const ZelOCIError& e) {
        return reportConnection(conn, name, e);
    } catch (int code) {
        return code;
    }
    return 0;
}

// One statement of the raster data table, its placeholders bound to the
// integers given in order.
struct BlockStatement {
    _DB_ConnectionRecord* conn;
    ZelCursor cursor;
    explicit BlockStatement(_DB_ConnectionRecord* c) : conn(c), cursor(c) {}
    void run(const WCHAR* sql, const char* const* names, int32_t* values, int count) {
        prepareSlot(cursor.descriptor(), count, 0, sql);
        for (int i = 0; i < count; ++i)
            bindInt(cursor.descriptor(), names[i], &values[i]);
        executeSlot(cursor.descriptor(), 1, false);
    }
};

void rdtName(_DB_ConnectionRecord* conn, LONG rastercolumn_id, WCHAR* out) {
    db_make_sdo_raster_table_name(conn, nullptr, rastercolumn_id, out);
}

void commitOutsideTransaction(_DB_ConnectionRecord* conn) {
    if (!db_is_user_trans(conn))
        commitConnection(conn);
}

} // namespace

int db_geor_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile) {
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    // Only the raster an update's mosaic found has blocks to set aside.
    if (r->mosaic_raster_id <= 0)
        return DB_GEOR_NO_RASTER;
    return onStream(stream, "DB_stream_save_conflict_tile()", [&] {
        DB_SDA_DEF* sda = &stream->raster_sda[DB_RASTER_SDA_CONFLICT];
        openSlot(stream->conn, sda);
        if (!slotPrepared(sda)) {
            WCHAR table[260] = {0};
            rdtName(stream->conn, stream->rastercolumn_id, table);
            ZelSQLString sql;
            sql.add("UPDATE ").add(table).add(" ").line();
            sql.add("SET rasterId = -rasterId ").line();
            sql.add("WHERE rasterId = :raster_id AND pyramidLevel = 0 ").line();
            sql.add("AND bandBlockNumber = :band_nbr ").line();
            sql.add("AND rowBlockNumber = :row_nbr AND columnBlockNumber = :col_nbr");
            prepareSlot(sda, 4, 0, sql.c_str());
            bindInt(sda, ":raster_id", &r->mosaic_raster_id);
            bindInt(sda, ":band_nbr", &r->conflict_band_id);
            bindInt(sda, ":row_nbr", &r->conflict_row);
            bindInt(sda, ":col_nbr", &r->conflict_column);
        }
        // Band numbers are 1-based, the raster's band blocks 0-based.
        r->conflict_band_id = tile->band_id - 1;
        r->conflict_row = tile->row;
        r->conflict_column = tile->column;
        r->conflict_level = 0;
        executeSlot(sda, 1, false);
    });
}

int DB_geor_move_blocks(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                        LONG row_blocks, LONG column_blocks) {
    if (raster_id <= 0)
        return ZE_INVALID_POINTER;
    if (row_blocks == 0 && column_blocks == 0)
        return 0;
    return onConnection(conn, "DB_geor_move_blocks()", [&] {
        WCHAR table[260] = {0};
        rdtName(conn, rastercolumn_id, table);
        // Through negative block numbers, which no live block has, so that
        // no block meets another's key on the way.
        static const char* const kNames[3] = {":raster_id", ":rows", ":columns"};
        int32_t values[3] = {int32_t(raster_id), int32_t(row_blocks), int32_t(column_blocks)};
        ZelSQLString out;
        out.add("UPDATE ").add(table).add(" ").line();
        out.add("SET rowBlockNumber = -1 - (rowBlockNumber + :rows), ").line();
        out.add("columnBlockNumber = -1 - (columnBlockNumber + :columns) ").line();
        out.add("WHERE rasterId = :raster_id AND pyramidLevel = 0 AND rowBlockNumber >= 0");
        BlockStatement(conn).run(out.c_str(), kNames, values, 3);
        ZelSQLString back;
        back.add("UPDATE ").add(table).add(" ").line();
        back.add("SET rowBlockNumber = -1 - rowBlockNumber, ").line();
        back.add("columnBlockNumber = -1 - columnBlockNumber ").line();
        back.add("WHERE rasterId = :raster_id AND pyramidLevel = 0 AND rowBlockNumber < 0");
        BlockStatement(conn).run(back.c_str(), kNames, values, 1);
        commitOutsideTransaction(conn);
    });
}

int DB_geor_hide_pyramid(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id) {
    if (raster_id <= 0)
        return ZE_INVALID_POINTER;
    return onConnection(conn, "DB_geor_hide_pyramid()", [&] {
        WCHAR table[260] = {0};
        rdtName(conn, rastercolumn_id, table);
        static const char* const kNames[1] = {":raster_id"};
        int32_t values[1] = {int32_t(raster_id)};
        ZelSQLString sql;
        sql.add("UPDATE ").add(table).add(" SET rasterId = -rasterId ").line();
        sql.add("WHERE rasterId = :raster_id AND pyramidLevel > 0");
        BlockStatement(conn).run(sql.c_str(), kNames, values, 1);
        commitOutsideTransaction(conn);
    });
}

int DB_geor_set_aside_blocks(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id) {
    if (raster_id <= 0)
        return ZE_INVALID_POINTER;
    return onConnection(conn, "DB_geor_set_aside_blocks()", [&] {
        WCHAR table[260] = {0};
        rdtName(conn, rastercolumn_id, table);
        static const char* const kNames[1] = {":raster_id"};
        int32_t values[1] = {int32_t(raster_id)};
        ZelSQLString sql;
        sql.add("UPDATE ").add(table).add(" SET rasterId = -rasterId, pyramidLevel = -1 ").line();
        sql.add("WHERE rasterId = :raster_id AND pyramidLevel = 0");
        BlockStatement(conn).run(sql.c_str(), kNames, values, 1);
        commitOutsideTransaction(conn);
    });
}

int DB_geor_end_mosaic(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id, int keep,
                       const ENVELOPE* old_blocks, const DB_RASTER_TILE* placed,
                       LONG placed_count) {
    if (raster_id <= 0 || keep < 0 || keep > 3 || (keep == 0 && old_blocks == nullptr) ||
        (placed_count > 0 && placed == nullptr) || placed_count < 0)
        return ZE_INVALID_POINTER;
    return onConnection(conn, "DB_geor_end_mosaic()", [&] {
        WCHAR table[260] = {0};
        rdtName(conn, rastercolumn_id, table);
        static const char* const kId[1] = {":raster_id"};
        int32_t id[1] = {int32_t(raster_id)};
        if (keep == 3) {
            // A state's copy that no row took: nothing of it is kept.
            ZelSQLString all;
            all.add("DELETE FROM ").add(table).add(" WHERE ABS(rasterId) = :raster_id");
            BlockStatement(conn).run(all.c_str(), kId, id, 1);
            commitOutsideTransaction(conn);
            return;
        }
        if (keep == 2) {
            // The raster was cut again onto a new block grid: every live
            // level-0 block is the mosaic's, every hidden level-0 block one
            // it replaced; the blocks set aside before come back.
            ZelSQLString live;
            live.add("DELETE FROM ").add(table).add(" ").line();
            live.add("WHERE ABS(rasterId) = :raster_id AND pyramidLevel = 0");
            BlockStatement(conn).run(live.c_str(), kId, id, 1);
            ZelSQLString back;
            back.add("UPDATE ").add(table).add(" SET rasterId = -rasterId, ").line();
            back.add("pyramidLevel = CASE WHEN pyramidLevel < 0 THEN 0 ELSE pyramidLevel END ")
                .line();
            back.add("WHERE rasterId = -:raster_id");
            BlockStatement(conn).run(back.c_str(), kId, id, 1);
            commitOutsideTransaction(conn);
            return;
        }
        if (keep != 0) {
            ZelSQLString sql;
            sql.add("DELETE FROM ").add(table).add(" WHERE rasterId = -:raster_id");
            BlockStatement(conn).run(sql.c_str(), kId, id, 1);
            commitOutsideTransaction(conn);
            return;
        }
        // What the mosaic stored beyond the old raster's blocks.
        static const char* const kOutside[5] = {":raster_id", ":min_row", ":max_row", ":min_col",
                                                ":max_col"};
        int32_t outside[5] = {int32_t(raster_id), int32_t(old_blocks->miny),
                              int32_t(old_blocks->maxy), int32_t(old_blocks->minx),
                              int32_t(old_blocks->maxx)};
        ZelSQLString beyond;
        beyond.add("DELETE FROM ").add(table).add(" ").line();
        beyond.add("WHERE rasterId = :raster_id AND pyramidLevel = 0 ").line();
        beyond.add("AND (rowBlockNumber < :min_row OR rowBlockNumber > :max_row ").line();
        beyond.add("OR columnBlockNumber < :min_col OR columnBlockNumber > :max_col)");
        BlockStatement(conn).run(beyond.c_str(), kOutside, outside, 5);
        // What took the place of a hidden block.
        ZelSQLString twins;
        twins.add("DELETE FROM ").add(table).add(" a ").line();
        twins.add("WHERE a.rasterId = :raster_id AND a.pyramidLevel = 0 AND EXISTS (").line();
        twins.add("SELECT 1 FROM ").add(table).add(" b WHERE b.rasterId = -a.rasterId ").line();
        twins.add("AND b.pyramidLevel = 0 AND b.bandBlockNumber = a.bandBlockNumber ").line();
        twins.add("AND b.rowBlockNumber = a.rowBlockNumber ").line();
        twins.add("AND b.columnBlockNumber = a.columnBlockNumber)");
        BlockStatement(conn).run(twins.c_str(), kId, id, 1);
        // What filled an empty place inside the old raster.
        if (placed_count > 0) {
            static const char* const kBlock[4] = {":raster_id", ":band_nbr", ":row_nbr",
                                                  ":col_nbr"};
            ZelSQLString one;
            one.add("DELETE FROM ").add(table).add(" ").line();
            one.add("WHERE rasterId = :raster_id AND pyramidLevel = 0 ").line();
            one.add("AND bandBlockNumber = :band_nbr ").line();
            one.add("AND rowBlockNumber = :row_nbr AND columnBlockNumber = :col_nbr");
            BlockStatement st(conn);
            int32_t block[4] = {int32_t(raster_id), 0, 0, 0};
            prepareSlot(st.cursor.descriptor(), 4, 0, one.c_str());
            for (int i = 0; i < 4; ++i)
                bindInt(st.cursor.descriptor(), kBlock[i], &block[i]);
            for (LONG k = 0; k < placed_count; ++k) {
                block[1] = placed[k].band_id - 1;
                block[2] = placed[k].row;
                block[3] = placed[k].column;
                executeSlot(st.cursor.descriptor(), 1, false);
            }
        }
        ZelSQLString restore;
        restore.add("UPDATE ").add(table).add(" SET rasterId = -rasterId ").line();
        restore.add("WHERE rasterId = -:raster_id");
        BlockStatement(conn).run(restore.c_str(), kId, id, 1);
        commitOutsideTransaction(conn);
    });
}
