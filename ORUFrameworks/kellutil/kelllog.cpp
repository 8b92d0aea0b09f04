/*
 * Turns log line templates into per-type templates, headers and file names, formats the moment of
 * a log line and ages old log files. A template is first scanned into its code letters; the XML
 * and CSV conversions and the CSV header work from that same list, so columns and names stay in
 * step. veloru_logSetType normalises the type in place, so it has to run before veloru_logHdrTlr,
 * which compares the name as it stands. Date formatting shares the two process-wide formats under
 * g_InitMutex and keeps a calendar per thread.
 */
#include "kelllog.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "COruLogFormat.h"
#include "COruUString.h"
#include "OruMutex.h"
#include "kellfilertns.h"
#include "kellinit.h"
#include "kellthread.h"

// Null until start-up creates it. While it is null and the caller passes no format of its own,
// veloru_getDateAndTime leaves its output strings as they were.
icu::DateFormat* g_pLogDateFormat = nullptr;
icu::DateFormat* g_pLogTimeFormat = nullptr;

// Has to contain %m and end in a finished code, the conditions veloru_logCheckTemplate tests
// before it falls back to this text.
const char* const ORU_LOG_DEFAULT_TEMPLATE = "[%d %t][%p %h %l] %m";

namespace {

const int kMaxGenerations = 99999;

// -1 means null-terminated. US_INV converts without a charset converter but covers just the
// invariant characters (letters, digits, some punctuation), so pass fixed literals and digits, not
// user text.
icu::UnicodeString inv(const char* text) {
    return icu::UnicodeString(text, -1, US_INV);
}

bool isDigit(UChar c) {
    return c >= u'0' && c <= u'9';
}

// The code characters of a template, in order, read as the template check
// reads them (digits and '-' skipped after '%'); an unfinished code ends it.
void templateCodes(const icu::UnicodeString& t, icu::UnicodeString& codes, bool& unfinished) {
    // "%-5d %m" yields "dm". "%d %-5" sets unfinished, with the d found before it still in the
    // list.
    codes.remove();
    unfinished = false;
    const int32_t n = t.length();
    for (int32_t i = 0; i < n; ++i) {
        if (t.charAt(i) != u'%')
            continue;
        int32_t j = i + 1;
        while (j < n && (isDigit(t.charAt(j)) || t.charAt(j) == u'-'))
            ++j;
        if (j >= n) {
            unfinished = true;
            return;
        }
        codes.append(t.charAt(j));
        // Scanning resumes after the code character, so in "%%m" the second '%' is itself the code
        // and the m is plain text.
        i = j;
    }
}

// withMessage is false for the types whose suffix places %m in the element body; otherwise the
// message would appear a second time as an attribute. Upper-case codes are not accepted.
bool isRegisterCode(UChar c, bool withMessage) {
    switch (c) {
    case u'd':
    case u'h':
    case u'l':
    case u'p':
    case u't':
        return true;
    case u'm':
        return withMessage;
    default:
        return false;
    }
}

// Kept register codes of the line template, in template order.
icu::UnicodeString keptCodes(const COruUString& lineTemplate, bool withMessage) {
    // The default template gives "dtphlm". Repeated codes stay repeated; literal text and codes
    // outside the register set drop out.
    icu::UnicodeString codes, kept;
    bool unfinished = false;
    templateCodes(lineTemplate, codes, unfinished);
    for (int32_t i = 0; i < codes.length(); ++i) {
        if (isRegisterCode(codes.charAt(i), withMessage))
            kept.append(codes.charAt(i));
    }
    return kept;
}

// Valid for 'a' to 'z', which holds here because isRegisterCode lets nothing else through: 'd' is
// 100 - 97 + 65 = 68, 'D'.
UChar upperCode(UChar c) {
    return static_cast<UChar>(c - u'a' + u'A');
}

// prefix, then per kept code k the piece with K/k substituted, then suffix.
void convertTemplate(const COruUString& lineTemplate, COruUString& typeTemplate, const char* prefix,
                     const char16_t* piece, bool withMessage, const char* suffix) {
    // Collected before typeTemplate is cleared, so one string may be passed as both templates.
    // With the xml2 arguments, "%d %m" ends as "%x%f%q<LINE %D=%d %M=%m />".
    icu::UnicodeString kept = keptCodes(lineTemplate, withMessage);
    typeTemplate.remove();
    typeTemplate.append(inv(prefix));
    for (int32_t i = 0; i < kept.length(); ++i) {
        UChar k = kept.charAt(i);
        // Every K or k in the piece is a placeholder, so a piece cannot carry these letters as
        // plain text.
        for (const char16_t* p = piece; *p; ++p) {
            if (*p == u'K')
                typeTemplate.append(upperCode(k));
            else if (*p == u'k')
                typeTemplate.append(k);
            else
                typeTemplate.append(static_cast<UChar>(*p));
        }
    }
    typeTemplate.append(inv(suffix));
}

typedef void (*SetTypeFn)(COruUString&, COruUString&, COruUString&);

struct LogTypeEntry {
    const char* name;
    SetTypeFn fn;
};

// Names are lower case because veloru_logSetType lower-cases the type before comparing. The null
// row ends the search loop. A new type that needs a header or trailer also needs a row in
// logHdrTlrsTbl.
const LogTypeEntry logTypesTbl[] = {
    {"xml", veloru_logSetType_xml1},
    {"xml1", veloru_logSetType_xml1},
    {"xml2", veloru_logSetType_xml2},
    {"xml3", veloru_logSetType_xml3},
    {"xml4", veloru_logSetType_xml4},
    {"csv", veloru_logSetType_csv},
    {nullptr, nullptr},
};

typedef void (*HdrTlrFn)(COruUString&, COruUString&, COruUString&);

void hdrTlrXml(COruUString& lineTemplate, COruUString& header, COruUString& trailer) {
    header = "<LOG>";
    trailer = "</LOG>";
}

void hdrTlrCsv(COruUString& lineTemplate, COruUString& header, COruUString& trailer) {
    // Uses the same kept codes as veloru_logSetType_csv, so names line up with columns: the
    // default template gives "date,time,pid,tid,msglevel,text". Names are appended, so header
    // should come in empty; trailer is not touched.
    icu::UnicodeString kept = keptCodes(lineTemplate, true);
    for (int32_t i = 0; i < kept.length(); ++i) {
        if (i > 0)
            header.append(static_cast<UChar>(u','));
        header.append(inv(logTknToName(kept.charAt(i), false)));
    }
}

struct LogHdrTlrEntry {
    const char* name;
    HdrTlrFn fn;
};

const LogHdrTlrEntry logHdrTlrsTbl[] = {
    {"xml", hdrTlrXml},  {"xml1", hdrTlrXml}, {"xml2", hdrTlrXml}, {"xml3", hdrTlrXml},
    {"xml4", hdrTlrXml}, {"csv", hdrTlrCsv},  {nullptr, nullptr},
};

// "-%d" padded to the digits of count, at most four.
void generationName(COruUString& out, const COruUString& base, const COruUString& extension,
                    int count, int n) {
    // The width follows count, not n: generation 3 is "-03" with count 12 but "-3" with count 9.
    // Moving count across 10, 100 or 1000 therefore changes the names, and files aged under the
    // old width are no longer found.
    const char* fmt = count >= 1000  ? "-%04d"
                      : count >= 100 ? "-%03d"
                      : count >= 10  ? "-%02d"
                                     : "-%d";
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, fmt, n);
    out = base;
    out.append(inv(suffix));
    if (!extension.isEmpty())
        veloru_setFilenameExtension(out, extension);
}

// One calendar per thread (building one loads the time zone, which costs more
// than formatting the line); it follows a change of the default time zone.
icu::GregorianCalendar* threadCalendar() {
    thread_local std::unique_ptr<icu::GregorianCalendar> calendar;
    thread_local std::unique_ptr<icu::TimeZone> zone;
    std::unique_ptr<icu::TimeZone> current(icu::TimeZone::createDefault());
    if (!current)
        return nullptr;
    if (!calendar || !zone || *zone != *current) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::GregorianCalendar> fresh(new icu::GregorianCalendar(*current, status));
        if (U_FAILURE(status))
            return nullptr;
        // Calendar and zone are replaced together, after the new calendar was built without error;
        // a failure keeps the old pair and the next call tries again. The thread keeps ownership
        // of the returned pointer, so callers must not delete it.
        calendar = std::move(fresh);
        zone = std::move(current);
    }
    return calendar.get();
}

} // namespace

// Compares whole values, not bits, so a combination such as 1 | 2 = 3 gives "UNKNOWN".
const char* veloru_logLevelName(int level) {
    switch (level) {
    case 0:
        return "INIT";
    case 1:
        return "ERROR";
    case 2:
        return "WARNING";
    case 4:
        return "STAT1";
    case 8:
        return "STAT2";
    case 16:
        return "INFO1";
    case 32:
        return "INFO2";
    case 64:
        return "INFO3";
    default:
        return "UNKNOWN";
    }
}

const char* logTknToName(int c, bool upper) {
    switch (c) {
    case 'd':
    case 'D':
        return upper ? "DATE" : "date";
    case 't':
    case 'T':
        return upper ? "TIME" : "time";
    case 'p':
    case 'P':
        return upper ? "PID" : "pid";
    case 'h':
    case 'H':
        return upper ? "TID" : "tid";
    case 'l':
    case 'L':
        return upper ? "MSGLEVEL" : "msglevel";
    case 'm':
    case 'M':
        return upper ? "TEXT" : "text";
    default:
        return "?";
    }
}

void veloru_getDateAndTime(DateTime* dateTime) {
    if (!dateTime)
        return;
    struct timeval now;
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm local;
    localtime_r(&seconds, &local);
    dateTime->year = local.tm_year + 1900;
    // Stays zero-based because the ICU calendar that later receives it also counts months from 0.
    dateTime->month = local.tm_mon;
    dateTime->day = local.tm_mday;
    dateTime->hour = local.tm_hour;
    dateTime->minute = local.tm_min;
    dateTime->second = local.tm_sec;
    // Rounds down: 123999 microseconds become 123.
    dateTime->millisecond = static_cast<int32_t>(now.tv_usec / 1000);
}

void veloru_getDateAndTime(COruUString& date, COruUString& time, const DateTime* dateTime,
                           void* dateFormat, void* timeFormat) {
    // The process-wide formats may be replaced by OruFrameworksSetDateTimeFmt
    // on another thread: use them under the start-up lock.
    const bool useGlobal = !dateFormat || !timeFormat;
    // One missing format is enough to need the lock, since that one is read from the globals. With
    // both supplied the call runs without it.
    OruMutex* lock = useGlobal ? g_InitMutex : nullptr;
    if (lock)
        lock->lock();
    auto* df = static_cast<icu::DateFormat*>(dateFormat ? dateFormat : g_pLogDateFormat);
    auto* tf = static_cast<icu::DateFormat*>(timeFormat ? timeFormat : g_pLogTimeFormat);
    if (df && tf) {
        DateTime now;
        // dateTime then points at the local variable, which has to live until the calendar has
        // read it.
        if (!dateTime) {
            veloru_getDateAndTime(&now);
            dateTime = &now;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar* calendar = threadCalendar();
        if (calendar) {
            // The calendar is reused from line to line, so fields left by the previous moment are
            // wiped before the new ones are set.
            calendar->clear();
            calendar->set(dateTime->year, dateTime->month, dateTime->day, dateTime->hour,
                          dateTime->minute, dateTime->second);
            calendar->set(UCAL_MILLISECOND, dateTime->millisecond);
            UDate instant = calendar->getTime(status);
            if (U_SUCCESS(status)) {
                // Cleared once the instant is known to be good, so a failed conversion keeps the
                // old text. Clearing is needed because DateFormat::format appends.
                date.remove();
                time.remove();
                df->format(instant, date);
                tf->format(instant, time);
            }
        }
    }
    // The paths above fall through to here; an early return inside the block would leave the
    // start-up lock held.
    if (lock)
        lock->unlock();
}

void veloru_logFormatLine(COruUString& line, int level, COruUString& lineTemplate,
                          const COruUString& message, DateTime* when, void* dateFormat,
                          void* timeFormat) {
    COruLogFormat format(level, when, dateFormat, timeFormat);
    format.fill(line, lineTemplate, message);
}

void veloru_logCheckTemplate(COruUString& lineTemplate) {
    lineTemplate.trim();
    bool keep = false;
    if (!lineTemplate.isEmpty()) {
        icu::UnicodeString codes;
        bool unfinished = false;
        templateCodes(lineTemplate, codes, unfinished);
        // "%d %t" is replaced for lack of an m code, "%m %-" for its unfinished end, and "%%m"
        // because its m is plain text.
        keep = !unfinished && codes.indexOf(static_cast<UChar>(u'm')) >= 0;
    }
    if (!keep)
        lineTemplate = ORU_LOG_DEFAULT_TEMPLATE;
}

void veloru_logSetType_xml1(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension) {
    // "%d %m" becomes "%x%f%u<LINE> <%D>%d</%D> <%M>%m</%M> </LINE>".
    convertTemplate(lineTemplate, typeTemplate, "%x%f%u<LINE>", u" <%K>%k</%K>", true, " </LINE>");
    extension = "xml";
}

void veloru_logSetType_xml2(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension) {
    convertTemplate(lineTemplate, typeTemplate, "%x%f%q<LINE", u" %K=%k", true, " />");
    extension = "xml";
}

void veloru_logSetType_xml3(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension) {
    // The message goes into the element body, so "%d %m" becomes "%x%f%y<LINE %D=%d>%m</LINE>".
    convertTemplate(lineTemplate, typeTemplate, "%x%f%y<LINE", u" %K=%k", false, ">%m</LINE>");
    extension = "xml";
}

void veloru_logSetType_xml4(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension) {
    convertTemplate(lineTemplate, typeTemplate, "%x%f%y<LINE", u" %K=%k", false,
                    "><TEXT>%m</TEXT></LINE>");
    extension = "xml";
}

void veloru_logSetType_csv(COruUString& lineTemplate, COruUString& typeTemplate,
                           COruUString& extension) {
    // "%d %m" becomes "%c%f%q%d,%m". The extension is left alone here; veloru_logSetType has
    // already set it to "csv".
    icu::UnicodeString kept = keptCodes(lineTemplate, true);
    typeTemplate = "%c%f%q";
    for (int32_t i = 0; i < kept.length(); ++i) {
        if (i > 0)
            typeTemplate.append(static_cast<UChar>(u','));
        typeTemplate.append(static_cast<UChar>(u'%'));
        typeTemplate.append(kept.charAt(i));
    }
}

void veloru_logSetType(COruUString& type, COruUString& lineTemplate, COruUString& typeTemplate,
                       COruUString& extension) {
    type.trim();
    type.toLower();
    // These two assignments are the result for an unknown type, which falls through the loop
    // below. A matching table function overwrites them as it needs.
    typeTemplate = lineTemplate;
    extension = type;
    if (type.isEmpty()) {
        extension = "log";
        return;
    }
    for (const LogTypeEntry* e = logTypesTbl; e->name; ++e) {
        if (type == inv(e->name)) {
            e->fn(lineTemplate, typeTemplate, extension);
            return;
        }
    }
}

void veloru_logHdrTlr(COruUString& type, COruUString& lineTemplate, COruUString& header,
                      COruUString& trailer) {
    // Does no trimming or lower-casing, so "XML" finds nothing. An empty or unlisted type leaves
    // header and trailer as passed in.
    for (const LogHdrTlrEntry* e = logHdrTlrsTbl; e->name; ++e) {
        if (type == inv(e->name)) {
            e->fn(lineTemplate, header, trailer);
            return;
        }
    }
}

void veloru_logFilename(COruUString& name, COruUString& extension, bool addComputerName,
                        bool addProcessId) {
    // Host comes before process: "trace" on host h1 in process 42 becomes "trace_h1_42" before the
    // extension is set.
    if (addComputerName) {
        COruUString host;
        getCompName(host);
        name.append(static_cast<UChar>(u'_'));
        name.append(host);
    }
    if (addProcessId) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "_%d", getProcessID());
        name.append(inv(buf));
    }
    veloru_setFilenameExtension(name, extension);
}

int veloru_ageFiles(COruUString& path, COruUString& extension, int count) {
    if (count < 1 || !veloru_fileExists(path))
        return 0;
    // Each generation costs two file-system calls: a count from a
    // configuration file must not keep the caller busy for hours.
    if (count > kMaxGenerations)
        count = kMaxGenerations;
    COruUString base(path);
    // The number belongs between name and extension, so the extension comes off here and
    // generationName puts it back.
    if (!extension.isEmpty())
        veloru_clrFilenameExtension(base);
    int renamed = 0;
    COruUString older, newer;
    // Runs from the oldest generation down, so a file moves into a slot that is already vacated.
    // With count 3 the former 3 is deleted, then 2 goes to 3, 1 to 2, and after the loop path to
    // 1. A missing generation fails to rename and is not counted.
    for (int n = count - 1; n >= 1; --n) {
        generationName(newer, base, extension, count, n);
        generationName(older, base, extension, count, n + 1);
        veloru_deleteFile(older);
        if (veloru_renameFile(newer, older) == 0)
            ++renamed;
    }
    generationName(older, base, extension, count, 1);
    veloru_deleteFile(older);
    if (veloru_renameFile(path, older) == 0)
        ++renamed;
    return renamed;
}
