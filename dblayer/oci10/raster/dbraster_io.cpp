// The stream's raster state, its raster column set-up and raster
// constraint, the tile insert and the conflict-tile save.
#include "dbraster_io.h"
#include "dbgeor_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dbconn.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrasbnd_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelwstr.h"

namespace dbraster {

void throwStatement(DB_SDA_DEF* sda, int rc) {
    ZelCursor(sda).fail(rc);
}

void openSlot(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    ZelCursor(sda).initialize(conn);
}

// The const_cast is there only because ZelCursor takes a non-const pointer.
bool slotPrepared(const DB_SDA_DEF* sda) {
    return ZelCursor(const_cast<DB_SDA_DEF*>(sda)).prepared();
}

void prepareSlot(DB_SDA_DEF* sda, int binds, int defines, const WCHAR* sql) {
    ZelCursor(sda).prepare(binds, defines, sql);
}

// The address of the value is bound, not a copy the caller can rely on, so the int32_t must stay
// in place until the statement has executed. The insert statements therefore bind fields of the
// stream's raster state rather than locals.
void bindInt(DB_SDA_DEF* sda, const char* name, int32_t* value) {
    ZelCursor(sda).bindByName(name, value, sizeof *value, oradrv::ext::INT, nullptr, nullptr);
}

// The bind name follows the number of columns in the row: with 3 columns it is ":a3", and the
// row's last int32 goes into *key. The key belongs to the caller and must outlive the execute. A
// null row or one without columns binds nothing and leaves *key untouched.
void bindRowKey(DB_SDA_DEF* sda, const STREAM_ROW* row, int32_t* key) {
    if (row == nullptr || row->num_columns <= 0)
        return;
    char name[16];
    std::snprintf(name, sizeof name, ":a%d", int(row->num_columns));
    *key = ZES_row_last_int32(row);
    bindInt(sda, name, key);
}

void defineInt(DB_SDA_DEF* sda, int position, int32_t* value, int16_t* ind) {
    ZelCursor(sda).defineByPos(position, value, sizeof *value, oradrv::ext::INT, ind, nullptr,
                               nullptr);
}

// A non-null result of the cursor's execute becomes 1403, Oracle's "no data found"; anything else
// that returns gives 0. DBMS failures do not come back as a result here but as a thrown
// ZelOCIError, so callers that only insert may drop the return value.
int executeSlot(DB_SDA_DEF* sda, uint32_t iterations, bool commit) {
    return ZelCursor(sda).execute(iterations, commit ? DB_EXEC_COMMIT : DB_EXEC_DEFAULT) != nullptr
               ? 1403
               : 0;
}

int fetchSlot(DB_SDA_DEF* sda, uint32_t rows) {
    return ZelCursor(sda).fetch(rows) != nullptr ? 1403 : 0;
}

// The error is recorded on the connection before it is thrown, so the connection holds the details
// whichever caller catches it.
void commitConnection(_DB_ConnectionRecord* conn) {
    if (db_transaction_commit(conn) != 0) {
        const ZelOCIError e(conn, db_oci_get_trans_error(conn), DB_ERR_DBMS);
        dberr(conn, e.error);
        throw e;
    }
}

// Two codes are in play: e.error.code is the DBMS's own and goes to the log, while e.code is the
// engine code that is stored as zel_error and returned.
int reportConnection(_DB_ConnectionRecord* conn, const char* name, const ZelOCIError& e) {
    if (conn != nullptr) {
        dberr(conn, e.error);
        conn->xerr.zel_error = e.code;
    }
    ZelOCI::printError(conn, name, "OCI error", e.error.code, e.error.message);
    return e.code;
}

// Same split of codes as reportConnection, but the error is kept on the stream. The stream must
// not be null, as it is dereferenced at once.
int reportStream(_DB_StreamRecord* stream, const char* name, const ZelOCIError& e) {
    db_stream_err(stream, e.error);
    stream->xerr.zel_error = e.code;
    ZelOCI::printError(stream->conn, name, "OCI error", e.error.code, e.error.message);
    return e.code;
}

} // namespace dbraster

using namespace dbraster;

namespace {

// Bits 16-17 of a raster column's mask: its storage kind.
constexpr int kRasterIoGeoRasterKind = 2;

// Resetting the whole struct puts buffer_size back to 0, the mark for "not allocated", and clears
// the column pointers, which point into the one buffer just released.
void freeTileArray(DB_TILE_ARRAY& a) {
    if (a.buffer != nullptr && a.buffer_size > 0)
        ZES_buffer_free(a.buffer, size_t(a.buffer_size));
    a = DB_TILE_ARRAY();
}

// The band and GeoRaster helpers are handed r itself, so they have to run before the delete. The
// SQL texts and the band list are released with free, while the struct comes from new and needs
// delete.
void rasterStreamFree(_DB_ConnectionRecord* conn, DB_RasterStream* r) {
    freeTileArray(r->tile_array);
    freeTileArray(r->insert_tile_array);
    db_raster_band_state_free(conn, r);
    db_geor_state_free(conn, r);
    std::free(r->tile_sql);
    std::free(r->raster_id_sql);
    std::free(r->bands);
    delete r;
}

// Clearing raster_state lets a later db_raster_stream call build a fresh state instead of
// returning a freed one. The storage kind goes back to 0 even when no state was ever made.
void rasterCloseHook(_DB_StreamRecord* stream, int, int) {
    if (stream->raster_state != nullptr) {
        rasterStreamFree(stream->conn, stream->raster_state);
        stream->raster_state = nullptr;
    }
    stream->raster_storage = 0;
}

// The stream's raster state, or throws -12.
DB_RasterStream& rasterState(_DB_StreamRecord* stream) {
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    return *r;
}

} // namespace

// Returns the existing state or makes one; null means a null stream, a hook that could not be
// registered or no memory.
DB_RasterStream* db_raster_stream(_DB_StreamRecord* stream) {
    if (stream == nullptr)
        return nullptr;
    if (stream->raster_state != nullptr)
        return stream->raster_state;
    // The hook is registered before the state exists, so a state can never be attached without
    // something to free it. If the allocation below fails, the hook finds a null raster_state and
    // frees nothing.
    if (db_stream_add_close_hook(stream, rasterCloseHook) != 0)
        return nullptr;
    // The parentheses value-initialise the struct: all pointers start null and all counts 0, which
    // the "not allocated" and "not set" tests elsewhere depend on.
    auto* r = new (std::nothrow) DB_RasterStream();
    if (r == nullptr)
        return nullptr;
    r->buffer_words = stream->spec.reserved1 > 0 ? stream->spec.reserved1 : DB_RASTER_BUFFER_WORDS;
    r->commit_threshold = DB_RASTER_COMMIT_BYTES;
    stream->raster_state = r;
    return r;
}

int db_raster_column_init(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    if (stream->rastercolumn_id <= 0)
        return DB_RASTER_NO_COLUMN;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    int32_t mask = 0;
    int rc = db_raster_read_column_mask(stream->conn, stream->rastercolumn_id, &mask);
    if (rc == 0)
        rc = db_rastercolumn_read_names(stream->conn, stream->rastercolumn_id, nullptr, nullptr,
                                        r->raster_column_name);
    // The two reads leave their DBMS error on the connection, so it is copied to the stream, where
    // the stream's caller looks for it. Other codes carry no DBMS details and are just returned.
    if (rc != 0) {
        if (rc == DB_ERR_DBMS)
            db_copy_dberrno_to_stream(stream->conn, stream);
        return rc;
    }
    // Takes bits 16 and 17 of the mask: 0x20000 shifted right by 16 is 2, the GeoRaster kind. The
    // insert and constraint calls branch on this field, so it has to be set before they run.
    stream->raster_storage = (mask >> 16) & 3;
    r->bytes_since_commit = 0;
    r->commit_threshold = DB_RASTER_COMMIT_BYTES;
    return 0;
}

// Reads one row through a local statement that is freed on success and on the caught failures
// alike. *mask is 0 when no row is found.
int db_raster_read_column_mask(_DB_ConnectionRecord* conn, LONG rastercolumn_id, int32_t* mask) {
    if (conn == nullptr || mask == nullptr)
        return ZE_INVALID_POINTER;
    *mask = 0;
    WCHAR rascol[DB_NAME_OUT_UNITS] = {0};
    db_make_rascol_table_name(conn, rascol);
    ZelSQLString sql;
    sql.add("SELECT rastercolumn_mask FROM ")
        .add(rascol)
        .add(" WHERE rastercolumn_id = :rastercolumn_id");
    DB_SDA_DEF sda{};
    db_sda_init(conn, &sda);
    // bindInt needs the address of an int32_t that lives until the execute, hence the local copy
    // of the LONG argument.
    int32_t id = rastercolumn_id;
    int rc = 0;
    try {
        prepareSlot(&sda, 1, 1, sql.c_str());
        bindInt(&sda, ":rastercolumn_id", &id);
        // The output has to be defined before the execute, because one iteration of a query also
        // fetches its first row and no separate fetch follows.
        defineInt(&sda, 1, mask);
        rc = executeSlot(&sda, 1, false);
    } catch (const ZelOCIError& e) {
        dberr(conn, e.error);
        rc = e.code;
    } catch (int code) {
        rc = code;
    }
    db_sda_free(&sda);
    // No row means that the raster column id is unknown, which callers get as an engine code
    // rather than the raw 1403.
    return rc == 1403 ? DB_RASTER_NO_COLUMN : rc;
}

// Copies the constraint into the stream's raster state. The new band list is built first, so a
// null band array or a failed allocation returns with the previous constraint still whole.
int DB_stream_set_raster_constraint(_DB_StreamRecord* stream, const ZE_RASCONSTRAINT* constraint,
                                    LONG column_offset, LONG row_offset, LONG max_tile_bytes) {
    if (stream == nullptr || constraint == nullptr)
        return ZE_INVALID_POINTER;
    DB_RasterStream* r = db_raster_stream(stream);
    if (r == nullptr)
        return DB_ERR_NO_MEMORY;
    const int32_t count = constraint->band_count;
    int32_t* bands = nullptr;
    if (count > 0) {
        if (constraint->bands == nullptr)
            return ZE_INVALID_POINTER;
        bands = static_cast<int32_t*>(std::malloc(size_t(count) * sizeof(int32_t)));
        if (bands == nullptr)
            return DB_ERR_NO_MEMORY;
        // GeoRaster band numbers are kept 0-based: the caller's bands 1, 3 become 0, 2. For other
        // kinds they are copied unchanged. This reads raster_storage, so the column set-up must
        // have run already.
        for (int32_t i = 0; i < count; ++i)
            bands[i] =
                constraint->bands[i] - (stream->raster_storage == kRasterIoGeoRasterKind ? 1 : 0);
    }
    // The cached query text is dropped only when the band count, the envelope flag or the
    // interleave changes. New band numbers, level, window or offsets alone keep the text. The
    // comparison has to come before the fields below are overwritten.
    if (r->tile_sql != nullptr && (!r->constraint_set || r->band_count != count ||
                                   r->envelope_given != constraint->envelope_given ||
                                   r->interleave != constraint->interleave)) {
        std::free(r->tile_sql);
        r->tile_sql = nullptr;
    }
    std::free(r->bands);
    // The state takes ownership of the copy; it is null when the band count is 0 or less.
    r->bands = bands;
    r->constraint_set = 1;
    r->level = constraint->level;
    r->band_count = count;
    r->envelope_given = constraint->envelope_given;
    r->min_column = constraint->min_column;
    r->min_row = constraint->min_row;
    r->max_column = constraint->max_column;
    r->max_row = constraint->max_row;
    r->interleave = constraint->interleave;
    r->column_offset = column_offset;
    r->row_offset = row_offset;
    r->tile_array.slot_size = max_tile_bytes;
    return 0;
}

// ---- Tile insert ----------------------------------------------------------------------

namespace {

// Tiles whose stored value (length + 4) passes this go in one at a time.
constexpr uint32_t kArrayValueLimit = 65535;
// Bytes of one array row besides its data: band id, level, row, column and
// the 2-byte length.
constexpr int32_t kInsertRowExtra = 22;

// Opens the slot on every call, even for a statement that is already prepared, so the callers
// depend on initialize leaving a prepared statement usable.
DB_SDA_DEF* slot(_DB_StreamRecord* stream, int which) {
    DB_SDA_DEF* sda = &stream->raster_sda[which];
    openSlot(stream->conn, sda);
    return sda;
}

// Counts the bytes just inserted and commits once the threshold is reached. Inside a user
// transaction it neither counts nor commits, leaving the commit to the user.
void autocommit(_DB_StreamRecord* stream, const DB_TILE_ARRAY* array, int64_t bytes) {
    if (db_is_user_trans(stream->conn))
        return;
    DB_RasterStream& r = rasterState(stream);
    // For an array the stored lengths of its filled rows are added up, prefixes included: rows of
    // 104 and 204 bytes add 308. The array's consumed count must therefore still be intact here.
    if (array != nullptr)
        for (int32_t i = 0; i < array->consumed; ++i)
            r.bytes_since_commit += array->lengths[i];
    else
        r.bytes_since_commit += bytes;
    if (r.bytes_since_commit >= r.commit_threshold) {
        r.bytes_since_commit = 0;
        commitConnection(stream->conn);
    }
}

void tileInsertPrepare(_DB_StreamRecord* stream) {
    DB_SDA_DEF* single = slot(stream, DB_RASTER_SDA_TILE_INSERT);
    DB_SDA_DEF* array = slot(stream, DB_RASTER_SDA_TILE_ARRAY_INSERT);
    // Both statements are prepared together, so testing the single one answers for both.
    if (slotPrepared(single))
        return;
    DB_RasterStream& r = rasterState(stream);
    db_make_block_table_name(stream->conn, stream, stream->rastercolumn_id, r.tile_table_name);
    ZelSQLString sql;
    sql.add("INSERT INTO ").add(r.tile_table_name).add(" ");
    sql.add("(rasterband_id, rrd_factor, row_nbr, col_nbr, block_data) VALUES ").line();
    sql.add("(:rasterband_id, :rrd_factor, :row_nbr, :col_nbr, :block_data)").line();
    // The count of 5 includes :block_data, which is not bound here: its address and length change
    // with each single tile, and the array version needs its buffer first.
    prepareSlot(single, 5, 0, sql.c_str());
    prepareSlot(array, 5, 0, sql.c_str());
    // These four binds are made once and point at fields of the raster state. Each single insert
    // just sets the fields before it executes.
    bindInt(single, ":rasterband_id", &r.insert_band_id);
    bindInt(single, ":rrd_factor", &r.insert_level);
    bindInt(single, ":row_nbr", &r.insert_row);
    bindInt(single, ":col_nbr", &r.insert_column);
}

// Allocates the insert buffer and carves it into parallel column arrays, once per raster state.
// Later calls return at once, so the row size comes from the first max_tile_bytes seen.
void initInsertArray(_DB_StreamRecord* stream, int32_t max_tile_bytes) {
    DB_RasterStream& r = rasterState(stream);
    DB_TILE_ARRAY& a = r.insert_tile_array;
    if (a.buffer_size > 0)
        return;
    const int64_t bytes = int64_t(r.buffer_words) * 4;
    // The 22 extra bytes are four 4-byte numbers, the 2-byte length and the 4-byte prefix stored
    // with the data. With 16384 buffer words and 1000-byte tiles, 65536 bytes hold 64 rows of
    // 1022.
    const int64_t row = int64_t(max_tile_bytes) + kInsertRowExtra;
    // At least one row has to fit, otherwise the capacity would be 0.
    if (max_tile_bytes < 0 || bytes < row)
        throw int(DB_RASTER_BUFFER_TOO_SMALL);
    a.buffer = static_cast<char*>(ZES_buffer_alloc(size_t(bytes)));
    if (a.buffer == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    a.buffer_size = int32_t(bytes);
    a.capacity = int32_t(bytes / row);
    // The slot has room for the tile and its 4-byte length prefix.
    a.slot_size = max_tile_bytes + 4;
    a.consumed = 0;
    // The 4-byte arrays come first, then the 2-byte lengths and last the raw data, so that each
    // array starts at an address aligned for its type.
    char* p = a.buffer;
    a.band_ids = reinterpret_cast<int32_t*>(p);
    p += 4 * size_t(a.capacity);
    a.levels = reinterpret_cast<int32_t*>(p);
    p += 4 * size_t(a.capacity);
    a.rows = reinterpret_cast<int32_t*>(p);
    p += 4 * size_t(a.capacity);
    a.columns = reinterpret_cast<int32_t*>(p);
    p += 4 * size_t(a.capacity);
    a.lengths = reinterpret_cast<uint16_t*>(p);
    p += 2 * size_t(a.capacity);
    a.data = p;
}

// Binds the base address of each array; the value size also acts as the step from one row to the
// next. For the data that step is slot_size, and the lengths array tells how much of each slot is
// used. One call is enough, since the buffer is not moved afterwards.
void bindInsertArray(DB_SDA_DEF* sda, DB_TILE_ARRAY& a) {
    check(sda, db_sda_bind_by_name(sda, ":rasterband_id", a.band_ids, 4, oradrv::ext::INT, nullptr,
                                   nullptr));
    check(sda,
          db_sda_bind_by_name(sda, ":rrd_factor", a.levels, 4, oradrv::ext::INT, nullptr, nullptr));
    check(sda, db_sda_bind_by_name(sda, ":row_nbr", a.rows, 4, oradrv::ext::INT, nullptr, nullptr));
    check(sda,
          db_sda_bind_by_name(sda, ":col_nbr", a.columns, 4, oradrv::ext::INT, nullptr, nullptr));
    check(sda, db_sda_bind_by_name(sda, ":block_data", a.data, a.slot_size, oradrv::ext::LBI,
                                   nullptr, a.lengths));
}

// One execute inserts all buffered rows, the iteration count being the number of filled rows. The
// count is reset last because autocommit still needs it to add up the lengths.
void executeInsertArray(_DB_StreamRecord* stream, DB_SDA_DEF* sda, DB_TILE_ARRAY& a) {
    executeSlot(sda, uint32_t(a.consumed), false);
    autocommit(stream, &a, 0);
    a.consumed = 0;
}

// Routes a tile to an immediate insert or to the array; a length of 0 is the request to flush. The
// tile's buffer must start with 4 spare bytes, which are overwritten with the length, and the tile
// data follows them.
void tileInsertExecute(_DB_StreamRecord* stream, const DB_RASTER_TILE& tile,
                       int32_t max_tile_bytes) {
    DB_RasterStream& r = rasterState(stream);
    const uint32_t stored = uint32_t(tile.length) + 4;
    // Array lengths are 16-bit, so 65535 stored bytes is the limit: a tile of 65531 bytes can
    // still be buffered, one of 65532 cannot.
    if (stored > kArrayValueLimit || int64_t(tile.length) > int64_t(max_tile_bytes)) {
        // A large tile, or one coded longer than the slot (a small JPEG
        // tile with its tables), goes in at once; the buffered ones stay
        // buffered.
        DB_SDA_DEF* single = slot(stream, DB_RASTER_SDA_TILE_INSERT);
        putLe32(tile.data, uint32_t(tile.length));
        r.insert_band_id = tile.band_id;
        r.insert_row = tile.row;
        r.insert_column = tile.column;
        r.insert_level = tile.level;
        // Bound anew for each tile, as both the address and the size differ from the one before.
        check(single, db_sda_bind_by_name(single, ":block_data", tile.data, int32_t(stored),
                                          oradrv::ext::LBI, nullptr, nullptr));
        executeSlot(single, 1, false);
        autocommit(stream, nullptr, stored);
        return;
    }
    DB_SDA_DEF* sda = slot(stream, DB_RASTER_SDA_TILE_ARRAY_INSERT);
    DB_TILE_ARRAY& a = r.insert_tile_array;
    // A flush before any small tile has nothing buffered: no array is made.
    if (a.buffer_size <= 0 && tile.length != 0) {
        initInsertArray(stream, max_tile_bytes);
        bindInsertArray(sda, a);
    }
    // A full array is written only when the next tile arrives: with a capacity of 64, the 65th
    // tile triggers the execute and then takes row 0. The last rows thus stay in memory until a
    // call with length 0 writes them.
    if (a.consumed > 0 && (tile.length == 0 || a.consumed == a.capacity))
        executeInsertArray(stream, sda, a);
    if (tile.length != 0) {
        // The slot size was fixed by the first buffered tile, so a later call with a larger
        // max_tile_bytes can bring a tile that does not fit. Copying it would run into the next
        // slot.
        if (int32_t(stored) > a.slot_size)
            throw int(DB_RASTER_BUFFER_TOO_SMALL);
        const int32_t n = a.consumed;
        a.band_ids[n] = tile.band_id;
        a.levels[n] = tile.level;
        a.rows[n] = tile.row;
        a.columns[n] = tile.column;
        a.lengths[n] = uint16_t(stored);
        putLe32(tile.data, uint32_t(tile.length));
        std::memcpy(a.data + size_t(n) * size_t(a.slot_size), tile.data, stored);
        a.consumed = n + 1;
    } else if (!db_is_user_trans(stream->conn) && r.bytes_since_commit > 0) {
        // A flush also commits what is still below the threshold, so that no inserted tiles are
        // left uncommitted outside a user transaction.
        commitConnection(stream->conn);
        r.bytes_since_commit = 0;
    }
}

// The GeoRaster tile insert: one row a tile into the raster data table.
void georTileInsertPrepare(_DB_StreamRecord* stream) {
    DB_SDA_DEF* single = slot(stream, DB_RASTER_SDA_TILE_INSERT);
    if (slotPrepared(single))
        return;
    DB_RasterStream& r = rasterState(stream);
    db_make_sdo_raster_table_name(stream->conn, stream, stream->rastercolumn_id, r.tile_table_name);
    ZelSQLString sql;
    sql.add("INSERT INTO ").add(r.tile_table_name).add(" ");
    sql.add("(rasterId, pyramidLevel, bandBlockNumber, rowBlockNumber, columnBlockNumber, "
            "rasterBlock) VALUES ")
        .line();
    sql.add("(:raster_id, :rrd_factor, :band_nbr, :row_nbr, :col_nbr, :block_data)").line();
    // As in the block table insert, the count includes :block_data, which is bound per tile.
    prepareSlot(single, 6, 0, sql.c_str());
    bindInt(single, ":raster_id", &r.insert_raster_id);
    bindInt(single, ":rrd_factor", &r.insert_level);
    bindInt(single, ":band_nbr", &r.insert_band_id);
    bindInt(single, ":row_nbr", &r.insert_row);
    bindInt(single, ":col_nbr", &r.insert_column);
}

// A GeoRaster tile as it is (without the length prefix), its band number
// 0-based; a flush writes nothing.
void georTileInsertExecute(_DB_StreamRecord* stream, const DB_RASTER_TILE& tile,
                           int32_t raster_id) {
    if (tile.length == 0)
        return;
    DB_RasterStream& r = rasterState(stream);
    DB_SDA_DEF* single = slot(stream, DB_RASTER_SDA_TILE_INSERT);
    r.insert_raster_id = raster_id;
    // The caller's band 1 is stored as band block 0.
    r.insert_band_id = tile.band_id - 1;
    r.insert_row = tile.row;
    r.insert_column = tile.column;
    r.insert_level = tile.level;
    // Skips the 4 spare bytes at the front of the buffer, so only the tile data is stored. The
    // length already excludes them.
    check(single, db_sda_bind_by_name(single, ":block_data", tile.data + 4, int32_t(tile.length),
                                      oradrv::ext::LBI, nullptr, nullptr));
    executeSlot(single, 1, false);
    autocommit(stream, nullptr, tile.length);
}

} // namespace

// Chooses the statement by raster_storage, which db_raster_column_init has to have filled in.
// Repeated calls are cheap, because both prepare functions stop when the slot is already prepared.
int db_init_insert_raster(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    if (stream->raster_storage == kRasterIoGeoRasterKind)
        return onStream(stream, "db_init_insert_raster()", [&] { georTileInsertPrepare(stream); });
    return onStream(stream, "db_init_insert_raster()", [&] { tileInsertPrepare(stream); });
}

// A stream without a raster column is not an error and gives 0. The column set-up must come first,
// since the insert set-up picks its table by the storage kind found there.
int db_raster_edit_setup(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->rastercolumn_id <= 0)
        return 0;
    const int rc = db_raster_column_init(stream);
    return rc != 0 ? rc : db_init_insert_raster(stream);
}

// Inserts or buffers one tile, or flushes when length is 0; the caller has to end with such a
// flush to get buffered tiles written. The buffer may be null only for a flush. The raster id
// matters only for GeoRaster columns.
int DB_execute_insert_tile(_DB_StreamRecord* stream, LONG raster_id, LONG band_id, LONG row,
                           LONG column, LONG level, char* buffer, LONG length,
                           LONG max_tile_bytes) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    if (length < 0 || (length > 0 && buffer == nullptr))
        return ZE_INVALID_POINTER;
    DB_RASTER_TILE tile{};
    tile.band_id = band_id;
    tile.row = row;
    tile.column = column;
    tile.level = level;
    tile.data = buffer;
    tile.length = length;
    return onStream(stream, "DB_execute_insert_tile()", [&] {
        if (stream->raster_storage == kRasterIoGeoRasterKind) {
            georTileInsertPrepare(stream);
            georTileInsertExecute(stream, tile, raster_id);
            return;
        }
        // Prepares on first use, so the call also works when db_init_insert_raster was not called
        // before.
        if (!slotPrepared(&stream->raster_sda[DB_RASTER_SDA_TILE_INSERT]))
            tileInsertPrepare(stream);
        tileInsertExecute(stream, tile, max_tile_bytes);
    });
}

int DB_stream_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile) {
    if (stream == nullptr || stream->conn == nullptr || tile == nullptr)
        return ZE_INVALID_POINTER;
    // GeoRaster columns have their own save and return its code directly; other kinds go through a
    // band operation made for this one tile.
    if (stream->raster_storage == kRasterIoGeoRasterKind)
        return db_geor_save_conflict_tile(stream, tile);
    return onStream(stream, "DB_stream_save_conflict_tile()", [&] {
        RasterBandOperation op(stream, nullptr);
        op.saveTile(*tile);
    });
}
