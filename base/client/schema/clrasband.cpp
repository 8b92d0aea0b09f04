// The raster band record's tag and initial state, the raster attribute
// record's tag, and the check of a band before it is sent.
#include <cstring>

#include "zelerror.h"
#include "zelschemaapi.h"

namespace {
const char kRasBandTag[4] = {'B', 'n', 'D', 0};
const char kRasAttrTag[4] = {'A', 't', 'R', 0};
} // namespace

int ZES_rasterband_info_ok(const ZE_RASBANDINFO* band) {
    return band != nullptr && std::memcmp(band->tag, kRasBandTag, 4) == 0 ? 0
                                                                          : ZE_RASBANDINFO_NOT_INIT;
}

int ZES_initialize_rasbandinfo(ZE_RASBANDINFO* band) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(band, 0, sizeof *band);
    std::memcpy(band->tag, kRasBandTag, 4);
    band->envelope.minx = 9.999e35;
    band->envelope.miny = 9.999e35;
    band->envelope.maxx = -9.999e35;
    band->envelope.maxy = -9.999e35;
    return 0;
}

int ZES_rasterattr_ok(const ZE_RASTERATTR* attr) {
    return attr != nullptr && std::memcmp(attr->tag, kRasAttrTag, 4) == 0 ? 0 : -297;
}

int ZES_verify_rasterband(const ZE_RASBANDINFO* band) {
    if (band == nullptr)
        return ZE_INVALID_POINTER;
    if (band->column_id <= 0)
        return ZE_RASTERCOLUMN_OUT_OF_RANGE;
    ULONG flags = static_cast<ULONG>(band->values[ZE_RASBAND_FLAGS]);
    if ((band->update_mask & ZE_RASBAND_UPDATE_STATS) != 0 &&
        ((flags & ZE_RASBAND_FLAG_STATS) != 0) != (band->stats != nullptr))
        return ZE_RASBANDINFO_NOT_INIT;
    if ((band->update_mask & ZE_RASBAND_UPDATE_COLORMAP) != 0 &&
        ((flags & ZE_RASBAND_FLAG_COLORMAP) != 0) != (band->colormap != nullptr))
        return ZE_RASBANDINFO_NOT_INIT;
    return 0;
}

int ZES_raster_present(const STREAM_ROW* row) {
    if (row == nullptr || row->column_defs == nullptr || row->indicators == nullptr)
        return 0;
    for (SHORT i = 0; i < row->num_columns; ++i)
        if (row->column_defs[i].zel_type == ZE_RASTER_TYPE && row->indicators[i] == 2)
            return 1;
    return 0;
}
