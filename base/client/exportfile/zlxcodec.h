// The coders of everything an export file holds after its volume headers:
// the header blocks (column definitions, layer, coordinate references,
// raster column, XML column) and the data records (one per row). One coder
// serves both directions: an encoding stream writes, a decoding one reads.
//
// The form follows the file's release: the 3.0 form (below 810), the 8.1
// form (810-899) and the 9.x form (900 and above); texts are in the code
// page below release code 92000 and SCSU blocks from it.
//
// The ZES_zlxfile_XDR_ coders and the text, block and large-object coders
// answer 0 or a negative engine code; the value coders of the volume object
// (ZLXVOL_xdr_ without a text in their result) keep the XDR convention:
// 1 for success, 0 for failure.
#pragma once

#include <ctime>

#include "zel_schema.h"
#include "zel_stream.h"
#include "zeltypes.h"
#include "zlxinfo.h"
#include "zlxvol.h"

struct ZE_RASCOLINFO;
struct ZE_RASTERATTR;
struct ZE_XMLDOC;
struct XMLTAG_INFO;
struct _ZE_LayerRecord;
struct _ZE_ShapeRecord;
struct _ZE_XmlColumnInfo;
struct _ZE_XmlIndexInfo;
struct SgCoordRefRec;

enum {
    // The writer's column limit, and what a reader takes.
    ZLX_MAX_WRITE_COLUMNS = 2048,
    ZLX_MAX_READ_COLUMNS = 4096,
    ZLX_UUID_CHARS = 38,
};

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxcodec_entries.h"
#undef ZEL_ENTRY

// Whether a date record stands for NULL: its first eight fields (seconds to
// day of year) are each 0, the form writers give a missing date. A real date
// is never all 0 (its day of month is at least 1).
bool S_ZLX_date_is_null(const struct tm* date);
// Whether a date read from a file is a calendar date: seconds 0-60, minutes
// 0-59, hours 0-23, day of month 1-31, month 0-11, years -4712 to 9999
// (years since 1900 -6612 to 8099), day of week 0-6, day of year 0-365.
bool S_ZLX_date_in_range(const struct tm* date);

// Reads length bytes and their padding into *data (heap), growing it only
// as the bytes arrive: a length beyond the file costs no more room than the
// file holds. *capacity 0: the buffer's size is not known.
int S_ZLXVOL_read_growing(ZLXVOLINFO* vol, char** data, LONG* capacity, LONG length);
