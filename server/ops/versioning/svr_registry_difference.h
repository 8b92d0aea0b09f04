// The registrations of the tables whose contents differ between two
// states, and the command that answers them to the client.
#pragma once

#include "svr_info.h"

struct SvRegistry;
struct ZE_REGINFO;

// Both states are held with automatic shared locks while their lineages
// are read (-191 when a definition change holds one, -25 without access
// to one). States of one lineage give the tables marked modified in the
// states after the lower up to the higher; states of two lineages those
// marked in the states on either path after the common history, and the
// two states. The list (with the connected user's privileges, none left
// out) is freed with registration_free_list.
int registration_get_difference_list(SvRegistry* registry, ZE_INT64 state_a, ZE_INT64 state_b,
                                     ZE_REGINFO** list, LONG* count);

// 81 RegistrationGetDiffList: two state ids (64-bit for clients of release
// 89100 and later, else longs); the count and, when above 0, the list.
int SV_registration_get_difference_list(srvr_info* handle);
