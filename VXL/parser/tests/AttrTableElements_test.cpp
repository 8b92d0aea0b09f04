// Elements whose attributes are read and written through attribute tables:
// the rules a table row carries (an attribute that gives way to another, a
// text written for an unset attribute, a second escaped copy, attributes
// read from a child element, pairs given together) and the written order,
// each with a case that reads every attribute and writes it back.

#include <gtest/gtest.h>

#include "CVxlCoordSysImpl.h"
#include "CVxlDatasetImpl.h"
#include "CVxlGetProject.h"
#include "CVxlImageGeneralization.h"
#include "CVxlLayerGCExtension.h"
#include "CVxlLayerImpl.h"
#include "CVxlLayerList.h"
#include "CVxlOutput.h"
#include "CVxlQueryImpl.h"
#include "CVxlRange.h"
#include "CVxlTextSymbol.h"
#include "CVxlTrueTypeMarkerSymbol.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// A text wins over an id: the id is not even read beside it. Texts come back
// as they were escaped on reading.
const VxlCase kAttrTableCoordSys[] = {
    {"<FEATURECOORDSYS id='4326' string='GEOGCS[&quot;a&lt;b&quot;]' datumtransformid='1' "
     "datumtransformstring='D&amp;T'/>",
     VXL_SUCCESS,
     "<FEATURECOORDSYS string=\"GEOGCS[&quot;a&lt;b&quot;]\" datumtransformstring=\"D&amp;T\" "
     "/>\r\n"},
    {"<FILTERCOORDSYS id='4326' datumtransformid='15'/>", VXL_SUCCESS,
     "<FILTERCOORDSYS id=\"4326\" datumtransformid=\"15\" />\r\n"},
    {"<COORDSYS id='x'/>", VXL_COORDSYS_INCORRECT, "<COORDSYS />\r\n"},
};

// Every attribute, written in an order of its own with a blank after each;
// the subfields always.
const VxlCase kAttrTableQuery[] = {
    {"<QUERY subfields='A B' jointables='T1 T2' joinexpression='T1.K=T2.K' "
     "where='A &lt; 3 &amp; B' order_by='A' featurelimit='10' accuracy='0.5' "
     "searchorder='attributefirst' filteroperator='and'/>",
     VXL_SUCCESS,
     "<QUERY subfields=\"A B\" accuracy=\"0.5\" jointables=\"T1 T2\" "
     "joinexpression=\"T1.K=T2.K\" where=\"A &lt; 3 &amp; B\" order_by=\"A\" "
     "featurelimit=\"10\" searchorder=\"attributefirst\" filteroperator=\"and\" >\r\n"
     "</QUERY>\r\n"},
    {"<QUERY featurelimit='many' accuracy='fine'/>", VXL_SUCCESS,
     "<QUERY subfields=\"\" >\r\n</QUERY>\r\n"},
};

// A dataset taken from another layer reads no name, type or workspace.
const VxlCase kAttrTableDataset[] = {
    {"<DATASET name='ROADS' workspace='w' description='d &amp; e' showcolormaplegend='TRUE'/>",
     VXL_SUCCESS,
     "<DATASET name=\"ROADS\" type=\"\" workspace=\"w\" description=\"d &amp; e\" "
     "showcolormaplegend=\"TRUE\">\r\n</DATASET>\r\n"},
    {"<DATASET fromlayer='L1' showcolormaplegend='false'/>", VXL_SUCCESS,
     "<DATASET fromlayer=\"L1\" showcolormaplegend=\"false\">\r\n</DATASET>\r\n"},
    {"<DATASET fromlayer='L1' name='n' workspace='w'/>", VXL_SUCCESS,
     "<DATASET fromlayer=\"L1\" >\r\n</DATASET>\r\n"},
    {"<DATASET name='ROADS'/>", VXL_DATASET_WORKSPACENOTFOUND,
     "<DATASET name=\"ROADS\" type=\"\" workspace=\"\" >\r\n</DATASET>\r\n"},
};

// Without a mode the generalization is written on.
const VxlCase kAttrTableImageGeneralization[] = {
    {"<IMAGEGENERALIZATION/>", VXL_SUCCESS, "<IMAGEGENERALIZATION mode=\"true\" />\r\n"},
    {"<IMAGEGENERALIZATION mode='false'/>", VXL_SUCCESS,
     "<IMAGEGENERALIZATION mode=\"false\" />\r\n"},
};

// Each attribute with a blank before and after it.
const VxlCase kAttrTableLayerList[] = {
    {"<LAYERLIST order='true' nodefault='false' dynamicfirst='true'><LAYERDEF id='1'/></LAYERLIST>",
     VXL_SUCCESS,
     "<LAYERLIST order=\"true\"  nodefault=\"false\"  dynamicfirst=\"true\" >\r\n"
     "<LAYERDEF id=\"1\"/>\r\n</LAYERLIST>\r\n"},
};

// The type from the EXTENSION, the rest from its GCSTYLE.
const VxlCase kAttrTableGCExtension[] = {
    {"<EXTENSION type='geocode'><GCSTYLE name='st&amp;y' spellingsensitivity='80' "
     "sideoffset='1.5' sideoffsetunits='meters' endoffset='3'><GCFIELD id='1' name='a'/>"
     "</GCSTYLE></EXTENSION>",
     VXL_SUCCESS,
     "<EXTENSION type=\"geocode\">\r\n<GCSTYLE name=\"st&amp;y\" spellingsensitivity =\"80\" "
     "sideoffset =\"1.5\" sideoffsetunits =\"meters\" endoffset =\"3\">\r\n"
     "<GCFIELD id=\"1\" name=\"a\" />\r\n</GCSTYLE>\r\n</EXTENSION>\r\n"},
    {"<EXTENSION type='geocode'><GCSTYLE sideoffset='1'/></EXTENSION>", VXL_GCSTYLE_NAMENOTFOUND,
     nullptr},
};

// Name and id are kept escaped; a query layer reads no ignore_scale_for_query.
const VxlCase kAttrTableLayer[] = {
    {"<LAYER type='featureclass' name='R&amp;D' id='1' visible='false' minscale='1:1000' "
     "maxscale='1:50000' ignore_scale_for_query='true'><DATASET name='ROADS' workspace='w'/>"
     "</LAYER>",
     VXL_SUCCESS,
     "<LAYER type=\"featureclass\" name=\"R&amp;D\" id=\"1\" visible=\"false\" "
     "minscale=\"1:1000\" maxscale=\"1:50000\">\r\n"
     "<DATASET name=\"ROADS\" type=\"\" workspace=\"w\" >\r\n</DATASET>\r\n</LAYER>\r\n"},
    {"<LAYER visible='true'/>", VXL_LAYER_NAMEIDNOTFOUND, "<LAYER>\r\n</LAYER>\r\n"},
};

// The font once more, escaped, for writing.
const VxlCase kAttrTableTextSymbol[] = {
    {"<TEXTSYMBOL font='Ar&amp;ial' fontsize='12'/>", VXL_SUCCESS,
     "<TEXTSYMBOL font=\"Ar&amp;ial\" fontsize=\"12\" />\r\n"},
};

const VxlPrefixedCase kAttrTablePrefixed[] = {
    {"<TRUETYPEMARKERSYMBOL character='65' font='W&lt;ng'/>", u"", VXL_SUCCESS,
     "<TRUETYPEMARKERSYMBOL character=\"65\" font=\"W&lt;ng\" />\r\n"},
    {"<TRUETYPEMARKERSYMBOL font='W'/>", u"", VXL_TRUETYPEMARKERSYMBOL_CHARACTERNOTFOUND,
     "<TRUETYPEMARKERSYMBOL />\r\n"},
};

const VxlPrefixedCase kAttrTableRange[] = {
    {"<RANGE lower='1' upper='5' equality='lower' label='one &lt; five'><SIMPLEMARKERSYMBOL/>"
     "</RANGE>",
     u"", VXL_SUCCESS,
     "<RANGE lower=\"1\" upper=\"5\" equality=\"lower\" label=\"one &lt; five\">\r\n"
     "<SIMPLEMARKERSYMBOL type=\"\" />\r\n</RANGE>\r\n"},
    {"<RANGE lower='1' label='x'/>", u"", VXL_RANGE_UPPERNOTFOUND,
     "<RANGE lower=\"1\" upper=\"\">\r\n</RANGE>\r\n"},
};

TEST(AttrTableElements, CoordSysTextWinsOverId) {
    vxlCheckCases<CVxlCoordSysImpl>(kAttrTableCoordSys, std::size(kAttrTableCoordSys));
}

TEST(AttrTableElements, QueryWrittenOrder) {
    vxlCheckCases<CVxlQueryImpl>(kAttrTableQuery, std::size(kAttrTableQuery));
}

TEST(AttrTableElements, DatasetFromAnotherLayer) {
    vxlCheckCases<CVxlDatasetImpl>(kAttrTableDataset, std::size(kAttrTableDataset));
}

TEST(AttrTableElements, ImageGeneralizationUnsetMode) {
    vxlCheckCases<CVxlImageGeneralization>(kAttrTableImageGeneralization,
                                           std::size(kAttrTableImageGeneralization));
}

TEST(AttrTableElements, LayerListBlanks) {
    vxlCheckCases<CVxlLayerList>(kAttrTableLayerList, std::size(kAttrTableLayerList));
}

TEST(AttrTableElements, GeocodingStyleAttributes) {
    vxlCheckCases<CVxlLayerGCExtension>(kAttrTableGCExtension, std::size(kAttrTableGCExtension));
}

TEST(AttrTableElements, LayerAttributes) {
    vxlCheckCases<CVxlLayerImpl>(kAttrTableLayer, std::size(kAttrTableLayer));
}

TEST(AttrTableElements, EscapedFontCopies) {
    vxlCheckCases<CVxlTextSymbol>(kAttrTableTextSymbol, std::size(kAttrTableTextSymbol));
    vxlCheckPrefixedCases<CVxlTrueTypeMarkerSymbol>(kAttrTablePrefixed,
                                                    std::size(kAttrTablePrefixed));
}

TEST(AttrTableElements, RangeLabel) {
    vxlCheckPrefixedCases<CVxlRange>(kAttrTableRange, std::size(kAttrTableRange));
}

// The pairs given together: each alone names what is missing; a legend file
// name that climbs out of its directory is refused and not kept.
TEST(AttrTableElements, OutputLegendPairs) {
    const VxlCase cases[] = {
        {"<OUTPUT type='png' name='a.png' url='http://h/a.png' legendname='l.png' "
         "legendurl='http://h/l.png' legendpath='/out' legendbaseurl='http://h/'/>",
         VXL_SUCCESS,
         "<OUTPUT type=\"png\" name=\"a.png\" url=\"http://h/a.png\" legendpath=\"/out\" "
         "legendname=\"l.png\" legendurl=\"http://h/l.png\" legendbaseurl=\"http://h/\"/>\r\n"},
        {"<OUTPUT legendname='l.png'/>", VXL_OUTPUT_ATTR_REQUIRED_LEGENDURL,
         "<OUTPUT legendname=\"l.png\"/>\r\n"},
        {"<OUTPUT legendurl='u'/>", VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME,
         "<OUTPUT legendurl=\"u\"/>\r\n"},
        {"<OUTPUT legendname='../l.png' legendurl='u'/>", VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME,
         "<OUTPUT legendurl=\"u\"/>\r\n"},
        {"<OUTPUT legendpath='/out'/>", VXL_OUTPUT_ATTR_REQUIRED_LEGENDBASEURL,
         "<OUTPUT legendpath=\"/out\"/>\r\n"},
    };
    VxlTestContext c;
    for (const VxlCase& row : cases) {
        VxlTestDom dom(row.xml);
        TOruRef<CVxlOutput> output(new CVxlOutput(c.ctx, 1));
        EXPECT_EQ(output->read(dom.root()), row.status) << row.xml;
        COruUString out;
        output->toString(out, nullptr);
        EXPECT_EQ(vxlUtf8(out), row.written) << row.xml;
    }
}

TEST(AttrTableElements, GetProjectAttributes) {
    VxlXercesScope xerces;
    const VxlCase cases[] = {
        {"<GET_PROJECT accuracy='0.25' densifytolerance='2' compact='true' envelope='false'>"
         "<ENVELOPE minx='1' miny='2' maxx='3' maxy='4'/></GET_PROJECT>",
         VXL_SUCCESS,
         "<GET_PROJECT accuracy=\"0.25\" densifytolerance=\"2\" compact=\"true\" "
         "envelope=\"false\">\r\n"},
    };
    VxlTestContext c;
    for (const VxlCase& row : cases) {
        std::string written;
        EXPECT_EQ(vxlReadWrite<CVxlGetProject>(c.ctx, row.xml, written), row.status) << row.xml;
        EXPECT_EQ(written.rfind(row.written, 0), 0u) << written;
    }
}

} // namespace
