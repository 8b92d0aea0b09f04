// The wire intercept log: a text file of everything that crosses one
// channel. ZELINTERCEPTLOC switches it on and names its place (a directory
// ending in "/", or a directory and a file prefix); ZELINTERCEPT picks the
// mode letters (C commands, R reads, W writes, T/t time stamps, F flush).
// Each entry is built in its own buffers, so channels of several threads log
// at once without sharing any.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

#include "zeltypes.h"
#include "zelwire.h"

struct ZE_ERRLOG;
struct ZES_CHANNEL;

enum {
    ZE_INTERCEPT_READ = 1,
    ZE_INTERCEPT_WRITE = 2,
    ZE_INTERCEPT_COMMAND = 4,
    ZE_INTERCEPT_TIME = 8,
    ZE_INTERCEPT_FLUSH = 16,
};

// 0 with no file when the log is off, 0 with an open file when it is on, -1
// when opening failed (path then names what was tried).
int INTERCEPT_open_io(FILE** file, unsigned short* flags, char* path, size_t path_size,
                      ZE_ERRLOG* log);
void INTERCEPT_close_io(FILE** file);
// One line: the tag and a blank when a direction is given, then the text.
int INTERCEPT_putstr(FILE* file, const char* text, const char* direction);
// The next file number in directory for prefix, or -1.
int ZES_get_next_id(const char* directory, const char* prefix);
// Derives the log's directory and prefix from a location (the rules of
// ZELINTERCEPTLOC).
void ZES_intercept_split_location(const char* location, char* directory, size_t dsize, char* prefix,
                                  size_t psize);

// The channel's open log when its mode has bit, else null.
FILE* CH_intercept_file(ZES_CHANNEL* ch, unsigned bit);

int INTERCEPT_command(FILE* f, LONG code, const char* dir);
int INTERCEPT_long(FILE* f, LONG v, const char* dir);
int INTERCEPT_ulong(FILE* f, ULONG v, const char* dir);
int INTERCEPT_int64(FILE* f, ZE_INT64 v, const char* dir);
int INTERCEPT_short(FILE* f, SHORT v, const char* dir);
int INTERCEPT_float(FILE* f, FLOAT v, const char* dir);
int INTERCEPT_lfloat(FILE* f, LFLOAT v, const char* dir);
int INTERCEPT_short_array(FILE* f, SHORT count, const SHORT* v, const char* dir);
int INTERCEPT_fid_array(FILE* f, const LONG* v, LONG count, const char* dir);
int INTERCEPT_lfloat_array(FILE* f, const LFLOAT* v, LONG count, const char* dir);
int INTERCEPT_astring(FILE* f, const char* s, const char* dir);
int INTERCEPT_string(FILE* f, const WCHAR* s, const char* dir);
int INTERCEPT_nstring(FILE* f, const WCHAR* s, const char* dir);
int INTERCEPT_dynamic_astring(FILE* f, const char* s, const char* dir);
int INTERCEPT_dynamic_string(FILE* f, const WCHAR* s, const char* dir);
int INTERCEPT_date(FILE* f, const struct tm* d, const char* dir);
int INTERCEPT_uuid(FILE* f, const WCHAR* s, const char* dir);
int INTERCEPT_block(FILE* f, const void* b, LONG n, const char* dir);
int INTERCEPT_blob_seg(FILE* f, const void* b, LONG n, LONG last, const char* dir);
int INTERCEPT_blob_end(FILE* f, LONG total, LONG flush, const char* dir);
int INTERCEPT_envp(FILE* f, const ZE_ENVELOPE* e, const char* dir);
int INTERCEPT_release(FILE* f, const ZE_RELEASEW* r, const char* dir);
int INTERCEPT_construct(FILE* f, const ZE_SQL_CONSTRUCTW* c, const char* dir);
int INTERCEPT_column_def(FILE* f, SHORT count, const ZE_COLUMN_DEFW* d, const char* dir);
int INTERCEPT_input_desc(FILE* f, SHORT count, const ZE_INPUT_DESC* d, const char* dir);
// An entry's title line: the tag, a blank and the title, a format of the
// count when count >= 0 (for example "Regist_List:  [%d]").
int INTERCEPT_title(FILE* f, const char* dir, const char* title, long count);
// A record without a listing of its own: its title line with a count.
int INTERCEPT_record(FILE* f, const char* title, long count, const char* dir);
#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelintercept_entries.h"
#undef ZEL_ENTRY
