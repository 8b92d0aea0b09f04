// Streams as the engine client hands them to programs: the records of the
// stream calls and every public ZE_stream_ operation of queries and fetches
// (the implementation under the name with _API added and the public entry
// under the plain name), declared from one list, zelstream_entries.h.
// zel_stream.h is the public side.
#pragma once

#include "zel_stream.h"
#include "zelcheck.h"
#include "zelconn.h"
#include "zeldata.h"
#include "zelentry.h"
#include "zelrecords.h"
#include "zelrow.h"
#include "zelshape.h"
#include "zelstable.h"
#include "zelstats.h"
#include "zelstream.h"
#include "zeltypes.h"
#include "zelwire.h"

struct pe_object;

// The stream settings and the large-object records are public
// (zel_stream.h).

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelstream_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY
