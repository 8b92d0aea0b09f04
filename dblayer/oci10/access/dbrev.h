// The texts by which the layer identifies its build in the server's release
// record and start-up banner, and the release record of the layer.
#pragma once

#include "zeltypes.h"

// Room the callers give the three texts.
enum { DB_REV_TEXT_LEN = 64 };

// Fills the identification (" for Oracle10g", " for Oracle9i" in the 9i
// build), the build date (25 characters)
// and the build name ("Build 1173"); returns `identification`.
char* DB_dbms_get_rev(char* identification, char* build_date, char* build_name);
