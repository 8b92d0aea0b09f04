// The engine's result codes and their fixed texts.
//
// Every engine call returns an int: 0 for success, a negative engine code
// for an error (0 to -451) or a warning (-1000 to -1019). The names below are
// the codes the base library itself returns; every other code has its text in
// the table behind ZE_error_get_string.
#ifndef ZEL_ZEL_ERRORS_H
#define ZEL_ZEL_ERRORS_H

#include "zeltypes.h"

enum {
    ZE_SUCCESS = 0,
    ZE_FAILURE = -1,
    ZE_FINISHED = -4,
    ZE_NOT_STARTED = -5,
    ZE_MAX_CONNECTIONS = -7,
    ZE_NOT_ACCEPTING = -8,
    ZE_LOGIN_NOT_ALLOWED = -9,
    ZE_NET_FAILURE = -10,
    ZE_NET_TIMEOUT = -11,
    ZE_OUT_OF_SVMEM = -12,
    ZE_OUT_OF_CLMEM = -13,
    ZE_INVALID_GRID_SIZE = -33,
    ZE_TABLE_NOEXIST = -37,
    ZE_ATTR_NOEXIST = -38,
    ZE_DBMS_ERROR = -51,
    ZE_INVALID_COLUMN_TYPE = -53,
    ZE_INVALID_COLUMN_DEF = -56,
    ZE_INVALID_ENVELOPE = -58,
    ZE_TABLE_EXISTS = -62,
    ZE_INVALID_POINTER = -65,
    ZE_INVALID_PARAM_VALUE = -66,
    ZE_INVALID_UUID_GENERATOR_STATE = -79,
    ZE_INVALID_DBMS = -83,
    ZE_IOMGR_NOT_AVAILABLE = -88,
    ZE_INVALID_CONNECTION = -92,
    ZE_NO_ZELHOME = -95,
    ZE_SERVICE_NOT_FOUND = -100, // no server machine
    ZE_ZEL_NOT_RUNNING = -101,
    ZE_SVC_NOT_FOUND = -102,
    ZE_INVALID_PATH = -106,
    ZE_LOCKED_TO_OTHER_THREAD = -110,
    ZE_CONNECTION_IN_USE = -111,
    ZE_NO_PELMOX = -131,
    ZE_INVALID_COORDREF = -141,
    ZE_INVALID_EXPORT_FILE = -156,
    ZE_INVALID_VERSION_NAME = -171,
    ZE_INVALID_STATEID = -181,
    ZE_RASTERCOLUMN_OUT_OF_RANGE = -227,
    ZE_RASTER_OUT_OF_RANGE = -229,
    ZE_RASBANDINFO_NOT_INIT = -243,
    ZE_FILE_PATH = -269,
    ZE_LOCATOR_CATEGORY = -273,
    ZE_LOCATOR_NAME = -274,
    ZE_LOCATOR_TYPE = -277,
    ZE_NO_FILE = -280,
    ZE_DBTUNE_FILE = -287,
    ZE_INDEX_PARAM_VALUE = -317,
    ZE_INDEX_TYPE = -318,
    ZE_LIBRARY_LOAD = -324,
    ZE_OPEN_CODEPAGE = -392,
    ZE_STRING_TOO_SMALL = -393,
    ZE_CODEPAGE_CONVERSION = -394,
    ZE_DBMS_CONNECTION_LOST = -409,
    ZE_INVALID_DBTUNE_DATA = -429,
    ZE_INVALID_CONNECTION_PROPERTY = -434,
    ZE_DC_RELEASE_MISMATCH = -450,
    ZE_WARNING_FIRST = -1000,
    ZE_NO_LOCALIZED_MESSAGES = -1011,
    ZE_WARNING_LAST = -1019,
};

// Highest negated error code with a text, and the number of warning texts.
enum { ZE_ERROR_TEXT_COUNT = 452, ZE_WARNING_TEXT_COUNT = 20 };

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelerror_entries.h"

#include "zel_declare_end.h"

#endif
