// Registrations as the engine client hands them to programs: the
// description of a table's registration (a ZE_REGINFO record the caller
// creates and frees) and the calls that read registrations from the
// server, declared from one list, zelregistration_entries.h.
#pragma once

#include "zelconn.h"
#include "zelentry.h"
#include "zelrecdefs.h"
#include "zeltypes.h"

struct tm;

// Row-id column types of a description.
enum {
    ZE_REGINFO_ROWID_BY_ENGINE = 1,
    ZE_REGINFO_ROWID_BY_USER = 2,
    ZE_REGINFO_ROWID_NONE = 3,
};

#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelregistration_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY

// Untraced public calls: the application id of a description, and the
// difference list with 32-bit state ids (widened with their sign).
int ZE_reginfo_get_application_id(const ZE_REGINFO* reginfo, LONG* application_id, LONG* flag1,
                                  LONG* flag2);
int ZE_reginfo_set_application_id(ZE_REGINFO* reginfo, LONG application_id, LONG flag1, LONG flag2);
int ZE_registration_get_difference_list(ZE_CONNECTION handle, LONG state1_id, LONG state2_id,
                                        ZE_REGINFO*** reg_list_addr, LONG* count_addr);
