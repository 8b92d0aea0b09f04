// The serialized objects of a raster band in the auxiliary table of its
// raster column. See dbrasbnd_obj.h.
#include "dbrasbnd_obj.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbgeor_obj.h"
#include "dbname.h"
#include "dboci.h"
#include "dbrasbnd_io.h"
#include "dbraster_io_int.h"
#include "dbraster_names.h"
#include "zelerror.h"

using namespace dbraster;

namespace {

constexpr int kRasbndObjGeoRasterKind = 2;
constexpr int kRasbndObjBadValue = -66;
constexpr int kTruncated = 1406;
// The room of the first read, by kind from 2: statistics, colour map,
// transform list, data-model metadata, the 8-byte object.
constexpr int32_t kFirstRead[] = {4164, 4116, 27320, 4096, 8};
// A header past this is no object of a band: the row is handed out as the
// first read got it, shorter than its header says.
constexpr uint32_t kLargestObject = 64u * 1024 * 1024;

uint32_t getBe32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The storage kind of the raster column, read by id (its code thrown).
int storageOf(_DB_ConnectionRecord* conn, LONG rastercolumn_id) {
    int32_t mask = 0;
    const int rc = db_raster_read_column_mask(conn, rastercolumn_id, &mask);
    if (rc != 0)
        throw int(rc);
    return db_raster_storage_kind(mask);
}

// "<head><owner>.ZEL_AUX_<n><tail>".
ZelSQLString auxStatement(_DB_ConnectionRecord* conn, LONG rastercolumn_id, const char* head,
                          const char* tail) {
    WCHAR table[DB_NAME_OUT_UNITS] = {0};
    db_make_auxiliary_table_name(conn, nullptr, rastercolumn_id, table);
    ZelSQLString sql;
    sql.add(head).add(table).add(tail);
    return sql;
}

const char* const kRasbndObjWhere = " WHERE rasterband_id = :rasterband_id AND type = :type";

// A malloc'ed block freed unless handed out.
struct Block {
    unsigned char* bytes = nullptr;
    ~Block() { std::free(bytes); }
    void make(size_t size) {
        std::free(bytes);
        // Zeroed: a row shorter than the block leaves nothing of the heap
        // behind its bytes.
        bytes = static_cast<unsigned char*>(std::calloc(size, 1));
        if (bytes == nullptr)
            throw int(DB_ERR_NO_MEMORY);
    }
};

// Runs one operation: 0, the thrown engine code, or the DBMS failure
// recorded and printed under the entry point's name.
template <typename F> int runObject(_DB_ConnectionRecord* conn, const char* name, F f) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        f();
    } catch (const ZelOCIError& e) {
        return reportConnection(conn, name, e);
    } catch (int code) {
        return code;
    } catch (...) {
        return DB_ERR_NO_MEMORY;
    }
    return 0;
}

} // namespace

int RasterBandOperation::verifyObjectType(LONG type) {
    if (type < DB_BAND_OBJECT_STATS || type > DB_BAND_OBJECT_COMPRESSION)
        throw int(kRasbndObjBadValue);
    return int(type - DB_BAND_OBJECT_STATS);
}

void RasterBandOperation::setSerializedObject(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                              LONG raster_id, LONG band_id, LONG type,
                                              const void* data, LONG length, int commit) {
    verifyObjectType(type);
    if (length == 0)
        throw int(kRasbndObjBadValue);
    if (length > 0 && data == nullptr)
        throw int(ZE_INVALID_POINTER);
    // The DBMS's raster type keeps statistics and colour maps in the
    // raster's metadata, the band id being the band's number there.
    if (storageOf(conn, rastercolumn_id) == kRasbndObjGeoRasterKind) {
        db_geor_set_serialized_object(conn, rastercolumn_id, raster_id, band_id, type, data, length,
                                      commit);
        return;
    }
    int32_t id = band_id;
    int32_t kind = type;
    if (length < 0) {
        const ZelSQLString sql =
            auxStatement(conn, rastercolumn_id, "DELETE FROM ", kRasbndObjWhere);
        ZelCursor st(conn);
        prepareSlot(st.descriptor(), 2, 0, sql.c_str());
        bindInt(st.descriptor(), ":rasterband_id", &id);
        bindInt(st.descriptor(), ":type", &kind);
        executeSlot(st.descriptor(), 1, commit != 0);
        return;
    }
    bool present = false;
    {
        const ZelSQLString sql =
            auxStatement(conn, rastercolumn_id, "SELECT rasterband_id FROM ", kRasbndObjWhere);
        ZelCursor st(conn);
        int32_t found = 0;
        int16_t ind = 0;
        prepareSlot(st.descriptor(), 2, 1, sql.c_str());
        bindInt(st.descriptor(), ":rasterband_id", &id);
        bindInt(st.descriptor(), ":type", &kind);
        defineInt(st.descriptor(), 1, &found, &ind);
        present = executeSlot(st.descriptor(), 1, false) != 1403 && ind == 0 && found >= 1;
    }
    const ZelSQLString sql =
        present ? auxStatement(conn, rastercolumn_id, "UPDATE ",
                               " SET object = :object WHERE rasterband_id = :rasterband_id AND "
                               "type = :type")
                : auxStatement(conn, rastercolumn_id, "INSERT INTO ",
                               " (rasterband_id, type, object) VALUES (:rasterband_id, :type, "
                               ":object)");
    ZelCursor st(conn);
    prepareSlot(st.descriptor(), 3, 0, sql.c_str());
    bindInt(st.descriptor(), ":rasterband_id", &id);
    bindInt(st.descriptor(), ":type", &kind);
    check(st.descriptor(),
          db_sda_bind_by_name(st.descriptor(), ":object", const_cast<void*>(data), int32_t(length),
                              oradrv::ext::LBI, nullptr, nullptr));
    executeSlot(st.descriptor(), 1, commit != 0);
}

void RasterBandOperation::getSerializedObject(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                              LONG raster_id, LONG band_id, LONG type, void** data,
                                              LONG* length) {
    const int index = verifyObjectType(type);
    if (data == nullptr || length == nullptr)
        throw int(ZE_INVALID_POINTER);
    *data = nullptr;
    *length = 0;
    if (storageOf(conn, rastercolumn_id) == kRasbndObjGeoRasterKind) {
        db_geor_get_serialized_object(conn, rastercolumn_id, raster_id, band_id, type, data,
                                      length);
        return;
    }
    const ZelSQLString sql =
        auxStatement(conn, rastercolumn_id, "SELECT object FROM ", kRasbndObjWhere);
    int32_t id = band_id;
    int32_t kind = type;
    Block block;
    // One reading into a block of `room` bytes: false when no row is there;
    // the bytes that came and whether the row held more.
    uint16_t got = 0, code = 0;
    const auto read = [&](int32_t room) {
        block.make(size_t(room));
        ZelCursor st(conn);
        int16_t ind = 0;
        got = code = 0;
        prepareSlot(st.descriptor(), 2, 1, sql.c_str());
        bindInt(st.descriptor(), ":rasterband_id", &id);
        bindInt(st.descriptor(), ":type", &kind);
        check(st.descriptor(), db_sda_define_by_pos(st.descriptor(), 1, block.bytes, room,
                                                    oradrv::ext::LBI, &ind, &got, &code));
        if (executeSlot(st.descriptor(), 1, false) == 1403 || ind == -1)
            return false;
        if (code != 0 && code != kTruncated)
            throwStatement(st.descriptor(), code);
        return true;
    };
    const int32_t first = kFirstRead[index];
    if (!read(first))
        return;
    // The returned length counts in 16 bits: exact for the first reading,
    // whose room is smaller.
    int32_t stored = code == kTruncated ? first : int32_t(got);
    if (code == kTruncated) {
        const uint32_t whole = getBe32(block.bytes);
        if (whole > uint32_t(first) && whole <= kLargestObject) {
            if (!read(int32_t(whole)))
                return;
            // Truncated again or of the header's length: the object is
            // all there. Otherwise the row ends before its header says.
            if (code == kTruncated || got == uint16_t(whole & 0xffff))
                stored = int32_t(whole);
            else
                stored = int32_t(got);
        }
    }
    *data = block.bytes;
    *length = stored;
    block.bytes = nullptr;
}

int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit) {
    return runObject(conn, "DB_rasterband_set_serialized_object()", [&] {
        RasterBandOperation::setSerializedObject(conn, rastercolumn_id, raster_id, band_id, type,
                                                 data, length, commit);
    });
}

int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length) {
    // The block is handed out only when the reading went through.
    if (data != nullptr)
        *data = nullptr;
    if (length != nullptr)
        *length = 0;
    return runObject(conn, "DB_rasterband_get_serialized_object()", [&] {
        RasterBandOperation::getSerializedObject(conn, rastercolumn_id, raster_id, band_id, type,
                                                 data, length);
    });
}
