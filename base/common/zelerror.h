// Engine result codes inside the library: the public codes (zel_errors.h)
// and the fixed texts behind them.
#pragma once

#include "zel_errors.h"
#include "zelentry.h"
#include "zeltypes.h"

// Internal code of an exhausted heap inside the conversion layer; callers
// at the public interface turn it into ZE_OUT_OF_CLMEM.
enum { ZE_INTERNAL_NOMEM = -999 };

// The fixed text of a code, or null for a code without one.
const char* ZES_error_text(int code);

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelerror_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
