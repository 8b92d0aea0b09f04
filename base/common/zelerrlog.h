// The engine's error log and its message formatter, the banner of the
// administration tools, the assertion handler and the buffer allocator.
//
// A message is written to an error log file (ZE_ERRLOG) under the log's
// mutex, with optional time, process and name prefixes, or to standard error
// when no log is open. Formats are printf formats with two more conversions:
// "%U" a UTF-16 text and "%K" the first character of a UTF-16 text.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "zelmutex.h"
#include "zeltypes.h"

// Prefix flags of an error log.
enum { ZE_ERRLOG_PREFIX_TIME = 1, ZE_ERRLOG_PREFIX_PID = 2, ZE_ERRLOG_PREFIX_NAME = 4 };
enum { ZE_ERRLOG_NAME_LEN = 32 };

struct ZE_ERRLOG {
    FILE* file;                    // the open log file, or null
    char name[ZE_ERRLOG_NAME_LEN]; // printed in the name prefix
    unsigned process_id;           // printed in the process prefix
    ZES_MUTEX mutex;               // serialises writers
    int verbose;                   // verbose-only messages are written only when set
    int timestamps;                // prefixes are written only while set
    unsigned char prefix_flags;    // ZE_ERRLOG_PREFIX_...
};

// Opens the file name in the "etc" directory of the home directory path with
// the fopen mode, falling back to the directory named by TEMP (else "/tmp"),
// where a file is made only readable by its owner and an existing name is
// used only when it is a regular file of this user (no symbolic link).
// The caller's path is not changed. Always 0.
int ZES_errlog_open_io(ZE_ERRLOG* log, const char* path, const char* name, const char* mode);
void ZES_errlog_close(ZE_ERRLOG* log);
void ZES_disable_zelerr_timestamp(ZE_ERRLOG* log);
void ZES_enable_zelerr_timestamp(ZE_ERRLOG* log);
// Writes one message; a verbose-only message only when the log (or, without
// a log, ZELVERBOSE) asks for verbose output. Always 0.
int ZES_print_zelerr(ZE_ERRLOG* log, int verbose_only, const char* format, ...);
int ZES_vprint_zelerr(ZE_ERRLOG* log, int verbose_only, const char* format, va_list ap);
// The formatter: UTF-16 texts go out in UTF-8, or in the process code page
// when to_stderr is set. 0, or -1 when out of memory.
int S_puterr(FILE* file, const char* format, va_list ap, int to_stderr);
void ZES_print_banner(FILE* file, const char* text2, const char* text);
[[noreturn]] void _ZE_Assert(const char* expression, unsigned line);
// 1 when ZELVERBOSE is set to a non-empty value.
int ZES_verbose_requested();

// Zero-filled memory: below 4096 bytes from the heap, from 4096 bytes an
// anonymous private mapping; null for 0 bytes or when memory runs out.
void* ZES_buffer_alloc(size_t size);
// Frees by the same size rule: 0; -65 null buffer; -66 size 0; -1 when the
// mapping cannot be removed.
int ZES_buffer_free(void* buffer, size_t size);
