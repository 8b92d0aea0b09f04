// Listings of raster values: a raster attribute with its description, its
// bands one after the other (the first in full, the others by what differs
// from it) and their colour maps.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "zellist.h"
#include "zelrasstats.h"
#include "zelrasterapi.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

FILE* lrStream(FILE* stream) {
    return stream != nullptr ? stream : ZES_list_get_file_ptr();
}

// The prefix n levels deeper.
std::string lrIndent(const char* prefix, int n) {
    const char* p = prefix != nullptr ? prefix : "";
    std::string out(std::strlen(p) + static_cast<size_t>(n) * 8 + 16, '\0');
    ZES_make_indent(out.data(), p, n);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string lrWhen(LONG seconds) {
    char text[128];
    ZES_timestr(static_cast<time_t>(seconds), text, sizeof text, "%c");
    return text;
}

bool lrEmpty(const ZE_ENVELOPE& e) {
    return e.minx > e.maxx || e.miny > e.maxy;
}

bool lrSameEnvelope(const ZE_ENVELOPE& a, const ZE_ENVELOPE& b) {
    return a.minx == b.minx && a.miny == b.miny && a.maxx == b.maxx && a.maxy == b.maxy;
}

void lrOrigin(FILE* f, const char* p, const char* label, LFLOAT x, LFLOAT y) {
    char a[64], b[64];
    std::fprintf(f, "%s%s%s, %s\n", p, label, ZES_list_trimmed(a, "%.6lf", x),
                 ZES_list_trimmed(b, "%.6lf", y));
}

void lrColormap(FILE* f, const char* p, const ZE_RASBANDINFO& b) {
    const auto* c = static_cast<const ZE_RASBAND_COLORMAP*>(b.colormap);
    if (c == nullptr ||
        (static_cast<ULONG>(b.values[ZE_RASBAND_FLAGS]) & ZE_RASBAND_FLAG_COLORMAP) == 0)
        return;
    const std::string type = std::string(ZES_get_colormap_type_str(c->type)) + ":";
    std::fprintf(f, "%sColormap %-10s   DATA_%s, banks=%d, elements=%d per bank\n", p, type.c_str(),
                 ZES_get_colormap_datatype_str(c->data_type),
                 c->type == ZE_RASTER_COLORMAP_RGBA ? 4 : 3, static_cast<int>(c->num_entries));
}

} // namespace

void ZES_list_rasterattr(FILE* stream, ZE_RASTERATTR* a, int detail, const char* prefix) {
    if (a == nullptr)
        return;
    FILE* f = lrStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "%sRaster ID:            %ld\n", p, static_cast<long>(a->raster_id));
    if (a->raster_info != nullptr && a->raster_info->description[0] != 0)
        std::fprintf(f, "%sDescription:          %s\n", p, SSTR(a->raster_info->description));
    if (detail == 0 || ZES_rasterattr_set_info_from_rasterbands(a, 1) != 0)
        return;
    std::fprintf(f, "%sNum Bands:            %d\n", p, static_cast<int>(a->bands));
    std::fprintf(f, "%sBand Dimension (WxH): %d x %d\n", p, static_cast<int>(a->image_width),
                 static_cast<int>(a->image_height));
    lrOrigin(f, p, "Tile XY Origin:       ", a->origin_x, a->origin_y);
    std::fprintf(f, "%sPixel Type:           %s\n", p, ZES_get_pixel_type_str(a->pixel_type));
    std::fprintf(f, "%sCompression:          %d\n", p, static_cast<int>(a->compression));
    std::fprintf(f, "%sMax Level:            %d\n", p, static_cast<int>(a->max_level));
    std::fprintf(f, "%sSkip Level One:       %s\n", p, (a->flags & 0x1) != 0 ? "Yes" : "No");
    std::fprintf(f, "%sInterpolation:        %s\n", p,
                 ZES_get_interpolation_type_str(a->interpolation));
    if (a->mosaic != 0)
        std::fprintf(f, "%sMosaic Mode:          %s\n", p,
                     a->mosaic == 1   ? "merge"
                     : a->mosaic == 2 ? "delete"
                                      : "?");
    std::fprintf(f, "%sOrigin Flag Set:        %s\n", p, (a->flags & 0x2) != 0 ? "Yes" : "No");
    if (lrEmpty(a->envelope)) {
        std::fprintf(f, "%sRaster Envelope:      <EMPTY>\n", p);
        return;
    }
    std::fprintf(f, "%sRaster Envelope:\n", p);
    ZE_list_envelope(f, &a->envelope, 0, " ");
}

void ZES_list_raster_attribute(FILE* stream, ZE_RASTERATTR* a, const char* prefix) {
    if (a == nullptr)
        return;
    FILE* f = lrStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    ZES_list_rasterattr(f, a, 0, p);
    std::fprintf(f, a->bands > 1 ? "%sRaster Bands Info:\n" : "%sRaster Band Info:\n", p);
    ZES_list_rasterband_list(f, a->band_list, a->bands, lrIndent(p, 1).c_str());
}

void ZES_list_rasterband_list(FILE* stream, ZE_RASBANDINFO* const* bands, LONG count,
                              const char* prefix) {
    if (bands == nullptr || count <= 0 || bands[0] == nullptr)
        return;
    FILE* f = lrStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    const ZE_RASBANDINFO& first = *bands[0];
    const LONG* v = first.values;
    std::fprintf(f, "%sNumber of Bands:      %d\n", p, static_cast<int>(count));
    if (count == 1)
        std::fprintf(f, "%sBand ID:              %d\n", p, static_cast<int>(v[ZE_RASBAND_ID]));
    std::fprintf(f, "%sBand Dimension (WxH): %d x %d\n", p, static_cast<int>(v[ZE_RASBAND_WIDTH]),
                 static_cast<int>(v[ZE_RASBAND_HEIGHT]));
    std::fprintf(f, "%sTile Dimension (WxH): %d x %d\n", p,
                 static_cast<int>(v[ZE_RASBAND_BLOCK_WIDTH]),
                 static_cast<int>(v[ZE_RASBAND_BLOCK_HEIGHT]));
    lrOrigin(f, p, "Block XY Origin:      ", first.origin_x, first.origin_y);
    LFLOAT tx = 0, ty = 0;
    if (ZES_rasbandinfo_get_tile_origin(&first, &tx, &ty) == 0)
        lrOrigin(f, p, "Tile XY Origin:       ", tx, ty);
    ZE_list_raster_band_types(f, v[ZE_RASBAND_TYPES], 0, p);
    ZE_list_raster_band_flags(f, v[ZE_RASBAND_FLAGS], 0, p);
    if (lrEmpty(first.envelope)) {
        std::fprintf(f, "%sBand Envelope:        <EMPTY>\n", p);
    } else {
        std::fprintf(f, "%sBand Envelope:\n", p);
        ZE_list_envelope(f, &first.envelope, 0, lrIndent(p, 1).c_str());
    }
    std::fprintf(f, "%sBand Creation Date:   %s\n", p, lrWhen(v[ZE_RASBAND_CREATED]).c_str());
    std::fprintf(f, "%sBand Last Modified:   %s\n", p, lrWhen(v[ZE_RASBAND_MODIFIED]).c_str());
    lrColormap(f, p, first);
    if (count == 1)
        return;
    const std::string deeper = lrIndent(p, 1), deepest = lrIndent(p, 2);
    const char* d = deeper.c_str();
    for (LONG i = 0; i < count; ++i) {
        if (bands[i] == nullptr)
            continue;
        const ZE_RASBANDINFO& b = *bands[i];
        const LONG* w = b.values;
        std::fprintf(f, "%sBand%2d ID:            %d (Sequence num %d)\n", p,
                     static_cast<int>(i + 1), static_cast<int>(w[ZE_RASBAND_ID]),
                     static_cast<int>(w[ZE_RASBAND_SEQUENCE]));
        if (w[ZE_RASBAND_WIDTH] != v[ZE_RASBAND_WIDTH] ||
            w[ZE_RASBAND_HEIGHT] != v[ZE_RASBAND_HEIGHT])
            std::fprintf(f, "%sBand Dimension (WxH): %d x %d\n", d,
                         static_cast<int>(w[ZE_RASBAND_WIDTH]),
                         static_cast<int>(w[ZE_RASBAND_HEIGHT]));
        if (w[ZE_RASBAND_BLOCK_WIDTH] != v[ZE_RASBAND_BLOCK_WIDTH] ||
            w[ZE_RASBAND_BLOCK_HEIGHT] != v[ZE_RASBAND_BLOCK_HEIGHT])
            std::fprintf(f, "%sTile Dimension (WxH): %d x %d\n", d,
                         static_cast<int>(w[ZE_RASBAND_BLOCK_WIDTH]),
                         static_cast<int>(w[ZE_RASBAND_BLOCK_HEIGHT]));
        if (b.origin_x != first.origin_x || b.origin_y != first.origin_y)
            lrOrigin(f, d, "Block XY Origin:      ", b.origin_x, b.origin_y);
        if (w[ZE_RASBAND_FLAGS] != v[ZE_RASBAND_FLAGS])
            ZE_list_raster_band_flags(f, w[ZE_RASBAND_FLAGS], 0, d);
        if (w[ZE_RASBAND_TYPES] != v[ZE_RASBAND_TYPES])
            ZE_list_raster_band_types(f, w[ZE_RASBAND_TYPES], 0, d);
        if (!lrSameEnvelope(b.envelope, first.envelope)) {
            if (lrEmpty(b.envelope)) {
                std::fprintf(f, "%sEnvelope:              <EMPTY>\n", d);
            } else {
                std::fprintf(f, "%sEnvelope:\n", d);
                ZE_list_envelope(f, &b.envelope, 0, deepest.c_str());
            }
        }
        if (w[ZE_RASBAND_CREATED] != v[ZE_RASBAND_CREATED])
            std::fprintf(f, "%sCreation Date:        %s\n", d,
                         lrWhen(w[ZE_RASBAND_CREATED]).c_str());
        const LONG apart = w[ZE_RASBAND_MODIFIED] - v[ZE_RASBAND_MODIFIED];
        if (apart > 10 || apart < -10)
            std::fprintf(f, "%sLast Modified:        %s\n", d,
                         lrWhen(w[ZE_RASBAND_MODIFIED]).c_str());
    }
}
