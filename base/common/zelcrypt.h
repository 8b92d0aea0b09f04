// Reversible obfuscation of secrets on their way to the listener and the
// server: the client, the server and the database layer each read or write
// it.
#pragma once

#include <cstddef>

#include "zeltypes.h"

// Obfuscation (not encryption: anyone with this code can reverse it) of a
// secret by the scheme of the peer's release. out holds strlen(text) + 9
// bytes; the result is the length written (text + 8), or -999 / -65.
int ZES_string_repack(const char* text, LONG release, char* out, size_t capacity);
// The reverse: 0 and the text with its length, or a negative code.
int ZES_string_unpack(const char* bytes, LONG release, char* out, size_t capacity, int* out_length);
int ZES_string_mem2net(const char* text, char* out, size_t capacity);
int ZES_string_net2mem(const char* bytes, char* out, size_t capacity, int* out_length);
int OVIN_string_repack(const char* text, int scheme, char* out, size_t capacity);
int OVIN_string_unpack(const char* bytes, int scheme, char* out, size_t capacity,
                       unsigned long* stamp);
// The fixed key of the engine's Java client (8 characters); a setting
// ZELJCLIENTKEY overrides the built-in default.
int OVIN_get_jclient_key(char* key);
