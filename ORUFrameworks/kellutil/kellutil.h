#pragma once

// Start-up, allocator and message functions of the utility library.

#include <cstddef>
#include <cstdint>

#include <unicode/uversion.h>

#include "OruAlloc.h"

class COruUString;
class IOruErrorHandler;

// The message arguments are ICU formattables; a caller that makes one
// includes <unicode/fmtable.h> itself.
U_NAMESPACE_BEGIN
class Formattable;
U_NAMESPACE_END
using icu::Formattable;

// Log levels are bits.
enum {
    ORU_LEVEL_INIT = 0,
    ORU_LEVEL_ERROR = 1,
    ORU_LEVEL_WARNING = 2,
    ORU_LEVEL_STAT1 = 4,
    ORU_LEVEL_STAT2 = 8,
    ORU_LEVEL_INFO1 = 16,
    ORU_LEVEL_INFO2 = 32,
    ORU_LEVEL_INFO3 = 64,
};

// The installed error handler (one reference held), null until start-up.
extern IOruErrorHandler* g_pOruErrorHandler;

// Process message functions: each does nothing while no handler is installed.
void printMsg(int level, const COruUString& text);
void printMsg(int level, const char* bundle, const char* key, Formattable* first = nullptr,
              Formattable* second = nullptr, Formattable* third = nullptr);
void sendMsg(const char* bundle, const char* key, Formattable* first = nullptr,
             Formattable* second = nullptr, Formattable* third = nullptr);
void sendWarning(const char* bundle, const char* key, Formattable* first = nullptr,
                 Formattable* second = nullptr, Formattable* third = nullptr);
int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first = nullptr,
           Formattable* second = nullptr, Formattable* third = nullptr);
void printFmt(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether printMsg at `level` would reach the log: false while no handler is
// installed or when the handler leaves the level out. Lets a caller skip
// building a costly message nobody writes.
bool isMsgLogged(int level);

// Reports, through the installed handler, every broken pipe that
// veloru_SIGPIPE_handler (kellinit.h) counted since the last report: the
// ready text "Broken pipe encountered. Check your network and/or datasource
// connections." at level 1, once per signal. The message functions above call
// it first, so a broken pipe is reported with the next message at the latest;
// nothing is formatted in the signal handler itself.
void veloru_reportBrokenPipes();
// The count behind it, for the signal handler (lock-free, signal-safe).
void oruCountBrokenPipe();
