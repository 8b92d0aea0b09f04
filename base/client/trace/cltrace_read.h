// Reading a call trace back: one record per traced call with its name, the
// times of its first and last time line, the seconds between them and the
// remark in force. For tools; nothing inside the library calls it.
#pragma once

#include "zeltypes.h"

enum {
    ZES_TRACE_APIDATA_FUNCTION_LEN = 64,
    ZES_TRACE_APIDATA_TIME_LEN = 16,
    ZES_TRACE_APIDATA_REMARK_LEN = 32,
};

// One traced call. The texts are wide (32-bit) characters; the reader never
// clears a record it fills, so the caller hands in zeroed records.
struct ZES_TRACE_APIDATA {
    char32_t function[ZES_TRACE_APIDATA_FUNCTION_LEN];
    char32_t start_time[ZES_TRACE_APIDATA_TIME_LEN];
    char32_t end_time[ZES_TRACE_APIDATA_TIME_LEN];
    char32_t remark[ZES_TRACE_APIDATA_REMARK_LEN];
    FLOAT elapsed; // set only when both times are there
};

// What a tool asks: the first three words are the tool's own and are not
// read. With fill non-zero the calls are written into records, at most
// capacity of them; otherwise they are only counted.
struct ZES_TRACEFILE_REQUEST {
    LONG reserved[3];
    ZES_TRACE_APIDATA* records;
    LONG fill;
    LONG capacity;
};

// Counts (no request, or fill 0) or fills the calls of the trace file at
// path; count is set to 0 first and then to the calls counted or written.
// 0; -66 for a null or empty path, for a fill without records or capacity,
// and when the file holds more calls than capacity (the first capacity are
// written); -79 when the file cannot be opened for reading and update.
int ZES_tracefile_read(const char* path, ZES_TRACEFILE_REQUEST** request, LONG* count);
