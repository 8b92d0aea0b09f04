/*
 * Checks how a CVxlRenderer prepares the scale bounds of a parsed renderer tree and writes the
 * tree back as text. A test parses XML into a renderer, hands it to the node's read, and then
 * inspects that same renderer, because read replaces the bounds in place instead of returning a
 * copy. Expected values come mostly from ScaleHandler, so they show that the node agrees with that
 * converter, while one test pins plain numbers in metres. For nested input a depth-first walk
 * gathers the scale-dependent renderers, and the tests index its result in document order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlEnvelopeImpl.h"
#include "CVxlRenderer.h"
#include "IVxlGroupRenderer.h"
#include "IVxlScaleDependentRenderer.h"
#include "ScaleHandler.h"
#include "VelMapUnits.h"
#include "VxlElementTest.h"
#include "VxlIds.h"
#include "VxlRendererFactory.h"
#include "VxlStatus.h"
#include "VxlTestDom.h"

namespace {

// A macro and not a constant, so that the compiler joins it to the string literals beside it; a
// const char* could not be placed between them.
#define SIMPLE "<SIMPLERENDERER><SIMPLEMARKERSYMBOL type='circle'/></SIMPLERENDERER>"

// A renderer element parsed from `xml` with the test context.
struct ParsedRenderer {
    // Members are destroyed in reverse order of declaration, so the renderer is released before
    // the DOM and the context it was created from. Keep c and dom declared above it.
    explicit ParsedRenderer(const char* xml) : dom(xml) {
        COruUString prefix;
        // The result is stored, not asserted, because gtest's fatal assertions cannot be used in a
        // constructor. A test has to check status before it touches renderer.
        status = createRenderer(dom.root(), vxlOut(renderer), prefix, c.ctx);
    }
    VxlTestContext c;
    VxlTestDom dom;
    TOruRef<IVxlRenderer> renderer;
    int status = 0;
};

// The EPP pair that the node is expected to produce for two bound texts.
void expectedEPP(const char* lower, const char* upper, int units, double& lo, double& hi) {
    // The bounds go through a fresh ScaleHandler with the fixed arguments 400 and 96.0, so an
    // expected pair depends only on the two texts and the units. Both texts are set in one call,
    // and the pair is read back together.
    TOruRef<ScaleHandler> h(new ScaleHandler());
    COruUString l(lower);
    COruUString u(upper);
    h->setScales(l, u, 400, units, 96.0);
    h->getAsEPP(lo, hi);
}

// Every scale-dependent renderer of the tree, depth first, each with a reference.
void collectScaleDependent(IVxlRenderer* r, std::vector<TOruRef<IVxlScaleDependentRenderer>>& out) {
    // Ends the recursion for a scale-dependent renderer that has no inner renderer.
    if (!r)
        return;
    if (r->getRendererType() == VXL_IID_SCALEDEPENDENTRENDERER) {
        // Pushed before descending, so an outer renderer precedes the ones inside it. The tests
        // rely on this order when they use all[0] and all[1].
        out.push_back(oruQuery<IVxlScaleDependentRenderer>(r, VXL_IID_SCALEDEPENDENTRENDERER));
        // Held in its own reference during the recursion, since the call below appends to out and
        // back() then no longer means this renderer.
        TOruRef<IVxlRenderer> inner(out.back()->getRenderer());
        collectScaleDependent(inner.get(), out);
    } else if (r->getRendererType() == VXL_IID_GROUPRENDERER) {
        // A group is not collected itself; its children are visited in list order, which keeps the
        // result in document order. The cast below takes the list entries to be renderers without
        // querying them.
        TOruRef<IVxlGroupRenderer> g = oruQuery<IVxlGroupRenderer>(r, VXL_IID_GROUPRENDERER);
        TOruRef<COruObjectList> list(g->getRenderers());
        for (int i = 0; i < list->getCount(); ++i) {
            TOruRef<IOruObject> o(list->getAt(i));
            collectScaleDependent(static_cast<IVxlRenderer*>(o.get()), out);
        }
    }
}

TEST(CVxlRenderer, RelativeBoundsBecomeEPPForTheLayerUnits) {
    // The first two rows have the same bounds and differ only in units, so a conversion that
    // ignored the layer units would fail one of them. The last row has bounds without the "1:"
    // form.
    struct {
        const char* lower;
        const char* upper;
        int units;
    } rows[] = {
        {"1:24000", "1:100000", ORU_UNIT_METERS},
        {"1:24000", "1:100000", ORU_UNIT_FEET},
        {"1:5000", "1:2000000", 0}, // 0 counts as decimal degrees
        {"0.5", "12", ORU_UNIT_METERS},
    };
    for (const auto& row : rows) {
        std::string xml = std::string("<SCALEDEPENDENTRENDERER lower='") + row.lower + "' upper='" +
                          row.upper + "'>" SIMPLE "</SCALEDEPENDENTRENDERER>";
        SCOPED_TRACE(xml);
        ParsedRenderer p(xml.c_str());
        ASSERT_EQ(p.status, VXL_SUCCESS);
        TOruRef<CVxlRenderer> node(new CVxlRenderer(row.units));
        // From here on the bounds in p.renderer are numbers; the texts as written can still be had
        // from the node, as the last two checks of the loop show.
        ASSERT_TRUE(node->read(p.renderer.get()));
        double lo = 0.0;
        double hi = 0.0;
        expectedEPP(row.lower, row.upper, row.units, lo, hi);
        TOruRef<IVxlScaleDependentRenderer> sd =
            oruQuery<IVxlScaleDependentRenderer>(p.renderer.get(), VXL_IID_SCALEDEPENDENTRENDERER);
        ASSERT_NE(sd.get(), nullptr);
        EXPECT_DOUBLE_EQ(sd->getLower()->getDouble(), lo);
        EXPECT_DOUBLE_EQ(sd->getUpper()->getDouble(), hi);
        EXPECT_EQ(vxlUtf8(node->getLowerText()), row.lower);
        EXPECT_EQ(vxlUtf8(node->getUpperText()), row.upper);
    }
}

// Fixed numbers guard against an error that the node and ScaleHandler would share, which the
// comparisons through expectedEPP cannot reveal.
TEST(CVxlRenderer, MetresAtOneTo24000) {
    ParsedRenderer p("<SCALEDEPENDENTRENDERER lower='1:24000' upper='1:48000'>" SIMPLE
                     "</SCALEDEPENDENTRENDERER>");
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(ORU_UNIT_METERS));
    ASSERT_TRUE(node->read(p.renderer.get()));
    TOruRef<IVxlScaleDependentRenderer> sd =
        oruQuery<IVxlScaleDependentRenderer>(p.renderer.get(), VXL_IID_SCALEDEPENDENTRENDERER);
    // 24000 / 96 inches per pixel = 6.35 metres.
    EXPECT_NEAR(sd->getLower()->getDouble(), 6.35, 1e-9);
    // 48000 / 96 = 500 inches, and 500 * 0.0254 = 12.7 metres, twice the lower bound.
    EXPECT_NEAR(sd->getUpper()->getDouble(), 12.7, 1e-9);
}

// The outer renderer lacks an upper bound, so there is no pair to convert: its lower bound stays
// the string "1:24000" and its upper bound stays unset. The read still succeeds and goes on to the
// inner renderer, whose two bounds become numbers.
TEST(CVxlRenderer, OneBoundOnlyKeepsItsTextButInnerRenderersArePrepared) {
    ParsedRenderer p("<SCALEDEPENDENTRENDERER lower='1:24000'>"
                     "<SCALEDEPENDENTRENDERER lower='1:1000' upper='1:2000'>" SIMPLE
                     "</SCALEDEPENDENTRENDERER></SCALEDEPENDENTRENDERER>");
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(ORU_UNIT_METERS));
    ASSERT_TRUE(node->read(p.renderer.get()));
    std::vector<TOruRef<IVxlScaleDependentRenderer>> all;
    collectScaleDependent(p.renderer.get(), all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(vxlUtf8(all[0]->getLower()->getString()), "1:24000");
    EXPECT_FALSE(all[0]->getUpper()->isSet());
    double lo = 0.0;
    double hi = 0.0;
    expectedEPP("1:1000", "1:2000", ORU_UNIT_METERS, lo, hi);
    EXPECT_DOUBLE_EQ(all[1]->getLower()->getDouble(), lo);
    EXPECT_DOUBLE_EQ(all[1]->getUpper()->getDouble(), hi);
}

// Covers the ways a scale-dependent renderer can be nested here: in a group, in a group within a
// group, and directly inside another scale-dependent renderer.
TEST(CVxlRenderer, NestedScaleDependentRenderersArePreparedAndSwitched) {
    ParsedRenderer p("<GROUPRENDERER>" SIMPLE
                     "<SCALEDEPENDENTRENDERER lower='1:1000' upper='1:5000'>" SIMPLE
                     "</SCALEDEPENDENTRENDERER>"
                     "<GROUPRENDERER><SCALEDEPENDENTRENDERER lower='1:2000' upper='1:8000'>"
                     "<SCALEDEPENDENTRENDERER lower='1:3000' upper='1:4000'>" SIMPLE
                     "</SCALEDEPENDENTRENDERER></SCALEDEPENDENTRENDERER></GROUPRENDERER>"
                     "</GROUPRENDERER>");
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(ORU_UNIT_METERS));
    ASSERT_TRUE(node->read(p.renderer.get()));
    std::vector<TOruRef<IVxlScaleDependentRenderer>> all;
    collectScaleDependent(p.renderer.get(), all);
    ASSERT_EQ(all.size(), 3u);
    // In the order of the depth-first walk: the one in the outer group, then the outer and the
    // inner one of the nested group.
    const char* bounds[][2] = {{"1:1000", "1:5000"}, {"1:2000", "1:8000"}, {"1:3000", "1:4000"}};
    for (size_t i = 0; i < all.size(); ++i) {
        double lo = 0.0;
        double hi = 0.0;
        expectedEPP(bounds[i][0], bounds[i][1], ORU_UNIT_METERS, lo, hi);
        EXPECT_DOUBLE_EQ(all[i]->getLower()->getDouble(), lo) << i;
        EXPECT_DOUBLE_EQ(all[i]->getUpper()->getDouble(), hi) << i;
    }
    // The node remembers the bounds of the last renderer prepared.
    EXPECT_EQ(vxlUtf8(node->getLowerText()), "1:3000");

    // Switching reaches every one of them: each of the six bounds is written
    // as a relative scale.
    node->switchScaleMode(p.renderer.get(), true);
    COruUString out;
    ASSERT_TRUE(node->toString2(out, 96.0, true, nullptr));
    std::string relative = vxlUtf8(out);
    size_t count = 0;
    // The pattern starts at the equals sign and opening quote, so it matches only attribute values
    // that begin with "1:". Three renderers with two bounds give six matches.
    for (size_t at = relative.find("=\"1:"); at != std::string::npos;
         at = relative.find("=\"1:", at + 1))
        ++count;
    EXPECT_EQ(count, 6u) << relative;

    // Switching back works on the same tree, so this also shows that the relative form is not
    // permanent: no "1:" may remain in the output.
    node->switchScaleMode(p.renderer.get(), false);
    COruUString epp;
    ASSERT_TRUE(node->toString2(epp, 96.0, true, nullptr));
    EXPECT_EQ(vxlUtf8(epp).find("1:"), std::string::npos) << vxlUtf8(epp);
}

// Every scale-dependent renderer the parser accepts is prepared, however
// deep it stands: the walk is not cut short of the parser's own limit.
TEST(CVxlRenderer, RenderersAsDeepAsTheParserReadsArePrepared) {
    // With the scale-dependent renderer and its simple renderer inside, the renderers nest 122
    // deep. If the parser accepted less, the status check would fail before the node is tested.
    const int depth = 120;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<GROUPRENDERER>";
    xml +=
        "<SCALEDEPENDENTRENDERER lower='1:1000' upper='1:5000'>" SIMPLE "</SCALEDEPENDENTRENDERER>";
    for (int i = 0; i < depth; ++i)
        xml += "</GROUPRENDERER>";
    ParsedRenderer p(xml.c_str());
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(ORU_UNIT_METERS));
    ASSERT_TRUE(node->read(p.renderer.get()));
    std::vector<TOruRef<IVxlScaleDependentRenderer>> all;
    collectScaleDependent(p.renderer.get(), all);
    ASSERT_EQ(all.size(), 1u);
    double lo = 0.0;
    double hi = 0.0;
    expectedEPP("1:1000", "1:5000", ORU_UNIT_METERS, lo, hi);
    // The collector has no depth limit, so it finds the renderer even if the node's walk stopped
    // early. In that case the bound would still be a string, and the type check tells that apart
    // from a wrong number.
    EXPECT_EQ(all[0]->getLower()->getType(), CVxlAttr::DOUBLE);
    EXPECT_DOUBLE_EQ(all[0]->getLower()->getDouble(), lo);
    EXPECT_DOUBLE_EQ(all[0]->getUpper()->getDouble(), hi);
    node->switchScaleMode(p.renderer.get(), true);
    COruUString out;
    ASSERT_TRUE(node->toString2(out, 96.0, true, nullptr));
    EXPECT_NE(vxlUtf8(out).find("lower=\"1:"), std::string::npos);
}

// The envelope parses successfully, so the refusal is due to its kind and not to a broken element.
// A refused read leaves the node without a renderer, and the later calls must cope with that.
TEST(CVxlRenderer, ElementThatIsNoRendererIsRefused) {
    VxlTestContext c;
    VxlTestDom dom("<ENVELOPE minx='0' miny='0' maxx='1' maxy='1'/>");
    TOruRef<CVxlEnvelopeImpl> envelope(new CVxlEnvelopeImpl(c.ctx));
    ASSERT_EQ(envelope->read(dom.root()), VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(ORU_UNIT_METERS));
    EXPECT_FALSE(node->isRenderer(envelope.get()));
    EXPECT_FALSE(node->read(envelope.get()));
    EXPECT_FALSE(node->read(nullptr));
    EXPECT_FALSE(node->isRenderer(nullptr));
    EXPECT_EQ(node->getRendererNode(), nullptr);
    COruUString out;
    EXPECT_FALSE(node->toString2(out, 96.0, true, nullptr));
    node->toString(out);
    EXPECT_EQ(vxlUtf8(out), "");
    node->switchScaleMode(nullptr, true);
    // The node goes first, so the count of one is the test's own reference. A reference taken by
    // the refused read and never released would show up as a higher count.
    node.reset();
    EXPECT_EQ(envelope->getRefCount(), 1);
}

TEST(CVxlRenderer, WritesAndHandsOutTheElement) {
    ParsedRenderer p(SIMPLE);
    ASSERT_EQ(p.status, VXL_SUCCESS);
    TOruRef<CVxlRenderer> node(new CVxlRenderer(0));
    ASSERT_TRUE(node->isRenderer(p.renderer.get()));
    ASSERT_TRUE(node->read(p.renderer.get()));
    TOruRef<IVxlRenderer> got(node->getRendererNode());
    // Compares pointers: the node hands out the very object it was given, not an equal copy.
    EXPECT_EQ(got.get(), p.renderer.get());
    got.reset();
    COruUString a;
    node->toString(a);
    COruUString b;
    p.renderer->toString(b, nullptr);
    EXPECT_EQ(vxlUtf8(a), vxlUtf8(b));
    COruUString c2;
    // With no scale bounds in the tree, toString2 is expected to give the same text as the
    // renderer's own toString.
    EXPECT_TRUE(node->toString2(c2, 96.0, false, nullptr));
    EXPECT_EQ(vxlUtf8(c2), vxlUtf8(b));
}

} // namespace
