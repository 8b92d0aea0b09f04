/*
 * Turns messages into log lines on standard output. sendMsg and sendWarning pass levels 1 and 2 to
 * the catalogue form of printMsg, which joins the key and the formatted arguments and hands the
 * text to the plain form; there veloru_logFormatLine lays out the line and writeLine prints it.
 * getMsg returns its text instead of printing. No state is kept between calls, and the bundle name
 * is passed along but not read.
 */
#include "COruErrorHandlerImpl.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unicode/msgfmt.h>

#include "COruUString.h"
#include "kelllog.h"

namespace {

// The text in the default code page, written with its line end in one call.
void writeLine(const COruUString& line) {
    std::string out;
    if (!line.isEmpty()) {
        // The buffer is owned here and freed with delete[]; when it is null, just the line end is
        // written.
        std::unique_ptr<char[]> narrow(line.getCharBuffer_internal(nullptr, 0));
        if (narrow)
            out = narrow.get();
    }
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

} // namespace

void COruErrorHandlerImpl::printMsg(int level, const COruUString& text) {
    COruUString line;
    COruUString lineTemplate;
    veloru_logFormatLine(line, level, lineTemplate, text, nullptr, nullptr, nullptr);
    writeLine(line);
}

void COruErrorHandlerImpl::printMsg(int level, const char* bundle, const char* key,
                                    Formattable* first, Formattable* second, Formattable* third) {
    COruUString text(key ? key : "", static_cast<const char*>(nullptr));
    COruUString params;
    // The arguments follow the key directly; getMsg puts a space between them.
    if (formatParameters(params, first, second, third))
        text.append(params);
    printMsg(level, text);
}

void COruErrorHandlerImpl::sendMsg(const char* bundle, const char* key, Formattable* first,
                                   Formattable* second, Formattable* third) {
    printMsg(1, bundle, key, first, second, third);
}

void COruErrorHandlerImpl::sendWarning(const char* bundle, const char* key, Formattable* first,
                                       Formattable* second, Formattable* third) {
    printMsg(2, bundle, key, first, second, third);
}

int COruErrorHandlerImpl::getMsg(COruUString& text, const char* bundle, const char* key,
                                 Formattable* first, Formattable* second, Formattable* third) {
    text = key ? key : "";
    COruUString params;
    if (formatParameters(params, first, second, third)) {
        text.append(static_cast<UChar>(u' '));
        text.append(params);
    }
    return 1;
}

bool COruErrorHandlerImpl::formatParameters(COruUString& out, Formattable* first,
                                            Formattable* second, Formattable* third) {
    out.remove();
    if (!first && !second && !third)
        return false;
    Formattable slots[3];
    if (first)
        slots[0] = *first;
    if (second)
        slots[1] = *second;
    if (third)
        slots[2] = *third;
    // The last non-null argument decides the pattern. A null before it keeps its default
    // Formattable, the number 0, so with only second = 7 the result is "0 7".
    int n = third ? 3 : second ? 2 : 1;
    static const char* const patterns[] = {"{0}", "{0} {1}", "{0} {1} {2}"};
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(patterns[n - 1], -1, US_INV), status);
    // True means that an argument was given; out is still empty when formatting fails.
    if (U_FAILURE(status))
        return true;
    icu::FieldPosition pos;
    icu::UnicodeString result;
    format.format(slots, n, result, pos, status);
    if (U_SUCCESS(status))
        out.append(result);
    return true;
}
