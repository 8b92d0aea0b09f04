/*
 * Reads text marker symbols, writes them back and compares the text, with the longer writing call
 * toString2 expected to give the same result as the plain one. None of the attributes is required,
 * so even an empty element reads successfully. Further tests check which interfaces the symbol
 * answers to, that queries leave its reference count balanced, and that the font is held
 * unescaped.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CVxlAcetateTextMarkerSymbol.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// In the last row each value fails its type: a colour of two parts, an angle that is a word and an
// empty alignment. The read still succeeds and the values are simply dropped, which leaves the
// bare element.
const VxlCase kCases[] = {
    {"<TEXTMARKERSYMBOL/>", VXL_SUCCESS, "<TEXTMARKERSYMBOL />\r\n"},
    // Written in table order whatever the reading order; doubles re-printed.
    {"<textmarkersymbol angle='90.0' valignment='top' halignment='left' printmode='none' "
     "overlap='false' fontsize='10' interval='2' fontstyle='bold' font='A&amp;B' "
     "shadow='1,1,1' antialiasing='true' transparency='0.50' glowing='2,2,2' outline='3,3,3' "
     "blockout='4,4,4' fontcolor='5,5,5'/>",
     VXL_SUCCESS,
     "<TEXTMARKERSYMBOL fontcolor=\"5,5,5\" blockout=\"4,4,4\" outline=\"3,3,3\" "
     "glowing=\"2,2,2\" transparency=\"0.5\" antialiasing=\"true\" shadow=\"1,1,1\" "
     "font=\"A&amp;B\" fontstyle=\"bold\" interval=\"2\" fontsize=\"10\" overlap=\"false\" "
     "printmode=\"none\" halignment=\"left\" valignment=\"top\" angle=\"90\" />\r\n"},
    {"<TEXTMARKERSYMBOL fontcolor='1,2' angle='steep' halignment=''/>", VXL_SUCCESS,
     "<TEXTMARKERSYMBOL />\r\n"},
};

TEST(CVxlAcetateTextMarkerSymbol, RoundTrips) {
    VxlTestContext c;
    for (const VxlCase& k : kCases) {
        std::string text;
        TOruRef<CVxlAcetateTextMarkerSymbol> s;
        // The helper also hands the symbol out through its last argument, so the same object can
        // be written a second time below.
        EXPECT_EQ(vxlReadWrite<CVxlAcetateTextMarkerSymbol>(c.ctx, k.xml, text, &s), k.status);
        EXPECT_EQ(text, k.written) << k.xml;
        COruUString again;
        s->toString2(again, 0, nullptr);
        EXPECT_EQ(vxlUtf8(again), text);
    }
}

// The symbol reports its own interface id as its type and refuses the text symbol interface, so
// code that looks for text symbols must not expect to find this one.
TEST(CVxlAcetateTextMarkerSymbol, IsItsOwnKindOfSymbol) {
    VxlTestContext c;
    TOruRef<CVxlAcetateTextMarkerSymbol> s(new CVxlAcetateTextMarkerSymbol(c.ctx));
    EXPECT_EQ(s->getSymbolType(), VXL_IID_ACETATETEXTMARKERSYMBOL);
    for (long id : {24L, 9000L, 9037L, 9060L}) {
        TOruRef<IOruObject> o(s->queryInterface(id));
        EXPECT_EQ(o.get(), static_cast<IOruObject*>(s.get())) << id;
    }
    EXPECT_EQ(s->queryInterface(VXL_IID_TEXTSYMBOL), nullptr);
    // The count is back at one only if each reference from the loop was released and the refused
    // query added none.
    EXPECT_EQ(s->getRefCount(), 1);
}

// Complements the table above, where the same font leaves as A&amp;B: the stored value is plain
// and is escaped once, on writing. Storing it escaped would risk a second escape.
TEST(CVxlAcetateTextMarkerSymbol, KeepsThePlainFont) {
    VxlTestContext c;
    VxlTestDom dom("<TEXTMARKERSYMBOL font='A&amp;B'/>");
    TOruRef<CVxlAcetateTextMarkerSymbol> s(new CVxlAcetateTextMarkerSymbol(c.ctx));
    ASSERT_EQ(s->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(s->getFont()->getString()), "A&B");
    EXPECT_EQ(vxlUtf8(*s->getTagName()), "TEXTMARKERSYMBOL");
}

} // namespace
