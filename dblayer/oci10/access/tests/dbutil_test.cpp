// Database-layer utilities without a database: identifiers, IN-lists,
// VARNUM numbers, release texts and the connection's flags.

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dbstream.h"
#include "dbutil.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelutil.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace dbutil_test {

TEST(DbUtilIdentifier, RegularNamesPassOthersAreRefused) {
    struct Case {
        const char16_t* name;
        // 0 for an accepted name, -322 for a refused one.
        int rc;
    };
    // The first character must be a letter or an underscore; later ones may also be digits, $, @,
    // # or a dot. So "A$B#C" passes while "$A" does not. A surrogate pair is judged as one
    // character, which is why the letter U+20000 passes and a lone surrogate fails. The empty name
    // is accepted, so callers that need a name have to check for that themselves.
    const Case cases[] = {
        {u"ROADS", 0},
        {u"_TMP", 0},
        {u"A$B#C", 0},
        {u"OWNER.TABLE", 0},
        {u"a@b", 0},
        {u"\u0e16\u0e19\u0e19", 0},             // Thai "road"
        {u"\u0e19\u0e49\u0e33", 0},             // with a tone mark
        {u"\u0e01\u0e33\u0e41\u0e1e\u0e07", 0}, // with a vowel sign
        {u"Stra\u00dfe", 0},
        {u"\u6620\u50cf", 0},
        {u"A\u200bB", 0},
        {u"A\u202eB", 0},
        {u"\U00020000X", 0}, // a letter outside the basic plane
        {u"X\U0001D7CE", 0}, // a digit outside the basic plane
        {u"\ue000", 0},      // private use counts as a letter
        {u"", 0},
        {u"1ROADS", -322},
        {u"MY-TABLE", -322},
        {u"A B", -322},
        {u"$A", -322},
        {u".A", -322},
        {u"A\u0e80", -322}, // past the Thai block
        {u"A\u2010B", -322},
        {u"\U0001F600", -322},
        {u"A\xd800", -322}, // a lone surrogate
    };
    // A zeroed record is enough, as the check needs no open session.
    _DB_ConnectionRecord conn{};
    for (const Case& c : cases)
        EXPECT_EQ(DB_check_identifier(&conn, c.name), c.rc)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)).c_str();
    // A null name is accepted just like an empty one.
    EXPECT_EQ(DB_check_identifier(&conn, nullptr), 0);
    // No length limit.
    std::u16string longName(5000, u'A');
    EXPECT_EQ(DB_check_identifier(&conn, longName.c_str()), 0);
}

// Every ASCII unit first in a name and after a letter is judged as the
// character database's classes judge it (letters first; letters, digits
// and _ $ @ # . after).
TEST(DbUtilIdentifier, AsciiUnitsAreJudgedByTheirCharacterClasses) {
    _DB_ConnectionRecord conn{};
    // Starts at 1 because a zero unit would end the name, and strchr would also match it against
    // the terminator of its list.
    for (char16_t c = 1; c < 0x80; ++c) {
        const bool letter = u_isalpha(c) != 0;
        // For '5' or '$' the first position gives -322 and the later one 0; '-' is refused in
        // both, and '_' passes in both.
        const bool follows =
            u_isalnum(c) != 0 || std::strchr("_$@#.", static_cast<char>(c)) != nullptr;
        // The tested unit is paired with an A, which is valid in either place, so a refusal can
        // only come from the tested unit.
        const char16_t first[] = {c, u'A', 0};
        const char16_t after[] = {u'A', c, 0};
        EXPECT_EQ(DB_check_identifier(&conn, first), letter || c == u'_' ? 0 : -322) << int(c);
        EXPECT_EQ(DB_check_identifier(&conn, after), follows ? 0 : -322) << int(c);
    }
}

TEST(DbUtilIdentifier, NamesCompareWithoutCase) {
    _DB_ConnectionRecord conn{};
    EXPECT_EQ(db_compare_wnames(&conn, u"Roads", u"ROADS"), 0);
    // A name that is only a prefix of the other is not equal to it.
    EXPECT_NE(db_compare_wnames(&conn, u"ROAD", u"ROADS"), 0);
    // The sharp s is the same unit on both sides; only the letters around it differ in case.
    EXPECT_EQ(db_compare_wnames(&conn, u"stra\u00dfe", u"STRA\u00dfE"), 0);
}

// Copies the texts, so the result remains usable after the bind array is freed.
std::vector<std::string> namesOf(char** names, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i)
        v.push_back(names[i]);
    return v;
}

TEST(DbUtilInList, BindStringRewritesTheColumnsList) {
    struct Case {
        const char16_t* where;
        const char16_t* column;
        std::vector<int> values;
        const char16_t* result; // null: nothing produced
    };
    // Only the named column's list is rewritten, and a subquery is passed over in search of a
    // later list, as in the fourth case. A list that ends the clause gets a space after its
    // bracket. Values are read as integers: "-4,x,12.9" gives -4, 0 and 12. An unclosed list
    // produces nothing.
    const Case cases[] = {
        {u"FID IN (1,2,3) AND X IN (7,8)",
         u"FID",
         {1, 2, 3},
         u"FID IN (:s1,:s2,:s3) AND X IN (7,8)"},
        {u"X IN (7,8) AND FID IN (4, 5)", u"FID", {4, 5}, u"X IN (7,8) AND FID IN (:s1,:s2) "},
        {u"FID IN (SELECT id FROM t)", u"FID", {}, nullptr},
        {u"FID IN (SELECT id FROM t) OR FID IN (9)",
         u"FID",
         {9},
         u"FID IN (SELECT id FROM t) OR FID IN (:s1) "},
        {u"A = 1", u"FID", {}, nullptr},
        {u"FID IN (1,2", u"FID", {}, nullptr},
        {u"FID IN (-4,x,12.9)", u"FID", {-4, 0, 12}, u"FID IN (:s1,:s2,:s3) "},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that the check for 0 proves the function wrote the count even when it
        // found no list.
        int count = -1;
        int* values = nullptr;
        char** names = nullptr;
        WCHAR* out = nullptr;
        // The return is 0 whether or not a list was found, so a caller has to look at the output
        // pointer before using the text.
        ASSERT_EQ(db_gen_bind_string(c.where, c.column, &count, &values, &names, &out), 0);
        if (!c.result) {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(count, 0);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::u16string(out), std::u16string(c.result));
        ASSERT_EQ(count, static_cast<int>(c.values.size()));
        EXPECT_EQ(std::vector<int>(values, values + count), c.values);
        std::vector<std::string> expectNames;
        for (int i = 1; i <= count; ++i)
            expectNames.push_back(":s" + std::to_string(i));
        EXPECT_EQ(namesOf(names, count), expectNames);
        // The caller owns all three results. This call releases the values and names and sets the
        // values pointer to null; the rewritten text is separate and goes through free.
        db_free_integer_bind_array(&values, names, count);
        EXPECT_EQ(values, nullptr);
        std::free(out);
    }
}

TEST(DbUtilInList, ManyValuesFitTheirClause) {
    // The result is much longer than its input: each value is one digit, but its bind name takes
    // up to six units. The 6008 units here become 19902, so output space has to be reckoned from
    // the number of values, not from the length of the clause.
    std::u16string where = u"FID IN (";
    for (int i = 0; i < 3000; ++i)
        where += (i ? u"," : u"") + std::u16string(1, u'7');
    where += u")";
    int count = 0;
    int* values = nullptr;
    char** names = nullptr;
    WCHAR* out = nullptr;
    ASSERT_EQ(db_gen_bind_string(where.c_str(), u"FID", &count, &values, &names, &out), 0);
    ASSERT_EQ(count, 3000);
    std::u16string s(out);
    // The last nine units hold the final name, the closing bracket and the added space, so a text
    // cut short would show here.
    EXPECT_EQ(s.substr(s.size() - 9), u",:s3000) ");
    db_free_integer_bind_array(&values, names, count);
    std::free(out);
}

TEST(DbUtilInList, MultisetFormNamesTheNumberTable) {
    int count = 0;
    int* values = nullptr;
    char** names = nullptr;
    WCHAR* out = nullptr;
    // The whole list becomes a single :numtab bind however many values it has, and the given owner
    // qualifies the collection type. The values still come back as an array for the caller to
    // bind.
    ASSERT_EQ(db_gen_multiset_bind_string_owner(u"ZEL", u"OBJECTID IN (5,6) AND A = 1", u"OBJECTID",
                                                &count, &values, &names, &out),
              0);
    EXPECT_EQ(std::u16string(out),
              u"OBJECTID IN ( select t.column_value from table (CAST (:numtab as "
              u"ZEL.ZELNumTab)) t) AND A = 1");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 6);
    db_free_integer_bind_array(&values, names, count);
    std::free(out);
}

TEST(DbUtilInList, ArraysOfIntegersAndInt64) {
    int count = 0;
    char** names = nullptr;
    int64_t* v64 = nullptr;
    ASSERT_EQ(db_gen_int64_bind_array("12,-3.9", &count, &v64, &names), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(v64[0], 12);
    // Fractions are cut towards zero, so -3.9 becomes -3 and not -4.
    EXPECT_EQ(v64[1], -3);
    EXPECT_EQ(namesOf(names, count), (std::vector<std::string>{":s1", ":s2"}));
    db_free_int64_bind_array(v64, names, count);

    // Large ids stay exact; exponents and overflows are read as numbers.
    ASSERT_EQ(db_gen_int64_bind_array(" 9007199254740993,-9223372036854775808,1e3,2.5e1,1e30",
                                      &count, &v64, &names),
              0);
    ASSERT_EQ(count, 5);
    // This is 2^53 + 1, which a double cannot hold; reading it through one would give a value
    // ending in 992.
    EXPECT_EQ(v64[0], 9007199254740993LL);
    EXPECT_EQ(v64[1], INT64_MIN);
    EXPECT_EQ(v64[2], 1000);
    EXPECT_EQ(v64[3], 25);
    // A value too large for the type is clamped to its maximum instead of wrapping or failing.
    EXPECT_EQ(v64[4], INT64_MAX);
    db_free_int64_bind_array(v64, names, count);

    int* v = nullptr;
    // The trailing comma opens a fourth, empty item. It counts as 0, as does "x5", so the array
    // keeps one entry for each position in the list.
    ASSERT_EQ(db_gen_integer_bind_array("3, 4,x5,", &count, &v, &names), 0);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{3, 4, 0, 0}));
    db_free_integer_bind_array(&v, names, count);

    // A null list is an error, unlike an item that cannot be read, which becomes 0.
    EXPECT_EQ(db_gen_integer_bind_array(nullptr, &count, &v, &names), -1);
    EXPECT_EQ(db_gen_int64_bind_array(nullptr, &count, &v64, &names), -1);
}

TEST(DbUtilVarnum, Int64ToVarnumAndBack) {
    struct Case {
        int64_t value;
        std::vector<uint8_t> bytes; // empty: not checked
    };
    // Byte 0 is the length of the rest, then come the exponent and base-100 digits. Positive
    // digits are stored plus 1: 1010 is 10,10 and becomes 11,11 after 0xC2. Negative digits are
    // stored as 101 minus the digit, with 102 closing the number: -1010 becomes 0x3D, 91, 91, 102.
    // Trailing zero digits are dropped, so 10^18 needs a single digit byte.
    const Case cases[] = {
        {0, {1, 0x80}},
        {100, {2, 0xC2, 2}},
        {-1, {3, 0x3E, 100, 102}},
        {1, {2, 0xC1, 2}},
        {-100, {3, 0x3D, 100, 102}},
        {1010, {3, 0xC2, 11, 11}},
        {-1010, {4, 0x3D, 91, 91, 102}},
        {INT64_MAX, {11, 0xCA, 10, 23, 34, 73, 4, 69, 55, 78, 59, 8}},
        {INT64_MIN, {12, 0x35, 92, 79, 68, 29, 98, 33, 47, 24, 43, 93, 102}},
        {INT64_MIN + 1, {}},
        {1000000000000000000LL, {2, 0xCA, 2}},
        {-999999999999999999LL, {}},
    };
    for (const Case& c : cases) {
        uint8_t out[DB_VARNUM_SLOT];
        // The filler makes a byte the encoder forgot to write stand out in the comparison.
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(db_int64_to_varnumber(c.value, out), 1);
        if (!c.bytes.empty()) {
            // The length byte does not count itself, hence the extra 1.
            EXPECT_EQ(std::vector<uint8_t>(out, out + 1 + out[0]), c.bytes) << c.value;
        }
        // 42 is not among the values tested, so a decoder that reports success without writing
        // fails below.
        int64_t back = 42;
        EXPECT_EQ(db_varnumber_to_int64(out, &back), 1) << c.value;
        EXPECT_EQ(back, c.value);
    }
}

TEST(DbUtilVarnum, VarnumToInt64RefusesWhatDoesNotFit) {
    struct Case {
        std::vector<uint8_t> bytes;
        // 1 when the number is accepted, 0 when it is refused.
        int ok;
        int64_t value;
    };
    // With exponent byte 0xCA the first digit counts units of 10^18, so a stored 10 means 9 *
    // 10^18 and still fits; 0xCB starts at 10^20 and cannot. The two long cases lie one beyond the
    // limits: a last byte of 9 instead of 8 makes ...808, and 92 instead of 93 makes -...809.
    // Fractions are cut, so 98, 11 in a negative number is 3.90 and gives -3.
    const Case cases[] = {
        {{1, 0x80}, 1, 0},
        {{2, 0xC0, 51}, 1, 0},           // 0.5
        {{3, 0x3F, 51, 102}, 1, 0},      // -0.5
        {{3, 0xC1, 13, 71}, 1, 12},      // 12.7 truncated
        {{4, 0x3E, 98, 11, 102}, 1, -3}, // -3.9 truncated
        {{2, 0xCA, 10}, 1, 900000000000000000LL * 10},
        {{11, 0xCA, 10, 23, 34, 73, 4, 69, 55, 78, 59, 9}, 0, 0},        // 9223372036854775808
        {{12, 0x35, 92, 79, 68, 29, 98, 33, 47, 24, 43, 92, 102}, 0, 0}, // -...809
        {{2, 0xCB, 2}, 0, 0},                                            // 10^20
        {{2, 0xCA, 101}, 0, 0},                                          // a digit out of range
        {{0}, 0, 0},                                                     // no bytes
        {{22, 0xC1}, 0, 0},                                              // too long
    };
    for (const Case& c : cases) {
        // The slot is zeroed because the refused cases may announce more bytes than they supply;
        // what follows is then defined.
        uint8_t in[DB_VARNUM_SLOT] = {};
        std::memcpy(in, c.bytes.data(), c.bytes.size());
        int64_t v = 0;
        EXPECT_EQ(db_varnumber_to_int64(in, &v), c.ok) << c.bytes.size();
        // The output is compared only on success; a refused number makes no promise about it.
        if (c.ok) {
            EXPECT_EQ(v, c.value);
        }
    }
}

TEST(DbUtilRelease, VersionTextsMapToReleaseCodes) {
    struct Case {
        const char16_t* text;
        int code;
    };
    const Case cases[] = {
        {u"10.2.0.3.0", 14}, {u"10.2.0.4.0", 14}, {u"10.1.0.5.0", 13}, {u"9.2.0.8.0", 12},
        {u"9.0.1.0.0", 10},  {u"8.1.7.4.0", 8},   {u"8.1.5.0.0", 6},   {u"8.0.4.0.0", 1},
        {u"8.2.0.0.0", 9},   {u"11.1.0.6.0", 0},  {u"7.3.4", 0},       {u"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(db_dbms_release_code(c.text), c.code);
    EXPECT_EQ(DB_dbms_get_id(), 1);
    EXPECT_EQ(DB_initialize_new_thread(), 0);
    WCHAR text[32];
    EXPECT_EQ(DB_database_version_get(nullptr, text), 0);
    EXPECT_EQ(std::u16string(text), u"To be implemented.");
}

TEST(DbUtilQueryInfo, TheStreamKeepsItsOwnCopyOfTheDescription) {
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    ASSERT_EQ(ZES_construct_alloc(2, &info.construct), 0);
    // The counts in these copies include the terminator: 11 letters and the zero make 12.
    std::char_traits<char16_t>::copy(info.construct->tables[0], u"ALICE.ROADS", 12);
    std::char_traits<char16_t>::copy(info.construct->tables[1], u"ALICE.RIVERS r", 15);
    info.construct->where = ZES_wstrdup(u"r.ID = 1");
    ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 2;
    std::char_traits<char16_t>::copy(info.columns[0], u"NAME", 5);
    std::char_traits<char16_t>::copy(info.columns[1], u"SHAPE", 6);
    info.query_type = ZE_QUERYTYPE_JFA;
    info.by_clause = ZES_wstrdup(u" order by name");
    info.logfile = ZES_wstrdup(u"");
    info.entity_type = 7;
    ASSERT_EQ(ZES_allocate_wstring_array(&info.hints, 2, ZE_QUERYINFO_HINT_UNITS), 0);
    info.num_hints = 2;
    std::char_traits<char16_t>::copy(info.hints[0], u"/*+ FIRST_ROWS */", 18);
    // The second hint is empty but still counted, and num_hints stays 2 in the copy.
    info.hints[1][0] = 0;

    _DB_ConnectionRecord conn{};
    _DB_StreamRecord stream{};
    // The stream has to know its connection first, since the keyset check further down depends on
    // the connection's keyset_table.
    stream.conn = &conn;
    EXPECT_EQ(db_set_queryinfo(&stream, nullptr), -259);
    ASSERT_EQ(db_set_queryinfo(&stream, &info), 0);
    _ZE_QueryInfo* q = stream.queryinfo;
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q, &info);
    EXPECT_EQ(stream.num_tables, 2);
    EXPECT_EQ(std::u16string(stream.tables[1]), u"ALICE.RIVERS r");
    EXPECT_EQ(std::u16string(stream.where), u"r.ID = 1");
    // Equal text at a different address shows a real copy, so the client may change or free its
    // description without touching the stream.
    EXPECT_NE(stream.where, info.construct->where);
    EXPECT_EQ(q->num_columns, 2);
    EXPECT_EQ(std::u16string(q->columns[1]), u"SHAPE");
    EXPECT_EQ(q->query_type, ZE_QUERYTYPE_JFA);
    // The ORDER BY text is put into upper case in the copy only; the next check shows the client's
    // text unchanged.
    EXPECT_EQ(std::u16string(q->by_clause), u" ORDER BY NAME");
    EXPECT_EQ(std::u16string(info.by_clause), u" order by name");
    EXPECT_EQ(q->logfile, nullptr); // empty texts are not copied
    EXPECT_EQ(q->num_hints, 2);
    EXPECT_EQ(std::u16string(q->hints[0]), u"/*+ FIRST_ROWS */");
    EXPECT_EQ(q->entity_type, 7u);
    // Without keyset parameters the id is -1 rather than 0.
    EXPECT_EQ(stream.keyset_id, -1);
    EXPECT_EQ(stream.keyset, nullptr);

    // Keyset parameters need the session's keyset table.
    ZE_KEYSET_PARAMS keyset{};
    keyset.keyset_id = 12;
    info.keyset = &keyset;
    // The description is otherwise the one accepted above, so -442 comes from the keyset alone;
    // setting keyset_table is all it takes for the same call to pass.
    EXPECT_EQ(db_set_queryinfo(&stream, &info), -442);
    conn.keyset_table = 1;
    ASSERT_EQ(db_set_queryinfo(&stream, &info), 0);
    // Unlike the texts, the keyset parameters are not copied: the stream keeps the client's
    // pointer, so they must live as long as the stream uses them.
    EXPECT_EQ(stream.keyset, &keyset);
    EXPECT_EQ(stream.keyset_id, 12);
    EXPECT_EQ(stream.keyset_state, -1);
    info.keyset = nullptr;

    // Without hints' first entry, no hints; without a construct, no tables.
    ZES_free(info.hints);
    // num_hints in the client's description is still 2, so the null pointer alone makes the copy
    // end up with no hints. Left uncleared, the pointer would refer to freed memory during the
    // next call.
    info.hints = nullptr;
    ZES_construct_free(info.construct);
    // The tables and the WHERE text both come from the construct, so dropping it empties the two
    // of them in the stream.
    info.construct = nullptr;
    ASSERT_EQ(db_set_queryinfo(&stream, &info), 0);
    // Read through the stream again, because q dates from the first call and the description has
    // been set anew since.
    EXPECT_EQ(stream.queryinfo->num_hints, 0);
    EXPECT_EQ(stream.num_tables, 0);
    EXPECT_EQ(stream.where, nullptr);
    // Stream and client each release their own description, so this call and the clearing of info
    // below are both needed.
    db_free_queryinfo(&stream);
    EXPECT_EQ(stream.queryinfo, nullptr);
    ZES_queryinfo_clear(&info);
}

TEST(DbUtilQueryPlan, PlansByConstraintsStorageAndSelectList) {
    // These bits are combined in the layer's flag word. BINARY without LINES describes a layer of
    // single points, the only kind here that reaches plans 6 and 7.
    enum : uint32_t {
        BINARY = 0x1000000,
        ST = 0x4000000,
        SDO = 0x8000000,
        SDO_LIKE = 0x800000,
        LINES = 0x4, // an entity bit: not a layer of single points
    };
    struct Case {
        LONG type;        // the client's query type, 0 none
        bool layer;       // the stream has a layer
        uint32_t flags;   // its flag word
        int spatial;      // spatial constraints
        int attribute;    // an attribute constraint
        int joins;        // joins the feature table
        int selects;      // selects the spatial column
        // -1 stands for no shape column, since 0 could be a position.
        int shape_pos;    // a shape column's select-list position
        // Nonzero keeps a single-point layer on plan 4 where it would otherwise get 7.
        int union_select; //
        int plan;
    };
    // In the fifth case a spatial constraint plus an attribute constraint without the feature join
    // gives 4, and the single-point layer raises it to 7. With the LINES bit, as in the second
    // case, it stays 4; joining the feature table turns that into 3. The query type matters only
    // in the ST rows that select the spatial column without a shape position, where types 3 and 0
    // give plans 3 and 4.
    const Case cases[] = {
        // Spatial constraints: JSF or JSFA, single points 6 or 7.
        {1, true, BINARY | LINES, 1, 0, 0, 1, -1, 0, 3},
        {1, true, BINARY | LINES, 1, 1, 0, 1, -1, 0, 4},
        {1, true, BINARY | LINES, 1, 1, 1, 1, -1, 0, 3},
        {0, true, BINARY, 1, 0, 0, 1, -1, 0, 6},
        {0, true, BINARY, 1, 1, 0, 1, -1, 0, 7},
        {0, true, BINARY, 1, 1, 0, 1, -1, 1, 4}, // a union select keeps JSFA
        {0, true, SDO, 1, 1, 0, 1, -1, 0, 4},    // DBMS spatial types keep theirs
        {0, true, ST, 1, 0, 0, 1, -1, 0, 3},
        {0, false, 0, 1, 1, 0, 1, -1, 0, 4},
        // No spatial constraint, ST_GEOMETRY: JFA with a shape column,
        // the query type when it selects the spatial column, else V3.
        {3, true, ST, 0, 0, 0, 1, 2, 0, 2},
        {3, true, ST, 0, 0, 0, 1, -1, 0, 3},
        {0, true, ST, 0, 0, 0, 1, -1, 0, 4},
        {3, true, ST, 0, 0, 0, 0, -1, 0, 5},
        // Other storage: JFA when it selects the spatial column without the
        // feature join and not SDO, else V3.
        {1, true, BINARY, 0, 0, 0, 1, -1, 0, 2},
        {1, true, BINARY, 0, 0, 1, 1, -1, 0, 5},
        {1, true, BINARY, 0, 0, 0, 0, -1, 0, 5},
        {1, true, SDO, 0, 0, 0, 1, -1, 0, 5},
        {1, true, SDO_LIKE, 0, 0, 0, 1, -1, 0, 5},
        {1, false, 0, 0, 0, 0, 1, -1, 0, 2},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        _ZE_QueryInfo info;
        ZES_initialize_queryinfo(&info);
        info.query_type = c.type;
        _ZE_LayerRecord layer{};
        layer.eflags = c.flags; // storage and shape-kind bits
        _DB_StreamRecord stream{};
        stream.queryinfo = &info;
        // A null layer is valid: the plan is then chosen without any storage flags.
        stream.layer = c.layer ? &layer : nullptr;
        stream.spatial_constraints = c.spatial;
        stream.attribute_constraint = c.attribute;
        stream.joins_feature_table = c.joins;
        stream.selects_spatial_column = c.selects;
        stream.shape_position = c.shape_pos;
        stream.union_select = c.union_select;
        // 9 is a marker. The single-point plans must reset both fields to 0, and the other plans
        // must leave them as they were.
        stream.feature_buffer_rows = stream.feature_buffer_next = 9;
        // The plan is both returned and stored in the stream, and the two have to agree.
        EXPECT_EQ(db_set_query_plan(&stream), c.plan) << "case " << i;
        EXPECT_EQ(stream.query_plan, c.plan) << "case " << i;
        bool points = c.plan >= 6;
        EXPECT_EQ(stream.feature_buffer_rows, points ? 0 : 9) << "case " << i;
        EXPECT_EQ(stream.feature_buffer_next, points ? 0 : 9) << "case " << i;
    }
}

TEST(DbUtilFlags, FourFlagsOfTheConnection) {
    _DB_ConnectionRecord conn{};
    EXPECT_EQ(db_layer_buffer_is_allocated(&conn), 0);
    EXPECT_EQ(db_layer_coordref_is_allocated(&conn), 0);
    EXPECT_EQ(db_layer_sec_coordref_is_allocated(&conn), 0);
    EXPECT_EQ(db_access_query_is_initialized(&conn), 0);
    db_layer_buffer_set_alloc_flag(&conn, 1);
    db_layer_sec_coordref_set_alloc_flag(&conn, 1);
    EXPECT_EQ(db_layer_buffer_is_allocated(&conn), 1);
    // Its two neighbours are set by now, so a 0 here shows that the flags do not share storage or
    // spill into each other.
    EXPECT_EQ(db_layer_coordref_is_allocated(&conn), 0);
    EXPECT_EQ(db_layer_sec_coordref_is_allocated(&conn), 1);
    db_layer_coordref_set_alloc_flag(&conn, 1);
    db_access_query_set_init_flag(&conn, 1);
    // Clearing one flag must leave the others set, which the checks on the coordref and access
    // query flags confirm.
    db_layer_buffer_set_alloc_flag(&conn, 0);
    EXPECT_EQ(db_layer_buffer_is_allocated(&conn), 0);
    EXPECT_EQ(db_layer_coordref_is_allocated(&conn), 1);
    EXPECT_EQ(db_access_query_is_initialized(&conn), 1);
}

} // namespace dbutil_test
