// The band objects of a band from the server, fetched the first time they
// are asked for: the band's raster column id and band id (with the object's
// kind, and the raster id for servers that take it) go out, a status and a
// blob come back, and the decoded object stays with the band.
#include <cstring>

#include "rasterband_blob.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zelerror.h"
#include "zelrasterapi.h"
#include "zelxform.h"

namespace {

enum : LONG {
    kKindStats = 2,
    kKindColormap = 3,
    kKindTransforms = 4,
    kKindMetadata = 5,
    // Servers up to this release answer statistics and colour maps with
    // commands of their own.
    kOwnCommandsRelease = 89999,
    // Servers from this release take the raster id as well.
    kRasterIdRelease = 92000,
};

// Reads the blob after a zero status into a new block: 0, -10 or -13. A
// length the wire cannot carry is a broken answer.
int rfReadBlob(ZES_CHANNEL* ch, unsigned char** blob, LONG* length) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0 || n < 0 || static_cast<size_t>(n) > CH_get_wire_limit(ch))
        return ZE_NET_FAILURE;
    auto* b = static_cast<unsigned char*>(ZES_malloc(n > 0 ? static_cast<size_t>(n) : 1));
    if (b == nullptr) {
        // The bytes are read and dropped to keep the channel in step.
        unsigned char scratch[512];
        for (LONG left = n; left > 0;) {
            const LONG part = left < 512 ? left : 512;
            if (CH_read_block(ch, scratch, part) != 0)
                return ZE_NET_FAILURE;
            left -= part;
        }
        return ZE_OUT_OF_CLMEM;
    }
    if (n > 0 && CH_read_block(ch, b, n) != 0) {
        ZES_free(b);
        return ZE_NET_FAILURE;
    }
    *blob = b;
    *length = n;
    return 0;
}

// One fetch: decode turns the blob into the band's object (and answers 0
// or the object's code); it owns the blob from then on.
template <class Decode> int rfFetch(ZE_RASBANDINFO* b, LONG kind, Decode decode) {
    ZE_CONNECTION r = b->connection;
    const int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    const LONG release = r->server_release.release;
    LONG opcode = ZEL_CMD_RasterBandGetObject;
    if (release <= kOwnCommandsRelease && kind == kKindStats)
        opcode = ZEL_CMD_RasterBandGetStats;
    else if (release <= kOwnCommandsRelease && kind == kKindColormap)
        opcode = ZEL_CMD_RasterBandGetColorMap;
    // ZES_connection_call checks the connection again and holds it.
    return ZES_connection_call(
        r, opcode, [] { return 0; },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, b->column_id) == 0 &&
                   CH_write_long(ch, b->values[ZE_RASBAND_ID]) == 0 &&
                   (opcode != ZEL_CMD_RasterBandGetObject || CH_write_long(ch, kind) == 0) &&
                   (release < kRasterIdRelease || CH_write_long(ch, b->raster_id) == 0);
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            unsigned char* blob = nullptr;
            LONG length = 0;
            const int got = rfReadBlob(ch, &blob, &length);
            return got != 0 ? got : decode(blob, length);
        });
}

} // namespace

int ZES_rasterband_get_stats(ZE_RASBANDINFO* b) {
    if (b->stats != nullptr)
        return 0;
    return rfFetch(b, kKindStats, [&](unsigned char* blob, LONG length) {
        b->stats = ZES_rasterband_stats_deserialize(blob, length);
        ZES_free(blob);
        return b->stats != nullptr ? 0 : static_cast<int>(ZE_RASTERBAND_INVALID_STATS);
    });
}

int ZES_rasterband_get_colormap(ZE_RASBANDINFO* b) {
    if (b->colormap != nullptr)
        return 0;
    return rfFetch(b, kKindColormap, [&](unsigned char* blob, LONG length) {
        b->colormap = ZES_rasterband_colormap_deserialize(blob, length);
        ZES_free(blob);
        return b->colormap != nullptr ? 0 : static_cast<int>(ZE_RASTERBAND_INVALID_COLORMAP);
    });
}

int ZES_rasterband_get_transform_list(ZE_RASBANDINFO* b) {
    if (b->transforms != nullptr)
        return 0;
    return rfFetch(b, kKindTransforms, [&](unsigned char* blob, LONG length) {
        b->transforms = ZES_transform_list_deserialize(blob, length);
        ZES_free(blob);
        return b->transforms != nullptr ? 0 : static_cast<int>(ZE_RASTERBAND_INVALID_TRANSFORMS);
    });
}

int ZES_rasterband_get_vlb_metadata(ZE_RASBANDINFO* b) {
    if (b->metadata != nullptr)
        return 0;
    return rfFetch(b, kKindMetadata, [&](unsigned char* blob, LONG length) {
        // Kept as it came when its leading length is what arrived.
        if (length < 5 || rasblob::get32(blob) != static_cast<uint32_t>(length)) {
            ZES_free(blob);
            return static_cast<int>(ZE_RASTERBAND_INVALID_VLB_METADATA);
        }
        b->metadata = blob;
        return 0;
    });
}
