// Outside text through the string conversions, splitting and escaping.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "COruString.h"
#include "COruStringArray.h"
#include "COruUString.h"
#include "COruUStringArray.h"

namespace {

// The text with every character XML cannot carry (a control character but
// tab, line feed and carriage return, an unpaired surrogate, U+FFFE, U+FFFF)
// replaced by U+FFFD, written out here apart from the code under test.
COruUString xmlCarried(const COruUString& s) {
    COruUString out(s);
    const int32_t n = out.length();
    for (int32_t i = 0; i < n; ++i) {
        const UChar c = out.charAt(i);
        const bool lead = c >= 0xD800 && c <= 0xDBFF;
        const bool trail = c >= 0xDC00 && c <= 0xDFFF;
        if (lead && i + 1 < n && out.charAt(i + 1) >= 0xDC00 && out.charAt(i + 1) <= 0xDFFF) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D;
        if (control || lead || trail || c == 0xFFFE || c == 0xFFFF)
            out.setCharAt(i, 0xFFFD);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static const char* const codepages[] = {"UTF-8",       "ISO-8859-1", "GB18030",
                                            "ISO-2022-JP", "Shift_JIS",  nullptr};
    const char* cp = codepages[data[0] % (sizeof codepages / sizeof *codepages)];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int n = static_cast<int>(size - 1);

    COruUString s(text, n, cp);
    char* narrow = s.getCharBuffer(cp, data[0] >> 4);
    if (!narrow)
        std::abort();
    s.releaseCharBuffer();
    narrow = s.getUTF8EncodedBuffer();
    COruUString back;
    back.setUTF8String(narrow, static_cast<int>(std::strlen(narrow)));
    s.releaseCharBuffer();

    COruUString u8;
    if (n > 0) // a length below 1 means a terminated text
        u8.setUTF8String(text, n);

    COruUStringArray pieces;
    s.parse(u',', pieces);
    s.parse(COruUString(u" ;,"), pieces);
    for (int i = 0; i < pieces.getCount(); ++i)
        (void)pieces.find(pieces[i]);

    // Escaping is undone exactly, but for the characters XML cannot carry,
    // which Escape turns into U+FFFD (COruUString.h).
    COruUString esc(s);
    esc.Escape();
    esc.unEscape();
    if (esc != xmlCarried(s))
        std::abort();

    COruUString path(s);
    path.subtractFile();
    path.subtractPath();
    path.correctPath();
    path.strip();
    (void)s.toDouble();
    (void)s.toLongLong();

    std::string bytes(text, static_cast<size_t>(n));
    COruString ns(bytes.c_str());
    COruStringArray list;
    ns.parse(static_cast<char>(data[0]), list);
    ns.subtractFile();
    ns.stripQuotes();
    ns.trim(' ');
    return 0;
}
