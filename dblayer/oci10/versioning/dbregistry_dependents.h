// The side tables that depend on a registered table: those that go with it
// when it is dropped, renamed or granted (a layer's feature and spatial-index
// tables, a multiversioned table's adds and deletes tables).
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_Registration;

// The existing side tables of the registration's table (table: the name the
// client gave), each name without its owner in its own allocation, the list
// grown by one entry at a time; count 0 and a null list when there are none.
// 0, -12 (nothing allocated is left), or the layer lookup's code. Free with
// DB_registration_free_dependent_tables.
int DB_registration_get_dependent_tables(_DB_ConnectionRecord* conn,
                                         const _ZE_Registration* registration, const WCHAR* table,
                                         WCHAR*** names, LONG* count);
void DB_registration_free_dependent_tables(WCHAR** names, LONG count);
