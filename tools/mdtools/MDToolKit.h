#pragma once

// What the metadata catalogue's command-line programs share: the
// process-wide connection and catalogue name, argument copying, the instance
// text of a direct UTF-8 connection, the XML library's start, the
// connection and the report of an engine failure on standard output.

#include <cstddef>
#include <string>

#include "zel.h"

// The engine connection of the program (printError reads its extended
// errors) and the catalogue's table-name prefix, which names it in messages.
extern ZE_CONNECTION connection;
extern char ORU_METADATA_SOURCE[256];

// Whether argument `position` (from 1) is given: present and not "#".
bool mdGiven(int argc, char** argv, int position);
// Copies `text` into a buffer of `size` bytes; false (nothing copied) when
// it does not fit with its terminating zero.
bool mdCopy(char* buffer, size_t size, const char* text);
// The instance text of a UTF-8 connection: "zel:" server ":" instance
// without any "port:" "/" database and the client's code-page settings.
std::string mdUtf8Instance(const char* server, const char* instance, const char* database);
// Starts the XML library; false after printing why it cannot start.
bool mdStartXml();
// Prints an engine failure ("\nError %d: %s.\n", then the extended error of
// the stream, else of the connection, when there is one) and frees a given
// stream; true for 0 and -4, else false.
bool printError(long code, const char* step, ZE_STREAM stream);

// Connects `connection` to the instance (written over with its UTF-8 text
// first when `localCodePage`), the XML library started, and wipes the
// password: false after printing why not, with the program's exit status
// in `status`.
bool mdConnect(const char* server, char* instance, size_t instanceSize, const char* database,
               const char* user, char* password, size_t passwordSize, bool localCodePage,
               int* status);
