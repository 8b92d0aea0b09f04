#pragma once

// The entries the engine's client library calls when it loads the layer by
// name for instance administration.

#include "dbrelease_entry.h"

// Sets the instance status for the engine's client library, which loads the
// layer by name: the password is the administrator's in the engine's
// scrambled wire form. 1 for a null password or one that does not unscramble;
// otherwise the instance is opened as its administrator "zel" and the status
// written (2 for a status of 2, 1 for any other): that write's result, or the
// open's failure (printed to standard error with the DBMS error).
int ZES_set_status(const char* password, int status);
