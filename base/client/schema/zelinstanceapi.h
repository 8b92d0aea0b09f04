// Instance administration over a connection: the implementation of every
// entry of zelinstance_entries.h (zel_instance.h is the public side).
#pragma once

#include "zel_instance.h"
#include "zelconn.h"
#include "zelrecdefs.h"

struct ZES_CPGCNV;

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelinstance_entries.h"
#include "zelinstance_road_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY

// The narrow forms of a status and of a user list (user names through the
// converter, the process code page when null; the wide list is freed): 0,
// -13 or a conversion's code, with nothing handed out on a failure.
void ZES_instance_status_narrow(const ZE_INSTANCE_STATUS* wide, ZE_INSTANCE_STATUSA* status);
int ZES_instance_users_narrow(ZE_INSTANCE_USER* wide, LONG n, ZES_CPGCNV* converter,
                              ZE_INSTANCE_USERA** list, LONG* count);
