// The layer's release for a client that loads the server library by name
// (instance administration of a direct-connect instance).
#pragma once

struct ZE_RELEASEW;

// The release record of the layer: 9.2, release 92011, the build texts of
// DB_dbms_get_rev. 0, or -65 for a null record. C linkage: the client
// looks it up by this name.
extern "C" int ZES_get_release(ZE_RELEASEW* release);
