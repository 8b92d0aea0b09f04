// Rasters of a connection: a raster's description and the bands of a
// raster, read from the server; and the band lists the calls hand out (one
// block of the pointers, rounded up to an even number, and the records),
// freed with what their bands own.
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zellistrec.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"

namespace {

// A band list after a zero status: the count, then the list with its own
// count. A count the wire could not carry is refused before anything is
// allocated; when the block cannot be had the records are read and dropped.
int rsReadBands(ZE_CONNECTION r, ZES_CHANNEL* ch, ZE_RASBANDINFO*** list, LONG* count) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    if (n <= 0)
        return 0;
    if (static_cast<size_t>(n) > CH_get_wire_limit(ch) / 252)
        return ZE_NET_FAILURE;
    const size_t slots = (static_cast<size_t>(n) + 1) / 2 * 2;
    void* block = ZES_calloc(slots, sizeof(ZE_RASBANDINFO*) + sizeof(ZE_RASBANDINFO));
    if (block == nullptr) {
        LONG again = 0;
        if (CH_read_long(ch, &again) != 0 || again != n)
            return ZE_NET_FAILURE;
        for (LONG i = 0; i < n; ++i) {
            ZE_RASBANDINFO dropped;
            ZES_initialize_rasbandinfo(&dropped);
            if (CH_read_rasterband(ch, &dropped) != 0)
                return ZE_NET_FAILURE;
        }
        return ZE_OUT_OF_CLMEM;
    }
    auto** pointers = static_cast<ZE_RASBANDINFO**>(block);
    auto* records = reinterpret_cast<ZE_RASBANDINFO*>(pointers + slots);
    for (LONG i = 0; i < n; ++i)
        ZES_initialize_rasbandinfo(&records[i]);
    LONG got = 0;
    if (CH_read_rasterband_list(ch, records, n, &got) != 0 || got != n) {
        ZES_free(block);
        return ZE_NET_FAILURE;
    }
    for (LONG i = 0; i < n; ++i) {
        ZE_RASBANDINFO& b = records[i];
        b.name[ZE_RASBAND_NAME_LEN - 1] = 0;
        b.connection = r;
        pointers[i] = &b;
    }
    *list = pointers;
    *count = n;
    return 0;
}

} // namespace

void ZE_rasterband_free_info_list_API(LONG count, ZE_RASBANDINFO** list) {
    if (count <= 0 || list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr)
            ZES_rasbandinfo_release(list[i]);
    ZES_free(list);
}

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
            return status != 0 ? status : rsReadBands(r, ch, list, count);
        });
}

int ZE_raster_get_info_by_id_API(ZE_CONNECTION r, LONG column_id, LONG raster_id,
                                 ZE_RASTERINFO* raster) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterGetById,
        [&] {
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
            ZE_RASTERINFO got;
            ZES_initialize_rasterinfo(&got);
            if (CH_read_raster(ch, &got) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            got.description[ZE_RASTER_DESCRIPTION_LEN - 1] = 0;
            *raster = got;
            return 0;
        });
}
