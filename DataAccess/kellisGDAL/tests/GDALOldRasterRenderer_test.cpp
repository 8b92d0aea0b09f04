/*
 * Exercises the renderer that colours one band from a text colour map: how lines are parsed, what
 * an unlisted value gets, how its two interfaces share a lifetime and how the map file beside an
 * image is found. Maps are read both from temporary files and from text in memory. Two helpers
 * turn the output parameters of getColor and getLookup into values that can be compared and
 * printed.
 */
#include <gtest/gtest.h>

#include <string>

#include "GDALOldRasterRenderer.h"
#include "KellGdalTestKit.h"
#include "OruTestText.h"

namespace {

struct ClrColour {
    int r, g, b, a;
    bool operator==(const ClrColour& o) const {
        return r == o.r && g == o.g && b == o.b && a == o.a;
    }
};

ClrColour clrColourOf(GDALOldRasterRenderer& renderer, double v) {
    unsigned char r, g, b, a;
    renderer.getColor(v, r, g, b, a);
    return {r, g, b, a};
}

std::string clrLabelOf(GDALOldRasterRenderer& renderer, long index) {
    double lo, hi;
    unsigned char r, g, b, a;
    int kind;
    COruUString label;
    // A missing entry gets a text of its own, so a failed lookup cannot pass for an empty label.
    if (!renderer.getLookup(index, lo, hi, r, g, b, a, kind, label))
        return "<none>";
    return S(label);
}

} // namespace

TEST(GDALOldRasterRenderer, ReadsAColourMapFile) {
    KellGdalTempDir dir;
    // The entries are out of order on purpose: the lookups below come back sorted by value, so
    // index 0 is the last line. An entry without a label is labelled with its value, and alpha is
    // 255 although the file gives none.
    dir.write("a.tif.clr", "# comment\n1 255 0 0 Water\n2 0 255 0\n0 0 0 0\n");
    TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
    ASSERT_TRUE(renderer->initFromStandardColormap(U(dir.file("a.tif.clr")), 1));
    EXPECT_EQ(renderer->getBand(), 1);
    EXPECT_EQ(renderer->isValid(), 1);
    ASSERT_EQ(renderer->getLookupCount(), 3);
    EXPECT_EQ(clrLabelOf(*renderer.get(), 0), "0");
    EXPECT_EQ(clrLabelOf(*renderer.get(), 1), "Water");
    EXPECT_EQ(clrLabelOf(*renderer.get(), 2), "2");
    EXPECT_EQ(clrColourOf(*renderer.get(), 1), (ClrColour{255, 0, 0, 255}));
    EXPECT_EQ(clrColourOf(*renderer.get(), 2), (ClrColour{0, 255, 0, 255}));
    EXPECT_EQ(clrColourOf(*renderer.get(), 0), (ClrColour{0, 0, 0, 255}));
    // Every other value gets the colour of the lowest value.
    EXPECT_EQ(clrColourOf(*renderer.get(), 7), (ClrColour{0, 0, 0, 255}));
    EXPECT_EQ(renderer->getMinIndex(), 0);
    EXPECT_EQ(renderer->getMaxIndex(), 2);
    unsigned char r, g, b, a;
    COruUString other;
    renderer->getOther(r, g, b, a, other);
    EXPECT_EQ(S(other), "Out of range");
}

TEST(GDALOldRasterRenderer, LinesAsData) {
    const struct {
        const char* text;
        long count;
        double value; // probed when count > 0
        ClrColour colour;
        const char* label;
    } rows[] = {
        // Labels keep their digits and lose their line end.
        {"10 1 2 3 Zone 10\n", 1, 10, {1, 2, 3, 255}, "Zone 10"},
        {"10 1 2 3 Zone 10\r\n", 1, 10, {1, 2, 3, 255}, "Zone 10"},
        {"10 1 2 3   spaced label  \n", 1, 10, {1, 2, 3, 255}, "spaced label"},
        {"10 1 2 3 0 is zero\n", 1, 10, {1, 2, 3, 255}, "0 is zero"},
        // Colours keep their low eight bits.
        {"5 300 256 -1\n", 1, 5, {44, 0, 255, 255}, "5"},
        {"-1 1 2 3 negative\n", 0, 0, {}, ""},
        {"1 2 3\n", 0, 0, {}, ""},
        {"x 1 2 3\n", 0, 0, {}, ""},
        {"! comment 1 2 3 4\n   # comment\n\n   \n", 0, 0, {}, ""},
        {"99999999999 1 2 3 too big\n", 0, 0, {}, ""},
        {"7 1 2 99999999999\n", 0, 0, {}, ""},
        {"+7 1 2 3\n", 1, 7, {1, 2, 3, 255}, "7"},
        {"7 1 2 3", 1, 7, {1, 2, 3, 255}, "7"},
        {"8\t9\t10\t11\tTabbed\n", 1, 8, {9, 10, 11, 255}, "Tabbed"},
    };
    // An entry needs a value and three colour numbers. A negative value drops the line, while a
    // negative colour is only masked: 300, 256 and -1 become 44, 0 and 255. A number too large for
    // an integer drops the line wherever it stands.
    for (const auto& row : rows) {
        TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
        // Lines that give no entry are skipped, not treated as a failure, so this succeeds even
        // for the rows that expect a count of 0.
        ASSERT_TRUE(renderer->initFromStandardColormapText(row.text, std::strlen(row.text), 2));
        EXPECT_EQ(renderer->getLookupCount(), row.count) << row.text;
        if (row.count > 0) {
            EXPECT_EQ(clrColourOf(*renderer.get(), row.value), row.colour) << row.text;
            EXPECT_EQ(clrLabelOf(*renderer.get(), 0), row.label) << row.text;
        }
    }
}

TEST(GDALOldRasterRenderer, OverlongLinesAreCutNotSplit) {
    // A label of 600 characters whose tail would read as an entry if the
    // line were split.
    std::string line = "1 10 20 30 " + std::string(600 - 11 - 12, 'x') + " 5 1 2 3 bad\n";
    // The second entry shows that reading resumes at the next real line end after the cut.
    std::string text = line + "2 40 50 60 two\n";
    KellGdalTempDir dir;
    dir.write("long.clr", text);
    // The file and the text in memory must yield the same table, so both are put through the same
    // checks.
    for (int viaFile = 0; viaFile < 2; ++viaFile) {
        TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
        ASSERT_TRUE(viaFile ? renderer->initFromStandardColormap(U(dir.file("long.clr")), 1)
                            : renderer->initFromStandardColormapText(text.data(), text.size(), 1));
        ASSERT_EQ(renderer->getLookupCount(), 2) << viaFile;
        EXPECT_EQ(clrColourOf(*renderer.get(), 1), (ClrColour{10, 20, 30, 255}));
        EXPECT_EQ(clrColourOf(*renderer.get(), 2), (ClrColour{40, 50, 60, 255}));
        // The cut-off tail holds "5 1 2 3"; had it been read as a line, value 5 would be (1, 2, 3)
        // instead of the colour of the lowest value.
        EXPECT_EQ(clrColourOf(*renderer.get(), 5), (ClrColour{10, 20, 30, 255})); // other
        // The line is kept to 511 characters, of which "1 10 20 30 " takes 11, leaving a label of
        // 500.
        EXPECT_EQ(clrLabelOf(*renderer.get(), 0).size(), 511u - 11u);
    }
}

TEST(GDALOldRasterRenderer, MissingFileAndEmptyFile) {
    KellGdalTempDir dir;
    TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
    // A file that cannot be read is a failure, whereas the file below, with nothing but a comment,
    // is a valid empty map.
    EXPECT_FALSE(renderer->initFromStandardColormap(U(dir.file("none.clr")), 1));
    dir.write("empty.clr", "# nothing\n");
    ASSERT_TRUE(renderer->initFromStandardColormap(U(dir.file("empty.clr")), 3));
    EXPECT_EQ(renderer->getLookupCount(), 0);
    // With no lowest entry to fall back on, a value is drawn opaque black.
    EXPECT_EQ(clrColourOf(*renderer.get(), 1), (ClrColour{0, 0, 0, 255}));
    TOruRef<GDALOldRasterRenderer> noBand(new GDALOldRasterRenderer());
    EXPECT_EQ(noBand->isValid(), 0);
    EXPECT_FALSE(noBand->initFromGDAL(nullptr, 1));
}

TEST(GDALOldRasterRenderer, BothFacesShareOneCount) {
    TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
    TOruRef<IOruRasterColorMap> map(renderer->getOldColorMap());
    // Both sides are compared as the colour-map base: the renderer has more than one base, so its
    // own address may differ from that of this one.
    EXPECT_EQ(static_cast<void*>(static_cast<IOruRasterColorMap*>(renderer.get())),
              static_cast<void*>(map.get()));
    TOruRef<IOruObject> face(renderer->queryInterface(ORU_IID_GDALOLDRASTERRENDERER));
    ASSERT_NE(face.get(), nullptr);
    EXPECT_EQ(renderer->queryInterface(ORU_IID_GDALRGBRENDERER), nullptr);
    EXPECT_EQ(renderer->clone(), nullptr);
    // From here on `map` holds the only reference; a separate count for each interface would free
    // the object too early.
    renderer.reset();
    face.reset();
    // The colour-map face still works and edits the table.
    COruUString label = U("edit");
    EXPECT_EQ(map->canChange(), 1);
    EXPECT_EQ(map->addRange(0, 10, 1, 2, 3, 4, 9, label), 1);
    // Value 5 lies inside the range from 0 to 10 added above, and the overlapping entry is
    // expected to be refused with 0.
    EXPECT_EQ(map->addExact(5, 1, 1, 1, 1, label), 0);
    map.reset(); // the last reference: checked by the address sanitizer
}

TEST(checkAndReturnStandardColormapName, LowerThenUpperCase) {
    KellGdalTempDir dir;
    COruUString map;
    dir.write("a.clr", "1 1 1 1\n");
    // The suffix is added to the whole file name, so a.clr does not belong to a.tif. Even on
    // failure `map` is filled, with the upper-case name that was tried last.
    EXPECT_FALSE(checkAndReturnStandardColormapName(U(dir.file("a.tif")), map));
    EXPECT_EQ(S(map), dir.file("a.tif.CLR"));
    // This step needs a file system that tells case apart; otherwise the lower-case name, which is
    // tried first, would already match.
    dir.write("a.tif.CLR", "1 1 1 1\n");
    EXPECT_TRUE(checkAndReturnStandardColormapName(U(dir.file("a.tif")), map));
    EXPECT_EQ(S(map), dir.file("a.tif.CLR"));
    // With both files present the lower-case one wins.
    dir.write("a.tif.clr", "1 1 1 1\n");
    EXPECT_TRUE(checkAndReturnStandardColormapName(U(dir.file("a.tif")), map));
    EXPECT_EQ(S(map), dir.file("a.tif.clr"));
}
