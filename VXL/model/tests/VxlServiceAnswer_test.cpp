// The answer frame and the ERROR forms of the service components, byte for
// byte.

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "VxlServiceAnswer.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

// machine="..." processid="..." threadid="..." of this thread.
std::string vsaWhere() {
    COruUString machine;
    getCompName(machine);
    // Large enough for the longest result: 26 characters of fixed text, up to 11 for the process
    // id, up to 20 for a 64-bit thread id, and the terminator. The text starts with the quote that
    // closes the machine value.
    char ids[96];
    std::snprintf(ids, sizeof ids, "\" processid=\"%d\" threadid=\"%lu\"", getProcessID(),
                  getThreadID());
    return "machine=\"" + machine.toUTF8() + ids;
}

COruUString vsaUtf8(const char* text) {
    COruUString u;
    u.setUTF8String(text);
    return u;
}

} // namespace

TEST(VxlServiceAnswer, EveryFormByteForByte) {
    // A message holding every character the escaping changes, a control
    // character XML cannot carry and an unpaired surrogate.
    COruUString message = vsaUtf8("layer <b>&\"x'\tA\nB\rC\x01");
    // A high surrogate followed by an ordinary letter instead of a low surrogate, so it stays
    // unpaired.
    message.append(static_cast<UChar>(0xD800));
    message.append(u"\u00e9");
    // The control character and the lone surrogate each become U+FFFD, the bytes EF BF BD, while
    // the accented letter passes through as C3 A9. Tab, line feed and carriage return become
    // numeric references, which keeps them intact in the attribute form too, where an XML parser
    // would turn raw ones into spaces.
    const std::string text = "layer &lt;b&gt;&amp;&quot;x&apos;&#9;A&#10;B&#13;C\xEF\xBF\xBD"
                             "\xEF\xBF\xBD\xC3\xA9";
    // Taken on the thread that makes the calls below, because the thread id is part of the
    // expected text.
    const std::string where = vsaWhere();
    const std::string frameOpen = "<VELXML version=\"1.1\">\r\n<RESPONSE>\r\n";
    const std::string frameClose = "\r\n</RESPONSE>\r\n</VELXML>\r\n";
    const std::string plain = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // Differs from the plain declaration by a second space before encoding.
    const std::string image = "<?xml version=\"1.0\"  encoding=\"UTF-8\"?>\r\n";
    const std::string element = "<ERROR " + where + ">" + text + "</ERROR>";
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    } cases[] = {
        {"answer", vxlAnswer("<OK />"), plain + frameOpen + "<OK />" + frameClose},
        {"answer without declaration", vxlAnswer("<OK />", ""), frameOpen + "<OK />" + frameClose},
        {"error element", vxlErrorElement(message), element},
        {"plain error element", vxlPlainErrorElement(message), "<ERROR>" + text + "</ERROR>"},
        {"administration error", vxlAdminError(message),
         "<ERROR code=\"1\" " + where + " message=\"" + text + "\" />"},
        {"error answer", vxlErrorAnswer(message), plain + frameOpen + element + frameClose},
        {"image service error answer", vxlErrorAnswer(message, kVxlImageServiceDeclaration),
         image + frameOpen + element + frameClose},
        {"wrapped error answer", vxlErrorAnswer(message, "", "GEOCODE"),
         frameOpen + "<GEOCODE>\r\n" + element + "\r\n</GEOCODE>" + frameClose},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(VxlServiceAnswer, PairedSurrogatesAndEmptyMessagesStay) {
    // Held as the pair D83D DE00, which must come out as one four-byte UTF-8 sequence and not as
    // replacement characters.
    COruUString message(u"\U0001F600");
    EXPECT_EQ(vxlPlainErrorElement(message), "<ERROR>\xF0\x9F\x98\x80</ERROR>");
    // An empty message still gives separate opening and closing tags, not a self-closed element.
    EXPECT_EQ(vxlPlainErrorElement(COruUString()), "<ERROR></ERROR>");
}
