// Storage keywords: the catalogue, the built-in keywords, parameter sets and
// the lookups by id.
#include "dblayer_config.h"

#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace dbtcfg {

// A catalogue row of a text parameter. The position of a row and its id are separate things:
// LD_INDEX_ROWID (100) stands before LD_INDEX_DATA_ID (99). Callers pass ids, and rowOfId turns
// them into positions.
struct TextRow {
    // Serves directly as an array index in rowOfId and in param_index, so it must be unique across
    // both catalogue tables and stay below DBTUNE_PARAM_COUNT and DBTUNE_INDEX_SLOTS.
    int32_t id;
    const char* name;
    // Must not be null, as its first character is read. An empty text means no default:
    // default_str then stays null, and db_get_dbtune_str_param answers with an empty string.
    const char* def;
    // 1 keeps the name out of the list of DB_dbtune_get_parameters. The parameter still gets an
    // entry in each parameter set, so S_set_config_str accepts it and the lookups answer for it.
    int32_t obsolete;
};
// The counterpart of TextRow for number parameters. The ids of both tables share one number space,
// so a new row here must not reuse an id of a text row.
struct NumRow {
    int32_t id;
    const char* name;
    // What the number lookups return while no value is set: SDO_ORDCNT then reads as -1, SDO_SRID
    // as 0.
    double def;
    int32_t obsolete;
};
// Also the border in the combined row numbering: rows below it are text rows, the rest are number
// rows shifted by it. Both counts together must give DBTUNE_PARAM_COUNT, because S_init_dbtune
// walks the two tables as one run.
constexpr int kTextRows = DBTUNE_TEXT_ROWS;
constexpr int kNumRows = DBTUNE_NUM_ROWS;

// Text parameters in the catalogue order.
const TextRow kStringValues[kTextRows] = {
    {0, "F_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {1, "F_INDEX_AREA", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {2, "F_INDEX_LEN", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {3, "F_INDEX_FID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {5, "S_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {6, "S_INDEX_ALL", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {7, "S_INDEX_SP_FID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {8, "B_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {9, "B_INDEX_ROWID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {10, "B_INDEX_SHAPE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {11, "B_INDEX_USER", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {12, "B_INDEX_XML", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {13, "B_INDEX_RASTER", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {14, "B_INDEX_TO_DATE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {15, "A_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {16, "A_INDEX_ROWID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {17, "A_INDEX_SHAPE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {18, "A_INDEX_STATEID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {19, "A_INDEX_USER", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {20, "A_INDEX_XML", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {21, "A_INDEX_RASTER", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {22, "D_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {23, "D_INDEX_STATE_ROWID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {24, "D_INDEX_DELETED_AT", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {25, "GEOMETRY_STORAGE", "ZELBINARY", 0},
    {26, "ATTRIBUTE_BINARY", "BLOB", 0},
    {27, "ST_GEOM_LOB_STORAGE", " STORE AS (CHUNK 8K CACHE ENABLE STORAGE IN ROW PCTVERSION 1)", 0},
    {28, "SDO_INDEX_SHAPE", "", 0},
    {29, "SDO_A_INDEX_SHAPE", "", 0},
    {36, "SDO_DIMNAME_1", "", 0},
    {40, "SDO_DIMNAME_2", "", 0},
    {44, "SDO_DIMNAME_3", "", 0},
    {48, "SDO_DIMNAME_4", "", 0},
    {54, "SDO_INDEX", "", 0},
    {62, "SDO_LAYER_GTYPE", "POINT", 0},
    {82, "LF_INDEXES", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {83, "LF_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {98, "LD_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {100, "LD_INDEX_ROWID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {99, "LD_INDEX_DATA_ID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {102, "SESSION_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {103, "SESSION_INDEX", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {108, "RAS_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {109, "RAS_INDEX_ID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {110, "BND_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {111, "BND_INDEX_ID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {112, "BND_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {113, "AUX_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {114, "AUX_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {115, "BLK_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {116, "BLK_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {118, "RASTER_STORAGE", "", 0},
    {119, "RDT_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {120, "RDT_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {121, "XML_DOC_INDEX", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {122, "XML_DOC_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {123, "XML_DOC_UNCOMPRESSED_TYPE", "", 0},
    {124, "XML_DOC_MODE", "COMPRESSED", 0},
    {125, "XML_DOC_TEXT_TYPE", "LONGRAW", 0},
    {126, "XML_DOC_LOB_STORAGE", "NOCACHE NOLOGGING CHUNK 4K PCTVERSION 5 DISABLE STORAGE IN ROW",
     0},
    {127, "XML_DOC_VAL_LOB_STORAGE",
     "NOCACHE NOLOGGING CHUNK 4K PCTVERSION 5 DISABLE STORAGE IN ROW", 0},
    {128, "XML_IDX_STORAGE", "PCTFREE 0 INITRANS 4", 0},
    {129, "XML_IDX_INDEX_PK", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {130, "XML_IDX_INDEX_ID", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {131, "XML_IDX_INDEX_TAG", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {132, "XML_IDX_INDEX_DOUBLE", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {133, "XML_IDX_INDEX_TEXT", "", 0},
    {191, "XML_IDX_INDEX_STRING", "PCTFREE 0 INITRANS 4 NOLOGGING", 0},
    {134, "XML_IDX_TEXT_UPDATE_METHOD", "NONE", 0},
    {135, "XML_IDX_TEXT_UPDATE_MEMORY", "", 0},
    {136, "XML_IDX_TEXT_TAG_STORAGE", "NOCACHE NOLOGGING CHUNK 4K PCTVERSION 5", 0},
    {137, "XML_INDEX_TAGS_TABLE", "INITRANS 4 STORAGE (INITIAL 1M)", 0},
    {138, "XML_INDEX_TAGS_INDEX", "INITRANS 5 STORAGE (INITIAL 1M)", 0},
    {104, "COMMENT", "The network default configuration", 0},
    {105, "UI_TEXT", "User Interface text description", 0},
    {106, "UI_NETWORK_TEXT", "The base system initialization parameters for NETWORK_DEFAULTS", 0},
    {107, "UI_TOPOLOGY_TEXT", "The topology default configuration", 0},
    {139, "COMPRESS_ROLLBACK_SEGMENT", "", 0},
    {140, "STATE_LINEAGES_TABLE", "PCTFREE 0 INITRANS 4 STORAGE (INITIAL 7M)", 0},
    {141, "STATE_LINEAGES_INDEX", "PCTFREE 0 INITRANS 4 STORAGE (INITIAL 5M) NOLOGGING", 0},
    {142, "STATES_TABLE", "INITRANS 4 STORAGE (INITIAL 1M)", 0},
    {143, "STATES_INDEX", "INITRANS 5 STORAGE (INITIAL 128K) NOLOGGING", 0},
    {144, "VERSIONS_TABLE", "INITRANS 4 STORAGE (INITIAL 256K)", 0},
    {145, "VERSIONS_INDEX", "INITRANS 4 STORAGE (INITIAL 128K) NOLOGGING", 0},
    {146, "MVTABLES_MODIFIED_TABLE", "INITRANS 4 STORAGE (INITIAL 2M)", 0},
    {147, "MVTABLES_MODIFIED_INDEX", "INITRANS 4 STORAGE (INITIAL  2M) NOLOGGING", 0},
    {63, "SDO_TABLESPACE", "", 1},
    {72, "LF_TBLSP", "", 1},
    {73, "LF_INIT", "", 1},
    {74, "LF_NEXT", "", 1},
    {76, "LF_MAXX", "", 1},
    {84, "LD_TBLSP", "", 1},
    {85, "LD_INIT", "", 1},
    {86, "LD_NEXT", "", 1},
    {88, "LD_MAXX", "", 1},
    {94, "LD_IX1_INIT", "", 1},
    {95, "LD_IX1_NEXT", "", 1},
    {96, "LD_IX2_INIT", "", 1},
    {97, "LD_IX2_NEXT", "", 1},
    {148, "D_TBLSP", "", 1},
    {149, "T_TBLSP", "", 1},
    {150, "I_TBLSP", "", 1},
    {151, "F_CLSTR", "", 1},
    {152, "F_INIT", "", 1},
    {153, "F_NEXT", "", 1},
    {155, "F_MAXX", "", 1},
    {161, "F_IX1_INIT", "", 1},
    {162, "F_IX1_NEXT", "", 1},
    {4, "F_TBLSP", "", 1},
    {164, "A_TBLSP", "", 1},
    {165, "A_INIT", "", 1},
    {166, "A_NEXT", "", 1},
    {168, "A_MAXX", "", 1},
    {174, "A_IX1_INIT", "", 1},
    {175, "A_IX1_NEXT", "", 1},
    {176, "S_TBLSP", "", 1},
    {177, "S_INIT", "", 1},
    {178, "S_NEXT", "", 1},
    {180, "S_MAXX", "", 1},
    {186, "S_IX1_INIT", "", 1},
    {187, "S_IX1_NEXT", "", 1},
    {188, "S_IX2_INIT", "", 1},
    {189, "S_IX2_NEXT", "", 1},
    {117, "RASTER_BINARY_TYPE", "", 1},
    {190, "UNICODE_STRING", "TRUE", 0},
    {192, "UI_TERRAIN_TEXT", "The terrain default configuration", 0},
};
// Number parameters in the catalogue order.
const NumRow kNumValues[kNumRows] = {
    {30, "SDO_TESSELLATION", -1.0, 0},
    {31, "SDO_DIM_X_LOWER", -1.0, 0},
    {32, "SDO_DIM_X_UPPER", -1.0, 0},
    {33, "SDO_DIM_Y_LOWER", -1.0, 0},
    {34, "SDO_DIM_Y_UPPER", -1.0, 0},
    {35, "SDO_DIM_TOLERANCE", -1.0, 0},
    {37, "SDO_LB_1", -1.0, 0},
    {38, "SDO_UB_1", -1.0, 0},
    {39, "SDO_TOLERANCE_1", -1.0, 0},
    {41, "SDO_LB_2", -1.0, 0},
    {42, "SDO_UB_2", -1.0, 0},
    {43, "SDO_TOLERANCE_2", -1.0, 0},
    {45, "SDO_LB_3", -1.0, 0},
    {46, "SDO_UB_3", -1.0, 0},
    {47, "SDO_TOLERANCE_3", -1.0, 0},
    {49, "SDO_LB_4", -1.0, 0},
    {50, "SDO_UB_4", -1.0, 0},
    {51, "SDO_TOLERANCE_4", -1.0, 0},
    {52, "SDO_ORDCNT", -1.0, 0},
    {53, "SDO_SRID", 0.0, 0},
    {55, "SDO_LEVEL", -1.0, 0},
    {56, "SDO_ZELGRID_LEVEL1", -1.0, 0},
    {57, "SDO_ZELGRID_LEVEL2", -1.0, 0},
    {58, "SDO_ZELGRID_LEVEL3", -1.0, 0},
    {59, "SDO_NUMTILES", -1.0, 0},
    {60, "SDO_MAXLEVEL", -1.0, 0},
    {61, "SDO_COMMIT_INTERVAL", -1.0, 0},
    {101, "SESSION_TEMP_TABLE", 0.0, 0},
    {64, "SDO_INITIAL", -1.0, 1},
    {65, "SDO_NEXT", -1.0, 1},
    {66, "SDO_MINEXTENTS", -1.0, 1},
    {67, "SDO_MAXEXTENTS", -1.0, 1},
    {68, "SDO_PCTINCREASE", -1.0, 1},
    {69, "SDO_BTREE_INITIAL", -1.0, 1},
    {70, "SDO_BTREE_NEXT", -1.0, 1},
    {71, "SDO_BTREE_PCTINCREASE", -1.0, 1},
    {75, "LF_MINX", -1.0, 1},
    {77, "LF_PCTI", -1.0, 1},
    {78, "LF_ITRANS", -1.0, 1},
    {79, "LF_MAXTRS", -1.0, 1},
    {80, "LF_PCTFRE", -1.0, 1},
    {81, "LF_PCTUSD", -1.0, 1},
    {87, "LD_MINX", -1.0, 1},
    {89, "LD_PCTI", -1.0, 1},
    {90, "LD_ITRANS", -1.0, 1},
    {91, "LD_MAXTRS", -1.0, 1},
    {92, "LD_PCTFRE", -1.0, 1},
    {93, "LD_PCTUSD", -1.0, 1},
    {154, "F_MINX", -1.0, 1},
    {156, "F_PCTI", -1.0, 1},
    {157, "F_ITRANS", -1.0, 1},
    {158, "F_MAXTRS", -1.0, 1},
    {159, "F_PCTFRE", -1.0, 1},
    {160, "F_PCTUSD", -1.0, 1},
    {163, "F_IX1_PCTFRE", -1.0, 1},
    {167, "A_MINX", -1.0, 1},
    {169, "A_PCTI", -1.0, 1},
    {170, "A_ITRANS", -1.0, 1},
    {171, "A_MAXTRS", -1.0, 1},
    {172, "A_PCTFRE", -1.0, 1},
    {173, "A_PCTUSD", -1.0, 1},
    {179, "S_MINX", -1.0, 1},
    {181, "S_PCTI", -1.0, 1},
    {182, "S_ITRANS", -1.0, 1},
    {183, "S_MAXTRS", -1.0, 1},
    {184, "S_PCTFRE", -1.0, 1},
    {185, "S_PCTUSD", -1.0, 1},
};

// ---- Built-in keywords: their parameters and, for some, a value of their own.

struct BuiltinParam {
    // A catalogue id. The order of a keyword's parameters has no effect on the functions below,
    // which search or walk the whole list.
    int32_t id;
    const char* own; // null: the parameter's built-in default
};
// A keyword with the list of parameters that belong to it. The list answers
// db_dbtune_builtin_has_param; of its rows, those with a text of their own also change the
// defaults of a parameter set.
struct BuiltinKeyword {
    const char* name;
    const BuiltinParam* params;
    // Length of params, computed by KW from the array itself, so adding a parameter to a list
    // needs no second edit.
    int count;
};

// Lists a parameter that keeps its catalogue default. The name is pasted onto DBTUNE_, so a
// misspelt parameter fails to compile instead of ending up with a wrong id.
#define P(name)                                                                                    \
    { DBTUNE_##name, nullptr }
// Lists a parameter with a text that replaces the catalogue default for this keyword, as
// GEOMETRY_STORAGE does with "ST_GEOMETRY" where the catalogue has "ZELBINARY".
#define PV(name, value)                                                                            \
    { DBTUNE_##name, value }

// All rows keep the catalogue default, so applying this keyword to a fresh parameter set changes
// nothing; the list serves membership. Parameters absent here, such as ST_GEOM_LOB_STORAGE, still
// have an entry with their catalogue default in the set.
const BuiltinParam kDefaults[] = {
    P(F_STORAGE),
    P(F_INDEX_FID),
    P(F_INDEX_AREA),
    P(F_INDEX_LEN),
    P(S_STORAGE),
    P(S_INDEX_ALL),
    P(S_INDEX_SP_FID),
    P(B_STORAGE),
    P(B_INDEX_ROWID),
    P(B_INDEX_SHAPE),
    P(B_INDEX_USER),
    P(B_INDEX_XML),
    P(B_INDEX_RASTER),
    P(B_INDEX_TO_DATE),
    P(A_STORAGE),
    P(A_INDEX_ROWID),
    P(A_INDEX_SHAPE),
    P(A_INDEX_STATEID),
    P(A_INDEX_USER),
    P(A_INDEX_XML),
    P(A_INDEX_RASTER),
    P(D_STORAGE),
    P(D_INDEX_STATE_ROWID),
    P(D_INDEX_DELETED_AT),
    P(GEOMETRY_STORAGE),
    P(ATTRIBUTE_BINARY),
    P(RAS_STORAGE),
    P(RAS_INDEX_ID),
    P(BND_STORAGE),
    P(BND_INDEX_COMPOSITE),
    P(BND_INDEX_ID),
    P(AUX_STORAGE),
    P(AUX_INDEX_COMPOSITE),
    P(BLK_STORAGE),
    P(BLK_INDEX_COMPOSITE),
    P(XML_DOC_TEXT_TYPE),
    P(XML_IDX_TEXT_UPDATE_METHOD),
    P(XML_DOC_STORAGE),
    P(XML_DOC_MODE),
    P(XML_DOC_UNCOMPRESSED_TYPE),
    P(XML_DOC_INDEX),
    P(XML_DOC_LOB_STORAGE),
    P(XML_DOC_VAL_LOB_STORAGE),
    P(XML_IDX_STORAGE),
    P(XML_IDX_INDEX_PK),
    P(XML_IDX_INDEX_ID),
    P(XML_IDX_INDEX_TAG),
    P(XML_IDX_INDEX_DOUBLE),
    P(XML_IDX_INDEX_TEXT),
    P(XML_IDX_INDEX_STRING),
    P(XML_IDX_TEXT_UPDATE_MEMORY),
    P(XML_IDX_TEXT_TAG_STORAGE),
    P(UI_TEXT),
};
// The text for ST_GEOM_LOB_STORAGE equals the catalogue default. Being a value of its own, it does
// not follow a later change of the catalogue row.
const BuiltinParam kStGeometry[] = {
    PV(GEOMETRY_STORAGE, "ST_GEOMETRY"),
    PV(ST_GEOM_LOB_STORAGE, " STORE AS (CHUNK 8K CACHE ENABLE STORAGE IN ROW PCTVERSION 1)"),
    P(ATTRIBUTE_BINARY),
    P(UI_TEXT),
    P(COMMENT),
};
// Differs from a freshly made parameter set in GEOMETRY_STORAGE alone; the other rows state
// membership.
const BuiltinParam kSdoGeometry[] = {
    PV(GEOMETRY_STORAGE, "SDO_GEOMETRY"),
    P(ATTRIBUTE_BINARY),
    P(UI_TEXT),
    P(COMMENT),
};
// "BLOB" repeats the catalogue default of ATTRIBUTE_BINARY, but pins it: this keyword keeps BLOB
// even if the catalogue row is changed.
const BuiltinParam kZelLob[] = {
    PV(GEOMETRY_STORAGE, "ZELLOB"),
    PV(ATTRIBUTE_BINARY, "BLOB"),
    P(UI_TEXT),
    P(COMMENT),
};
// Does not list ATTRIBUTE_BINARY, unlike the three geometry keywords above. A parameter set for
// this keyword still answers it with the catalogue default.
const BuiltinParam kWkbGeometry[] = {
    PV(GEOMETRY_STORAGE, "OGCWKB"),
    P(UI_TEXT),
};
// SESSION_TEMP_TABLE is a number parameter among text ones. The list needs no mark for that, since
// the kind is found through the id.
const BuiltinParam kLogfileDefaults[] = {
    P(LF_STORAGE),       P(LF_INDEXES),      P(LD_STORAGE),    P(LD_INDEX_ROWID),
    P(LD_INDEX_DATA_ID), P(SESSION_STORAGE), P(SESSION_INDEX), P(SESSION_TEMP_TABLE),
};
// COMMENT and UI_NETWORK_TEXT carry texts of their own because this keyword uses the two catalogue
// texts the other way round.
const BuiltinParam kNetworkDefaults[] = {
    PV(ATTRIBUTE_BINARY, "BLOB"),
    P(F_STORAGE),
    P(F_INDEX_FID),
    P(F_INDEX_AREA),
    P(F_INDEX_LEN),
    P(S_STORAGE),
    P(S_INDEX_SP_FID),
    P(S_INDEX_ALL),
    P(B_STORAGE),
    P(B_INDEX_SHAPE),
    P(B_INDEX_USER),
    P(B_INDEX_ROWID),
    P(A_STORAGE),
    P(A_INDEX_ROWID),
    P(A_INDEX_SHAPE),
    P(A_INDEX_STATEID),
    P(A_INDEX_USER),
    P(D_STORAGE),
    P(D_INDEX_STATE_ROWID),
    P(D_INDEX_DELETED_AT),
    PV(COMMENT, "The base system initialization parameters for NETWORK_DEFAULTS"),
    PV(UI_NETWORK_TEXT, "The network default configuration"),
};
// NETWORK_DEFAULTS::DESC and NETWORK_DEFAULTS::NETWORK.
const BuiltinParam kNetworkTen[] = {
    P(B_STORAGE),           P(B_INDEX_ROWID),      P(B_INDEX_USER), P(A_STORAGE),
    P(A_INDEX_ROWID),       P(A_INDEX_STATEID),    P(A_INDEX_USER), P(D_STORAGE),
    P(D_INDEX_STATE_ROWID), P(D_INDEX_DELETED_AT),
};
// Has no texts of its own, so db_dbtune_apply_builtin_values passes over all of its rows and the
// catalogue defaults stand.
const BuiltinParam kDataDictionary[] = {
    P(B_STORAGE),
    P(B_INDEX_ROWID),
    P(B_INDEX_USER),
    P(STATES_TABLE),
    P(STATES_INDEX),
    P(STATE_LINEAGES_TABLE),
    P(STATE_LINEAGES_INDEX),
    P(VERSIONS_TABLE),
    P(VERSIONS_INDEX),
    P(MVTABLES_MODIFIED_TABLE),
    P(MVTABLES_MODIFIED_INDEX),
    P(XML_INDEX_TAGS_TABLE),
    P(XML_INDEX_TAGS_INDEX),
    P(ATTRIBUTE_BINARY),
};
// Pins ATTRIBUTE_BINARY to "BLOB" independently of the catalogue row, and keeps the catalogue text
// for UI_TEXT.
const BuiltinParam kSurveyMultiBinary[] = {
    PV(ATTRIBUTE_BINARY, "BLOB"),
    P(UI_TEXT),
};
// The rows shared by the topology and terrain lists: 4 F, 3 S, 4 B, 5 A and 3 D parameters, 19 in
// all. An edit here changes three arrays and through them four keywords, and must be matched in
// the count asserted for TOPOLOGY_DEFAULTS.
#define TOPOLOGY_NINETEEN                                                                          \
    P(F_STORAGE), P(F_INDEX_AREA), P(F_INDEX_LEN), P(F_INDEX_FID), P(S_STORAGE), P(S_INDEX_ALL),   \
        P(S_INDEX_SP_FID), P(B_STORAGE), P(B_INDEX_ROWID), P(B_INDEX_SHAPE), P(B_INDEX_USER),      \
        P(A_STORAGE), P(A_INDEX_ROWID), P(A_INDEX_STATEID), P(A_INDEX_SHAPE), P(A_INDEX_USER),     \
        P(D_STORAGE), P(D_INDEX_DELETED_AT), P(D_INDEX_STATE_ROWID)
// The shared nineteen plus the description text, which makes the 20 that the assertion below
// expects.
const BuiltinParam kTopologyDefaults[] = {TOPOLOGY_NINETEEN, P(UI_TOPOLOGY_TEXT)};
// Used by two keywords, TOPOLOGY_DEFAULTS::DIRTYAREAS and TERRAIN_DEFAULTS::EMBEDDED, so a change
// made for one of them reaches the other.
const BuiltinParam kTopologyNineteen[] = {TOPOLOGY_NINETEEN};
// Both texts leave out the "DISABLE STORAGE IN ROW" that ends the catalogue defaults of these two
// parameters. The keyword has no further parameters.
const BuiltinParam kOruGazetteer[] = {
    PV(XML_DOC_LOB_STORAGE, "NOCACHE NOLOGGING CHUNK 4K PCTVERSION 5"),
    PV(XML_DOC_VAL_LOB_STORAGE, "NOCACHE NOLOGGING CHUNK 4K PCTVERSION 5"),
};
// The same nineteen storage rows as TOPOLOGY_DEFAULTS, with the terrain description in place of
// the topology one.
const BuiltinParam kTerrainDefaults[] = {TOPOLOGY_NINETEEN, P(UI_TERRAIN_TEXT)};
#undef TOPOLOGY_NINETEEN
#undef P
#undef PV

// The count comes from sizeof, so params must name a real array; given a pointer, the division
// would produce a meaningless count.
#define KW(name, params)                                                                           \
    { name, params, static_cast<int>(sizeof params / sizeof params[0]) }
// The index in this table is the position that the db_dbtune_builtin_ functions take and return:
// DEFAULTS is 0, NETWORK_DEFAULTS::NETWORK is 8. The table must fill all DBTUNE_BUILTIN_KEYWORDS
// places, because a place left over would have a null name, which db_dbtune_builtin_position would
// read.
const BuiltinKeyword kBuiltins[DBTUNE_BUILTIN_KEYWORDS] = {
    KW("DEFAULTS", kDefaults),
    KW("ST_GEOMETRY", kStGeometry),
    KW("SDO_GEOMETRY", kSdoGeometry),
    KW("ZELLOB", kZelLob),
    KW("WKB_GEOMETRY", kWkbGeometry),
    KW("LOGFILE_DEFAULTS", kLogfileDefaults),
    KW("NETWORK_DEFAULTS", kNetworkDefaults),
    KW("NETWORK_DEFAULTS::DESC", kNetworkTen),
    KW("NETWORK_DEFAULTS::NETWORK", kNetworkTen),
    KW("DATA_DICTIONARY", kDataDictionary),
    KW("SURVEY_MULTI_BINARY", kSurveyMultiBinary),
    KW("TOPOLOGY_DEFAULTS", kTopologyDefaults),
    KW("TOPOLOGY_DEFAULTS::DIRTYAREAS", kTopologyNineteen),
    KW("ORU_GAZETTEER", kOruGazetteer),
    KW("TERRAIN_DEFAULTS", kTerrainDefaults),
    KW("TERRAIN_DEFAULTS::EMBEDDED", kTopologyNineteen),
};
#undef KW
// Stops the build when a row is added to or lost from this long list without the number being
// changed on purpose.
static_assert(sizeof kDefaults / sizeof kDefaults[0] == 53, "DEFAULTS has 53 parameters");
static_assert(sizeof kTopologyDefaults / sizeof kTopologyDefaults[0] == 20,
              "TOPOLOGY_DEFAULTS has 20 parameters");

// ---- Helpers --------------------------------------------------------------------------

const WCHAR kEmpty[1] = {0};

// Turns a byte text into WCHAR, cut to fit. Capacity counts the terminator and must be at least 1,
// as the terminator is written in any case: with capacity 4, "ABCDE" becomes "ABC".
void widen(WCHAR* out, int capacity, const char* text) {
    int i = 0;
    // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (; text[i] != 0 && i < capacity - 1; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    out[i] = 0;
}

// Returns a new widened copy that the caller must release with ZES_free, or null when memory runs
// out. The block holds n + 1 units, so widen never cuts the text here.
WCHAR* wideDup(const char* text) {
    size_t n = std::strlen(text);
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(n + 1, sizeof(WCHAR)));
    if (out != nullptr)
        widen(out, static_cast<int>(n + 1), text);
    return out;
}

// Duplicates a wide text, which must not be null; S_set_config_str passes kEmpty in place of null.
// The caller owns the result. Just the n units before the terminator are copied, so the end of the
// text relies on ZES_calloc returning zeroed memory.
WCHAR* wideCopy(const WCHAR* text) {
    size_t n = ZES_wstrlen(text);
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(n + 1, sizeof(WCHAR)));
    if (out != nullptr)
        std::memcpy(out, text, n * sizeof(WCHAR));
    return out;
}

// Without case: Unicode case folding, then code-unit order.
int nameCompare(const WCHAR* a, const WCHAR* b) {
    return ZES_wstrcasecmp(a, b);
}

// The entry order: first code units by value, then the whole names without
// case. Catalogue names all begin with an upper-case letter.
int entryOrder(const DBTUNE_PARAM_ENTRY& a, const DBTUNE_PARAM_ENTRY& b) {
    // Decides by the raw value of the first unit, so the A names come before the B names, and
    // leaves ties to nameCompare. As the catalogue names begin with upper-case letters, this
    // agrees with the caseless order that db_dbtune_find_param searches by; a name starting in
    // lower case could break that search.
    if (a.name[0] != b.name[0])
        return a.name[0] < b.name[0] ? -1 : 1;
    return nameCompare(a.name, b.name);
}

// Releases the two texts an entry owns and resets its values and flags. Name, id, kind and
// obsolete stay. The pointers are nulled so that a later clear or lookup does not touch freed
// memory.
void clearEntry(DBTUNE_PARAM_ENTRY* e) {
    ZES_free(e->value_str);
    ZES_free(e->default_str);
    e->value_str = nullptr;
    e->default_str = nullptr;
    e->value_num = 0;
    e->default_num = 0;
    e->value_set = 0;
    e->default_set = 0;
}

// The catalogue row of an id: text row index, or 126 + number row index.
int rowOfId(int32_t id) {
    // Filled once, on the first call, by the initialiser of the static below. The language makes
    // that initialisation run a single time even when several threads arrive together, and the
    // table is not written afterwards.
    static int rows[DBTUNE_PARAM_COUNT];
    static bool made = [] {
        // Text rows keep their own index and number rows follow after them. SDO_TESSELLATION (30)
        // is the first number row and so maps to 126, while F_STORAGE (0) maps to 0.
        for (int i = 0; i < kTextRows; ++i)
            rows[kStringValues[i].id] = i;
        for (int i = 0; i < kNumRows; ++i)
            rows[kNumValues[i].id] = kTextRows + i;
        return true;
    }();
    (void)made;
    // -1 tells the callers that the id is unknown. It must be tested before the result is used as
    // an index.
    if (id < 0 || id >= DBTUNE_PARAM_COUNT)
        return -1;
    return rows[id];
}

// A number read from a text: from the first digit, "." or "-" on.
bool parseNumber(const WCHAR* text, double* value) {
    // Returns false, leaving *value untouched, when the text is null or holds no character that
    // can start a number. S_set_config_str then keeps what the entry had.
    if (text == nullptr)
        return false;
    const WCHAR* p = text;
    // Leading text is skipped, so "size 12.5" gives 12.5. A "-" in that text also stops the scan:
    // "LEVEL-3" gives -3.
    while (*p != 0 && !((*p >= u'0' && *p <= u'9') || *p == u'.' || *p == u'-'))
        ++p;
    if (*p == 0)
        return false;
    // strtod needs a byte text, so at most 63 units are narrowed, plus a terminator. A unit
    // outside ASCII becomes "?", which ends the number there instead of being cut down to some
    // digit by accident.
    char narrow[64];
    int i = 0;
    for (; p[i] != 0 && i < 63; ++i)
        narrow[i] = p[i] < 0x80 ? static_cast<char>(p[i]) : '?';
    narrow[i] = 0;
    *value = std::strtod(narrow, nullptr);
    return true;
}

} // namespace dbtcfg
using namespace dbtcfg;

// ---- The catalogue --------------------------------------------------------------------

const char* db_dbtune_param_name(int32_t id) {
    // The combined row number picks the table: below kTextRows it is a text row, otherwise
    // kTextRows is taken off again. The name returned is a constant of the catalogue and must not
    // be freed; an unknown id gives null.
    int row = rowOfId(id);
    if (row < 0)
        return nullptr;
    return row < kTextRows ? kStringValues[row].name : kNumValues[row - kTextRows].name;
}

int32_t db_dbtune_param_kind(int32_t id) {
    int row = rowOfId(id);
    // An unknown id has row -1, which is below kTextRows and therefore reports DBTUNE_KIND_TEXT. A
    // caller that must tell the cases apart can check db_dbtune_param_name for null.
    return row >= kTextRows ? DBTUNE_KIND_NUMBER : DBTUNE_KIND_TEXT;
}

int32_t db_dbtune_param_obsolete(int32_t id) {
    int row = rowOfId(id);
    // An unknown id is reported as not obsolete.
    if (row < 0)
        return 0;
    return row < kTextRows ? kStringValues[row].obsolete : kNumValues[row - kTextRows].obsolete;
}

// Brings a parameter set to the catalogue defaults, with no values set. The structure must be
// zeroed before the first call, because a non-null params is taken for a set made earlier and
// reused. Keyword and found are left alone, and texts of a built-in keyword have to be applied
// afterwards.
int S_init_dbtune(DBTUNE_KEYWORD_INFO* info) {
    if (info == nullptr)
        return ZE_INVALID_POINTER;
    if (info->params == nullptr) {
        info->params = static_cast<DBTUNE_PARAM_ENTRY*>(
            ZES_calloc(DBTUNE_PARAM_COUNT, sizeof(DBTUNE_PARAM_ENTRY)));
        info->param_index = static_cast<int32_t*>(ZES_calloc(DBTUNE_INDEX_SLOTS, sizeof(int32_t)));
        // The two arrays are made together or not at all. Nulling both after a failure lets a
        // later call start again from the beginning.
        if (info->params == nullptr || info->param_index == nullptr) {
            ZES_free(info->params);
            ZES_free(info->param_index);
            info->params = nullptr;
            info->param_index = nullptr;
            return ZE_OUT_OF_SVMEM;
        }
    } else {
        // All entries are cleared before any is rewritten, since the loop below overwrites
        // default_str and would otherwise lose the texts of the previous use.
        for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i)
            clearEntry(&info->params[i]);
    }
    int rc = 0;
    for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i) {
        DBTUNE_PARAM_ENTRY* e = &info->params[i];
        if (i < kTextRows) {
            const TextRow& r = kStringValues[i];
            widen(e->name, DBTUNE_NAME_UNITS, r.name);
            e->id = r.id;
            e->kind = DBTUNE_KIND_TEXT;
            e->obsolete = r.obsolete;
            if (r.def[0] != 0) {
                e->default_str = wideDup(r.def);
                // Running out of memory is noted but does not end the loop: all entries still get
                // their names and ids, so the sort and the index below work on complete data. The
                // error is returned at the end.
                if (e->default_str == nullptr)
                    rc = ZE_OUT_OF_SVMEM;
            }
        } else {
            const NumRow& r = kNumValues[i - kTextRows];
            widen(e->name, DBTUNE_NAME_UNITS, r.name);
            e->id = r.id;
            e->kind = DBTUNE_KIND_NUMBER;
            e->obsolete = r.obsolete;
            e->default_num = r.def;
        }
    }
    // Insertion sort: the entries arrive nearly in order on reuse.
    for (int i = 1; i < DBTUNE_PARAM_COUNT; ++i) {
        // Entries are moved as whole structures, and the texts they own go with them. Each pointer
        // ends up in exactly one entry, so nothing is copied or freed here.
        DBTUNE_PARAM_ENTRY moving = info->params[i];
        int j = i;
        while (j > 0 && entryOrder(info->params[j - 1], moving) > 0) {
            info->params[j] = info->params[j - 1];
            --j;
        }
        info->params[j] = moving;
    }
    for (int i = 0; i < DBTUNE_INDEX_SLOTS; ++i)
        info->param_index[i] = 0;
    // Built after the sort because it holds final positions: param_index[id] is the place of that
    // id in params. Moving entries later without rebuilding it would make the lookups by id return
    // other parameters.
    for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i)
        info->param_index[info->params[i].id] = i;
    return rc;
}

// Releases the contents, not the structure itself, which may be an element of a
// DBTUNE_KEYWORD_SET. With params null again, S_init_dbtune can set the structure up anew.
void db_dbtune_free(DBTUNE_KEYWORD_INFO* info) {
    if (info == nullptr)
        return;
    if (info->params != nullptr)
        for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i)
            clearEntry(&info->params[i]);
    ZES_free(info->params);
    ZES_free(info->param_index);
    info->params = nullptr;
    info->param_index = nullptr;
    info->found = 0;
    info->keyword[0] = 0;
}

// Binary search by name without case. The 193 entries take at most 8 comparisons, starting at
// index 96. The result points into the set and is invalid once the set is initialised again or
// freed.
DBTUNE_PARAM_ENTRY* db_dbtune_find_param(DBTUNE_KEYWORD_INFO* info, const WCHAR* name) {
    if (info == nullptr || info->params == nullptr || name == nullptr)
        return nullptr;
    int lo = 0, hi = DBTUNE_PARAM_COUNT - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = nameCompare(info->params[mid].name, name);
        if (c == 0)
            return &info->params[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

// Stores a configuration text as the value of a parameter (DBTUNE_SLOT_VALUE) or as its default
// (any other slot). A null text counts as empty. The result is 0, ZE_INVALID_POINTER,
// ZE_OUT_OF_SVMEM or DB_DBTUNE_BAD_PARAMETER.
int S_set_config_str(int slot, const WCHAR* keyword, const WCHAR* parameter,
                     const WCHAR* config_string, DBTUNE_KEYWORD_INFO* info,
                     _DB_DbtuneFailedRow* failed) {
    if (info == nullptr || info->params == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* name = parameter != nullptr ? parameter : kEmpty;
    // The first entry whose name is not below the parameter's.
    DBTUNE_PARAM_ENTRY* e = nullptr;
    for (int i = 0; i < DBTUNE_PARAM_COUNT; ++i) {
        int c = nameCompare(info->params[i].name, name);
        // The entries are sorted, so the first name that is not below the one sought settles the
        // search. An empty or null parameter name stops at the first entry without a match and is
        // reported as a bad parameter.
        if (c >= 0) {
            if (c == 0)
                e = &info->params[i];
            break;
        }
    }
    const WCHAR* text = config_string != nullptr ? config_string : kEmpty;
    if (e == nullptr) {
        if (failed != nullptr) {
            // Gives the caller the rejected row for reporting. Clearing it first and copying at
            // most one unit less than each field holds keeps the texts terminated, so long ones
            // are cut.
            std::memset(failed, 0, sizeof *failed);
            if (keyword != nullptr)
                ZES_wstrncpy(failed->keyword, keyword, DBTUNE_NAME_UNITS - 1);
            ZES_wstrncpy(failed->parameter, name, DBTUNE_NAME_UNITS - 1);
            ZES_wstrncpy(failed->config_string, text, DBTUNE_FAILED_STRING_UNITS - 1);
        }
        return DB_DBTUNE_BAD_PARAMETER;
    }
    if (e->kind == DBTUNE_KIND_TEXT) {
        // The copy is made before the old text is freed. A failed allocation leaves the entry as
        // it was, and config_string may even be the text the entry holds now.
        WCHAR* copy = wideCopy(text);
        if (copy == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (slot == DBTUNE_SLOT_VALUE) {
            ZES_free(e->value_str);
            e->value_str = copy;
            // Set for an empty text too, so an empty value hides the default instead of falling
            // back to it.
            e->value_set = 1;
        } else {
            ZES_free(e->default_str);
            e->default_str = copy;
            // Marks a default given through this function. Defaults from the catalogue or from a
            // built-in keyword leave the flag at 0.
            e->default_set = 1;
        }
        return 0;
    }
    double v = 0;
    // A text without a number is not an error: the call returns 0 and the entry keeps its previous
    // number and flag.
    if (!parseNumber(text, &v))
        return 0;
    if (slot == DBTUNE_SLOT_VALUE) {
        e->value_num = v;
        e->value_set = 1;
    } else {
        e->default_num = v;
        e->default_set = 1;
    }
    return 0;
}

// ---- Built-in keywords ----------------------------------------------------------------

const char* db_dbtune_builtin_keyword(int position) {
    // Walking positions from 0 until null comes back lists the built-in keywords. The names are
    // constants and must not be freed.
    if (position < 0 || position >= DBTUNE_BUILTIN_KEYWORDS)
        return nullptr;
    return kBuiltins[position].name;
}

// Finds the position of a keyword without regard to case, or -1. Whole names are compared:
// "network_defaults::network" gives 8, while a NETWORK_DEFAULTS name with an unlisted suffix gives
// -1, not the position of NETWORK_DEFAULTS.
int db_dbtune_builtin_position(const WCHAR* keyword) {
    if (keyword == nullptr)
        return -1;
    WCHAR name[DBTUNE_NAME_UNITS];
    for (int i = 0; i < DBTUNE_BUILTIN_KEYWORDS; ++i) {
        widen(name, DBTUNE_NAME_UNITS, kBuiltins[i].name);
        if (nameCompare(name, keyword) == 0)
            return i;
    }
    return -1;
}

// Tells whether the keyword lists the parameter, with or without a text of its own. An unknown
// position gives 0, so the -1 of db_dbtune_builtin_position can be passed on unchecked.
int db_dbtune_builtin_has_param(int position, int32_t id) {
    if (position < 0 || position >= DBTUNE_BUILTIN_KEYWORDS)
        return 0;
    const BuiltinKeyword& k = kBuiltins[position];
    for (int i = 0; i < k.count; ++i)
        if (k.params[i].id == id)
            return 1;
    return 0;
}

// Overlays a built-in keyword's own texts on a set that S_init_dbtune has made. They replace
// defaults, so values already set keep precedence. An unknown position changes nothing and returns
// 0, which lets db_dbtune_set_add call this for user-defined keywords as well.
int db_dbtune_apply_builtin_values(int position, DBTUNE_KEYWORD_INFO* info) {
    if (position < 0 || position >= DBTUNE_BUILTIN_KEYWORDS || info == nullptr ||
        info->params == nullptr)
        return 0;
    const BuiltinKeyword& k = kBuiltins[position];
    for (int i = 0; i < k.count; ++i) {
        if (k.params[i].own == nullptr)
            continue;
        // Goes from id to entry through param_index, as the entries are sorted by name and not by
        // id.
        DBTUNE_PARAM_ENTRY* e = &info->params[info->param_index[k.params[i].id]];
        if (e->kind == DBTUNE_KIND_TEXT) {
            WCHAR* copy = wideDup(k.params[i].own);
            // The entry keeps its old default when the copy fails, but texts applied in earlier
            // rounds stay, so the set may be partly changed.
            if (copy == nullptr)
                return ZE_OUT_OF_SVMEM;
            ZES_free(e->default_str);
            e->default_str = copy;
        } else {
            e->default_num = std::strtod(k.params[i].own, nullptr);
        }
    }
    return 0;
}

// ---- Lookups --------------------------------------------------------------------------

namespace dbtcfg {
// The common way from an id to its entry for the lookups below. It gives null for a missing set or
// an id out of range, which they turn into an empty text or 0.
const DBTUNE_PARAM_ENTRY* entryOf(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    if (info == nullptr || info->params == nullptr || info->param_index == nullptr || id < 0 ||
        id >= DBTUNE_PARAM_COUNT)
        return nullptr;
    return &info->params[info->param_index[id]];
}
double numberOf(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    const DBTUNE_PARAM_ENTRY* e = entryOf(info, id);
    if (e == nullptr)
        return 0;
    // The flag decides, not the number, so a value of 0 or -1 that was set wins over the default.
    // Text entries hold 0 in both number fields and therefore read as 0.
    return e->value_set ? e->value_num : e->default_num;
}
} // namespace dbtcfg

// Never returns null: an unknown id, a number parameter or a missing text gives the shared empty
// string. The text belongs to the set, so it must not be freed and is lost when the parameter is
// set again or the set is freed.
const WCHAR* db_get_dbtune_str_param(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    const DBTUNE_PARAM_ENTRY* e = entryOf(info, id);
    if (e == nullptr || e->kind != DBTUNE_KIND_TEXT)
        return kEmpty;
    const WCHAR* s = e->value_set ? e->value_str : e->default_str;
    return s != nullptr ? s : kEmpty;
}

int32_t db_get_dbtune_int_param(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    // The fraction is cut toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<int32_t>(numberOf(info, id));
}

int16_t db_get_dbtune_short_param(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    // Converts in two steps, first to 32 bits and then to 16, so a larger number keeps its low 16
    // bits: 70000 gives 4464.
    return static_cast<int16_t>(static_cast<int32_t>(numberOf(info, id)));
}

double db_get_dbtune_float_param(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    return numberOf(info, id);
}

int db_get_dbtune_bool_param(const DBTUNE_KEYWORD_INFO* info, int32_t id) {
    const WCHAR* s = db_get_dbtune_str_param(info, id);
    // The first four letters decide, in any case: "TRUE" and "true " give 1, while "T", "1" and an
    // empty text give 0. A number parameter reads as empty text here and so gives 0 whatever its
    // number is.
    return ZES_wstrlen(s) >= 4 && ZES_wstrncasecmp(s, u"true", 4) == 0 ? 1 : 0;
}

int db_get_sdo_layer_config(const DBTUNE_KEYWORD_INFO* info, _DB_SdoLayerConfig* sdo) {
    if (info == nullptr || sdo == nullptr || info->params == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // Clearing the record first also provides the terminators for the texts below, each copied
    // with a limit that leaves its last unit zero.
    std::memset(sdo, 0, sizeof *sdo);
    // The loop reaches lower bound, upper bound and tolerance as the three ids after each name:
    // SDO_DIMNAME_2 is 40, followed by SDO_LB_2 (41), SDO_UB_2 (42) and SDO_TOLERANCE_2 (43).
    // Renumbering the catalogue must keep these groups of four together.
    const int32_t dimName[4] = {DBTUNE_SDO_DIMNAME_1, DBTUNE_SDO_DIMNAME_2, DBTUNE_SDO_DIMNAME_3,
                                DBTUNE_SDO_DIMNAME_4};
    for (int d = 0; d < 4; ++d) {
        ZES_wstrncpy(sdo->dims[d].name, db_get_dbtune_str_param(info, dimName[d]), 63);
        sdo->dims[d].lower = db_get_dbtune_float_param(info, dimName[d] + 1);
        sdo->dims[d].upper = db_get_dbtune_float_param(info, dimName[d] + 2);
        sdo->dims[d].tolerance = db_get_dbtune_float_param(info, dimName[d] + 3);
    }
    sdo->ordinate_count = db_get_dbtune_int_param(info, DBTUNE_SDO_ORDCNT);
    sdo->srid = db_get_dbtune_int_param(info, DBTUNE_SDO_SRID);
    ZES_wstrncpy(sdo->sdo_index, db_get_dbtune_str_param(info, DBTUNE_SDO_INDEX),
                 DBTUNE_NAME_UNITS - 1);
    sdo->level = db_get_dbtune_int_param(info, DBTUNE_SDO_LEVEL);
    sdo->zelgrid_level1 = db_get_dbtune_int_param(info, DBTUNE_SDO_ZELGRID_LEVEL1);
    sdo->zelgrid_level2 = db_get_dbtune_int_param(info, DBTUNE_SDO_ZELGRID_LEVEL2);
    sdo->zelgrid_level3 = db_get_dbtune_int_param(info, DBTUNE_SDO_ZELGRID_LEVEL3);
    sdo->numtiles = db_get_dbtune_int_param(info, DBTUNE_SDO_NUMTILES);
    sdo->maxlevel = db_get_dbtune_int_param(info, DBTUNE_SDO_MAXLEVEL);
    sdo->commit_interval = db_get_dbtune_int_param(info, DBTUNE_SDO_COMMIT_INTERVAL);
    ZES_wstrncpy(sdo->layer_gtype, db_get_dbtune_str_param(info, DBTUNE_SDO_LAYER_GTYPE), 79);
    ZES_wstrncpy(sdo->index_shape, db_get_dbtune_str_param(info, DBTUNE_SDO_INDEX_SHAPE),
                 DBTUNE_SYSTEM_TEXT_UNITS - 1);
    const WCHAR* adds = db_get_dbtune_str_param(info, DBTUNE_SDO_A_INDEX_SHAPE);
    // Without a text of its own the adds table takes the index text of the base table. That is
    // read from the record, so index_shape must have been filled before this point.
    ZES_wstrncpy(sdo->adds_index_shape, adds[0] != 0 ? adds : sdo->index_shape,
                 DBTUNE_SYSTEM_TEXT_UNITS - 1);
    return 0;
}

// Lists the names of the parameters that are not obsolete, text parameters first, in catalogue
// order. The caller owns the array and each name in it. Both outputs are reset at the start, so a
// failure leaves null and 0.
int DB_dbtune_get_parameters(_DB_ConnectionRecord* /*conn*/, WCHAR*** names, int* count) {
    if (names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    // Sized for the whole catalogue, which is more than needed because obsolete names are skipped;
    // *count tells how many places are filled.
    WCHAR** out = static_cast<WCHAR**>(ZES_calloc(DBTUNE_PARAM_COUNT, sizeof(WCHAR*)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    int n = 0;
    auto add = [&](const char* name, int32_t obsolete) {
        // True means carry on: a skipped name is no failure and takes no place in the array.
        if (obsolete)
            return true;
        out[n] = wideDup(name);
        if (out[n] == nullptr)
            return false;
        ++n;
        return true;
    };
    bool ok = true;
    for (int i = 0; ok && i < kTextRows; ++i)
        ok = add(kStringValues[i].name, kStringValues[i].obsolete);
    for (int i = 0; ok && i < kNumRows; ++i)
        ok = add(kNumValues[i].name, kNumValues[i].obsolete);
    if (!ok) {
        // n counts finished copies, so the place whose allocation failed is not among those freed.
        for (int i = 0; i < n; ++i)
            ZES_free(out[i]);
        ZES_free(out);
        return ZE_OUT_OF_SVMEM;
    }
    *names = out;
    *count = n;
    return 0;
}

// ---- Working sets ---------------------------------------------------------------------

int db_dbtune_set_add(DBTUNE_KEYWORD_SET* set, const WCHAR* keyword) {
    if (set == nullptr || keyword == nullptr)
        return ZE_INVALID_POINTER;
    // Keywords are matched without case, so adding "defaults" after "DEFAULTS" returns the first
    // one's index and keeps the values set there.
    for (int i = 0; i < set->count; ++i)
        if (nameCompare(set->keywords[i].keyword, keyword) == 0)
            return i;
    // The result goes into a separate pointer, so a failed growth leaves the set with its old
    // array and count.
    DBTUNE_KEYWORD_INFO* grown = static_cast<DBTUNE_KEYWORD_INFO*>(ZES_realloc(
        set->keywords, sizeof(DBTUNE_KEYWORD_INFO) * static_cast<size_t>(set->count + 1)));
    if (grown == nullptr)
        return ZE_OUT_OF_SVMEM;
    set->keywords = grown;
    DBTUNE_KEYWORD_INFO* k = &set->keywords[set->count];
    // Memory gained by growing has no defined content, and S_init_dbtune would take a stray params
    // pointer for a set to be reused.
    std::memset(k, 0, sizeof *k);
    // Counted before it is filled, so that db_dbtune_set_free also releases an element whose setup
    // failed half way.
    ++set->count;
    ZES_wstrncpy(k->keyword, keyword, DBTUNE_NAME_UNITS - 1);
    int len = 0;
    ZES_wtoupper(k->keyword, DBTUNE_NAME_UNITS, &len);
    int rc = S_init_dbtune(k);
    // The order matters: initialising resets all defaults to those of the catalogue and would wipe
    // out the keyword's own texts if it came second. A keyword that is not built in gives position
    // -1 and keeps the catalogue defaults.
    if (rc == 0)
        rc = db_dbtune_apply_builtin_values(db_dbtune_builtin_position(keyword), k);
    return rc != 0 ? rc : set->count - 1;
}

void db_dbtune_set_free(DBTUNE_KEYWORD_SET* set) {
    if (set == nullptr)
        return;
    // The elements own their parameter arrays and texts, so they are released before the array
    // that holds them. The set structure stays with the caller and can be filled again.
    for (int i = 0; i < set->count; ++i)
        db_dbtune_free(&set->keywords[i]);
    ZES_free(set->keywords);
    set->keywords = nullptr;
    set->count = 0;
}
