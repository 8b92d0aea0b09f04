// Rasters of raster columns as the client describes them: the raster
// attribute record (ZE_RASTERATTR: a raster value written by an insert or
// update in input mode, a fetched raster read in output mode), the band
// description (ZE_RASBANDINFO) with its optional statistics, colour map,
// transformation list and data-model metadata, the raster column
// description (ZE_RASCOLINFO), the raster description (ZE_RASTERINFO), the
// tile description (ZE_RASTILEINFO) and the raster query constraint
// (ZE_RASCONSTRAINT). All are client memory; their fields belong to the
// library and the calls take their addresses. Descriptions that came from
// the server keep their connection and fetch what they lack from it.
#ifndef ZEL_ZEL_RASTER_H
#define ZEL_ZEL_RASTER_H

#include <time.h>

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_errors.h"
#include "zel_layer.h"
#include "zel_xform.h"
#include "zeltypes.h"

typedef struct ZE_RASTERATTR ZE_RASTERATTR;
typedef struct ZE_RASBANDINFO ZE_RASBANDINFO;
typedef struct ZE_RASCOLINFO ZE_RASCOLINFO;
typedef struct ZE_RASTERINFO ZE_RASTERINFO;
typedef struct ZE_RASTILEINFO ZE_RASTILEINFO;
typedef struct ZE_RASCONSTRAINT ZE_RASCONSTRAINT;

// Pixel types: the bit depth times 8, plus 1 signed, plus 2 floating point.
enum {
    ZE_PIXEL_1BIT = 8,
    ZE_PIXEL_4BIT = 32,
    ZE_PIXEL_8BIT_U = 64,
    ZE_PIXEL_8BIT_S = 65,
    ZE_PIXEL_16BIT_U = 128,
    ZE_PIXEL_16BIT_S = 129,
    ZE_PIXEL_32BIT_U = 256,
    ZE_PIXEL_32BIT_S = 257,
    ZE_PIXEL_32BIT_REAL = 258,
    ZE_PIXEL_64BIT = 512,
};

// Interleave of pixel data; public compression types; pyramid resampling.
enum {
    ZE_RASTER_INTERLEAVE_NONE = 0,
    ZE_RASTER_INTERLEAVE_BIP = 1,
    ZE_RASTER_INTERLEAVE_BIL = 2,
    ZE_RASTER_COMPRESSION_NONE = 0,
    ZE_RASTER_COMPRESSION_LZ77 = 1,
    ZE_RASTER_COMPRESSION_JPEG = 2,
    ZE_RASTER_COMPRESSION_JPEG2000 = 3,
    ZE_RASTER_INTERPOLATION_NONE = 0,
    ZE_RASTER_INTERPOLATION_NEAREST = 1,
    ZE_RASTER_INTERPOLATION_BILINEAR = 2,
    ZE_RASTER_INTERPOLATION_BICUBIC = 3,
};

// Mosaic modes of an input raster; colour map types and data types.
enum {
    ZE_RASTER_MOSAIC_NONE = 0,
    ZE_RASTER_MOSAIC_MERGE = 1,
    ZE_RASTER_MOSAIC_DELETE = 2,
    ZE_RASTER_COLORMAP_NONE = 0,
    ZE_RASTER_COLORMAP_RGB = 1,
    ZE_RASTER_COLORMAP_RGBA = 2,
    ZE_RASTER_COLORMAP_BYTE = 0,
    ZE_RASTER_COLORMAP_SHORT = 1,
};

// Units of the texts (the terminator included).
enum {
    ZE_RASTER_DESCRIPTION_LEN = 64,
    ZE_RASBAND_NAME_LEN = 64,
    ZE_RASCOL_TABLE_LEN = 160,
    ZE_RASCOL_QUALIFIED_TABLE_LEN = 226,
    ZE_RASCOL_COLUMN_LEN = 32,
    ZE_RASCOL_KEYWORD_LEN = 32,
};

enum {
    ZE_RASTERBAND_NOT_IN_RASTER = -242,
    ZE_RASCOLINFO_NOT_INIT = -244,
    ZE_RASTERINFO_NOT_INIT = -245,
    ZE_RASTERBAND_OUT_OF_RANGE = -246,
    ZE_RASTERBAND_SEQUENCE_EXISTS = -258,
    ZE_RASTILEINFO_NOT_INIT = -261,
    ZE_RASCONSTRAINT_NOT_INIT = -262,
    ZE_RASTERBAND_NO_STATS = -284,
    ZE_RASTER_NOT_ALLOWED = -296, // the object's mode or origin does not allow the call
    ZE_RASTERATTR_NOT_INIT = -297,
    ZE_RASTERBAND_NO_COLORMAP = -309,
    ZE_RASTERBAND_INVALID_BIN_FUNCTION = -310,
    ZE_RASTERBAND_INVALID_STATS = -311,
    ZE_RASTERBAND_INVALID_COLORMAP = -312,
    ZE_RASTER_INVALID_COMPRESSION = -316,
    ZE_RASTERBAND_INVALID_TRANSFORMS = -377,
    ZE_RASTERBAND_NO_TRANSFORMS = -378,
    ZE_RASTERBAND_NO_VLB_METADATA = -403,
    ZE_RASTERBAND_INVALID_VLB_METADATA = -404,
};

// The callback of an input raster: in scan-line mode it fills the pixel
// data, the pixel count, the mask and the mask's length in bytes (a count
// of 0 or less: no more data); in import mode it fills an array of tile
// records and their count, the last two arguments null. 0 goes on, any
// other value ends the insert.
typedef LONG (*ZE_RASTER_CALLBACK)(void* callback_data, void** pixels, LONG* count, void** mask,
                                   LONG* mask_length);

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelrasbandinfo_entries.h"
#include "zelrascolinfo_entries.h"
#include "zelrasconstraint_entries.h"
#include "zelraster_entries.h"
#include "zelrasterattr_entries.h"
#include "zelrasterband_entries.h"
#include "zelrastercolumn_entries.h"
#include "zelrasterinfo_entries.h"
#include "zelrastileinfo_entries.h"

#include "zel_declare_end.h"

#endif
