/*
 * Checks Base64 encoding into a standard stream and into an output object, with and without line
 * breaks. Two helpers encode the same bytes as one block and byte by byte, and several tests
 * compare their results, so the block path must agree with the single-byte path. The end of the
 * input matters throughout: the last partial group and the closing line break appear when
 * InputFinished, encodeFromBuf, the stream operator or the destructor ends the input, and ending
 * it again must add nothing.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base64Encoder.h"
#include "COruString.h"
#include "IOruOutputStream.h"
#include "OruObjectImpl.h"

namespace {

std::string encode(const std::string& bytes, int lineBreaks) {
    std::ostringstream out;
    {
        Base64Encoder enc(&out, lineBreaks);
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<unsigned int>(bytes.size()));
        enc.InputFinished();
    }
    return out.str();
}

// The encoder is still alive when the result is taken, so InputFinished has to come first: text
// written by the destructor would be too late.
std::string encodeByteByByte(const std::string& bytes, int lineBreaks) {
    std::ostringstream out;
    Base64Encoder enc(&out, lineBreaks);
    for (unsigned char b : bytes)
        enc.Put(b);
    enc.InputFinished();
    return out.str();
}

TEST(Base64Encoder, Rfc4648Vectors) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"Man", "TWFu"},
        {"Ma", "TWE="},
        {"M", "TQ=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.out, encode(c.in, 0)) << c.in;
        // With line breaks on, the last line is closed too, however short it is; empty input has
        // no line and gets no break.
        const std::string broken = *c.out ? std::string(c.out) + "\r\n" : std::string();
        EXPECT_EQ(broken, encode(c.in, 1)) << c.in;
        EXPECT_EQ(broken, encodeByteByByte(c.in, 1)) << c.in;
    }
}

TEST(Base64Encoder, AllByteValues) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::string text = encode(bytes, 0);
    // 256 bytes are 85 full groups and one byte more: 85 * 4 + 4 = 344 characters.
    EXPECT_EQ(344u, text.size());
    EXPECT_EQ("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8g", text.substr(0, 44));
    // The byte 255 alone gives "/w=="; the + before it ends the group of 252, 253 and 254.
    EXPECT_EQ("+/w==", text.substr(text.size() - 5));
}

TEST(Base64Encoder, LinesOf72Characters) {
    // 54 bytes are 18 groups, exactly 72 characters. The line is closed once, and finishing must
    // not add a second break for an empty line.
    const std::string line = encode(std::string(54, 'x'), 1);
    ASSERT_EQ(74u, line.size());
    EXPECT_EQ("\r\n", line.substr(72));
    EXPECT_EQ(std::string::npos, line.substr(0, 72).find('\r'));

    // Three bytes more start a second line: 72 characters, a break, 4 characters and a break.
    const std::string two = encode(std::string(57, 'x'), 1);
    ASSERT_EQ(72u + 2 + 4 + 2, two.size());
    EXPECT_EQ("\r\n", two.substr(72, 2));
    EXPECT_EQ("\r\n", two.substr(78, 2));

    EXPECT_EQ(76u, encode(std::string(57, 'x'), 0).size());
}

TEST(Base64Encoder, BlocksAndSingleBytesGiveTheSameText) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>((i * 131 + 7) & 0xFF);
    for (int breaks : {0, 1}) {
        // The lengths around 54 fall just before, on and just after the end of the first line,
        // with different remainders.
        for (size_t len : {0u, 1u, 2u, 3u, 53u, 54u, 55u, 56u, 57u, 1000u, 3071u, 5000u}) {
            const std::string part = bytes.substr(0, len);
            EXPECT_EQ(encodeByteByByte(part, breaks), encode(part, breaks)) << len;
        }
        // A block after a partial group.
        std::ostringstream mixed;
        {
            Base64Encoder enc(&mixed, breaks);
            enc.Put(static_cast<unsigned char>(bytes[0]));
            // The block's first two bytes complete the group begun by the single byte, so from
            // there on the groups are out of step with the start of the block.
            enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()) + 1, 4999);
        }
        EXPECT_EQ(encode(bytes, breaks), mixed.str());
    }
}

TEST(Base64Encoder, NothingWritesNothing) {
    std::ostringstream out;
    {
        Base64Encoder enc(&out, 1);
        enc.InputFinished();
    }
    EXPECT_EQ("", out.str());
    // The cast picks the stream constructor, since a bare null would also fit the one for output
    // objects. Four bytes make a full group and a remainder, so Put and the destructor both meet
    // the missing stream.
    Base64Encoder nowhere(static_cast<std::ostream*>(nullptr), 1);
    nowhere.Put(reinterpret_cast<const unsigned char*>("abcd"), 4);
    nowhere.Put(nullptr, 10);
}

TEST(Base64Encoder, FinishingTwiceOrDestroyingAddsNothing) {
    std::ostringstream out;
    {
        Base64Encoder enc(&out, 1);
        char text[] = "Ma";
        // encodeFromBuf ends the input itself: two bytes already come out padded and with their
        // line break.
        enc.encodeFromBuf(text, 2);
        EXPECT_EQ("TWE=\r\n", out.str());
        enc.InputFinished();
        EXPECT_EQ("TWE=\r\n", out.str());
    }
    EXPECT_EQ("TWE=\r\n", out.str());

    std::ostringstream out2;
    {
        Base64Encoder enc(&out2, 1);
        enc.Put('M');
    } // the destructor finishes the input
    EXPECT_EQ("TQ==\r\n", out2.str());
}

TEST(Base64Encoder, ReadsAWholeStream) {
    // 2500 bytes run through each byte value, zero and white space included, and leave one byte
    // over after 833 groups.
    std::string bytes;
    for (int i = 0; i < 2500; ++i)
        bytes += static_cast<char>(i & 0xFF);
    std::istringstream in(bytes);
    std::ostringstream out;
    Base64Encoder enc(&out, 1);
    in >> enc;
    // The encoder has not been destroyed yet, so the stream operator must have ended the input.
    EXPECT_EQ(encode(bytes, 1), out.str());
}

// Collects what the encoder writes to an output object.
class CollectingStream : public TOruObject<IOruOutputStream> {
  public:
    // Groups and line breaks arrive through different methods and are kept apart for counting;
    // `all` joins them in the order of the calls.
    int writeString(const COruString& text) override {
        strings.emplace_back(static_cast<const char*>(text), text.length());
        all += strings.back();
        return text.length();
    }
    int writeText(const char* text) override {
        texts.emplace_back(text);
        all += text;
        return static_cast<int>(texts.back().size());
    }
    std::vector<std::string> strings;
    std::vector<std::string> texts;
    std::string all;
};

TEST(Base64Encoder, WritesGroupsToAnOutputObject) {
    CollectingStream sink;
    {
        Base64Encoder enc(&sink, 1);
        const std::string bytes(57, 'x');
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()), 57);
        enc.InputFinished();
    }
    EXPECT_EQ(encode(std::string(57, 'x'), 1), sink.all);
    // 57 bytes are 19 groups, one call each. The two breaks come after the 18th group, where the
    // line is full, and at the end.
    ASSERT_EQ(19u, sink.strings.size());
    for (const auto& s : sink.strings)
        EXPECT_EQ(4u, s.size());
    ASSERT_EQ(2u, sink.texts.size());
    EXPECT_EQ("\r\n", sink.texts[0]);
    EXPECT_EQ(1, sink.getRefCount()); // the encoder holds no reference
}

} // namespace
