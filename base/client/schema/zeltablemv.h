// The table call over the state tree, declared from its list,
// zeltablemv_entries.h (zel_table_mv.h is the public side).
#pragma once

#include "zel_table_mv.h"
#include "zelconn.h"
#include "zelentry.h"
#include "zelversionapi.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zeltablemv_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
