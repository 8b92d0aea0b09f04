// Small XML documents built element by element: the text written, in
// UTF-8 and in another encoding, with and without the XML declaration;
// numbers as the documents write them; names that cannot be converted
// refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ZelXMLDocument.h"
#include "cpgcnv.h"

namespace {

std::string written(ZelXMLDocument& d) {
    void* text = nullptr;
    long n = 0;
    EXPECT_EQ(d.getXMLText(&text, &n), n);
    return std::string(static_cast<const char*>(text), size_t(n));
}

} // namespace

TEST(ZelXMLDocument, NumbersAreWrittenWithOneDigitAfterThePointAtLeast) {
    const struct {
        double value;
        bool attribute;
        const char* text;
    } cases[] = {
        {2.0, false, "2.0"},      {0.1, false, "0.1"},   {1.5, false, "1.5"},
        {3.25, false, "3.25"},    {-7.0, false, "-7.0"}, {1e20, false, "1.000000000000000E+20"},
        {12.5, true, "12.5"},     {3.0, true, "3.0"},    {0.000125, true, "0.000125"},
        {-180.0, true, "-180.0"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(ZelXMLNumber(k.value, k.attribute), k.text) << k.value;
}

TEST(ZelXMLDocument, ElementsAttributesAndTextsAreWrittenInTheirEncoding) {
    ZelXMLDocument d;
    xercesc_3_2::DOMElement* root = d.appendChild(nullptr, "metadata");
    d.setAttribute(root, "version", 2L);
    d.setAttribute(root, "scale", 12.5);
    d.appendChild(root, "name", "band one");
    d.appendChild(root, "count", 42L);
    d.appendChild(root, "visible", true);
    const double extent[] = {1.5, 2.0, 3.25, 99.0};
    d.appendChild(root, "origin", extent, 4);
    xercesc_3_2::DOMElement* stats = d.appendChild(root, "stats");
    d.appendChild(stats, "mean", 0.1);
    // "café" in the process's code page (UTF-8 or a single-byte one).
    const bool utf8 = std::strcmp(ZES_process_codepage(), "UTF-8") == 0;
    d.setAttribute(stats, "note", utf8 ? "caf\xc3\xa9" : "caf\xe9");
    // Without the declaration, as the metadata writers write.
    ASSERT_TRUE(d.setWriterFeature(ZelXMLDocument::declarationFeature(), false));
    EXPECT_EQ(written(d), "<metadata scale=\"12.5\" version=\"2\"><name>band one</name><count>42"
                          "</count><visible>true</visible><origin>1.5 2.0 3.25</origin><stats "
                          "note=\"caf\xc3\xa9\"><mean>0.1</mean></stats></metadata>");
    // In ISO-8859-1, declared; a second write replaces the first.
    d.setWriterEncoding(u"ISO-8859-1");
    ASSERT_TRUE(d.setWriterFeature(ZelXMLDocument::declarationFeature(), true));
    const std::string latin = written(d);
    EXPECT_EQ(latin.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"", 0), 0u) << latin;
    EXPECT_NE(latin.find("note=\"caf\xe9\""), std::string::npos) << latin;
    EXPECT_EQ(latin.find("\xc3\xa9"), std::string::npos);
}
