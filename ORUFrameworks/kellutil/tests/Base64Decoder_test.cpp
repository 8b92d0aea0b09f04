/*
 * Checks Base64 decoding against fixed vectors and by round trips through the encoder. The helpers
 * keep the decoder or encoder in an inner scope, so that its destructor has written the last group
 * before the output stream is read. Malformed input shows in three places: the return value,
 * isMalformed() and a warning sent to the handler in g_pOruErrorHandler. That pointer is shared by
 * the whole process, so the test that replaces it puts the old one back.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Base64Decoder.h"
#include "Base64Encoder.h"
#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"
#include "kellutil.h"

namespace {

// Uses a fresh decoder for each call, so nothing carries over between cases. `ok` may be null when
// just the bytes matter.
std::string decode(const std::string& text, bool* ok = nullptr) {
    std::ostringstream out;
    {
        Base64Decoder dec(out);
        const bool result = dec.decodeFromString(text.c_str());
        if (ok)
            *ok = result;
    }
    return out.str();
}

// InputFinished is not called here: the encoder's destructor writes the padding and the closing
// line break.
std::string encodeBase64Decoder(const std::string& bytes, int lineBreaks) {
    std::ostringstream out;
    {
        Base64Encoder enc(&out, lineBreaks);
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<unsigned int>(bytes.size()));
    }
    return out.str();
}

TEST(Base64Decoder, Vectors) {
    // Each character carries six bits. In "TWE" they are 19, 22 and 4, or 010011 010110 000100:
    // the bytes 4D 61 ("Ma") and two spare bits, so the missing padding loses nothing.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
        {"TWFu", "Man"},
        {"TW\r\nFu", "Man"}, // line break inside
        {"TW Fu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"}, // padding may be missing
        {"TQ==", "M"},
        {"TQ", "M"},
        {"TW!F@u#", "Man"}, // characters outside the alphabet are skipped
        {"TWFu\r\nTWFu\r\n", "ManMan"},
        {"====", ""},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected result, so a flag that is not set fails the
        // check.
        bool ok = false;
        EXPECT_EQ(c.out, decode(c.in, &ok)) << c.in;
        EXPECT_TRUE(ok) << c.in;
    }
}

TEST(Base64Decoder, ConvToNumber) {
    EXPECT_EQ(0, Base64Decoder::ConvToNumber('A'));
    EXPECT_EQ(25, Base64Decoder::ConvToNumber('Z'));
    EXPECT_EQ(26, Base64Decoder::ConvToNumber('a'));
    EXPECT_EQ(51, Base64Decoder::ConvToNumber('z'));
    EXPECT_EQ(52, Base64Decoder::ConvToNumber('0'));
    EXPECT_EQ(61, Base64Decoder::ConvToNumber('9'));
    EXPECT_EQ(62, Base64Decoder::ConvToNumber('+'));
    EXPECT_EQ(63, Base64Decoder::ConvToNumber('/'));
    // Padding gives -1 like a character outside the alphabet, and so do - and _, which the
    // URL-safe variant has in place of + and /.
    for (int c :
         {int('='), int(' '), int('\r'), int('\n'), int('-'), int('_'), 0, 0x80, 0xC3, 0xFF})
        EXPECT_EQ(-1, Base64Decoder::ConvToNumber(static_cast<unsigned char>(c))) << c;
}

// Catches the messages of the library while installed.
class CapturingHandler : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    void printMsg(int level, const COruUString&) override { lastLevel = level; }
    void printMsg(int level, const char*, const char* key, Formattable*, Formattable*,
                  Formattable*) override {
        lastLevel = level;
        lastKey = key;
    }
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    int lastLevel = -1;
    std::string lastKey;
};

TEST(Base64Decoder, LoneTrailingCharacterWritesNothingAndIsReported) {
    CapturingHandler handler;
    // The handler lives on this stack frame, so the global must be restored before the test
    // returns.
    IOruErrorHandler* saved = g_pOruErrorHandler;
    g_pOruErrorHandler = &handler;
    // A single character left over has six bits, too few for a byte. Padding, blanks and line
    // breaks do not complete it: in "TWFuT==" the first group gives "Man" and T stays alone, so
    // the call fails but keeps the bytes already decoded.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"T", ""},         {"TWFuT", "Man"}, {"TWFuT==", "Man"}, {"TWFuTWFuZ\r\n", "ManMan"},
        {"TWFu /", "Man"},
    };
    for (const auto& c : cases) {
        // Without this, the key left by the previous case would satisfy the check below.
        handler.lastKey.clear();
        bool ok = true;
        EXPECT_EQ(c.out, decode(c.in, &ok)) << c.in;
        EXPECT_FALSE(ok) << c.in;
        EXPECT_EQ("msg_UTIL_W_BASE64_TRUNCATED", handler.lastKey) << c.in;
        EXPECT_EQ(ORU_LEVEL_WARNING, handler.lastLevel);
    }
    g_pOruErrorHandler = saved;

    std::ostringstream out;
    Base64Decoder dec(out);
    EXPECT_FALSE(dec.isMalformed());
    // One full group and a lone Q, which counts as an error once InputFinished says that nothing
    // follows.
    dec.Put(reinterpret_cast<const unsigned char*>("TWFuQ"), 5);
    EXPECT_FALSE(dec.InputFinished());
    EXPECT_TRUE(dec.isMalformed());
    EXPECT_EQ("Man", out.str());
    // The group is gone: finishing again writes nothing and reports nothing new.
    EXPECT_TRUE(dec.InputFinished());
    EXPECT_EQ("Man", out.str());
}

TEST(Base64Decoder, NullAndEmptyInput) {
    std::ostringstream out;
    Base64Decoder dec(out);
    EXPECT_TRUE(dec.decodeFromString(nullptr));
    // The null pointer is ignored in spite of the length, and the decoder still accepts another
    // call afterwards.
    dec.Put(nullptr, 100);
    EXPECT_TRUE(dec.decodeFromString(""));
    EXPECT_EQ("", out.str());
}

TEST(Base64Decoder, RoundTripsOfEveryShortLength) {
    for (int breaks : {0, 1}) {
        // Lengths 0 to 10 cover each remainder of a division by 3, hence no, one and two padding
        // characters.
        for (size_t len = 0; len <= 10; ++len) {
            for (int seed : {0, 85, 255}) {
                std::string bytes;
                for (size_t i = 0; i < len; ++i)
                    bytes += static_cast<char>((seed + i * 97) & 0xFF);
                const std::string text = encodeBase64Decoder(bytes, breaks);
                // Groups are rounded up: 10 bytes give 12 / 3 * 4 = 16 characters, plus 2 for the
                // closing line break. The text stays below 72 characters, so there is no break
                // inside it, and empty input gets none.
                EXPECT_EQ((len + 2) / 3 * 4 + (breaks && len ? 2 : 0), text.size());
                bool ok = false;
                EXPECT_EQ(bytes, decode(text, &ok)) << len << " " << seed;
                EXPECT_TRUE(ok);

                // Character by character gives the same bytes.
                std::ostringstream out;
                {
                    Base64Decoder dec(out);
                    for (unsigned char ch : text)
                        dec.Put(ch);
                }
                EXPECT_EQ(bytes, out.str()) << len << " " << seed;
            }
        }
    }
}

TEST(Base64Decoder, LongRoundTripThroughStreams) {
    std::string bytes;
    // 10000 bytes become 3334 groups, or 13336 characters: 185 lines of 72 and one of 16, so the
    // decoder has 186 line breaks to skip.
    for (int i = 0; i < 10000; ++i)
        bytes += static_cast<char>((i * 7919) >> 3);
    std::istringstream raw(bytes);
    std::ostringstream text;
    {
        Base64Encoder enc(&text, 1);
        raw >> enc;
    }
    std::istringstream in(text.str());
    std::ostringstream out;
    {
        Base64Decoder dec(out);
        in >> dec;
        EXPECT_FALSE(dec.isMalformed());
    }
    EXPECT_EQ(bytes, out.str());
}

TEST(Base64Decoder, DestructorFinishesThePartialGroup) {
    std::ostringstream out;
    {
        Base64Decoder dec(out);
        // Three of the four characters of a group: nothing is written until a fourth arrives or
        // the input ends.
        dec.Put(reinterpret_cast<const unsigned char*>("TWE"), 3);
        EXPECT_EQ("", out.str());
    }
    EXPECT_EQ("Ma", out.str());
}

} // namespace
