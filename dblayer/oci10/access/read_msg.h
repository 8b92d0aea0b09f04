// The catalogue of localized engine error and warning messages that the
// per-connection server answers a client with. The catalogue is the ICU
// resource bundle "zelora" of this library (res/zelora/root.txt, English; a
// localized catalogue is a further locale of it, de.res beside root.res):
// two string arrays, "errors" (message n for the engine code -n) and
// "warnings" (message n for the code -(1000 + n)).
#pragma once

#include <cstddef>

struct ZE_ERRLOG;

// A catalogue read for one client: every message in the client's code page,
// each followed by a line feed, in one NUL-terminated text; the start of each
// error message followed by one end entry (the start of the warnings), and
// the start of each warning message followed by the end of the text.
struct ZE_MSGCAT {
    char* text;
    char** errors;
    char** warnings;
    int error_count;
    int warning_count;
};

enum { ZE_MSGCAT_PATH_LEN = 512 };

// Reads the catalogue for the client's language (an ICU locale such as "de"
// or "de_AT"; a language without messages of its own falls back to its
// parent and then to the root catalogue) from the bundle directory
// "<home>/res/zelora/", converting every message to the code page named by
// `directory` (the engine's converter name, "UTF-8" when empty or "none").
// 0; -1011 when the directory cannot be examined, the bundle cannot be
// opened or a message cannot be converted (each printed to the error log);
// -12 when memory runs out. A catalogue read before is freed first.
int read_message(const char* home, const char* language, const char* directory,
                 ZE_MSGCAT* catalogue, ZE_ERRLOG* error_log);
// Frees the catalogue's text and lists; the record is zeroed.
void free_message(ZE_MSGCAT* catalogue);
// The message of an engine code as the server reads it (from its start to
// the next entry; a line feed followed by "+" joins the next line, the
// message ends at the first other line feed), into out of `room` bytes, cut
// to fit. 0, or -1011 when the catalogue has no message for the code.
int ZES_msgcat_message(const ZE_MSGCAT* catalogue, int code, char* out, size_t room);
