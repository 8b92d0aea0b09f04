// The tables that depend on a registered table (RegistrationGetDependentTab).
#pragma once

#include "svr_registry.h"

// The names (without owner) of the existing side tables of a registered
// table: 0, the registration lookup's code (-220 for a table that is not
// registered), -12, or the database layer's code (its extended error in the
// server's connectionError). Free with registration_free_dependent_tables.
int registration_get_dependent_tables(SvRegistry* registry, const WCHAR* table, WCHAR*** names,
                                      LONG* count);
void registration_free_dependent_tables(WCHAR** names, LONG count);

// 211 RegistrationGetDependentTab: the table's name; the status, then on 0
// the count and each name.
int SV_registration_get_dependent_tables(srvr_info* handle);
