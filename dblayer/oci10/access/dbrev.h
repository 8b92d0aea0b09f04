// The texts by which the layer identifies its build in the server's release
// record and start-up banner, and the release record of the layer.
#pragma once

#include "zeldb_access.h"
#include "zeldb_codes.h"

#include "zeltypes.h"
