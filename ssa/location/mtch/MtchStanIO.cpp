// The standardizer's record input and output: reading and laying out input
// records, cutting each process's input field, the output lines.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MtchStanInternal.h"

namespace {

using namespace qm;

const int IO_LINE = AS_RECORD_MAX;

bool ioLineEnd(unsigned char c) {
    return c < 14 || c > 127;
}

// Appends n bytes to the record; false past 1023 characters.
bool ioAppend(_asStanHandle* s, char* record, int* len, const char* text, int n) {
    if (*len + n > AS_RECORD_MAX - 1) {
        MTCHCB_Printf(s->h, "Error: too many chars in input record set\n");
        return false;
    }
    std::memcpy(record + *len, text, static_cast<size_t>(n));
    *len += n;
    record[*len] = 0;
    return true;
}

bool ioEntryOnLine(const _asStanHandle* s, const AsFormat& f, int line) {
    if (!s->layoutReady)
        return false;
    if (f.firstLine == 0)
        return line == 1;
    return line >= f.firstLine && line <= f.lastLine;
}

// The format entries of line j, in order.
int ioEntries(const _asStanHandle* s, int line, int* out) {
    int n = 0;
    for (int k = 1; k <= s->formatEnd && k < AS_MAX_FORMATS; ++k)
        if (ioEntryOnLine(s, s->formats[k], line) &&
            (s->formats[k].width || s->formats[k].literal[0]))
            out[n++] = k;
    return n;
}

void ioCleanup(_asStanHandle* s, char* line) {
    char out[IO_LINE * 2 + 8];
    int n = 0;
    for (const char* p = line; *p && n < IO_LINE; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (s->delimRecord && *p == s->delimRecord)
            break;
        if (c == '\t' && s->delimItem != '\t' && s->inType != 'B') {
            do
                out[n++] = ' ';
            while (n % 8 != 0 && n < IO_LINE);
            continue;
        }
        if (s->cleanup && ((c < 32 && c != '\n' && c != '\r' && c != '\t') || c > 127))
            c = ' ';
        out[n++] = static_cast<char>(c);
    }
    out[n] = 0;
    std::strcpy(line, out);
}

int procItems(_asStanHandle* s, char* record, int* len, const char* line, int lineNo) {
    int entries[AS_MAX_FORMATS];
    int ne = ioEntries(s, lineNo, entries);
    char d = s->delimItem;
    for (int e = 0; e < ne; ++e) {
        AsFormat& f = s->formats[entries[e]];
        f.curStart = static_cast<int16_t>(*len);
        int produced = 0;
        if (f.literal[0]) {
            int w = f.width > 0 ? f.width - 1 : 0;
            char lit[64];
            std::snprintf(lit, sizeof lit, "%-*.*s ", w, w, f.literal);
            if (!ioAppend(s, record, len, lit, static_cast<int>(std::strlen(lit))))
                return 8;
            f.curLen = static_cast<int16_t>(std::strlen(lit));
            continue;
        }
        const char* p = line;
        bool quoted = false;
        for (int item = 1; item < f.startCol && *p && !ioLineEnd(static_cast<unsigned char>(*p));
             ++p) {
            if (*p == '"')
                quoted = !quoted;
            else if (*p == d && !quoted)
                ++item;
        }
        int items = 0;
        quoted = false;
        while (items < f.srcLen) {
            unsigned char c = static_cast<unsigned char>(*p);
            if (ioLineEnd(c)) {
                if (s->linesPerRec <= 1)
                    break;
                if (!ioAppend(s, record, len, " ", 1))
                    return 8;
                ++produced;
                ++items;
                break;
            }
            ++p;
            if (c == '"') {
                quoted = !quoted;
                continue;
            }
            if (c == static_cast<unsigned char>(d) && !quoted) {
                if (!ioAppend(s, record, len, " ", 1))
                    return 8;
                ++produced;
                ++items;
                continue;
            }
            char ch = static_cast<char>(c);
            if (!ioAppend(s, record, len, &ch, 1))
                return 8;
            ++produced;
        }
        f.curLen = static_cast<int16_t>(produced);
    }
    return 0;
}

// Lays out line j by its format entries (no item delimiter).
int ioLayout(_asStanHandle* s, char* record, int* len, const char* line, int lineNo) {
    int entries[AS_MAX_FORMATS];
    int ne = ioEntries(s, lineNo, entries);
    if (ne == 0) {
        int n = 0;
        while (line[n] && !ioLineEnd(static_cast<unsigned char>(line[n])))
            ++n;
        if (line[n] == '\n' || line[n] == '\r')
            ++n;
        return ioAppend(s, record, len, line, n) ? 0 : 8;
    }
    int total = 0;
    for (int e = 0; e < ne; ++e)
        total += s->formats[entries[e]].width;
    int used = 0;
    int lineLen = static_cast<int>(std::strlen(line));
    bool copiedEnd = false;
    for (int e = 0; e < ne && !copiedEnd; ++e) {
        AsFormat& f = s->formats[entries[e]];
        f.curStart = static_cast<int16_t>(*len);
        int before = *len;
        if (f.literal[0]) {
            int w = f.width > 0 ? f.width - 1 : 0;
            char lit[64];
            if (f.literal[0] == '\n')
                std::snprintf(lit, sizeof lit, "\n");
            else
                std::snprintf(lit, sizeof lit, "%-*.*s ", w, w, f.literal);
            if (!ioAppend(s, record, len, lit, static_cast<int>(std::strlen(lit))))
                return 8;
        } else {
            int n = f.width - 1;
            for (int i = 0; i < n; ++i) {
                int at = f.startCol - 1 + i;
                char c = at < lineLen ? line[at] : ' ';
                if (at < lineLen && ioLineEnd(static_cast<unsigned char>(c))) {
                    if (c == '\n' || c == '\r') {
                        if (!ioAppend(s, record, len, &c, 1))
                            return 8;
                        copiedEnd = true;
                    }
                    break;
                }
                if (at >= lineLen)
                    c = ' ';
                if (!ioAppend(s, record, len, &c, 1))
                    return 8;
            }
            if (!copiedEnd && !ioAppend(s, record, len, " ", 1))
                return 8;
        }
        f.curLen = static_cast<int16_t>(*len - before);
        used += *len - before;
    }
    if (used > total) {
        MTCHCB_Printf(s->h, "Error: too many chars in input line\n");
        return 8;
    }
    if (!copiedEnd) {
        while (used < total) {
            if (!ioAppend(s, record, len, " ", 1))
                return 8;
            ++used;
        }
        if (*len > 0)
            record[*len - 1] = '\n';
    }
    return 0;
}

// The next logical line of a DELIMITER LINE record.
bool ioDelimLine(_asStanHandle* s, char* out) {
    if (!s->delimLines)
        return false;
    const char* p = s->delimLines + s->delimLinePos;
    if (!*p)
        return false;
    const char* e = std::strchr(p, '\n');
    size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
    copyBytes(out, IO_LINE + 1, p, n);
    s->delimLinePos += static_cast<int32_t>(n + (e ? 1 : 0));
    return true;
}

} // namespace

namespace qm {

// The count of records read stops at its largest value: a standardizer that
// serves one request after another for ever reads more than it can count.
static void countRecord(_asStanHandle* s) {
    if (s->recordCounter < INT32_MAX)
        s->recordCounter++;
}

int getInput(_asStanHandle* s, char* record, char* rawInput, size_t rawSize) {
    record[0] = 0;
    if (s->test > 0 && s->recordCounter >= s->test)
        return 10;
    bool interactive = s->interactive != 0;
    const char* text = interactive ? (rawInput ? rawInput : "") : nullptr;
    if (!interactive && rawInput && rawSize)
        rawInput[0] = 0;
    for (int k = 1; k < AS_MAX_FORMATS; ++k)
        s->formats[k].curStart = s->formats[k].curLen = 0;
    char* line = s->work[0];
    int len = 0;
    if (s->delimLine) {
        if (interactive) {
            MTCHCB_Printf(s->h, "Interactive format for DelimiterLine not implemented\n");
            return 34;
        }
        if (!s->delimLines) {
            s->delimLines = createArray<char>(s->h, 2 * IO_LINE + 4);
            if (!s->delimLines)
                return 8;
        }
        LineResult lr = readLine(s->h, s->inFile, line, IO_LINE + 1);
        if (lr == LINE_EOF)
            return 6;
        int n = 0;
        for (const char* p = line; *p && *p != '\n' && *p != '\r' && n < 2 * IO_LINE; ++p)
            s->delimLines[n++] = *p == s->delimLine ? '\n' : *p;
        s->delimLines[n] = 0;
        s->delimLinePos = 0;
        if (rawInput && rawSize)
            appendText(rawInput, rawSize, line);
    }
    const char* cursor = text;
    int lines = s->multiLineItems ? 1 : s->linesPerRec;
    for (int j = 1; j <= lines; ++j) {
        line[0] = 0;
        if (s->multiLineItems) {
            char* joined = s->work[1];
            joined[0] = 0;
            for (int k = 1; k <= s->linesPerRec; ++k) {
                LineResult lr =
                    interactive ? LINE_EOF : readLine(s->h, s->inFile, line, IO_LINE + 1);
                if (interactive) {
                    while (*cursor == '\n' || *cursor == '\r')
                        ++cursor;
                    size_t n = std::strcspn(cursor, "\n\r");
                    copyBytes(line, IO_LINE + 1, cursor, n);
                    cursor += n;
                    lr = n || k == 1 ? LINE_OK : LINE_EOF;
                }
                if (lr == LINE_EOF)
                    return k == 1 ? 6 : 0;
                if (rawInput && rawSize)
                    appendText(rawInput, rawSize, line);
                for (char* p = line; *p; ++p)
                    if (*p == '\n' || *p == '\r')
                        *p = ' ';
                appendText(joined, AS_WORK, line);
                appendText(joined, AS_WORK, " ");
            }
            countRecord(s);
            ioCleanup(s, joined);
            int rc = procItems(s, record, &len, joined, 1);
            if (rc) {
                MTCHCB_Printf(s->h, "Error: bad ret code from procItems\n");
                return rc;
            }
            return 0;
        }
        if (s->inType == 'B') {
            int n = 0;
            if (s->delimRecord) {
                for (;;) {
                    int c = interactive ? (*cursor ? static_cast<unsigned char>(*cursor++) : -1)
                                        : MTCHCB_Fgetc(s->h, s->inFile);
                    if (c < 0 || c == s->delimRecord)
                        break;
                    if (n >= 1022) {
                        line[n] = 0;
                        MTCHCB_Printf(s->h, "Error: record exceeded max_size: %s\n", line);
                        return 8;
                    }
                    line[n++] = static_cast<char>(c);
                }
                if (n == 0 && (interactive ? !*cursor : MTCHCB_Feof(s->h, s->inFile)))
                    return 5;
            } else {
                int want = s->recordSize > 0 ? s->recordSize : 1;
                if (interactive) {
                    size_t avail = std::strlen(cursor);
                    if (avail < static_cast<size_t>(want))
                        return 7;
                    std::memcpy(line, cursor, static_cast<size_t>(want));
                    cursor += want;
                    n = want;
                } else {
                    n = static_cast<int>(
                        MTCHCB_Fread(s->h, line, 1, static_cast<unsigned>(want), s->inFile));
                    if (n < want)
                        return n == 0 ? 5 : 7;
                }
            }
            line[n] = 0;
            for (char* p = line; *p; ++p)
                if (*p == '\r')
                    *p = ' ';
            countRecord(s);
        } else if (s->delimLine) {
            if (!ioDelimLine(s, line)) {
                if (j == 1)
                    return 6;
                break;
            }
        } else if (interactive) {
            while (*cursor == '\n' || *cursor == '\r')
                ++cursor;
            size_t n = std::strcspn(cursor, "\n\r");
            if (n > IO_LINE)
                n = IO_LINE;
            copyBytes(line, IO_LINE + 1, cursor, n);
            cursor += std::strcspn(cursor, "\n\r");
            if (j == 1 && !line[0])
                return 6;
            // A line break after the line stays with it, as a line read
            // from a file keeps its own.
            if (*cursor && n < IO_LINE) {
                line[n] = '\n';
                line[n + 1] = 0;
            }
        } else {
            LineResult lr = readLine(s->h, s->inFile, line, IO_LINE + 1);
            if (lr == LINE_EOF)
                return 6;
            if (lr == LINE_TOO_LONG) {
                MTCHCB_Printf(s->h, "Error: too many chars in input record set\n");
                return 8;
            }
            if (rawInput && rawSize)
                appendText(rawInput, rawSize, line);
        }
        if (s->inType != 'B' && j == lines)
            countRecord(s);
        bool recordEnds = s->delimRecord && std::strchr(line, s->delimRecord) != nullptr;
        if (s->cleanup || s->delimRecord || std::strchr(line, '\t'))
            ioCleanup(s, line);
        int rc =
            s->delimItem ? procItems(s, record, &len, line, j) : ioLayout(s, record, &len, line, j);
        if (rc)
            return rc;
        if (recordEnds) {
            if (j != lines)
                countRecord(s);
            break;
        }
    }
    return 0;
}

int buildProcessInString(const char* record, char* field, _asStanHandle* s, int process) {
    AsProcess& p = s->proc[process];
    int rlen = static_cast<int>(std::strlen(record));
    if (p.firstFormat <= 0) {
        copyText(field, AS_WORK, record);
    } else {
        const AsFormat& f = s->formats[p.firstFormat];
        int start = f.curStart < rlen ? f.curStart : rlen;
        int length = 0;
        for (int k = p.firstFormat, guard = 0;
             k > 0 && k < AS_MAX_FORMATS && guard < AS_MAX_FORMATS; k = s->formats[k].next, ++guard)
            length += s->formats[k].curLen;
        if (length <= 0 || length > rlen - start)
            length = rlen - start;
        copyBytes(field, AS_WORK, record + start, static_cast<size_t>(length));
        s->formats[p.firstFormat].curLen = static_cast<int16_t>(length);
    }
    if (p.formatted && std::strlen(field) <= 199)
        std::strcpy(p.formatted, field);
    return 0;
}

int openOutputFiles(_asStanHandle* s) {
    if (!asValid(s))
        return 1;
    int rc = 0;
    if (s->outPath[0]) {
        s->outFile = MTCHCB_Fopen(s->h, s->outPath, "w");
        if (!s->outFile && !s->interactive)
            rc = 3;
    }
    if (s->auxPath[0]) {
        s->auxFile = MTCHCB_Fopen(s->h, s->auxPath, "w");
        if (!s->auxFile)
            rc = 4;
    }
    return rc;
}

int writeOutputFiles(_asStanHandle* s, const char* record, const char* keyRecord,
                     const char* auxText) {
    if (!asValid(s))
        return 1;
    if (s->outFile) {
        char* out = s->work[2];
        copyText(out, AS_WORK, keyRecord ? keyRecord : "");
        appendText(out, AS_WORK, record ? record : "");
        size_t n = std::strlen(out);
        if (n > 0 && static_cast<unsigned char>(out[n - 1]) < 32)
            out[--n] = 0;
        while (s->outRecordSize > 0 && n < static_cast<size_t>(s->outRecordSize) && n + 2 < AS_WORK)
            out[n++] = ' ';
        out[n++] = '\n';
        out[n] = 0;
        MTCHCB_Fprintf(s->h, s->outFile, "%s", out);
    }
    if (s->auxFile && auxText)
        MTCHCB_Fprintf(s->h, s->auxFile, "%s", auxText);
    return 0;
}

int skipRecords(_asStanHandle* s, char* record, char* rawInput, int* skipped) {
    if (!asValid(s))
        return 1;
    int n = 0;
    for (int32_t i = 0; i < s->skip; ++i) {
        int rc = getInput(s, record, rawInput, rawInput ? AS_RECORD_MAX + 1 : 0);
        if (rc != 0 && !record[0]) {
            if (i == 0)
                MTCHCB_Printf(s->h, "Error: input file is empty\n");
            break;
        }
        record[0] = 0;
        if (rawInput)
            rawInput[0] = 0;
        ++n;
    }
    if (skipped)
        *skipped = n;
    return 0;
}

} // namespace qm

extern "C" {

int MTCH_asSetNewFormats(_asStanHandle* s) {
    if (!asValid(s))
        return 1;
    for (int line = 0; line <= AS_MAX_FORMATS; ++line) {
        s->lineWidth[line] = 0;
        s->lineEntryCount[line] = 0;
    }
    s->layoutReady = true;
    for (int k = 1; k <= s->formatEnd && k < AS_MAX_FORMATS; ++k) {
        const AsFormat& f = s->formats[k];
        int first = f.firstLine ? f.firstLine : 1, last = f.firstLine ? f.lastLine : 1;
        for (int line = first; line <= last && line <= AS_MAX_FORMATS; ++line) {
            s->lineWidth[line] = static_cast<int16_t>(s->lineWidth[line] + f.width);
            if (s->lineEntryCount[line] < AS_MAX_FORMATS)
                s->lineEntries[line][s->lineEntryCount[line]++] = static_cast<int16_t>(k);
        }
    }
    return 0;
}

int openInputFile(_asStanHandle* s) {
    if (!asValid(s))
        return 1;
    if (s->inFile)
        return 0;
    s->inFile = MTCHCB_Fopen(s->h, s->inPath, s->inType == 'B' ? "rb" : "r");
    return s->inFile ? 0 : 2;
}

} // extern "C"
