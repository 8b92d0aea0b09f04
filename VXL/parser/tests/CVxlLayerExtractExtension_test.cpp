/*
 * Checks the extract extension of a layer: how it is read with a field prefix, what it writes, and
 * what it holds after a failed read. The table covers status and text, with the prefix as its
 * second column. The other tests keep the extension alive after read and look inside it, since a
 * failed read leaves a partly filled object and an optional child may be absent.
 */
#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "CVxlLayerExtractExtension.h"
#include "IVxlOutputFile.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// The prefix goes to the name of an output field and not to its alias: NAME with ROADS becomes
// ROADS.NAME, while N stays. EXTRACTPARAMS must be present but may be empty. A file name that
// climbs out of its directory with '../' fails the read.
const VxlPrefixedCase kExtract[] = {
    {"<EXTENSION type='Extract'><EXTRACTPARAMS clip='true' codepage='1252'>"
     "<OUTPUTFILE file='roads.shp'><OUTPUTFIELD name='NAME' alias='N'/></OUTPUTFILE>"
     "</EXTRACTPARAMS></EXTENSION>",
     u"ROADS", VXL_SUCCESS,
     "<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS clip=\"true\" codepage=\"1252\">\r\n"
     "<OUTPUTFILE file=\"roads.shp\">\r\n<OUTPUTFIELD name=\"ROADS.NAME\" alias=\"N\"/>\r\n"
     "</OUTPUTFILE>\r\n</EXTRACTPARAMS>\r\n</EXTENSION>\r\n"},
    {"<extension type='extract'><extractparams/></extension>", u"", VXL_SUCCESS,
     "<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS>\r\n</EXTRACTPARAMS>\r\n</EXTENSION>\r\n"},
    // A clip that is not a boolean is left out.
    {"<EXTENSION type='extract'><EXTRACTPARAMS clip='yes' codepage='UTF-8'/></EXTENSION>", u"",
     VXL_SUCCESS,
     "<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS codepage=\"UTF-8\">\r\n</EXTRACTPARAMS>\r\n"
     "</EXTENSION>\r\n"},
    {"<EXTENSION type='extract'/>", u"", VXL_EXTRACTPARAMS_TAGNOTFOUND, nullptr},
    {"<EXTENSION type='extract'><EXTRACTPARAMS><outputfile><OUTPUTFIELD name='a'/></outputfile>"
     "</EXTRACTPARAMS></EXTENSION>",
     u"", VXL_OUTPUTFIELD_ALIASNOTFOUND, nullptr},
    {"<EXTENSION type='extract'><EXTRACTPARAMS><OUTPUTFILE file='../x.shp'/>"
     "</EXTRACTPARAMS></EXTENSION>",
     u"", VXL_FAILURE, nullptr},
    {"<EXTENSION type='extract'><EXTRACTPARAMS codepage='&quot;&gt;&lt;x'/></EXTENSION>", u"",
     VXL_SUCCESS,
     "<EXTENSION type=\"extract\">\r\n<EXTRACTPARAMS codepage=\"&quot;&gt;&lt;x\">\r\n"
     "</EXTRACTPARAMS>\r\n</EXTENSION>\r\n"},
};

TEST(CVxlLayerExtractExtension, Cases) {
    vxlCheckPrefixedCases<CVxlLayerExtractExtension>(kExtract, std::size(kExtract));
}

// The second field has no name and ends the read. By then the output file hangs on the extension
// with its first field, so the count is 1, not 0 or 2.
TEST(CVxlLayerExtractExtension, FailingOutputFileStaysAttached) {
    VxlTestContext c;
    VxlTestDom dom("<EXTENSION type='extract'><EXTRACTPARAMS><OUTPUTFILE>"
                   "<OUTPUTFIELD name='a' alias='A'/><OUTPUTFIELD alias='B'/></OUTPUTFILE>"
                   "</EXTRACTPARAMS></EXTENSION>");
    TOruRef<CVxlLayerExtractExtension> e(new CVxlLayerExtractExtension(c.ctx));
    EXPECT_EQ(e->read(dom.root()), VXL_OUTPUTFIELD_NAMENOTFOUND);
    TOruRef<IVxlOutputFile> file(e->getOutputFile());
    ASSERT_NE(file.get(), nullptr);
    TOruRef<COruObjectList> fields(file->getOutputFields());
    EXPECT_EQ(fields->getCount(), 1);
    fields.reset();
    file.reset();
    for (long id : {24L, 9000L, 9088L, 9093L}) {
        TOruRef<IOruObject> o(e->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(e->queryInterface(9090), nullptr);
}

TEST(CVxlLayerExtractExtension, NoOutputFile) {
    VxlTestContext c;
    VxlTestDom dom("<EXTENSION type='EXTRACT'><EXTRACTPARAMS clip='False'/></EXTENSION>");
    TOruRef<CVxlLayerExtractExtension> e(new CVxlLayerExtractExtension(c.ctx));
    ASSERT_EQ(e->read(dom.root()), VXL_SUCCESS);
    // An absent OUTPUTFILE gives a null pointer, whereas an attribute getter gives an object in
    // either case.
    EXPECT_EQ(e->getOutputFile(), nullptr);
    // A clip of False is a set value. Both checks are needed to tell it from a clip that was left
    // out.
    EXPECT_TRUE(e->getClip()->isSet());
    EXPECT_EQ(e->getClip()->getBool(), 0);
    // The getter keeps the letter case of the request, although the written text has the type in
    // small letters.
    EXPECT_EQ(vxlUtf8(e->getType()->getString()), "EXTRACT");
}

} // namespace
