// Address locators from the client through the listener and the server:
// made, read, listed, altered and deleted, linked to a registered table,
// checked against the instance's LOCATORS and METADATA rows; the refusals,
// the call trace and the named-property functions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "ZelClientEnv.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zel_data.h"
#include "zeldataapi.h"
#include "zelschemaapi.h"

namespace cllocator {

using zelclient::raw;
using zelclient::rows;

// A null pointer gives an empty string, so unset fields can be printed. Each UTF-16 unit is cut
// down to one char, which keeps ASCII text intact but would garble other characters.
std::string text(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

// A description's fields and properties as one line.
std::string describe(ZE_LOCATORINFO l) {
    // Tests compare this line whole, so its layout is fixed: a locator without properties ends at
    // the last bar, as in "cl_loc_b|ZEL|Address|0|streets|".
    std::string out = text(l->name) + "|" + text(l->owner) + "|" + text(l->category) + "|" +
                      std::to_string(l->type) + "|" + text(l->description) + "|";
    // Names and values are parallel arrays. Printing them in array order makes each comparison
    // check the order of the properties too, and a property with two values appears twice.
    for (LONG i = 0; i < l->num_properties; ++i)
        out += " " + text(l->properties[i]) + "=" + text(l->values[i]);
    return out;
}

// Fixture that holds the client connection and removes the tests' table, locators and metadata
// rows before and after each test, so that a run that broke off cannot disturb the next.
class ClLocator : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so the outcome
        // must be tested here. Leaving now keeps c null, which tells TearDown that there is
        // nothing to remove.
        if (HasFatalFailure() || IsSkipped())
            return;
        c = c_;
        clean();
    }
    // GoogleTest calls TearDown even when SetUp failed or skipped, hence the null check. The
    // removal needs the connection, so it runs before the base class has its turn.
    void TearDown() override {
        if (c != nullptr)
            clean();
        ClStreamFixture::TearDown();
    }
    void clean() {
        // The result is ignored because just one test makes this table; elsewhere there is nothing
        // to delete.
        ZE_table_deleteW(c, u"cl_loc_t");
        // Metadata rows are matched by exact name, unlike the pattern used for locators below. A
        // test that gives properties to a locator with a new name must add that name here.
        // 'CL_LOC_T' is the upper-case form under which the table's links are stored.
        raw("DELETE FROM zel.metadata WHERE object_name IN ('cl_loc_a', 'cl_loc_b', 'cl_loc_c', "
            "'CL_LOC_T')");
        raw("DELETE FROM zel.locators WHERE name LIKE 'cl_loc%'");
    }
    // A new description with its fields and properties.
    ZE_LOCATORINFO make(const char16_t* name, LONG type,
                        std::vector<std::pair<std::u16string, std::u16string>> props = {}) {
        // The caller owns the record and must free it with ZE_locatorinfo_free. The checks are
        // EXPECT because ASSERT cannot be used in a function that returns a value.
        ZE_LOCATORINFO l = nullptr;
        EXPECT_EQ(ZE_locatorinfo_create(&l), 0);
        EXPECT_EQ(ZE_locatorinfo_set_nameW(l, name), 0);
        EXPECT_EQ(ZE_locatorinfo_set_categoryW(l, u"Address"), 0);
        EXPECT_EQ(ZE_locatorinfo_set_descriptionW(l, u"streets"), 0);
        EXPECT_EQ(ZE_locatorinfo_set_type(l, type), 0);
        std::vector<WCHAR*> n, v;
        // The loop takes references because n and v keep pointers into these strings. A copy per
        // round would leave them dangling before the call below; props itself lives until make
        // returns.
        for (auto& p : props) {
            n.push_back(const_cast<WCHAR*>(p.first.c_str()));
            v.push_back(const_cast<WCHAR*>(p.second.c_str()));
        }
        // Without properties this passes a count of 0, which the call must accept with code 0.
        EXPECT_EQ(
            ZE_locatorinfo_set_property_valuesW(l, static_cast<LONG>(n.size()), n.data(), v.data()),
            0);
        return l;
    }
    // Sorted by name so that whole lists can be compared. The coalesce matters because joining a
    // null description with || would turn the entire row into null.
    static std::vector<std::string> catalogue() {
        return rows("SELECT name || '|' || owner || '|' || category || '|' || type || '|' || "
                    "coalesce(description, '') FROM zel.locators WHERE name LIKE 'cl_loc%' "
                    "ORDER BY name");
    }
    // Object type 2 selects the rows of locators; the links of a table are stored under type 1.
    // Sorting by record_id gives the order in which the rows were numbered. The name is pasted
    // into the SQL, so pass plain literals.
    static std::vector<std::string> properties(const char* name) {
        return rows(std::string("SELECT property || '=' || coalesce(prop_value, '') FROM "
                                "zel.metadata WHERE object_type = 2 AND object_name = '") +
                    name + "' ORDER BY record_id");
    }
    ZE_CONNECTION c = nullptr;
};

// A locator made is one LOCATORS row and one METADATA row per property;
// it reads back by name, by owner and name and by id with its properties in
// order; a list by example finds it beside another; an alteration replaces
// its properties; a delete removes it and its rows.
TEST_F(ClLocator, ALocatorIsMadeDescribedListedAlteredAndDeleted) {
    // The property zone has an empty value on purpose: it must still get its own row and read back
    // as "zone=".
    ZE_LOCATORINFO a = make(u"cl_loc_a", 0, {{u"street", u"NAME"}, {u"zone", u""}});
    ASSERT_EQ(ZE_locator_create(c, a), 0);
    ZE_LOCATORINFO b = make(u"cl_loc_b", 0);
    ASSERT_EQ(ZE_locator_create(c, b), 0);
    // The descriptions named no owner; the rows show ZEL, filled in on creation.
    EXPECT_EQ(catalogue(), (std::vector<std::string>{"cl_loc_a|ZEL|Address|0|streets",
                                                     "cl_loc_b|ZEL|Address|0|streets"}));
    EXPECT_EQ(properties("cl_loc_a"), (std::vector<std::string>{"street=NAME", "zone="}));

    ZE_LOCATORINFO got = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&got), 0);
    const std::string want = "cl_loc_a|ZEL|Address|0|streets| street=NAME zone=";
    ASSERT_EQ(ZE_locator_get_infoW(c, u"cl_loc_a", got), 0);
    EXPECT_EQ(describe(got), want);
    // The id is taken from the table itself, as text, to check the one the client reports. It is
    // needed again for the alteration further down.
    const std::string id = rows("SELECT locator_id FROM zel.locators WHERE name = 'cl_loc_a'")[0];
    EXPECT_EQ(std::to_string(got->locator_id), id);
    ASSERT_EQ(ZE_locator_get_infoW(c, u"zel.cl_loc_a", got), 0);
    EXPECT_EQ(describe(got), want);
    ASSERT_EQ(ZE_locator_get_info_by_id(c, got->locator_id, got), 0);
    EXPECT_EQ(describe(got), want);
    // The same record is filled again, now from a locator without properties, so street and zone
    // from the earlier reads must be gone.
    ASSERT_EQ(ZE_locator_get_info(c, "cl_loc_b", got), 0);
    EXPECT_EQ(describe(got), "cl_loc_b|ZEL|Address|0|streets|");

    // Listed by example: the where clause selects, the list holds both
    // records with their own properties.
    ZE_LOCATORINFO* list = nullptr;
    // Starts at -1 so that a call which forgets to set the count cannot pass.
    LONG count = -1;
    ASSERT_EQ(ZE_locator_get_info_listW(c, u"name LIKE 'cl_loc%'", &list, &count), 0);
    ASSERT_EQ(count, 2);
    // cl_loc_a comes first by name as well as by creation, so this check fixes the order of the
    // list without telling which of the two decides it.
    EXPECT_EQ(describe(list[0]), want);
    EXPECT_EQ(describe(list[1]), "cl_loc_b|ZEL|Address|0|streets|");
    ZE_locator_free_info_list(count, list);
    // A clause that matches nothing is a success with count 0, whereas a read by a missing name
    // answers -275.
    ASSERT_EQ(ZE_locator_get_info_list(c, "name = 'cl_loc_none'", &list, &count), 0);
    EXPECT_EQ(count, 0);

    // Altered: new description, the property zone replaced by two values.
    ASSERT_EQ(ZE_locatorinfo_set_descriptionW(a, u"renamed roads"), 0);
    // An alteration finds its row by id, so the id read from the table is put into the description
    // that was built by hand.
    a->locator_id = std::stoi(id);
    WCHAR* zones[] = {const_cast<WCHAR*>(u"north"), const_cast<WCHAR*>(u"south")};
    // "ZONE" matches the stored "zone" regardless of case, and the new spelling wins: "zone="
    // gives way to "ZONE=north" and "ZONE=south", one metadata row per value.
    ASSERT_EQ(ZE_locatorinfo_set_propertyW(a, u"ZONE", 2, zones), 0);
    ASSERT_EQ(ZE_locator_alter(c, a), 0);
    EXPECT_EQ(catalogue()[0], "cl_loc_a|ZEL|Address|0|renamed roads");
    EXPECT_EQ(properties("cl_loc_a"),
              (std::vector<std::string>{"street=NAME", "ZONE=north", "ZONE=south"}));

    ASSERT_EQ(ZE_locator_deleteW(c, u"cl_loc_a"), 0);
    EXPECT_EQ(catalogue(), (std::vector<std::string>{"cl_loc_b|ZEL|Address|0|streets"}));
    EXPECT_TRUE(properties("cl_loc_a").empty());
    ZE_LOCATORINFO gone = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&gone), 0);
    EXPECT_EQ(ZE_locator_get_infoW(c, u"cl_loc_a", gone), -275);
    EXPECT_EQ(ZE_locator_delete(c, "cl_loc_b"), 0);
    EXPECT_TRUE(catalogue().empty());
    ZE_locatorinfo_free(gone);
    ZE_locatorinfo_free(got);
    ZE_locatorinfo_free(a);
    ZE_locatorinfo_free(b);
}

// Refused requests answer their codes and leave the catalogue as it was;
// the connection goes on in step after each.
TEST_F(ClLocator, RefusedRequestsLeaveTheCatalogueAsItWas) {
    ZE_LOCATORINFO a = make(u"cl_loc_a", 0, {{u"street", u"NAME"}});
    ASSERT_EQ(ZE_locator_create(c, a), 0);
    // One row, cl_loc_a. Each refusal below is compared with this snapshot.
    const std::vector<std::string> before = catalogue();
    ZE_LOCATORINFO fresh = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&fresh), 0);
    // Despite the variable's name this record is called cl_loc_c; it serves the refused renaming
    // and the alteration of a missing id.
    ZE_LOCATORINFO nameless = make(u"cl_loc_c", 0);
    ZE_LOCATORINFO typed = make(u"cl_loc_c", 2);
    ZE_LOCATORINFO out = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&out), 0);
    ZE_LOCATORINFO* list = nullptr;
    LONG count = 0;
    struct Case {
        const char* what;
        // Calls are stored and run one at a time in the loop, so the catalogue and the connection
        // can be checked after each. Their order matters: the first case needs fresh without a
        // name, and the second gives it one.
        std::function<int()> call;
        int code;
    } cases[] = {
        {"create without a name", [&] { return ZE_locator_create(c, fresh); }, -274},
        {"create without a category",
         [&] {
             // With a name set, the refusal moves on from -274 to the missing category, -273.
             ZE_locatorinfo_set_nameW(fresh, u"cl_loc_c");
             return ZE_locator_create(c, fresh);
         },
         -273},
        {"a name taken", [&] { return ZE_locator_create(c, a); }, -276},
        {"a type the server cannot build", [&] { return ZE_locator_create(c, typed); }, -271},
        {"a name with a full stop", [&] { return ZE_locatorinfo_set_nameW(nameless, u"a.b"); },
         -274},
        {"a name of blanks", [&] { return ZE_locator_get_infoW(c, u"     ", out); }, -275},
        {"a missing locator", [&] { return ZE_locator_get_infoW(c, u"cl_loc_none", out); }, -275},
        {"a missing id", [&] { return ZE_locator_get_info_by_id(c, 987654, out); }, -275},
        {"a delete of a missing locator", [&] { return ZE_locator_deleteW(c, u"cl_loc_x"); }, -275},
        {"an alter of a missing id",
         [&] {
             // No row has this id. The name cl_loc_c does not help, as the lookup goes by id.
             nameless->locator_id = 987654;
             return ZE_locator_alter(c, nameless);
         },
         -275},
        {"a where clause that is not one condition",
         [&] {
             // The text closes a bracket early and appends a second statement. It must be refused
             // as a whole, and the catalogue query that follows would fail if the table had gone.
             return ZE_locator_get_info_listW(c, u"1=1) OR (1=1; DROP TABLE zel.locators --", &list,
                                              &count);
         },
         -42},
        {"a record that was freed", [&] { return ZE_locator_get_info_by_id(c, 1, nullptr); }, -270},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.call(), k.code) << k.what;
        EXPECT_EQ(catalogue(), before) << k.what;
        // A good read after each refusal shows that request and reply are still in step; bytes
        // left over from the refused call would upset this one.
        EXPECT_EQ(ZE_locator_get_infoW(c, u"cl_loc_a", out), 0) << k.what;
    }
    // The snapshot does not cover properties, so they are checked separately.
    EXPECT_EQ(properties("cl_loc_a"), std::vector<std::string>{"street=NAME"});
    for (ZE_LOCATORINFO l : {a, fresh, nameless, typed, out})
        ZE_locatorinfo_free(l);
}

// Another user may read the owner's locator but neither alter nor delete
// it (-25); the locator stays as it was.
TEST_F(ClLocator, AnotherUsersLocatorIsReadButNotChanged) {
    ZE_LOCATORINFO a = make(u"cl_loc_a", 0, {{u"street", u"NAME"}});
    ASSERT_EQ(ZE_locator_create(c, a), 0);
    zelclient::AnotherUser other("cl_loc_u");
    ASSERT_TRUE(other.ok);
    zelclient::Connected o = zelclient::connectThrough(*listener_, zelclient::Road::Tcp,
                                                       other.user().c_str(), other.secret());
    // A failed connection is reported by the EXPECT after this block instead of ending the test
    // here, so that the other user is still removed.
    if (o.rc == 0) {
        ZE_LOCATORINFO seen = nullptr;
        ASSERT_EQ(ZE_locatorinfo_create(&seen), 0);
        EXPECT_EQ(ZE_locator_get_infoW(o.c, u"zel.cl_loc_a", seen), 0);
        EXPECT_EQ(describe(seen), "cl_loc_a|ZEL|Address|0|streets| street=NAME");
        ASSERT_EQ(ZE_locatorinfo_set_descriptionW(seen, u"taken over"), 0);
        // The read above filled in the locator's id, so the alteration finds its row and is
        // refused for its user, not as missing (-275).
        EXPECT_EQ(ZE_locator_alter(o.c, seen), -25);
        EXPECT_EQ(ZE_locator_deleteW(o.c, u"zel.cl_loc_a"), -25);
        ZE_locatorinfo_free(seen);
        ZE_connection_free(o.c);
    }
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(catalogue(), std::vector<std::string>{"cl_loc_a|ZEL|Address|0|streets"});
    other.remove();
    ZE_locatorinfo_free(a);
}

// The locators of a registered table: a stored one linked by id and a new
// one made by the link; listed as full records; the table's locator flag
// set while a link is left; a locator removed loses its links.
TEST_F(ClLocator, ATablesLocatorsAreLinkedListedAndUnlinked) {
    const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
    ASSERT_EQ(ZE_table_createW(c, u"cl_loc_t", 1, defs, nullptr), 0);
    // Reads bit 256 of the table's flags from the registry; the comparison comes back as the text
    // "t" or "f".
    auto flag = [] {
        return rows(
            "SELECT (object_flags::integer & 256) <> 0 FROM zel.table_registry WHERE table_name "
            "= 'CL_LOC_T'");
    };
    ZE_LOCATORINFO a = make(u"cl_loc_a", 0, {{u"street", u"NAME"}});
    ASSERT_EQ(ZE_locator_create(c, a), 0);
    ZE_LOCATORINFO stored = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&stored), 0);
    // Read back from the server so that the record carries its locator_id, by which the existing
    // locator is linked.
    ASSERT_EQ(ZE_locator_get_infoW(c, u"cl_loc_a", stored), 0);
    ZE_LOCATORINFO* list = nullptr;
    LONG count = -1;
    // A registered table without locators answers -272, not an empty list. Unlinking a locator
    // that exists but is not linked gives the same code.
    EXPECT_EQ(ZE_table_get_locator_listW(c, u"cl_loc_t", &list, &count), -272);
    EXPECT_EQ(ZE_table_delete_locatorW(c, u"cl_loc_t", u"cl_loc_a"), -272);

    ASSERT_EQ(ZE_table_add_locatorW(c, u"cl_loc_t", stored), 0);
    ZE_LOCATORINFO made = make(u"cl_loc_b", 0);
    // This description has never been stored, so adding it must create the locator as well as the
    // link.
    ASSERT_EQ(ZE_table_add_locator(c, "cl_loc_t", made), 0);
    EXPECT_EQ(flag(), std::vector<std::string>{"t"});
    // Each link is one metadata row of object type 1 under the table's upper-case name, so two
    // locators give 2.
    EXPECT_EQ(rows("SELECT count(*) FROM zel.metadata WHERE object_type = 1 AND object_name = "
                   "'CL_LOC_T' AND class_name = 'ZEL internal' AND property = 'Locator ID'"),
              std::vector<std::string>{"2"});

    // Wide and narrow lists: the same records.
    for (bool narrow : {false, true}) {
        ASSERT_EQ(narrow ? ZE_table_get_locator_list(c, "cl_loc_t", &list, &count)
                         : ZE_table_get_locator_listW(c, u"cl_loc_t", &list, &count),
                  0);
        ASSERT_EQ(count, 2);
        EXPECT_EQ(describe(list[0]), "cl_loc_a|ZEL|Address|0|streets| street=NAME");
        EXPECT_EQ(describe(list[1]), "cl_loc_b|ZEL|Address|0|streets|");
        // Freed in each round, since the next call overwrites the pointer.
        ZE_table_free_locator_list(count, list);
    }

    ASSERT_EQ(ZE_table_delete_locatorW(c, u"cl_loc_t", u"cl_loc_a"), 0);
    // One link, to cl_loc_b, is left, so the flag must stay set.
    EXPECT_EQ(flag(), std::vector<std::string>{"t"});
    EXPECT_EQ(ZE_table_delete_locator(c, "cl_loc_t", "cl_loc_a"), -272);
    // The last link goes with its locator: the flag is cleared.
    ASSERT_EQ(ZE_locator_deleteW(c, u"cl_loc_b"), 0);
    EXPECT_EQ(flag(), std::vector<std::string>{"f"});
    EXPECT_EQ(rows("SELECT count(*) FROM zel.metadata WHERE object_type = 1 AND object_name = "
                   "'CL_LOC_T'"),
              std::vector<std::string>{"0"});
    // Here the locator is valid and the table is the one missing, hence -220 rather than a locator
    // code.
    EXPECT_EQ(ZE_table_add_locatorW(c, u"cl_loc_none", stored), -220);
    for (ZE_LOCATORINFO l : {a, stored, made})
        ZE_locatorinfo_free(l);
}

// Named properties: set replaces a property's values and moves it last,
// names compared without case; the single-value getter refuses several;
// traced, one set shows as the list calls it makes.
TEST_F(ClLocator, NamedPropertiesAndTheirTrace) {
    // Built before tracing starts, so the calls in make do not show up in the trace.
    ZE_LOCATORINFO l = make(u"cl_loc_a", 0, {{u"a", u"x"}, {u"B", u"y"}});
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/loc").c_str(), "CV"), 0);
    WCHAR* st[] = {const_cast<WCHAR*>(u"s"), const_cast<WCHAR*>(u"t")};
    ASSERT_EQ(ZE_locatorinfo_set_propertyW(l, u"A", 2, st), 0);
    // Tracing ends before the file is read, so the trace covers the one set call alone.
    EXPECT_EQ(ZE_trace_off(), 0);
    // The owner is empty because this description was never sent to a server. "A" replaced "a" and
    // moved behind B.
    EXPECT_EQ(describe(l), "cl_loc_a||Address|0|streets| B=y A=s A=t");
    std::vector<std::string> names;
    for (const ZtCall& k : ztCalls(ztFile(dir.path() + "/loc.001")))
        names.push_back(k.name);
    // The set is done by reading all the pairs, writing the whole changed list back and freeing
    // the copy, which is why three calls appear and the set's own name does not.
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_locatorinfo_get_property_values",
                                               "ZE_locatorinfo_set_property_values",
                                               "ZE_locatorinfo_free_property_values"}));

    LONG count = -1;
    WCHAR** values = nullptr;
    ASSERT_EQ(ZE_locatorinfo_get_property_valueW(l, u"b", &count, &values), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(text(values[0]), "y");
    ZE_locatorinfo_free_property_valueW(count, values);
    // An unknown property is a success with count 0, not an error.
    ASSERT_EQ(ZE_locatorinfo_get_property_valueW(l, u"Z", &count, &values), 0);
    EXPECT_EQ(count, 0);
    WCHAR one[256];
    // The property a now has the two values s and t, so a getter with room for one must refuse.
    EXPECT_EQ(ZE_locatorinfo_get_single_property_valueW(l, u"a", one), -368);
    // Setting zero values is refused and does not act as a way to delete the property; the next
    // line shows the list unchanged.
    EXPECT_EQ(ZE_locatorinfo_set_propertyW(l, u"a", 0, st), -66);
    EXPECT_EQ(describe(l), "cl_loc_a||Address|0|streets| B=y A=s A=t");

    // The narrow forms: the same list; a value of 255 characters read
    // through the single getter keeps 254.
    const std::string full(255, 'v');
    ASSERT_EQ(ZE_locatorinfo_set_single_property(l, "b", full.c_str()), 0);
    char narrow[256];
    ASSERT_EQ(ZE_locatorinfo_get_single_property_value(l, "B", narrow), 0);
    // The value is shortened on reading, not on storing: the last comparison of this test finds
    // all 255 characters.
    EXPECT_EQ(std::string(narrow), full.substr(0, 254));
    CHAR** got = nullptr;
    ASSERT_EQ(ZE_locatorinfo_get_property_value(l, "a", &count, &got), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::string(got[0]) + std::string(got[1]), "st");
    ZE_locatorinfo_free_property_value(count, got);
    EXPECT_EQ(ZE_locatorinfo_set_property(l, nullptr, 1, nullptr), -66);
    EXPECT_EQ(ZE_locatorinfo_get_single_property_value(l, "", narrow), -66);
    // Setting "b" removed "B=y" and put the new spelling last, behind both values of A.
    EXPECT_EQ(describe(l), "cl_loc_a||Address|0|streets| A=s A=t b=" + full);
    ZE_locatorinfo_free(l);
}

// The connection calls traced: a list that finds nothing writes its count
// and Return lines only; a read by name prints the description's address.
TEST_F(ClLocator, LocatorCallsAreTraced) {
    ZelTestDir dir;
    ZE_LOCATORINFO out = nullptr;
    ASSERT_EQ(ZE_locatorinfo_create(&out), 0);
    // Started after the record is created, so exactly the two connection calls are traced.
    ASSERT_EQ(ZE_trace_on((dir.path() + "/loc").c_str(), "CV"), 0);
    ZE_LOCATORINFO* list = nullptr;
    // Starts at 5 so that the 0 in the trace proves the refused call reset the count.
    LONG count = 5;
    EXPECT_EQ(ZE_locator_get_info_listW(c, u"1=1) --", &list, &count), -42);
    EXPECT_EQ(ZE_locator_get_infoW(c, u"cl_loc_none", out), -275);
    EXPECT_EQ(ZE_trace_off(), 0);
    std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/loc.001"));
    ASSERT_EQ(calls.size(), 2u);
    // ADDR stands where a real address would be, because addresses differ from run to run.
    const std::string handle = ztLine("Input Address:", "ZE_CONNECTION handle ADDR");
    // The wide function is traced under its name without the W.
    EXPECT_EQ(calls[0].name, "ZE_locator_get_info_list");
    EXPECT_EQ(calls[0].lines, handle + ztLine("Input Value:", "STRING where_clause '1=1) --'") +
                                  ztLine("Input Address:", "ZE_LOCATORINFO locator_list ADDR") +
                                  ztLine("Input Address:", "LONG count_addr ADDR") +
                                  ztLine("Output Value:", "LONG count_addr 0") +
                                  "Return:                 -42 \n");
    EXPECT_EQ(calls[1].name, "ZE_locator_get_info");
    // A failed read has no output lines: its inputs are followed directly by the return code.
    EXPECT_EQ(calls[1].lines, handle + ztLine("Input Value:", "STRING locator_name 'cl_loc_none'") +
                                  ztLine("Input Address:", "ZE_LOCATORINFO locator ADDR") +
                                  "Return:                 -275 \n");
    ZE_locatorinfo_free(out);
}

} // namespace cllocator
