// The catalogue of localized engine error and warning messages that the
// per-connection server answers a client with. The catalogue is the ICU
// resource bundle "zelora" of this library (res/zelora/root.txt, English; a
// localized catalogue is a further locale of it, de.res beside root.res):
// two string arrays, "errors" (message n for the engine code -n) and
// "warnings" (message n for the code -(1000 + n)).
#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include <cstddef>

struct ZE_ERRLOG;

enum { ZE_MSGCAT_PATH_LEN = 512 };
