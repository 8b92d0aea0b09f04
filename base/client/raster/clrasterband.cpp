// Raster bands of a connection: creation, alteration with the band objects
// that changed, removal, and bands read from the server, alone or in lists
// (one block of the pointers, rounded up to an even number, and the
// records), freed with what their bands own.
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zelrasterapi.h"
#include "zelrecords_io.h"
#include "zelxform.h"

// A band list after a zero status: the count, then the list with its own
// count. A count the wire could not carry is refused before anything is
// allocated; when the block cannot be had the records are read and dropped.
int ZES_read_rasterband_list(ZE_CONNECTION r, ZES_CHANNEL* ch, ZE_RASBANDINFO*** list,
                             LONG* count) {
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

void ZE_rasterband_free_info_list_API(LONG count, ZE_RASBANDINFO** list) {
    if (count <= 0 || list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr)
            ZES_rasbandinfo_release(list[i]);
    ZES_free(list);
}

namespace {

ULONG bdFlags(const ZE_RASBANDINFO* b) {
    return static_cast<ULONG>(b->values[ZE_RASBAND_FLAGS]);
}

bool bdByteDeep(LONG pixel_type) {
    return pixel_type == ZE_PIXEL_1BIT || pixel_type == ZE_PIXEL_4BIT ||
           pixel_type == ZE_PIXEL_8BIT_U || pixel_type == ZE_PIXEL_8BIT_S;
}

int bdBand(const ZE_RASBANDINFO* b) {
    const int rc = ZES_rasterband_info_ok(b);
    return rc != 0 ? rc : ZES_verify_rasterband(b);
}

int bdCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

// A blob of the band as it goes out: its bytes (ZES_free) and length.
struct BdBlob {
    unsigned char* bytes = nullptr;
    LONG length = 0;
    BdBlob() = default;
    BdBlob(const BdBlob&) = delete;
    BdBlob& operator=(const BdBlob&) = delete;
    ~BdBlob() { ZES_free(bytes); }
    bool send(ZES_CHANNEL* ch) const {
        return CH_write_long(ch, length) == 0 && CH_write_block(ch, bytes, length) == 0;
    }
};

// Whether the alteration sends a bin function instead of statistics.
bool bdBinsGo(const ZE_RASBANDINFO* b) {
    return (b->update_mask & ZE_RASBAND_UPDATE_STATS) != 0 &&
           (bdFlags(b) & ZE_RASBAND_FLAG_STATS) != 0;
}

// The bin function must fit the pixel type: 1 always; 1 and 2 for pixels
// of a byte or less; every other but 2 for the deeper types.
int bdBinRule(const ZE_RASBANDINFO* b) {
    if (!bdBinsGo(b))
        return 0;
    const auto* s = static_cast<const ZE_RASBAND_STATS*>(b->stats);
    const LONG function = s != nullptr ? s->bin_function : 0;
    const bool small =
        bdByteDeep(ZES_pixel_word_type(static_cast<ULONG>(b->values[ZE_RASBAND_TYPES])));
    const bool fits = function == 1 || (small ? function == 2 : function != 2);
    return fits ? 0 : static_cast<int>(ZE_RASTERBAND_INVALID_BIN_FUNCTION);
}

// The blobs of what the update mask says changed, built before anything is
// sent.
struct BdChanges {
    BdBlob colormap, stats, transforms;
    LONG metadata = 0;
    int build(const ZE_RASBANDINFO* b) {
        const ULONG flags = bdFlags(b), mask = b->update_mask;
        int rc = 0;
        if ((mask & ZE_RASBAND_UPDATE_COLORMAP) != 0 && (flags & ZE_RASBAND_FLAG_COLORMAP) != 0)
            rc = bdCode(ZES_rasterband_colormap_serialize(
                static_cast<const ZE_RASBAND_COLORMAP*>(b->colormap), &colormap.bytes,
                &colormap.length));
        if (rc == 0 && (flags & ZE_RASBAND_FLAG_STATS) != 0 &&
            (mask & ZE_RASBAND_UPDATE_STATS_VALUES) != 0 && (mask & ZE_RASBAND_UPDATE_STATS) == 0)
            rc = bdCode(ZES_rasterband_stats_serialize(
                static_cast<const ZE_RASBAND_STATS*>(b->stats), &stats.bytes, &stats.length));
        if (rc == 0 && (mask & ZE_RASBAND_UPDATE_TRANSFORMS) != 0 &&
            (flags & ZE_RASBAND_FLAG_TRANSFORMS) != 0)
            rc = bdCode(
                ZES_transform_list_serialize(static_cast<const ZE_TRANSFORM_LIST*>(b->transforms),
                                             &transforms.bytes, &transforms.length));
        if (rc == 0 && (mask & ZE_RASBAND_UPDATE_METADATA) != 0 &&
            (flags & ZE_RASBAND_FLAG_VLB_METADATA) != 0)
            metadata = ZES_rasterband_get_serialized_length(
                static_cast<const unsigned char*>(b->metadata));
        return rc;
    }
    bool send(ZES_CHANNEL* ch, const ZE_RASBANDINFO* b, bool newer) const {
        if (CH_write_rasterband(ch, b) != 0 ||
            CH_write_long(ch, static_cast<LONG>(b->update_mask)) != 0)
            return false;
        if (colormap.length > 0 && !colormap.send(ch))
            return false;
        if (bdBinsGo(b)) {
            const auto* s = static_cast<const ZE_RASBAND_STATS*>(b->stats);
            const LONG function = s != nullptr ? s->bin_function : 0;
            const LONG n = s != nullptr ? s->num_bins : 0;
            if (CH_write_long(ch, function) != 0 || CH_write_long(ch, n) != 0)
                return false;
            if (function == ZES_BIN_FUNCTION_TABLE && n > 1 &&
                (s->bin_table == nullptr || CH_write_lfloat_array(ch, s->bin_table, n - 1) != 0))
                return false;
        } else if (stats.length > 0 && newer && !stats.send(ch)) {
            return false;
        }
        if (transforms.length > 0 && newer && !transforms.send(ch))
            return false;
        if (metadata > 0 && newer &&
            (CH_write_long(ch, metadata) != 0 || CH_write_block(ch, b->metadata, metadata) != 0))
            return false;
        return true;
    }
};

} // namespace

int ZE_rasterband_create_API(ZE_CONNECTION r, ZE_RASBANDINFO* b, LONG* band_id) {
    BdBlob colormap;
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandCreate,
        [&] {
            if (band_id == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            int rc = bdBand(b);
            if (rc == 0 && (bdFlags(b) & ZE_RASBAND_FLAG_COLORMAP) != 0)
                rc = bdCode(ZES_rasterband_colormap_serialize(
                    static_cast<const ZE_RASBAND_COLORMAP*>(b->colormap), &colormap.bytes,
                    &colormap.length));
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_rasterband(ch, b) == 0 &&
                   ((bdFlags(b) & ZE_RASBAND_FLAG_COLORMAP) == 0 || colormap.send(ch));
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            LONG id = 0;
            if (CH_read_long(ch, &id) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            *band_id = id;
            return 0;
        });
}

int ZE_rasterband_alter_API(ZE_CONNECTION r, ZE_RASBANDINFO* b) {
    BdChanges changes;
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandAlter,
        [&] {
            int rc = bdBand(b);
            if (rc == 0)
                rc = bdBinRule(b);
            return rc != 0 ? rc : changes.build(b);
        },
        [&](ZES_CHANNEL* ch) { return changes.send(ch, b, r->server_release.release > 89999); },
        [](ZES_CHANNEL*, int status) { return status; });
}

int ZE_rasterband_delete_API(ZE_CONNECTION r, ZE_RASBANDINFO* b) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandDelete, [&] { return bdBand(b); },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, b->column_id) == 0 &&
                   CH_write_long(ch, b->values[ZE_RASBAND_ID]) == 0;
        },
        [](ZES_CHANNEL*, int status) { return status; });
}

int ZE_rasterband_get_info_by_id_API(ZE_CONNECTION r, LONG column_id, LONG band_id,
                                     ZE_RASBANDINFO* b) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandGetById,
        [&] {
            int rc = ZES_rasterband_info_ok(b);
            if (rc == 0 && column_id <= 0)
                rc = ZE_RASTERCOLUMN_OUT_OF_RANGE;
            if (rc == 0 && band_id <= 0)
                rc = ZE_RASTERBAND_OUT_OF_RANGE;
            return rc;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, column_id) == 0 && CH_write_long(ch, band_id) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            ZE_RASBANDINFO got;
            ZES_initialize_rasbandinfo(&got);
            if (CH_read_rasterband(ch, &got) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            got.name[ZE_RASBAND_NAME_LEN - 1] = 0;
            got.connection = r;
            ZES_rasbandinfo_release(b);
            *b = got;
            return 0;
        });
}

int ZE_rasterband_get_info_list_API(ZE_CONNECTION r, LONG column_id, ZE_RASBANDINFO*** list,
                                    LONG* count) {
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandGetList,
        [&] {
            if (list == nullptr || count == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            *list = nullptr;
            *count = 0;
            return column_id <= 0 ? static_cast<int>(ZE_RASTERCOLUMN_OUT_OF_RANGE) : 0;
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, column_id) == 0 && CH_write_long(ch, -1) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) {
            return status != 0 ? status : ZES_read_rasterband_list(r, ch, list, count);
        });
}
