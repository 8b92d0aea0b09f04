// The wire intercept log.
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelintercept.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

// The switches of each open log, kept by its file: time stamps and their
// format, and the flush after every entry. Each log keeps the switches it
// was opened with, whatever later channels open.
struct IcSwitches {
    // Puts the time of day into each entry's tag; without it the tag holds the direction alone.
    bool time = false;
    // Chooses between hours, minutes and seconds and the short stamp without hours. It matters
    // only while time is set.
    bool long_time = true;
    // Makes icDone flush after each entry, so that the entries written so far survive if the
    // process ends abruptly, at the price of speed.
    bool flush = false;
};
// Guards the map of open logs. icLogs takes no lock itself, so every caller must hold this one for
// as long as it uses the map or an iterator into it.
std::mutex g_icMutex;
std::unordered_map<FILE*, IcSwitches>& icLogs() {
    static std::unordered_map<FILE*, IcSwitches> logs;
    return logs;
}

// Returns a copy, so the lock is released before the caller uses the switches. A file that is not
// in the map gets the defaults: no time stamp and no flush.
IcSwitches icSwitches(FILE* f) {
    std::lock_guard<std::mutex> lock(g_icMutex);
    auto it = icLogs().find(f);
    return it == icLogs().end() ? IcSwitches() : it->second;
}

const char kIcDashes[] =
    "--------------------------------------------------------------------------";

// The entry tag, built in the caller's buffer.
const char* icTag(FILE* f, const char* dir, char* buf, size_t size) {
    if (dir == nullptr)
        dir = "";
    IcSwitches sw = icSwitches(f);
    if (sw.time) {
        char when[32];
        struct tm tmv;
        ZES_localtime(std::time(nullptr), &tmv);
        // At nine seconds past 14:05 a read is tagged [R 14:05:09], or [R 05:09] in the short
        // form.
        std::strftime(when, sizeof when, sw.long_time ? "%H:%M:%S" : "%M:%S", &tmv);
        std::snprintf(buf, size, "[%s %s]", dir, when);
    } else {
        std::snprintf(buf, size, "[%s]", dir);
    }
    return buf;
}

// With flushing on, the result is that of fflush, 0 or EOF. Otherwise it is the rc passed in,
// usually the character count of the last fprintf, so callers should test for a negative value,
// not for non-zero.
int icDone(FILE* f, int rc) {
    if (icSwitches(f).flush)
        return std::fflush(f);
    return rc;
}

// A UTF-16 text in the local character set (UTF-8 here), for display.
std::string icNarrow(const WCHAR* s) {
    std::string out;
    if (s == nullptr)
        return "(null)";
    for (size_t i = 0; s[i] != 0; ++i) {
        uint32_t c = s[i];
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, written below as F0 9F 98 80. Reading s[i + 1] stays within the text, since at
        // worst it is the terminator. A surrogate without its partner falls through to the
        // three-byte case.
        if (c >= 0xD800 && c <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Reports the reason to the error log itself, so the caller only has to stop. A symbolic link to a
// directory passes, as stat follows it.
bool icIsDirectory(const char* path, ZE_ERRLOG* log) {
    struct stat st;
    if (stat(path, &st) != 0) {
        ZES_print_zelerr(log, 0, "%s not found.\n", path);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        ZES_print_zelerr(log, 0, "%s is not a directory.\n", path);
        return false;
    }
    return true;
}

} // namespace

// Splits at the last slash: /tmp/log/wire gives /tmp/log and wire, and plain wire gives ./ and
// wire. Each result is cut to its buffer and terminated.
void ZES_intercept_split_location(const char* loc, char* directory, size_t dsize, char* prefix,
                                  size_t psize) {
    std::string l = loc == nullptr ? "" : loc;
    std::string dir, pre;
    size_t slash = l.rfind('/');
    if (slash == std::string::npos) {
        dir = "./";
        pre = l;
    } else {
        // The slash stays when it is the root or follows a colon, since /wire needs / as its
        // directory and not an empty string.
        bool keep = slash == 0 || (slash > 0 && l[slash - 1] == ':');
        dir = keep ? l.substr(0, slash + 1) : l.substr(0, slash);
        // A location that ends in a slash names just the directory, so the prefix falls back to
        // ze_intercept.
        pre = slash + 1 == l.size() ? "ze_intercept" : l.substr(slash + 1);
    }
    std::snprintf(directory, dsize, "%s", dir.c_str());
    std::snprintf(prefix, psize, "%s", pre.c_str());
}

// Returns one more than the largest number found after the prefix and a dot. With wire.001 and
// wire.007 present the answer is 8, so gaps are not filled; with no match it is 1. A directory
// that cannot be opened gives -1.
int ZES_get_next_id(const char* directory, const char* prefix) {
    DIR* d = opendir(directory);
    if (d == nullptr) {
        std::fprintf(stderr, "Unable to open %s.\n", directory);
        return -1;
    }
    size_t plen = std::strlen(prefix);
    long largest = 0;
    while (struct dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // name[plen] is read only once the prefix has matched, so it lies within the name.
        // Requiring the dot keeps wire2.005 from counting for the prefix wire.
        if (std::strncmp(name, prefix, plen) != 0 || name[plen] != '.')
            continue;
        const char* digits = name + plen + 1;
        // strtol would also accept blanks and a sign, so the first character must be a digit.
        if (!std::isdigit(static_cast<unsigned char>(*digits)))
            continue;
        // strtol sets errno on overflow but does not clear it on success, so an older error would
        // otherwise be taken for one of its own.
        errno = 0;
        char* end = nullptr;
        long n = std::strtol(digits, &end, 10);
        // Leaving out INT_MAX and above keeps largest + 1 within int.
        if (errno != 0 || n >= INT_MAX)
            continue;
        if (n > largest)
            largest = n;
    }
    closedir(d);
    return static_cast<int>(largest + 1);
}

// Returns 0 with *file null when no location is set, so a caller must test the file and not just
// the result. On -1 the path holds the directory or file that failed.
int INTERCEPT_open_io(FILE** file, unsigned short* flags, char* path, size_t path_size,
                      ZE_ERRLOG* log) {
    *file = nullptr;
    *flags = 0;
    if (path_size > 0)
        path[0] = '\0';
    IcSwitches sw;
    const char* loc = ZES_getenv("ZELINTERCEPTLOC");
    if (loc == nullptr)
        return 0;
    std::string location = loc;
    if (location.empty()) {
        ZES_print_zelerr(log, 0, "ZELINTERCEPTLOC not set.\n");
        return 0;
    }
    const char* modes = ZES_getenv("ZELINTERCEPT");
    // Without modes, reads, writes and commands are all logged, but neither time stamps nor
    // flushing are turned on.
    std::string m = (modes == nullptr || modes[0] == '\0') ? "RWC" : modes;
    unsigned short bits = 0;
    for (char c : m) {
        switch (c) {
        case 'C':
        case 'c':
            bits |= ZE_INTERCEPT_COMMAND;
            break;
        case 'R':
        case 'r':
            bits |= ZE_INTERCEPT_READ;
            break;
        case 'W':
        case 'w':
            bits |= ZE_INTERCEPT_WRITE;
            break;
        // This is the one letter whose case matters. If both are given the later one wins, so Tt
        // ends with the short stamp.
        case 'T':
            bits |= ZE_INTERCEPT_TIME;
            sw.long_time = true;
            break;
        case 't':
            bits |= ZE_INTERCEPT_TIME;
            sw.long_time = false;
            break;
        case 'F':
        case 'f':
            bits |= ZE_INTERCEPT_FLUSH;
            break;
        default:
            break;
        }
    }
    // Time and flush alone select nothing to log, so commands are added: tF ends up as commands
    // with short stamps and a flush after each entry.
    if ((bits & (ZE_INTERCEPT_READ | ZE_INTERCEPT_WRITE | ZE_INTERCEPT_COMMAND)) == 0)
        bits |= ZE_INTERCEPT_COMMAND;
    sw.time = (bits & ZE_INTERCEPT_TIME) != 0;
    sw.flush = (bits & ZE_INTERCEPT_FLUSH) != 0;

    char dir[1024], prefix[512];
    ZES_intercept_split_location(location.c_str(), dir, sizeof dir, prefix, sizeof prefix);
    if (!icIsDirectory(dir, log)) {
        std::snprintf(path, path_size, "%s", dir);
        return -1;
    }
    int n = ZES_get_next_id(dir, prefix);
    if (n < 0) {
        ZES_print_zelerr(log, 0, "Error in getting next intercept file extension.\n");
        std::snprintf(path, path_size, "%s", dir);
        return -1;
    }
    size_t dl = std::strlen(dir);
    // The number is padded to three digits but not limited to them: 8 becomes .008 and 1000
    // becomes .1000. The extra slash is left out for directories such as ./ that already end in
    // one.
    std::snprintf(path, path_size, "%s%s%s.%.3d", dir, (dl > 0 && dir[dl - 1] == '/') ? "" : "/",
                  prefix, n);
    // This mode creates the file if needed and appends otherwise, so existing content is not
    // truncated.
    FILE* f = std::fopen(path, "a+");
    if (f == nullptr) {
        std::perror("FOPEN INTERCEPT");
        ZES_print_zelerr(log, 0, "INTERCEPT FILE: %s\n", path);
        return -1;
    }
    std::string words;
    if (bits & ZE_INTERCEPT_COMMAND)
        words += "Command Name,";
    if (bits & ZE_INTERCEPT_READ)
        words += " Read,";
    if (bits & ZE_INTERCEPT_WRITE)
        words += " Write,";
    if (bits & ZE_INTERCEPT_TIME)
        words += " Time,";
    if (bits & ZE_INTERCEPT_FLUSH)
        words += " Flush,";
    // Each word brings its own comma, so the last one is dropped here.
    if (!words.empty())
        words.pop_back();
    std::time_t now = std::time(nullptr);
    char when[64];
    // ctime_r ends its text with a newline, which is why the format below has none between the
    // time and the dashes. The three bytes that open the header are the UTF-8 byte order mark, in
    // line with the UTF-8 that icNarrow produces.
    ctime_r(&now, when);
    std::fprintf(f, "\xEF\xBB\xBF\nFile:  %s\nMode:  %s\nTime:  %s%s\n\n", path, words.c_str(),
                 when, kIcDashes);
    if (sw.flush)
        std::fflush(f);
    {
        // The switches are stored before the file is handed to the caller, so the first entry
        // already finds them.
        std::lock_guard<std::mutex> lock(g_icMutex);
        icLogs()[f] = sw;
    }
    *file = f;
    *flags = bits;
    return 0;
}

void INTERCEPT_close_io(FILE** file) {
    if (file != nullptr && *file != nullptr) {
        {
            // The entry must go before fclose. Once the stream is closed, its address may be given
            // to a newly opened log, and a late erase would then remove that log's switches.
            std::lock_guard<std::mutex> lock(g_icMutex);
            icLogs().erase(*file);
        }
        std::fclose(*file);
        *file = nullptr;
    }
}

// Writes an optional tag, the text and a newline. With a direction but no text the line holds the
// tag alone; with neither, nothing is written and the result is 0.
int INTERCEPT_putstr(FILE* f, const char* text, const char* dir) {
    if (f == nullptr)
        return 0;
    bool has_dir = dir != nullptr && dir[0] != '\0';
    bool has_text = text != nullptr && text[0] != '\0';
    if (!has_dir && !has_text)
        return 0;
    // Written as it stands, whatever its length.
    int rc = 0;
    if (has_dir) {
        char tag[64];
        rc = std::fprintf(f, "%s ", icTag(f, dir, tag, sizeof tag));
    }
    if (has_text)
        rc = std::fprintf(f, "%s\n", text);
    else
        rc = std::fprintf(f, "\n");
    return icDone(f, rc);
}

// Starts an entry. It uses the f and dir of the function around it and declares tag_ and rc_
// there, so it can appear once per scope. The first %s of fmt takes the tag, and the other
// arguments follow it.
#define ZE_IC_TITLE(fmt, ...)                                                                      \
    char tag_[64];                                                                                 \
    int rc_ = std::fprintf(f, fmt, icTag(f, dir, tag_, sizeof tag_), ##__VA_ARGS__)

int INTERCEPT_command(FILE* f, LONG code, const char* dir) {
    char tag[64];
    std::fprintf(f, "========================================\n");
    int rc;
    // The upper bound belongs to ZEL_Command_names, which must have a name at each index from 0 to
    // 288. Growing the table means changing this number too.
    if (code >= 0 && code <= 288)
        rc = std::fprintf(f, "%s Command:      %s\n", icTag(f, dir, tag, sizeof tag),
                          ZEL_Command_names[code]);
    else
        rc = std::fprintf(f, "%s Command:      Invalid_Command_Code %d\n",
                          icTag(f, dir, tag, sizeof tag), static_cast<int>(code));
    return icDone(f, rc);
}

// The cast matches the value to the conversion whatever width LONG has; the other integer entries
// do the same.
int INTERCEPT_long(FILE* f, LONG v, const char* dir) {
    ZE_IC_TITLE("%s Long:         %ld\n", static_cast<long>(v));
    return icDone(f, rc_);
}
int INTERCEPT_ulong(FILE* f, ULONG v, const char* dir) {
    ZE_IC_TITLE("%s ULong:        %lu\n", static_cast<unsigned long>(v));
    return icDone(f, rc_);
}
int INTERCEPT_int64(FILE* f, ZE_INT64 v, const char* dir) {
    ZE_IC_TITLE("%s int64:        %lld\n", static_cast<long long>(v));
    return icDone(f, rc_);
}
int INTERCEPT_short(FILE* f, SHORT v, const char* dir) {
    ZE_IC_TITLE("%s Short:        %d\n", static_cast<int>(v));
    return icDone(f, rc_);
}
int INTERCEPT_float(FILE* f, FLOAT v, const char* dir) {
    ZE_IC_TITLE("%s Float:        %.6f\n", static_cast<double>(v));
    return icDone(f, rc_);
}
int INTERCEPT_lfloat(FILE* f, LFLOAT v, const char* dir) {
    ZE_IC_TITLE("%s LFloat:       %.12f\n", v);
    return icDone(f, rc_);
}
// The values follow the count on the same line, separated by commas. A null array prints the count
// and nothing more.
int INTERCEPT_short_array(FILE* f, SHORT count, const SHORT* v, const char* dir) {
    ZE_IC_TITLE("%s ShortArray:   [%d] ", static_cast<int>(count));
    for (SHORT i = 0; v != nullptr && i < count; ++i)
        rc_ = std::fprintf(f, i == 0 ? "%d" : ", %d", static_cast<int>(v[i]));
    rc_ = std::fprintf(f, "\n");
    return icDone(f, rc_);
}
// Here the title ends its own line, so the ids stand on the next one, which stays blank when there
// are none.
int INTERCEPT_fid_array(FILE* f, const LONG* v, LONG count, const char* dir) {
    ZE_IC_TITLE("%s FID array:    [%ld]\n", static_cast<long>(count));
    for (LONG i = 0; v != nullptr && i < count; ++i)
        rc_ = std::fprintf(f, i == 0 ? "%ld" : ", %ld", static_cast<long>(v[i]));
    rc_ = std::fprintf(f, "\n");
    return icDone(f, rc_);
}
int INTERCEPT_lfloat_array(FILE* f, const LFLOAT* v, LONG count, const char* dir) {
    ZE_IC_TITLE("%s LFLOAT array:    [%ld]\n", static_cast<long>(count));
    for (LONG i = 0; v != nullptr && i < count; ++i)
        rc_ = std::fprintf(f, i == 0 ? "%.12f" : ", %.12f", v[i]);
    rc_ = std::fprintf(f, "\n");
    return icDone(f, rc_);
}
int INTERCEPT_astring(FILE* f, const char* s, const char* dir) {
    ZE_IC_TITLE("%s String:       %s\n", s == nullptr ? "(null)" : s);
    return icDone(f, rc_);
}
int INTERCEPT_string(FILE* f, const WCHAR* s, const char* dir) {
    std::string t = icNarrow(s);
    ZE_IC_TITLE("%s NString:      %s\n", t.c_str());
    return icDone(f, rc_);
}
// Logs a UTF-16 text twice: as hex, then as readable text. The title gives the bytes shown and the
// bytes in all, so a text of 20 units reads [30/40]. A null text has length 0, so the hex loop
// does not touch it.
int INTERCEPT_nstring(FILE* f, const WCHAR* s, const char* dir) {
    size_t units = s == nullptr ? 0 : ZES_wstrlen(s);
    int bytes = static_cast<int>(2 * units);
    int shown = bytes < 30 ? bytes : 30;
    ZE_IC_TITLE("%s Nstring:      [%d/%d]\n", shown, bytes);
    std::fprintf(f, "\t\"");
    for (int i = 0; i < shown; ++i) {
        WCHAR u = s[i / 2];
        // The low byte of each unit comes first whatever the host's byte order: the letter A
        // prints as 4100.
        unsigned b = (i % 2 == 0) ? (u & 0xFF) : (u >> 8);
        std::fprintf(f, "%2.2X", b);
    }
    std::fprintf(f, shown < bytes ? "...\"\n" : "\"\n");
    std::string t = icNarrow(s);
    // The readable line is limited to 60 bytes of UTF-8, not 60 characters, and the dots mark that
    // more followed.
    bool cut = t.size() > 60;
    rc_ = std::fprintf(f, "\t\"%-*.*s%s\"\n", 0, 60, t.c_str(), cut ? "..." : "");
    return icDone(f, rc_);
}
int INTERCEPT_dynamic_astring(FILE* f, const char* s, const char* dir) {
    ZE_IC_TITLE("%s Dynamic_Str:  %s\n", s == nullptr ? "(null)" : s);
    return icDone(f, rc_);
}
int INTERCEPT_dynamic_string(FILE* f, const WCHAR* s, const char* dir) {
    std::string t = icNarrow(s);
    ZE_IC_TITLE("%s Dynamic_Str:  %s\n", t.c_str());
    return icDone(f, rc_);
}
int INTERCEPT_date(FILE* f, const struct tm* d, const char* dir) {
    char text[128] = "";
    if (d != nullptr) {
        // The copy lets tm_zone be cleared without changing the caller's date. A null date leaves
        // the text empty.
        struct tm copy = *d;
        copy.tm_zone = nullptr;
        std::strftime(text, sizeof text, "%c", &copy);
    }
    ZE_IC_TITLE("%s Date:         %s\n", text);
    return icDone(f, rc_);
}
int INTERCEPT_uuid(FILE* f, const WCHAR* s, const char* dir) {
    std::string t = icNarrow(s);
    ZE_IC_TITLE("%s UUID:        %s\n", t.c_str());
    return icDone(f, rc_);
}

// Prints the size and up to max bytes in hex. For 100 bytes and a max of 25 it shows [25/100], 50
// hex digits and then dots. The address printed is a constant 0, so logs of two runs do not differ
// by it.
void ZE_list_hex_buffer(FILE* f, const void* bytes, long count, long max, const char* indent) {
    if (bytes == nullptr) {
        std::fprintf(f, "%sBufferInfo:\t[%ld/%ld]\n", indent, 0L, count);
        std::fprintf(f, "%sBufferInHex:\t<null>\n", indent);
        return;
    }
    long shown = count < max ? count : max;
    std::fprintf(f, "%sBufferInfo:\t[%ld/%ld]  Address@%#x \n", indent, shown, count, 0u);
    std::fprintf(f, "%sBufferInHex:\t\"", indent);
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    for (long i = 0; i < shown; ++i)
        std::fprintf(f, "%2.2X", b[i]);
    std::fprintf(f, shown < count ? "...\"\n" : "\"\n");
}

int INTERCEPT_block(FILE* f, const void* b, LONG n, const char* dir) {
    ZE_IC_TITLE("%s Block:\n");
    ZE_list_hex_buffer(f, b, n, 25, "\t");
    // The hex dump returns nothing, so the result reported here is that of the title line.
    return icDone(f, rc_);
}
// Shares the 25-byte dump with plain blocks and adds whether this was the last segment, where any
// non-zero value counts as Yes.
int INTERCEPT_blob_seg(FILE* f, const void* b, LONG n, LONG last, const char* dir) {
    ZE_IC_TITLE("%s Blob_Segment:\n");
    ZE_list_hex_buffer(f, b, n, 25, "\t");
    rc_ = std::fprintf(f, "\tLast Seg.:\t%s\n", last ? "Yes" : "No");
    return icDone(f, rc_);
}
int INTERCEPT_blob_end(FILE* f, LONG total, LONG flush, const char* dir) {
    ZE_IC_TITLE("%s Blob End:     [%ld]\n", static_cast<long>(total));
    rc_ = std::fprintf(f, "\tFlush:\t%s\n", flush ? "Yes" : "No");
    return icDone(f, rc_);
}
int INTERCEPT_envp(FILE* f, const ZE_ENVELOPE* e, const char* dir) {
    ZE_IC_TITLE("%s Envelope:\n");
    if (e != nullptr)
        rc_ = std::fprintf(f, "\tMinX:\t%.12f\n\tMinY:\t%.12f\n\tMaxX:\t%.12f\n\tMaxY:\t%.12f\n",
                           e->minx, e->miny, e->maxx, e->maxy);
    return icDone(f, rc_);
}
int INTERCEPT_release(FILE* f, const ZE_RELEASEW* r, const char* dir) {
    ZE_IC_TITLE("%s Release:\n");
    if (r != nullptr) {
        // One unit more than the description gives room for a terminator, so a description that
        // fills its field completely still prints correctly.
        WCHAR desc[ZE_RELEASE_DESC_LEN + 1];
        std::memcpy(desc, r->desc, sizeof r->desc);
        desc[ZE_RELEASE_DESC_LEN] = 0;
        rc_ = std::fprintf(
            f, "\tMajor:\t%d\n\tMinor:\t%d\n\tBug:\t%d\n\tDesc:\t%s\n\tRelease:\t%d\n",
            static_cast<int>(r->major), static_cast<int>(r->minor), static_cast<int>(r->bug),
            icNarrow(desc).c_str(), static_cast<int>(r->release));
    }
    return icDone(f, rc_);
}
int INTERCEPT_construct(FILE* f, const ZE_SQL_CONSTRUCTW* c, const char* dir) {
    ZE_IC_TITLE("%s SQL Construct:\n");
    if (c != nullptr) {
        rc_ = std::fprintf(f, "\tNum Tables:\t%d\n", static_cast<int>(c->num_tables));
        // A null table array prints the number of tables without names, and a null where clause
        // shows as (null).
        for (LONG i = 0; c->tables != nullptr && i < c->num_tables; ++i)
            rc_ = std::fprintf(f, "\tTable[%d]:\t%s\n", static_cast<int>(i),
                               icNarrow(c->tables[i]).c_str());
        rc_ = std::fprintf(f, "\tWhere:\t%s\n", icNarrow(c->where).c_str());
    }
    return icDone(f, rc_);
}
int INTERCEPT_column_def(FILE* f, SHORT count, const ZE_COLUMN_DEFW* d, const char* dir) {
    ZE_IC_TITLE("%s Col_Defines:  [%d]\n", static_cast<int>(count));
    for (SHORT i = 0; d != nullptr && i < count; ++i) {
        // Column names get the same treatment as the release description: the fixed field is
        // copied and then terminated in the extra unit.
        WCHAR name[ZE_MAX_COLUMN_LEN + 1];
        std::memcpy(name, d[i].column_name, sizeof d[i].column_name);
        name[ZE_MAX_COLUMN_LEN] = 0;
        rc_ = std::fprintf(f, "\tColumn:\t%s\tType:\t%d\tSize:\t%d\n", icNarrow(name).c_str(),
                           static_cast<int>(d[i].zel_type), static_cast<int>(d[i].size));
    }
    return icDone(f, rc_);
}
// Uses the same title as the column definitions. The two can be told apart by their lines, which
// start with Type here and with Column there.
int INTERCEPT_input_desc(FILE* f, SHORT count, const ZE_INPUT_DESC* d, const char* dir) {
    ZE_IC_TITLE("%s Col_Defines:  [%d]\n", static_cast<int>(count));
    for (SHORT i = 0; d != nullptr && i < count; ++i)
        rc_ = std::fprintf(f, "\tType:\t%d\tLength:\t%d\n", static_cast<int>(d[i].zel_type),
                           static_cast<int>(d[i].length));
    return icDone(f, rc_);
}
// A negative count means that there is none to show, as in the keyset entries; 0 is a real count
// and prints as [0].
int INTERCEPT_record(FILE* f, const char* title, long count, const char* dir) {
    ZE_IC_TITLE("%s %s", title);
    if (count >= 0)
        rc_ = std::fprintf(f, "  [%ld]", count);
    rc_ = std::fprintf(f, "\n");
    return icDone(f, rc_);
}

int INTERCEPT_title(FILE* f, const char* dir, const char* title, long count) {
    char line[160];
    if (count >= 0)
        std::snprintf(line, sizeof line, title, static_cast<int>(count));
    else
        std::snprintf(line, sizeof line, "%s", title);
    ZE_IC_TITLE("%s %s\n", line);
    return icDone(f, rc_);
}
