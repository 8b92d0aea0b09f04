// Label texts from attributes, print modes and the transparency rule.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "LabelSymbolText.h"
#include "LabelTestKit.h"
#include "OruTestText.h"

using namespace labeltest;

// Commas, blanks and tabs all separate names, and empty entries are skipped. Values are trimmed
// and joined by one blank in the order of the list, so " Main " and 66 give "Main 66". A fixed
// text wins over the fields, and the result is 0 when no name is found.
TEST(LabelSymbolText, FieldListsJoinValuesAndSkipUnknownNames) {
    TOruRef<IOruFeature> f(feature(point(1, 1), {{"NAME", text(" Main ")}, {"NO", integer(66)}}));
    const icu::Locale en("en", "US");
    struct Case {
        const char* fixed;
        const char* fields;
        int result;
        const char* text;
    } cases[] = {
        {"", "NAME, NO", 1, "Main 66"},
        {"", "NAME,,NO", 1, "Main 66"},
        {"", "NAME NO", 1, "Main 66"},
        {"", ", \tNAME\t ,NO", 1, "Main 66"},
        {"", "NO,NAME", 1, "66 Main"},
        {"", "ABSENT,NO", 1, "66"},
        {"", "ABSENT OTHER", 0, ""},
        {"", " NAME ", 1, "Main"},
        {"", "NO", 1, "66"},
        {"", "ABSENT", 0, ""},
        {"", "", 0, ""},
        {"Fixed text", "NAME", 1, "Fixed text"},
    };
    for (const Case& c : cases) {
        COruUString out;
        EXPECT_EQ(labelTextFromFields(f.get(), U(c.fixed), U(c.fields), en, out), c.result)
            << c.fields;
        EXPECT_EQ(utf8(out), c.text) << c.fields;
    }
    COruUString one;
    // The lower-case name finds the field NO, so case does not matter in the lookup.
    EXPECT_TRUE(labelFieldValue(f.get(), U("no"), one));
    EXPECT_EQ(utf8(one), "66");
    EXPECT_FALSE(labelFieldValue(f.get(), U("none"), one));
    EXPECT_FALSE(labelFieldValue(nullptr, U("NAME"), one));
}

// Mode 3 starts a new word after an apostrophe or a full stop as well as after a blank. The
// unknown mode 7 leaves the text alone, like 0.
TEST(LabelSymbolText, PrintModes) {
    struct Case {
        int mode;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "o'NEIL st.john", "o'NEIL st.john"}, {1, "o'NEIL st.john", "O'NEIL ST.JOHN"},
        {2, "o'NEIL st.john", "o'neil st.john"}, {3, "o'NEIL st.john", "O'Neil St.John"},
        {7, "o'NEIL st.john", "o'NEIL st.john"}, {3, "", ""},
    };
    for (const Case& c : cases) {
        COruUString t = U(c.in);
        labelToPrintMode(t, c.mode);
        EXPECT_EQ(utf8(t), c.out) << c.mode;
    }
}

TEST(LabelSymbolText, TransparencyAlpha) {
    EXPECT_EQ(labelTransparencyAlpha(1.5), -1);
    EXPECT_EQ(labelTransparencyAlpha(-0.1), -1);
    EXPECT_EQ(labelTransparencyAlpha(0.0), 0);
    // 0.5 * 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(labelTransparencyAlpha(0.5), 127);
    EXPECT_EQ(labelTransparencyAlpha(1.0), 255);
    EXPECT_EQ(labelWithTransparency(GColor(255, 1, 2, 3), 127).alpha, 127);
    // -1, the answer for a value out of range, keeps the colour's own alpha.
    EXPECT_EQ(labelWithTransparency(GColor(200, 1, 2, 3), -1).alpha, 200);
}
