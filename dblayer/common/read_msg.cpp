// The catalogue of localized engine messages.
#include "read_msg.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/ures.h>

#include "zelerrlog.h"
#include "zelerror.h"

namespace {

// Loads localized messages from ICU resource bundles into one block of converted text, with two
// pointer tables into it, and looks single messages up by code. Loading builds everything in local
// containers first and copies it to malloc memory at the end, so a failed load leaves the
// catalogue empty. The catalogue owns the three allocations until it is freed or loaded again.
// Lookups only read it and depend on the extra end pointer that closes each table.
const char kRmBundle[] = "zelora";

struct RmBundleCloser {
    void operator()(UResourceBundle* b) const { ures_close(b); }
};
using RmBundle = std::unique_ptr<UResourceBundle, RmBundleCloser>;

struct RmConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using RmConverter = std::unique_ptr<UConverter, RmConverterCloser>;

// The locales to look in, most specific first: "de_AT", "de", "root".
std::vector<std::string> rmLocaleChain(const char* language) {
    std::vector<std::string> chain;
    std::string l = language != nullptr ? language : "";
    // Encoding and modifier go first: "de_AT.UTF-8@euro" becomes "de_AT", which then yields
    // "de_AT", "de", "root". A null or empty language yields "root" alone.
    const size_t dot = l.find_first_of(".@");
    if (dot != std::string::npos)
        l.resize(dot);
    while (!l.empty()) {
        chain.push_back(l);
        const size_t cut = l.rfind('_');
        if (cut == std::string::npos)
            break;
        l.resize(cut);
    }
    chain.push_back("root");
    return chain;
}

// The named array from the first locale of the chain that has it.
RmBundle rmFindArray(const std::vector<RmBundle>& bundles, const char* key) {
    // The array is taken whole from one locale; entries are not merged across locales. Errors and
    // warnings are searched separately, so they may come from different ones.
    for (const RmBundle& b : bundles) {
        UErrorCode err = U_ZERO_ERROR;
        UResourceBundle* array = ures_getByKey(b.get(), key, nullptr, &err);
        if (U_SUCCESS(err) && ures_getType(array) == URES_ARRAY)
            return RmBundle(array);
        ures_close(array);
    }
    return nullptr;
}

// Appends every string of the array, converted, each with a line feed (line
// feeds inside a message become blanks); the offsets of the starts go to
// `starts`. false when a message cannot be converted.
bool rmAppendArray(UResourceBundle* array, UConverter* cnv, std::string& text,
                   std::vector<size_t>& starts) {
    const int32_t n = ures_getSize(array);
    for (int32_t i = 0; i < n; ++i) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t length = 0;
        const UChar* s = ures_getStringByIndex(array, i, &length, &err);
        if (U_FAILURE(err))
            return false;
        // Offsets are kept rather than pointers, because the string may move as it grows.
        starts.push_back(text.size());
        // The ICU macro gives an upper bound, (length + 10) times the longest character, so
        // conversion fits in one call; the extra byte leaves room for the terminator.
        std::string bytes(
            static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(length, ucnv_getMaxCharSize(cnv))) +
                1,
            '\0');
        err = U_ZERO_ERROR;
        const int32_t got =
            ucnv_fromUChars(cnv, &bytes[0], static_cast<int32_t>(bytes.size()), s, length, &err);
        if (U_FAILURE(err))
            return false;
        bytes.resize(static_cast<size_t>(got));
        // A line feed marks the end of a message in the joined text, so none may remain inside
        // one.
        for (char& c : bytes)
            if (c == '\n' || c == '\r')
                c = ' ';
        text += bytes;
        text += '\n';
    }
    return true;
}

} // namespace

void free_message(ZE_MSGCAT* catalogue) {
    if (catalogue == nullptr)
        return;
    std::free(catalogue->text);
    std::free(catalogue->errors);
    std::free(catalogue->warnings);
    // Clearing pointers and counts makes a second call harmless and lets lookups recognize an
    // empty catalogue.
    std::memset(catalogue, 0, sizeof *catalogue);
}

int read_message(const char* home, const char* language, const char* directory,
                 ZE_MSGCAT* catalogue, ZE_ERRLOG* error_log) {
    if (catalogue == nullptr)
        return ZE_INVALID_POINTER;
    // The old contents are released before anything is checked, so the caller must pass a
    // catalogue that is zeroed or was loaded earlier; stray pointers would be freed here.
    free_message(catalogue);
    char path[ZE_MSGCAT_PATH_LEN];
    const int n = std::snprintf(path, sizeof path, "%s%cres%c%s%c", home != nullptr ? home : "",
                                '/', '/', kRmBundle, '/');
    struct stat info;
    // A result of at least the buffer size means the path was cut short, and it is rejected before
    // stat sees it. A null home was formatted as an empty string only so that the log line has a
    // path to print.
    if (home == nullptr || n < 0 || static_cast<size_t>(n) >= sizeof path ||
        stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
        ZES_print_zelerr(error_log, 0, "Error getting file information %s\n", path);
        return ZE_NO_LOCALIZED_MESSAGES;
    }

    std::vector<RmBundle> bundles;
    // ures_openDirect does no locale fallback of its own, so each locale of the chain is opened
    // here, and those without a bundle are skipped.
    for (const std::string& locale : rmLocaleChain(language)) {
        UErrorCode err = U_ZERO_ERROR;
        UResourceBundle* b = ures_openDirect(path, locale.c_str(), &err);
        if (U_SUCCESS(err))
            bundles.emplace_back(b);
        else
            ures_close(b);
    }
    RmBundle errors = rmFindArray(bundles, "errors");
    RmBundle warnings = rmFindArray(bundles, "warnings");
    // Both arrays are required; with one missing the whole load fails.
    if (!errors || !warnings) {
        ZES_print_zelerr(error_log, 0, "Error opening file %s\n", path);
        return ZE_NO_LOCALIZED_MESSAGES;
    }

    // Despite its name, this parameter selects the code page of the converted text; null, empty
    // and "none" mean UTF-8.
    const char* code_page =
        directory == nullptr || directory[0] == '\0' || std::strcmp(directory, "none") == 0
            ? "UTF-8"
            : directory;
    UErrorCode err = U_ZERO_ERROR;
    RmConverter cnv(ucnv_open(code_page, &err));
    if (U_FAILURE(err) || !cnv) {
        ZES_print_zelerr(error_log, 0, "error reading file %s\n", path);
        return ZE_NO_LOCALIZED_MESSAGES;
    }
    // A character the code page lacks becomes a question mark.
    ucnv_setSubstChars(cnv.get(), "?", 1, &err);
    // Errors and warnings share this text, errors first, which the end pointer of the error table
    // relies on.
    std::string text;
    std::vector<size_t> error_starts, warning_starts;
    if (!rmAppendArray(errors.get(), cnv.get(), text, error_starts) ||
        !rmAppendArray(warnings.get(), cnv.get(), text, warning_starts)) {
        ZES_print_zelerr(error_log, 0, "error reading file %s\n", path);
        return ZE_NO_LOCALIZED_MESSAGES;
    }

    catalogue->text = static_cast<char*>(std::malloc(text.size() + 1));
    catalogue->errors = static_cast<char**>(std::malloc(sizeof(char*) * (error_starts.size() + 1)));
    catalogue->warnings =
        static_cast<char**>(std::malloc(sizeof(char*) * (warning_starts.size() + 1)));
    // Whichever allocations succeeded are released together, as free accepts null for the others.
    if (catalogue->text == nullptr || catalogue->errors == nullptr ||
        catalogue->warnings == nullptr) {
        free_message(catalogue);
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(catalogue->text, text.c_str(), text.size() + 1);
    for (size_t i = 0; i < error_starts.size(); ++i)
        catalogue->errors[i] = catalogue->text + error_starts[i];
    // The extra entry marks where the last error ends. With errors starting at 0, 10 and 25 and
    // warnings at 40, errors[3] points to offset 40.
    catalogue->errors[error_starts.size()] =
        catalogue->text + (warning_starts.empty() ? text.size() : warning_starts[0]);
    for (size_t i = 0; i < warning_starts.size(); ++i)
        catalogue->warnings[i] = catalogue->text + warning_starts[i];
    catalogue->warnings[warning_starts.size()] = catalogue->text + text.size();
    catalogue->error_count = static_cast<int>(error_starts.size());
    catalogue->warning_count = static_cast<int>(warning_starts.size());
    return 0;
}

int ZES_msgcat_message(const ZE_MSGCAT* catalogue, int code, char* out, size_t room) {
    // The output is emptied first, so a failed lookup leaves an empty string where there is room
    // for one.
    if (out != nullptr && room > 0)
        out[0] = '\0';
    if (catalogue == nullptr || catalogue->text == nullptr || out == nullptr || room == 0)
        return ZE_NO_LOCALIZED_MESSAGES;
    char* const* list = nullptr;
    int index = 0;
    // Codes count downwards from zero: -345 reads errors[345]. At ZE_WARNING_FIRST the warning
    // table takes over with index 0, and the next lower code has index 1. Positive codes and those
    // beyond a table's count have no message.
    if (code <= 0 && code > ZE_WARNING_FIRST && -code < catalogue->error_count) {
        list = catalogue->errors;
        index = -code;
    } else if (code <= ZE_WARNING_FIRST && ZE_WARNING_FIRST - code < catalogue->warning_count) {
        list = catalogue->warnings;
        index = ZE_WARNING_FIRST - code;
    } else {
        return ZE_NO_LOCALIZED_MESSAGES;
    }
    size_t used = 0;
    // The next entry bounds the scan, which also works for the last message thanks to the extra
    // pointer.
    for (const char* p = list[index]; p < list[index + 1] && *p != '\0'; ++p) {
        if (*p == '\n') {
            if (p + 1 < list[index + 1] && p[1] == '+') {
                ++p;
                continue;
            }
            break;
        }
        // One byte is kept for the terminator; the excess is dropped and the call still returns 0.
        // With room 4, "abcdef" gives "abc".
        if (used + 1 < room)
            out[used++] = *p;
    }
    out[used] = '\0';
    return 0;
}
