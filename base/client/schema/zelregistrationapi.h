// Registrations as the engine client hands them to programs: the
// description of a table's registration (a ZE_REGINFO record the caller
// creates and frees) and the calls that read registrations from the
// server. zel_registration.h is the public side; this header adds the
// record's fields and the implementation of every entry, declared from one
// list, zelregistration_entries.h.
#pragma once

#include "zel_registration.h"
#include "zelconn.h"
#include "zelentry.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelregistration_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
