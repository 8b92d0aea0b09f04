// Storage keywords: the catalogue, parameter sets and their lookups, the
// built-in keywords and the conversion of obsolete parameters.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dblayer_config.h"
#include "zelalloc.h"
#include "zeldbtune.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

// Widens one char at a time, so it suits plain ASCII text only. The result is returned by value;
// where a call takes w(...).c_str(), the temporary lives until that full expression ends, so the
// callee may read the pointer but the test must not keep it.
std::u16string w(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(*s));
    return out;
}

// A null pointer gives an empty string, so comparisons through this helper cannot tell null from
// empty text. Each character is cut to a char, which keeps ASCII intact.
std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s && *s; ++s)
        out.push_back(static_cast<char>(*s));
    return out;
}

// A parameter set at its built-in defaults, freed at the end of the scope.
struct Set {
    // Zeroed first, so the initialiser never sees indeterminate pointers.
    DBTUNE_KEYWORD_INFO info{};
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor. A failed initialisation is therefore reported, but the test body
    // still runs.
    Set() { EXPECT_EQ(S_init_dbtune(&info), 0); }
    ~Set() { db_dbtune_free(&info); }
    // Writes a row of the keyword itself, the slot that wins in every lookup. "KW" is just a label
    // here, and the null last argument means no failed row is wanted. Returns 0 on success.
    int value(const char* name, const char* text) {
        return S_set_config_str(DBTUNE_SLOT_VALUE, u"KW", w(name).c_str(), w(text).c_str(), &info,
                                nullptr);
    }
    // Writes the same parameter into the default slot, as a row of the DEFAULTS keyword would. It
    // shows through only while the own slot is unset.
    int defaultRow(const char* name, const char* text) {
        return S_set_config_str(DBTUNE_SLOT_DEFAULT, u"DEFAULTS", w(name).c_str(), w(text).c_str(),
                                &info, nullptr);
    }
    std::string str(int32_t id) const { return narrow(db_get_dbtune_str_param(&info, id)); }
};

// The entries are sorted by name while callers address them by id, so param_index has to map each
// id back to its place in params. The loop checks that round trip for every entry, and also that
// the entry's name agrees with the id-to-name function.
TEST(DbtuneCatalogue, HoldsEveryParameterOnceSortedByNameWithItsIndex) {
    Set s;
    std::set<std::string> names;
    int obsolete = 0;
    for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i) {
        const DBTUNE_PARAM_ENTRY& e = s.info.params[i];
        names.insert(narrow(e.name));
        obsolete += e.obsolete;
        EXPECT_EQ(s.info.param_index[e.id], i);
        EXPECT_EQ(narrow(e.name), db_dbtune_param_name(e.id));
        // Strictly less, not less or equal: neighbours that differ only in case would fail here,
        // which also rules out duplicates that the case-sensitive set of names would count as two.
        if (i > 0) {
            EXPECT_LT(ZES_wstrcasecmp(s.info.params[i - 1].name, e.name), 0)
                << narrow(s.info.params[i - 1].name) << " / " << narrow(e.name);
        }
    }
    // A new parameter changes these totals. With 193 names and 77 obsolete flags, 116 parameters
    // remain current.
    EXPECT_EQ(names.size(), 193u);
    EXPECT_EQ(obsolete, 77);
    // Lookup by name ignores case.
    DBTUNE_PARAM_ENTRY* e = db_dbtune_find_param(&s.info, u"xml_idx_index_string");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->id, DBTUNE_XML_IDX_INDEX_STRING);
    EXPECT_EQ(db_dbtune_find_param(&s.info, u"NO_SUCH_PARAMETER"), nullptr);
}

// The order of the list is part of the contract, so the test pins its first two names, its last
// name and the border between text and number rows.
TEST(DbtuneCatalogue, ListsTheCurrentParametersTextFirst) {
    WCHAR** names = nullptr;
    int count = 0;
    ASSERT_EQ(DB_dbtune_get_parameters(nullptr, &names, &count), 0);
    ASSERT_EQ(count, DBTUNE_CURRENT_PARAMS);
    EXPECT_EQ(narrow(names[0]), "F_STORAGE");
    EXPECT_EQ(narrow(names[1]), "F_INDEX_AREA");
    // The text rows end with UNICODE_STRING and UI_TERRAIN_TEXT; the number
    // rows follow from SDO_TESSELLATION on.
    Set s;
    // Stays -1 if the name is missing. The later check for more than 0 covers that case and also
    // makes firstNumber - 1 a valid index.
    int firstNumber = -1;
    for (int i = 0; i < count; ++i) {
        DBTUNE_PARAM_ENTRY* e = db_dbtune_find_param(&s.info, names[i]);
        ASSERT_NE(e, nullptr) << narrow(names[i]);
        EXPECT_EQ(e->obsolete, 0) << narrow(names[i]);
        if (narrow(names[i]) == "SDO_TESSELLATION")
            firstNumber = i;
    }
    ASSERT_GT(firstNumber, 0);
    EXPECT_EQ(narrow(names[firstNumber - 1]), "UI_TERRAIN_TEXT");
    EXPECT_EQ(narrow(names[count - 1]), "SESSION_TEMP_TABLE");
    for (int i = 0; i < count; ++i)
        EXPECT_NE(narrow(names[i]), "F_TBLSP");
    // The list belongs to the caller and is released together with its count.
    ZES_dbtune_free_parameter_list(names, count);
}

TEST(DbtuneLookups, BuiltInDefaultsByKind) {
    Set s;
    const struct {
        int32_t id;
        const char* text;
    } texts[] = {
        {DBTUNE_F_STORAGE, "PCTFREE 0 INITRANS 4"},
        {DBTUNE_B_INDEX_USER, "PCTFREE 0 INITRANS 4 NOLOGGING"},
        {DBTUNE_GEOMETRY_STORAGE, "ZELBINARY"},
        {DBTUNE_MVTABLES_MODIFIED_INDEX, "INITRANS 4 STORAGE (INITIAL  2M) NOLOGGING"},
        {DBTUNE_SDO_INDEX_SHAPE, ""},
        {DBTUNE_COMPRESS_ROLLBACK_SEGMENT, ""},
    };
    // No row has been set, so each text comes from the built-in level. The match is exact,
    // including the two blanks in "INITIAL  2M".
    for (const auto& t : texts)
        EXPECT_EQ(s.str(t.id), t.text) << db_dbtune_param_name(t.id);
    // Built-in numbers differ by parameter: the SRID starts at 0, while the level and the bounds
    // start at -1.
    EXPECT_EQ(db_get_dbtune_int_param(&s.info, DBTUNE_SDO_SRID), 0);
    EXPECT_EQ(db_get_dbtune_int_param(&s.info, DBTUNE_SDO_LEVEL), -1);
    EXPECT_EQ(db_get_dbtune_float_param(&s.info, DBTUNE_SDO_UB_1), -1.0);
    EXPECT_EQ(db_get_dbtune_bool_param(&s.info, DBTUNE_UNICODE_STRING), 1);
}

// Four parameters cover the levels: F_STORAGE has both rows and gives its own, B_STORAGE has only
// the default row, S_STORAGE has an empty own row, and D_STORAGE has none and falls back to the
// built-in text.
TEST(DbtuneLookups, OwnRowWinsOverDefaultRowWhichWinsOverBuiltIn) {
    Set s;
    ASSERT_EQ(s.defaultRow("B_STORAGE", "TABLESPACE DEF"), 0);
    ASSERT_EQ(s.defaultRow("F_STORAGE", "TABLESPACE DEF"), 0);
    ASSERT_EQ(s.value("F_STORAGE", "TABLESPACE OWN"), 0);
    // Setting an empty text still counts as setting the value, so the lookup must not treat empty
    // as absent.
    ASSERT_EQ(s.value("S_STORAGE", ""), 0);
    EXPECT_EQ(s.str(DBTUNE_F_STORAGE), "TABLESPACE OWN");
    EXPECT_EQ(s.str(DBTUNE_B_STORAGE), "TABLESPACE DEF");
    EXPECT_EQ(s.str(DBTUNE_S_STORAGE), ""); // an empty own row, not the default
    EXPECT_EQ(s.str(DBTUNE_D_STORAGE), "PCTFREE 0 INITRANS 4");
    // Parameter names are matched without case.
    ASSERT_EQ(s.value("a_storage", "X"), 0);
    EXPECT_EQ(s.str(DBTUNE_A_STORAGE), "X");
}

// Leading characters are skipped until a digit, point or minus: "x-5.5" reads as -5.5 and "L3" as
// 3. Text without such a character leaves the built-in -1 in place.
TEST(DbtuneLookups, NumbersAreReadFromTheFirstDigitPointOrMinus) {
    const struct {
        const char* text;
        double expect; // -1: unchanged
    } cases[] = {
        {"8307", 8307}, {" 12", 12}, {"x-5.5", -5.5}, {".25", 0.25},
        {"abc", -1},    {"", -1},    {"L3", 3},
    };
    for (const auto& c : cases) {
        // A fresh set for each case, so that an expected -1 comes from the built-in value and not
        // from a number read in the case before.
        Set s;
        ASSERT_EQ(s.value("SDO_LB_1", c.text), 0);
        EXPECT_EQ(db_get_dbtune_float_param(&s.info, DBTUNE_SDO_LB_1), c.expect) << c.text;
    }
    Set s;
    // The integer lookup drops the fraction: 8307.9 gives 8307, not 8308.
    ASSERT_EQ(s.value("SDO_SRID", "8307.9"), 0);
    EXPECT_EQ(db_get_dbtune_int_param(&s.info, DBTUNE_SDO_SRID), 8307);
    // 70000 does not fit in 16 bits and wraps to 70000 - 65536 = 4464; the lookup neither clamps
    // nor reports it.
    ASSERT_EQ(s.value("SDO_LEVEL", "70000"), 0);
    EXPECT_EQ(db_get_dbtune_short_param(&s.info, DBTUNE_SDO_LEVEL), static_cast<int16_t>(70000));
}

// Only the first four letters count, in either case, so "TrUeish" is true and "tru" is too short.
// The built-in value is 1, so the 0 for an empty text shows that a set row is read as false
// instead of falling back.
TEST(DbtuneLookups, BooleansAreTextsThatBeginWithTrue) {
    const struct {
        const char* text;
        int expect;
    } cases[] = {{"TRUE", 1}, {"true", 1}, {"TrUeish", 1}, {"yes", 0}, {"", 0}, {"tru", 0}};
    for (const auto& c : cases) {
        Set s;
        ASSERT_EQ(s.value("UNICODE_STRING", c.text), 0);
        EXPECT_EQ(db_get_dbtune_bool_param(&s.info, DBTUNE_UNICODE_STRING), c.expect) << c.text;
    }
}

TEST(DbtuneLookups, UnknownParameterFillsTheFailedRow) {
    Set s;
    _DB_DbtuneFailedRow failed;
    // Filled with non-zero bytes, so the terminators found below must have been written by the
    // call.
    std::memset(&failed, 0x55, sizeof failed);
    // An unknown parameter name returns -429 and copies the keyword, the parameter and the text
    // into the failed row, which lets a caller report the offending line.
    EXPECT_EQ(S_set_config_str(DBTUNE_SLOT_VALUE, u"MYKEY", u"F_STORAGEX", u"PCTFREE 1", &s.info,
                               &failed),
              -429);
    EXPECT_EQ(narrow(failed.keyword), "MYKEY");
    EXPECT_EQ(narrow(failed.parameter), "F_STORAGEX");
    EXPECT_EQ(narrow(failed.config_string), "PCTFREE 1");
    // A long string is cut, always ended within the record.
    std::u16string longText(5000, u'x');
    EXPECT_EQ(
        S_set_config_str(DBTUNE_SLOT_VALUE, u"MYKEY", u"ZZZ", longText.c_str(), &s.info, &failed),
        -429);
    // The 5000 characters are cut to 2047, with the terminator after them.
    EXPECT_EQ(ZES_wstrlen(failed.config_string), 2047u);
}

// Parameter names count dimensions from 1 but the array from 0, so SDO_DIMNAME_2 and SDO_UB_2 land
// in dims[1]. Its lower bound was never set and keeps the built-in -1.
TEST(DbtuneLookups, SpatialConfigCopiesTheIndexShapeIntoAnEmptyAddsShape) {
    Set s;
    ASSERT_EQ(s.value("SDO_INDEX_SHAPE", "TABLESPACE IX"), 0);
    ASSERT_EQ(s.value("SDO_DIMNAME_2", "Y"), 0);
    ASSERT_EQ(s.value("SDO_UB_2", "90"), 0);
    ASSERT_EQ(s.value("SDO_SRID", "4326"), 0);
    _DB_SdoLayerConfig sdo;
    ASSERT_EQ(db_get_sdo_layer_config(&s.info, &sdo), 0);
    EXPECT_EQ(narrow(sdo.index_shape), "TABLESPACE IX");
    EXPECT_EQ(narrow(sdo.adds_index_shape), "TABLESPACE IX");
    EXPECT_EQ(narrow(sdo.dims[1].name), "Y");
    EXPECT_EQ(sdo.dims[1].upper, 90.0);
    EXPECT_EQ(sdo.dims[1].lower, -1.0);
    EXPECT_EQ(sdo.srid, 4326);
    EXPECT_EQ(narrow(sdo.layer_gtype), "POINT");
    // The same result struct is used again: once SDO_A_INDEX_SHAPE has a text of its own, that
    // text must replace the copy of the index shape made by the first call.
    ASSERT_EQ(s.value("SDO_A_INDEX_SHAPE", "TABLESPACE AX"), 0);
    ASSERT_EQ(db_get_sdo_layer_config(&s.info, &sdo), 0);
    EXPECT_EQ(narrow(sdo.adds_index_shape), "TABLESPACE AX");
    // Either pointer being null gives -66.
    EXPECT_EQ(db_get_sdo_layer_config(nullptr, &sdo), -66);
    EXPECT_EQ(db_get_sdo_layer_config(&s.info, nullptr), -66);
}

TEST(DbtuneLookups, ReinitialisingASetForgetsEarlierValues) {
    Set s;
    ASSERT_EQ(s.value("SDO_SRID", "8307"), 0);
    ASSERT_EQ(s.value("F_STORAGE", "X"), 0);
    // Runs on a set that already holds values; afterwards both the number and the text must read
    // as built-in again.
    ASSERT_EQ(S_init_dbtune(&s.info), 0);
    EXPECT_EQ(db_get_dbtune_int_param(&s.info, DBTUNE_SDO_SRID), 0);
    EXPECT_EQ(s.str(DBTUNE_F_STORAGE), "PCTFREE 0 INITRANS 4");
}

TEST(DbtuneBuiltins, KeywordsCarryTheirOwnValuesAsDefaults) {
    // Positions start at 0 and names match without case. An unknown keyword gives -1, so callers
    // must test for that before using the result as a position.
    EXPECT_EQ(db_dbtune_builtin_position(u"defaults"), 0);
    EXPECT_EQ(db_dbtune_builtin_position(u"TERRAIN_DEFAULTS::EMBEDDED"), 15);
    EXPECT_EQ(db_dbtune_builtin_position(u"MY_KEYWORD"), -1);
    int topo = db_dbtune_builtin_position(u"TOPOLOGY_DEFAULTS");
    int n = 0;
    for (int32_t id = 0; id < DBTUNE_PARAM_COUNT; ++id)
        n += db_dbtune_builtin_has_param(topo, id);
    EXPECT_EQ(n, 20);

    DBTUNE_KEYWORD_SET set{};
    // Returns the position of the keyword in the set. Adding the same name in another case returns
    // the existing position, so the four adds here leave three keywords, and names are stored in
    // upper case.
    int a = db_dbtune_set_add(&set, u"network_defaults");
    ASSERT_EQ(a, 0);
    EXPECT_EQ(db_dbtune_set_add(&set, u"NETWORK_DEFAULTS"), 0);
    EXPECT_EQ(db_dbtune_set_add(&set, u"ST_GEOMETRY"), 1);
    EXPECT_EQ(db_dbtune_set_add(&set, u"mine"), 2);
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(narrow(set.keywords[0].keyword), "NETWORK_DEFAULTS");
    EXPECT_EQ(narrow(set.keywords[2].keyword), "MINE");
    DBTUNE_KEYWORD_INFO* net = &set.keywords[0];
    EXPECT_EQ(narrow(db_get_dbtune_str_param(net, DBTUNE_COMMENT)),
              "The base system initialization parameters for NETWORK_DEFAULTS");
    // The text specific to this keyword sits at the built-in level. default_set stays 0, so a
    // later DEFAULTS row can still be told apart from it.
    EXPECT_EQ(net->params[net->param_index[DBTUNE_COMMENT]].default_set, 0);
    EXPECT_EQ(narrow(db_get_dbtune_str_param(&set.keywords[1], DBTUNE_GEOMETRY_STORAGE)),
              "ST_GEOMETRY");
    // A keyword that is not built in gets the general built-in value, unlike ST_GEOMETRY above,
    // which carries its own.
    EXPECT_EQ(narrow(db_get_dbtune_str_param(&set.keywords[2], DBTUNE_GEOMETRY_STORAGE)),
              "ZELBINARY");
    db_dbtune_set_free(&set);
    EXPECT_EQ(set.count, 0);
}

// ---- Obsolete parameters -------------------------------------------------------------

struct ObsoleteCase {
    const char* name;
    // Rows set under the keyword, in this order, before the conversion runs.
    std::vector<std::pair<const char*, const char*>> given;
    std::vector<std::pair<int32_t, const char*>> expect; // values after the conversion
};

// Old parameters are routed by prefix: A_ parameters feed the B_ storage and index, I_TBLSP feeds
// many indexes at once but no table, and S_MAXX goes into the table and both of its indexes. A
// current parameter with its own row, such as F_STORAGE set to MINE, is kept.
TEST(DbtuneObsolete, ComposesClausesIntoTheCurrentParameters) {
    // The untouched built-in text. Expecting it means the conversion must leave that table
    // parameter alone.
    const char* kStorage = "PCTFREE 0 INITRANS 4";
    const char* kIndex = "PCTFREE 0 INITRANS 4 NOLOGGING";
    // Blanks are compared exactly, because a clause that is left out still leaves its separators
    // behind. F_INIT of 64K opens a STORAGE clause that begins with FREELISTS 4, giving "
    // STORAGE (FREELISTS 4  INITIAL 64K )". For F_MINX and F_PCTI a value of -1 means unset and
    // opens nothing, while 2 and 0 are written out. F_ITRANS of 7.9 is cut to 7.
    const ObsoleteCase cases[] = {
        {"tablespace and pctfree",
         {{"F_TBLSP", "FEATS"}, {"F_PCTFRE", "10"}},
         {{DBTUNE_F_STORAGE, " TABLESPACE FEATS  PCTFREE 10 "},
          {DBTUNE_F_INDEX_FID, kIndex},
          {DBTUNE_B_STORAGE, kStorage}}},
        {"initial extent only",
         {{"F_INIT", "64K"}},
         {{DBTUNE_F_STORAGE, "   STORAGE (FREELISTS 4  INITIAL 64K )"},
          {DBTUNE_F_INDEX_FID, kIndex},
          {DBTUNE_F_INDEX_AREA, kIndex}}},
        {"own F_STORAGE kept",
         {{"F_INIT", "64K"}, {"F_STORAGE", "MINE"}},
         {{DBTUNE_F_STORAGE, "MINE"}}},
        {"index tablespace only",
         {{"I_TBLSP", "IDX"}},
         {{DBTUNE_F_INDEX_FID, " TABLESPACE IDX  "},
          {DBTUNE_F_INDEX_AREA, " TABLESPACE IDX  "},
          {DBTUNE_F_INDEX_LEN, " TABLESPACE IDX  "},
          {DBTUNE_B_INDEX_ROWID, " TABLESPACE IDX  "},
          {DBTUNE_B_INDEX_SHAPE, " TABLESPACE IDX  "},
          {DBTUNE_B_INDEX_USER, " TABLESPACE IDX  "},
          {DBTUNE_S_INDEX_ALL, " TABLESPACE IDX  "},
          {DBTUNE_S_INDEX_SP_FID, " TABLESPACE IDX  "},
          {DBTUNE_LF_INDEXES, " TABLESPACE IDX  "},
          {DBTUNE_LD_INDEX_DATA_ID, " TABLESPACE IDX  "},
          {DBTUNE_LD_INDEX_ROWID, " TABLESPACE IDX  "},
          {DBTUNE_F_STORAGE, kStorage},
          {DBTUNE_B_STORAGE, kStorage},
          {DBTUNE_LD_STORAGE, kStorage},
          {DBTUNE_SDO_INDEX_SHAPE, ""}}},
        {"spatial extents",
         {{"SDO_INITIAL", "10"}, {"SDO_NEXT", "20"}},
         {{DBTUNE_SDO_INDEX_SHAPE, "  INITIAL = 10, NEXT = 20  "}, {DBTUNE_F_STORAGE, kStorage}}},
        {"spatial tablespace and btree",
         {{"SDO_TABLESPACE", "SP"}, {"SDO_BTREE_PCTINCREASE", "0"}},
         {{DBTUNE_SDO_INDEX_SHAPE, "  TABLESPACE = SP, BTREE_PCTINCREASE = 0  "}}},
        {"attribute table becomes business table",
         {{"A_TBLSP", "BUS"}, {"A_PCTFRE", "5"}, {"A_ITRANS", "3"}, {"A_IX1_INIT", "1M"}},
         {{DBTUNE_B_STORAGE, " TABLESPACE BUS  PCTFREE 5 INITRANS 3 "},
          {DBTUNE_B_INDEX_ROWID, "  PCTFREE 5 INITRANS 3  STORAGE (FREELISTS 4  INITIAL 1M )"},
          {DBTUNE_A_STORAGE, kStorage}}},
        {"spatial index table, two index storages",
         {{"S_IX1_NEXT", "2M"}, {"S_IX2_INIT", "3M"}, {"S_MAXX", "99"}},
         {{DBTUNE_S_STORAGE, "   STORAGE (FREELISTS 4  MAXEXTENTS 99)"},
          {DBTUNE_S_INDEX_ALL, "   STORAGE (FREELISTS 4  NEXT 2M  MAXEXTENTS 99)"},
          {DBTUNE_S_INDEX_SP_FID, "   STORAGE (FREELISTS 4  INITIAL 3M  MAXEXTENTS 99)"}}},
        {"minimum extents and increase open only above -1",
         {{"F_MINX", "-1"}, {"F_PCTI", "-1"}},
         {{DBTUNE_F_STORAGE, kStorage}}},
        {"minimum extents opens storage",
         {{"F_MINX", "2"}, {"F_PCTI", "0"}, {"F_ITRANS", "7.9"}},
         {{DBTUNE_F_STORAGE, "  INITRANS 7  STORAGE (FREELISTS 4  MINEXTENTS 2 PCTINCREASE 0)"},
          {DBTUNE_F_INDEX_FID, "  INITRANS 7  STORAGE (FREELISTS 4  MINEXTENTS 2 PCTINCREASE 0)"}}},
        {"log files",
         {{"LF_TBLSP", "LF"}, {"LD_TBLSP", "LD"}, {"LD_PCTFRE", "1"}, {"LD_IX2_INIT", "8K"}},
         {{DBTUNE_LF_STORAGE, " TABLESPACE LF  "},
          {DBTUNE_LD_STORAGE, " TABLESPACE LD  PCTFREE 1 "},
          {DBTUNE_LF_INDEXES, "  PCTFREE 1 "},
          {DBTUNE_LD_INDEX_DATA_ID, "  PCTFREE 1 "},
          {DBTUNE_LD_INDEX_ROWID, "  PCTFREE 1  STORAGE (FREELISTS 4  INITIAL 8K )"}}},
        {"dropped parameters change nothing",
         {{"D_TBLSP", "X"}, {"T_TBLSP", "X"}, {"F_CLSTR", "X"}, {"RASTER_BINARY_TYPE", "X"}},
         {{DBTUNE_F_STORAGE, kStorage}, {DBTUNE_D_STORAGE, kStorage}}},
    };
    for (const ObsoleteCase& c : cases) {
        Set s;
        for (const auto& g : c.given)
            ASSERT_EQ(s.value(g.first, g.second), 0) << c.name;
        // Runs once all rows are in, since one composed text can draw on several of them.
        ASSERT_EQ(db_dbtune_convert_obsolete(&s.info), 0) << c.name;
        for (const auto& e : c.expect)
            EXPECT_EQ(s.str(e.first), e.second) << c.name << ": " << db_dbtune_param_name(e.first);
    }
}

// The conversion looks at own rows only. Obsolete parameters in the default slot are accepted when
// set, yet the current parameters keep their built-in texts.
TEST(DbtuneObsolete, ParametersUnderTheDefaultKeywordAreNotConverted) {
    Set s;
    ASSERT_EQ(s.defaultRow("F_TBLSP", "FEATS"), 0);
    ASSERT_EQ(s.defaultRow("I_TBLSP", "IDX"), 0);
    ASSERT_EQ(db_dbtune_convert_obsolete(&s.info), 0);
    EXPECT_EQ(s.str(DBTUNE_F_STORAGE), "PCTFREE 0 INITRANS 4");
    EXPECT_EQ(s.str(DBTUNE_F_INDEX_FID), "PCTFREE 0 INITRANS 4 NOLOGGING");
}

// F_STORAGE has no default row, so the composed text goes into its default slot too and
// default_set becomes 1. B_STORAGE already has one, which stays as it was while the composed text
// goes into the own slot only.
TEST(DbtuneObsolete, TheComposedTextAlsoFillsAnUnsetDefaultSlot) {
    Set s;
    ASSERT_EQ(s.value("F_TBLSP", "FEATS"), 0);
    ASSERT_EQ(s.defaultRow("B_STORAGE", "FROM DEFAULTS"), 0);
    ASSERT_EQ(s.value("A_TBLSP", "BUS"), 0);
    ASSERT_EQ(db_dbtune_convert_obsolete(&s.info), 0);
    // Reads the entry directly, since the string lookup returns only the winning text and would
    // hide what the default slot holds.
    const DBTUNE_PARAM_ENTRY& f = s.info.params[s.info.param_index[DBTUNE_F_STORAGE]];
    EXPECT_EQ(f.default_set, 1);
    EXPECT_EQ(narrow(f.default_str), " TABLESPACE FEATS  ");
    const DBTUNE_PARAM_ENTRY& b = s.info.params[s.info.param_index[DBTUNE_B_STORAGE]];
    EXPECT_EQ(narrow(b.default_str), "FROM DEFAULTS");
    EXPECT_EQ(narrow(b.value_str), " TABLESPACE BUS  ");
}

// Repeats the whole sequence with a failure at n = 1, 2, 3 and so on, until a run finishes without
// the failure firing. Every run before that must report ZE_OUT_OF_SVMEM.
TEST(DbtuneObsolete, ExhaustedMemoryFailsCleanly) {
    for (long n = 1;; ++n) {
        // A new zeroed set for each run, because the failure may strike before the initialiser has
        // filled anything.
        DBTUNE_KEYWORD_INFO info{};
        int rc;
        long fired;
        {
            ZesAllocFailure fail(n);
            rc = S_init_dbtune(&info);
            // Each step runs only if the one before succeeded, so rc keeps the first error.
            if (rc == 0)
                rc = S_set_config_str(DBTUNE_SLOT_VALUE, u"K", u"F_TBLSP", u"T", &info, nullptr);
            if (rc == 0)
                rc = db_dbtune_convert_obsolete(&info);
            // Read before the failure object goes out of scope; the clean-up and checks below then
            // run without it.
            fired = fail.fired();
        }
        // Called after failed runs too, so it has to cope with a set that is only partly built.
        db_dbtune_free(&info);
        if (!fired) {
            EXPECT_EQ(rc, 0);
            break;
        }
        EXPECT_EQ(rc, ZE_OUT_OF_SVMEM) << n;
    }
}

TEST(DbtuneCatalogue, ExhaustedMemoryFailsTheParameterListCleanly) {
    for (long n = 1;; ++n) {
        WCHAR** names = nullptr;
        // Starts at -1 so that the 0 expected after a failure must have been written by the call.
        int count = -1, rc;
        bool fired;
        {
            ZesAllocFailure fail(n);
            rc = DB_dbtune_get_parameters(nullptr, &names, &count);
            fired = fail.fired();
        }
        // The first run in which nothing failed ends the loop, and only this run has a list to
        // free.
        if (!fired) {
            EXPECT_EQ(rc, 0);
            ZES_dbtune_free_parameter_list(names, count);
            break;
        }
        EXPECT_EQ(rc, ZE_OUT_OF_SVMEM) << n;
        // After a failure the caller gets no partial list: the pointer is null and the count 0, so
        // there is nothing to release.
        EXPECT_EQ(names, nullptr);
        EXPECT_EQ(count, 0);
    }
}

} // namespace
