// The test server's side of a connection (see zeltestserve.cpp).
#pragma once

#include "zelchanl.h"

// The release record, the largest blob size and (unless the client speaks
// the 3.0 protocol) the stream pool size: 0 or -1.
int ZelTestOpening(ZES_CHANNEL* ch, const char* database, bool three_oh);
// Answers commands until Shutdown (0) or a failed transfer (-1).
int ZelTestServeCommands(ZES_CHANNEL* ch);
