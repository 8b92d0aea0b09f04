// The export file's handle as the engine client and the outside export and
// import tools use it: names and finding, and (through the options object)
// creating, opening, heading, feeding and closing a file. A file and its
// options object belong to one thread at a time.
#pragma once

#include "zelentry.h"
#include "zeltypes.h"

// Room of a name the finding calls hand back: the longest name (511
// characters), a dot, an extension of up to three characters, the end.
enum { ZLX_FOUND_NAME_SIZE = 512 + 8 };

// The name with ".ext" added unless its file part already ends in that
// extension (compared without regard to case); out holds
// ZLX_FOUND_NAME_SIZE bytes. 0, or -66 for a name too long to extend.
int S_zlxfile_name_by_ext(const char* name, const char* ext, char* out);

#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxfile_entries.h"
#undef ZEL_ENTRY
