#pragma once

// Log lines: the line template language, the dates and times of log lines,
// structured log types (XML, CSV) and the naming and ageing of log files.

#include <cstdint>

#include <unicode/utypes.h>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

class COruUString;

// A broken-down local moment.
struct DateTime {
    int32_t year;  // four digits
    int32_t month; // 0 = January
    int32_t day;   // 1 - 31
    int32_t hour;  // 0 - 23
    int32_t minute;
    int32_t second;
    int32_t millisecond;
};

// The date and time formats of log lines; created, replaced and deleted by
// the framework start-up (OruFrameworksInit, OruFrameworksSetDateTimeFmt,
// OruFrameworksFree) under its lock.
extern icu::DateFormat* g_pLogDateFormat;
extern icu::DateFormat* g_pLogTimeFormat;

// "[%d %t][%p %h %l] %m"
extern const char* const ORU_LOG_DEFAULT_TEMPLATE;

// The name of a log level: "INIT", "ERROR", ... "UNKNOWN" for other values.
const char* veloru_logLevelName(int level);

// Fills dateTime with the current local time; null does nothing.
void veloru_getDateAndTime(DateTime* dateTime);
// Formats a moment (null: now) with the given ICU date formats (null: the log
// formats) into date and time; nothing when a format is missing.
void veloru_getDateAndTime(COruUString& date, COruUString& time, const DateTime* dateTime,
                           void* dateFormat, void* timeFormat);

// Expands the line template (empty: the default) for one message into line.
void veloru_logFormatLine(COruUString& line, int level, COruUString& lineTemplate,
                          const COruUString& message, DateTime* when, void* dateFormat,
                          void* timeFormat);

// Trims the template and replaces it by the default when it is empty, has no
// %m code or ends in an unfinished code.
void veloru_logCheckTemplate(COruUString& lineTemplate);

// Derives the line template and file extension of a log type ("xml", "xml1" to
// "xml4", "csv"; empty: extension "log"; other: template unchanged, extension
// the type). The type is trimmed and lower-cased in place.
void veloru_logSetType(COruUString& type, COruUString& lineTemplate, COruUString& typeTemplate,
                       COruUString& extension);
// The first and last line of a log file of the type (exact name).
void veloru_logHdrTlr(COruUString& type, COruUString& lineTemplate, COruUString& header,
                      COruUString& trailer);
// Appends "_<host>", "_<pid>" and ".<extension>" as asked.
void veloru_logFilename(COruUString& name, COruUString& extension, bool addComputerName,
                        bool addProcessId);
// Shifts path to generation 1, 1 to 2 ... count-1 to count; the number of
// renames that worked (0 when count < 1 or path does not exist). Counts
// above 99999 are taken as 99999.
int veloru_ageFiles(COruUString& path, COruUString& extension, int count);
// "date", "time", "pid", "tid", "msglevel", "text" (upper case when asked) for
// either case of d, t, p, h, l, m; "?" otherwise.
const char* logTknToName(int codeCharacter, bool upper);

// Template conversions of the log types.
void veloru_logSetType_xml1(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension);
void veloru_logSetType_xml2(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension);
void veloru_logSetType_xml3(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension);
void veloru_logSetType_xml4(COruUString& lineTemplate, COruUString& typeTemplate,
                            COruUString& extension);
void veloru_logSetType_csv(COruUString& lineTemplate, COruUString& typeTemplate,
                           COruUString& extension);
