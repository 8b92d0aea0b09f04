// Locating through the server-side locator application: a locator (a
// description of zel_data.h) run on a stream as the plug-in "locssa" of the
// per-connection server, which answers with the located records, its output
// columns, its input fields and its geometry.
#ifndef ZEL_ZEL_LOCATE_H
#define ZEL_ZEL_LOCATE_H

#include "zel_conn.h"
#include "zel_coordref.h"
#include "zel_data.h"
#include "zel_schema.h"
#include "zel_stream.h"
#include "zeltypes.h"

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zellocate_entries.h"

#include "zel_declare_end.h"

#endif
