// Text form of newly generated UUIDs.
#pragma once

#include "zeltypes.h"

struct ZES_UUID_GENERATOR;

enum { DB_UUID_TEXT_LEN = 38 }; // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

// Generates `count` UUIDs with the generator, `generated` receives how many
// were made, and `text` (room for DB_UUID_TEXT_LEN + 1 units) the first one in
// its braced upper-case form. 0, -13 (no memory; also the generator's -999)
// or the generator's code.
int db_get_uuid(ZES_UUID_GENERATOR* state, int count, int* generated, WCHAR* text);
