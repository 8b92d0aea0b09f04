#pragma once

class IOruWorkspace;

// The entry by which a host makes an engine workspace without linking the
// library: a connected workspace over the engine instance (one reference
// for the caller), or null when the workspace cannot connect (the reason is
// in the log). Texts are zero-terminated UTF-16; database and index
// directory may be null or empty. The password is used for the connection
// only and never logged.
extern "C" IOruWorkspace* createZelWorkspace(const char16_t* name, const char16_t* server,
                                             const char16_t* instance, const char16_t* database,
                                             const char16_t* user, const char16_t* password,
                                             const char16_t* geoIndexDirectory);
