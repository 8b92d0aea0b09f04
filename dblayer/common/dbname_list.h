// Lists of table names that both layers hand to the server (a registration's
// side tables): an array of strings it frees with
// DB_registration_free_dependent_tables.
#pragma once

#include "zeltypes.h"

// Appends the table part of a qualified name ("db.owner.table" gives
// "table") to *names of *count entries: 0, or -12 (the list unchanged).
int db_name_list_add_table_part(WCHAR*** names, LONG* count, const WCHAR* qualified);
