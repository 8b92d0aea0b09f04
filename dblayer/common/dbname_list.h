// Lists of names that both layers hand to the server: a registration's side
// tables (an array of strings it frees with
// DB_registration_free_dependent_tables), and the DBMS's function names and
// reserved words (buffers of a fixed size it frees one by one); and
// DB_dbms_shape_attr_name (zeldb_access.h), the same for both layers.
#pragma once

#include "zeltypes.h"

// Appends the table part of a qualified name ("db.owner.table" gives
// "table") to *names of *count entries: 0, or -12 (the list unchanged).
int db_name_list_add_table_part(WCHAR*** names, LONG* count, const WCHAR* qualified);

// A newly allocated list of the n names of table, each converted into a
// zeroed buffer of bytes bytes (the caller frees the buffers and the
// array with free). 0; -66 for a null output; -12 with everything made
// freed, *list null and *count 0.
int db_name_list_from_table(const char* const* table, int n, int bytes, LONG* count, WCHAR*** list);
