// The rows of an engine table found by field name: bare and qualified
// names, the row-id and shape words, names in other cases and names of no
// field, answered alike by rows that share a name index and by a row that
// looks every name up.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "COruZELRowImpl.h"
#include "IOruField.h"

namespace {

COruUString zrText(const std::string& s) {
    COruUString out;
    out.setUTF8String(s.c_str());
    return out;
}

} // namespace

TEST(COruZELRowImpl, RowsSharingANameIndexFindEachNameAsARowOfTheirOwn) {
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl(0));
    const struct {
        const char* name;
        IOruField::Type type;
    } columns[] = {{"KZ.FULLNAME", IOruField::TYPE_TEXT},
                   {"KZ.ROAD_MTFCC", IOruField::TYPE_TEXT},
                   {"KZ.OBJECTID", IOruField::TYPE_ROWID},
                   {"#SHAPE#", IOruField::TYPE_SHAPE},
                   {"OTHER.ZIPL", IOruField::TYPE_TEXT}};
    for (const auto& c : columns) {
        TOruRef<COruFieldImpl> f(new COruFieldImpl(zrText(c.name), 10, 0, c.type));
        fields->add(f.get());
    }
    TOruRef<COruVariantCollection> values(new COruVariantCollection(5));
    auto names = std::make_shared<ZelRowNameIndex>();
    std::vector<TOruRef<COruZELRowImpl>> rows;
    for (int i = 0; i < 2; ++i)
        rows.emplace_back(new COruZELRowImpl(*fields.get(), *values.get(), zrText("KZ"), names));
    TOruRef<COruZELRowImpl> plain(new COruZELRowImpl(*fields.get(), *values.get(), zrText("KZ")));
    for (auto* r : {rows[0].get(), rows[1].get(), plain.get()})
        r->setRowIDColumnName(zrText("KZ.OBJECTID"));

    std::vector<std::string> asked = {"FULLNAME", "fullname",   "KZ.FULLNAME", "ROAD_MTFCC",
                                      "#ID#",     "#id#",       "#SHAPE#",     "OBJECTID",
                                      "ZIPL",     "OTHER.ZIPL", "NOSUCH",      "KZ.NOSUCH",
                                      "",         "KZ.",        "Road_Mtfcc"};
    // More names than the index keeps.
    for (int i = 0; i < 20; ++i)
        asked.push_back("X" + std::to_string(i));
    const std::vector<int> expected = {0, 0, 0, 1, 2, -1, 3, 2, -1, 4, -1, -1, -1, -1, 1};
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t k = 0; k < asked.size(); ++k) {
            const COruUString name = zrText(asked[k]);
            const int want = plain->find(name);
            if (k < expected.size()) {
                EXPECT_EQ(want, expected[k]) << asked[k];
            }
            for (const auto& r : rows)
                EXPECT_EQ(r->find(name), want) << asked[k] << " pass " << pass;
        }
    }
    EXPECT_EQ(names->known.size(), ZelRowNameIndex::kMaxNames);
}
