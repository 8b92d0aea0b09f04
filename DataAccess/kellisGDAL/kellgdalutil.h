#pragma once

// Helpers of the GDAL raster source: where a dataset name may lead, the
// pixel codes of GDAL's types, the value readers of the colour-map-file
// rendering, block sizes and their limit, and the scope that takes GDAL's
// own messages into the process log.

#include <cstdint>

#include <gdal.h>

class COruUString;

// The most bytes one block (pixels or a temporary buffer) may take. A block
// that would need more is refused with "kellgdal_E_BLOCKTOOLARGE".
constexpr int64_t KELLGDAL_MAX_BLOCK_BYTES = int64_t(256) << 20;

// The file a dataset name of a workspace names: the directory joined with the
// name, or the directory alone for an empty name. A name leads nowhere (false,
// "kellgdal_E_NAMEOUTSIDEWORKSPACE" reported) when it is absolute, when a
// component is "..", when it holds a zero or control character, or when the
// directory is empty: a name from a request never leaves the directory.
bool kellgdalDatasetPath(const COruUString& directory, const COruUString& name, COruUString& path);

// The data-block pixel code of a GDAL data type.
int ORUPixelTypeFromGDAL(GDALDataType type);

// One value of a type at `p`, as a double.
double convertFromUINT8(const void* p);
double convertFromINT8(const void* p);
double convertFromUINT16(const void* p);
double convertFromINT16(const void* p);
double convertFromUINT32(const void* p);
double convertFromINT32(const void* p);
double convertFromFLOAT(const void* p);
double convertFromDOUBLE(const void* p);
typedef double (*KellGdalValueReader)(const void*);
// The reader of a data type, or null for a type without one.
KellGdalValueReader kellgdalValueReader(GDALDataType type);

// The size of the block a stream makes of a window of w by h source cells
// for an output of ow by oh pixels: scale = the smaller of w / ow and h / oh,
// at least 1; W = w / scale + 0.5 and H = h / scale + 0.5, truncated.
struct KellGdalBlockSize {
    double scale = 1.0;
    int64_t width = 0;
    int64_t height = 0;
};
KellGdalBlockSize kellgdalBlockSize(double w, double h, double ow, double oh);

// Whether a block of width by height values of `bytesPerValue` bytes stays
// within KELLGDAL_MAX_BLOCK_BYTES (reported when it does not).
bool kellgdalBlockFits(int64_t width, int64_t height, int64_t bytesPerValue);
// Whether the blocks GDAL reads of the dataset fit that bound too: a block
// of a band, or of every band at once when the cells are interleaved by
// pixel (GDAL reads such a block for all bands together). Reported when
// they do not.
bool kellgdalFileBlocksFit(GDALDatasetH dataset);

// Reports a catalogue message of the "kellgdal" bundle, with a number when
// `withArgument` is set.
void kellgdalReport(int level, const char* key);
void kellgdalReport(int level, const char* key, int32_t argument);

// While alive, GDAL's own errors and warnings of this thread go to the
// process log as ready texts (level 2, "GDAL: " and GDAL's text) instead of
// the standard error stream.
class KellGdalErrorScope {
  public:
    KellGdalErrorScope();
    ~KellGdalErrorScope();
    KellGdalErrorScope(const KellGdalErrorScope&) = delete;
    KellGdalErrorScope& operator=(const KellGdalErrorScope&) = delete;
};

// The georeference of a block made from the window at (x, y) of a dataset
// whose georeference is `geo` (a, b, c, d, e, f; c and f at the centre of the
// upper-left cell): each block cell covers sx by sy source cells, and the
// block's offsets are (offsetX, offsetY) cells of the block's own grid. The
// result places the block exactly over the window: the centre of the block
// cell at (i + offsetX, j + offsetY) is the centre of the source area that
// GDAL resamples into block cell (i, j).
void kellgdalBlockGeoReference(const double geo[6], double x, double y, double sx, double sy,
                               double offsetX, double offsetY, double out[6]);
