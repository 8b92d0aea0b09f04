// Renderers in process: the drawing loop and its limits, cursors that break
// their promise, classification, groups and scale bands, clones.

#include "COruObjectList.h"
#include "CRendererDataImpl.h"
#include "Display.h"
#include "IOruComponentStatus.h"
#include "IOruFeature.h"
#include "IOruMapLabel.h"
#include "IOruMapperSymbol.h"
#include "IOruSymbolRenderer.h"
#include "IVxlRenderer.h"
#include "ModelTestKit.h"
#include "OruTestText.h"
#include "Properties.h"
#include "RendererParser.h"
#include "ValueMapRenderer.h"

using namespace modeltest;

namespace {

// Drives symbol renderers built from XML through whole Draw calls and checks what reaches a
// recording display. The fixture's make parses an element into a renderer, cursorOf supplies rows,
// and Draw takes its settings from props; the outcome is then read from the recorded features, the
// renderer's own feature count and the logged messages. Recorded features and messages add up
// across draws, so a test that draws several times clears them wherever it needs counts for one
// draw. TestStatus lets a test interrupt a draw after a chosen number of polls.
class TestStatus : public TOruObject<IOruComponentStatus>, public COruAllocated {
  public:
    // The poll that exceeds interruptAfter is the first to answer yes: with 2, polls 1 and 2 pass
    // and poll 3 interrupts. At the default of -1 the test short-circuits, so polls is not even
    // advanced.
    int isInterrupted() override { return interruptAfter >= 0 && ++polls > interruptAfter; }
    void setInterruptCallBack(IOruComponentInterruptCallBack*) override {}
    int interruptAfter = -1;
    int polls = 0;
};

class RenderersTest : public ModelTest {
  protected:
    // The base fixture is set up first and torn down last, so props lives strictly inside its
    // lifetime.
    void SetUp() override {
        ModelTest::SetUp();
        props.reset(new Properties());
    }
    void TearDown() override {
        props.reset();
        ModelTest::TearDown();
    }
    // The renderer of an element, for feature type `type`.
    IOruSymbolRenderer* make(const std::string& xml, int type = 1) {
        // The renderer is returned as a raw pointer that callers put straight into a TOruRef, and
        // it must work after both the element and the parser here are gone. EXPECT_TRUE does not
        // end the function, hence the second test of element before it is used.
        TOruRef<IVxlRenderer> element(renderer(xml));
        EXPECT_TRUE(element) << xml;
        RendererParser parser;
        // The separator splits the value of an EXACT entry, so that "A;B" in the clone test stands
        // for two values.
        parser.setTSeparator(u';');
        return element ? parser.parse(props.get(), *display.get(), element.get(), type) : nullptr;
    }
    // A cursor of features with one field.
    MemCursor* cursorOf(const std::string& field, const std::vector<std::string>& values,
                        int nullTail = 0) {
        // Each value becomes one row with a single field. nullTail goes on to the cursor; the test
        // of broken promises passes -1 for a cursor that goes on offering rows and gives null.
        std::vector<IOruRow*> rows;
        for (const std::string& v : values)
            rows.push_back(makeFeature({{field, v}}));
        return new MemCursor(rows, nullTail);
    }
    // Searches from the newest message back, so after several draws the latest count wins. A key
    // that was not logged gives "none" and one logged without arguments gives an empty string, so
    // neither can pass for a count of "0".
    std::string lastCount(const std::string& key) {
        for (auto it = logged().rbegin(); it != logged().rend(); ++it)
            if (it->key == key)
                return it->args.empty() ? "" : it->args[0];
        return "none";
    }

    TOruRef<Properties> props;
};

const char kSimple[] = "<SIMPLERENDERER><SIMPLEMARKERSYMBOL color=\"255,0,0\" /></SIMPLERENDERER>";
const char kLabels[] = "<SIMPLELABELRENDERER field=\"name\"><TEXTSYMBOL /></SIMPLELABELRENDERER>";

TEST_F(RenderersTest, ANullCursorDrawsNothingAndCountsZero) {
    TOruRef<IOruSymbolRenderer> r(make(kSimple));
    ASSERT_TRUE(r);
    // -1 means that no draw has happened yet, which keeps it distinct from a draw that found
    // nothing. The null cursor must still go through the whole draw: one count message, one flush
    // and one feature type, the 1 that make passes by default.
    EXPECT_EQ(r->getLastFeatureCount(), -1);
    r->Draw(props.get(), nullptr, 0);
    EXPECT_EQ(r->getLastFeatureCount(), 0);
    EXPECT_EQ(lastCount("msgMS_I2_SRFEATURECOUNT"), "0");
    EXPECT_TRUE(drawn->features.empty());
    EXPECT_EQ(drawn->flushes, 1);
    EXPECT_EQ(drawn->featureTypes, std::vector<int>{1});
}

TEST_F(RenderersTest, TheFeatureLimitStopsAfterNDrawnFeatures) {
    TOruRef<IOruSymbolRenderer> r(make(kSimple));
    struct Case {
        int limit;
        size_t rows;
        int drawn;
        int limitMessages;
    } cases[] = {{2, 5, 2, 1}, {3, 3, 3, 0}, {0, 4, 4, 0}, {-1, 4, 4, 0}};
    for (const Case& c : cases) {
        // Both records are emptied per case; otherwise the second case would see 2 + 3 features
        // and the first case's limit message.
        clearLogged();
        drawn->features.clear();
        TOruRef<MemCursor> cursor(cursorOf("name", std::vector<std::string>(c.rows, "x")));
        r->Draw(props.get(), cursor.get(), c.limit);
        EXPECT_EQ(r->getLastFeatureCount(), c.drawn) << c.limit;
        EXPECT_EQ(int(drawn->features.size()), c.drawn) << c.limit;
        EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), c.limitMessages) << c.limit;
    }
    // Every feature got the symbol and the cursor's code page.
    ASSERT_FALSE(drawn->features.empty());
    EXPECT_EQ(drawn->features[0].symbols.size(), 1u);
    EXPECT_FALSE(drawn->features[0].label);
    EXPECT_EQ(drawn->features[0].codePage, "ISO-8859-1");
}

TEST_F(RenderersTest, RefusedFeaturesAreNotCountedAndUseNoLimit) {
    TOruRef<IOruSymbolRenderer> r(make(kSimple));
    // The display now turns every feature down. With limit 1, all three rows must still be handed
    // over, since only accepted features move the count towards the limit.
    drawn->accept = false;
    TOruRef<MemCursor> cursor(cursorOf("name", {"a", "b", "c"}));
    r->Draw(props.get(), cursor.get(), 1);
    EXPECT_EQ(drawn->features.size(), 3u); // all handed over
    EXPECT_EQ(r->getLastFeatureCount(), 0);
    EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), 0);
}

TEST_F(RenderersTest, TheInterruptStopsBeforeTheNextRow) {
    TOruRef<IOruSymbolRenderer> r(make(kSimple));
    TOruRef<TestStatus> status(new TestStatus());
    status->interruptAfter = 2; // two rows, then interrupted
    // The renderer finds the status through props, polling it before each row: rows a and b are
    // drawn on polls 1 and 2, and poll 3 stops the loop before c.
    props->setComponentStatus(status.get());
    TOruRef<MemCursor> cursor(cursorOf("name", {"a", "b", "c", "d"}));
    r->Draw(props.get(), cursor.get(), 0);
    EXPECT_EQ(r->getLastFeatureCount(), 2);
    EXPECT_EQ(lastCount("msgMS_I2_SRFEATURECOUNT"), "2");
    // props lives on until TearDown, longer than the local status, so the status is detached
    // before the test drops its reference.
    props->setComponentStatus(nullptr);
}

// A cursor that keeps answering hasMore while giving only null rows must not
// hold the request: every loop gives it up after 64 null rows in a row.
TEST_F(RenderersTest, ACursorPromisingRowsItNeverGivesIsGivenUp) {
    const std::vector<std::string> kinds = {
        kSimple,
        kLabels,
        "<VALUEMAPRENDERER lookupfield=\"name\"><EXACT value=\"a\"><SIMPLEMARKERSYMBOL /></EXACT>"
        "</VALUEMAPRENDERER>",
        "<VALUEMAPLABELRENDERER lookupfield=\"name\" labelfield=\"name\"><EXACT value=\"a\">"
        "<TEXTSYMBOL /></EXACT></VALUEMAPLABELRENDERER>",
        "<GROUPRENDERER>" + std::string(kSimple) + "</GROUPRENDERER>",
    };
    // The same rule is checked for each kind of renderer. The value maps have an entry for "a", so
    // that the one good row is drawn in every case.
    for (const std::string& xml : kinds) {
        TOruRef<IOruSymbolRenderer> r(make(xml));
        ASSERT_TRUE(r) << xml;
        drawn->features.clear();
        TOruRef<MemCursor> cursor(cursorOf("name", {"a"}, -1));
        r->Draw(props.get(), cursor.get(), 0);
        EXPECT_EQ(drawn->features.size(), 1u) << xml;
        // One call fetches the good row and 64 more return null. A loop that asked once more after
        // giving up would make this 66.
        EXPECT_EQ(cursor->nextCalls, 1 + 64) << xml;
    }
    // A null row between good ones does not end the loop.
    TOruRef<IOruSymbolRenderer> r(make(kSimple));
    drawn->features.clear();
    std::vector<IOruRow*> rows = {makeFeature({{"name", "a"}}), nullptr,
                                  makeFeature({{"name", "b"}})};
    TOruRef<MemCursor> cursor(new MemCursor(rows));
    r->Draw(props.get(), cursor.get(), 0);
    EXPECT_EQ(drawn->features.size(), 2u);
}

// This limit works differently from the simple renderer's: it counts rows fetched, not features
// accepted. With limit 2 and the rows null, null, c, both nulls use it up, c is never labelled,
// and the count is 2 although nothing was drawn.
TEST_F(RenderersTest, TheSimpleLabelRendererCountsRowsNullOnesIncluded) {
    TOruRef<IOruSymbolRenderer> r(make(kLabels));
    ASSERT_TRUE(r);
    // Limit 1: the first row is labelled, then the limit is reported.
    TOruRef<MemCursor> two(cursorOf("name", {"a", "b"}));
    r->Draw(props.get(), two.get(), 1);
    EXPECT_EQ(drawn->features.size(), 1u);
    EXPECT_TRUE(drawn->features[0].label);
    EXPECT_TRUE(drawn->features[0].symbols.empty());
    EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), 1);
    // Null rows use up the limit.
    drawn->features.clear();
    clearLogged();
    std::vector<IOruRow*> rows = {nullptr, nullptr, makeFeature({{"name", "c"}})};
    TOruRef<MemCursor> nulls(new MemCursor(rows));
    r->Draw(props.get(), nulls.get(), 2);
    EXPECT_TRUE(drawn->features.empty());
    EXPECT_EQ(r->getLastFeatureCount(), 2);
    EXPECT_EQ(countLogged("msgMS_E_IMAGEFEATURELIMIT_HIT"), 1);
}

TEST_F(RenderersTest, AClonedValueMapRendererKeepsItsFieldsAndEntries) {
    TOruRef<IOruSymbolRenderer> r(
        make("<VALUEMAPRENDERER lookupfield=\"kind\">"
             "<EXACT value=\"A;B\"><TRUETYPEMARKERSYMBOL font=\"Arial\" characterfield=\"glyph\" "
             "/></EXACT><EXACT value=\"C\"><SIMPLEMARKERSYMBOL /></EXACT>"
             "<OTHER><SIMPLEMARKERSYMBOL type=\"star\" /></OTHER></VALUEMAPRENDERER>"));
    ASSERT_TRUE(r);
    COruUString columns;
    r->getColumns(props.get(), columns);
    // The list joins the lookup field with the field that the symbol itself reads for its
    // character, so a caller fetching only these columns has all that the drawing needs.
    EXPECT_EQ(utf8(columns), "kind glyph");
    TOruRef<IOruSymbolRenderer> copy(static_cast<IOruSymbolRenderer*>(r->clone()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), r.get());
    COruUString copied;
    copy->getColumns(props.get(), copied);
    EXPECT_EQ(utf8(copied), "kind glyph");
    // The copy classifies as the original: A and B share an entry (pieces
    // trimmed), C has its own, anything else takes OTHER.
    TOruRef<MemCursor> cursor(cursorOf("kind", {"A", " B", "C", "D"}));
    copy->Draw(props.get(), cursor.get(), 0);
    ASSERT_EQ(drawn->features.size(), 4u);
    for (const DrawnFeature& d : drawn->features)
        ASSERT_EQ(d.symbols.size(), 1u);
    // Symbols are compared by address: the same object proves the same entry, whereas two entries
    // could hold symbols that merely look alike.
    EXPECT_EQ(drawn->features[0].symbols[0].get(), drawn->features[1].symbols[0].get());
    EXPECT_NE(drawn->features[0].symbols[0].get(), drawn->features[2].symbols[0].get());
    EXPECT_NE(drawn->features[2].symbols[0].get(), drawn->features[3].symbols[0].get());
    EXPECT_EQ(copy->getLastFeatureCount(), 4);
    // Drawing with the copy must leave the original at its initial -1, so the count is not shared
    // between clones.
    EXPECT_EQ(r->getLastFeatureCount(), -1);
}

TEST_F(RenderersTest, ValueMapRangesAndTolerantNumbers) {
    struct Case {
        const char* entry;
        double value;
        bool matches;
    } cases[] = {
        {"<RANGE lower=\"10\" upper=\"20\">", 10, true},
        {"<RANGE lower=\"10\" upper=\"20\">", 20, false},
        {"<RANGE lower=\"10\" upper=\"20\" equality=\"upper\">", 20, true},
        {"<RANGE lower=\"10\" upper=\"20\" equality=\"upper\">", 10, false},
        {"<RANGE lower=\"10\" upper=\"20\" equality=\"all\">", 10, true},
        {"<RANGE lower=\"10\" upper=\"20\" equality=\"none\">", 20, false},
        {"<EXACT value=\"0.3\">", 0.1 + 0.2, true},
    };
    for (const Case& c : cases) {
        std::string element = c.entry;
        std::string close = element.find("RANGE") != std::string::npos ? "</RANGE>" : "</EXACT>";
        TOruRef<IOruSymbolRenderer> r(make("<VALUEMAPRENDERER lookupfield=\"v\">" + element +
                                           "<SIMPLEMARKERSYMBOL />" + close +
                                           "</VALUEMAPRENDERER>"));
        ASSERT_TRUE(r) << c.entry;
        drawn->features.clear();
        std::vector<IOruRow*> rows = {makeDoubleFeature("v", c.value)};
        TOruRef<MemCursor> cursor(new MemCursor(rows));
        r->Draw(props.get(), cursor.get(), 0);
        // A value that matches no entry is still handed to the display, with no symbols; a missing
        // lookup field, by contrast, hands over nothing.
        ASSERT_EQ(drawn->features.size(), 1u) << c.entry;
        EXPECT_EQ(drawn->features[0].symbols.size(), c.matches ? 1u : 0u)
            << c.entry << " " << c.value;
    }
}

TEST_F(RenderersTest, DrawingDataTheRendererKeepsStaysWithItsFeature) {
    // A symbol per value, so that the symbols change between features.
    TOruRef<IOruSymbolRenderer> r(
        make("<VALUEMAPRENDERER lookupfield=\"v\"><EXACT value=\"a\"><SIMPLEMARKERSYMBOL "
             "color=\"255,0,0\" /></EXACT><EXACT value=\"b\"><SIMPLEMARKERSYMBOL "
             "color=\"0,0,255\" /></EXACT></VALUEMAPRENDERER>"));
    ASSERT_TRUE(r);
    // The display holds on to the drawing data of every third feature. The renderer may not refill
    // such data for later rows, or the kept data would show another feature's symbols.
    drawn->keepEvery = 3;
    TOruRef<MemCursor> cursor(cursorOf("v", {"a", "a", "b", "b", "a", "b", "b", "a", "a"}));
    r->Draw(props.get(), cursor.get(), 0);
    ASSERT_EQ(drawn->features.size(), 9u);
    ASSERT_EQ(drawn->kept.size(), 3u);
    for (size_t k = 0; k < drawn->kept.size(); ++k) {
        // kept[k] belongs to feature 3k + 2, that is features 2, 5 and 8, with the values b, b and
        // a.
        const DrawnFeature& want = drawn->features[3 * k + 2];
        auto* data = static_cast<CRendererDataImpl*>(drawn->kept[k].get());
        TOruRef<IOruFeature> feature(data->getFeature());
        EXPECT_EQ(feature.get(), want.feature.get()) << k;
        ASSERT_EQ(data->getSymbolCount(), int(want.symbols.size())) << k;
        for (int i = 0; i < data->getSymbolCount(); ++i) {
            TOruRef<IOruObject> symbol(data->getSymbol(i));
            EXPECT_EQ(symbol.get(), want.symbols[size_t(i)].get()) << k;
        }
        EXPECT_EQ(utf8(data->getCodePage()), "ISO-8859-1");
    }
    // Features a and b drew with their own symbols.
    ASSERT_EQ(drawn->features[0].symbols.size(), 1u);
    ASSERT_EQ(drawn->features[2].symbols.size(), 1u);
    EXPECT_NE(drawn->features[0].symbols[0].get(), drawn->features[2].symbols[0].get());
    EXPECT_EQ(drawn->features[0].symbols[0].get(), drawn->features[4].symbols[0].get());
}

TEST_F(RenderersTest, AMissingLookupFieldIsReportedOnceAndNotDrawn) {
    TOruRef<IOruSymbolRenderer> r(make("<VALUEMAPRENDERER lookupfield=\"absent\"><EXACT "
                                       "value=\"a\"><SIMPLEMARKERSYMBOL /></EXACT>"
                                       "</VALUEMAPRENDERER>"));
    // Three rows over two draws lack the field, yet one message is expected: the renderer
    // remembers that it has reported it.
    TOruRef<MemCursor> one(cursorOf("name", {"a", "b"}));
    r->Draw(props.get(), one.get(), 0);
    TOruRef<MemCursor> two(cursorOf("name", {"a"}));
    r->Draw(props.get(), two.get(), 0);
    EXPECT_TRUE(drawn->features.empty());
    EXPECT_EQ(countLogged("msgMS_E_VMRENDERERLOOKUPNOTFOUND"), 1);
}

TEST_F(RenderersTest, GroupsMergeColumnsAndHandOverTheFirstLabel) {
    TOruRef<IOruSymbolRenderer> g(
        make("<GROUPRENDERER>" + std::string(kSimple) +
             "<SIMPLELABELRENDERER field=\"Name,pop\"><TEXTSYMBOL /></SIMPLELABELRENDERER>"
             "<SIMPLELABELRENDERER field=\"name,kind\"><TEXTSYMBOL /></SIMPLELABELRENDERER>"
             "</GROUPRENDERER>"));
    ASSERT_TRUE(g);
    COruUString columns;
    g->getColumns(props.get(), columns);
    // Names are merged without regard to case and the first spelling stays, so "name" adds nothing
    // after "Name". The group's list ends in a space, unlike the value map's.
    EXPECT_EQ(utf8(columns), "Name pop kind ");
    EXPECT_EQ(g->getLabelThemeCount(props.get()), 2);
    TOruRef<MemCursor> cursor(cursorOf("name", {"a"}));
    g->Draw(props.get(), cursor.get(), 0);
    // The members share one pass over the row: the marker's symbol and a label arrive together in
    // a single feature, which counts once although the group has two label themes.
    ASSERT_EQ(drawn->features.size(), 1u);
    EXPECT_EQ(drawn->features[0].symbols.size(), 1u);
    ASSERT_TRUE(drawn->features[0].label);
    EXPECT_EQ(lastCount("msgMS_I2_GRFEATURECOUNT"), "1");
}

TEST_F(RenderersTest, AScaleBandOutsideTheMapDrawsNothing) {
    // 1:1000 to 1:2000 while the map shows a whole degree per pixel.
    TOruRef<IOruSymbolRenderer> r(
        make("<SCALEDEPENDENTRENDERER lower=\"1:1000\" upper=\"1:2000\">" + std::string(kLabels) +
             "</SCALEDEPENDENTRENDERER>"));
    ASSERT_TRUE(r);
    TOruRef<Extent> e(new Extent(-180, -90, 180, 90));
    props->setMapUnits(1);
    // 360 degrees over 360 pixels gives one degree per pixel, far outside the band.
    props->setAllSizes(360, 180);
    props->setExtent(e.get());
    EXPECT_EQ(r->shouldDraw(props.get()), 0);
    EXPECT_EQ(r->getLabelThemeCount(props.get()), 0);
    // Starting from "x" shows that getColumns empties the string when out of scale, rather than
    // leaving it as it was.
    COruUString columns(u"x");
    r->getColumns(props.get(), columns);
    EXPECT_TRUE(columns.isEmpty());
    TOruRef<MemCursor> cursor(cursorOf("name", {"a"}));
    r->Draw(props.get(), cursor.get(), 0);
    EXPECT_TRUE(drawn->features.empty());
    TOruRef<IOruSymbolRenderer> group(make("<GROUPRENDERER><SCALEDEPENDENTRENDERER "
                                           "lower=\"1:1000\" upper=\"1:2000\">" +
                                           std::string(kSimple) +
                                           "</SCALEDEPENDENTRENDERER></GROUPRENDERER>"));
    // A group whose only member is out of scale must itself answer that it has nothing to draw.
    EXPECT_EQ(group->shouldDraw(props.get()), 0);
}

TEST_F(RenderersTest, TextSymbolsNeedALabelRenderer) {
    TOruRef<IOruSymbolRenderer> r(make("<SIMPLERENDERER><TEXTSYMBOL /></SIMPLERENDERER>"));
    EXPECT_FALSE(r);
    EXPECT_EQ(countLogged("msgMS_W_UNKNOWNRENDERERFORTEXT"), 1);
    EXPECT_EQ(countLogged("msgMS_W_SRENDERERPARSEERROR"), 1);
    // A chart symbol in the same renderer is accepted, so the refusal above concerns text symbols
    // and not whatever is no plain marker.
    TOruRef<IOruSymbolRenderer> chart(
        make("<SIMPLERENDERER><CHARTSYMBOL mode=\"pie\"><CHARTVALUE lookupfield=\"a\" "
             "color=\"1,2,3\" /></CHARTSYMBOL></SIMPLERENDERER>"));
    EXPECT_TRUE(chart);
}

} // namespace
