// Listings of raster statistics: of one raster's tiles and of a raster
// column over all its rasters.
#include <cstdio>

#include "zelrasstats.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

void ZES_list_rasterattr_stats(FILE* stream, const ZES_RASATTRSTATS* s, const char* prefix) {
    if (s == nullptr)
        return;
    FILE* f = stream != nullptr ? stream : ZES_list_get_file_ptr();
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "%sTotal # tiles:        %d\n", p, static_cast<int>(s->tile_count));
    std::fprintf(f, "%sMin Tile Size:        %d bytes\n", p, static_cast<int>(s->min_tile_bytes));
    std::fprintf(f, "%sMax Tile Size:        %d bytes\n", p, static_cast<int>(s->max_tile_bytes));
    std::fprintf(f, "%sAvg Tile Size:        %.0f bytes\n", p, s->avg_tile_bytes);
}

void ZES_list_rastercolumn_stats(FILE* stream, const ZES_RASCOLSTATS* s, const char* prefix) {
    if (s == nullptr)
        return;
    FILE* f = stream != nullptr ? stream : ZES_list_get_file_ptr();
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "Raster Column Statistics: \n");
    if (s->null_images > 0)
        std::fprintf(f, "%sNum of NULL_VALUE Images:     %d\n", p,
                     static_cast<int>(s->null_images));
    std::fprintf(f, "%sTotal Images:                 %d\n", p, static_cast<int>(s->images));
    if (s->images <= 0)
        return;
    std::fprintf(f, "%sTotal Number of Bands:        %d\n", p, static_cast<int>(s->total_bands));
    std::fprintf(f, "%sTotal Number of Tiles:        %d\n", p, static_cast<int>(s->total_tiles));
    std::fprintf(f, "%sMinimum Raster Number:        %ld\n", p,
                 static_cast<long>(s->min_raster_id));
    std::fprintf(f, "%sMaximum Raster Number:        %ld\n", p,
                 static_cast<long>(s->max_raster_id));
    std::fprintf(f, "%sAverage Bands per Image:      %.1f\n", p, s->avg_bands);
    std::fprintf(f, "%sAverage Band Dimension:       %.0f x %.0f (W x H)\n", p, s->avg_band_width,
                 s->avg_band_height);
    std::fprintf(f, "%sAverage Tiles per Band:       %.1f\n", p, s->avg_tiles_per_band);
    std::fprintf(f, "%sAverage Tile Dimension:       %.0f x %.0f (W x H)\n", p, s->avg_tile_width,
                 s->avg_tile_height);
    std::fprintf(f, "%sAverage Tile Size:            %.1f bytes\n", p, s->avg_tile_bytes);
    std::fprintf(f, "%sAverage Pixel Size:           %.1f bits\n", p, s->avg_pixel_bits);
    if (s->minx > s->maxx || s->miny > s->maxy) {
        std::fprintf(f, "%sEnvelope:                     <EMPTY>\n", p);
        return;
    }
    std::fprintf(f, "%sEnvelope:\n", p);
    std::fprintf(f, "%s\t\tminx:%16.5f,\tminy:%16.5f\n", p, s->minx, s->miny);
    std::fprintf(f, "%s\t\tmaxx:%16.5f,\tmaxy:%16.5f\n", p, s->maxx, s->maxy);
}
