// Geocoding rule files: the rules address locators use, kept as rows of the
// instance's rule table and moved to and from files.
#ifndef ZEL_ZEL_GCDRULE_H
#define ZEL_ZEL_GCDRULE_H

#include <stddef.h>

#include "zel_conn.h"
#include "zel_errors.h"
#include "zeltypes.h"

// What receives an exported rule's bytes: answers size when it took them.
typedef size_t (*ZES_GCDRULE_WRITER)(const void* data, size_t one, size_t size, void* context);

enum {
    ZE_GCDRULE_FILE_EXISTS = -360, // the output file exists (no force_overwrite)
    ZE_GCDRULE_FILE_NOT_FOUND = -361,
    ZE_GCDRULE_NOT_FOUND = -362, // no such rule in the table
    ZE_GCDRULE_EXISTS = -363,    // the rule exists (no force_overwrite)
};

// The entries, from their list.
#include "zel_declare_begin.h"

#include "zelgcdrule_entries.h"

#include "zel_declare_end.h"

#endif
