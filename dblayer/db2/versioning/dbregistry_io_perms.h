#pragma once

// The privileges of the current user on a list of registrations.

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

// Every record whose privileges are -1 (none cached) gets the current
// user's privileges on its table (bits 2 select, 4 update, 8 insert, 16
// delete; 30 for the owner; 0 for none); the others stay. 0 or -51.
int DB_registration_list_get_permissions(_DB_ConnectionRecord* conn, ZE_REGINFO* list, LONG count);
