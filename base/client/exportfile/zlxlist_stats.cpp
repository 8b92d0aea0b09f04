// Listings of raster statistics: of one raster's tiles and of a raster
// column over all its rasters.
#include <cstdio>

#include "zelrasstats.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

// Prints statistics that were gathered and calculated elsewhere as aligned text, one label and
// value to a line, deciding only which lines apply. The two raster listings write to the caller's
// stream, or to the listing file when it is null, and put an optional prefix before their values;
// the layer listing uses the listing file alone. Averages are printed as stored, so the calculate
// calls of the raster statistics have to run first, or the averages still show the 0 set at
// initialisation. Sections without data are left out, and an envelope whose minimum exceeds its
// maximum is shown as empty.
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

// Null images are counted apart from images: a column with 3 null rasters and no other prints the
// null count, a total of 0, and stops. The heading carries no prefix.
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
    // Without an image the minimums still hold their start value and no average was calculated, so
    // none of the lines below would mean anything.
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
    // The column's envelope starts inverted and stays so until a raster is merged. A single point,
    // with minx equal to maxx, is not empty and is printed.
    if (s->minx > s->maxx || s->miny > s->maxy) {
        std::fprintf(f, "%sEnvelope:                     <EMPTY>\n", p);
        return;
    }
    std::fprintf(f, "%sEnvelope:\n", p);
    std::fprintf(f, "%s\t\tminx:%16.5f,\tminy:%16.5f\n", p, s->minx, s->miny);
    std::fprintf(f, "%s\t\tmaxx:%16.5f,\tmaxy:%16.5f\n", p, s->maxx, s->maxy);
}

namespace {

// The counts of the statistics record by kind.
enum {
    // Indexes into the record's counts array, starting at 1; element 0 is not used here. The order
    // has to match the array's layout, which puts kZsTotal at 10.
    kZsNil = 1,
    kZsPoint,
    kZsMultiPoint,
    kZsSpaghetti,
    kZsPasta,
    kZsLinear,
    kZsMultiLine,
    kZsArea,
    kZsMultiArea,
    kZsTotal,
};
// Its measures and extremes.
enum { kZsMinArea, kZsMaxArea, kZsMinLength, kZsMaxLength, kZsAvgPoints, kZsAvgArea, kZsAvgLength };
// Kept apart from the enum above because both restart at 0: kZsMinFid indexes extremes, while
// kZsMinArea, also 0, indexes measures.
enum { kZsMinFid, kZsMaxFid, kZsMinPoints, kZsMaxPoints };

} // namespace

// Returns -65 for a null record and 0 otherwise, even when it stops early. The null features come
// as an argument and are not added to the printed total.
int ZES_list_layer_stats(const ZE_LAYER_STATS* s, LONG null_features) {
    if (s == nullptr)
        return -65;
    FILE* f = ZES_list_get_file_ptr();
    const auto count = [s](int k) { return static_cast<unsigned>(s->counts[k]); };
    std::fprintf(f, "Spatial Column Statistics: \n");
    std::fprintf(f, "Total Nil Features:\t\t%10u \n", count(kZsNil));
    std::fprintf(f, "Total Point Features:\t\t%10u \n", count(kZsPoint));
    std::fprintf(f, "Total MultiPoint Features:\t%10u \n", count(kZsMultiPoint));
    std::fprintf(f, "Total Spaghetti Features:\t%10u \n", count(kZsSpaghetti));
    std::fprintf(f, "Total Pasta Features:\t\t%10u \n", count(kZsPasta));
    std::fprintf(f, "Total Linear Features:\t\t%10u \n", count(kZsLinear));
    std::fprintf(f, "Total MultiLine Features:\t%10u \n", count(kZsMultiLine));
    std::fprintf(f, "Total Area Features:\t\t%10u \n", count(kZsArea));
    std::fprintf(f, "Total MultiArea Features:\t%10u \n", count(kZsMultiArea));
    if (s->counts[kZsTotal] > 0)
        std::fprintf(f, "\t\t\t\t------------------------------\n");
    std::fprintf(f, "Total Features:\t\t\t%10u\n", count(kZsTotal));
    if (null_features > 0)
        std::fprintf(f, "Num of NULL_VALUE Features:\t%10u\n",
                     static_cast<unsigned>(null_features));
    std::fprintf(f, "\n");
    // With no features there are no extremes, averages or envelope to show, so the listing ends
    // after the counts.
    if (s->counts[kZsTotal] == 0)
        return 0;
    // The format arrives at run time, so each one passed has to take exactly one unsigned value.
    const auto extreme = [f, s](const char* format, int k) {
        std::fprintf(f, format, static_cast<unsigned>(s->extremes[k]));
    };
    extreme("Minimum Feature Number:\t\t%10u\n", kZsMinFid);
    extreme("Maximum Feature Number:\t\t%10u\n", kZsMaxFid);
    extreme("Largest Feature:\t\t%10u Points\n", kZsMaxPoints);
    extreme("Smallest Feature:\t\t%10u Points\n", kZsMinPoints);
    std::fprintf(f, "Average Feature:\t\t%10.2f Points\n", s->measures[kZsAvgPoints]);
    const char* unit = "";
    // Passes the value and then the unit, so each format needs a floating conversion followed by
    // %s. The unit is captured by value and has to be set before this point.
    const auto measure = [f, s, unit](const char* format, int k) {
        std::fprintf(f, format, s->measures[k], unit);
    };
    if (s->counts[kZsSpaghetti] + s->counts[kZsPasta] + s->counts[kZsLinear] +
            s->counts[kZsMultiLine] >
        0) {
        measure("Minimum Line String Length:        %20.6lf %s\n", kZsMinLength);
        measure("Maximum Line String Length:        %20.6lf %s\n", kZsMaxLength);
        measure("Average Line String Length:        %20.6lf %s\n", kZsAvgLength);
    }
    if (s->counts[kZsArea] + s->counts[kZsMultiArea] > 0) {
        measure("Minimum Polygon Area:              %20.5lf sq. %s\n", kZsMinArea);
        measure("Maximum Polygon Area:              %20.5lf sq. %s\n", kZsMaxArea);
        measure("Average Polygon Area:              %20.5lf sq. %s\n", kZsAvgArea);
        // The length slots printed for line strings serve here as perimeters; only the area slots
        // belong to polygons alone.
        measure("Minimum Polygon Perimeter:         %20.5lf %s\n", kZsMinLength);
        measure("Maximum Polygon Perimeter:         %20.5lf %s\n", kZsMaxLength);
        measure("Average Polygon Perimeter:         %20.5lf %s\n", kZsAvgLength);
    }
    const ZE_ENVELOPE& e = s->envelope;
    if (e.minx > e.maxx || e.miny > e.maxy) {
        std::fprintf(f, "Layer Envelope:               <EMPTY>\n");
        return 0;
    }
    std::fprintf(f, "Layer Envelope:\n");
    std::fprintf(f, "\t\tminx:%16.5f,\tminy:%16.5f %s\n", e.minx, e.miny, unit);
    std::fprintf(f, "\t\tmaxx:%16.5f,\tmaxy:%16.5f %s\n", e.maxx, e.maxy, unit);
    return 0;
}
