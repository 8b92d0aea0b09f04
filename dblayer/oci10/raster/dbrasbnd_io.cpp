// Raster and band definition rows, block extents of a band and the tile
// maintenance of its pyramid levels.
#include "dbrasbnd_io.h"
#include "dbgeor_io.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "dbconn.h"
#include "dbname.h"
#include "dboci.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "zelcheck.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using namespace dbraster;

namespace {

constexpr int kGeoRasterKind = 2;
constexpr int kUniqueViolation = 1;
constexpr int kRasbndIoBadValue = -66;

// The fields of a band record's value array.
enum { kBandId, kSequence, kCreated, kModified, kFlags, kTypes, kWidth, kHeight, kBlockW, kBlockH };

const char* const kBandSelectList =
    "rasterband_id, sequence_nbr, raster_id, band_flags, eminx, eminy, emaxx, emaxy, cdate, "
    "mdate, band_width, band_height, block_width, block_height, block_origin_x, block_origin_y, "
    "band_types, name";

// A statement of its own on the connection, freed with the object.
bool validEnvelope(const ENVELOPE& e) {
    return e.minx <= e.maxx && e.miny <= e.maxy;
}

// A UTF-16 text of at most `units` - 1 units (terminated), bound with its
// byte length or as NULL when empty.
struct TextBind {
    WCHAR text[64];
    int16_t ind;
    uint16_t len;
    void set(const WCHAR* value) {
        std::memset(text, 0, sizeof text);
        if (value != nullptr)
            ZES_wstrncpy(text, value, 63);
        int n = 0;
        while (n < 63 && text[n] != 0)
            ++n;
        len = uint16_t(n * 2);
        ind = n == 0 ? int16_t(-1) : int16_t(0);
    }
    void bind(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, const char* name) {
        check(sda, db_sda_bind_by_name(sda, name, text, int32_t(len ? len : 2), oradrv::ext::CHR,
                                       &ind, &len));
        check(sda, db_sda_set_bind_unicode_attrs(conn, sda, int32_t(sizeof text), 0, name, 0, 2));
    }
};

int32_t readMax(_DB_ConnectionRecord* conn, const WCHAR* sql) {
    ZelCursor st(conn);
    int32_t value = 0;
    int16_t ind = 0;
    prepareSlot(st.descriptor(), 0, 1, sql);
    defineInt(st.descriptor(), 1, &value, &ind);
    const int rc = executeSlot(st.descriptor(), 1, false);
    if (rc == 1403 || ind != 0)
        return 0;
    return value;
}

void makeTableName(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG id,
                   void (*make)(_DB_ConnectionRecord*, _DB_StreamRecord*, LONG, WCHAR*),
                   WCHAR* out) {
    make(conn, stream, id, out);
}

} // namespace

// ---- Raster rows ---------------------------------------------------------------------

void ZelRasterOperation::insertDef() {
    if (raster_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_raster_table_name(conn_, nullptr, raster_->column_id, table);
    ZelSQLString sql;
    sql.add("INSERT INTO ")
        .add(table)
        .add(" (raster_id, description) VALUES (:raster_id, :description)");
    ZelCursor st(conn_);
    int32_t id = raster_->raster_id;
    TextBind description{};
    description.set(raster_->description);
    prepareSlot(st.descriptor(), 2, 0, sql.c_str());
    bindInt(st.descriptor(), ":raster_id", &id);
    description.bind(conn_, st.descriptor(), ":description");
    executeSlot(st.descriptor(), 1, true);
}

void ZelRasterOperation::deleteDef(LONG rastercolumn_id, LONG raster_id, int commit) {
    {
        RasterBandOperation bands(conn_, nullptr);
        ZE_RASBANDINFO* list = nullptr;
        LONG count = 0;
        try {
            bands.getDefArray(rastercolumn_id, raster_id, &list, &count);
            for (LONG i = 0; i < count; ++i) {
                RasterBandOperation one(conn_, &list[i]);
                one.deleteDef();
            }
        } catch (...) {
            std::free(list);
            throw;
        }
        std::free(list);
    }
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_raster_table_name(conn_, nullptr, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("DELETE FROM ").add(table).add(" WHERE raster_id = :raster_id");
    ZelCursor st(conn_);
    int32_t id = raster_id;
    prepareSlot(st.descriptor(), 1, 0, sql.c_str());
    bindInt(st.descriptor(), ":raster_id", &id);
    executeSlot(st.descriptor(), 1, commit != 0);
}

void ZelRasterOperation::getDef(LONG rastercolumn_id, LONG raster_id, ZE_RASTERINFO* out) {
    if (out == nullptr)
        throw int(ZE_INVALID_POINTER);
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_raster_table_name(conn_, nullptr, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT raster_id, description FROM ").add(table).add(" WHERE raster_id = :raster_id");
    ZelCursor st(conn_);
    int32_t id = raster_id;
    int32_t found = 0;
    WCHAR description[64] = {0};
    int16_t ind = 0;
    prepareSlot(st.descriptor(), 1, 2, sql.c_str());
    bindInt(st.descriptor(), ":raster_id", &id);
    defineInt(st.descriptor(), 1, &found);
    check(st.descriptor(),
          db_sda_define_by_pos(st.descriptor(), 2, description, int32_t(sizeof description),
                               oradrv::ext::STR, &ind, nullptr, nullptr));
    check(st.descriptor(), db_sda_set_define_unicode_attrs(conn_, st.descriptor(), 2));
    if (executeSlot(st.descriptor(), 1, false) == 1403)
        throw int(DB_RASTER_DEF_NOT_FOUND);
    out->raster_id = found;
    std::memset(out->description, 0, sizeof out->description);
    if (ind >= 0) // a longer description comes cut
        ZES_wstrncpy(out->description, description, 63);
    out->column_id = rastercolumn_id;
}

int32_t ZelRasterOperation::getMaxID(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    int32_t mask = 0;
    const int rc = db_raster_read_column_mask(conn, rastercolumn_id, &mask);
    if (rc != 0)
        throw int(rc);
    if (((mask >> 16) & 3) == kGeoRasterKind) {
        // The raster ids are those of the business table's objects.
        int32_t id = 0;
        const int grc = db_geor_max_raster_id(conn, rastercolumn_id, &id);
        if (grc != 0)
            throw int(grc);
        return id;
    }
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_raster_table_name(conn, nullptr, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT MAX(raster_id) FROM ").add(table);
    return readMax(conn, sql.c_str());
}

// ---- Band rows ---------------------------------------------------------------------------

RasterBandOperation::RasterBandOperation(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band)
    : conn_(conn), stream_(nullptr), band_(band), commitEach_(!db_is_user_trans(conn)),
      bandArray_(), extent_{std::numeric_limits<int64_t>::max(),
                            std::numeric_limits<int64_t>::max(), 0, 0},
      offsetColumn_(0), offsetRow_(0), levelExtent_{} {}

RasterBandOperation::RasterBandOperation(_DB_StreamRecord* stream, ZE_RASBANDINFO* band)
    : RasterBandOperation(stream->conn, band) {
    stream_ = stream;
}

RasterBandOperation::~RasterBandOperation() {
    freeBandArray(bandArray_);
}

void RasterBandOperation::blockTable(WCHAR* out) {
    makeTableName(conn_, stream_, band_->column_id, db_make_block_table_name, out);
}

void RasterBandOperation::bindInputColumns(DB_SDA_DEF* sda, int32_t* dates, bool with_cdate) {
    bindInt(sda, ":rasterband_id", &band_->values[kBandId]);
    bindInt(sda, ":sequence_nbr", &band_->values[kSequence]);
    bindInt(sda, ":raster_id", &band_->raster_id);
    bindInt(sda, ":band_flags", &band_->values[kFlags]);
    double* const extent[4] = {&band_->envelope.minx, &band_->envelope.miny, &band_->envelope.maxx,
                               &band_->envelope.maxy};
    const char* const extentNames[4] = {":eminx", ":eminy", ":emaxx", ":emaxy"};
    for (int i = 0; i < 4; ++i)
        check(sda, db_sda_bind_by_name(sda, extentNames[i], extent[i], 8, oradrv::ext::FLT, nullptr,
                                       nullptr));
    if (with_cdate)
        bindInt(sda, ":cdate", &dates[0]);
    bindInt(sda, ":mdate", &dates[1]);
    bindInt(sda, ":band_width", &band_->values[kWidth]);
    bindInt(sda, ":band_height", &band_->values[kHeight]);
    bindInt(sda, ":band_types", &band_->values[kTypes]);
    bindInt(sda, ":block_width", &band_->values[kBlockW]);
    bindInt(sda, ":block_height", &band_->values[kBlockH]);
    check(sda, db_sda_bind_by_name(sda, ":block_origin_x", &band_->origin_x, 8, oradrv::ext::FLT,
                                   nullptr, nullptr));
    check(sda, db_sda_bind_by_name(sda, ":block_origin_y", &band_->origin_y, 8, oradrv::ext::FLT,
                                   nullptr, nullptr));
}

// Writes the band's definition row: "head" names the statement up to its
// table, "rest" follows the table; true when a row was written.
bool RasterBandOperation::writeDef(const char* head, const char* rest, int slots, bool insert) {
    if (band_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_band_table_name(conn_, stream_, band_->column_id, table);
    ZelSQLString sql;
    sql.add(head).add(table).add(" ");
    sql.add(rest);
    ZelCursor st(conn_);
    const auto now = int32_t(std::time(nullptr));
    int32_t dates[2] = {now, now};
    TextBind name{};
    name.set(band_->name);
    prepareSlot(st.descriptor(), slots, 0, sql.c_str());
    bindInputColumns(st.descriptor(), dates, insert);
    name.bind(conn_, st.descriptor(), ":name");
    executeSlot(st.descriptor(), 1, commitEach_);
    return st.descriptor()->rpc != 0;
}

void RasterBandOperation::insertDef() {
    writeDef("INSERT INTO ",
             "(rasterband_id,sequence_nbr,raster_id,band_flags,eminx,eminy,emaxx,emaxy,cdate,mdate,"
             "name,band_width,band_height,band_types,block_width,block_height,block_origin_x,"
             "block_origin_y) VALUES (:rasterband_id,:sequence_nbr,:raster_id,:band_flags,:eminx,"
             ":eminy,:emaxx,:emaxy,:cdate,:mdate,:name,:band_width,:band_height,:band_types,"
             ":block_width,:block_height,:block_origin_x,:block_origin_y)",
             18, true);
}

void RasterBandOperation::updateDef() {
    // An update that finds no band row changed nothing: it is no success.
    if (!writeDef("UPDATE ",
                  "SET sequence_nbr = :sequence_nbr, raster_id = :raster_id, band_flags = "
                  ":band_flags, eminx = :eminx, eminy = :eminy, emaxx = :emaxx, emaxy = :emaxy, "
                  "mdate = :mdate, name = :name, band_width = :band_width, band_height = "
                  ":band_height, band_types = :band_types, block_width = :block_width, "
                  "block_height = :block_height, block_origin_x = :block_origin_x, "
                  "block_origin_y = :block_origin_y WHERE rasterband_id = :rasterband_id",
                  17, false))
        throw int(DB_RASTER_DEF_NOT_FOUND);
}

void RasterBandOperation::deleteDef() {
    if (band_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    deleteAllTiles();
    int32_t id = band_->values[kBandId];
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_auxiliary_table_name(conn_, stream_, band_->column_id, table);
    {
        ZelSQLString sql;
        sql.add("DELETE FROM ").add(table).add(" WHERE rasterband_id = :rasterband_id");
        ZelCursor st(conn_);
        prepareSlot(st.descriptor(), 1, 0, sql.c_str());
        bindInt(st.descriptor(), ":rasterband_id", &id);
        executeSlot(st.descriptor(), 1, false);
    }
    db_make_band_table_name(conn_, stream_, band_->column_id, table);
    ZelSQLString sql;
    sql.add("DELETE FROM ").add(table).add(" WHERE rasterband_id = :rasterband_id");
    ZelCursor st(conn_);
    prepareSlot(st.descriptor(), 1, 0, sql.c_str());
    bindInt(st.descriptor(), ":rasterband_id", &id);
    executeSlot(st.descriptor(), 1, commitEach_);
}

void RasterBandOperation::getDef(LONG rastercolumn_id, LONG band_id, ZE_RASBANDINFO* out) {
    if (out == nullptr)
        throw int(ZE_INVALID_POINTER);
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    std::memcpy(out->tag, "BaN", 4);
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_band_table_name(conn_, stream_, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT ")
        .add(kBandSelectList)
        .add(" FROM ")
        .add(table)
        .add(" WHERE rasterband_id = :rasterband_id");
    ZelCursor st(conn_);
    int32_t id = band_id;
    DB_BAND_ARRAY one{};
    try {
        initBandArray(one, 1);
        prepareSlot(st.descriptor(), 1, 18, sql.c_str());
        bindInt(st.descriptor(), ":rasterband_id", &id);
        bindBandColumns(st.descriptor(), one);
        if (executeSlot(st.descriptor(), 1, false) == 1403 && db_sda_get_rpc(st.descriptor()) == 0)
            throw int(DB_RASTER_DEF_NOT_FOUND);
        getNextRasterBand(one, *out);
    } catch (...) {
        freeBandArray(one);
        throw;
    }
    freeBandArray(one);
    out->column_id = rastercolumn_id;
}

void RasterBandOperation::getDefArray(LONG rastercolumn_id, LONG raster_id, ZE_RASBANDINFO** out,
                                      LONG* count) {
    if (out == nullptr || count == nullptr)
        throw int(ZE_INVALID_POINTER);
    *out = nullptr;
    *count = 0;
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_band_table_name(conn_, stream_, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT ").add(kBandSelectList).add(" FROM ").add(table);
    if (raster_id > 0)
        sql.add(" WHERE raster_id = :raster_id ORDER BY rasterband_id");
    ZelCursor st(conn_);
    int32_t id = raster_id;
    prepareSlot(st.descriptor(), raster_id > 0 ? 1 : 0, 18, sql.c_str());
    if (raster_id > 0)
        bindInt(st.descriptor(), ":raster_id", &id);
    initBandArray(bandArray_, RowsPerFetch);
    bindBandColumns(st.descriptor(), bandArray_);
    ZE_RASBANDINFO* list = nullptr;
    int32_t room = 0, used = 0;
    try {
        DB_BAND_ARRAY& a = bandArray_;
        for (;;) {
            if (a.consumed >= a.fetched) {
                if (a.end_status != 0)
                    break;
                if (arrayFetchRows(st.descriptor(), a.capacity, a.fetched, a.consumed,
                                   a.end_status) == 0)
                    break;
            }
            if (used == room) {
                const int32_t want = room == 0 ? 10 : room * 2;
                auto* grown = static_cast<ZE_RASBANDINFO*>(
                    std::realloc(list, size_t(want) * sizeof(ZE_RASBANDINFO)));
                if (grown == nullptr)
                    throw int(DB_ERR_NO_MEMORY);
                list = grown;
                room = want;
            }
            getNextRasterBand(a, list[used]);
            list[used].column_id = rastercolumn_id;
            ++used;
        }
    } catch (...) {
        std::free(list);
        throw;
    }
    *out = list;
    *count = used;
}

int32_t RasterBandOperation::getMaxID(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_band_table_name(conn, nullptr, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add("SELECT MAX(rasterband_id) FROM ").add(table);
    return readMax(conn, sql.c_str());
}

// ---- Block extents ----------------------------------------------------------------------

const ENVELOPE& RasterBandOperation::getBlockExtent() {
    if (validEnvelope(extent_))
        return extent_;
    if (band_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    offsetColumn_ = offsetRow_ = 0;
    const ZE_ENVELOPE& e = band_->envelope;
    const int32_t width = band_->values[kWidth], height = band_->values[kHeight];
    const int32_t bw = band_->values[kBlockW], bh = band_->values[kBlockH];
    if (bw <= 0 || bh <= 0 || width <= 0 || height <= 0)
        throw int(kRasbndIoBadValue);
    // A band of one pixel's width or height has no cell size: its blocks
    // are counted from 0 as for a band without a valid extent.
    if (e.minx <= e.maxx && e.miny <= e.maxy && width > 1 && height > 1) {
        ZE_INT64 c0 = 0, r0 = 0, c1 = 0, r1 = 0;
        ZES_get_block_extent(&e, band_->origin_x, band_->origin_y, (e.maxx - e.minx) / (width - 1),
                             (e.maxy - e.miny) / (height - 1), bw, bh, &c0, &r0, &c1, &r1);
        extent_ = ENVELOPE{c0, r0, c1, r1};
        if ((band_->values[kFlags] & DB_BAND_ABSOLUTE_BLOCKS) == 0) {
            offsetColumn_ = c0;
            offsetRow_ = r0;
        }
    } else {
        extent_ = ENVELOPE{0, 0, (width - 1) / bw, (height - 1) / bh};
    }
    return extent_;
}

const ENVELOPE& RasterBandOperation::getBlockExtentByLevel(int level) {
    getBlockExtent();
    levelExtent_ = ENVELOPE{extent_.minx - offsetColumn_, extent_.miny - offsetRow_,
                            extent_.maxx - offsetColumn_, extent_.maxy - offsetRow_};
    for (int i = 0; i < level; ++i) {
        levelExtent_.minx >>= 1;
        levelExtent_.miny >>= 1;
        levelExtent_.maxx >>= 1;
        levelExtent_.maxy >>= 1;
    }
    return levelExtent_;
}

// ---- Tile maintenance -------------------------------------------------------------------

void RasterBandOperation::execute(int first, int last, ENVELOPE extent, bool current,
                                  const WCHAR* sql) {
    if (first > last)
        return;
    ZelCursor st(conn_);
    int32_t band = current ? band_->values[kBandId] : -band_->values[kBandId];
    int32_t level = first, minRow = 0, maxRow = 0, minCol = 0, maxCol = 0;
    prepareSlot(st.descriptor(), 6, 0, sql);
    bindInt(st.descriptor(), ":rasterband_id", &band);
    bindInt(st.descriptor(), ":rrd_factor", &level);
    bindInt(st.descriptor(), ":min_row_nbr", &minRow);
    bindInt(st.descriptor(), ":max_row_nbr", &maxRow);
    bindInt(st.descriptor(), ":min_col_nbr", &minCol);
    bindInt(st.descriptor(), ":max_col_nbr", &maxCol);
    const bool inTransaction = db_is_user_trans(conn_) != 0;
    for (level = first; level <= last; ++level) {
        minCol = int32_t(extent.minx);
        maxCol = int32_t(extent.maxx);
        if (inTransaction) {
            minRow = int32_t(extent.miny);
            maxRow = int32_t(extent.maxy);
            executeSlot(st.descriptor(), 1, false);
        } else {
            const int64_t perRow = extent.maxx - extent.minx + 1;
            int64_t counted = 0;
            int64_t batchStart = extent.miny;
            for (int64_t row = extent.miny; row <= extent.maxy; ++row) {
                counted += perRow;
                if (counted > RowsPerCommit) {
                    minRow = int32_t(batchStart);
                    maxRow = int32_t(row);
                    executeSlot(st.descriptor(), 1, true);
                    batchStart = row + 1;
                    counted = 0;
                }
            }
            if (counted > 0) {
                minRow = int32_t(batchStart);
                maxRow = int32_t(extent.maxy);
                executeSlot(st.descriptor(), 1, true);
            }
        }
        extent.minx >>= 1;
        extent.miny >>= 1;
        extent.maxx >>= 1;
        extent.maxy >>= 1;
    }
}

namespace {

const char* const kRectangle = "AND row_nbr >= :min_row_nbr AND row_nbr <= :max_row_nbr AND "
                               "col_nbr >= :min_col_nbr AND col_nbr <= :max_col_nbr";

void addTileWhere(ZelSQLString& sql) {
    sql.add("WHERE rasterband_id = :rasterband_id ").line();
    sql.add("AND rrd_factor = :rrd_factor ").line();
    sql.add(kRectangle);
}

void addDeleteHead(ZelSQLString& sql, const WCHAR* table, LONG rastercolumn_id) {
    char index[32];
    std::snprintf(index, sizeof index, "ZEL_BLK_%d_UK", int(rastercolumn_id));
    sql.add("DELETE /*+ INDEX (").add(table).add(" ").add(index).add(") */ FROM ").add(table);
    sql.add(" ").line();
}

} // namespace

void RasterBandOperation::updatePyramid(int first, int last, const ENVELOPE& extent, bool current) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    blockTable(table);
    ZelSQLString sql;
    sql.add("UPDATE ").add(table).add(" ").line();
    sql.add("SET rasterband_id = -rasterband_id ").line();
    addTileWhere(sql);
    execute(first, last, extent, current, sql.c_str());
}

void RasterBandOperation::savePyramid(int first, int last, const ENVELOPE& extent) {
    updatePyramid(first, last, extent, true);
}

void RasterBandOperation::restorePyramid(int first, int last, const ENVELOPE& extent) {
    updatePyramid(first, last, extent, false);
}

void RasterBandOperation::deletePyramid(int first, int last, const ENVELOPE& extent, bool current) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    blockTable(table);
    ZelSQLString sql;
    addDeleteHead(sql, table, band_->column_id);
    addTileWhere(sql);
    execute(first, last, extent, current, sql.c_str());
}

void RasterBandOperation::deleteTiles(const ENVELOPE& extent, bool current) {
    deletePyramid(0, 0, extent, current);
}

void RasterBandOperation::restoreTiles(const ENVELOPE& extent) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    blockTable(table);
    ZelSQLString sql;
    addDeleteHead(sql, table, band_->column_id);
    sql.add("WHERE ").line();
    sql.add("(rasterband_id, rrd_factor, row_nbr, col_nbr) IN (").line();
    sql.add("SELECT a.rasterband_id, a.rrd_factor, a.row_nbr, a.col_nbr ").line();
    sql.add("FROM ").add(table).add(" a, ").add(table).add(" b ").line();
    sql.add("WHERE a.rasterband_id = :rasterband_id ").line();
    sql.add("AND a.rrd_factor = :rrd_factor ").line();
    sql.add("AND a.row_nbr >= :min_row_nbr AND a.row_nbr <= :max_row_nbr ").line();
    sql.add("AND a.col_nbr >= :min_col_nbr AND a.col_nbr <= :max_col_nbr ").line();
    sql.add("AND a.rasterband_id = -b.rasterband_id ").line();
    sql.add("AND a.rrd_factor = b.rrd_factor ").line();
    sql.add("AND a.row_nbr = b.row_nbr AND a.col_nbr = b.col_nbr)");
    execute(0, 0, extent, true, sql.c_str());
    updatePyramid(0, 0, extent, false);
}

void RasterBandOperation::saveTile(const DB_RASTER_TILE& tile) {
    if (stream_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    DB_RasterStream* r = db_raster_stream(stream_);
    if (r == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    DB_SDA_DEF* sda = &stream_->raster_sda[DB_RASTER_SDA_CONFLICT];
    openSlot(conn_, sda);
    if (!slotPrepared(sda)) {
        if (r->tile_table_name[0] == 0)
            db_make_block_table_name(conn_, stream_, stream_->rastercolumn_id, r->tile_table_name);
        ZelSQLString sql;
        sql.add("UPDATE ").add(r->tile_table_name).add(" ").line();
        sql.add("SET rasterband_id = -rasterband_id ").line();
        sql.add("WHERE rasterband_id = :rasterband_id ").line();
        sql.add("AND rrd_factor = :rrd_factor ").line();
        sql.add("AND row_nbr = :row_nbr AND col_nbr = :col_nbr");
        prepareSlot(sda, 4, 0, sql.c_str());
        bindInt(sda, ":rasterband_id", &r->conflict_band_id);
        bindInt(sda, ":rrd_factor", &r->conflict_level);
        bindInt(sda, ":row_nbr", &r->conflict_row);
        bindInt(sda, ":col_nbr", &r->conflict_column);
    }
    r->conflict_band_id = tile.band_id;
    r->conflict_row = tile.row;
    r->conflict_column = tile.column;
    r->conflict_level = 0;
    executeSlot(sda, 1, false);
}

void RasterBandOperation::deleteAllTiles() {
    if (band_ == nullptr)
        throw int(ZE_INVALID_POINTER);
    const ZE_ENVELOPE& e = band_->envelope;
    if (e.minx <= e.maxx && e.miny <= e.maxy && band_->values[kWidth] == 1 &&
        band_->values[kHeight] == 1)
        return;
    deleteTiles(getBlockExtent(), true);
    const int32_t flags = band_->values[kFlags];
    const int first = (flags & DB_BAND_NO_LEVEL_ONE) != 0 ? 2 : 1;
    const int last = int(uint32_t(flags) >> 16);
    const ENVELOPE level = getBlockExtentByLevel(first);
    deletePyramid(first, last, level, true);
}

// ---- Entry points ------------------------------------------------------------------------

namespace {

// Runs one operation: 0, the thrown engine code, or the DBMS failure
// recorded and printed under the name (ORA-00001 becomes `duplicate`).
template <typename F>
int runOperation(_DB_ConnectionRecord* conn, const char* name, F f, int duplicate = 0) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        f();
    } catch (const ZelOCIError& e) {
        const int code = reportConnection(conn, name, e);
        if (duplicate != 0 && e.error.code == kUniqueViolation) {
            conn->xerr.zel_error = duplicate;
            return duplicate;
        }
        return code;
    } catch (int code) {
        return code;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
    return 0;
}

int checkedEnvelope(const ENVELOPE* e) {
    if (e == nullptr)
        return ZE_INVALID_POINTER;
    return validEnvelope(*e) ? 0 : kRasbndIoBadValue;
}

} // namespace

int DB_raster_def_insert(_DB_ConnectionRecord* conn, ZE_RASTERINFO* raster) {
    return runOperation(
        conn, "DB_raster_def_insert()", [&] { ZelRasterOperation(conn, raster).insertDef(); },
        DB_RASTER_EXISTS);
}

int DB_raster_def_delete(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                         int commit) {
    return runOperation(conn, "DB_raster_def_delete()", [&] {
        ZelRasterOperation(conn, nullptr).deleteDef(rastercolumn_id, raster_id, commit);
    });
}

int DB_raster_get_info_by_id(_DB_ConnectionRecord* conn, void*, LONG rastercolumn_id,
                             LONG raster_id, ZE_RASTERINFO* raster) {
    return runOperation(conn, "DB_raster_get_info_by_id()", [&] {
        ZelRasterOperation(conn, nullptr).getDef(rastercolumn_id, raster_id, raster);
    });
}

int DB_rasterband_def_insert(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return runOperation(
        conn, "DB_rasterband_def_insert()", [&] { RasterBandOperation(conn, band).insertDef(); },
        DB_RASTERBAND_EXISTS);
}

int DB_rasterband_def_update(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return runOperation(
        conn, "DB_rasterband_def_update()", [&] { RasterBandOperation(conn, band).updateDef(); },
        DB_RASTERBAND_SEQUENCE_USED);
}

int DB_rasterband_def_delete(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band) {
    return runOperation(conn, "DB_rasterband_def_delete()",
                        [&] { RasterBandOperation(conn, band).deleteDef(); });
}

int DB_rasterband_get_info_by_id(_DB_ConnectionRecord* conn, void*, LONG rastercolumn_id,
                                 LONG band_id, ZE_RASBANDINFO* band) {
    return runOperation(conn, "DB_rasterband_get_info_by_id()", [&] {
        RasterBandOperation(conn, nullptr).getDef(rastercolumn_id, band_id, band);
    });
}

int DB_rasterband_get_info_list(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                ZE_RASBANDINFO** bands, LONG* count) {
    const int rc = runOperation(conn, "DB_rasterband_get_info_list()", [&] {
        RasterBandOperation(conn, nullptr).getDefArray(rastercolumn_id, raster_id, bands, count);
    });
    return rc;
}

int DB_rasterband_save_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, LONG first, LONG last) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (int rc = checkedEnvelope(extent))
        return rc;
    return runOperation(conn, "DB_rasterband_save_pyramid()",
                        [&] { RasterBandOperation(conn, band).savePyramid(first, last, *extent); });
}

int DB_rasterband_delete_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                 const ENVELOPE* extent, LONG first, LONG last, int current) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (int rc = checkedEnvelope(extent))
        return rc;
    return runOperation(conn, "DB_rasterband_delete_pyramid()", [&] {
        RasterBandOperation(conn, band).deletePyramid(first, last, *extent, current != 0);
    });
}

int DB_rasterband_restore_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                  const ENVELOPE* extent, LONG first, LONG last) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (int rc = checkedEnvelope(extent))
        return rc;
    return runOperation(conn, "DB_rasterband_restore_pyramid()", [&] {
        RasterBandOperation(conn, band).restorePyramid(first, last, *extent);
    });
}

int DB_rasterband_delete_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, int current) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (int rc = checkedEnvelope(extent))
        return rc;
    return runOperation(conn, "DB_rasterband_delete_tiles()", [&] {
        RasterBandOperation(conn, band).deleteTiles(*extent, current != 0);
    });
}

int DB_rasterband_restore_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                const ENVELOPE* extent) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (int rc = checkedEnvelope(extent))
        return rc;
    return runOperation(conn, "DB_rasterband_restore_tiles()",
                        [&] { RasterBandOperation(conn, band).restoreTiles(*extent); });
}
