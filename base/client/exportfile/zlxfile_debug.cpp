// The export file layer's process-wide settings: the private message stream
// (warnings and listings), the listing stream, and the debug switch with
// its printer. Process-wide and unlocked: set them before files are used
// from several threads.
#include <cstdarg>
#include <cstdio>

#include "zlxfile_handle.h"

namespace {

FILE* zdMessages = nullptr;
FILE* zdListing = nullptr;
bool zdDebug = false;

void zdSay(const char* where, const char* text) {
    FILE* f = ZES_zlxfile_message_stream();
    std::fprintf(f, "%s%s", where, zdDebug ? "ON" : "OFF");
    std::fprintf(f, " %s\n", text != nullptr ? text : "");
}

} // namespace

FILE* ZES_zlxfile_message_stream() {
    return zdMessages != nullptr ? zdMessages : stderr;
}

void ZES_list_set_file_ptr(FILE* stream) {
    zdListing = stream != nullptr ? stream : stderr;
}

FILE* ZES_list_get_file_ptr() {
    if (zdListing == nullptr)
        zdListing = stderr;
    return zdListing;
}

int ZES_zlxfile_debug_on() {
    return zdDebug ? 1 : 0;
}

void ZE_zlxfile_set_message_stream(FILE* stream) {
    if (stream == nullptr)
        return;
    zdMessages = stream;
    ZES_list_set_file_ptr(stream);
}

void ZE_zlxfile_debug(const void* on, const char* text) {
    zdDebug = on != nullptr;
    zdSay("In ZE_zlxfile_debug()...", text);
}

void ZE_zlxfile_toggle_debug(const char* text) {
    zdDebug = !zdDebug;
    zdSay("In ZE_zlxfile_toggle_debug()...", text);
}

int ZE_zlxfile_print_debug(FILE* stream, const char* format, ...) {
    if (!zdDebug || format == nullptr)
        return 0;
    FILE* f = stream != nullptr ? stream : ZES_zlxfile_message_stream();
    va_list ap;
    va_start(ap, format);
    const int n = std::vfprintf(f, format, ap);
    va_end(ap);
    return n < 0 || std::fflush(f) != 0 ? -1 : 0;
}
