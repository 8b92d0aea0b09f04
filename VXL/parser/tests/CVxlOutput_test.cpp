/*
 * Feeds short XML elements to the readers for OUTPUT, OUTPUTFILE with its OUTPUTFIELD children,
 * and ZIP, then compares the returned status and the text the objects write back. Tables hold the
 * input, the expected status and, where it is compared, the written form; a loop or helper reads
 * each row into an object and serialises it. The separate tests look at state that a status cannot
 * show, such as attributes left unset after a refusal or fields kept from a read that failed
 * halfway. Expected texts have CRLF line ends and double quotes, whatever quoting the input used.
 */
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlOutput.h"
#include "CVxlOutputField.h"
#include "CVxlOutputFile.h"
#include "CVxlZip.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The member allow goes to the CVxlOutput constructor: 0 limits the read to type and method, 1
// admits the file name, URL and directory attributes too. Rows that expect a failure leave written
// null, so for them the status alone counts.
struct OutputCase {
    const char* xml;
    int allow;
    int status;
    const char* written; // null: not compared
};

// The location attributes are required in pairs, and the status names the missing half: name
// without url gives REQUIRED_URL, url without name gives REQUIRED_NAME. A refused value counts as
// missing, so name='sub/x.png' with a url reports REQUIRED_NAME, just as if no name were there.
const OutputCase kOutput[] = {
    // Without permission only type and method are read.
    {"<OUTPUT type='png' name='a.png'/>", 0, VXL_SUCCESS, "<OUTPUT type=\"png\"/>\r\n"},
    {"<OUTPUT type='png' name='a.png'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_URL, nullptr},
    {"<OUTPUT url='http://h/a.png'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
    {"<OUTPUT path='/out' baseurl='http://h/out'/>", 1, VXL_SUCCESS,
     "<OUTPUT path=\"/out\" baseurl=\"http://h/out\"/>\r\n"},
    {"<OUTPUT path='/out'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_BASEURL, nullptr},
    {"<OUTPUT baseurl='http://h/out'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_PATH, nullptr},
    {"<OUTPUT legendname='l.png'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDURL, nullptr},
    {"<OUTPUT legendurl='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME, nullptr},
    {"<OUTPUT legendpath='/l'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDBASEURL, nullptr},
    {"<OUTPUT legendbaseurl='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDPATH, nullptr},
    // An earlier failing pair stops reading before a later one.
    {"<OUTPUT name='a' legendname='l'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_URL, nullptr},
    // Written order differs from reading order.
    {"<output method='m' legendbaseurl='lb' legendpath='/lp' legendurl='lu' legendname='ln' "
     "baseurl='b' path='/p' url='u' name='n' type='t'/>",
     1, VXL_SUCCESS,
     "<OUTPUT type=\"t\" name=\"n\" url=\"u\" path=\"/p\" baseurl=\"b\" method=\"m\" "
     "legendpath=\"/lp\" legendname=\"ln\" legendurl=\"lu\" legendbaseurl=\"lb\"/>\r\n"},
    {"<OUTPUT/>", 1, VXL_SUCCESS, "<OUTPUT/>\r\n"},
    // Names that leave their directory and directories that climb are refused.
    {"<OUTPUT name='../../etc/x.png' url='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
    {"<OUTPUT name='sub/x.png' url='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
    {"<OUTPUT name='..' url='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
    {"<OUTPUT name='a\\b.png' url='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_NAME, nullptr},
    {"<OUTPUT path='/out/../etc' baseurl='b'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_PATH, nullptr},
    {"<OUTPUT path='..' baseurl='b'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_PATH, nullptr},
    {"<OUTPUT legendname='../l.png' legendurl='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDNAME,
     nullptr},
    {"<OUTPUT legendpath='a\\..\\b' legendbaseurl='u'/>", 1, VXL_OUTPUT_ATTR_REQUIRED_LEGENDPATH,
     nullptr},
    // Names with dots that are not steps stay allowed.
    {"<OUTPUT name='..a.png' url='u' path='/o/..x/y..' baseurl='b'/>", 1, VXL_SUCCESS,
     "<OUTPUT name=\"..a.png\" url=\"u\" path=\"/o/..x/y..\" baseurl=\"b\"/>\r\n"},
    // Markup in values comes back escaped.
    {"<OUTPUT type='a&quot;/&gt;&lt;x' method='&amp;'/>", 0, VXL_SUCCESS,
     "<OUTPUT type=\"a&quot;/&gt;&lt;x\" method=\"&amp;\"/>\r\n"},
};

TEST(CVxlOutput, Cases) {
    VxlTestContext c;
    for (const OutputCase& row : kOutput) {
        VxlTestDom dom(row.xml);
        // A fresh object per row keeps attributes set by one row out of the next; the context
        // alone is shared.
        TOruRef<CVxlOutput> o(new CVxlOutput(c.ctx, row.allow));
        EXPECT_EQ(o->read(dom.root()), row.status) << row.xml;
        if (row.written) {
            COruUString out;
            o->toString(out, nullptr);
            EXPECT_EQ(vxlUtf8(out), row.written) << row.xml;
        }
    }
}

// The name and url, path and baseurl pairs are complete here, yet with permission 0 they are
// passed over and the read still succeeds. The status therefore does not tell a caller that
// attributes were ignored.
TEST(CVxlOutput, WithoutPermissionNothingButTypeAndMethod) {
    VxlTestContext c;
    VxlTestDom dom("<OUTPUT type='png' method='m' name='a' url='u' path='/p' baseurl='b'/>");
    TOruRef<CVxlOutput> o(new CVxlOutput(c.ctx, 0));
    ASSERT_EQ(o->read(dom.root()), VXL_SUCCESS);
    EXPECT_TRUE(o->getType()->isSet());
    EXPECT_TRUE(o->getMethod()->isSet());
    for (CVxlAttrImpl* a :
         {o->getName(), o->getURL(), o->getPath(), o->getBaseURL(), o->getLegendName(),
          o->getLegendURL(), o->getLegendPath(), o->getLegendBaseURL()})
        EXPECT_FALSE(a->isSet());
    for (long id : {24L, 9000L, 9072L}) {
        TOruRef<IOruObject> r(o->queryInterface(id));
        ASSERT_NE(r.get(), nullptr);
    }
    // An id the object does not answer to gives null, so this result needs no TOruRef to release
    // it.
    EXPECT_EQ(o->queryInterface(9092), nullptr);
}

// Failing the read is not enough: the refused value must not be stored either, or a caller that
// writes the object out in spite of the status would emit the climbing path.
TEST(CVxlOutput, RefusedNameStaysUnset) {
    VxlTestContext c;
    VxlTestDom dom("<OUTPUT name='../x' url='u'/>");
    TOruRef<CVxlOutput> o(new CVxlOutput(c.ctx, 1));
    EXPECT_EQ(o->read(dom.root()), VXL_OUTPUT_ATTR_REQUIRED_NAME);
    EXPECT_FALSE(o->getName()->isSet());
    COruUString out;
    o->toString(out, nullptr);
    EXPECT_EQ(vxlUtf8(out).find(".."), std::string::npos);
}

// The second member is the prefix for unqualified field names. It is applied word by word, so 'A
// B' with ROADS becomes 'ROADS.A ROADS.B' and the double blank shrinks to one. Names with a dot,
// names in # marks and names under an empty prefix stay as they are. Unknown children such as X
// are skipped, a field lacking both attributes reports the alias first, and a file value that
// climbs or is absolute fails the read.
const VxlPrefixedCase kOutputFile[] = {
    {"<OUTPUTFILE file='out.shp'><OUTPUTFIELD name='CITY' alias='C'/></OUTPUTFILE>", u"ROADS",
     VXL_SUCCESS,
     "<OUTPUTFILE file=\"out.shp\">\r\n<OUTPUTFIELD name=\"ROADS.CITY\" alias=\"C\"/>\r\n"
     "</OUTPUTFILE>\r\n"},
    {"<OUTPUTFILE><outputfield name='OWNER.CITY' alias='C'/><X/>"
     "<OutputField name='A  B' alias='D'/></OUTPUTFILE>",
     u"ROADS", VXL_SUCCESS,
     "<OUTPUTFILE>\r\n<OUTPUTFIELD name=\"OWNER.CITY\" alias=\"C\"/>\r\n"
     "<OUTPUTFIELD name=\"ROADS.A ROADS.B\" alias=\"D\"/>\r\n</OUTPUTFILE>\r\n"},
    {"<OUTPUTFILE><OUTPUTFIELD name='#ALL#' alias='all'/></OUTPUTFILE>", u"T", VXL_SUCCESS,
     "<OUTPUTFILE>\r\n<OUTPUTFIELD name=\"#ALL#\" alias=\"all\"/>\r\n</OUTPUTFILE>\r\n"},
    {"<OUTPUTFILE><OUTPUTFIELD name='CITY' alias='C'/></OUTPUTFILE>", u"", VXL_SUCCESS,
     "<OUTPUTFILE>\r\n<OUTPUTFIELD name=\"CITY\" alias=\"C\"/>\r\n</OUTPUTFILE>\r\n"},
    {"<OUTPUTFILE><OUTPUTFIELD/></OUTPUTFILE>", u"", VXL_OUTPUTFIELD_ALIASNOTFOUND, nullptr},
    {"<OUTPUTFILE><OUTPUTFIELD alias='a'/></OUTPUTFILE>", u"", VXL_OUTPUTFIELD_NAMENOTFOUND,
     nullptr},
    {"<OUTPUTFILE file='../../x.shp'/>", u"", VXL_FAILURE, nullptr},
    {"<OUTPUTFILE file='/tmp/x.shp'/>", u"", VXL_FAILURE, nullptr},
    {"<OUTPUTFILE file='a&lt;b'><OUTPUTFIELD name='n' alias='&quot;'/></OUTPUTFILE>", u"",
     VXL_SUCCESS,
     "<OUTPUTFILE file=\"a&lt;b\">\r\n<OUTPUTFIELD name=\"n\" alias=\"&quot;\"/>\r\n"
     "</OUTPUTFILE>\r\n"},
};

TEST(CVxlOutputFile, Cases) {
    vxlCheckPrefixedCases<CVxlOutputFile>(kOutputFile, std::size(kOutputFile));
}

// Fields are read in document order and the first failure ends the read: of a, b and c, where b
// has no alias, the list holds just a.
TEST(CVxlOutputFile, FailingFieldKeepsThoseBefore) {
    VxlTestContext c;
    VxlTestDom dom("<OUTPUTFILE><OUTPUTFIELD name='a' alias='A'/><OUTPUTFIELD name='b'/>"
                   "<OUTPUTFIELD name='c' alias='C'/></OUTPUTFILE>");
    TOruRef<CVxlOutputFile> f(new CVxlOutputFile(c.ctx));
    EXPECT_EQ(f->read(dom.root()), VXL_OUTPUTFIELD_ALIASNOTFOUND);
    TOruRef<COruObjectList> fields(f->getOutputFields());
    EXPECT_EQ(fields->getCount(), 1);
    TOruRef<IOruObject> first(fields->getAt(0));
    TOruRef<IOruObject> asField(first->queryInterface(VXL_IID_OUTPUTFIELD));
    ASSERT_NE(asField.get(), nullptr);
    // The static_casts check nothing at run time; it is the queryInterface call above, tested for
    // null, that shows the object to be an output field.
    EXPECT_EQ(vxlUtf8(static_cast<CVxlOutputField*>(
                          static_cast<IVxlOutputField*>(static_cast<IVxlObject*>(asField.get())))
                          ->getAlias()
                          ->getString()),
              "A");
}

// The url is read before the path, and a missing url ends the read: path='/z' alone is written as
// a bare ZIP element. A missing path leaves the url in place, since it was stored before the
// failure.
const VxlCase kZip[] = {
    {"<ZIP url='http://h/z' path='/z'/>", VXL_SUCCESS,
     "<ZIP url=\"http://h/z\" path=\"/z\" />\r\n"},
    {"<zip url='u'/>", VXL_ZIP_PATHNOTFOUND, "<ZIP url=\"u\" />\r\n"},
    {"<ZIP path='/z'/>", VXL_ZIP_URLNOTFOUND, "<ZIP />\r\n"},
    {"<ZIP url='a&amp;b' path='&lt;p&gt;'/>", VXL_SUCCESS,
     "<ZIP url=\"a&amp;b\" path=\"&lt;p&gt;\" />\r\n"},
};

TEST(CVxlZip, Cases) {
    VxlTestContext c;
    for (const VxlCase& row : kZip) {
        std::string written;
        // The helper fills written whether or not the read succeeds, which is why failing rows can
        // state an expected text as well.
        EXPECT_EQ(vxlReadWrite<CVxlZip>(c.ctx, row.xml, written), row.status) << row.xml;
        EXPECT_EQ(written, row.written) << row.xml;
    }
}

} // namespace
