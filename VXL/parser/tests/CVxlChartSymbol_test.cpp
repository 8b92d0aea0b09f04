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
    IOruObject* o = values->getAt(index);
    if (!o)
        return "<none>";
    std::string text = vxlUtf8(static_cast<CVxlChartValue*>(o)->getLookupField()->getString());
    o->release();
    return text;
}

CVxlChartSymbol* readChart(CContext* ctx, const char* xml, const char16_t* prefix, int& status) {
    VxlTestDom dom(xml);
    COruUString p(prefix);
    CVxlChartSymbol* chart = new CVxlChartSymbol(p, ctx);
    status = chart->read(dom.root());
    return chart;
}

TEST(CVxlChartSymbol, ValuesOutliveTheSymbolThroughTheirList) {
    VxlTestContext c;
    int status = 0;
    CVxlChartSymbol* chart = readChart(
        c.ctx, "<CHARTSYMBOL><CHARTVALUE value='1'/><CHARTVALUE lookupfield='A'/></CHARTSYMBOL>",
        u"", status);
    ASSERT_EQ(status, VXL_SUCCESS);
    COruObjectList* values = chart->getChartValues();
    chart->release();
    ASSERT_EQ(values->getCount(), 2);
    IOruObject* first = values->getAt(0);
    IOruObject* asValue = first->queryInterface(VXL_IID_CHARTVALUE);
    first->release();
    ASSERT_NE(asValue, nullptr);
    EXPECT_EQ(first->queryInterface(VXL_IID_SYMBOL), nullptr);
    auto* v = static_cast<CVxlChartValue*>(asValue);
    EXPECT_EQ(v->getValue()->getInt(), 1);
    EXPECT_FALSE(v->getLookupField()->isSet());
    asValue->release();
    values->release();
}

TEST(CVxlChartSymbol, FailingValueKeepsEarlierOnesAndStopsTheRead) {
    VxlTestContext c;
    int status = 0;
    CVxlChartSymbol* chart = readChart(c.ctx,
                                       "<CHARTSYMBOL><CHARTVALUE value='1'/><CHARTVALUE/>"
                                       "<CHARTVALUE value='3'/></CHARTSYMBOL>",
                                       u"", status);
    EXPECT_EQ(status, VXL_CHARTVALUE_LOOKUPFIELDNOTFOUND);
    COruObjectList* values = chart->getChartValues();
    EXPECT_EQ(values->getCount(), 1);
    values->release();
    chart->release();
}

TEST(CVxlChartSymbol, PrefixReachesLookupFieldsOnly) {
    VxlTestContext c;
    int status = 0;
    CVxlChartSymbol* chart = readChart(
        c.ctx,
        "<CHARTSYMBOL sizefield='POP'><CHARTVALUE lookupfield='AREA'/>"
        "<CHARTVALUE lookupfield='owner.AREA'/><CHARTVALUE lookupfield='#SHAPE#'/></CHARTSYMBOL>",
        u"parcels", status);
    ASSERT_EQ(status, VXL_SUCCESS);
    EXPECT_EQ(vxlUtf8(chart->getSizeField()->getString()), "POP");
    COruObjectList* values = chart->getChartValues();
    const char* expected[] = {"parcels.AREA", "owner.AREA", "#SHAPE#"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lookupField(values, i), expected[i]);
    chart->removePrefix();
    const char* plain[] = {"AREA", "AREA", "#SHAPE#"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lookupField(values, i), plain[i]);
    EXPECT_EQ(vxlUtf8(chart->getSizeField()->getString()), "POP");
    values->release();
    chart->release();
}

// Values are searched without recursion: a value buried deep is still found.
TEST(CVxlChartSymbol, DeeplyBuriedValueIsFound) {
    VxlTestContext c;
    std::string xml = "<CHARTSYMBOL>";
    const int depth = 5000;
    for (int i = 0; i < depth; ++i)
        xml += "<G>";
    xml += "<CHARTVALUE value='7'/>";
    for (int i = 0; i < depth; ++i)
        xml += "</G>";
    xml += "</CHARTSYMBOL>";
    int status = 0;
    CVxlChartSymbol* chart = readChart(c.ctx, xml.c_str(), u"", status);
    EXPECT_EQ(status, VXL_SUCCESS);
    COruObjectList* values = chart->getChartValues();
    EXPECT_EQ(values->getCount(), 1);
    values->release();
    chart->release();
}

TEST(CVxlChartSymbol, NullElementIsAMissingValue) {
    VxlTestContext c;
    COruUString none;
    CVxlChartSymbol* chart = new CVxlChartSymbol(none, c.ctx);
    EXPECT_EQ(chart->read(nullptr), VXL_CHARTSYMBOL_CHARTVALUENOTFOUND);
    chart->release();
}

} // namespace
