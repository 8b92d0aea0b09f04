// Instance administration over a connection: the implementation of every
// entry of zelinstance_entries.h (zel_instance.h is the public side).
#pragma once

#include "zel_instance.h"
#include "zelconn.h"
#include "zelrecdefs.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelinstance_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
