// Text listings of what an export file carries: the layer description with
// its coordinate reference, column names and the attribute schema, the
// attribute values of a row, raster columns, XML columns with their
// indexes and tags, and XML documents. The file's header listing prints
// through them, and the outside tools call them directly. Listings without
// a stream argument write to the listing stream (ZES_list_set_file_ptr);
// a null stream argument means the listing stream too. The listing stream
// is process-wide; listings from several threads interleave.
#pragma once

#include <cstdio>

#include "zel_layer.h"
#include "zeltypes.h"

struct _ZE_LayerRecord;
struct SgCoordRefRec;
struct SgShapeRec;
struct ZE_COLUMN_DEFW;
struct ZE_RASCOLINFO;
struct ZE_RASTERATTR;
struct ZE_RASBANDINFO;
struct _ZE_XmlColumnInfo;
struct _ZE_XmlIndexInfo;
struct XMLTAG_INFO;
struct _ZE_XmlDocRecord;
struct ZES_RASATTRSTATS;
struct ZES_RASCOLSTATS;

// A double in the format ("%.9lf", "%.9f", "%.6lf") without its trailing
// zeros, one digit kept after the point; out holds 64 bytes.
const char* ZES_list_trimmed(char* out, const char* format, double value);

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxlist_entries.h"
#undef ZEL_ENTRY
