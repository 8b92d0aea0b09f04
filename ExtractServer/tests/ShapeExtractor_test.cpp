// The shape extractor over rows of the test's own: the table's fields (kinds,
// widths, names, aliases), values of every kind, features without a shape,
// feature limits, several cursors into one set, rows found twice, searches
// that fail and files that cannot be made. The files are read back by GDAL.

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "COruDate.h"
#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPt.h"
#include "COruRowImpl.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "ExtractExtension.h"
#include "ExtractTestKit.h"
#include "HostTestKit.h"
#include "IOruCursor.h"
#include "IVxlDocument.h"
#include "IVxlGetExtract.h"
#include "IVxlLayer.h"
#include "OruTestText.h"
#include "ShapeExtractor.h"
#include "VxlIds.h"
#include "ZipOutput.h"

// The fixture stays outside the anonymous namespace: tests derive from it.
class ShapeExtractorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output.setDir(ustr(dir.path()));
        const char* key = nullptr;
        ASSERT_TRUE(output.makeTempDir(key));
    }
    void TearDown() override { output.removeTempDir(); }

    // An extension of a parsed LAYER (its EXTRACT extension).
    TOruRef<ExtractExtension> extension(const std::string& layer) {
        TOruRef<IVxlDocument> doc(extest::parseDocument(
            hosttest::velxml("<REQUEST><GET_EXTRACT>" + layer + "</GET_EXTRACT></REQUEST>")));
        TOruRef<IVxlGetExtract> e = oruQuery<IVxlGetExtract>(doc.get(), VXL_IID_GETEXTRACT);
        TOruRef<COruObjectList> layers(e ? e->getLayers() : nullptr);
        TOruRef<IOruObject> first(layers ? layers->getAt(0) : nullptr);
        TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(first.get(), VXL_IID_LAYER);
        return TOruRef<ExtractExtension>(new ExtractExtension(element.get()));
    }

    std::string file(const char* name) { return utf8(output.getTempName()) + "/" + name; }

    extest::XercesScope xerces;
    hosttest::TempDir dir;
    ZipOutput output;
};

namespace {

// A cursor over rows made in the test.
class MemCursor : public TOruObject<IOruCursor>, public COruAllocated {
  public:
    IOruRow* next() override { return at < rows.size() ? oruWithRef(rows[at++].get()) : nullptr; }
    int hasMore() override { return at < rows.size() ? 1 : 0; }
    void reset() override { at = 0; }
    void getCodePage(COruUString& cp) override { cp.remove(); }
    int isValid() override { return valid; }
    void getError(COruUString& text) override { text = U(valid ? "" : "broken"); }
    std::vector<TOruRef<IOruRow>> rows;
    size_t at = 0;
    int valid = 1;
};

struct ExField {
    const char* name;
    IOruField::Type type;
    long width;
    short precision;
};

// A feature of the fields with these values (null: no value), with a
// multipoint of `points` (empty: no geometry).
IOruRow* exFeature(const std::vector<ExField>& fields, const std::vector<COruVariant*>& values,
                   std::vector<COruPt> points) {
    std::vector<TOruRef<COruVariant>> held; // the values passed in
    for (COruVariant* v : values)
        held.emplace_back(v);
    TOruRef<COruFieldCollectionImpl> collection(new COruFieldCollectionImpl());
    for (const ExField& f : fields) {
        TOruRef<COruFieldImpl> field(new COruFieldImpl(U(f.name), f.width, f.precision, f.type));
        collection->add(field.get());
    }
    TOruRef<COruVariantCollection> row(new COruVariantCollection(long(fields.size())));
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i])
            row->set(long(i), values[i]);
    TOruRef<COruRowImpl> r(new COruRowImpl(*collection.get(), *row.get()));
    TOruRef<IOruFeatureGeometry> g;
    if (!points.empty())
        g.reset(new COruMultiPointImpl(points.data(), points.size(), 0));
    return new COruFeatureImpl(r.get(), g.get());
}

COruVariant* exText(const char* s) {
    return new COruVariant(U(s));
}
COruVariant* exNumber(double d) {
    return new COruVariant(d);
}

const std::vector<ExField> kPointFields = {{"NAME", IOruField::TYPE_TEXT, 10, 0}};

} // namespace

TEST(ShapeExtractorFields, Mapping) {
    struct Case {
        int type;
        unsigned width, precision;
        char dbType;
        int dbWidth, decimals;
    } cases[] = {
        {12, 40, 0, 'C', 40, 0}, {1, 300, 0, 'C', 255, 0}, {4, 9, 0, 'N', 9, 0},
        {5, 6, 0, 'N', 6, 0},    {-5, 19, 0, 'N', 19, 0},  {8, 19, 11, 'N', 19, 11},
        {8, 10, 0, 'N', 38, 9},  {6, 0, 0, 'N', 38, 9},    {8, 24, 15, 'N', 24, 15},
        {91, 3, 0, 'D', 8, 0},   {93, 0, 0, 'D', 8, 0},    {-7, 1, 0, 'L', 1, 0},
        {-98, 0, 0, 0, 0, 0},    {-99, 16, 0, 0, 0, 0},    {2005, 10, 0, 0, 0, 0},
        {13, 100, 0, 0, 0, 0},   {8, 5, 9, 'N', 5, 3},
    };
    for (const Case& c : cases) {
        char type = 0;
        unsigned char width = 0, decimals = 0;
        ShapeExtractor::mapField(c.type, c.width, c.precision, type, width, decimals);
        EXPECT_EQ(type, c.dbType) << c.type;
        if (c.dbType) {
            EXPECT_EQ(width, c.dbWidth) << c.type;
            EXPECT_EQ(decimals, c.decimals) << c.type;
        }
    }
}

TEST_F(ShapeExtractorTest, FieldsValuesAndShapes) {
    TOruRef<ExtractExtension> ext(
        extension("<LAYER type=\"featureclass\" id=\"places\">"
                  "<DATASET name=\"d\" type=\"point\" workspace=\"w\" />"
                  "<EXTENSION type=\"extract\">"
                  "<EXTRACTPARAMS codepage=\"UTF-8\"><OUTPUTFILE>"
                  "<OUTPUTFIELD name=\"roads.name\" alias=\"STREET\" /></OUTPUTFILE>"
                  "</EXTRACTPARAMS></EXTENSION></LAYER>"));
    const std::vector<ExField> fields = {
        {"roads.name", IOruField::TYPE_TEXT, 5, 0},
        {"VERYLONGFIELDNAME", IOruField::TYPE_INTEGER, 9, 0},
        {"VERYLONGFIELDNAMX", IOruField::TYPE_DOUBLE, 12, 2},
        {"#SHAPE#", IOruField::TYPE_SHAPE, 0, 0},
        {"WHEN", IOruField::TYPE_DATE, 8, 0},
        {"FLAG", IOruField::TYPE_LOGICAL, 1, 0},
        {"#ID#", IOruField::TYPE_ROWID, 16, 0},
        {"RAW", IOruField::TYPE_BLOB, 10, 0},
        {"other.name", IOruField::TYPE_TEXT, 3, 0},
    };
    TOruRef<MemCursor> cursor(new MemCursor());
    cursor->rows.emplace_back(
        exFeature(fields,
                  {exText("  a\xC3\xA9\xC3\xA9\xC3\xA9  "), new COruVariant(long(42)),
                   exNumber(3.14159), nullptr, new COruVariant(COruDate(2024, 1, 31)),
                   new COruVariant(1), new COruVariant(long(1)), nullptr, exText("xyz")},
                  {{1, 2}, {3, 4}, {5, 6}}));
    // No geometry, no values.
    cursor->rows.emplace_back(exFeature(fields, {}, {}));
    ShapeExtractor extractor(ext.get(), ORU_FEATURE_POINT);
    COruUStringArray files;
    int first = 1;
    extest::MessageLog log;
    ASSERT_EQ(extractor.Extract(output, nullptr, cursor.get(), 0, files, first, 1), 1)
        << utf8(extractor.getErrorText());
    // The field of a kind the table cannot hold is named once for the layer.
    const auto unknown = log.withKey("msgUNKNOWNTYPE");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].args, std::vector<std::string>{"RAW"});
    EXPECT_EQ(first, 0);
    ASSERT_EQ(files.getCount(), 4);
    EXPECT_EQ(utf8(files[0]), file("places.shp"));
    EXPECT_EQ(utf8(files[1]), file("places.shx"));
    EXPECT_EQ(utf8(files[2]), file("places.dbf"));
    EXPECT_EQ(utf8(files[3]), file("places.cpg"));
    EXPECT_EQ(extest::readFile(file("places.cpg")), "UTF-8");

    extest::OgrLayer layer = extest::ogrRead(file("places.shp"));
    ASSERT_TRUE(layer.ok) << layer.error;
    std::vector<std::string> names;
    for (const auto& f : layer.fields)
        names.push_back(f.name);
    // The alias, the last part of a qualified name, ten bytes at most, and
    // no name twice; the shape, row id and blob fields are not columns.
    EXPECT_EQ(names, (std::vector<std::string>{"STREET", "VERYLONGFI", "VERYLONG_1", "WHEN", "FLAG",
                                               "name"}));
    ASSERT_EQ(layer.features.size(), 2u);
    const auto& a = layer.features[0];
    // Trimmed and cut to five bytes without cutting a character.
    EXPECT_EQ(a.text[0], "a\xC3\xA9\xC3\xA9");
    EXPECT_EQ(a.text[1], "42");
    EXPECT_EQ(a.text[2], "3.14");
    EXPECT_EQ(a.text[3], "2024/01/31");
    // A logical field, which GDAL reads as its letter.
    EXPECT_EQ(a.text[4], "T");
    EXPECT_EQ(a.text[5], "xyz");
    EXPECT_EQ(a.wkt, "MULTIPOINT (1 2,3 4,5 6)");
    // Every shape has its row: the feature without geometry has a record
    // without a shape, and its empty values read as none.
    const auto& b = layer.features[1];
    EXPECT_EQ(b.wkt, "");
    EXPECT_FALSE(b.set[1]);
    EXPECT_FALSE(b.set[2]);
    EXPECT_FALSE(b.set[3]);
    EXPECT_EQ(extractor.getFeatureCount(), 2);
}

TEST_F(ShapeExtractorTest, FeatureLimitAndSeveralCursors) {
    struct Case {
        int rows, limit, written, counted;
        const char* logged;
    } cases[] = {
        {7, 5, 5, 6, "6 - featurelimit!"}, {5, 5, 5, 5, "5 - featurelimit!"}, {7, 0, 7, 7, "7"}};
    for (const Case& c : cases) {
        extest::MessageLog log;
        TOruRef<MemCursor> cursor(new MemCursor());
        for (int i = 0; i < c.rows; ++i)
            cursor->rows.emplace_back(exFeature(kPointFields, {exText("p")}, {{double(i), 0}}));
        ShapeExtractor extractor(nullptr, ORU_FEATURE_POINT);
        output.beginRequest();
        output.setDir(ustr(dir.path()));
        const char* key = nullptr;
        ASSERT_TRUE(output.makeTempDir(key));
        COruUStringArray files;
        int first = 1;
        ASSERT_EQ(extractor.Extract(output, nullptr, cursor.get(), c.limit, files, first, 1), 1);
        EXPECT_EQ(extest::ogrRead(file("layer.shp")).features.size(), size_t(c.written));
        EXPECT_EQ(extractor.getFeatureCount(), c.counted);
        const auto said = log.withKey("msgEXTRACTED");
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].args, std::vector<std::string>{c.logged});
    }

    // Two cursors, one set of files: the second's records follow the
    // first's, the count goes on, the side files come once.
    TOruRef<MemCursor> one(new MemCursor()), two(new MemCursor());
    for (int i = 0; i < 3; ++i)
        one->rows.emplace_back(exFeature(kPointFields, {exText("one")}, {{double(i), 1}}));
    for (int i = 0; i < 2; ++i)
        two->rows.emplace_back(exFeature(kPointFields, {exText("two")}, {{double(i), 2}}));
    ShapeExtractor extractor(nullptr, ORU_FEATURE_POINT);
    COruUStringArray files;
    int first = 1;
    output.beginRequest();
    output.setDir(ustr(dir.path()));
    const char* key = nullptr;
    ASSERT_TRUE(output.makeTempDir(key));
    ASSERT_EQ(extractor.Extract(output, nullptr, one.get(), 4, files, first, 0), 1);
    EXPECT_EQ(files.getCount(), 4);
    ASSERT_EQ(extractor.Extract(output, nullptr, two.get(), 4, files, first, 1), 1);
    EXPECT_EQ(files.getCount(), 4);
    extest::OgrLayer layer = extest::ogrRead(file("layer.shp"));
    ASSERT_EQ(layer.features.size(), 4u);
    EXPECT_EQ(layer.features[2].text[0], "one");
    EXPECT_EQ(layer.features[3].text[0], "two");
    EXPECT_EQ(extractor.getFeatureCount(), 5);
}

TEST_F(ShapeExtractorTest, RowsFoundTwiceAreWrittenOnce) {
    const std::vector<ExField> fields = {{"NAME", IOruField::TYPE_TEXT, 10, 0},
                                         {"#ID#", IOruField::TYPE_ROWID, 16, 0}};
    TOruRef<MemCursor> one(new MemCursor()), two(new MemCursor());
    for (long id : {1L, 2L, 3L})
        one->rows.emplace_back(exFeature(fields, {exText("a"), new COruVariant(id)}, {{0, 0}}));
    for (long id : {3L, 4L, 1L})
        two->rows.emplace_back(exFeature(fields, {exText("b"), new COruVariant(id)}, {{0, 0}}));
    ShapeExtractor extractor(nullptr, ORU_FEATURE_POINT);
    extractor.setDistinct(true);
    COruUStringArray files;
    int first = 1;
    ASSERT_EQ(extractor.Extract(output, nullptr, one.get(), 0, files, first, 0), 1);
    ASSERT_EQ(extractor.Extract(output, nullptr, two.get(), 0, files, first, 1), 1);
    EXPECT_EQ(extest::ogrRead(file("layer.shp")).features.size(), 4u);
    EXPECT_EQ(extractor.getFeatureCount(), 4);

    // The next request's rows have their row id elsewhere: what the last
    // request knew of its fields says nothing of these.
    const std::vector<ExField> other = {{"#ID#", IOruField::TYPE_ROWID, 16, 0},
                                        {"NUM", IOruField::TYPE_INTEGER, 9, 0}};
    TOruRef<MemCursor> three(new MemCursor());
    three->rows.emplace_back(
        exFeature(other, {new COruVariant(long(10)), new COruVariant(long(2))}, {{0, 0}}));
    three->rows.emplace_back(
        exFeature(other, {new COruVariant(long(2)), new COruVariant(long(7))}, {{1, 1}}));
    output.beginRequest();
    output.setDir(ustr(dir.path()));
    const char* key = nullptr;
    ASSERT_TRUE(output.makeTempDir(key));
    COruUStringArray again;
    first = 1;
    ASSERT_EQ(extractor.Extract(output, nullptr, three.get(), 0, again, first, 1), 1);
    EXPECT_EQ(extest::ogrRead(file("layer.shp")).features.size(), 2u);
}

TEST_F(ShapeExtractorTest, FailuresAreReported) {
    // A search that broke off.
    TOruRef<MemCursor> broken(new MemCursor());
    broken->rows.emplace_back(exFeature(kPointFields, {exText("p")}, {{0, 0}}));
    broken->valid = 0;
    ShapeExtractor a(nullptr, ORU_FEATURE_POINT);
    COruUStringArray files;
    int first = 1;
    EXPECT_EQ(a.Extract(output, nullptr, broken.get(), 0, files, first, 1), 0);
    EXPECT_FALSE(a.getErrorText().isEmpty());

    // No private directory: nothing is written anywhere else.
    TOruRef<MemCursor> rows(new MemCursor());
    rows->rows.emplace_back(exFeature(kPointFields, {exText("p")}, {{0, 0}}));
    ZipOutput none;
    ShapeExtractor b(nullptr, ORU_FEATURE_POINT);
    COruUStringArray nothing;
    first = 1;
    EXPECT_EQ(b.Extract(none, nullptr, rows.get(), 0, nothing, first, 1), 0);
    EXPECT_EQ(nothing.getCount(), 0);
    EXPECT_FALSE(extest::fileExists("/layer.dbf"));

    // A later request starts afresh with the same extractor.
    rows->reset();
    first = 1;
    COruUStringArray again;
    EXPECT_EQ(b.Extract(output, nullptr, rows.get(), 0, again, first, 1), 1);
    EXPECT_TRUE(b.getErrorText().isEmpty());
}
