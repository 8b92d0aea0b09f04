// The compression property of a stored raster, which only the server
// knows: the JPEG quality or the JPEG 2000 bit rate of its first band.
#include <cstring>

#include "rasterband_blob.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zelrasterapi.h"

namespace {

enum : LONG {
    kKindCompression = 6,
    kFirstRelease = 90000,
    kRasterIdAfter = 91999,
    kObjectBytes = 8,
};

bool caNameIs(const WCHAR* name, const char* text) {
    size_t i = 0;
    for (; text[i] != 0; ++i)
        if (name[i] != static_cast<WCHAR>(text[i]))
            return false;
    return name[i] == 0;
}

// The property object after a zero status: its length, then (when it is
// the 8 bytes of a property) its own length and the value, big-endian.
// Other lengths are read and dropped: -1.
int caReadProperty(ZES_CHANNEL* ch, LONG* value) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0 || n < 0 || static_cast<size_t>(n) > CH_get_wire_limit(ch))
        return ZE_NET_FAILURE;
    unsigned char scratch[512];
    if (n != kObjectBytes) {
        for (LONG left = n; left > 0;) {
            const LONG part = left < 512 ? left : 512;
            if (CH_read_block(ch, scratch, part) != 0)
                return ZE_NET_FAILURE;
            left -= part;
        }
        return ZE_FAILURE;
    }
    if (CH_read_block(ch, scratch, kObjectBytes) != 0)
        return ZE_NET_FAILURE;
    *value = static_cast<LONG>(rasblob::get32(scratch + 4));
    return 0;
}

} // namespace

int ZE_rasterattr_get_compression_propertyW_API(ZE_RASTERATTR* a, const WCHAR* name,
                                                LFLOAT* value) {
    if (name == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    LONG type = 0;
    int rc = ZE_rasterattr_get_compression_type(a, &type);
    if (rc != 0)
        return rc;
    ZE_CONNECTION r = a->connection;
    const LONG release = r->server_release.release;
    const bool bitrate = caNameIs(name, "bitrate");
    if (release < kFirstRelease ||
        (type != ZE_RASTER_COMPRESSION_JPEG && type != ZE_RASTER_COMPRESSION_JPEG2000) ||
        (bitrate && type != ZE_RASTER_COMPRESSION_JPEG2000))
        return ZE_FAILURE;
    if (a->bands <= 0 || a->band_list == nullptr)
        return ZE_FAILURE;
    const ZE_RASBANDINFO& first = *a->band_list[0];
    return ZES_connection_call(
        r, ZEL_CMD_RasterBandGetObject, [] { return 0; },
        [&](ZES_CHANNEL* ch) {
            return CH_write_long(ch, first.column_id) == 0 &&
                   CH_write_long(ch, first.values[ZE_RASBAND_ID]) == 0 &&
                   CH_write_long(ch, kKindCompression) == 0 &&
                   (release <= kRasterIdAfter || CH_write_long(ch, first.raster_id) == 0);
        },
        [&](ZES_CHANNEL* ch, int status) {
            if (status != 0)
                return status;
            LONG v = 0;
            const int got = caReadProperty(ch, &v);
            if (got != 0)
                return got;
            if (caNameIs(name, "quality")) {
                if (v < 0)
                    return static_cast<int>(ZE_FAILURE);
                std::memcpy(value, &v, sizeof v);
                return 0;
            }
            if (bitrate) {
                if (v >= 0)
                    return static_cast<int>(ZE_FAILURE);
                *value = -static_cast<LFLOAT>(v) / 1000;
                return 0;
            }
            return static_cast<int>(ZE_INVALID_PARAM_VALUE);
        });
}
