// Locating through the server-side locator application: the implementation
// of each entry of zellocate_entries.h (under the name with _API added) and
// the public entries, and the one routine every use of a locator goes
// through. zel_locate.h is the public side.
#pragma once

#include <string>

#include "zel_locate.h"
#include "zeldata.h"
#include "zelentry.h"

#define ZEL_API_ENTRY ZEL_DECLARE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DECLARE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zellocate_entries.h"
#undef ZEL_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY

// The locator's properties as the locator application reads them: per
// property its name, "=", the value's length in two upper-case hexadecimal
// digits, the value in double quotes and ";". 0, or -367 for a value of 256
// units or more.
int ZES_locator_properties_text(const ZE_LOCATORINFO_REC* locator, std::u16string* text);

// Invokes the locator application on the stream at stream_ptr (made there
// when it holds null) with the function code, the locator's properties and
// count further inputs; executes it when execute is set. 0, -65 for a null
// stream_ptr, the locator's check codes, or -271 with the stream's error as
// the connection's. A stream made here is handed back even on failure.
int S_CallLocationSSA(ZE_CONNECTION connection, ZE_LOCATORINFO locator, ZE_STREAM* stream_ptr,
                      BOOL execute, LONG function, SHORT count, const ZE_INPUT_DESC* descriptors,
                      void** values);
// The same with (type, value) pairs up to a type 0: at most 31 pairs of the
// types 1 to 5 and 14, else -66. A STRING value's length is its byte
// length, an NSTRING value's its UTF-16 length.
int S_VCallLocationSSA(ZE_CONNECTION connection, ZE_LOCATORINFO locator, ZE_STREAM* stream_ptr,
                       BOOL execute, LONG function, ...);
// The locator's build step (mode 0 create, 1 delete) on a stream of its own.
int S_build_locator(ZE_CONNECTION connection, ZE_LOCATORINFO locator, LONG mode);
// Renames the later of two columns whose names match without regard to
// case: "_<n>" appended (n a running number from 0 for the whole list),
// overwriting the name's tail when it would reach 32 characters; repeated
// until nothing changes.
void S_fix_column_names(SHORT count, ZE_COLUMN_DEFW* columns);
