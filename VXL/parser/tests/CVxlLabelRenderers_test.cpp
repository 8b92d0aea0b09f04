/*
 * Runs the two label renderers through reading, writing and removal of the field prefix, then
 * checks their getters and interface ids. The tables hold requests with their expected status and
 * texts; two tests pass them to one shared checker, together with the function that creates and
 * reads the renderer under test. The field prefix enters when a renderer is constructed, shows up
 * in the written field names and can be taken off again afterwards. The last test builds the
 * renderers directly, because the tables see only text and not what the getters and queryInterface
 * return.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlSimpleLabelRenderer.h"
#include "CVxlValueMapLabelRenderer.h"
#include "IVxlOther.h"
#include "IVxlSymbol.h"
#include "VxlRendererTest.h"

namespace {

// The request and its written form are kept as a pair of string literals, so that they can be
// joined with the literals around them in the tables. The written form ends with its own line
// break, so a closing tag follows it directly.
#define TXT "<TEXTSYMBOL fontsize='8'/>"
#define TXT_OUT "<TEXTSYMBOL fontsize=\"8\" />\r\n"
// The image attribute holds a server path and the url does not, which lets one symbol show what is
// written with and without server paths.
#define RASTER "<RASTERMARKERSYMBOL url='u' image='/srv/m.png'/>"

// A row holds the request, the field prefix, the expected status, the text with server paths, the
// text without them and the text after the prefix is removed; null stands where the row expects no
// such text. A symbol that fails passes its own status up, as SHIELDSYMBOL does, while a child
// that is no symbol, such as EXACT, gives VXL_SYMBOL_UNKNOWN. The prefix is given without a dot:
// WORLD.CITIES and NAME become WORLD.CITIES.NAME. The value NAME,POP has no blank, so it is one
// word and is prefixed once.
const RendererCase kSimple[] = {
    // field is required before the symbol is looked at.
    {"<SIMPLELABELRENDERER/>", u"", VXL_SIMPLELABELRENDERER_FIELDNOTFOUND, nullptr, nullptr,
     nullptr},
    {"<SIMPLELABELRENDERER field=''>" TXT "</SIMPLELABELRENDERER>", u"",
     VXL_SIMPLELABELRENDERER_FIELDNOTFOUND, nullptr, nullptr, nullptr},
    {"<SIMPLELABELRENDERER field='NAME'/>", u"", VXL_SIMPLELABELRENDERER_SYMBOLNOTFOUND, nullptr,
     nullptr, nullptr},
    {"<SIMPLELABELRENDERER field='NAME'><EXACT/></SIMPLELABELRENDERER>", u"", VXL_SYMBOL_UNKNOWN,
     nullptr, nullptr, nullptr},
    {"<SIMPLELABELRENDERER field='NAME'><SHIELDSYMBOL/></SIMPLELABELRENDERER>", u"",
     VXL_SHIELDSYMBOL_TYPENOTFOUND, nullptr, nullptr, nullptr},
    // Only field.
    {"<simplelabelrenderer field='NAME'>" TXT "</simplelabelrenderer>", u"", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"NAME\">\r\n" TXT_OUT "</SIMPLELABELRENDERER>\r\n", nullptr,
     nullptr},
    // Every placement attribute, written in reading order whatever the request's order.
    {"<SIMPLELABELRENDERER linelabelposition='PlaceAbove' howmanylabels='one_label_per_shape' "
     "rotationalangles='0,90' labelpriorities='1,2,3' labelbufferratio='1.50' "
     "labelweight='high_weight' featureweight='no_weight' field='NAME'>" TXT
     "</SIMPLELABELRENDERER>",
     u"", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"NAME\" featureweight=\"no_weight\" labelweight=\"high_weight\" "
     "labelbufferratio=\"1.5\" labelpriorities=\"1,2,3\" rotationalangles=\"0,90\" "
     "howmanylabels=\"one_label_per_shape\" linelabelposition=\"PlaceAbove\">\r\n" TXT_OUT
     "</SIMPLELABELRENDERER>\r\n",
     nullptr, nullptr},
    // A ratio that is no number and empty texts stay unset and unwritten.
    {"<SIMPLELABELRENDERER field='NAME' labelbufferratio='abc' labelweight=''>" TXT
     "</SIMPLELABELRENDERER>",
     u"", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"NAME\">\r\n" TXT_OUT "</SIMPLELABELRENDERER>\r\n", nullptr,
     nullptr},
    // Markup in values comes back escaped.
    {"<SIMPLELABELRENDERER field='A&quot;&gt;' featureweight='&lt;w&gt;'>" TXT
     "</SIMPLELABELRENDERER>",
     u"", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"A&quot;&gt;\" featureweight=\"&lt;w&gt;\">\r\n" TXT_OUT
     "</SIMPLELABELRENDERER>\r\n",
     nullptr, nullptr},
    // The prefix goes per blank-separated word, not per comma-separated name.
    {"<SIMPLELABELRENDERER field='NAME'>" TXT "</SIMPLELABELRENDERER>", u"WORLD.CITIES",
     VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"WORLD.CITIES.NAME\">\r\n" TXT_OUT "</SIMPLELABELRENDERER>\r\n",
     nullptr, "<SIMPLELABELRENDERER field=\"NAME\">\r\n" TXT_OUT "</SIMPLELABELRENDERER>\r\n"},
    {"<SIMPLELABELRENDERER field='NAME,POP'>" TXT "</SIMPLELABELRENDERER>", u"WORLD.CITIES",
     VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"WORLD.CITIES.NAME,POP\">\r\n" TXT_OUT
     "</SIMPLELABELRENDERER>\r\n",
     nullptr, "<SIMPLELABELRENDERER field=\"NAME,POP\">\r\n" TXT_OUT "</SIMPLELABELRENDERER>\r\n"},
    // removePrefix reaches the symbol too; server paths follow the flag.
    {"<SIMPLELABELRENDERER field='N'><TRUETYPEMARKERSYMBOL character='1' anglefield='R'/>"
     "</SIMPLELABELRENDERER>",
     u"T", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"T.N\">\r\n<TRUETYPEMARKERSYMBOL character=\"1\" "
     "anglefield=\"T.R\" />\r\n</SIMPLELABELRENDERER>\r\n",
     nullptr,
     "<SIMPLELABELRENDERER field=\"N\">\r\n<TRUETYPEMARKERSYMBOL character=\"1\" "
     "anglefield=\"R\" />\r\n</SIMPLELABELRENDERER>\r\n"},
    {"<SIMPLELABELRENDERER field='N'>" RASTER "</SIMPLELABELRENDERER>", u"", VXL_SUCCESS,
     "<SIMPLELABELRENDERER field=\"N\">\r\n<RASTERMARKERSYMBOL url=\"u\" image=\"/srv/m.png\" "
     "/>\r\n</SIMPLELABELRENDERER>\r\n",
     "<SIMPLELABELRENDERER field=\"N\">\r\n<RASTERMARKERSYMBOL url=\"u\" />\r\n"
     "</SIMPLELABELRENDERER>\r\n",
     nullptr},
};

// The columns are those of the table above. Two required fields are checked in turn, so an element
// with neither reports the lookup field. Entries are grouped by kind when written: OTHER, RANGE,
// EXACT in the request come back as EXACT, RANGE, OTHER. An entry's failure becomes the status of
// the whole renderer. In the last row K and N turn into T.K and T.N and back again, but the
// anglefield inside the entry still reads T.R after the removal, unlike the symbol of the simple
// renderer.
const RendererCase kValueMap[] = {
    // lookupfield before labelfield.
    {"<VALUEMAPLABELRENDERER/>", u"", VXL_VALUEMAPLABELRENDERER_LOOKUPFIELDNOTFOUND, nullptr,
     nullptr, nullptr},
    {"<VALUEMAPLABELRENDERER labelfield='N'/>", u"", VXL_VALUEMAPLABELRENDERER_LOOKUPFIELDNOTFOUND,
     nullptr, nullptr, nullptr},
    {"<VALUEMAPLABELRENDERER lookupfield='K'/>", u"", VXL_VALUEMAPLABELRENDERER_LABELFIELDNOTFOUND,
     nullptr, nullptr, nullptr},
    // No entry is valid.
    {"<VALUEMAPLABELRENDERER lookupfield='K' labelfield='N'/>", u"", VXL_SUCCESS,
     "<VALUEMAPLABELRENDERER lookupfield=\"K\" labelfield=\"N\">\r\n"
     "</VALUEMAPLABELRENDERER>\r\n",
     nullptr, nullptr},
    // Entries EXACT, RANGE, OTHER; placement attributes after the two fields.
    {"<valuemaplabelrenderer howmanylabels='no_label' labelfield='N' lookupfield='K' "
     "labelbufferratio='2'><OTHER>" TXT "</OTHER><RANGE lower='1' upper='2'>" TXT
     "</RANGE><EXACT value='x'>" TXT "</EXACT></valuemaplabelrenderer>",
     u"", VXL_SUCCESS,
     "<VALUEMAPLABELRENDERER lookupfield=\"K\" labelfield=\"N\" labelbufferratio=\"2\" "
     "howmanylabels=\"no_label\">\r\n<EXACT value=\"x\">\r\n" TXT_OUT "</EXACT>\r\n"
     "<RANGE lower=\"1\" upper=\"2\">\r\n" TXT_OUT "</RANGE>\r\n<OTHER>\r\n" TXT_OUT
     "</OTHER>\r\n</VALUEMAPLABELRENDERER>\r\n",
     nullptr, nullptr},
    {"<VALUEMAPLABELRENDERER lookupfield='K' labelfield='N'><RANGE upper='2'>" TXT
     "</RANGE></VALUEMAPLABELRENDERER>",
     u"", VXL_RANGE_LOWERNOTFOUND, nullptr, nullptr, nullptr},
    // The prefix: both fields take it and lose it; the entries' symbols keep theirs.
    {"<VALUEMAPLABELRENDERER lookupfield='K' labelfield='N'><EXACT value='1'>"
     "<TRUETYPEMARKERSYMBOL character='1' anglefield='R'/></EXACT></VALUEMAPLABELRENDERER>",
     u"T", VXL_SUCCESS,
     "<VALUEMAPLABELRENDERER lookupfield=\"T.K\" labelfield=\"T.N\">\r\n<EXACT value=\"1\">\r\n"
     "<TRUETYPEMARKERSYMBOL character=\"1\" anglefield=\"T.R\" />\r\n</EXACT>\r\n"
     "</VALUEMAPLABELRENDERER>\r\n",
     nullptr,
     "<VALUEMAPLABELRENDERER lookupfield=\"K\" labelfield=\"N\">\r\n<EXACT value=\"1\">\r\n"
     "<TRUETYPEMARKERSYMBOL character=\"1\" anglefield=\"T.R\" />\r\n</EXACT>\r\n"
     "</VALUEMAPLABELRENDERER>\r\n"},
};

// The checker knows no renderer class; the vxlReadAs instance passed to it decides which one is
// created, so both tables share the same comparisons.
TEST(CVxlLabelRenderers, SimpleRoundTrips) {
    for (const RendererCase& k : kSimple)
        vxlCheckRendererCase(k, vxlReadAs<CVxlSimpleLabelRenderer>);
}

TEST(CVxlLabelRenderers, ValueMapRoundTrips) {
    for (const RendererCase& k : kValueMap)
        vxlCheckRendererCase(k, vxlReadAs<CVxlValueMapLabelRenderer>);
}

// The empty prefix leaves field names as requested, so the getters can be compared with the plain
// names. It is declared ahead of both blocks and outlives the two renderers constructed with it.
TEST(CVxlLabelRenderers, GettersAndQueryInterface) {
    VxlTestContext c;
    COruUString prefix;
    {
        VxlTestDom dom("<SIMPLELABELRENDERER field='NAME' labelbufferratio='abc' "
                       "labelweight='medium_weight'>" TXT "</SIMPLELABELRENDERER>");
        TOruRef<CVxlSimpleLabelRenderer> r(new CVxlSimpleLabelRenderer(prefix, c.ctx));
        ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
        EXPECT_EQ(r->getRendererType(), VXL_IID_SIMPLELABELRENDERER);
        // An unusable or absent attribute still has an object behind its getter; isSet tells that
        // it holds no value. Callers therefore ask isSet, not whether the pointer is null.
        EXPECT_FALSE(r->getLabelBufferRatio()->isSet());
        EXPECT_EQ(vxlUtf8(r->getLabelWeight()->getString()), "medium_weight");
        EXPECT_FALSE(r->getFeatureWeight()->isSet());
        EXPECT_EQ(vxlUtf8(r->getField()->getString()), "NAME");
        // The same object answers to several interface ids. Each answer goes into a TOruRef, which
        // gives the reference back at the end of the pass.
        for (long id : {24L, 9000L, 9021L, 9034L, 9035L}) {
            TOruRef<IOruObject> o(r->queryInterface(id));
            EXPECT_NE(o.get(), nullptr) << id;
        }
        // The value map renderer answers to 9036 and this one to 9035; each must refuse the
        // other's id, or a caller could cast to the wrong interface.
        EXPECT_EQ(r->queryInterface(9036), nullptr);
        EXPECT_EQ(r->queryInterface(9022), nullptr);
        TOruRef<IVxlSymbol> s(r->getSymbol());
        ASSERT_NE(s.get(), nullptr);
    }
    {
        VxlTestDom dom("<VALUEMAPLABELRENDERER lookupfield='K' labelfield='N' "
                       "labelbufferratio='0.25'><OTHER>" TXT "</OTHER></VALUEMAPLABELRENDERER>");
        TOruRef<CVxlValueMapLabelRenderer> r(new CVxlValueMapLabelRenderer(prefix, c.ctx));
        ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
        EXPECT_EQ(r->getRendererType(), VXL_IID_VALUEMAPLABELRENDERER);
        // The value 0.25 is a power of two and has an exact binary form, so the comparison does
        // not depend on rounding.
        EXPECT_DOUBLE_EQ(r->getLabelBufferRatio()->getDouble(), 0.25);
        EXPECT_EQ(vxlUtf8(r->getLookupField()->getString()), "K");
        EXPECT_EQ(vxlUtf8(r->getLabelField()->getString()), "N");
        for (long id : {24L, 9000L, 9021L, 9034L, 9036L}) {
            TOruRef<IOruObject> o(r->queryInterface(id));
            EXPECT_NE(o.get(), nullptr) << id;
        }
        EXPECT_EQ(r->queryInterface(9035), nullptr);
        EXPECT_EQ(r->queryInterface(9029), nullptr);
        // With no EXACT entry the getter still returns a list, an empty one, so callers can count
        // it without a null check.
        TOruRef<COruObjectList> l(r->getExacts());
        EXPECT_EQ(l->getCount(), 0);
        l.reset();
        TOruRef<IVxlOther> o(r->getOther());
        ASSERT_NE(o.get(), nullptr);
    }
}

} // namespace
