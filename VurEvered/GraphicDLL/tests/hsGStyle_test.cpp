/*
 * Checks the style class's live count and scaler registration, its stroker flag word, its defaults
 * and its byte stream. The count and the registration total belong to the class and not to one
 * object, so the first two tests insist on a count of zero before they start and compare totals
 * with a value taken at the beginning. The last two tests use Write and Read, one for a full round
 * trip and one for input that has to be refused.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hsGStyle.h"

TEST(hsGStyle, ScalersAreRegisteredWhileAnyStyleLives) {
    ASSERT_EQ(hsGStyle::LiveCount(), 0);
    // The total keeps growing while the process runs, so the test looks at the increase from here
    // and not at a fixed number.
    const int before = hsGStyle::Registrations();
    {
        hsGStyle a;
        hsGStyle b;
        EXPECT_EQ(hsGStyle::LiveCount(), 2);
        EXPECT_TRUE(hsGStyle::ScalerRegistered("T2K "));
        EXPECT_TRUE(hsGStyle::ScalerRegistered("Blur"));
        EXPECT_EQ(hsGStyle::Registrations(), before + 1);
        hsGStyle c(a); // a copy counts as a live style
        EXPECT_EQ(hsGStyle::LiveCount(), 3);
    }
    EXPECT_EQ(hsGStyle::LiveCount(), 0);
    EXPECT_FALSE(hsGStyle::ScalerRegistered("Algo"));
    {
        hsGStyle again;
        EXPECT_EQ(hsGStyle::Registrations(), before + 2);
    }
}

TEST(hsGStyle, StylesMadeAndDroppedOnManyThreadsKeepTheCount) {
    // Every pen, brush and font of every map makes and drops styles.
    ASSERT_EQ(hsGStyle::LiveCount(), 0);
    const int before = hsGStyle::Registrations();
    {
        hsGStyle keep; // the scalers stay registered throughout
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([] {
                for (int i = 0; i < 2000; ++i) {
                    hsGStyle a;
                    hsGStyle b(a);
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(hsGStyle::LiveCount(), 1);
        EXPECT_TRUE(hsGStyle::ScalerRegistered("T2K "));
        // 32000 styles came and went meanwhile, yet keep held the count above zero, so no second
        // registration took place.
        EXPECT_EQ(hsGStyle::Registrations(), before + 1);
    }
    EXPECT_EQ(hsGStyle::LiveCount(), 0);
    EXPECT_FALSE(hsGStyle::ScalerRegistered("T2K "));
    // From zero on every thread at once: each style leaves as it came.
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            // Registrations() is not compared here, since how often the count falls to zero
            // depends on how the threads overlap.
            for (int i = 0; i < 500; ++i)
                hsGStyle a;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(hsGStyle::LiveCount(), 0);
    EXPECT_FALSE(hsGStyle::ScalerRegistered("T2K "));
}

TEST(hsGStyle, StrokerFlags) {
    hsGStyle s;
    EXPECT_EQ(s.GetScanStrokerFlags(), 0u); // butt caps, miter joins
    s.SetFlags(hsGStyle::kClosed);
    s.SetCapType(hsGStyle::kRoundCap);
    s.SetJoinType(hsGStyle::kBevelJoin);
    // 13 is 1 + 4 + 8 and the later 18 is 2 + 16. The two share no bit, so a bit left over from
    // the first settings would spoil the second result.
    EXPECT_EQ(s.GetScanStrokerFlags(), 13u);
    s.SetCapType(hsGStyle::kSquareCap);
    s.SetJoinType(hsGStyle::kRoundJoin);
    s.SetFlags(0);
    EXPECT_EQ(s.GetScanStrokerFlags(), 18u);
}

TEST(hsGStyle, DefaultsAndStrikeMarks) {
    hsGStyle s;
    EXPECT_EQ(s.GetWidth(), 0.0f);
    EXPECT_EQ(s.GetMiterLimit(), 2.0f);
    EXPECT_EQ(s.GetTextSize(), 12.0f);
    EXPECT_FALSE(s.GetTextFace(nullptr));
    hsGTextFace f;
    f.boldness = 1.5f;
    s.SetTextFace(&f);
    hsGTextFace out;
    ASSERT_TRUE(s.GetTextFace(&out));
    EXPECT_EQ(out, f);
    s.SetTextFace(nullptr);
    EXPECT_FALSE(s.GetTextFace(&out));
    s.SetFontID(7);
    EXPECT_EQ(s.GetStrikeKey(), unsigned(hsGStyle::kRebuildStrike));
    EXPECT_EQ(s.GetScalerTag(), 0u);
}

TEST(hsGStyle, StreamRoundTripWithoutAFont) {
    hsGStyle s;
    s.SetWidth(2.5f);
    s.SetFlags(0x106); // only the low byte travels
    s.SetCapType(1);
    s.SetJoinType(2);
    s.SetTextSize(17.0f);
    hsGTextFace f;
    f.flags = 0x01020304;
    f.skew = -0.25f;
    f.blurB = 3.0f;
    s.SetTextFace(&f);
    std::vector<uint8_t> bytes;
    s.Write(bytes);
    // width, miter, flags, cap, join, name length 0, size, face marker, face.
    ASSERT_EQ(bytes.size(), 4u + 4 + 3 + 1 + 4 + 1 + 40);
    EXPECT_EQ(bytes[0], 0x40); // 2.5f big-endian
    // Byte 8 follows the two four-byte floats; 0x106 cut to its low byte is 0x06.
    EXPECT_EQ(bytes[8], 0x06);

    hsGStyle r;
    size_t pos = 0;
    ASSERT_TRUE(r.Read(bytes.data(), bytes.size(), pos));
    EXPECT_EQ(pos, bytes.size());
    EXPECT_EQ(r.GetWidth(), 2.5f);
    EXPECT_EQ(r.GetFlags(), 0x06u);
    EXPECT_EQ(r.GetCapType(), 1);
    EXPECT_EQ(r.GetJoinType(), 2);
    EXPECT_EQ(r.GetFontID(), 0u);
    EXPECT_EQ(r.GetTextSize(), 17.0f);
    hsGTextFace g;
    ASSERT_TRUE(r.GetTextFace(&g));
    EXPECT_EQ(g, f);
}

TEST(hsGStyle, TruncatedOrMalformedStreamsAreRefused) {
    hsGStyle s;
    std::vector<uint8_t> bytes;
    s.Write(bytes);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        // Every shortened stream must fail and leave both the position and the style as they were,
        // which the width of 9 shows.
        hsGStyle r;
        r.SetWidth(9);
        size_t pos = 0;
        EXPECT_FALSE(r.Read(bytes.data(), cut, pos)) << cut;
        EXPECT_EQ(pos, 0u);
        EXPECT_EQ(r.GetWidth(), 9.0f);
    }
    // A name longer than a name buffer, and a bad face marker.
    std::vector<uint8_t> longName(bytes.begin(), bytes.begin() + 11);
    longName.push_back(200);
    // 400 filler bytes cover the 200 announced characters even at two bytes each, so the refusal
    // comes from the length and not from data running out.
    longName.resize(longName.size() + 400, 'a');
    hsGStyle r;
    size_t pos = 0;
    EXPECT_FALSE(r.Read(longName.data(), longName.size(), pos));
    std::vector<uint8_t> badMarker = bytes;
    // A default style has no face, so its stream ends with the marker byte itself.
    badMarker.back() = 7;
    pos = 0;
    EXPECT_FALSE(r.Read(badMarker.data(), badMarker.size(), pos));
    pos = 0;
    EXPECT_FALSE(r.Read(nullptr, 10, pos));
}
