// Storage-keyword records and lists on the client, storage-keyword files
// written and read back, and the layer-grid estimator's recommended sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "AllocWalk.h"
#include "SchemaTestConn.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zelalloc.h"
#include "zelstorage.h"

namespace {

// Boundary tests need strings of an exact length, and this builds them without long literals.
std::u16string repeat(char16_t c, size_t n) {
    return std::u16string(n, c);
}

// The parameters of a keyword as "NAME=value".
std::vector<std::string> paramsOf(const ZE_DBTUNEKEYWORD* k) {
    // Each char16_t is narrowed to one char, so this holds for ASCII text. A null value prints as
    // "NAME=", the same as an empty one, so a test that must see a null checks the pointer itself.
    std::vector<std::string> out;
    for (int i = 0; i < k->num_parameters; ++i) {
        std::u16string n(k->parameters[i].name);
        std::u16string v(k->parameters[i].value != nullptr ? k->parameters[i].value : u"");
        out.push_back(std::string(n.begin(), n.end()) + "=" + std::string(v.begin(), v.end()));
    }
    return out;
}

// Needs an open connection, since the create call returns -5 without one. The caller owns the
// record and frees it with ZE_dbtuneparameterinfo_free_list(1, &p). The checks are EXPECT because
// ASSERT returns without a value and does not compile in a function that returns one.
ZE_DBTUNEPARAM* param(const char16_t* name, const char16_t* value) {
    ZE_DBTUNEPARAM* p = nullptr;
    EXPECT_EQ(ZE_dbtuneparameterinfo_create(&p), 0);
    EXPECT_EQ(ZE_dbtuneparameterinfo_set_nameW(p, name), 0);
    // The setter refuses null with -65, so a parameter meant to have no value skips it and keeps
    // what create left there.
    if (value != nullptr) {
        EXPECT_EQ(ZE_dbtuneparameterinfo_set_valueW(p, value), 0);
    }
    return p;
}

} // namespace

// Names of 31 characters and values of 8001 are taken, one more refused;
// every refusal is its code and leaves the record as it was.
TEST(ZelStorageRecords, NamesValuesAndRefusals) {
    SchemaTestConn conn;
    ZE_DBTUNEPARAM* p = param(u"A_STORAGE", u"PCTFREE 1");
    ZE_DBTUNEKEYWORD** kw = nullptr;
    // The roles are fixed: kw[0] takes the names, kw[1] is the target of a refused add and must
    // stay empty, and kw[2] is freed with them.
    ASSERT_EQ(ZE_dbtunekeywordinfo_create_list(3, &kw), 0);
    // The longest name is 31 units, which with its terminator fills the 32 units of the buffer
    // below.
    const std::u16string n31 = repeat(u'N', 31), n32 = repeat(u'N', 32);
    const std::u16string v8001 = repeat(u'v', 8001), v8002 = repeat(u'v', 8002);
    WCHAR name[32];
    // The call is held as a function so that it runs inside the loop, under the trace that names
    // its case, and not while the table is built.
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // The cases run in order on the same p and kw[0]. Each accepted longest text comes before the
    // refusals of its kind, so the reads after the loop show that a refusal did not overwrite it:
    // name 31 is stored, then 32, empty and null are refused, and 31 must still be there. Moving
    // an accepted case to the end would hide such an overwrite.
    const Case cases[] = {
        {"param name 31", [&] { return ZE_dbtuneparameterinfo_set_nameW(p, n31.c_str()); }, 0},
        {"param name 32", [&] { return ZE_dbtuneparameterinfo_set_nameW(p, n32.c_str()); }, -66},
        {"param name empty", [&] { return ZE_dbtuneparameterinfo_set_nameW(p, u""); }, -66},
        {"param name null", [&] { return ZE_dbtuneparameterinfo_set_nameW(p, nullptr); }, -65},
        {"param null", [&] { return ZE_dbtuneparameterinfo_set_nameW(nullptr, u"X"); }, -411},
        {"value 8001", [&] { return ZE_dbtuneparameterinfo_set_valueW(p, v8001.c_str()); }, 0},
        {"value 8002", [&] { return ZE_dbtuneparameterinfo_set_valueW(p, v8002.c_str()); }, -66},
        {"value empty", [&] { return ZE_dbtuneparameterinfo_set_valueW(p, u""); }, -66},
        {"value null", [&] { return ZE_dbtuneparameterinfo_set_valueW(p, nullptr); }, -65},
        {"get value null buffer", [&] { return ZE_dbtuneparameterinfo_get_valueW(p, nullptr); },
         -65},
        {"get name null param", [&] { return ZE_dbtuneparameterinfo_get_nameW(nullptr, name); },
         -411},
        {"create null", [&] { return ZE_dbtuneparameterinfo_create(nullptr); }, -411},
        {"keyword name 31", [&] { return ZE_dbtunekeywordinfo_set_nameW(kw[0], n31.c_str()); }, 0},
        {"keyword name 32", [&] { return ZE_dbtunekeywordinfo_set_nameW(kw[0], n32.c_str()); },
         -66},
        {"keyword null", [&] { return ZE_dbtunekeywordinfo_set_nameW(nullptr, u"K"); }, -412},
        {"keyword get name null buffer",
         [&] { return ZE_dbtunekeywordinfo_get_nameW(kw[0], nullptr); }, -65},
        {"keyword list null out", [&] { return ZE_dbtunekeywordinfo_create_list(1, nullptr); },
         -412},
        {"add to null keyword", [&] { return ZE_dbtunekeywordinfo_add_parameter(nullptr, p); },
         -412},
        {"add null parameter", [&] { return ZE_dbtunekeywordinfo_add_parameter(kw[1], nullptr); },
         -411},
        {"parameters null count",
         [&] {
             // The list pointer is good here, so the code returned can come only from the missing
             // count.
             ZE_DBTUNEPARAM** l = nullptr;
             return ZE_dbtunekeywordinfo_get_parameters(kw[0], nullptr, &l);
         },
         -65},
        {"parameters null list",
         [&] {
             // With the count present, the missing list has its own code, -411 and not -65.
             LONG c = 0;
             return ZE_dbtunekeywordinfo_get_parameters(kw[0], &c, nullptr);
         },
         -411},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    // These reads come after every refusal and must return the last accepted texts.
    ASSERT_EQ(ZE_dbtuneparameterinfo_get_nameW(p, name), 0);
    EXPECT_EQ(std::u16string(name), n31);
    // 8002 units hold the longest value of 8001 and its terminator; the getter is not told the
    // size of the buffer.
    std::vector<WCHAR> value(8002, 0);
    ASSERT_EQ(ZE_dbtuneparameterinfo_get_valueW(p, value.data()), 0);
    EXPECT_EQ(std::u16string(value.data()), v8001);
    ASSERT_EQ(ZE_dbtunekeywordinfo_get_nameW(kw[0], name), 0);
    EXPECT_EQ(std::u16string(name), n31);
    // The add of a null parameter was aimed at this keyword, so a count still at 0 shows that the
    // refused add did not grow it.
    EXPECT_EQ(kw[1]->num_parameters, 0);
    // A single record is freed as a list of one through its own address, and the call sets that
    // pointer to null.
    ZE_dbtuneparameterinfo_free_list(1, &p);
    EXPECT_EQ(p, nullptr);
    ZE_dbtunekeywordinfo_free_list(3, kw);
}

// Adding a parameter of a name the keyword has (case ignored) replaces its
// value and keeps its name; a new name is appended. The copy of a keyword's
// parameters is a list of its own, also for a keyword without any.
TEST(ZelStorageRecords, ParametersAreAddedReplacedAndCopied) {
    SchemaTestConn conn;
    ZE_DBTUNEKEYWORD** kw = nullptr;
    // kw[0] takes the parameters; kw[1] stays without any for the empty copy further down.
    ASSERT_EQ(ZE_dbtunekeywordinfo_create_list(2, &kw), 0);
    ASSERT_EQ(ZE_dbtunekeywordinfo_set_nameW(kw[0], u"ROADS"), 0);
    // Four adds leave three parameters. B_STORAGE and A_STORAGE are appended, b_storage matches
    // the first and turns PCTFREE 20 into 30 under the old spelling, and GEOMETRY_STORAGE is
    // appended with no value.
    for (auto nv :
         std::vector<std::pair<const char16_t*, const char16_t*>>{{u"B_STORAGE", u"PCTFREE 20"},
                                                                  {u"A_STORAGE", u"PCTFREE 10"},
                                                                  {u"b_storage", u"PCTFREE 30"},
                                                                  {u"GEOMETRY_STORAGE", nullptr}}) {
        ZE_DBTUNEPARAM* p = param(nv.first, nv.second);
        EXPECT_EQ(ZE_dbtunekeywordinfo_add_parameter(kw[0], p), 0);
        // Freed right after the add, while the keyword is read later, so the keyword must hold
        // copies of the name and value and not this record's pointers.
        ZE_dbtuneparameterinfo_free_list(1, &p);
    }
    EXPECT_EQ(paramsOf(kw[0]),
              (std::vector<std::string>{"B_STORAGE=PCTFREE 30", "A_STORAGE=PCTFREE 10",
                                        "GEOMETRY_STORAGE="}));
    // Starting at -1 makes a count the call never wrote visible.
    LONG count = -1;
    ZE_DBTUNEPARAM** copy = nullptr;
    ASSERT_EQ(ZE_dbtunekeywordinfo_get_parameters(kw[0], &count, &copy), 0);
    ASSERT_EQ(count, 3);
    // The copy keeps the keyword's order, so index 1 is the second name added.
    EXPECT_EQ(std::u16string(copy[1]->name), u"A_STORAGE");
    EXPECT_EQ(std::u16string(copy[1]->value), u"PCTFREE 10");
    // Equal text at a different address shows that the value was copied; a shared pointer would be
    // freed twice, once with each list.
    EXPECT_NE(copy[1]->value, kw[0]->parameters[1].value);
    // Checked on the pointer because paramsOf would show a null and an empty value alike.
    EXPECT_EQ(copy[2]->value, nullptr);
    ZE_dbtuneparameterinfo_free_list(count, copy);
    // copy still holds the address of the list just freed, so the null expected below must have
    // been written by this call.
    ASSERT_EQ(ZE_dbtunekeywordinfo_get_parameters(kw[1], &count, &copy), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(copy, nullptr);

    // Every allocation failing in turn: a failed copy hands nothing out, a
    // failed add leaves the keyword as it was.
    zelWalkAllocations([&](long nth) {
        // Both outputs start with wrong values, -1 and a non-null address, so the checks for 0 and
        // null after a failure prove that the call cleared them.
        LONG n = -1;
        ZE_DBTUNEPARAM** l = reinterpret_cast<ZE_DBTUNEPARAM**>(&n);
        // Armed as the last step before the call, so that the nth allocation counted is one of the
        // call's own.
        ZesAllocFailure fail(nth);
        int rc = ZE_dbtunekeywordinfo_get_parameters(kw[0], &n, &l);
        // Read before the checks and the free, so that it speaks of the call under test alone.
        const bool fired = fail.fired();
        if (rc != 0) {
            EXPECT_EQ(rc, -13);
            EXPECT_EQ(n, 0);
            EXPECT_EQ(l, nullptr);
        } else {
            EXPECT_EQ(n, 3);
        }
        // This runs after a failure too, with count 0 and a null list, so both outcomes share one
        // way out.
        ZE_dbtuneparameterinfo_free_list(n, l);
        return ZelAllocRun{rc, fired};
    });
    // This record lives on the stack and its value points at a literal, hence the const_cast. It
    // must not go to ZE_dbtuneparameterinfo_free_list, and the add may only read it.
    ZE_DBTUNEPARAM one{};
    // sizeof counts the terminator: nine letters and the zero are 10 units, 20 bytes.
    std::memcpy(one.name, u"D_STORAGE", sizeof u"D_STORAGE");
    one.value = const_cast<WCHAR*>(u"PCTFREE 5");
    zelWalkAllocations([&](long nth) {
        ZesAllocFailure fail(nth);
        int rc = ZE_dbtunekeywordinfo_add_parameter(kw[0], &one);
        const bool fired = fail.fired();
        // D_STORAGE is a new name, so a successful add makes the fourth parameter, while a failed
        // one must leave the three from before.
        EXPECT_EQ(kw[0]->num_parameters, rc == 0 ? 4 : 3);
        // A neighbour is checked as well as the count, because growing the array may move the
        // parameters already there.
        EXPECT_EQ(paramsOf(kw[0])[1], "A_STORAGE=PCTFREE 10");
        return ZelAllocRun{rc, fired};
    });
    ZE_dbtunekeywordinfo_free_list(2, kw);
}

// A list written as a storage-keyword file reads back the same, whole and by
// keyword, with no connection open; the record calls need one.
TEST(ZelStorageRecords, FilesRoundTripWithoutAConnection) {
    ZelTestDir dir;
    const std::string path = dir.path() + "/dbtune.txt";
    // The path is widened char by char, which is right for an ASCII path.
    const std::u16string file(path.begin(), path.end());
    // Declared outside the block because the list outlives the connection it was made under: it is
    // written, compared and freed after that connection has closed.
    ZE_DBTUNEKEYWORD** kw = nullptr;
    {
        // The inner scope ends the connection before the file calls below.
        SchemaTestConn conn;
        ASSERT_EQ(ZE_dbtunekeywordinfo_create_list(2, &kw), 0);
        ASSERT_EQ(ZE_dbtunekeywordinfo_set_nameW(kw[0], u"DEFAULTS"), 0);
        ASSERT_EQ(ZE_dbtunekeywordinfo_set_nameW(kw[1], u"ROADS"), 0);
        // p is the loop's own copy of each pointer, so the null that the free writes reaches
        // nothing but that copy.
        for (auto* p : {param(u"A_STORAGE", u"PCTFREE 10"), param(u"GRID_SIZE", u"1000")}) {
            EXPECT_EQ(ZE_dbtunekeywordinfo_add_parameter(kw[0], p), 0);
            ZE_dbtuneparameterinfo_free_list(1, &p);
        }
        ZE_DBTUNEPARAM* p = param(u"B_STORAGE", u"PCTFREE 30");
        EXPECT_EQ(ZE_dbtunekeywordinfo_add_parameter(kw[1], p), 0);
        ZE_dbtuneparameterinfo_free_list(1, &p);
    }
    // The -5 proves that the connection is gone, so the file calls that follow really run without
    // one.
    ZE_DBTUNEPARAM* none = nullptr;
    EXPECT_EQ(ZE_dbtuneparameterinfo_create(&none), -5);
    // The writer gets the address of the first record and a count, not the pointer list, so it
    // reaches ROADS by stepping on from kw[0]. That relies on create_list laying the records side
    // by side.
    ASSERT_EQ(ZE_dbtuneinfo_write_fileW(2, kw[0], file.c_str()), 0);
    EXPECT_EQ(ZE_dbtuneinfo_write_fileW(2, nullptr, file.c_str()), -412);
    EXPECT_EQ(ZE_dbtuneinfo_write_fileW(2, kw[0], nullptr), -65);

    LONG n = -1;
    ZE_DBTUNEKEYWORD** back = nullptr;
    // A null keyword name asks for the whole file.
    ASSERT_EQ(ZE_dbtuneinfo_read_fileW(file.c_str(), nullptr, &n, &back), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::u16string(back[0]->name), u"DEFAULTS");
    // The comparison is with the list still in memory, so it covers names, values and their order
    // together.
    EXPECT_EQ(paramsOf(back[0]), paramsOf(kw[0]));
    EXPECT_EQ(paramsOf(back[1]), paramsOf(kw[1]));
    ZE_dbtunekeywordinfo_free_list(n, back);
    // The lower-case name finds ROADS, so the match ignores case, and DEFAULTS is left out.
    ASSERT_EQ(ZE_dbtuneinfo_read_fileW(file.c_str(), u"roads", &n, &back), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(paramsOf(back[0]), (std::vector<std::string>{"B_STORAGE=PCTFREE 30"}));
    ZE_dbtunekeywordinfo_free_list(n, back);
    // The two missing outputs have different codes: the list gives -412, the count -65.
    EXPECT_EQ(ZE_dbtuneinfo_read_fileW(file.c_str(), nullptr, &n, nullptr), -412);
    EXPECT_EQ(ZE_dbtuneinfo_read_fileW(file.c_str(), nullptr, nullptr, &back), -65);
    // A file that cannot be opened has its own code and leaves the count at 0, so a loop over the
    // count does nothing.
    EXPECT_EQ(ZE_dbtuneinfo_read_fileW(u"/nonexistent/dbtune.txt", nullptr, &n, &back), -287);
    EXPECT_EQ(n, 0);
    ZE_dbtunekeywordinfo_free_list(2, kw);
}

// ---- Layer grids ------------------------------------------------------------------

namespace {

// One row of the histogram table: the envelopes to apply and the three sizes expected. An expected
// 0 means that no grid is recommended at that level.
struct GridCase {
    const char* what;
    LFLOAT xy_units;
    std::vector<std::pair<LFLOAT, int>> sizes; // envelope size, how many
    bool two_to_ten;                           // and one each of sizes 2 to 10
    LFLOAT size1, size2, size3;
};

// sizes is taken by value because the loop below appends to it; the rows of the table stay as they
// are.
void applySquares(ZE_LAYERGRID g, std::vector<std::pair<LFLOAT, int>> sizes, bool two_to_ten) {
    for (int size = 2; two_to_ten && size <= 10; ++size)
        sizes.push_back({size, 1});
    for (const auto& s : sizes)
        for (int i = 0; i < s.second; ++i) {
            // The envelope is twice as wide as high: size 100 gives 10, 20, 110, 70, which is 100
            // by 50. The size that counts is therefore the longer side.
            const ZE_ENVELOPE e{10, 20, 10 + s.first, 20 + s.first / 2};
            // ASSERT in this helper returns from the helper alone; the calling test goes on to ask
            // for the sizes.
            ASSERT_EQ(ZE_layergrid_apply_envelope(g, &e), 0);
        }
}

} // namespace

// The recommended sizes of known histograms: none, points only, a spread of
// small envelopes, one very large, a bulk with a few large ones, and sizes
// tiny in system units raised to their minimums.
TEST(ZelLayerGrid, RecommendedSizesOfKnownHistograms) {
    // Read the rows in pairs. Ten sizes of one each give a single grid of 10, the largest, and one
    // envelope of 1000 more lifts it to 1000. A bulk of 1000 small ones with a single 100 gives
    // two grids, 2 and 34; 100000 with ten of 1000 give three, 2, 26 and 338. That last histogram
    // at 1 unit instead of 1000 gives 256, 768 and 2304, each three times the one before.
    const GridCase cases[] = {
        {"nothing applied", 1000, {}, false, 0, 0, 0},
        {"points, units 1000", 1000, {{0, 5}}, false, 1, 0, 0},
        {"points, units 3", 3, {{0, 5}}, false, 340, 0, 0},
        {"sizes 1 to 10", 1000, {{1, 1}}, true, 10, 0, 0},
        {"sizes 1 to 10 and 1000", 1000, {{1, 1}, {1000, 1}}, true, 1000, 0, 0},
        {"bulk of 1 with one of 100", 1000, {{1, 1000}, {100, 1}}, true, 2, 34, 0},
        {"bulk of 1 with ten of 1000", 1000, {{1, 100000}, {1000, 10}}, true, 2, 26, 338},
        {"fewer than ten bins", 1000, {{3, 4}, {7, 2}}, false, 7, 0, 0},
        {"one size, rounded up", 1000, {{9.974, 3}}, false, 10, 0, 0},
        {"tiny sizes raised", 1, {{1, 100000}, {1000, 10}}, true, 256, 768, 2304},
    };
    for (const GridCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A new grid for each row, since the histogram gathers in the handle and would carry over
        // into the next case.
        ZE_LAYERGRID g = nullptr;
        ASSERT_EQ(ZE_layergrid_create(&g, k.xy_units), 0);
        applySquares(g, k.sizes, k.two_to_ten);
        // Most rows expect some sizes of 0, so the start value is -1 to tell a written 0 from an
        // output left alone.
        LFLOAT s1 = -1, s2 = -1, s3 = -1;
        ASSERT_EQ(ZE_layergrid_get_grid_sizes(g, &s1, &s2, &s3), 0);
        // The tolerance grows with the expected size, and the 1 added keeps it above zero when 0
        // is expected: 1e-9 at 0, about 2.3e-6 at 2304.
        EXPECT_NEAR(s1, k.size1, 1e-9 * (k.size1 + 1));
        EXPECT_NEAR(s2, k.size2, 1e-9 * (k.size2 + 1));
        EXPECT_NEAR(s3, k.size3, 1e-9 * (k.size3 + 1));
        // Asking again analyses the same histogram to the same sizes.
        LFLOAT again[3];
        ASSERT_EQ(ZE_layergrid_get_grid_sizes(g, &again[0], &again[1], &again[2]), 0);
        EXPECT_EQ(again[0], s1);
        ZE_layergrid_free(g);
    }
}

// The same envelope twice is one bin; shapes count by their extent; the
// handle and pointer checks give their codes; growth failing leaves the
// grid usable with what it had.
TEST(ZelLayerGrid, BinsShapesAndRefusals) {
    ZE_LAYERGRID g = nullptr;
    ASSERT_EQ(ZE_layergrid_create(&g, 1000), 0);
    // 4 wide and 2 high, so its size is 4.
    const ZE_ENVELOPE e{0, 0, 4, 2};
    ASSERT_EQ(ZE_layergrid_apply_envelope(g, &e), 0);
    ASSERT_EQ(ZE_layergrid_apply_envelope(g, &e), 0);
    // The minimums lie above the maximums. The call still accepts it, and the recommended size
    // stays 4.
    const ZE_ENVELOPE inside_out{5, 5, 1, 1};
    ASSERT_EQ(ZE_layergrid_apply_envelope(g, &inside_out), 0);
    LFLOAT s1 = 0, s2 = 0, s3 = 0;
    ASSERT_EQ(ZE_layergrid_get_grid_sizes(g, &s1, &s2, &s3), 0);
    EXPECT_NEAR(s1, 4, 1e-9); // one bin: the largest size

    // Real storage of several LFLOATs, so a handle check that reads through the pointer stays
    // inside the array. The bytes after the text are zero.
    char bogus[sizeof(LFLOAT) * 16] = "XyZ";
    auto* notGrid = reinterpret_cast<ZE_LAYERGRID>(bogus);
    struct Case {
        const char* what;
        std::function<int()> call;
        int code;
    };
    // The shape case passes a bad handle and a null shape together and expects -440, so the handle
    // is checked before the other argument. g keeps its histogram through these refusals and is
    // used again below.
    const Case cases[] = {
        {"create null", [&] { return ZE_layergrid_create(nullptr, 1000); }, -65},
        {"apply to null", [&] { return ZE_layergrid_apply_envelope(nullptr, &e); }, -440},
        {"apply to not a grid", [&] { return ZE_layergrid_apply_envelope(notGrid, &e); }, -440},
        {"apply null envelope", [&] { return ZE_layergrid_apply_envelope(g, nullptr); }, -65},
        {"shape to not a grid", [&] { return ZE_layergrid_apply_shape(notGrid, nullptr); }, -440},
        {"sizes of not a grid", [&] { return ZE_layergrid_get_grid_sizes(notGrid, &s1, &s2, &s3); },
         -440},
        {"sizes null output", [&] { return ZE_layergrid_get_grid_sizes(g, &s1, nullptr, &s3); },
         -65},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(k.call(), k.code);
    }
    // bogus is an array on the stack, so the call has to recognise that this is no grid and leave
    // it alone; releasing it would corrupt the heap.
    ZE_layergrid_free(notGrid); // ignored

    zelWalkAllocations([&](long nth) {
        // 500 is a size the histogram does not have yet, so applying it needs a new bin and can
        // reach the allocator.
        const ZE_ENVELOPE big{0, 0, 500, 1};
        ZesAllocFailure fail(nth);
        int rc = ZE_layergrid_apply_envelope(g, &big);
        const bool fired = fail.fired();
        EXPECT_TRUE(rc == 0 || rc == -999) << rc;
        return ZelAllocRun{rc, fired};
    });
    // The grid still answers after the failed attempts, and 500 as the largest size shows that one
    // apply got through in the end.
    ASSERT_EQ(ZE_layergrid_get_grid_sizes(g, &s1, &s2, &s3), 0);
    EXPECT_NEAR(s1, 500, 1e-9);
    ZE_layergrid_free(g);
}

// A traced estimator: the new handle by address only, the sizes' addresses
// before the call and their values after it; a null handle pointer gives no
// handle line and its code.
TEST(ZelLayerGrid, CallsAreTraced) {
    ZelTestDir dir;
    // Turned on before the first grid call, so that the create is call 0 in the file. The name
    // given is a stem; the trace is read back from grid.001.
    ASSERT_EQ(ZE_trace_on((dir.path() + "/grid").c_str(), "CV"), 0);
    ZE_LAYERGRID g = nullptr;
    ASSERT_EQ(ZE_layergrid_create(&g, 1000), 0);
    EXPECT_EQ(ZE_layergrid_create(nullptr, 1000), -65);
    const ZE_ENVELOPE e{0, 0, 2.5, 1};
    ASSERT_EQ(ZE_layergrid_apply_envelope(g, &e), 0);
    LFLOAT s1 = 0, s2 = 0, s3 = 0;
    ASSERT_EQ(ZE_layergrid_get_grid_sizes(g, &s1, &s2, &s3), 0);
    ZE_layergrid_free(g);
    // Turned off after the free, which must still be in the trace, and before the file is read.
    ZE_trace_off();
    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/grid.001"));
    // Five calls in order: create, refused create, apply, sizes, free. ASSERT, because the indexes
    // below rely on the count.
    ASSERT_EQ(calls.size(), 5u);
    auto line = [](const char* word, const std::string& rest) { return ztLine(word, rest); };
    // Addresses change from run to run, so the expected text has ADDR for them and spells out just
    // the values.
    EXPECT_EQ(calls[0].lines, line("Input Address:", "ZE_LAYERGRID layergrid ADDR") +
                                  line("Input Value:", "LFLOAT xyunits 1000.00000") +
                                  line("Output Address:", "ZE_LAYERGRID *layergrid ADDR") +
                                  "Return:                 0 \n");
    EXPECT_EQ(calls[1].lines, line("Input Address:", "ZE_LAYERGRID layergrid NULL") +
                                  line("Input Value:", "LFLOAT xyunits 1000.00000") +
                                  "Return:                 -65 \n");
    // The envelope is 2.5 wide and 1 high, so the first size is 2.5, printed with five decimals,
    // and the other two are 0.
    EXPECT_EQ(calls[3].lines, line("Input Address:", "ZE_LAYERGRID layergrid ADDR") +
                                  line("Input Address:", "LFLOAT grid_size ADDR") +
                                  line("Input Address:", "LFLOAT grid_size2 ADDR") +
                                  line("Input Address:", "LFLOAT grid_size3 ADDR") +
                                  line("Output Value:", "LFLOAT grid_size 2.50000") +
                                  line("Output Value:", "LFLOAT grid_size2 0.00000") +
                                  line("Output Value:", "LFLOAT grid_size3 0.00000") +
                                  "Return:                 0 \n");
    // The free has no code to report, so its trace must have no return line.
    EXPECT_EQ(calls[4].name, "ZE_layergrid_free");
    EXPECT_EQ(calls[4].lines.find("Return:"), std::string::npos);
}
