// Rasters of a connection: creation and removal, a raster's description,
// the bands a raster holds, and bands joining and leaving a raster.
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zellistrec.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

// Asks the server for the bands of one raster. The first callback checks the arguments, the second
// writes the column id and then the raster id, and the third turns the status into a result or
// reads the list. The caller's list and count are cleared once the checks have passed, so a failed
// check leaves them untouched.
int ZE_raster_get_bands_API(ZE_CONNECTION r, ZE_RASTERINFO* raster, ZE_RASBANDINFO*** list,
                            LONG* count) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandGetList,
        [&] {
            int rc = ZES_raster_info_ok(raster);
            if (rc == 0)
                rc = ZES_verify_raster(raster);
            if (rc == 0 && (list == nullptr || count == nullptr))
                rc = ZE_INVALID_POINTER;
            if (rc == 0) {
                *list = nullptr;
                *count = 0;
            }
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, raster->column_id) == 0 &&
                   CH_write_long(ch, raster->raster_id) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : ZES_read_rasterband_list(r, ch, list, count);
        });
}

int ZE_raster_get_info_by_id_API(ZE_CONNECTION r, LONG column_id, LONG raster_id,
                                 ZE_RASTERINFO* raster) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterGetById,
        [&] {
            // The record is output, yet it must already be initialised, because its check comes
            // first. Ids start at 1; 0 and negative ones are refused here without a request.
            int rc = ZES_raster_info_ok(raster);
            if (rc == 0 && column_id <= 0)
                rc = ZE_RASTERCOLUMN_OUT_OF_RANGE;
            if (rc == 0 && raster_id <= 0)
                rc = ZE_RASTER_OUT_OF_RANGE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, column_id) == 0 && CH_write_long(ch, raster_id) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            // The reply is read into a local record and copied over at the end, so a failed read
            // leaves the caller's record as it was. The last unit of the description is forced to
            // 0 to keep the text terminated.
            ZE_RASTERINFO got;
            ZES_initialize_rasterinfo(&got);
            if (CH_read_raster(ch, &got) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            got.description[ZE_RASTER_DESCRIPTION_LEN - 1] = 0;
            *raster = got;
            return 0;
        });
}

namespace {

// The checks of a raster and a band of it: tags, verification, one raster
// column.
int rsRasterAndBand(const ZE_RASTERINFO* raster, const ZE_RASBANDINFO* band) {
    int rc = ZES_raster_info_ok(raster);
    if (rc == 0)
        rc = ZES_verify_raster(raster);
    if (rc == 0)
        rc = ZES_rasterband_info_ok(band);
    if (rc == 0)
        rc = ZES_verify_rasterband(band);
    // Both records may be valid and still belong to different raster columns; such a pair is
    // refused.
    if (rc == 0 && band->column_id != raster->column_id)
        rc = ZE_RASTERCOLUMN_OUT_OF_RANGE;
    return rc;
}

// Adding and dropping share the checks and the request layout and differ in the opcode and one
// test. The band's own column id is sent, which the checks have shown to equal the raster's.
int rsBandCall(ZE_CONNECTION r, LONG opcode, const ZE_RASTERINFO* raster,
               const ZE_RASBANDINFO* band, bool dropping) {
    return ZES_connection_call(
        r, opcode,
        [&] {
            int rc = rsRasterAndBand(raster, band);
            // A drop also compares raster ids: a band that names raster 7 can't be dropped from
            // raster 9. A band with raster id 0 names no raster and passes.
            if (rc == 0 && dropping && band->raster_id != 0 && band->raster_id != raster->raster_id)
                rc = ZE_RASTER_OUT_OF_RANGE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, band->column_id) == 0 &&
                   CH_write_long(ch, band->values[ZE_RASBAND_ID]) == 0 &&
                   CH_write_long(ch, raster->raster_id) == 0;
        },
        [](ZES_CHANNEL*, int status) { return status; });
}

} // namespace

int ZE_raster_create_API(ZE_CONNECTION r, ZE_RASTERINFO* raster, LONG* raster_id) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterCreate,
        [&] {
            if (raster_id == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            // ZES_verify_raster may refuse a raster for its id alone. With id 0 that result is
            // overridden, and the column id is then tested here, since the verification ended with
            // an error.
            int rc = ZES_raster_info_ok(raster);
            if (rc == 0)
                rc = ZES_verify_raster(raster);
            // A new raster has no id yet.
            if (rc == ZE_RASTER_OUT_OF_RANGE && raster->raster_id == 0)
                rc = raster->column_id <= 0 ? static_cast<int>(ZE_RASTERCOLUMN_OUT_OF_RANGE) : 0;
            return rc;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_raster(ch, raster) == 0; },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            // The new id is handed out through raster_id and is not stored in the raster record by
            // this callback. A short reply leaves *raster_id unchanged.
            LONG id = 0;
            if (CH_read_long(ch, &id) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            *raster_id = id;
            return 0;
        });
}

// Sends the two ids and returns the status as it comes. The caller's record is neither freed nor
// altered here.
int ZE_raster_delete_API(ZE_CONNECTION r, ZE_RASTERINFO* raster) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterDelete,
        [&] {
            const int rc = ZES_raster_info_ok(raster);
            return rc != 0 ? rc : ZES_verify_raster(raster);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, raster->column_id) == 0 &&
                   CH_write_long(ch, raster->raster_id) == 0;
        },
        [](ZES_CHANNEL*, int status) { return status; });
}

int ZE_raster_add_band_API(ZE_CONNECTION r, ZE_RASTERINFO* raster, ZE_RASBANDINFO* band) {
    return rsBandCall(r, ZEL_CMD_RasterAddBand, raster, band, false);
}

int ZE_raster_drop_band_API(ZE_CONNECTION r, ZE_RASTERINFO* raster, ZE_RASBANDINFO* band) {
    return rsBandCall(r, ZEL_CMD_RasterDropBand, raster, band, true);
}
