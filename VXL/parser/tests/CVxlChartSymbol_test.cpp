/*
 * Reads chart symbols and inspects the list of chart values they collect. A helper parses the XML,
 * builds the symbol with a field prefix and returns it along with the status, so that failed reads
 * can be inspected too. The tests cover how long the values live, what remains after a failing
 * value, which fields receive the prefix and how deep the search for values goes.
 */
#include <gtest/gtest.h>

#include <string>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlChartSymbol.h"
#include "CVxlChartValue.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The lookup field of the chart value at `index` of `values`.
std::string lookupField(COruObjectList* values, int index) {
    // The list hands out a reference, which o holds while the field is copied into a string of its
    // own. A null entry gives a marker text, so the comparison in the test fails readably and no
    // null pointer is followed.
    TOruRef<IOruObject> o(values->getAt(index));
    if (!o.get())
        return "<none>";
    std::string text =
        vxlUtf8(static_cast<CVxlChartValue*>(o.get())->getLookupField()->getString());
    return text;
}

TOruRef<CVxlChartSymbol> readChart(CContext* ctx, const char* xml, const char16_t* prefix,
                                   int& status) {
    // The document lives only inside this helper. The returned symbol must therefore have taken
    // over what it needs during read, and it comes back even when the status is an error.
    VxlTestDom dom(xml);
    COruUString p(prefix);
    TOruRef<CVxlChartSymbol> chart(new CVxlChartSymbol(p, ctx));
    status = chart->read(dom.root());
    return chart;
}

// The symbol is released before the list is examined, so the list must hold its own references to
// the values; borrowed pointers would dangle here.
TEST(CVxlChartSymbol, ValuesOutliveTheSymbolThroughTheirList) {
    VxlTestContext c;
    int status = 0;
    TOruRef<CVxlChartSymbol> chart(readChart(
        c.ctx, "<CHARTSYMBOL><CHARTVALUE value='1'/><CHARTVALUE lookupfield='A'/></CHARTSYMBOL>",
        u"", status));
    ASSERT_EQ(status, VXL_SUCCESS);
    TOruRef<COruObjectList> values(chart->getChartValues());
    chart.reset();
    ASSERT_EQ(values->getCount(), 2);
    TOruRef<IOruObject> first(values->getAt(0));
    // The cast below relies on this query having confirmed that the entry is a chart value.
    TOruRef<IOruObject> asValue(first->queryInterface(VXL_IID_CHARTVALUE));
    ASSERT_NE(asValue.get(), nullptr);
    EXPECT_EQ(first->queryInterface(VXL_IID_SYMBOL), nullptr);
    auto* v = static_cast<CVxlChartValue*>(asValue.get());
    EXPECT_EQ(v->getValue()->getInt(), 1);
    EXPECT_FALSE(v->getLookupField()->isSet());
}

// The second value has neither a value nor a lookup field and fails. The first is already in the
// list and stays, and the third is never added, which is why the count is one.
TEST(CVxlChartSymbol, FailingValueKeepsEarlierOnesAndStopsTheRead) {
    VxlTestContext c;
    int status = 0;
    TOruRef<CVxlChartSymbol> chart(readChart(c.ctx,
                                             "<CHARTSYMBOL><CHARTVALUE value='1'/><CHARTVALUE/>"
                                             "<CHARTVALUE value='3'/></CHARTSYMBOL>",
                                             u"", status));
    EXPECT_EQ(status, VXL_CHARTVALUE_LOOKUPFIELDNOTFOUND);
    TOruRef<COruObjectList> values(chart->getChartValues());
    EXPECT_EQ(values->getCount(), 1);
}

// AREA becomes parcels.AREA, owner.AREA keeps the prefix it has, and the name between # signs is
// left alone. The size field POP goes through both steps unchanged.
TEST(CVxlChartSymbol, PrefixReachesLookupFieldsOnly) {
    VxlTestContext c;
    int status = 0;
    TOruRef<CVxlChartSymbol> chart(readChart(
        c.ctx,
        "<CHARTSYMBOL sizefield='POP'><CHARTVALUE lookupfield='AREA'/>"
        "<CHARTVALUE lookupfield='owner.AREA'/><CHARTVALUE lookupfield='#SHAPE#'/></CHARTSYMBOL>",
        u"parcels", status));
    ASSERT_EQ(status, VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(chart->getSizeField()->getString()), "POP");
    TOruRef<COruObjectList> values(chart->getChartValues());
    const char* expected[] = {"parcels.AREA", "owner.AREA", "#SHAPE#"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lookupField(values.get(), i), expected[i]);
    // Removing is not the exact reverse of adding: it strips whatever prefix is there, so
    // owner.AREA also ends as AREA and its owner is lost.
    chart->removePrefix();
    const char* plain[] = {"AREA", "AREA", "#SHAPE#"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lookupField(values.get(), i), plain[i]);
    EXPECT_EQ(vxlUtf8(chart->getSizeField()->getString()), "POP");
}

// Values are searched without recursion: a value buried deep is still found.
TEST(CVxlChartSymbol, DeeplyBuriedValueIsFound) {
    VxlTestContext c;
    // The value sits below 5000 elements of another name, so the search has to pass through
    // elements it does not know and must not use one stack frame per level.
    std::string xml = "<CHARTSYMBOL>";
    const int depth = 5000;
    for (int i = 0; i < depth; ++i)
        xml += "<G>";
    xml += "<CHARTVALUE value='7'/>";
    for (int i = 0; i < depth; ++i)
        xml += "</G>";
    xml += "</CHARTSYMBOL>";
    int status = 0;
    TOruRef<CVxlChartSymbol> chart(readChart(c.ctx, xml.c_str(), u"", status));
    EXPECT_EQ(status, VXL_SUCCESS);
    TOruRef<COruObjectList> values(chart->getChartValues());
    EXPECT_EQ(values->getCount(), 1);
}

// A null element is reported like an element without values, so the caller gets a status and needs
// no check beforehand.
TEST(CVxlChartSymbol, NullElementIsAMissingValue) {
    VxlTestContext c;
    COruUString none;
    TOruRef<CVxlChartSymbol> chart(new CVxlChartSymbol(none, c.ctx));
    EXPECT_EQ(chart->read(nullptr), VXL_CHARTSYMBOL_CHARTVALUENOTFOUND);
}

} // namespace
