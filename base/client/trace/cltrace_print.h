// What the trace's printers share: the io words, the three forms of a
// printed value, field lines, texts, calendar blocks and the names of the
// engine's codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cltrace.h"

struct ZesTraceName {
    long code;
    const char* name;
};

const char* ZES_trace_io_word(int io);
unsigned long long ZES_trace_address(const void* p);
// The NULL or address form (answers false), or, for a value code, the
// header line when header is set (answers true: the value follows).
bool ZES_trace_head(const char* label, const char* type_word, const void* value, int io,
                    bool header);
// indent blanks, name padded to width, the formatted value, a newline.
void ZES_trace_field(int indent, int width, const char* name, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// A UTF-16 text (null: nothing after the name).
void ZES_trace_text_field(int indent, int width, const char* name, const WCHAR* text);
// The converted text of a slot of units, never read past the slot (valid
// until the next conversion).
const char* ZES_trace_slot_text(const WCHAR* slot, size_t units);
// A UTF-16 text of a slot of units, never read past the slot.
void ZES_trace_slot_field(int indent, int width, const char* name, const WCHAR* slot, size_t units);
void ZES_trace_calendar(int indent, int width, const struct tm* t);
void ZES_trace_construct_lines(LONG count, const void* const* tables, const void* where,
                               bool narrow);

const char* ZES_trace_bool(long value);
// The name of code in a table ending with a null name, else unknown.
const char* ZES_trace_lookup(const ZesTraceName* table, long code, const char* unknown);
const char* ZES_trace_table_lock_type(long code);
// Version lock codes are read as signed 16-bit values.
const char* ZES_trace_version_lock_type(long code);
// A calendar block of a stored time (seconds since 1970, local time): its
// label line, then the five calendar lines (all 0 when the time cannot be
// broken down).
void ZES_trace_time_block(int indent, int label_width, const char* label, long long stored,
                          int lines_indent, int lines_width);
const char* ZES_trace_column_type(long code);
const char* ZES_trace_concurrency(long code);
const char* ZES_trace_shape_type(long code);
const char* ZES_trace_method(long code);
const char* ZES_trace_query_type(long code);
const char* ZES_trace_layer_shape_types(ULONG flags, char* out, size_t room);
const char* ZES_trace_privileges(ULONG flags, char* out, size_t room);
