#pragma once

// The install of zelsetup on its database layer: the Oracle program's
// (zelsetup_oracle.cpp) and the DB2 program's (zelsetup_db2.cpp).

#include "zeltypes.h"

// Installs the instance of owner into database as user with password, the
// engine home's etc directory taking the error log: 0 or the layer's code.
int zelsetupInstall(const WCHAR* database, const WCHAR* owner, const WCHAR* user,
                    const WCHAR* password, const WCHAR* home);
// 1 in the DB2 program.
int zelsetupIsDb2();
