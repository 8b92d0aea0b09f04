/*
 * Reads six small XML elements into their classes, writes them back and compares both the status
 * of the read and the written text. Each table row gives the request, the expected status and the
 * expected text, which is null where the read is to fail. One test per table hands its rows to a
 * shared template, so a new case needs only a new row. The last test goes through the getters
 * instead, to see the numbers behind a colour.
 */
#include <gtest/gtest.h>

#include "CVxlBackground.h"
#include "CVxlFeatureSize.h"
#include "CVxlImage.h"
#include "CVxlImageGeneralization.h"
#include "CVxlImageProperties.h"
#include "CVxlImageSize.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// A missing width or height is written as an empty attribute, while the other attributes are left
// out when absent. Values pass as text, so width='big' comes back unchanged.
const VxlCase kImageSize[] = {
    {"<IMAGESIZE dpi='96'/>", VXL_SUCCESS, "<IMAGESIZE width=\"\" height=\"\" dpi=\"96\"/>\r\n"},
    {"<imagesize adjustaccuracy='false' scalesymbols='true' dpi='96' printheight='3' "
     "printwidth='4' height='200.5' width='300'/>",
     VXL_SUCCESS,
     "<IMAGESIZE width=\"300\" height=\"200.5\" printwidth=\"4\" printheight=\"3\" dpi=\"96\" "
     "scalesymbols=\"true\" adjustaccuracy=\"false\"/>\r\n"},
    {"<IMAGESIZE width='big'/>", VXL_SUCCESS, "<IMAGESIZE width=\"big\" height=\"\"/>\r\n"},
};

const VxlCase kFeatureSize[] = {
    {"<FEATURESIZE/>", VXL_SUCCESS, "<FEATURESIZE width=\"\" height=\"\"/>\r\n"},
    {"<FEATURESIZE dpi='72' height='2' width='3'/>", VXL_SUCCESS,
     "<FEATURESIZE width=\"3\" height=\"2\" dpi=\"72\"/>\r\n"},
};

// The url is checked before the path, so an element with neither reports the url. A pixelcount
// that is no number is dropped without failing the read.
const VxlCase kImage[] = {
    {"<IMAGE url='http://h/o' path='/srv/o' type='png' pixelcount='1000.0'/>", VXL_SUCCESS,
     "<IMAGE url=\"http://h/o\" path=\"/srv/o\" type=\"png\" pixelcount=\"1000.0\" />\r\n"},
    {"<IMAGE url='u' path='p' pixelcount='many'/>", VXL_SUCCESS,
     "<IMAGE url=\"u\" path=\"p\" />\r\n"},
    {"<IMAGE path='p'/>", VXL_IMAGE_URLNOTFOUND, nullptr},
    {"<IMAGE/>", VXL_IMAGE_URLNOTFOUND, nullptr},
    {"<IMAGE url='u'/>", VXL_IMAGE_PATHNOTFOUND, nullptr},
    {"<IMAGE url='u&amp;v' path='&quot;/&gt;'/>", VXL_SUCCESS,
     "<IMAGE url=\"u&amp;v\" path=\"&quot;/&gt;\" />\r\n"},
};

// At least one usable attribute is required. The colour '1,2' has too few parts and counts as
// absent, which leaves nothing and gives the same status as the empty element.
const VxlCase kImageProperties[] = {
    {"<IMAGEPROPERTIES/>", 135, nullptr},
    {"<IMAGEPROPERTIES transparency='0.50'/>", VXL_SUCCESS,
     "<IMAGEPROPERTIES transparency=\"0.5\" />\r\n"},
    {"<IMAGEPROPERTIES transcolor='255,,0,128' transparency='1'/>", VXL_SUCCESS,
     "<IMAGEPROPERTIES transcolor=\"255,,0,128\" transparency=\"1\" />\r\n"},
    {"<IMAGEPROPERTIES transcolor='1,2'/>", 135, nullptr},
};

// A missing mode is written as true, and the tag keeps the letter case of the request.
const VxlCase kImageGeneralization[] = {
    {"<IMAGEGENERALIZATION/>", VXL_SUCCESS, "<IMAGEGENERALIZATION mode=\"true\" />\r\n"},
    {"<ImageGeneralization mode='auto'/>", VXL_SUCCESS,
     "<ImageGeneralization mode=\"auto\" />\r\n"},
};

// A color of two parts fails like a missing one, and a transcolor alone does not stand in for it.
const VxlCase kBackground[] = {
    {"<BACKGROUND color='255,255,255' transcolor='0,0,0'/>", VXL_SUCCESS,
     "<BACKGROUND color=\"255,255,255\" transcolor=\"0,0,0\" />\r\n"},
    {"<BACKGROUND color='1,2,3'/>", VXL_SUCCESS, "<BACKGROUND color=\"1,2,3\" />\r\n"},
    {"<BACKGROUND color='1,2'/>", VXL_BACKGROUND_COLORNOTFOUND, nullptr},
    {"<BACKGROUND transcolor='1,2,3'/>", VXL_BACKGROUND_COLORNOTFOUND, nullptr},
};

TEST(CVxlImageSize, Cases) {
    vxlCheckCases<CVxlImageSize>(kImageSize, std::size(kImageSize));
}
TEST(CVxlFeatureSize, Cases) {
    vxlCheckCases<CVxlFeatureSize>(kFeatureSize, std::size(kFeatureSize));
}
TEST(CVxlImage, Cases) {
    vxlCheckCases<CVxlImage>(kImage, std::size(kImage));
}
TEST(CVxlImageProperties, Cases) {
    vxlCheckCases<CVxlImageProperties>(kImageProperties, std::size(kImageProperties));
}
TEST(CVxlImageGeneralization, Cases) {
    vxlCheckCases<CVxlImageGeneralization>(kImageGeneralization, std::size(kImageGeneralization));
}
TEST(CVxlBackground, Cases) {
    vxlCheckCases<CVxlBackground>(kBackground, std::size(kBackground));
}

TEST(CVxlBackground, ColourValues) {
    VxlTestContext c;
    VxlTestDom dom("<BACKGROUND color='300,-1,0'/>");
    TOruRef<CVxlBackground> b(new CVxlBackground(c.ctx));
    ASSERT_EQ(b->read(dom.root()), VXL_SUCCESS);
    // Plain narrowing to eight bits would give 44 for 300 and 255 for -1, so these inputs tell the
    // two behaviours apart.
    unsigned char r, g, bl;
    b->getColor()->getColor(r, g, bl);
    EXPECT_EQ(r, 255); // held to 0..255, never wrapped
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 0);
    EXPECT_FALSE(b->getTransColor()->isSet());
}

} // namespace
