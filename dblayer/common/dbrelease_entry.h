// The layer's entries for a client that loads the server library by name
// (instance administration of a direct-connect instance).
#pragma once

struct ZE_RELEASEW;

// The layer's release as the client sees it (scrambled passwords to this
// library use its scheme).
enum { DB_LAYER_RELEASE = 92011 };

// The release record of the layer: 9.2, release 92011, the build texts of
// DB_dbms_get_rev. 0, or -65 for a null record. C linkage: the client
// looks it up by this name.
extern "C" int ZES_get_release(ZE_RELEASEW* release);

// Sets the instance status: the password is the administrator's UTF-8 text
// scrambled for this library's release. 1 for a null password or one that
// does not unscramble; otherwise the instance is opened as its
// administrator "zel" and the status written (2 for a status of 2, 1 for
// any other): that write's result, or the open's failure (printed to
// standard error with the DBMS error). C linkage, as above.
extern "C" int ZES_set_status(const char* password, int status);
