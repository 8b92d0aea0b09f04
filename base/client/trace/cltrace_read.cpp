// Reads a call trace back into one record per traced call (see
// cltrace_read.h): a tool counts the calls first and then fills an array
// of that many records.
#include "cltrace_read.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cuchar>
#include <cwchar>
#include <strings.h>

#include "cltrace.h"
#include "zelerror.h"

namespace {

enum { RD_FILE_IO = -79, RD_LINE_ROOM = 512 };

const char kFunction[] = "~~Function: ";
const char kRemark[] = "~~REMARK: ";
const char kTimeLine[] = "~~Time in Sec:";

// The call being read: its texts as written in the file.
struct TrCall {
    char function[ZES_TRACE_APIDATA_FUNCTION_LEN];
    char start[ZES_TRACE_APIDATA_TIME_LEN];
    char end[ZES_TRACE_APIDATA_TIME_LEN];
    char remark[ZES_TRACE_APIDATA_REMARK_LEN];
};

bool trStarts(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}
bool trStartsAnyCase(const char* line, const char* prefix) {
    return strncasecmp(line, prefix, std::strlen(prefix)) == 0;
}

// The text of a line (from its first character that is not a blank or tab
// when asked), without its newline, cut to room.
template <size_t N> void trTake(char (&out)[N], const char* text, bool skip_blanks) {
    if (skip_blanks)
        while (*text == ' ' || *text == '\t')
            ++text;
    std::snprintf(out, N, "%.*s", static_cast<int>(std::strcspn(text, "\n")), text);
}

// Cuts a text at its first blank or control character after the first.
void trCut(char* text) {
    if (text[0] == 0)
        return;
    for (size_t i = 1; text[i] != 0; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || c < 0x20 || c == 0x7f) {
            text[i] = 0;
            return;
        }
    }
}

// A narrow text widened through the multibyte conversion (a byte that does
// not convert stands for itself), cut to room.
template <size_t N> void trWiden(char32_t (&out)[N], const char* text) {
    std::mbstate_t state{};
    size_t n = 0;
    const char* at = text;
    const char* end = text + std::strlen(text);
    while (at < end && n + 1 < N) {
        char32_t c = 0;
        const size_t used = std::mbrtoc32(&c, at, static_cast<size_t>(end - at), &state);
        if (used == 0 || used > static_cast<size_t>(end - at)) {
            c = static_cast<unsigned char>(*at);
            state = std::mbstate_t{};
            ++at;
        } else {
            at += used;
        }
        out[n++] = c;
    }
    out[n] = 0;
}

// A time line's text as the clock of its call: minute and second when the
// trace runs in the minutes mode, else hour, minute and second, then the
// fraction as written (at most four characters from its '.').
template <size_t N> void trClock(char32_t (&out)[N], const char* text) {
    const time_t whole = static_cast<time_t>(std::strtoll(text, nullptr, 10));
    struct tm local = {};
    if (localtime_r(&whole, &local) == nullptr)
        local = tm{};
    char clock[N * 2];
    int n = (ZES_Trace.mode.load(std::memory_order_relaxed) & ZES_TRACE_MINUTES) != 0
                ? std::snprintf(clock, sizeof clock, "%d:%d", local.tm_min, local.tm_sec)
                : std::snprintf(clock, sizeof clock, "%d:%d:%d", local.tm_hour, local.tm_min,
                                local.tm_sec);
    if (const char* dot = std::strchr(text, '.'))
        std::snprintf(clock + n, sizeof clock - static_cast<size_t>(n), "%.4s", dot);
    trWiden(out, clock);
}

void trCopy(ZES_TRACE_APIDATA* to, const TrCall& call) {
    if (call.start[0] != 0)
        trClock(to->start_time, call.start);
    if (call.end[0] != 0)
        trClock(to->end_time, call.end);
    trWiden(to->function, call.function);
    if (call.remark[0] != 0)
        trWiden(to->remark, call.remark);
    if (call.start[0] != 0 && call.end[0] != 0)
        to->elapsed =
            static_cast<FLOAT>(std::strtod(call.end, nullptr) - std::strtod(call.start, nullptr));
}

struct TrFile {
    FILE* f;
    ~TrFile() {
        if (f != nullptr)
            std::fclose(f);
    }
};

} // namespace

int ZES_tracefile_read(const char* path, ZES_TRACEFILE_REQUEST** request, LONG* count) {
    if (count != nullptr)
        *count = 0;
    if (path == nullptr || path[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    const ZES_TRACEFILE_REQUEST* ask = request != nullptr ? *request : nullptr;
    const bool fill = ask != nullptr && ask->fill != 0;
    if (fill && (ask->records == nullptr || ask->capacity <= 0))
        return ZE_INVALID_PARAM_VALUE;
    TrFile file{std::fopen(path, "r+")};
    if (file.f == nullptr)
        return RD_FILE_IO;

    LONG calls = 0;
    TrCall call = {};
    char line[RD_LINE_ROOM];
    bool have = std::fgets(line, sizeof line, file.f) != nullptr;
    while (have) {
        if (!trStarts(line, kFunction)) {
            if (trStartsAnyCase(line, kRemark))
                trTake(call.remark, line + std::strlen(kRemark), true);
            have = std::fgets(line, sizeof line, file.f) != nullptr;
            continue;
        }
        // A call: its header, then its lines up to the next header.
        call.function[0] = call.start[0] = call.end[0] = 0;
        trTake(call.function, line + std::strlen(kFunction), true);
        have = std::fgets(line, sizeof line, file.f) != nullptr;
        if (!have)
            break; // a header on the last line makes no record
        while (have && !trStarts(line, kFunction)) {
            if (trStartsAnyCase(line, kRemark))
                trTake(call.remark, line + std::strlen(kRemark), true);
            else if (trStarts(line, kTimeLine))
                trTake(call.start[0] == 0 ? call.start : call.end, line + std::strlen(kTimeLine),
                       false);
            have = std::fgets(line, sizeof line, file.f) != nullptr;
        }
        trCut(call.function);
        trCut(call.start);
        trCut(call.end);
        trCut(call.remark);
        if (call.function[0] == 0)
            continue;
        if (fill) {
            if (calls == ask->capacity) {
                if (count != nullptr)
                    *count = calls;
                return ZE_INVALID_PARAM_VALUE;
            }
            trCopy(&ask->records[calls], call);
        }
        ++calls;
    }
    if (count != nullptr)
        *count = calls;
    return 0;
}
