// The engine codes the export file code answers, by name (the texts are in
// the engine's error table).
#pragma once

#include "zel_errors.h"

enum {
    ZLX_E_FAILURE = ZE_FAILURE,                        // -1
    ZLX_E_FINISHED = ZE_FINISHED,                      // -4 the end of the records
    ZLX_E_NOMEM = ZE_OUT_OF_CLMEM,                     // -13
    ZLX_E_PERMISSION = -25,                            // insufficient permissions
    ZLX_E_ENTITY_TYPE = -29,                           // invalid entity type
    ZLX_E_ENTITY_NOT_ALLOWED = -35,                    // shape kind not allowed in the layer
    ZLX_E_NO_COLUMNS = ZE_ATTR_NOEXIST,                // -38
    ZLX_E_COLUMN_TYPE = ZE_INVALID_COLUMN_TYPE,        // -53
    ZLX_E_POINTER = ZE_INVALID_POINTER,                // -65
    ZLX_E_PARAM = ZE_INVALID_PARAM_VALUE,              // -66
    ZLX_E_CONNECTION = ZE_INVALID_CONNECTION,          // -92
    ZLX_E_ONE_SPATIAL_COLUMN = -133,                   // more than one shape column
    ZLX_E_COORDREF = ZE_INVALID_COORDREF,              // -141
    ZLX_E_BAD_FILE = ZE_INVALID_EXPORT_FILE,           // -156
    ZLX_E_RASCOL_RANGE = ZE_RASTERCOLUMN_OUT_OF_RANGE, // -227
    ZLX_E_RASTER_RANGE = ZE_RASTER_OUT_OF_RANGE,       // -229
    ZLX_E_BAND_RANGE = -246,                           // raster band number out of range
    ZLX_E_ONE_RASTER_COLUMN = -247,                    // more than one raster column
    ZLX_E_NO_COORDREF = -278,                          // no coordref defined
    ZLX_E_NEWER_FILE = -282,                           // external fileinfo not initialised
    ZLX_E_SQL_KEYWORD = -292,                          // SQL keyword violation
    ZLX_E_NOT_ALLOWED = -296,                          // this operation is not allowed
    ZLX_E_RASTERATTR = -297,                           // raster attribute not initialised
    ZLX_E_VOLUME = -315,                               // volume information is invalid
    ZLX_E_UNSUPPORTED = -328,                          // export file kind not supported
    ZLX_E_ONE_XML_COLUMN = -338,                       // more than one XML column
    ZLX_E_STRING_TOO_SMALL = ZE_STRING_TOO_SMALL,      // -393
    ZLX_E_CONVERSION = ZE_CODEPAGE_CONVERSION,         // -394
    ZLX_E_EXHAUSTED = -999,                            // exhausted heap (no text)
};
