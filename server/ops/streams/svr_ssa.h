// Server-side plug-ins of a stream: the library loaded by name from the
// engine home's plug-in directories, its seven entry points, the plug-in's
// own client connection with the command thread that serves it, and the
// passing of rows between the stream and the plug-in.
//
// A plug-in library is looked for only in the directories "lib" and then
// "ssa" below the server's engine home, under the name S_make_lib_name
// makes of the last component the client sent: a name that still holds a
// path separator, or that is empty or "." or "..", is refused (-183) and
// nothing is opened.
//
// The plug-in calls the engine only from inside its entry points, which the
// stream's command-loop thread calls and waits for; the command thread
// serves the plug-in's connection on the same database-layer connection
// only while the main thread waits, so the two never run database work at
// the same time. Unloading ends the command thread (Shutdown, then the
// thread is joined) before anything it uses is freed.
#pragma once

#include <pthread.h>

#include <string>

#include "svr_info.h"
#include "svr_ssa_plugin.h"
#include "zelerror.h"
#include "zeltypes.h"

struct ZES_CHANNEL;
struct ZE_INPUT_DESC;
struct STREAM_ROW;

// Statuses of the plug-ins.
enum SvSsaStatus : LONG {
    SV_SSA_LOAD_FAILED = -183, // "Error loading the Server Side application (SSA)"
    SV_SSA_EXEC_FAILED = -188, // "Error executing SSA function"
};

enum : LONG {
    SV_SSA_MODE_FETCH = 1,  // the plug-in produces the stream's rows
    SV_SSA_MODE_INSERT = 2, // the plug-in consumes the rows the client inserts
    SV_SSA_NAME_BYTES = 512,
};

// The plug-in slots of a stream (the stream's `ssa`, owned by it).
struct SvSsa {
    void* library; // dlopen handle, null when nothing is loaded
    void* plugin;  // the plug-in's own record (set by "SSA_init")
    void* functions[SSA_FUNC_COUNT];
    char name[SV_SSA_NAME_BYTES]; // the library's name as the client gave it (narrow)
    LONG active;
    LONG mode;                    // SV_SSA_MODE_*; 0 for a filter of a query stream
    LONG filter;                  // 1: the plug-in filters the rows of the stream's query
    LONG initialised;             // "SSA_init" succeeded and "SSA_close" is owed
    _ZE_ClientRecord* connection; // the plug-in's client connection
    ZES_CHANNEL* serverChannel;   // the server end of its memory channel
    srvr_info* owner;
    SgCoordRefRec* coordref; // the reference last sent to the client
    LONG coordrefFlags;      // of the current row
    // The command thread and its server handle.
    srvr_info thread;
    pthread_t threadId;
    LONG threadRunning;
    // A filter's walk: the plug-in still yields rows of the last input row;
    // the end of input has been handed to it.
    LONG yielding;
    LONG inputEnded;
    // The raster column whose rasters the plug-in's rows hand out (the
    // first one a row named; 0 none): a tile query of the stream reads it.
    LONG rasterColumnId;
    // An inserting plug-in's columns a client of an older release sends in
    // the types it knows: per column 1 where a 64-bit integer comes as a
    // double (null when none does); its UUIDs come as strings.
    unsigned char* int64FromDouble;
};

// The table of entry-point names, in slot order.
extern const char SSA_FUNC_NAMES[SSA_FUNC_COUNT][SSA_FUNC_NAME_BYTES];

// The library file of a plug-in name: the last path element made to begin
// with "lib", an extension ".dll" (any case), ".so" or ".sl" cut off, ".so"
// appended. Empty when the element is empty, "." or "..".
std::string S_make_lib_name(const char* name);

// Opens the named library from <home>/lib, else <home>/ssa (every symbol bound at once):
// 0, -12, or -183 with the loader's text as the stream's first message.
int ZES_load_ssa(_SV_StreamRecord* stream, const WCHAR* name);
// Resolves count names of names into the entry-point table; the first one
// missing is logged and gives -183.
int locate_ssa_functions(_SV_StreamRecord* stream, int count,
                         const char names[][SSA_FUNC_NAME_BYTES]);
// 0 or -1 when the symbol is missing.
int ZES_get_ssa_func_ptr(void* library, const char* name, void** function);
// Ends the plug-in: its record closed, its connection freed (the command
// thread ends and is joined), the library closed. 0 with nothing loaded; -1
// when the library cannot be closed (the loader's text as the stream's
// second message).
int ZES_unload_ssa(_SV_StreamRecord* stream);
// Frees the stream's plug-in slots (stream close and free).
void ssa_stream_release(_SV_StreamRecord* stream);

// Loads (or keeps) the named plug-in, makes its connection and command
// thread, and calls "SSA_init", then "SSA_describe" when the stream has no
// result columns yet. The shape inputs are rebuilt here (their coordinate
// references read from the channel, each answered with a status).
// out_count/out_defs receive the described columns (the caller frees
// out_defs with std::free) when not null.
int init_SSA(srvr_info* handle, _SV_StreamRecord* stream, const ZE_INPUT_DESC* descriptions,
             void** values, const WCHAR* name, SHORT count, SgCoordRefRec* coordref,
             SHORT* out_count, ZE_COLUMN_DEFW** out_defs);
// One row to the plug-in ("SSA_exec"); 0, -4 or -188 (-12).
int SSA_stream_execute(_SV_StreamRecord* stream, LONG flag);
// The plug-in's next row into the stream's row ("SSA_fetch"); 0, -4 or -188.
int SSA_stream_fetch(_SV_StreamRecord* stream);
// The next row of a stream with an active plug-in: a plug-in's row of a
// mode-1 stream, or a filtered row of a query whose database rows come from
// db_fetch (0, -4 at the end, or its failure). 0, -4 or the failure.
int ssa_next_row(_SV_StreamRecord* stream, int (*db_fetch)(_SV_StreamRecord*));
// A plug-in that produces the stream's rows, or filters them.
bool ssa_produces_rows(const _SV_StreamRecord* stream);
// Before a tile query of a stream whose rows a plug-in makes: the layer
// stream reads the raster column the plug-in's rasters belong to. 0, -113
// when the plug-in has handed out no raster yet, or the layer's code.
int ssa_raster_tile_column(_SV_StreamRecord* stream);
// A UUID's text: "{8-4-4-4-12}" in hexadecimal digits of either case, and
// nothing after.
bool ssa_uuid_text(const WCHAR* u);
bool ssa_filters_rows(const _SV_StreamRecord* stream);
// Puts the coordinate references of the current row's shape columns into
// the row buffer (a plug-in's rows): 0 or the put's failure.
int ssa_put_coordrefs(_SV_StreamRecord* stream, STREAM_ROW* row, int respect_minimums, void* b);
// The same for a row that goes outside a buffer: per shape column the flags
// and, when they say so, the reference, on the channel. 0 or -10.
int ssa_write_coordrefs(ZES_CHANNEL* channel, _SV_StreamRecord* stream, STREAM_ROW* row);
// A new execution of the stream: the filter's walk starts over.
void ssa_restart(_SV_StreamRecord* stream);

// Exported for plug-ins; does nothing.
extern "C" void ZES_set_ssa_stream_error();

// ---- The insert side (mode 2) ----------------------------------------------------

// One row of the client, read outside a row buffer, handed to the plug-in.
int execute_insert_ssa(ZES_CHANNEL* channel, _SV_StreamRecord* stream);
// A row buffer of the client: the pending status first, then each row to the
// plug-in (answers by itself, as execute_buffered_insert_table).
int execute_buffered_insert_ssa(ZES_CHANNEL* channel, _SV_StreamRecord* stream, LONG final);

// ---- The handlers ---------------------------------------------------------------------

int SV_stream_invoke_ssa(srvr_info* handle);
int SV_stream_set_ssa_filter(srvr_info* handle);
int SV_stream_execute_ssa(srvr_info* handle);
