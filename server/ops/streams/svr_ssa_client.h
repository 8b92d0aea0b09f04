// The client connection of a server-side plug-in: the server makes it, takes
// its channel to link the server end to, and ends it. These four calls of the
// engine client are the only ones the server makes; they are declared here,
// as the client's connection code defines them, because the client's headers
// lie above the server's floor (scripts/check-floors.sh lists the calls).
#pragma once

#include "zeltypes.h"

struct ZES_CHANNEL;

// A new in-process client connection whose memory channel is the client
// side (the error record cleared first): 0 or its failure.
int ZES_ssa_connection_create(ZE_CONNECTION* connection, ZE_ERROR* error, LONG major, LONG minor,
                              LONG bug, LONG release, LONG max_blob_size);
// The connection's channel.
int ZES_connection_get_chanlsys(ZE_CONNECTION record, ZES_CHANNEL** channel);
// Takes the connection off the process's list, then frees it with its
// channel.
int S_RemoveConnection(ZE_CONNECTION record);
void S_FreeHandle(ZE_CONNECTION record);
