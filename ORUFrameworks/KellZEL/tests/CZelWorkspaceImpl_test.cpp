// The data source over a real engine instance: the streets loaded through
// the engine client's insert streams, read back through workspaces,
// layers, feature classes and cursors, against the same shapefile read
// through GDAL; the connection pool's sharing rules; failures reported as
// such.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "CZelConnection.h"
#include "CZelWorkspaceImpl.h"
#include "FakeErrorHandler.h"
#include "IOruCursor.h"
#include "IOruDatasetCollection.h"
#include "IOruEnvelope.h"
#include "IOruFeature.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IOruFeatureGeometry.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "IOruPath.h"
#include "IOruPathCollection.h"
#include "IOruPointCollection.h"
#include "IOruPolyline.h"
#include "OruAllocHook.h"
#include "OruGeometryIds.h"
#include "ZelTestInstance.h"
#include "zelcreate.h"
#include "zelerrors.h"
#include "zelrecords.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace {

const char16_t kTable[] = u"KZ_STREETS";

// The streets loaded once for the program.
void needStreets() {
    static bool loaded = false;
    if (loaded)
        return;
    zeltest::loadStreets(kTable);
    loaded = !::testing::Test::HasFatalFailure();
}

COruUString u(const std::string& s) {
    COruUString out;
    out.setUTF8String(s.c_str());
    return out;
}

// A connected workspace over the instance (one reference), or null.
CZelWorkspaceImpl* workspace(const std::string& user = "zel", std::string password = "") {
    zeltest::Instance& i = zeltest::Instance::get();
    if (password.empty())
        password = i.password();
    auto* ws = new CZelWorkspaceImpl(u"engine", u"localhost", u(i.instanceName()), COruUString());
    if (!ws->connect(u(user), u(password))) {
        ws->release();
        return nullptr;
    }
    return ws;
}

std::string text(IOruRow* row, const char* name) {
    const int at = row->find(u(name));
    TOruRef<COruVariant> v(at >= 0 ? row->getValue(at) : nullptr);
    return v ? v->toString().toUTF8() : std::string();
}

long number(IOruRow* row, const char* name) {
    const int at = row->find(u(name));
    TOruRef<COruVariant> v(at >= 0 ? row->getValue(at) : nullptr);
    return v ? static_cast<long>(*v.get()) : -1;
}

// Every point of a polyline, path after path.
std::vector<std::vector<std::pair<double, double>>> pathsOf(IOruFeatureGeometry* g) {
    std::vector<std::vector<std::pair<double, double>>> out;
    TOruRef<IOruPolyline> pl = oruQuery<IOruPolyline>(g, ORU_IID_POLYLINE);
    TOruRef<IOruPathCollection> paths(pl ? pl->getPaths() : nullptr);
    for (long i = 0; paths && i < paths->getCount(); ++i) {
        TOruRef<IOruPath> path(paths->getPath(i));
        TOruRef<IOruPointCollection> pts(path ? path->getPoints() : nullptr);
        out.emplace_back();
        for (long k = 0; pts && k < pts->getCount(); ++k) {
            double x = 0, y = 0;
            pts->getXY(k, &x, &y);
            out.back().emplace_back(x, y);
        }
    }
    return out;
}

// The row's shape: the street's parts as the shapefile has them.
void expectStreetShape(IOruRow* row, const zeltest::Street& street) {
    SCOPED_TRACE(street.record);
    TOruRef<IOruFeature> f = oruQuery<IOruFeature>(row, ORU_IID_FEATURE);
    TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
    ASSERT_TRUE(g);
    const auto paths = pathsOf(g.get());
    ASSERT_EQ(paths.size(), street.parts.size());
    for (size_t p = 0; p < paths.size(); ++p) {
        ASSERT_EQ(paths[p].size(), street.parts[p].size());
        for (size_t k = 0; k < paths[p].size(); ++k) {
            EXPECT_NEAR(paths[p][k].first, street.parts[p][k].first, 1e-6);
            EXPECT_NEAR(paths[p][k].second, street.parts[p][k].second, 1e-6);
        }
    }
}

// The line class of a loaded table's layer (one reference), or null.
IOruFeatureClass* linesOf(CZelWorkspaceImpl* ws, const char16_t* table = kTable) {
    TOruRef<IOruDataset> ds(ws->getDataset(table));
    TOruRef<IOruFeatureDataset> layer =
        oruQuery<IOruFeatureDataset>(ds.get(), ORU_IID_FEATUREDATASET);
    TOruRef<IOruFeatureClassCollection> classes(layer ? layer->getFeatureClasses(ORU_FEATURE_LINE)
                                                      : nullptr);
    return classes ? classes->get(0) : nullptr;
}

// Every row of the cursor, held to its end as a map holds its labelled
// features; the cursor still valid after its last row.
std::vector<TOruRef<IOruRow>> heldRows(IOruCursor* cursor) {
    std::vector<TOruRef<IOruRow>> held;
    for (IOruRow* r = cursor->next(); r; r = cursor->next())
        held.emplace_back(r);
    EXPECT_TRUE(cursor->isValid());
    return held;
}

} // namespace

// The loaded streets' line class over a workspace of their own.
class ZelStreets : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_NEED_INSTANCE();
        needStreets();
        ASSERT_FALSE(HasFatalFailure());
        ws.reset(workspace());
        ASSERT_TRUE(ws);
        lines.reset(linesOf(ws.get()));
        ASSERT_TRUE(lines);
    }
    TOruRef<CZelWorkspaceImpl> ws;
    TOruRef<IOruFeatureClass> lines;
};

// The layer of the loaded table: one line class, the table's fields with
// the shape and row-id pseudo fields, its extent about the county's.
TEST(CZelWorkspaceImpl, TheLoadedTableIsALayerWithItsFields) {
    ZEL_NEED_INSTANCE();
    needStreets();
    ASSERT_FALSE(HasFatalFailure());
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    EXPECT_TRUE(oruAnswers(ws.get(), ORU_IID_ZELWORKSPACE));
    EXPECT_FALSE(oruAnswers(ws.get(), ORU_IID_ZELCOVERAGEWORKSPACE));
    TOruRef<IOruDataset> ds(ws->getDataset(kTable));
    ASSERT_TRUE(ds);
    // The same object from the cache on the second asking.
    TOruRef<IOruDataset> again(ws->getDataset(kTable));
    EXPECT_EQ(ds.get(), again.get());
    TOruRef<IOruFeatureDataset> layer =
        oruQuery<IOruFeatureDataset>(ds.get(), ORU_IID_FEATUREDATASET);
    ASSERT_TRUE(layer);
    TOruRef<IOruFeatureClassCollection> classes(layer->getFeatureClasses());
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->getCount(), 1);
    TOruRef<IOruFeatureClass> lines(classes->get(0));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->getFeatureType(), ORU_FEATURE_LINE);
    EXPECT_EQ(lines->getName().toUTF8(), "KZ_STREETS.Line");
    TOruRef<IOruFeatureClassCollection> areas(layer->getFeatureClasses(ORU_FEATURE_AREA));
    ASSERT_TRUE(areas);
    EXPECT_EQ(areas->getCount(), 1);
    EXPECT_FALSE(TOruRef<IOruFeatureClass>(areas->get(0)));

    TOruRef<IOruFieldCollection> fields(lines->getFields());
    ASSERT_TRUE(fields);
    std::map<std::string, std::pair<int, unsigned>> got;
    for (int i = 0; i < fields->getFieldCount(); ++i) {
        TOruRef<IOruField> f(fields->getField(i));
        got[f->getName().toUTF8()] = {f->getType(), f->getSize()};
    }
    const struct {
        const char* name;
        int type;
        unsigned width;
    } want[] = {{"KZ_STREETS.FULLNAME", 12, 100},
                {"KZ_STREETS.ZIPL", 12, 5},
                {"KZ_STREETS.ROAD_MTFCC", 12, 5},
                {"#SHAPE#", -98, 0}};
    for (const auto& w : want) {
        auto it = got.find(w.name);
        ASSERT_NE(it, got.end()) << w.name;
        EXPECT_EQ(it->second.first, w.type) << w.name;
        if (w.width) {
            EXPECT_EQ(it->second.second, w.width) << w.name;
        }
    }
    int rowIds = 0;
    for (const auto& [name, tw] : got)
        rowIds += tw.first == -99;
    EXPECT_EQ(rowIds, 1);

    // The instance's layers listed, this one from the cache; the fields of
    // a table asked for by name leave out the pseudo fields.
    TOruRef<IOruDatasetCollection> all(ws->getDatasets());
    ASSERT_TRUE(all);
    int same = 0;
    for (int i = 0; i < all->getDatasetCount(); ++i) {
        TOruRef<IOruDataset> d(all->getDataset(i));
        same += d.get() == ds.get();
    }
    EXPECT_EQ(same, 1);
    TOruRef<IOruFieldCollection> tableFields(ws->getTableFields(kTable));
    ASSERT_TRUE(tableFields);
    EXPECT_EQ(tableFields->getFieldCount(), 3);
    for (int i = 0; i < tableFields->getFieldCount(); ++i) {
        TOruRef<IOruField> f(tableFields->getField(i));
        EXPECT_NE(f->getType(), IOruField::TYPE_SHAPE);
        EXPECT_NE(f->getType(), IOruField::TYPE_ROWID);
    }

    TOruRef<IOruEnvelope> extent(lines->getExtent());
    ASSERT_TRUE(extent);
    EXPECT_NEAR(extent->getMinX(), -111.411441, 0.2);
    EXPECT_NEAR(extent->getMinY(), 46.192015, 0.2);
    EXPECT_EQ(lines->getRecCount(nullptr), 666);
}

// Attribute searches give the rows the shapefile gives for the same
// condition, with their values and their lines, and count them alike.
TEST_F(ZelStreets, SearchesGiveTheShapefilesRows) {
    const struct Case {
        const char* where;
        bool (*keep)(const zeltest::Street&);
    } cases[] = {
        {"ZIPL = '59053'", [](const zeltest::Street& s) { return s.zipl == "59053"; }},
        {"ZIPL IS NULL AND ROAD_MTFCC = 'S1200'",
         [](const zeltest::Street& s) { return s.zipl.empty() && s.mtfcc == "S1200"; }},
        {"FULLNAME LIKE 'Main%'",
         [](const zeltest::Street& s) { return s.fullname.rfind("Main", 0) == 0; }},
        {"ID <= 40 AND ROAD_MTFCC = 'S1400'",
         [](const zeltest::Street& s) { return s.record <= 40 && s.mtfcc == "S1400"; }},
        {"", [](const zeltest::Street&) { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::map<long, const zeltest::Street*> want;
        for (const zeltest::Street& s : zeltest::streets())
            if (c.keep(s))
                want[s.record] = &s;
        ASSERT_FALSE(want.empty());
        TOruRef<COruQueryImpl> q(new COruQueryImpl(u"ID FULLNAME ZIPL #SHAPE#", u(c.where), u""));
        TOruRef<IOruCursor> cursor(lines->search(q.get()));
        ASSERT_TRUE(cursor);
        ASSERT_TRUE(cursor->isValid());
        std::set<long> seen;
        for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next())) {
            const long id = number(r.get(), "ID");
            auto it = want.find(id);
            if (it == want.end()) {
                ADD_FAILURE() << "row " << id << " is not one of the shapefile's";
                continue;
            }
            EXPECT_TRUE(seen.insert(id).second) << id << " twice";
            EXPECT_EQ(text(r.get(), "FULLNAME"), it->second->fullname) << id;
            EXPECT_EQ(text(r.get(), "ZIPL"), it->second->zipl) << id;
            expectStreetShape(r.get(), *it->second);
        }
        EXPECT_TRUE(cursor->isValid());
        EXPECT_EQ(seen.size(), want.size());
        // Counted by fetching the row ids, and by the engine into a log
        // file.
        EXPECT_EQ(lines->getRecCount(q.get()), static_cast<int>(want.size()));
        ws->setCountMode(2);
        EXPECT_EQ(lines->getRecCount(q.get()), static_cast<int>(want.size()));
        ws->setCountMode(1);
        // One record by its id.
        const long first = want.begin()->first;
        TOruRef<IOruRow> one(lines->getRecord(static_cast<unsigned long>(first), u"ID FULLNAME"));
        ASSERT_TRUE(one);
        EXPECT_EQ(text(one.get(), "FULLNAME"), want.begin()->second->fullname);
    }
}

// Rows of one value to all of the table's, held to the search's end as a
// map holds its labelled features: each row keeps its own values, as many
// as were asked for, and a row's copy keeps the same; two searches of one
// table with different columns, the second after the first's rows were let
// go, give each their own.
TEST_F(ZelStreets, RowsOfFewAndManyValuesEachKeepTheirOwn) {
    const struct {
        const char16_t* subfields;
        std::vector<const char*> names; // the values each row has
    } cases[] = {
        {u"ID", {"ID"}},
        {u"ID FULLNAME", {"ID", "FULLNAME"}},
        {u"ID ZIPL ROAD_MTFCC", {"ID", "ZIPL", "ROAD_MTFCC"}},
        {u"ID FULLNAME ZIPL #SHAPE#", {"ID", "FULLNAME", "ZIPL", "#SHAPE#"}},
        {u"ID FULLNAME ZIPL ROAD_MTFCC #SHAPE#",
         {"ID", "FULLNAME", "ZIPL", "ROAD_MTFCC", "#SHAPE#"}},
        {u"ID ROAD_MTFCC", {"ID", "ROAD_MTFCC"}},
    };
    auto expectStreet = [](IOruRow* row, const std::vector<const char*>& names) {
        const long id = number(row, "ID");
        ASSERT_GE(id, 1);
        const zeltest::Street& street = zeltest::streets().at(static_cast<size_t>(id - 1));
        EXPECT_EQ(row->getFieldCount(), static_cast<int>(names.size())) << id;
        for (const char* name : names) {
            const std::string n(name);
            if (n == "FULLNAME")
                EXPECT_EQ(text(row, name), street.fullname) << id;
            else if (n == "ZIPL")
                EXPECT_EQ(text(row, name), street.zipl) << id;
            else if (n == "ROAD_MTFCC")
                EXPECT_EQ(text(row, name), street.mtfcc) << id;
            else if (n == "#SHAPE#")
                expectStreetShape(row, street);
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& c : cases) {
            SCOPED_TRACE(COruUString(c.subfields).toUTF8() + " pass " + std::to_string(pass));
            TOruRef<COruQueryImpl> q(new COruQueryImpl(c.subfields, u"ID <= 60", u""));
            TOruRef<IOruCursor> cursor(lines->search(q.get()));
            ASSERT_TRUE(cursor && cursor->isValid());
            const std::vector<TOruRef<IOruRow>> held = heldRows(cursor.get());
            cursor.reset();
            std::set<long> seen;
            for (const TOruRef<IOruRow>& r : held) {
                expectStreet(r.get(), c.names);
                seen.insert(number(r.get(), "ID"));
                // A copy has as many values, each the same.
                TOruRef<IOruObject> copy(r->clone());
                IOruRow* copied = dynamic_cast<IOruRow*>(copy.get());
                ASSERT_TRUE(copied);
                ASSERT_EQ(copied->getFieldCount(), r->getFieldCount());
                for (int i = 0; i < r->getFieldCount(); ++i) {
                    TOruRef<COruVariant> a(r->getValue(i)), b(copied->getValue(i));
                    ASSERT_EQ(!a, !b) << i;
                    if (a && a->type() != ORU_VT_GEOMETRY) {
                        EXPECT_EQ(a->toString().toUTF8(), b->toString().toUTF8()) << i;
                    }
                }
            }
            EXPECT_EQ(seen.size(), 60u);
        }
    }
}

// Texts of every length come as they are stored, each row's its own: the
// empty text, one character, the lengths around the ones a string keeps in
// place, the column's whole size, characters beyond Latin and a missing
// value; each row found by its bare, qualified and row-id names, on the
// first search and again on the next (the rows of a search share their
// table's name).
TEST(CZelWorkspaceImpl, TextsOfEveryLengthComeAsStored) {
    ZEL_NEED_INSTANCE();
    const char16_t table[] = u"KZ_TEXTS";
    zeltest::loadStreets(table);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    zeltest::Instance& instance = zeltest::Instance::get();
    // The column holds 100 characters; a missing value and the empty text
    // come as no value.
    auto repeated = [](const std::string& unit, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += unit;
        return out;
    };
    const struct {
        long id;
        std::string sql;
        std::string want; // "<none>": no value
    } cases[] = {
        {1, "''", "<none>"},
        {2, "'a'", "a"},
        {3, "repeat('b', 26)", std::string(26, 'b')},
        {4, "repeat('c', 27)", std::string(27, 'c')},
        {5, "repeat('d', 28)", std::string(28, 'd')},
        {6, "repeat('e', 63)", std::string(63, 'e')},
        {7, "repeat('f', 99)", std::string(99, 'f')},
        {8, "repeat('g', 100)", std::string(100, 'g')},
        {9, "U&'Caf\\00e9 ' || repeat(U&'\\00fc', 30)", "Caf\xc3\xa9 " + repeated("\xc3\xbc", 30)},
        {10, "U&'\\5317\\4eac \\+01F600'", "\xe5\x8c\x97\xe4\xba\xac \xf0\x9f\x98\x80"},
        {11, "NULL", "<none>"},
    };
    std::map<long, std::string> want;
    for (const auto& c : cases) {
        want[c.id] = c.want;
        ASSERT_TRUE(instance.run("UPDATE zel.kz_texts SET fullname = " + c.sql +
                                 " WHERE id = " + std::to_string(c.id)));
    }
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    TOruRef<IOruFeatureClass> lines(linesOf(ws.get(), table));
    ASSERT_TRUE(lines);
    auto value = [](IOruRow* row, const char* name) {
        const int at = row->find(u(name));
        TOruRef<COruVariant> v(at >= 0 ? row->getValue(at) : nullptr);
        return v ? v->toString().toUTF8() : std::string("<none>");
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        TOruRef<COruQueryImpl> q(new COruQueryImpl(u"ID FULLNAME ZIPL #SHAPE#", u"ID <= 11", u""));
        TOruRef<IOruCursor> cursor(lines->search(q.get()));
        ASSERT_TRUE(cursor && cursor->isValid());
        // Every row held to the search's end: each keeps its own values.
        const std::vector<TOruRef<IOruRow>> held = heldRows(cursor.get());
        std::map<long, std::string> got;
        for (const TOruRef<IOruRow>& r : held) {
            const long id = number(r.get(), "ID");
            EXPECT_EQ(number(r.get(), "#ID#"), id);
            EXPECT_EQ(number(r.get(), "KZ_TEXTS.ID"), id);
            const std::string bare = value(r.get(), "FULLNAME");
            EXPECT_EQ(value(r.get(), "KZ_TEXTS.FULLNAME"), bare) << id;
            EXPECT_EQ(value(r.get(), "NOSUCH"), "<none>") << id;
            got[id] = bare;
            const zeltest::Street& street = zeltest::streets().at(static_cast<size_t>(id - 1));
            EXPECT_EQ(value(r.get(), "ZIPL"), street.zipl.empty() ? "<none>" : street.zipl) << id;
            expectStreetShape(r.get(), street);
        }
        EXPECT_EQ(got, want);
    }
}

// Numbers of every width and texts, present and missing in turns from row
// to row, come as stored: in a first search, in the same search again on
// the stream the first one left, in the same cursor searched again, and
// after a search of other columns on that stream. A missing value is no
// value, never the row before's.
TEST(CZelWorkspaceImpl, NumbersAndTextsComeAsStoredInEverySearchOfAStream) {
    ZEL_NEED_INSTANCE();
    const char16_t table[] = u"KZ_KINDS";
    zeltest::loadStreets(table);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    zeltest::Instance& instance = zeltest::Instance::get();
    {
        // The numbers' columns added by the engine, of its own types.
        ZE_CONNECTION c = instance.connect();
        ASSERT_NE(c, nullptr);
        const struct {
            const char16_t* name;
            LONG type;
            LONG size;
            SHORT decimals;
        } added[] = {{u"SMALL", ZE_INT16_TYPE, 5, 0},
                     {u"SINGLE", ZE_FLOAT32_TYPE, 6, 2},
                     {u"TWICE", ZE_FLOAT64_TYPE, 15, 4}};
        for (const auto& a : added) {
            ZE_COLUMN_DEFW d{};
            const std::u16string name(a.name);
            std::copy(name.begin(), name.end(), d.column_name);
            d.zel_type = a.type;
            d.size = a.size;
            d.decimal_digits = a.decimals;
            d.nulls_allowed = 1;
            d.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
            EXPECT_EQ(ZE_table_add_columnW(c, table, &d), 0);
        }
        ZE_connection_free(c);
        ASSERT_FALSE(::testing::Test::HasFailure());
    }
    ASSERT_TRUE(instance.run(
        "UPDATE zel.kz_kinds SET small = CASE WHEN id % 2 = 1 THEN 3 * id - 20 END, single = CASE "
        "WHEN id % 3 <> 0 THEN id + 0.5 END, twice = CASE WHEN id % 4 <> 1 THEN id / 7.0 END, "
        "fullname = CASE WHEN id % 5 <> 0 THEN 'street ' || id END WHERE id <= 12"));
    // What each row holds, "<none>" for no value (the double to its four
    // decimals).
    auto stored = [](long id) {
        std::vector<std::string> v(4, "<none>");
        char buf[64];
        if (id % 2 == 1)
            v[0] = "short " + std::to_string(3 * id - 20);
        if (id % 3 != 0) {
            std::snprintf(buf, sizeof buf, "float %.9g",
                          static_cast<double>(static_cast<float>(id + 0.5)));
            v[1] = buf;
        }
        if (id % 4 != 1) {
            std::snprintf(buf, sizeof buf, "double %.17g",
                          std::round(static_cast<double>(id) * 10000.0 / 7.0) / 10000.0);
            v[2] = buf;
        }
        if (id % 5 != 0)
            v[3] = "text street " + std::to_string(id);
        return v;
    };
    auto valuesOf = [](IOruRow* row) {
        std::vector<std::string> v;
        char buf[64];
        for (const char* name : {"SMALL", "SINGLE", "TWICE", "FULLNAME"}) {
            const int at = row->find(u(name));
            TOruRef<COruVariant> x(at >= 0 ? row->getValue(at) : nullptr);
            if (!x || x->type() == ORU_VT_EMPTY) {
                v.emplace_back("<none>");
            } else if (x->type() == ORU_VT_SHORT) {
                v.push_back("short " + std::to_string(static_cast<short>(*x.get())));
            } else if (x->type() == ORU_VT_FLOAT) {
                std::snprintf(buf, sizeof buf, "float %.9g",
                              static_cast<double>(static_cast<float>(*x.get())));
                v.emplace_back(buf);
            } else if (x->type() == ORU_VT_DOUBLE) {
                std::snprintf(buf, sizeof buf, "double %.17g", static_cast<double>(*x.get()));
                v.emplace_back(buf);
            } else if (x->type() == ORU_VT_STRING) {
                v.push_back("text " + x->toString().toUTF8());
            } else {
                v.push_back("kind " + std::to_string(x->type()));
            }
        }
        return v;
    };
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    TOruRef<IOruFeatureClass> lines(linesOf(ws.get(), table));
    ASSERT_TRUE(lines);
    // Every row of the cursor held to its end, then checked: each keeps
    // its own values.
    auto expectRows = [&](IOruCursor* cursor) {
        const std::vector<TOruRef<IOruRow>> held = heldRows(cursor);
        std::set<long> ids;
        for (const TOruRef<IOruRow>& r : held) {
            const long id = number(r.get(), "ID");
            ids.insert(id);
            EXPECT_EQ(number(r.get(), "#ID#"), id);
            EXPECT_EQ(valuesOf(r.get()), stored(id)) << id;
            const zeltest::Street& street = zeltest::streets().at(static_cast<size_t>(id - 1));
            EXPECT_EQ(text(r.get(), "ZIPL"), street.zipl) << id;
            expectStreetShape(r.get(), street);
        }
        EXPECT_EQ(ids.size(), 12u);
        EXPECT_EQ(held.size(), 12u);
    };
    const char16_t* const columns = u"ID SMALL SINGLE TWICE FULLNAME ZIPL #SHAPE#";
    const struct {
        const char16_t* columns;
        bool again; // the same cursor searched once more
    } searches[] = {
        {columns, false}, {columns, true}, {u"ZIPL ID", false}, {columns, false}, {columns, true},
    };
    for (const auto& search : searches) {
        SCOPED_TRACE(COruUString(search.columns).toUTF8());
        TOruRef<COruQueryImpl> q(new COruQueryImpl(search.columns, u"ID <= 12", u""));
        TOruRef<IOruCursor> cursor(lines->search(q.get()));
        ASSERT_TRUE(cursor && cursor->isValid());
        if (search.columns != columns) {
            std::set<long> ids;
            for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next())) {
                ids.insert(number(r.get(), "ID"));
                EXPECT_EQ(r->find(u("SMALL")), -1);
            }
            EXPECT_EQ(ids.size(), 12u);
            continue;
        }
        expectRows(cursor.get());
        if (search.again) {
            cursor->reset();
            ASSERT_TRUE(cursor->isValid());
            expectRows(cursor.get());
        }
    }
}

// The shapes a search finishes are kept for the next search that asks
// alike, and are the features' own only while the features are: two
// streets whose shapes are swapped in the database between two searches
// come with their new shapes, the one moved into the search's rectangle is
// found and the one moved out of it is not.
TEST(CZelWorkspaceImpl, ShapesChangedBetweenTwoSearchesComeAsTheyAreNow) {
    ZEL_NEED_INSTANCE();
    const char16_t table[] = u"KZ_RESHAPED";
    zeltest::loadStreets(table);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    TOruRef<IOruDataset> ds(ws->getDataset(table));
    TOruRef<IOruFeatureDataset> layer =
        oruQuery<IOruFeatureDataset>(ds.get(), ORU_IID_FEATUREDATASET);
    ASSERT_TRUE(layer);
    TOruRef<IOruFeatureClassCollection> classes(layer->getFeatureClasses(ORU_FEATURE_LINE));
    TOruRef<IOruFeatureClass> lines(classes ? classes->get(0) : nullptr);
    ASSERT_TRUE(lines);

    const double box[4] = {-110.7, 46.3, -110.5, 46.6};
    using Paths = std::vector<std::vector<std::pair<double, double>>>;
    // The streets of one search by their ids: every street, or those
    // meeting the rectangle (clipped to it).
    auto search = [&](bool inBox) {
        std::map<long, Paths> out;
        TOruRef<COruSpatialQueryImpl> q(new COruSpatialQueryImpl(u"ID #SHAPE#", u"", u""));
        if (inBox) {
            TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(box[0], box[1], box[2], box[3]));
            TOruRef<IOruGeometry> g(e->toGeometry());
            TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
            f->setClip(1);
            q->addSpatialFilter(f.get());
        }
        TOruRef<IOruCursor> cursor(lines->search(q.get()));
        EXPECT_TRUE(cursor && cursor->isValid());
        for (TOruRef<IOruRow> r(cursor ? cursor->next() : nullptr); r; r.reset(cursor->next())) {
            TOruRef<IOruFeature> f = oruQuery<IOruFeature>(r.get(), ORU_IID_FEATURE);
            TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
            out[number(r.get(), "ID")] = g ? pathsOf(g.get()) : Paths();
        }
        EXPECT_TRUE(cursor && cursor->isValid());
        return out;
    };
    const std::map<long, Paths> all = search(false), inBox = search(true);
    ASSERT_EQ(all.size(), zeltest::streets().size());
    // A street strictly inside the rectangle and one far from it.
    auto bounds = [](const Paths& paths, double b[4]) {
        b[0] = b[1] = 1e300;
        b[2] = b[3] = -1e300;
        for (const auto& path : paths)
            for (const auto& [x, y] : path) {
                b[0] = std::min(b[0], x), b[1] = std::min(b[1], y);
                b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
            }
    };
    long inside = -1, outside = -1;
    for (const auto& [id, paths] : all) {
        double b[4];
        bounds(paths, b);
        if (inside < 0 && b[0] > box[0] && b[1] > box[1] && b[2] < box[2] && b[3] < box[3])
            inside = id;
        if (outside < 0 && (b[0] > box[2] + 0.05 || b[2] < box[0] - 0.05))
            outside = id;
    }
    ASSERT_GT(inside, 0);
    ASSERT_GT(outside, 0);
    ASSERT_TRUE(inBox.count(inside));
    ASSERT_FALSE(inBox.count(outside));
    // Asked again alike: the same streets and shapes.
    EXPECT_EQ(search(true), inBox);
    EXPECT_EQ(search(false), all);

    // The two features' shapes and grid cells swapped in the database.
    zeltest::Instance& instance = zeltest::Instance::get();
    const std::vector<std::string> layerId =
        instance.rows("SELECT layer_id FROM zel.layers WHERE table_name = 'KZ_RESHAPED'");
    ASSERT_EQ(layerId.size(), 1u);
    const std::string f = "zel.f" + layerId[0], sp = "zel.s" + layerId[0];
    auto fidOf = [&](long id) {
        const std::vector<std::string> fid =
            instance.rows("SELECT shape FROM zel.kz_reshaped WHERE id = " + std::to_string(id));
        return fid.size() == 1 ? fid[0] : std::string();
    };
    const std::string a = fidOf(inside), b = fidOf(outside);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_TRUE(instance.run(
        "UPDATE " + f +
        " t SET numofpts = o.numofpts, entity = o.entity, eminx = o.eminx, eminy = o.eminy, "
        "emaxx = o.emaxx, emaxy = o.emaxy, area = o.area, len = o.len, points = o.points FROM " +
        f + " o WHERE (t.fid = " + a + " AND o.fid = " + b + ") OR (t.fid = " + b +
        " AND o.fid = " + a + ")"));
    ASSERT_TRUE(instance.run("UPDATE " + sp + " SET sp_fid = CASE WHEN sp_fid = " + a + " THEN " +
                             b + " ELSE " + a + " END WHERE sp_fid IN (" + a + ", " + b + ")"));

    std::map<long, Paths> swapped = all;
    std::swap(swapped[inside], swapped[outside]);
    EXPECT_EQ(search(false), swapped);
    std::map<long, Paths> moved = inBox;
    moved.erase(inside);
    moved[outside] = all.at(inside);
    EXPECT_EQ(search(true), moved);
}

// A search short of memory fails as a whole: with each allocation of the
// search made to fail in turn (the layer and its fields, the cursor, its
// rows, their values, texts and shapes), the search gives either its whole
// answer or the engine's out-of-memory error (or no layer or cursor at
// all), never fewer rows, a lost value or a value under another field's
// name.
TEST(CZelWorkspaceImpl, ASearchShortOfMemoryFailsAsAWhole) {
    ZEL_NEED_INSTANCE();
    const char16_t table[] = u"KZ_NOMEM";
    zeltest::loadStreets(table);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // A layer asked for by name is made afresh each time, with its fields.
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    const double box[4] = {-111.5, 46.0, -110.0, 47.0};
    const std::string outOfMemory = zelErrorText(ZE_OUT_OF_CLMEM).toUTF8();
    ASSERT_FALSE(outOfMemory.empty());
    const struct {
        const char* fields;
        const char* where;
        const double* box;
    } cases[] = {
        {"ID FULLNAME ZIPL #SHAPE#", "ID <= 4", nullptr},
        {"#ID# ZIPL ID ROAD_MTFCC #SHAPE#", "ID <= 3", box},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The answer as text: each row's fields and points; "" for a
        // failed search, its error after "!" for an invalid cursor.
        auto answer = [&](long failing, bool& fired) {
            std::vector<TOruRef<IOruRow>> held;
            TOruRef<IOruCursor> cursor;
            TOruRef<COruSpatialQueryImpl> q(new COruSpatialQueryImpl(u(c.fields), u(c.where), u""));
            if (c.box) {
                TOruRef<COruEnvelopeImpl> e(
                    new COruEnvelopeImpl(c.box[0], c.box[1], c.box[2], c.box[3]));
                TOruRef<IOruGeometry> g(e->toGeometry());
                TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
                q->addSpatialFilter(f.get());
            }
            {
                COruAllocFailure fail(failing);
                TOruRef<IOruFeatureClass> lines(linesOf(ws.get(), table));
                cursor.reset(lines ? lines->search(q.get()) : nullptr);
                for (IOruRow* r = cursor ? cursor->next() : nullptr; r; r = cursor->next())
                    held.emplace_back(r);
                fired = fail.fired();
            }
            if (!cursor)
                return std::string();
            if (!cursor->isValid()) {
                COruUString error;
                cursor->getError(error);
                return "!" + error.toUTF8();
            }
            std::string out;
            for (const TOruRef<IOruRow>& r : held) {
                for (int i = 0; i < r->getFieldCount(); ++i) {
                    TOruRef<IOruField> f(r->getField(i));
                    TOruRef<COruVariant> v(r->getValue(i));
                    out += f->getName().toUTF8() + "=" + (v ? v->toString().toUTF8() : "-") + " ";
                }
                TOruRef<IOruFeature> f = oruQuery<IOruFeature>(r.get(), ORU_IID_FEATURE);
                TOruRef<IOruFeatureGeometry> g(f ? f->getGeometry() : nullptr);
                for (const auto& path : g ? pathsOf(g.get()) : decltype(pathsOf(nullptr))()) {
                    out += "|";
                    for (const auto& [x, y] : path)
                        out += std::to_string(x) + "," + std::to_string(y) + " ";
                }
                out += "\n";
            }
            return out;
        };
        bool fired = false;
        const std::string whole = answer(0, fired);
        ASSERT_FALSE(whole.empty());
        ASSERT_NE(whole[0], '!') << whole;
        ASSERT_NE(whole.find("|"), std::string::npos);
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE(n);
            const std::string got = answer(n, fired);
            if (!fired) {
                EXPECT_EQ(got, whole);
                break;
            }
            if (got != whole && !got.empty()) {
                EXPECT_NE(got.find(outOfMemory), std::string::npos) << got;
                EXPECT_EQ(got[0], '!') << got;
            }
        }
        EXPECT_GT(n, 10);
    }
}

// A where clause the database refuses makes an invalid cursor whose error
// names the clause; a subfield that names no field is left out.
TEST_F(ZelStreets, RefusedQueriesAreReportedAsFailures) {
    TOruRef<COruQueryImpl> bad(new COruQueryImpl(u"ID", u"ZIPL === ) 5", u""));
    TOruRef<IOruCursor> c(lines->search(bad.get()));
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isValid());
    EXPECT_FALSE(c->hasMore());
    COruUString error;
    c->getError(error);
    EXPECT_NE(error.toUTF8().find("ZIPL === ) 5"), std::string::npos) << error.toUTF8();

    TOruRef<COruQueryImpl> partly(new COruQueryImpl(u"ID NOSUCHFIELD", u"ID = 3", u""));
    TOruRef<IOruCursor> p(lines->search(partly.get()));
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->isValid());
    TOruRef<IOruRow> row(p->next());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getFieldCount(), 1);
    EXPECT_EQ(number(row.get(), "ID"), 3);

    // A table that is no layer, and one that does not exist.
    EXPECT_FALSE(TOruRef<IOruDataset>(ws->getDataset(u"NO_SUCH_TABLE")));
}

namespace {

// The ids and texts of a search's rows (in their order), whether its cursor
// stayed valid, and its error.
struct Searched {
    std::vector<std::pair<long, std::string>> rows;
    bool valid = false;
    std::string error;
    bool operator==(const Searched& o) const {
        return rows == o.rows && valid == o.valid && error == o.error;
    }
};

// A search of `fields` (whose second field is a text) by `where` and, with
// `box`, by the rectangle.
Searched searchOf(IOruFeatureClass* lines, const char* fields, const char* where,
                  const double* box) {
    Searched out;
    TOruRef<COruSpatialQueryImpl> q(new COruSpatialQueryImpl(u(fields), u(where), u""));
    if (box) {
        TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl(box[0], box[1], box[2], box[3]));
        TOruRef<IOruGeometry> g(e->toGeometry());
        TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
        q->addSpatialFilter(f.get());
    }
    TOruRef<IOruCursor> cursor(lines->search(q.get()));
    if (!cursor)
        return out;
    const std::string second = std::string(fields).substr(3, std::string(fields).find(' ', 3) - 3);
    for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next()))
        out.rows.emplace_back(number(r.get(), "ID"), text(r.get(), second.c_str()));
    out.valid = cursor->isValid() != 0;
    COruUString error;
    cursor->getError(error);
    out.error = error.toUTF8();
    return out;
}

} // namespace

// A table's searches one after the other take the stream its last search
// left (the query defined again travels with the execution): each gives
// the rows, in the order, and the failures a search on a stream of its own
// gives, as the where clauses and rectangles change from one to the next.
TEST_F(ZelStreets, SearchesOneAfterTheOtherGiveTheirOwnRows) {
    const double east[4] = {-110.7, 46.3, -110.5, 46.6}, west[4] = {-111.4, 46.2, -110.9, 46.9};
    const struct Case {
        const char* fields;
        const char* where;
        const double* box;
        long rows; // -1: the search fails
    } cases[] = {
        {"ID ZIPL", "ZIPL = '59053'", nullptr, 49},
        {"ID ZIPL", "ZIPL = '59053'", nullptr, 49},
        {"ID ROAD_MTFCC", "ROAD_MTFCC = 'S1200'", nullptr, 68},
        {"ID ROAD_MTFCC #SHAPE#", "", east, 0},
        {"ID ROAD_MTFCC #SHAPE#", "", east, 0},
        {"ID ROAD_MTFCC #SHAPE#", "", west, 0},
        {"ID ROAD_MTFCC #SHAPE#", "ROAD_MTFCC = 'S1400'", west, 0},
        {"ID ZIPL", "ZIPL === ) 5", nullptr, -1},
        {"ID ZIPL", "ZIPL = '59053'", nullptr, 49},
        {"ID ROAD_MTFCC #SHAPE#", "", east, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " / " + c.where +
                     (c.box == east   ? " / east"
                      : c.box == west ? " / west"
                                      : ""));
        const Searched got = searchOf(lines.get(), c.fields, c.where, c.box);
        // The same search as a first search: a workspace of its own.
        TOruRef<CZelWorkspaceImpl> fresh(workspace());
        ASSERT_TRUE(fresh);
        TOruRef<IOruFeatureClass> freshLines(linesOf(fresh.get()));
        ASSERT_TRUE(freshLines);
        const Searched first = searchOf(freshLines.get(), c.fields, c.where, c.box);
        EXPECT_EQ(got, first);
        EXPECT_EQ(got.valid, c.rows >= 0) << got.error;
        if (c.rows > 0) {
            EXPECT_EQ(got.rows.size(), static_cast<size_t>(c.rows));
        } else if (c.rows == 0) {
            EXPECT_FALSE(got.rows.empty());
            EXPECT_LT(got.rows.size(), zeltest::streets().size());
        } else {
            EXPECT_NE(got.error.find("ZIPL === ) 5"), std::string::npos) << got.error;
        }
        // A search that gave its last row leaves its stream for the next.
        EXPECT_EQ(ws->keptQueryStreams(), c.rows >= 0 ? 1u : 0u);
    }
}

// A table changed between two searches under the stream the first one
// left: the second finds the table as it is now, and fails as a first
// search fails where the change refuses its query.
TEST(CZelWorkspaceImpl, ATableAlteredBetweenTwoSearchesIsSearchedAsItIsNow) {
    ZEL_NEED_INSTANCE();
    const char16_t table[] = u"KZ_ALTERED";
    zeltest::loadStreets(table);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    TOruRef<CZelWorkspaceImpl> ws(workspace());
    ASSERT_TRUE(ws);
    TOruRef<IOruFeatureClass> lines(linesOf(ws.get(), table));
    ASSERT_TRUE(lines);
    const Searched before = searchOf(lines.get(), "ID ZIPL", "ID <= 30", nullptr);
    ASSERT_TRUE(before.valid) << before.error;
    ASSERT_EQ(before.rows.size(), 30u);
    ASSERT_EQ(ws->keptQueryStreams(), 1u);

    zeltest::Instance& instance = zeltest::Instance::get();
    // Rows changed and removed: the same query finds them as they are.
    ASSERT_TRUE(instance.run("UPDATE zel.kz_altered SET zipl = 'x' || id WHERE id <= 10"));
    ASSERT_TRUE(instance.run("DELETE FROM zel.kz_altered WHERE id > 20 AND id <= 30"));
    const Searched changed = searchOf(lines.get(), "ID ZIPL", "ID <= 30", nullptr);
    ASSERT_TRUE(changed.valid) << changed.error;
    ASSERT_EQ(changed.rows.size(), 20u);
    for (const auto& [id, zipl] : changed.rows)
        if (id <= 10) {
            EXPECT_EQ(zipl, "x" + std::to_string(id));
        }
    // The column dropped: the query the stream kept is refused, as it is
    // on a stream of its own (the refused search leaves none); a query
    // without the column runs on.
    ASSERT_TRUE(instance.run("ALTER TABLE zel.kz_altered DROP COLUMN zipl"));
    const Searched refused = searchOf(lines.get(), "ID ZIPL", "ID <= 30", nullptr);
    EXPECT_EQ(ws->keptQueryStreams(), 0u);
    const Searched first = searchOf(lines.get(), "ID ZIPL", "ID <= 30", nullptr);
    EXPECT_FALSE(refused.valid);
    EXPECT_FALSE(refused.error.empty());
    EXPECT_EQ(refused.valid, first.valid);
    EXPECT_EQ(refused.error, first.error);
    EXPECT_EQ(refused.rows, first.rows);
    const Searched after = searchOf(lines.get(), "ID FULLNAME", "ID <= 30", nullptr);
    EXPECT_TRUE(after.valid) << after.error;
    EXPECT_EQ(after.rows.size(), 20u);
}

// Cursors of one workspace run side by side, each over its own rows.
TEST_F(ZelStreets, CursorsOfOneWorkspaceKeepTheirOwnRows) {
    TOruRef<COruQueryImpl> a(new COruQueryImpl(u"ID ZIPL", u"ZIPL = '59053'", u""));
    TOruRef<COruQueryImpl> b(new COruQueryImpl(u"ID ROAD_MTFCC", u"ROAD_MTFCC = 'S1200'", u""));
    TOruRef<IOruCursor> ca(lines->search(a.get()));
    TOruRef<IOruCursor> cb(lines->search(b.get()));
    ASSERT_TRUE(ca && cb);
    size_t na = 0, nb = 0;
    while (ca->hasMore() || cb->hasMore()) {
        if (TOruRef<IOruRow> r{ca->next()}) {
            EXPECT_EQ(text(r.get(), "ZIPL"), "59053");
            ++na;
        }
        if (TOruRef<IOruRow> r{cb->next()}) {
            EXPECT_EQ(text(r.get(), "ROAD_MTFCC"), "S1200");
            ++nb;
        }
    }
    EXPECT_EQ(na, 49u);
    EXPECT_EQ(nb, 68u);
}

// A search with a join table: the joined table's fields come with each
// street; a join table that cannot be described gives an empty search.
TEST_F(ZelStreets, JoinTablesBringTheirFields) {
    ZE_CONNECTION c = zeltest::Instance::get().connect();
    ASSERT_NE(c, nullptr);
    ZE_table_deleteW(c, u"KZ_PLACES");
    ZE_COLUMN_DEFW defs[2] = {};
    const std::u16string zip = u"ZIP", place = u"PLACE";
    std::copy(zip.begin(), zip.end(), defs[0].column_name);
    std::copy(place.begin(), place.end(), defs[1].column_name);
    defs[0].zel_type = defs[1].zel_type = ZE_STRING_TYPE;
    defs[0].size = 5;
    defs[1].size = 30;
    defs[0].nulls_allowed = defs[1].nulls_allowed = 1;
    defs[0].row_id_type = defs[1].row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    ASSERT_EQ(ZE_table_createW(c, u"KZ_PLACES", 2, defs, nullptr), 0);
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ZIP", u"PLACE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, u"KZ_PLACES", 2, cols), 0);
    for (const auto& [z, p] : {std::make_pair(u"59053", u"Ringling"),
                               std::make_pair(u"59645", u"White Sulphur Springs")}) {
        ASSERT_EQ(ZE_stream_set_stringW(s, 1, z), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, p), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0);
    }
    ZE_stream_free(s);
    ZE_connection_free(c);

    TOruRef<COruQueryImpl> q(
        new COruQueryImpl(u"ID KZ_PLACES.PLACE", u"KZ_STREETS.ZIPL = KZ_PLACES.ZIP", u""));
    q->setJoinTables(u"KZ_PLACES");
    TOruRef<IOruCursor> cursor(lines->search(q.get()));
    ASSERT_TRUE(cursor);
    std::map<std::string, int> places;
    for (TOruRef<IOruRow> r(cursor->next()); r; r.reset(cursor->next()))
        ++places[text(r.get(), "KZ_PLACES.PLACE")];
    COruUString error;
    cursor->getError(error);
    EXPECT_TRUE(cursor->isValid()) << error.toUTF8();
    EXPECT_EQ(places["Ringling"], 49);
    EXPECT_EQ(places["White Sulphur Springs"], 347);
    EXPECT_EQ(places.size(), 2u);

    q->setJoinTables(u"KZ_PLACES NO_SUCH_TABLE");
    ScopedFakeHandler scoped;
    TOruRef<IOruCursor> none(lines->search(q.get()));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->hasMore());
    int named = 0;
    for (const FakeErrorHandler::Message& m : scoped.handler.messages)
        named += m.key == "msgJNTBNOTFND" && m.firstText == "NO_SUCH_TABLE";
    EXPECT_EQ(named, 1);
}

// The pool shares a connection only between workspaces of the same server,
// instance, database, user and password at the same sharing limit, and
// never beyond that limit; a refused login is logged without its password.
TEST(CZelConnectDispenser, ConnectionsAreSharedOnlyUnderTheSameKey) {
    ZEL_NEED_INSTANCE();
    zeltest::Instance& i = zeltest::Instance::get();
    const COruString server("localhost"), instance(i.instanceName().c_str()), db("");
    const COruString zel("zel"), pw(i.password().c_str());
    const std::string alicePassword =
        std::getenv("ORA_TEST_ALICE_PASSWORD") ? std::getenv("ORA_TEST_ALICE_PASSWORD") : "";
    const COruString alice("alice"), alicePw(alicePassword.c_str());
    auto get = [&](const COruString& user, const COruString& password, int sharing) {
        return g_ConnectDispenser.getConnector(server, instance, db, user, password, sharing, 1, 0,
                                               nullptr);
    };
    struct Holder {
        std::vector<CZelConnection*> held;
        ~Holder() {
            for (CZelConnection* c : held)
                if (c)
                    c->release();
        }
        CZelConnection* keep(CZelConnection* c) {
            held.push_back(c);
            return c;
        }
    } h;
    CZelConnection* a1 = h.keep(get(zel, pw, 1));
    CZelConnection* a2 = h.keep(get(zel, pw, 1));
    ASSERT_TRUE(a1 && a2);
    EXPECT_NE(a1, a2) << "a sharing limit of 1 gives each its own connection";
    CZelConnection* b1 = h.keep(get(zel, pw, 2));
    CZelConnection* b2 = h.keep(get(zel, pw, 2));
    CZelConnection* b3 = h.keep(get(zel, pw, 2));
    ASSERT_TRUE(b1 && b2 && b3);
    EXPECT_EQ(b1, b2);
    EXPECT_NE(b1, b3) << "never beyond the sharing limit";
    EXPECT_NE(b1, a1) << "another sharing limit is another key";
    if (!alicePassword.empty()) {
        CZelConnection* other = h.keep(get(alice, alicePw, 2));
        ASSERT_TRUE(other);
        EXPECT_NE(other, b3) << "another user never shares";
        EXPECT_NE(other->getConnection(nullptr, 0), b3->getConnection(nullptr, 0));
    }
    // The right user with a wrong password gets nothing, and the log never
    // shows the password.
    const std::string wrong = "wrong-" + i.password();
    ScopedFakeHandler scoped;
    EXPECT_EQ(h.keep(get(zel, COruString(wrong.c_str()), 2)), nullptr);
    bool logged = false;
    for (const FakeErrorHandler::Message& m : scoped.handler.messages) {
        logged = logged || m.key == "msgCNCTFAIL";
        EXPECT_EQ(m.text.find(wrong), std::string::npos) << m.text;
        EXPECT_EQ(m.firstText.find(wrong), std::string::npos) << m.firstText;
        EXPECT_EQ(m.text.find(i.password()), std::string::npos) << m.text;
    }
    EXPECT_TRUE(logged);
}

// Connecting to an instance nobody serves: the first connection retries
// until its connect timeout has passed and fails once; within the check
// interval the pool's marker makes one more attempt only; a check interval
// of 0 drops the marker, and the next connection retries again. Attempts
// are counted by their log lines.
TEST(CZelConnectDispenser, AFailedConnectionIsRetriedOnlyAsTheIntervalsAllow) {
    const COruString server("localhost"), db(""), pw("none");
    const std::string unused = "port:" + std::to_string(1 + (getpid() % 20000) + 40000);
    const COruString nobody(unused.c_str());
    auto attempts = [&](const char* user, int checkInterval) {
        ScopedFakeHandler scoped;
        CZelConnection* c = g_ConnectDispenser.getConnector(server, nobody, db, COruString(user),
                                                            pw, 1, 1, checkInterval, nullptr);
        EXPECT_EQ(c, nullptr);
        int n = 0, failures = 0;
        for (const FakeErrorHandler::Message& m : scoped.handler.messages) {
            n += m.key == "msgCONNCHECKTIMERESET";
            failures += m.key == "msgCNCTFAIL";
        }
        EXPECT_EQ(failures, 1) << "the failure is logged once";
        return n;
    };
    EXPECT_GE(attempts("zel", 3600), 2) << "the first connection retries";
    EXPECT_EQ(attempts("zel", 3600), 1) << "the marker makes one attempt within the interval";
    // Markers of a connection without a check interval go at the sweep: a
    // new connection retries from the start each time.
    EXPECT_GE(attempts("alice", 0), 2);
    EXPECT_GE(attempts("alice", 0), 2);
}

// A connection lost under a workspace (its server ended) fails the search
// that meets it, with an error, and the next search connects anew.
TEST_F(ZelStreets, ALostConnectionFailsOneSearchAndTheNextReconnects) {
    TOruRef<COruQueryImpl> q(new COruQueryImpl(u"ID", u"ID <= 10", u""));
    auto count = [&](bool& valid) {
        TOruRef<IOruCursor> c(lines->search(q.get()));
        int n = 0;
        for (TOruRef<IOruRow> r(c ? c->next() : nullptr); r; r.reset(c->next()))
            ++n;
        valid = c && c->isValid();
        return n;
    };
    bool valid = false;
    EXPECT_EQ(count(valid), 10);
    EXPECT_TRUE(valid);
    ASSERT_GT(zeltest::Instance::get().killServers(), 0);
    EXPECT_EQ(count(valid), 0);
    EXPECT_FALSE(valid) << "a lost connection is a failure, not an empty result";
    EXPECT_EQ(count(valid), 10);
    EXPECT_TRUE(valid);
}
