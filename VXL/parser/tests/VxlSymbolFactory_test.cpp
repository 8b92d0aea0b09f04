/*
 * Sends single symbol elements through createSymbol and checks the status, the object and the text
 * it writes. A table drives the main test, which writes each symbol, parses the written text again
 * and finally strips the field prefix. The remaining tests look at one rule each: interface ids,
 * untouched output on failure, escaping, number formatting and the need for a formatter in the
 * context. Symbols come back through an output reference that vxlOut makes from a TOruRef, and
 * they are cast to a concrete type only after the status has been checked.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "CVxlAttrImpl.h"
#include "CVxlShieldSymbol.h"
#include "CVxlSimpleLineSymbol.h"
#include "CVxlTrueTypeMarkerSymbol.h"
#include "IVxlSymbol.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

namespace {

// One symbol element through the factory: the status, the text written back
// (toString), the text with server paths left out (toString2 with flag 0,
// null: the same) and the text after removePrefix (null: the same).
struct SymbolCase {
    const char* xml;
    // Put in front of field names that have no dot yet. With OWNER.PARCELS, 'SYM' becomes
    // OWNER.PARCELS.SYM, while OWNER.OTHER.ROT is already qualified and stays as it is. A list
    // separated by blanks is prefixed name by name: 'AREA POP' with parcels gives "parcels.AREA
    // parcels.POP". An empty string adds nothing.
    const char16_t* prefix;
    int status;
    // Null in the rows that expect a failure, since no symbol exists that could be written.
    const char* written;
    // Filled in only for raster symbols that have an image attribute, because that is the one
    // attribute the flag drops; url is written in both forms.
    const char* withoutPaths;
    // Filled in only where a prefix was given. removePrefix cuts more than that prefix:
    // OWNER.OTHER.ROT also shrinks to ROT although the prefix was OWNER.PARCELS.
    const char* unprefixed;
};

// Many inputs list their attributes in nearly the reverse of the written order, which shows that
// the order comes from the writer and not from the request. Values parsed as doubles are printed
// afresh, so '0.50' and '.5' both become 0.5, whereas values kept as text stay as given: color
// 255,0,000, and the chart's width 2.50 beside its size 2.5. A value that does not parse, such as
// color='255,0' with only two parts, is dropped without an error; only a missing required
// attribute or child makes the read fail.
const SymbolCase kCases[] = {
    // Simple marker: type always first, empty when absent.
    {"<SIMPLEMARKERSYMBOL/>", u"", VXL_SUCCESS, "<SIMPLEMARKERSYMBOL type=\"\" />\r\n", nullptr,
     nullptr},
    {"<SIMPLEMARKERSYMBOL usecentroid='true' blockout='1,2,3' outline='4,5,6' glowing='7,8,9' "
     "overlap='false' shadow='0,0,0' width='2.5' antialiasing='TRUE' transparency='0.50' "
     "color='255,0,000' type='hexagon'/>",
     u"", VXL_SUCCESS,
     "<SIMPLEMARKERSYMBOL type=\"hexagon\" color=\"255,0,000\" transparency=\"0.5\" "
     "antialiasing=\"TRUE\" width=\"2.5\" shadow=\"0,0,0\" overlap=\"false\" glowing=\"7,8,9\" "
     "outline=\"4,5,6\" blockout=\"1,2,3\" usecentroid=\"true\" />\r\n",
     nullptr, nullptr},
    // Rejected values stay unset and unwritten.
    {"<SIMPLEMARKERSYMBOL type='circle' color='255,0' overlap='yes' width='wide'/>", u"",
     VXL_SUCCESS, "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n", nullptr, nullptr},
    // Simple line: read type, width, color; written color, width, type. Lower-case tag.
    {"<simplelinesymbol type='dash' width='3' color='1,2,3'/>", u"", VXL_SUCCESS,
     "<SIMPLELINESYMBOL color=\"1,2,3\" width=\"3\" type=\"dash\" />\r\n", nullptr, nullptr},
    {"<SIMPLELINESYMBOL jointype='round' captype='butt' overlap='true' antialiasing='false' "
     "transparency='1'/>",
     u"", VXL_SUCCESS,
     "<SIMPLELINESYMBOL transparency=\"1\" antialiasing=\"false\" overlap=\"true\" "
     "captype=\"butt\" jointype=\"round\" />\r\n",
     nullptr, nullptr},
    // Simple polygon.
    {"<SIMPLEPOLYGONSYMBOL boundary='false'/>", u"", VXL_SUCCESS,
     "<SIMPLEPOLYGONSYMBOL boundary=\"false\" />\r\n", nullptr, nullptr},
    {"<SIMPLEPOLYGONSYMBOL boundary='no'/>", u"", VXL_SUCCESS, "<SIMPLEPOLYGONSYMBOL />\r\n",
     nullptr, nullptr},
    {"<SIMPLEPOLYGONSYMBOL overlap='true' antialiasing='true' transparency='0.25' boundary='true' "
     "boundaryjointype='miter' boundarycaptype='round' boundarytransparency='0.75' "
     "boundarycolor='9,9,9' boundarytype='dot' boundarywidth='2' filltransparency='0.5' "
     "fillinterval='6' fillcolor='1,1,1' filltype='cross'/>",
     u"", VXL_SUCCESS,
     "<SIMPLEPOLYGONSYMBOL fillcolor=\"1,1,1\" filltransparency=\"0.5\" filltype=\"cross\" "
     "fillinterval=\"6\" boundarycolor=\"9,9,9\" boundarytransparency=\"0.75\" "
     "boundarywidth=\"2\" boundarytype=\"dot\" boundarycaptype=\"round\" "
     "boundaryjointype=\"miter\" boundary=\"true\" transparency=\"0.25\" antialiasing=\"true\" "
     "overlap=\"true\" />\r\n",
     nullptr, nullptr},
    // Simple fill.
    {"<SIMPLEFILLSYMBOL interval='4' type='bdiagonal' overlap='false' antialiasing='true' "
     "transparency='.5' color='0,0,255'/>",
     u"", VXL_SUCCESS,
     "<SIMPLEFILLSYMBOL color=\"0,0,255\" transparency=\"0.5\" antialiasing=\"true\" "
     "overlap=\"false\" type=\"bdiagonal\" interval=\"4\" />\r\n",
     nullptr, nullptr},
    // Text symbol: the font written from its escaped copy.
    {"<TEXTSYMBOL/>", u"", VXL_SUCCESS, "<TEXTSYMBOL />\r\n", nullptr, nullptr},
    {"<TEXTSYMBOL printmode='allupper' fontsize='12' interval='3' fontstyle='bold' "
     "font='A&amp;B' shadow='1,1,1' antialiasing='true' transparency='0.5' glowing='2,2,2' "
     "outline='3,3,3' blockout='4,4,4' fontcolor='5,5,5'/>",
     u"", VXL_SUCCESS,
     "<TEXTSYMBOL fontcolor=\"5,5,5\" transparency=\"0.5\" antialiasing=\"true\" "
     "shadow=\"1,1,1\" glowing=\"2,2,2\" outline=\"3,3,3\" blockout=\"4,4,4\" "
     "font=\"A&amp;B\" fontstyle=\"bold\" interval=\"3\" fontsize=\"12\" "
     "printmode=\"allupper\" />\r\n",
     nullptr, nullptr},
    // TrueType marker.
    {"<TRUETYPEMARKERSYMBOL character='65' hotspot='3,4'/>", u"", VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL character=\"65\" hotspot=\"3,4\" />\r\n", nullptr, nullptr},
    {"<TRUETYPEMARKERSYMBOL font='Arial' fontsize='9' angle='45' transparency='1' "
     "overlap='true'/>",
     u"", VXL_TRUETYPEMARKERSYMBOL_CHARACTERNOTFOUND, nullptr, nullptr, nullptr},
    {"<TRUETYPEMARKERSYMBOL character='' characterfield=''/>", u"",
     VXL_TRUETYPEMARKERSYMBOL_CHARACTERNOTFOUND, nullptr, nullptr, nullptr},
    {"<TRUETYPEMARKERSYMBOL characterfield='SYM'/>", u"", VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL characterfield=\"SYM\" />\r\n", nullptr, nullptr},
    {"<TRUETYPEMARKERSYMBOL characterfield='SYM' anglefield='OWNER.OTHER.ROT'/>", u"OWNER.PARCELS",
     VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL characterfield=\"OWNER.PARCELS.SYM\" "
     "anglefield=\"OWNER.OTHER.ROT\" />\r\n",
     nullptr, "<TRUETYPEMARKERSYMBOL characterfield=\"SYM\" anglefield=\"ROT\" />\r\n"},
    {"<TRUETYPEMARKERSYMBOL character='66' anglefield='ROT'/>", u"WORLD.CITIES", VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL character=\"66\" anglefield=\"WORLD.CITIES.ROT\" />\r\n", nullptr,
     "<TRUETYPEMARKERSYMBOL character=\"66\" anglefield=\"ROT\" />\r\n"},
    {"<TRUETYPEMARKERSYMBOL hotspot='1,2' rotatemethod='ARITHMETIC' usecentroid='true' "
     "overlap='false' anglefield='A' angle='12.50' fontsize='20' fontstyle='italic' "
     "shadow='1,1,1' antialiasing='true' transparency='0.5' glowing='2,2,2' blockout='3,3,3' "
     "outline='4,4,4' fontcolor='5,5,5' font='F&lt;1&gt;' characterfield='C' character='7'/>",
     u"", VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL character=\"7\" characterfield=\"C\" fontcolor=\"5,5,5\" "
     "transparency=\"0.5\" antialiasing=\"true\" shadow=\"1,1,1\" glowing=\"2,2,2\" "
     "outline=\"4,4,4\" blockout=\"3,3,3\" font=\"F&lt;1&gt;\" fontstyle=\"italic\" "
     "fontsize=\"20\" angle=\"12.5\" anglefield=\"A\" overlap=\"false\" usecentroid=\"true\" "
     "rotatemethod=\"ARITHMETIC\" hotspot=\"1,2\" />\r\n",
     nullptr, nullptr},
    // Shield: type required and always first.
    {"<SHIELDSYMBOL font='Arial' fontsize='8'/>", u"", VXL_SHIELDSYMBOL_TYPENOTFOUND, nullptr,
     nullptr, nullptr},
    {"<SHIELDSYMBOL type=''/>", u"", VXL_SHIELDSYMBOL_TYPENOTFOUND, nullptr, nullptr, nullptr},
    {"<SHIELDSYMBOL type='usroad'/>", u"", VXL_SUCCESS, "<SHIELDSYMBOL type=\"usroad\" />\r\n",
     nullptr, nullptr},
    {"<SHIELDSYMBOL type='octagon' transparency='0.5' antialiasing='true' fontcolor='1,2,3'/>", u"",
     VXL_SUCCESS,
     "<SHIELDSYMBOL type=\"octagon\" fontcolor=\"1,2,3\" antialiasing=\"true\" "
     "transparency=\"0.5\" />\r\n",
     nullptr, nullptr},
    {"<SHIELDSYMBOL bottomcolor='4,4,4' middlecolor='3,3,3' topcolor='2,2,2' bordercolor='1,1,1' "
     "minsize='5' labelmode='numericonly' fontstyle='bold' font='A&amp;B' shadow='0,0,0' "
     "fontsize='8' type='interstate'/>",
     u"", VXL_SUCCESS,
     "<SHIELDSYMBOL type=\"interstate\" shadow=\"0,0,0\" font=\"A&amp;B\" fontstyle=\"bold\" "
     "fontsize=\"8\" labelmode=\"numericonly\" minsize=\"5\" bordercolor=\"1,1,1\" "
     "topcolor=\"2,2,2\" middlecolor=\"3,3,3\" bottomcolor=\"4,4,4\" />\r\n",
     nullptr, nullptr},
    // Hash line and gradient fill (no blank before the gradient's slash).
    {"<HASHLINESYMBOL/>", u"", VXL_SUCCESS, "<HASHLINESYMBOL />\r\n", nullptr, nullptr},
    {"<HASHLINESYMBOL type='foreground' interval='8' color='1,2,3'/>", u"", VXL_SUCCESS,
     "<HASHLINESYMBOL color=\"1,2,3\" type=\"foreground\" interval=\"8\" />\r\n", nullptr, nullptr},
    {"<HASHLINESYMBOL tickthickness='2' linethickness='1' overlap='yes' width='9' "
     "antialiasing='TRUE' transparency='0.50'/>",
     u"", VXL_SUCCESS,
     "<HASHLINESYMBOL transparency=\"0.5\" antialiasing=\"TRUE\" width=\"9\" "
     "linethickness=\"1\" tickthickness=\"2\" />\r\n",
     nullptr, nullptr},
    {"<GRADIENTFILLSYMBOL/>", u"", VXL_SUCCESS, "<GRADIENTFILLSYMBOL/>\r\n", nullptr, nullptr},
    {"<gradientfillsymbol type='spiral' overlap='true' antialiasing='false' transparency='0.3' "
     "finishcolor='0,0,0' startcolor='255,255,255'/>",
     u"", VXL_SUCCESS,
     "<GRADIENTFILLSYMBOL startcolor=\"255,255,255\" finishcolor=\"0,0,0\" "
     "transparency=\"0.3\" antialiasing=\"false\" overlap=\"true\" type=\"spiral\"/>\r\n",
     nullptr, nullptr},
    // Raster symbols: url always, image only when paths may be written.
    {"<RASTERFILLSYMBOL/>", u"", VXL_SUCCESS, "<RASTERFILLSYMBOL url=\"\" />\r\n", nullptr,
     nullptr},
    {"<RASTERFILLSYMBOL overlap='true' antialiasing='true' transparency='0.5' "
     "image='/srv/img/a.png' url='http://h/a.png'/>",
     u"", VXL_SUCCESS,
     "<RASTERFILLSYMBOL url=\"http://h/a.png\" image=\"/srv/img/a.png\" transparency=\"0.5\" "
     "antialiasing=\"true\" overlap=\"true\" />\r\n",
     "<RASTERFILLSYMBOL url=\"http://h/a.png\" transparency=\"0.5\" antialiasing=\"true\" "
     "overlap=\"true\" />\r\n",
     nullptr},
    {"<RASTERMARKERSYMBOL usecentroid='true' shadow='1,1,1' hotspot='5,6' size='10,12' "
     "overlap='false' antialiasing='true' transparency='0.5' image='c:\\img\\m.bmp' url='u'/>",
     u"", VXL_SUCCESS,
     "<RASTERMARKERSYMBOL url=\"u\" transparency=\"0.5\" antialiasing=\"true\" "
     "overlap=\"false\" image=\"c:\\img\\m.bmp\" size=\"10,12\" hotspot=\"5,6\" "
     "shadow=\"1,1,1\" usecentroid=\"true\" />\r\n",
     "<RASTERMARKERSYMBOL url=\"u\" transparency=\"0.5\" antialiasing=\"true\" "
     "overlap=\"false\" size=\"10,12\" hotspot=\"5,6\" shadow=\"1,1,1\" "
     "usecentroid=\"true\" />\r\n",
     nullptr},
    {"<RASTERMARKERSYMBOL size='10' hotspot='x,y'/>", u"", VXL_SUCCESS,
     "<RASTERMARKERSYMBOL url=\"\" />\r\n", nullptr, nullptr},
    {"<RASTERSHIELDSYMBOL printmode='shout' labelmode='full' textposition='1,2' "
     "antialiasing='true' transparency='0.5' fontcolor='1,1,1' fontstyle='bold' fontsize='7' "
     "font='Arial' shadow='2,2,2' image='/i/s.png' url='s.png'/>",
     u"", VXL_SUCCESS,
     "<RASTERSHIELDSYMBOL url=\"s.png\" transparency=\"0.5\" antialiasing=\"true\" "
     "shadow=\"2,2,2\" image=\"/i/s.png\" font=\"Arial\" fontsize=\"7\" fontstyle=\"bold\" "
     "fontcolor=\"1,1,1\" textposition=\"1,2\" labelmode=\"full\" printmode=\"shout\" />\r\n",
     "<RASTERSHIELDSYMBOL url=\"s.png\" transparency=\"0.5\" antialiasing=\"true\" "
     "shadow=\"2,2,2\" font=\"Arial\" fontsize=\"7\" fontstyle=\"bold\" fontcolor=\"1,1,1\" "
     "textposition=\"1,2\" labelmode=\"full\" printmode=\"shout\" />\r\n",
     nullptr},
    // Callout.
    {"<CALLOUTMARKERSYMBOL/>", u"", VXL_SUCCESS, "<CALLOUTMARKERSYMBOL />\r\n", nullptr, nullptr},
    {"<CALLOUTMARKERSYMBOL font='Arial' fontcolor='1,2,3' backcolor='4,5,6' outline='true'/>", u"",
     VXL_SUCCESS,
     "<CALLOUTMARKERSYMBOL fontcolor=\"1,2,3\" backcolor=\"4,5,6\" font=\"Arial\" />\r\n", nullptr,
     nullptr},
    {"<CALLOUTMARKERSYMBOL glowing='1,1,1' outline='2,2,2' antialiasing='true' fontsize='9' "
     "interval='2' fontstyle='regular' shadow='3,3,3' transparency='0.5' boundarycolor='4,4,4'/>",
     u"", VXL_SUCCESS,
     "<CALLOUTMARKERSYMBOL transparency=\"0.5\" antialiasing=\"true\" boundarycolor=\"4,4,4\" "
     "shadow=\"3,3,3\" glowing=\"1,1,1\" outline=\"2,2,2\" fontstyle=\"regular\" "
     "interval=\"2\" fontsize=\"9\" />\r\n",
     nullptr, nullptr},
    // Chart: values found at any depth, names compared exactly.
    {"<CHARTSYMBOL mode='pie' size='10'/>", u"", VXL_CHARTSYMBOL_CHARTVALUENOTFOUND, nullptr,
     nullptr, nullptr},
    {"<CHARTSYMBOL><chartvalue value='1'/></CHARTSYMBOL>", u"", VXL_CHARTSYMBOL_CHARTVALUENOTFOUND,
     nullptr, nullptr, nullptr},
    {"<CHARTSYMBOL><CHARTVALUE value='1'/><CHARTVALUE label='x' color='1,2,3'/></CHARTSYMBOL>", u"",
     VXL_CHARTVALUE_LOOKUPFIELDNOTFOUND, nullptr, nullptr, nullptr},
    {"<CHARTSYMBOL width='2.50' size='2.50' sizefield='POP' maxsize='20' maxvalue='1000' "
     "minsize='2' minvalue='0' mode='bar' shadow='1,1,1' antialiasing='true' transparency='0.5' "
     "outline='0,0,0'><CHARTVALUE color='255,0,0' label='Men' lookupfield='MALE' "
     "value='3' upper='9' lower='1'/><GROUP><CHARTVALUE lookupfield='AREA POP' "
     "label='a&lt;b'/></GROUP></CHARTSYMBOL>",
     u"parcels", VXL_SUCCESS,
     "<CHARTSYMBOL transparency=\"0.5\" antialiasing=\"true\" shadow=\"1,1,1\" "
     "outline=\"0,0,0\" mode=\"bar\" maxsize=\"20\" maxvalue=\"1000\" minsize=\"2\" "
     "minvalue=\"0\" size=\"2.5\" sizefield=\"POP\" width=\"2.50\">\r\n"
     "<CHARTVALUE value=\"3\" upper=\"9\" lower=\"1\" lookupfield=\"parcels.MALE\" "
     "color=\"255,0,0\" label=\"Men\" />\r\n"
     "<CHARTVALUE lookupfield=\"parcels.AREA parcels.POP\" label=\"a&lt;b\" />\r\n"
     "</CHARTSYMBOL>\r\n",
     nullptr,
     "<CHARTSYMBOL transparency=\"0.5\" antialiasing=\"true\" shadow=\"1,1,1\" "
     "outline=\"0,0,0\" mode=\"bar\" maxsize=\"20\" maxvalue=\"1000\" minsize=\"2\" "
     "minvalue=\"0\" size=\"2.5\" sizefield=\"POP\" width=\"2.50\">\r\n"
     "<CHARTVALUE value=\"3\" upper=\"9\" lower=\"1\" lookupfield=\"MALE\" "
     "color=\"255,0,0\" label=\"Men\" />\r\n"
     "<CHARTVALUE lookupfield=\"AREA POP\" label=\"a&lt;b\" />\r\n"
     "</CHARTSYMBOL>\r\n"},
    // Not a symbol of the factory.
    {"<TEXTMARKERSYMBOL font='x'/>", u"", VXL_SYMBOL_UNKNOWN, nullptr, nullptr, nullptr},
    {"<SYMBOL/>", u"", VXL_SYMBOL_UNKNOWN, nullptr, nullptr, nullptr},
};

// The plain written text, or with a flag the toString2 form.
std::string written(IVxlSymbol* s, int flag = -1) {
    // Passing null as the formatter in both calls makes the numbers follow the context's own
    // formatter, so the expected texts can use a decimal point.
    COruUString out;
    if (flag < 0)
        s->toString(out, nullptr);
    else
        s->toString2(out, flag, nullptr);
    return vxlUtf8(out);
}

// The order of the steps matters: the prefixed text is compared and read back first, because
// removePrefix changes the symbol itself and the prefixed names cannot be had from it afterwards.
TEST(VxlSymbolFactory, RoundTrips) {
    VxlTestContext c;
    for (const SymbolCase& k : kCases) {
        // Adds the element to the message of each failure in this round, including those raised
        // further down, since the rows are not numbered.
        SCOPED_TRACE(k.xml);
        VxlTestDom dom(k.xml);
        ASSERT_NE(dom.root(), nullptr);
        COruUString prefix(k.prefix);
        TOruRef<IVxlSymbol> s;
        // The prefix is applied while the element is read, so the symbol already holds the
        // qualified names and toString needs no prefix of its own.
        int status = createSymbol(dom.root(), vxlOut(s), prefix, c.ctx);
        EXPECT_EQ(status, k.status);
        if (status != VXL_SUCCESS) {
            // A symbol that fails to read must not reach the caller half filled:
            // TRUETYPEMARKERSYMBOL without character or characterfield leaves the reference null
            // even though its font and angle were valid.
            EXPECT_EQ(s.get(), nullptr);
            continue;
        }
        // Ends the test at once, because everything below calls through the pointer.
        ASSERT_NE(s.get(), nullptr);
        const std::string text = written(s.get());
        EXPECT_EQ(text, k.written);
        // Flag 1 keeps the server paths and has to agree with toString exactly; flag 0 on the next
        // check leaves them out.
        EXPECT_EQ(written(s.get(), 1), text) << "toString2 with flag 1";
        EXPECT_EQ(written(s.get(), 0), k.withoutPaths ? k.withoutPaths : k.written);
        // The written text reads back to the same text.
        {
            // Parsing the output again shows that it is complete and stable: the escaping can be
            // undone, required attributes are present, and a number such as 0.5 prints the same a
            // second time.
            VxlTestDom again(text);
            ASSERT_NE(again.root(), nullptr) << "written text is not well-formed";
            TOruRef<IVxlSymbol> copy;
            // No prefix is passed, because the names in the text already carry theirs.
            ASSERT_EQ(createSymbol(again.root(), vxlOut(copy), c.ctx), VXL_SUCCESS);
            EXPECT_EQ(written(copy.get()), text);
        }
        s->removePrefix();
        EXPECT_EQ(written(s.get()), k.unprefixed ? k.unprefixed : k.written);
        // After the first call the names hold no dot, so there is nothing left to cut.
        s->removePrefix(); // a second call changes nothing
        EXPECT_EQ(written(s.get()), k.unprefixed ? k.unprefixed : k.written);
    }
}

// Every kind: its type code is its own interface id, which queryInterface
// answers together with 24, 9000 and 9037, and no other symbol kind's id.
TEST(VxlSymbolFactory, InterfaceChains) {
    // Each element is the least that the factory accepts for its kind. Most need no attributes,
    // but the TrueType marker needs a character, the shield a type and the chart a CHARTVALUE;
    // without them createSymbol would fail before any interface could be queried.
    const struct {
        const char* xml;
        long id;
    } kinds[] = {
        {"<SIMPLEMARKERSYMBOL/>", VXL_IID_SIMPLEMARKERSYMBOL},
        {"<TRUETYPEMARKERSYMBOL character='1'/>", VXL_IID_TRUETYPEMARKERSYMBOL},
        {"<RASTERMARKERSYMBOL/>", VXL_IID_RASTERMARKERSYMBOL},
        {"<CALLOUTMARKERSYMBOL/>", VXL_IID_CALLOUTMARKERSYMBOL},
        {"<SIMPLELINESYMBOL/>", VXL_IID_SIMPLELINESYMBOL},
        {"<HASHLINESYMBOL/>", VXL_IID_HASHLINESYMBOL},
        {"<RASTERSHIELDSYMBOL/>", VXL_IID_RASTERSHIELDSYMBOL},
        {"<SIMPLEFILLSYMBOL/>", VXL_IID_SIMPLEFILLSYMBOL},
        {"<SIMPLEPOLYGONSYMBOL/>", VXL_IID_SIMPLEPOLYGONSYMBOL},
        {"<RASTERFILLSYMBOL/>", VXL_IID_RASTERFILLSYMBOL},
        {"<GRADIENTFILLSYMBOL/>", VXL_IID_GRADIENTFILLSYMBOL},
        {"<TEXTSYMBOL/>", VXL_IID_TEXTSYMBOL},
        {"<SHIELDSYMBOL type='rect'/>", VXL_IID_SHIELDSYMBOL},
        {"<CHARTSYMBOL><CHARTVALUE value='1'/></CHARTSYMBOL>", VXL_IID_CHARTSYMBOL},
    };
    VxlTestContext c;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.xml);
        VxlTestDom dom(k.xml);
        TOruRef<IVxlSymbol> s;
        ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
        EXPECT_EQ(s->getSymbolType(), k.id);
        // The casts bring the constants to one type, which a braced list in a range-based for
        // requires.
        for (long id : {static_cast<long>(ORU_IID_OBJECT), static_cast<long>(VXL_IID_OBJECT),
                        static_cast<long>(VXL_IID_SYMBOL), k.id}) {
            TOruRef<IOruObject> o(s->queryInterface(id));
            // The answer has to be the symbol itself and not merely something non-null. Both sides
            // are compared as IOruObject pointers, so that the addresses are of the same base.
            EXPECT_EQ(o.get(), static_cast<IOruObject*>(s.get())) << id;
        }
        // Walks through all numbers from the simple marker's id to the chart's, so it relies on
        // the ids of these kinds lying between those two. A kind with an id outside that span
        // needs a check of its own, like the two after the loop.
        for (long id = VXL_IID_SIMPLEMARKERSYMBOL; id <= VXL_IID_CHARTSYMBOL; ++id)
            if (id != k.id) {
                // The result is compared directly, without a TOruRef, because null leaves nothing
                // to release.
                EXPECT_EQ(s->queryInterface(id), nullptr) << id;
            }
        EXPECT_EQ(s->queryInterface(VXL_IID_ACETATETEXTMARKERSYMBOL), nullptr);
        EXPECT_EQ(s->queryInterface(VXL_IID_RENDERER), nullptr);
        // None of these kinds can be copied through clone, so a caller has to be ready for null.
        // The round-trip test gets its second symbol by parsing the written text instead.
        EXPECT_EQ(s->clone(), nullptr);
    }
}

TEST(VxlSymbolFactory, UnknownNameLeavesOutUntouched) {
    VxlTestContext c;
    VxlTestDom dom("<POINTSYMBOL/>");
    // A marker address that is never dereferenced. If createSymbol set its output to null or to
    // anything else before recognising the name, the comparison below would notice. A plain
    // pointer is used because a TOruRef would try to release this address.
    IVxlSymbol* keep = reinterpret_cast<IVxlSymbol*>(0x1);
    EXPECT_EQ(createSymbol(dom.root(), keep, c.ctx), VXL_SYMBOL_UNKNOWN);
    EXPECT_EQ(keep, reinterpret_cast<IVxlSymbol*>(0x1));
    IVxlSymbol* none = nullptr;
    // A null element is answered with the same status as an unknown name, so callers need no check
    // of their own before the call.
    EXPECT_EQ(createSymbol(nullptr, none, c.ctx), VXL_SYMBOL_UNKNOWN);
    EXPECT_EQ(none, nullptr);
}

TEST(VxlSymbolFactory, TagNameKeepsTheRequestsCase) {
    VxlTestContext c;
    // The name is matched without regard to case, so this mixed spelling still creates a line
    // symbol. getTagName returns the spelling of the request, whereas the written text uses the
    // upper-case name, as the lower-case rows of the table show.
    VxlTestDom dom("<SimpleLineSymbol color='1,2,3'/>");
    TOruRef<IVxlSymbol> s;
    ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(*s->getTagName()), "SimpleLineSymbol");
    // Confirms through the interface id that the symbol really is a line symbol, which the
    // unchecked static_cast below takes for granted.
    TOruRef<IOruObject> o(s->queryInterface(VXL_IID_SIMPLELINESYMBOL));
    ASSERT_NE(o.get(), nullptr);
    auto* line = static_cast<IVxlSimpleLineSymbol*>(s.get());
    unsigned char r, g, b;
    // Fills the three variables, which hold no defined value before this call.
    line->getColor()->getColor(r, g, b);
    // The three bytes are promoted to int before they are added, so 1 + 2 + 3 gives 6 without
    // wrapping.
    EXPECT_EQ(r + g + b, 6);
}

// Markup in any attribute value is written back escaped, so the written text
// stays one well-formed element with the same values.
TEST(VxlSymbolFactory, MarkupInValuesIsEscaped) {
    VxlTestContext c;
    // The type value is built to break out of its attribute: unescaped it reads "/><EVIL x='1'/>,
    // which would close the SHIELDSYMBOL tag and start another element. The type is accepted
    // because the reader asks only that it is not empty and does not compare it with a list of
    // known shields.
    const char* xml =
        "<SHIELDSYMBOL type='&quot;/&gt;&lt;EVIL x=&apos;1&apos;/&gt;' font='a&amp;b' "
        "labelmode='&lt;!--'/>";
    VxlTestDom dom(xml);
    TOruRef<IVxlSymbol> s;
    ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
    auto* shield = static_cast<CVxlShieldSymbol*>(s.get());
    // The XML parser has already resolved the entities, so the symbol holds the plain characters
    // and the writer has to escape them again.
    EXPECT_EQ(vxlUtf8(shield->getType()->getString()), "\"/><EVIL x='1'/>");
    const std::string text = written(s.get());
    // All five special characters are turned into entities, the apostrophe too, although the
    // written attributes are enclosed in double quotes.
    EXPECT_EQ(text,
              "<SHIELDSYMBOL type=\"&quot;/&gt;&lt;EVIL x=&apos;1&apos;/&gt;\" font=\"a&amp;b\" "
              "labelmode=\"&lt;!--\" />\r\n");
    VxlTestDom again(text);
    ASSERT_NE(again.root(), nullptr);
    // The markup came back as part of an attribute value and not as a child element.
    EXPECT_EQ(again.root()->getChildNodes()->getLength(), 0u);
}

// The symbol keeps two forms of the font name. getFont returns the plain one, A&B, which has to
// match a real font's name, while the written text uses the escaped one, A&amp;B. Code that
// changes one form has to keep the other in step.
TEST(VxlSymbolFactory, TextAndTrueTypeKeepThePlainFontForTheDrawing) {
    VxlTestContext c;
    VxlTestDom dom("<TRUETYPEMARKERSYMBOL character='1' font='A&amp;B'/>");
    TOruRef<IVxlSymbol> s;
    ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
    auto* tt = static_cast<CVxlTrueTypeMarkerSymbol*>(s.get());
    EXPECT_EQ(vxlUtf8(tt->getFont()->getString()), "A&B");
    EXPECT_NE(written(s.get()).find("font=\"A&amp;B\""), std::string::npos);
}

// Doubles are printed by the formatter handed to the writer, or by the
// context's when none is given.
TEST(VxlSymbolFactory, DoublesFollowTheWritersFormatter) {
    VxlTestContext c;
    // Only the transparency can show the difference between two formatters: 0.5 has a decimal
    // sign, while the width 2 prints the same in both.
    VxlTestDom dom("<SIMPLELINESYMBOL transparency='0.50' width='2'/>");
    TOruRef<IVxlSymbol> s;
    ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
    // The German formatter writes a decimal comma, which makes it visible which of the two
    // formatters was used.
    TOruRef<CFormatter> german(vxlTestFormatter("de", "DE"));
    COruUString out;
    s->toString(out, german.get());
    EXPECT_EQ(vxlUtf8(out), "<SIMPLELINESYMBOL transparency=\"0,5\" width=\"2\" />\r\n");
    // Writing once more without a formatter gives the decimal point again, so the one passed
    // before was used for that call only and not kept by the symbol.
    EXPECT_EQ(written(s.get()), "<SIMPLELINESYMBOL transparency=\"0.5\" width=\"2\" />\r\n");
}

// Calling createSymbol without a prefix leaves the field names exactly as they were given, the
// same result as the empty prefix in the table.
TEST(VxlSymbolFactory, ThreeArgumentFormHasNoPrefix) {
    VxlTestContext c;
    VxlTestDom dom("<TRUETYPEMARKERSYMBOL characterfield='SYM' anglefield='ROT'/>");
    TOruRef<IVxlSymbol> s;
    ASSERT_EQ(createSymbol(dom.root(), vxlOut(s), c.ctx), VXL_SUCCESS);
    EXPECT_EQ(written(s.get()),
              "<TRUETYPEMARKERSYMBOL characterfield=\"SYM\" anglefield=\"ROT\" />\r\n");
}

// A context without a formatter leaves every typed attribute unset.
TEST(VxlSymbolFactory, NoFormatterNoValues) {
    // Typed values are read with the context's formatter. Without one even the plain text 'rect'
    // is not stored, so the shield's required type counts as missing and the read fails, although
    // the element itself is valid.
    CContext bare;
    VxlTestDom dom("<SHIELDSYMBOL type='rect'/>");
    // A plain pointer is enough here, because the read is expected to fail and leave nothing to
    // release.
    IVxlSymbol* s = nullptr;
    EXPECT_EQ(createSymbol(dom.root(), s, &bare), VXL_SHIELDSYMBOL_TYPENOTFOUND);
    EXPECT_EQ(s, nullptr);
}

} // namespace
