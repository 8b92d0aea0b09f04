// What the extract service takes from a LAYER's EXTRACT extensions: file
// name, aliases, clipping and code page; and the plain file names made of
// them.

#include <gtest/gtest.h>

#include "COruObjectList.h"
#include "ExtractExtension.h"
#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "IVxlDocument.h"
#include "IVxlGetExtract.h"
#include "IVxlLayer.h"
#include "OruTestText.h"
#include "VxlIds.h"

// The fixture stays outside the anonymous namespace: tests derive from it.
class ExtractExtensionTest : public ::testing::Test {
  protected:
    // The extension of the first LAYER of a GET_EXTRACT.
    TOruRef<ExtractExtension> extension(const std::string& layer) {
        // The layer text is wrapped in a whole request and parsed, so the tests cover the path
        // from XML to extension rather than a hand-built element.
        TOruRef<IVxlDocument> doc(extest::parseDocument(
            hosttest::velxml("<REQUEST><GET_EXTRACT>" + layer + "</GET_EXTRACT></REQUEST>")));
        EXPECT_TRUE(doc) << layer;
        TOruRef<IVxlGetExtract> e = oruQuery<IVxlGetExtract>(doc.get(), VXL_IID_GETEXTRACT);
        TOruRef<COruObjectList> layers(e ? e->getLayers() : nullptr);
        // An empty layer list gives a null reference here instead of a call to getAt(0) with
        // nothing at that index.
        TOruRef<IOruObject> first(layers && layers->getCount() ? layers->getAt(0) : nullptr);
        TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER);
        // EXPECT is used because gtest's ASSERT macros return without a value, which a function
        // with a result does not allow.
        EXPECT_TRUE(element) << layer;
        return TOruRef<ExtractExtension>(new ExtractExtension(element.get()));
    }
    // As a fixture member this is built before each test body and destroyed after it, so it
    // outlives the references held in the body.
    extest::XercesScope xerces;
};

namespace {

const std::string kExDataset = "<DATASET name=\"d\" type=\"point\" workspace=\"w\" />";

// `params` is attribute text and `file` the inner XML; either may be empty.
std::string extExtension(const std::string& params, const std::string& file) {
    return "<EXTENSION type=\"EXTRACT\"><EXTRACTPARAMS " + params + ">" + file +
           "</EXTRACTPARAMS></EXTENSION>";
}

} // namespace

// The id wins over the name, and the name serves when there is no id. The case texts leave LAYER
// open, because the loop appends the dataset and the closing tag.
TEST_F(ExtractExtensionTest, FileNames) {
    struct Case {
        const char* layer;
        const char* file;
    } cases[] = {
        {"<LAYER type=\"featureclass\" id=\"roads\" name=\"Roads\">", "roads"},
        {"<LAYER type=\"featureclass\" name=\"Roads\">", "Roads"},
        // The id as text, not as its XML form.
        {"<LAYER type=\"featureclass\" id=\"a&amp;b\">", "a&b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(extension(c.layer + kExDataset + "</LAYER>")->getFileName()), c.file)
            << c.layer;
    // An OUTPUTFILE name takes precedence over the layer's id: "streets", not "roads". With no
    // attributes on EXTRACTPARAMS, clipping is 0 and the code page null.
    TOruRef<ExtractExtension> given(
        extension("<LAYER type=\"featureclass\" id=\"roads\">" + kExDataset +
                  extExtension("", "<OUTPUTFILE file=\"streets\" />") + "</LAYER>"));
    EXPECT_EQ(utf8(given->getFileName()), "streets");
    EXPECT_EQ(given->getClip(), 0);
    EXPECT_EQ(given->getCodePage(), nullptr);
}

// Two extensions on one layer show which settings replace and which add up: single values come
// from the later one, while aliases of both remain.
TEST_F(ExtractExtensionTest, AliasesClipAndCodePage) {
    TOruRef<ExtractExtension> e(extension(
        "<LAYER type=\"featureclass\" id=\"roads\">" + kExDataset +
        extExtension("clip=\"true\" codepage=\"ISO-8859-1\"",
                     "<OUTPUTFILE file=\"first\"><OUTPUTFIELD name=\"NAME\" alias=\"STREET\" />"
                     "</OUTPUTFILE>") +
        extExtension("clip=\"false\" codepage=\"UTF-8\"",
                     "<OUTPUTFILE file=\"second\"><OUTPUTFIELD name=\"LEN\" alias=\"LENGTH\" />"
                     "</OUTPUTFILE>") +
        "</LAYER>"));
    // The later extension's file name, clip and code page; both aliases.
    EXPECT_EQ(utf8(e->getFileName()), "second");
    // The first extension turned clipping on, so 0 shows that an explicit "false" replaces it.
    EXPECT_EQ(e->getClip(), 0);
    ASSERT_NE(e->getCodePage(), nullptr);
    EXPECT_STREQ(e->getCodePage(), "UTF-8");
    // The lookup ignores letter case: "name" finds the alias given for NAME.
    EXPECT_EQ(utf8(e->findAlias(U("name"))), "STREET");
    EXPECT_EQ(utf8(e->findAlias(U("Len"))), "LENGTH");
    // No alias: the name as asked.
    EXPECT_EQ(utf8(e->findAlias(U("TYPE"))), "TYPE");
    EXPECT_EQ(utf8(e->findAlias(U("Other"))), "Other");

    // A code page the converters do not know is not taken.
    TOruRef<ExtractExtension> unknown(
        extension("<LAYER type=\"featureclass\" id=\"r\">" + kExDataset +
                  extExtension("codepage=\"no-such-page\"", "") + "</LAYER>"));
    EXPECT_EQ(unknown->getCodePage(), nullptr);
}

// Separators, spaces and other special characters become underscores, as does a dot that is
// leading or follows another dot: "../etc/passwd" gives three underscores before "etc", while
// "a..b" keeps its first dot. A result with nothing but underscores, or an empty name, falls back
// to "layer". Replacement goes by character, not byte, so the two-byte letter in the "stra" case
// yields one underscore. The 70-digit name is cut to 64.
TEST(ExtractExtension, SafeFileNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"roads", "roads"},
        {"Roads-2024.v1", "Roads-2024.v1"},
        {"../etc/passwd", "___etc_passwd"},
        {"..\\x", "___x"},
        {"a/b", "a_b"},
        {".hidden", "_hidden"},
        {"a..b", "a._b"},
        {"..", "layer"},
        {"", "layer"},
        {"___", "layer"},
        {"stra\xC3\x9F"
         "e",
         "stra_e"},
        {"with space&amp", "with_space_amp"},
        {"0123456789012345678901234567890123456789012345678901234567890123456789",
         "0123456789012345678901234567890123456789012345678901234567890123"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(ExtractExtension::safeFileName(U(c.in))), c.out) << c.in;
}
