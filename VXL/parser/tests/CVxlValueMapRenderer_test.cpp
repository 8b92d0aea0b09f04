/*
 * Covers the renderer that maps values of a lookup field to symbols through EXACT, RANGE and OTHER
 * entries. The table checks whole documents: required attributes, writing order, escaping,
 * prefixes and server paths. The remaining tests read single entries with readEntry, outside a
 * renderer, to see their own text, getters and interface ids, and finish with the lists and
 * reference count of a complete renderer.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlExact.h"
#include "CVxlOther.h"
#include "CVxlRange.h"
#include "CVxlValueMapRenderer.h"
#include "IVxlSymbol.h"
#include "VxlRendererTest.h"

namespace {

// Macros rather than constants, because the tables join them with neighbouring string literals,
// which the compiler does for literals alone. SYM is the input; SYM_OUT is the same symbol as
// written, with double quotes, a blank before the slash and a line end.
#define SYM "<SIMPLEMARKERSYMBOL type='circle'/>"
#define SYM_OUT "<SIMPLEMARKERSYMBOL type=\"circle\" />\r\n"
// A symbol with a server path in image. RASTER_OUT is its text with the path, RASTER_NOPATH the
// text when paths are left out, and the difference shows whether the flag reached the symbol.
#define RASTER "<RASTERMARKERSYMBOL url='u' image='/srv/m.png'/>"
#define RASTER_OUT "<RASTERMARKERSYMBOL url=\"u\" image=\"/srv/m.png\" />\r\n"
#define RASTER_NOPATH "<RASTERMARKERSYMBOL url=\"u\" />\r\n"

// Same columns as in the other renderer tables: XML, prefix, status, text, text without server
// paths, text after removePrefix. For RANGE the checks run lower, upper, symbol, and the first one
// missing gives the status: with neither bound it is VXL_RANGE_LOWERNOTFOUND, with lower='1' alone
// VXL_RANGE_UPPERNOTFOUND. In the last row removePrefix turns WORLD.CITIES.POP back into POP while
// the symbol's anglefield stays WORLD.CITIES.ROT.
const RendererCase kValueMapRendererCases[] = {
    // lookupfield is required and tested before any child is looked at.
    {"<VALUEMAPRENDERER><EXACT/></VALUEMAPRENDERER>", u"", VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND,
     nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield=''><EXACT/></VALUEMAPRENDERER>", u"",
     VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND, nullptr, nullptr, nullptr},
    // No entries at all is valid.
    {"<VALUEMAPRENDERER lookupfield='POP'/>", u"", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"POP\">\r\n</VALUEMAPRENDERER>\r\n", nullptr, nullptr},
    // EXACT before RANGE before OTHER, ranges in reading order; lower-case
    // names read; a second OTHER (even a malformed one) and unknown elements
    // are ignored.
    {"<valuemaprenderer lookupfield='POP'>text<OTHER label='rest'>" SYM "</OTHER>"
     "<RANGE lower='0' upper='10' equality='lower'>" SYM "</RANGE><FOO/>"
     "<exact value='5' method='isexact' label='five'>" SYM "</exact>"
     "<RANGE lower='10' upper='20'>" SYM "</RANGE><OTHER/></valuemaprenderer>",
     u"", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"POP\">\r\n"
     "<EXACT value=\"5\" method=\"isexact\" label=\"five\">\r\n" SYM_OUT "</EXACT>\r\n"
     "<RANGE lower=\"0\" upper=\"10\" equality=\"lower\">\r\n" SYM_OUT "</RANGE>\r\n"
     "<RANGE lower=\"10\" upper=\"20\">\r\n" SYM_OUT "</RANGE>\r\n"
     "<OTHER label=\"rest\">\r\n" SYM_OUT "</OTHER>\r\n"
     "</VALUEMAPRENDERER>\r\n",
     nullptr, nullptr},
    // A missing EXACT value is no error: written empty.
    {"<VALUEMAPRENDERER lookupfield='A'><EXACT>" SYM "</EXACT></VALUEMAPRENDERER>", u"",
     VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"A\">\r\n<EXACT value=\"\">\r\n" SYM_OUT
     "</EXACT>\r\n</VALUEMAPRENDERER>\r\n",
     nullptr, nullptr},
    // Markup in any value comes back escaped (the DOM has resolved the entities).
    {"<VALUEMAPRENDERER lookupfield='A&quot;B'><EXACT value='&lt;x&gt;' method='a&amp;b' "
     "label='&apos;l&apos;'>" SYM "</EXACT><RANGE lower='&lt;1' upper='2&gt;' equality='&lt;'>" SYM
     "</RANGE></VALUEMAPRENDERER>",
     u"", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"A&quot;B\">\r\n"
     "<EXACT value=\"&lt;x&gt;\" method=\"a&amp;b\" label=\"&apos;l&apos;\">\r\n" SYM_OUT
     "</EXACT>\r\n<RANGE lower=\"&lt;1\" upper=\"2&gt;\" equality=\"&lt;\">\r\n" SYM_OUT
     "</RANGE>\r\n</VALUEMAPRENDERER>\r\n",
     nullptr, nullptr},
    // Entry failures: required attributes in order, missing or unknown symbols.
    {"<VALUEMAPRENDERER lookupfield='A'><RANGE>" SYM "</RANGE></VALUEMAPRENDERER>", u"",
     VXL_RANGE_LOWERNOTFOUND, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><RANGE lower='1'>" SYM "</RANGE></VALUEMAPRENDERER>", u"",
     VXL_RANGE_UPPERNOTFOUND, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><RANGE lower='1' upper='2'/></VALUEMAPRENDERER>", u"",
     VXL_RANGE_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><EXACT value='1'/></VALUEMAPRENDERER>", u"",
     VXL_EXACT_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><OTHER> </OTHER></VALUEMAPRENDERER>", u"",
     VXL_OTHER_SYMBOLNOTFOUND, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><EXACT value='1'><RANGE/></EXACT></VALUEMAPRENDERER>", u"",
     VXL_SYMBOL_UNKNOWN, nullptr, nullptr, nullptr},
    {"<VALUEMAPRENDERER lookupfield='A'><EXACT value='1'>" SYM "</EXACT>"
     "<OTHER><SHIELDSYMBOL/></OTHER></VALUEMAPRENDERER>",
     u"", VXL_SHIELDSYMBOL_TYPENOTFOUND, nullptr, nullptr, nullptr},
    // Server paths: the renderer hands its flag to every entry.
    {"<VALUEMAPRENDERER lookupfield='A'><EXACT value='1'>" RASTER "</EXACT>"
     "<RANGE lower='1' upper='2'>" RASTER "</RANGE></VALUEMAPRENDERER>",
     u"", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"A\">\r\n<EXACT value=\"1\">\r\n" RASTER_OUT
     "</EXACT>\r\n<RANGE lower=\"1\" upper=\"2\">\r\n" RASTER_OUT
     "</RANGE>\r\n</VALUEMAPRENDERER>\r\n",
     "<VALUEMAPRENDERER lookupfield=\"A\">\r\n<EXACT value=\"1\">\r\n" RASTER_NOPATH
     "</EXACT>\r\n<RANGE lower=\"1\" upper=\"2\">\r\n" RASTER_NOPATH
     "</RANGE>\r\n</VALUEMAPRENDERER>\r\n",
     nullptr},
    // The prefix: lookupfield and the entries' symbols take it; removePrefix
    // takes it off lookupfield only.
    {"<VALUEMAPRENDERER lookupfield='POP'/>", u"WORLD.CITIES", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"WORLD.CITIES.POP\">\r\n</VALUEMAPRENDERER>\r\n", nullptr,
     "<VALUEMAPRENDERER lookupfield=\"POP\">\r\n</VALUEMAPRENDERER>\r\n"},
    {"<VALUEMAPRENDERER lookupfield='POP'><RANGE lower='1' upper='2'>"
     "<TRUETYPEMARKERSYMBOL character='66' anglefield='ROT'/></RANGE></VALUEMAPRENDERER>",
     u"WORLD.CITIES", VXL_SUCCESS,
     "<VALUEMAPRENDERER lookupfield=\"WORLD.CITIES.POP\">\r\n<RANGE lower=\"1\" upper=\"2\">\r\n"
     "<TRUETYPEMARKERSYMBOL character=\"66\" anglefield=\"WORLD.CITIES.ROT\" />\r\n"
     "</RANGE>\r\n</VALUEMAPRENDERER>\r\n",
     nullptr,
     "<VALUEMAPRENDERER lookupfield=\"POP\">\r\n<RANGE lower=\"1\" upper=\"2\">\r\n"
     "<TRUETYPEMARKERSYMBOL character=\"66\" anglefield=\"WORLD.CITIES.ROT\" />\r\n"
     "</RANGE>\r\n</VALUEMAPRENDERER>\r\n"},
};

TEST(CVxlValueMapRenderer, RoundTrips) {
    // vxlReadAs passes the prefix on, unlike the raster renderer's own reader, because lookupfield
    // and symbols depend on it.
    for (const RendererCase& k : kValueMapRendererCases)
        vxlCheckRendererCase(k, vxlReadAs<CVxlValueMapRenderer>);
}

// Reads one entry of type T without a renderer around it. T needs a constructor taking prefix and
// context. The caller gets the reference and should let go of it before its context ends, which
// declaring the context first takes care of.
template <class T>
TOruRef<T> readEntry(VxlTestContext& c, const char* xml, const char16_t* prefix = u"") {
    // Goes out of scope at return, so the callers examine the entry without the document it was
    // read from.
    VxlTestDom dom(xml);
    COruUString p(prefix);
    TOruRef<T> e(new T(p, c.ctx));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this return type
    // does not allow. After a failed read the entry is therefore still returned, and later checks
    // may fail as well.
    EXPECT_EQ(e->read(dom.root()), VXL_SUCCESS) << xml;
    return e;
}

// A template so that it calls toString on the concrete entry class, the one whose treatment of
// server paths is being compared.
template <class T> std::string entryText(T* e) {
    COruUString out;
    e->toString(out, nullptr);
    return vxlUtf8(out);
}

TEST(CVxlValueMapRenderer, EntryToStringAndServerPaths) {
    VxlTestContext c;
    // toString of RANGE leaves server paths out, that of EXACT and OTHER writes them.
    TOruRef<CVxlRange> range(
        readEntry<CVxlRange>(c, "<RANGE lower='1' upper='2'>" RASTER "</RANGE>"));
    // The same raster symbol goes into all three entries, so a difference in the text comes from
    // the entry. Here the image attribute has to be missing.
    EXPECT_EQ(entryText(range.get()),
              "<RANGE lower=\"1\" upper=\"2\">\r\n" RASTER_NOPATH "</RANGE>\r\n");
    range.reset();
    TOruRef<CVxlExact> exact(readEntry<CVxlExact>(c, "<EXACT value='1'>" RASTER "</EXACT>"));
    // Unlike RANGE, this has to contain image="/srv/m.png".
    EXPECT_EQ(entryText(exact.get()), "<EXACT value=\"1\">\r\n" RASTER_OUT "</EXACT>\r\n");
    exact.reset();
    TOruRef<CVxlOther> other(readEntry<CVxlOther>(c, "<OTHER>" RASTER "</OTHER>"));
    EXPECT_EQ(entryText(other.get()), "<OTHER>\r\n" RASTER_OUT "</OTHER>\r\n");
}

TEST(CVxlValueMapRenderer, GettersKeepTheTextAsRead) {
    VxlTestContext c;
    TOruRef<CVxlExact> exact(readEntry<CVxlExact>(
        c, "<exact value='a&lt;b' method='iscontained' label='L'>" SYM "</exact>"));
    // The getter gives the character itself; the check on entryText below sees it escaped again.
    // Escaping is thus part of writing, and the stored value stays as the parser delivered it.
    EXPECT_EQ(vxlUtf8(exact->getValue()->getString()), "a<b");
    EXPECT_EQ(vxlUtf8(exact->getMethod()->getString()), "iscontained");
    EXPECT_EQ(vxlUtf8(exact->getLabel()->getString()), "L");
    // The spelling as read, while the tag written for the same entry in the table is upper case.
    EXPECT_EQ(vxlUtf8(*exact->getTagName()), "exact");
    EXPECT_NE(entryText(exact.get()).find("value=\"a&lt;b\""), std::string::npos);
    TOruRef<IVxlSymbol> s(exact->getSymbol());
    ASSERT_NE(s.get(), nullptr);
    EXPECT_EQ(s->getSymbolType(), VXL_IID_SIMPLEMARKERSYMBOL);
    s.reset();
    exact.reset();

    TOruRef<CVxlRange> range(readEntry<CVxlRange>(c, "<RANGE lower='1' upper='9'>" SYM "</RANGE>"));
    EXPECT_EQ(vxlUtf8(range->getLower()->getString()), "1");
    EXPECT_EQ(vxlUtf8(range->getUpper()->getString()), "9");
    // Attributes that were not given are unset, and are not filled with a default such as a
    // particular equality.
    EXPECT_FALSE(range->getEquality()->isSet());
    EXPECT_FALSE(range->getLabel()->isSet());
}

TEST(CVxlValueMapRenderer, QueryInterfaceChains) {
    VxlTestContext c;
    // One row per entry kind: the object, the ids it must answer and the ids it must refuse.
    struct {
        TOruRef<IVxlObject> object;
        // The number arrays behind these lists live as long as rows only because the struct is
        // filled as an aggregate. A constructor that took the lists and copied them would leave
        // them pointing at arrays already gone.
        std::initializer_list<long> yes;
        std::initializer_list<long> no;
    } rows[] = {
        {TOruRef<IVxlObject>(readEntry<CVxlExact>(c, "<EXACT>" SYM "</EXACT>").take()),
         {24, 9000, 9025, 9026},
         {9021, 9027, 9028, 9037}},
        {TOruRef<IVxlObject>(
             readEntry<CVxlRange>(c, "<RANGE lower='1' upper='2'>" SYM "</RANGE>").take()),
         {24, 9000, 9025, 9027},
         {9021, 9026, 9028}},
        {TOruRef<IVxlObject>(readEntry<CVxlOther>(c, "<OTHER>" SYM "</OTHER>").take()),
         {24, 9000, 9025, 9028},
         {9026, 9027, 9029}},
    };
    for (auto& row : rows) {
        // All three kinds answer 24, 9000 and 9025 and differ in the fourth id: 9026, 9027 or
        // 9028. Each refuses the other two of those, so an entry cannot pass for another kind.
        for (long id : row.yes) {
            TOruRef<IOruObject> o(row.object->queryInterface(id));
            EXPECT_NE(o.get(), nullptr) << id;
        }
        for (long id : row.no)
            EXPECT_EQ(row.object->queryInterface(id), nullptr) << id;
    }

    // Has no RANGE on purpose, so that the empty list can be checked below.
    VxlTestDom dom("<VALUEMAPRENDERER lookupfield='A'><EXACT>" SYM "</EXACT><OTHER>" SYM
                   "</OTHER></VALUEMAPRENDERER>");
    COruUString prefix;
    TOruRef<CVxlValueMapRenderer> r(new CVxlValueMapRenderer(prefix, c.ctx));
    ASSERT_EQ(r->read(dom.root()), VXL_SUCCESS);
    EXPECT_EQ(r->getRendererType(), VXL_IID_VALUEMAPRENDERER);
    for (long id : {24L, 9000L, 9021L, 9029L}) {
        TOruRef<IOruObject> o(r->queryInterface(id));
        EXPECT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(r->queryInterface(9034), nullptr);
    TOruRef<COruObjectList> exacts(r->getExacts());
    TOruRef<COruObjectList> ranges(r->getRanges());
    EXPECT_EQ(exacts->getCount(), 1);
    // Without ranges the getter still returns a list, with count 0, so it can be asked for its
    // count without a null test.
    EXPECT_EQ(ranges->getCount(), 0);
    TOruRef<IVxlOther> other(r->getOther());
    ASSERT_NE(other.get(), nullptr);
    other.reset();
    exacts.reset();
    ranges.reset();
    // Comes after the resets, so that a reference kept by a getter or a query would show as a
    // count above 1.
    EXPECT_EQ(r->getRefCount(), 1);
}

} // namespace
