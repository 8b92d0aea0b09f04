// libFuzzer harness: any text given to the date converter is read without a
// fault; a date it accepts lies in the calendar's ranges, and a clause
// without escapes comes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "COruUString.h"
#include "OruDateConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int kind = static_cast<int>(data[0] % 8) - 1;
    COruUString text(icu::UnicodeString::fromUTF8(
        icu::StringPiece(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1))));

    OruDateConverter parser;
    if (parser.parseDate(text)) {
        if (parser.getYear() < 1 || parser.getYear() > 9999 || parser.getMonth() < 1 ||
            parser.getMonth() > 12 || parser.getDay() < 1 || parser.getDay() > 31 ||
            parser.getHours() < 0 || parser.getHours() > 23 || parser.getMinutes() < 0 ||
            parser.getMinutes() > 59 || parser.getSeconds() < 0 || parser.getSeconds() > 59)
            std::abort();
    }

    OruDateConverter converter;
    COruUString out;
    if (converter.convert(out, text, kind) && text.indexOf(u'{') < 0 && out != text)
        std::abort();
    return 0;
}
