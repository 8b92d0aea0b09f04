// The storage configuration: the parameter catalogue, the built-in
// keywords, parameter sets and the readers of one keyword into the records
// of the layer's DDL code.
#include "dbdbtune.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbcli.h"
#include "dbconn.h"
#include "dbdbtune_io.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbsystab.h"
#include "zel_errors.h"
#include "zel_layer.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

// One parameter of the catalogue. Its id is not stored: it is the row's position in kCatalogue, so
// the array order is part of the contract.
struct DbtCatalogueEntry {
    const char* name;
    const char* default_text;
};

// Ids are positions here, and the masks in kBuiltins, the field tables further down and DBT_XML
// name parameters by these numbers. Inserting or moving a row shifts the ids after it and silently
// binds record fields to other parameters. B_STORAGE is 0, BLOB_OPTION 21, XML_DOC_STORAGE 36 and
// UI_TERRAIN_TEXT 63. An empty default text is kept as a null default_value in the template.
const DbtCatalogueEntry kCatalogue[DB_DBTUNE_PARAMS] = {
    {"B_STORAGE", ""},
    {"B_INDEX_SHAPE", ""},
    {"B_INDEX_USER", ""},
    {"B_INDEX_ROWID", ""},
    {"B_INDEX_TO_DATE", ""},
    {"B_RUNSTATS", "YES"},
    {"A_STORAGE", ""},
    {"A_INDEX_SHAPE", ""},
    {"A_INDEX_USER", ""},
    {"A_INDEX_ROWID", ""},
    {"A_INDEX_STATEID", ""},
    {"D_STORAGE", ""},
    {"D_INDEX_DELETED_AT", ""},
    {"D_INDEX_STATE_ROWID", ""},
    {"LD_STORAGE", ""},
    {"LD_INDEX_DATA_ID", ""},
    {"LD_INDEX_ROWID", ""},
    {"LF_STORAGE", ""},
    {"SESSION_INDEX", ""},
    {"SESSION_STORAGE", ""},
    {"SESSION_TEMP_TABLE", "0"},
    {"BLOB_OPTION", "LOGGED NOT COMPACT"},
    {"BLOB_SIZE", "1M"},
    {"CLOB_OPTION", "LOGGED NOT COMPACT"},
    {"CLOB_SIZE", "32K"},
    {"MAX_CACHED_CURSORS", "80"},
    {"RAS_STORAGE", ""},
    {"RAS_INDEX_ID", ""},
    {"BND_STORAGE", ""},
    {"BND_INDEX_ID", ""},
    {"BND_INDEX_COMPOSITE", ""},
    {"AUX_STORAGE", ""},
    {"AUX_INDEX_COMPOSITE", ""},
    {"BLK_STORAGE", ""},
    {"BLK_INDEX_COMPOSITE", ""},
    {"BLK_BLOB_OPTION", "LOGGED NOT COMPACT"},
    {"XML_DOC_STORAGE", ""},
    {"XML_DOC_UNCOMPRESSED_TYPE", ""},
    {"XML_IDX_STORAGE", ""},
    {"XML_IDX_INDEX_ID", ""},
    {"XML_IDX_INDEX_TAG", ""},
    {"XML_IDX_INDEX_DOUBLE", ""},
    {"XML_IDX_INDEX_STRING", ""},
    {"XML_IDX_FULLTEXT_UPD_FREQUENCY", ""},
    {"XML_IDX_FULLTEXT_UPD_MINIMUM", ""},
    {"XML_IDX_FULLTEXT_UPD_COMMIT", ""},
    {"XML_FULLTEXT_IDX_IDXDIRECTORY", ""},
    {"XML_IDX_FULLTEXT_WKDIRECTORY", ""},
    {"XML_IDX_FULLTEXT_LANGUAGE", ""},
    {"XML_IDX_FULLTEXT_CCSID", ""},
    {"COMMENT", "The network default configuration"},
    {"UI_TEXT", ""},
    {"UI_NETWORK_TEXT", "The base system initialization parameters for NETWORK_DEFAULTS"},
    {"UI_TOPOLOGY_TEXT", "The topology default configuration"},
    {"STATE_LINEAGES_TABLE", ""},
    {"STATES_TABLE", ""},
    {"STATES_INDEX", ""},
    {"VERSIONS_TABLE", ""},
    {"VERSIONS_INDEX", ""},
    {"MVTABLES_MODIFIED_TABLE", ""},
    {"MVTABLES_MODIFIED_INDEX", ""},
    {"XML_INDEX_TAGS_TABLE", ""},
    {"XML_INDEX_TAGS_INDEX", ""},
    {"UI_TERRAIN_TEXT", "The terrains default configuration"},
};

// Bit mask of the ids from..to, both ends included: dbtIds(1, 3) sets bits 1, 2 and 3, which is
// 14. The 64-bit one is needed because ids reach 63; shifting a plain int that far is undefined.
constexpr uint64_t dbtIds(int from, int to) {
    uint64_t m = 0;
    for (int i = from; i <= to; ++i)
        m |= uint64_t{1} << i;
    return m;
}
// The mask of a single id, to be or-ed with the ranges of dbtIds.
constexpr uint64_t dbtId(int i) {
    return uint64_t{1} << i;
}

// A default text that replaces the catalogue's for one built-in keyword. An id of -1 marks an
// unused slot, which db_dbtune_builtin_overrides skips.
struct DbtOverride {
    int id;
    const char* text;
};

// A built-in keyword: bit i of members is set when the keyword lists parameter id i. With 64
// parameters the mask is full, so a 65th would need a wider type.
struct DbtBuiltinKeyword {
    const char* keyword;
    uint64_t members;
    DbtOverride overrides[2];
};

// The row position is the index that the db_dbtune_builtin_ functions take and return. The masks
// only say which parameters a keyword lists; the reader of a keyword does not consult them.
// NETWORK_DEFAULTS gives COMMENT (50) and UI_NETWORK_TEXT (52) each the text that the catalogue
// holds for the other.
const DbtBuiltinKeyword kBuiltins[DB_DBTUNE_KEYWORDS] = {
    {"DEFAULTS",
     dbtIds(0, 13) | dbtIds(21, 26) | dbtId(28) | dbtId(31) | dbtIds(33, 49) | dbtId(51),
     {{-1, nullptr}, {-1, nullptr}}},
    {"LOGFILE_DEFAULTS", dbtIds(14, 20), {{-1, nullptr}, {-1, nullptr}}},
    {"DATA_DICTIONARY",
     dbtId(0) | dbtId(2) | dbtId(3) | dbtIds(54, 62) | dbtId(51),
     {{-1, nullptr}, {-1, nullptr}}},
    {"NETWORK_DEFAULTS",
     dbtIds(0, 3) | dbtIds(6, 13) | dbtId(50) | dbtId(52),
     {{50, "The base system initialization parameters for NETWORK_DEFAULTS"},
      {52, "The network default configuration"}}},
    {"NETWORK_DEFAULTS::NETWORK",
     dbtId(0) | dbtId(2) | dbtId(3) | dbtId(6) | dbtIds(8, 13),
     {{-1, nullptr}, {-1, nullptr}}},
    {"NETWORK_DEFAULTS::DESC",
     dbtId(0) | dbtId(2) | dbtId(3) | dbtId(6) | dbtIds(8, 13),
     {{-1, nullptr}, {-1, nullptr}}},
    {"SURVEY_MULTI_BINARY", dbtId(51), {{-1, nullptr}, {-1, nullptr}}},
    {"TOPOLOGY_DEFAULTS",
     dbtIds(0, 3) | dbtIds(6, 13) | dbtId(53),
     {{53, "The topology default configuration"}, {-1, nullptr}}},
    {"TOPOLOGY_DEFAULTS::DIRTYAREAS", dbtIds(0, 3) | dbtIds(6, 13), {{-1, nullptr}, {-1, nullptr}}},
    {"TERRAIN_DEFAULTS",
     dbtIds(1, 3) | dbtIds(7, 10) | dbtId(12) | dbtId(13) | dbtId(63),
     {{-1, nullptr}, {-1, nullptr}}},
    {"TERRAIN_DEFAULTS::EMBEDDED",
     dbtIds(1, 3) | dbtIds(7, 10) | dbtId(12) | dbtId(13),
     {{-1, nullptr}, {-1, nullptr}}},
};

// Widens a char text unit by unit into a new buffer that the caller frees with ZES_free; null when
// memory runs out.
WCHAR* dbtWideCopy(const char* text) {
    const size_t n = std::strlen(text);
    auto* out = static_cast<WCHAR*>(ZES_malloc((n + 1) * sizeof(WCHAR)));
    if (out == nullptr)
        return nullptr;
    // Running to i == n copies the terminator as well. The step through unsigned char keeps a byte
    // above 0x7F from being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9 in a 16-bit unit.
    for (size_t i = 0; i <= n; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return out;
}

// Sort order of the entries: the first character by its code, then the
// whole names without regard to case.
bool dbtEntryLess(const DB_DbtuneParam& a, const DB_DbtuneParam& b) {
    // The catalogue names are upper case, so this order agrees with the plain caseless order on
    // which db_dbtune_find_param bases its early stop. A catalogue name starting in lower case
    // would break that agreement.
    if (a.name[0] != b.name[0])
        return a.name[0] < b.name[0];
    return ZES_wstrcasecmp(a.name, b.name) < 0;
}

// Expects an array of exactly DB_DBTUNE_PARAMS entries whose text pointers are either null or
// owned by the entry. Texts must go before the array that holds their pointers.
void dbtFreeEntries(DB_DbtuneParam* entries) {
    if (entries == nullptr)
        return;
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        ZES_free(entries[i].keyword_value);
        ZES_free(entries[i].default_value);
    }
    ZES_free(entries);
}

// dst (empty, DB_DBTUNE_PARAMS entries) becomes a deep copy of src. 0 or
// -12 (dst then owns what was copied so far).
int dbtCopyEntries(DB_DbtuneParam* dst, const DB_DbtuneParam* src) {
    // The first pass copies the plain fields and clears both text pointers in the whole array
    // before anything is allocated. If a duplication in the second pass fails, dst holds only its
    // own texts or null, so freeing it cannot touch the texts of src.
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        ZES_free(dst[i].keyword_value);
        ZES_free(dst[i].default_value);
        dst[i] = src[i];
        dst[i].keyword_value = nullptr;
        dst[i].default_value = nullptr;
    }
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        if (src[i].keyword_value != nullptr &&
            (dst[i].keyword_value = ZES_wstrdup(src[i].keyword_value)) == nullptr)
            return ZE_OUT_OF_SVMEM;
        if (src[i].default_value != nullptr &&
            (dst[i].default_value = ZES_wstrdup(src[i].default_value)) == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

// Builds the connection's template from the catalogue: names, ids and built-in defaults, sorted by
// name, with the map from id to position. The set flags stay 0 from the zeroed allocation. Later
// sets are copied from it, so the catalogue is widened and sorted once per connection until
// db_dbtune_free drops the template.
int dbtMakeTemplate(_DB_ConnectionRecord* conn) {
    auto* entries =
        static_cast<DB_DbtuneParam*>(ZES_calloc(DB_DBTUNE_PARAMS, sizeof(DB_DbtuneParam)));
    auto* map = static_cast<int32_t*>(ZES_calloc(DB_DBTUNE_PARAMS, sizeof(int32_t)));
    if (entries == nullptr || map == nullptr) {
        ZES_free(entries);
        ZES_free(map);
        return ZE_OUT_OF_SVMEM;
    }
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        DB_DbtuneParam& e = entries[i];
        // Stops one unit short of the field, so the zeroed last unit remains as terminator.
        for (int c = 0; kCatalogue[i].name[c] != 0 && c < DB_DBTUNE_NAME_UNITS - 1; ++c)
            e.name[c] = static_cast<WCHAR>(kCatalogue[i].name[c]);
        e.id = i;
        if (kCatalogue[i].default_text[0] != 0 &&
            (e.default_value = dbtWideCopy(kCatalogue[i].default_text)) == nullptr) {
            dbtFreeEntries(entries);
            ZES_free(map);
            return ZE_OUT_OF_SVMEM;
        }
    }
    // Sorting moves the entries away from their id positions, so the map can only be filled
    // afterwards. For an entry with id 22 that lands at position p, map[22] becomes p.
    std::sort(entries, entries + DB_DBTUNE_PARAMS, dbtEntryLess);
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i)
        map[entries[i].id] = i;
    // The connection receives both pointers only once they are complete. After a failure
    // dbtune_template is still null and the next build tries again.
    conn->dbtune_template = entries;
    conn->dbtune_template_map = map;
    return 0;
}

} // namespace

// ---- Catalogue ------------------------------------------------------------------

const char* db_dbtune_param_name(int id) {
    return id >= 0 && id < DB_DBTUNE_PARAMS ? kCatalogue[id].name : nullptr;
}

const char* db_dbtune_param_default(int id) {
    return id >= 0 && id < DB_DBTUNE_PARAMS ? kCatalogue[id].default_text : nullptr;
}

const char* db_dbtune_builtin_keyword(int index) {
    return index >= 0 && index < DB_DBTUNE_KEYWORDS ? kBuiltins[index].keyword : nullptr;
}

// Widens each built-in name before comparing, since the caller's keyword is a WCHAR text. The
// scratch buffer has 40 units; the longest built-in name, TOPOLOGY_DEFAULTS::DIRTYAREAS, needs 30
// with its terminator.
int db_dbtune_builtin_index(const WCHAR* keyword) {
    if (keyword == nullptr || keyword[0] == 0)
        return -1;
    WCHAR name[DB_DBTUNE_NAME_UNITS + 8];
    for (int i = 0; i < DB_DBTUNE_KEYWORDS; ++i) {
        ZES_wsprintf(name, "%s", kBuiltins[i].keyword);
        if (ZES_wstrcasecmp(name, keyword) == 0)
            return i;
    }
    return -1;
}

// For LOGFILE_DEFAULTS (index 1, ids 14 to 20) id 20 gives 1 and id 21 gives 0. The range check
// comes first because a shift by 64 or more, or by a negative count, is undefined.
int db_dbtune_builtin_has_param(int index, int id) {
    if (index < 0 || index >= DB_DBTUNE_KEYWORDS || id < 0 || id >= DB_DBTUNE_PARAMS)
        return 0;
    return (kBuiltins[index].members >> id) & 1 ? 1 : 0;
}

// Puts the keyword's special default texts into a set that db_dbtune_build_param_set has filled. 0
// also for an index out of range, -12 when a text cannot be copied; an override applied before
// that failure stays in the set.
int db_dbtune_builtin_overrides(int index, DB_DbtuneParamSet* set) {
    if (index < 0 || index >= DB_DBTUNE_KEYWORDS)
        return 0;
    for (const DbtOverride& o : kBuiltins[index].overrides) {
        if (o.id < 0)
            continue;
        DB_DbtuneParam& e = set->entries[set->map[o.id]];
        // The new text is made before the old one is freed, so a failed allocation leaves the
        // entry with its former default.
        WCHAR* text = dbtWideCopy(o.text);
        if (text == nullptr)
            return ZE_OUT_OF_SVMEM;
        ZES_free(e.default_value);
        e.default_value = text;
        e.default_set = 1;
    }
    return 0;
}

// ---- Parameter sets -------------------------------------------------------------

int db_dbtune_build_param_set(_DB_ConnectionRecord* conn, DB_DbtuneParamSet* set) {
    set->entries =
        static_cast<DB_DbtuneParam*>(ZES_calloc(DB_DBTUNE_PARAMS, sizeof(DB_DbtuneParam)));
    set->map = static_cast<int32_t*>(ZES_calloc(DB_DBTUNE_PARAMS, sizeof(int32_t)));
    int rc = set->entries != nullptr && set->map != nullptr ? 0 : ZE_OUT_OF_SVMEM;
    if (rc == 0 && conn->dbtune_template == nullptr)
        rc = dbtMakeTemplate(conn);
    if (rc == 0)
        rc = dbtCopyEntries(set->entries, conn->dbtune_template);
    // The template's map also fits the copy, because dbtCopyEntries keeps every entry at its
    // position.
    if (rc == 0)
        std::memcpy(set->map, conn->dbtune_template_map, DB_DBTUNE_PARAMS * sizeof(int32_t));
    if (rc != 0)
        db_dbtune_free_param_set(set);
    return rc;
}

void db_dbtune_free(DB_DbtuneParam** entries) {
    if (entries == nullptr)
        return;
    dbtFreeEntries(*entries);
    *entries = nullptr;
}

// Leaves both pointers null, so the same set can be handed to db_dbtune_build_param_set again.
void db_dbtune_free_param_set(DB_DbtuneParamSet* set) {
    db_dbtune_free(&set->entries);
    ZES_free(set->map);
    set->map = nullptr;
}

// Linear search over the sorted entries. The returned pointer refers into the set and ends with
// it.
DB_DbtuneParam* db_dbtune_find_param(DB_DbtuneParamSet* set, const WCHAR* name) {
    if (set->entries == nullptr || name == nullptr)
        return nullptr;
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        const int c = ZES_wstrcasecmp(set->entries[i].name, name);
        if (c == 0)
            return &set->entries[i];
        // The entries ascend by name, so once one compares greater the name cannot follow.
        // Searching for "C" passes the A and B entries and stops at CLOB_OPTION.
        if (c > 0)
            break;
    }
    return nullptr;
}

// The flag decides, not the text: a keyword row with an empty string yields "" and hides the
// default. BLOB_SIZE gives "1M" without rows, "2M" when the fallback keyword's row says so, and
// the keyword's own "512K" before either. The result belongs to the set or is a static empty text;
// the caller must not free it or use it after the set is freed.
const WCHAR* db_dbtune_value(const DB_DbtuneParamSet* set, int id) {
    static const WCHAR kEmpty[] = {0};
    const DB_DbtuneParam& e = set->entries[set->map[id]];
    if (e.keyword_set)
        return e.keyword_value != nullptr ? e.keyword_value : kEmpty;
    return e.default_value != nullptr ? e.default_value : kEmpty;
}

// Template and map are dropped together, since a map is only valid for the entries it was built
// from. The next db_dbtune_build_param_set builds both anew.
void db_dbtune_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    db_dbtune_free(&conn->dbtune_template);
    ZES_free(conn->dbtune_template_map);
    conn->dbtune_template_map = nullptr;
}

// db_read_logfile_config answers from this cached record without looking at the table, so changed
// log-file rows become visible for the same keyword only after the cache is dropped.
void db_free_logfile_config(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return;
    ZES_free(conn->logfile_config);
    conn->logfile_config = nullptr;
    conn->logfile_config_keyword[0] = 0;
}

// ---- Reading one keyword --------------------------------------------------------

void db_dbtune_quoted_upper(const WCHAR* text, WCHAR* out) {
    WCHAR upper[DB_DBTUNE_NAME_UNITS + 1] = {0};
    if (text != nullptr)
        ZES_wstrncpy(upper, text, DB_DBTUNE_NAME_UNITS);
    upper[DB_DBTUNE_NAME_UNITS] = 0;
    int length = 0;
    ZES_wtoupper(upper, DB_DBTUNE_NAME_UNITS + 1, &length);
    int o = 0;
    // Doubling comes after the cut; cutting afterwards could split a pair and leave a lone
    // apostrophe that ends the literal early.
    for (int i = 0; upper[i] != 0; ++i) {
        out[o++] = upper[i];
        if (upper[i] == u'\'')
            out[o++] = u'\'';
    }
    out[o] = 0;
}

// Works in place and removes only trailing blanks, newlines and tabs; leading ones stay. A text
// made only of these becomes empty.
void db_dbtune_trim(WCHAR* text) {
    size_t n = ZES_wstrlen(text);
    while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\n' || text[n - 1] == u'\t'))
        --n;
    text[n] = 0;
}

// Builds a set and lays the table's rows over it: rows of the keyword go to keyword_value, rows of
// the fallback to default_value. *found tells whether the keyword has a row of its own. On 0 the
// caller must free the set; on an error it is already freed. A null or empty keyword reads the
// fallback rows alone and leaves *found at 0.
int db_dbtune_read_keyword(_DB_ConnectionRecord* conn, const WCHAR* keyword, const char* fallback,
                           DB_DbtuneParamSet* set, int* found) {
    *found = 0;
    int rc = db_dbtune_build_param_set(conn, set);
    if (rc != 0)
        return rc;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_dbtune_table_name(conn, table);
    WCHAR requested[DB_DBTUNE_NAME_UNITS * 2 + 1];
    db_dbtune_quoted_upper(keyword, requested);
    // The rows deliver the keyword as stored, without doubled apostrophes, so they are compared
    // with this plain copy and not with the quoted one.
    WCHAR unquoted[DB_DBTUNE_NAME_UNITS + 1] = {0};
    if (keyword != nullptr)
        ZES_wstrncpy(unquoted, keyword, DB_DBTUNE_NAME_UNITS);
    // The 256 extra units take the fixed SQL text (about 120), up to 64 units of quoted keyword
    // and the fallback name. Lengthening the query uses up this reserve.
    WCHAR query[DB_NAME_OUT_UNITS + 256];
    if (requested[0] == 0)
        ZES_wsprintf(query,
                     "SELECT keyword, parameter_name, config_string FROM %U             where "
                     "keyword = '%s' ORDER BY parameter_name",
                     table, fallback);
    else
        ZES_wsprintf(query,
                     "SELECT keyword, parameter_name, config_string FROM %U             where "
                     "keyword = '%U' OR keyword = '%s' ORDER BY parameter_name",
                     table, requested, fallback);

    DbtuneRows rows(conn);
    rc = rows.open(query, 3);
    while (rc == 0) {
        // Rows come in batches, and the n rows are handled before rc is tested again, so rows
        // delivered together with an end code are not lost.
        const int n = rows.next(&rc);
        for (int i = 0; i < n; ++i) {
            // When the keyword is itself the fallback, such as DEFAULTS, its rows count as its
            // own: they fill keyword_value and set *found.
            const bool own = unquoted[0] != 0 && ZES_wstrcasecmp(rows.keyword(i), unquoted) == 0;
            if (own)
                *found = 1;
            WCHAR* value = rows.value(i);
            db_dbtune_trim(value);
            // A row whose parameter is not in the catalogue is skipped, though it has already
            // counted for *found.
            DB_DbtuneParam* e = db_dbtune_find_param(set, rows.parameter(i));
            if (e == nullptr)
                continue;
            WCHAR* copy = ZES_wstrdup(value);
            if (copy == nullptr) {
                // Leaves only the inner loop; the non-zero rc then ends the outer one and leads to
                // the freeing of the set below.
                rc = ZE_OUT_OF_SVMEM;
                break;
            }
            // A reference to the chosen pointer, so freeing and storing act on the entry itself.
            // The former text, a built-in default or that of an earlier row for the same
            // parameter, is released; the last row delivered wins.
            WCHAR*& slot = own ? e->keyword_value : e->default_value;
            ZES_free(slot);
            slot = copy;
            (own ? e->keyword_set : e->default_set) = 1;
        }
    }
    // ZE_FINISHED is the normal end of the rows and must not reach the callers as an error.
    if (rc == ZE_FINISHED)
        rc = 0;
    if (rc != 0)
        db_dbtune_free_param_set(set);
    return rc;
}

// ---- Records ----------------------------------------------------------------------

namespace {

// Binds one text field of a record to a parameter: its byte offset in the record, its capacity in
// WCHARs with the terminator, and the catalogue id that supplies the value.
struct DbtField {
    size_t offset;
    int units;
    int id;
};

// Takes the capacity from the member's declaration: 2048 units for b_storage, 128 for blob_option.
// Resizing a field in the header therefore needs no change here.
#define DBT_FIELD(type, member, id)                                                                \
    { offsetof(type, member), static_cast<int>(sizeof(type::member) / sizeof(WCHAR)), id }
// The same for element n of the xml array, where sizeof on the member would give the size of all
// 14 elements. Id 36 + n relies on the XML parameters being consecutive in the catalogue: n = 0 is
// XML_DOC_STORAGE (36), n = 13 is XML_IDX_FULLTEXT_CCSID (49).
#define DBT_XML(n)                                                                                 \
    {                                                                                              \
        offsetof(DB_LayerStorageConfig, xml) + (n)*DB_DBTUNE_VALUE_UNITS * sizeof(WCHAR),          \
            DB_DBTUNE_VALUE_UNITS, 36 + (n)                                                        \
    }

// Covers ids 0 to 13, 21 to 25, 36 to 49 and 54 to 62. A new field of the record must be listed
// here too, or db_read_layer_config leaves it as the caller passed it. The marker is not a text
// and is set by the reader.
const DbtField kLayerFields[] = {
    DBT_FIELD(DB_LayerStorageConfig, b_storage, 0),
    DBT_FIELD(DB_LayerStorageConfig, b_index_rowid, 3),
    DBT_FIELD(DB_LayerStorageConfig, b_index_shape, 1),
    DBT_FIELD(DB_LayerStorageConfig, b_index_user, 2),
    DBT_FIELD(DB_LayerStorageConfig, b_index_to_date, 4),
    DBT_FIELD(DB_LayerStorageConfig, b_runstats, 5),
    DBT_FIELD(DB_LayerStorageConfig, blob_option, 21),
    DBT_FIELD(DB_LayerStorageConfig, blob_size, 22),
    DBT_FIELD(DB_LayerStorageConfig, clob_option, 23),
    DBT_FIELD(DB_LayerStorageConfig, clob_size, 24),
    DBT_FIELD(DB_LayerStorageConfig, a_storage, 6),
    DBT_FIELD(DB_LayerStorageConfig, a_index_rowid, 9),
    DBT_FIELD(DB_LayerStorageConfig, a_index_shape, 7),
    DBT_FIELD(DB_LayerStorageConfig, a_index_stateid, 10),
    DBT_FIELD(DB_LayerStorageConfig, a_index_user, 8),
    DBT_FIELD(DB_LayerStorageConfig, d_storage, 11),
    DBT_FIELD(DB_LayerStorageConfig, d_index_state_rowid, 13),
    DBT_FIELD(DB_LayerStorageConfig, d_index_deleted_at, 12),
    DBT_XML(0),
    DBT_XML(1),
    DBT_XML(2),
    DBT_XML(3),
    DBT_XML(4),
    DBT_XML(5),
    DBT_XML(6),
    DBT_XML(7),
    DBT_XML(8),
    DBT_XML(9),
    DBT_XML(10),
    DBT_XML(11),
    DBT_XML(12),
    DBT_XML(13),
    DBT_FIELD(DB_LayerStorageConfig, states_table, 55),
    DBT_FIELD(DB_LayerStorageConfig, states_index, 56),
    DBT_FIELD(DB_LayerStorageConfig, state_lineages_table, 54),
    DBT_FIELD(DB_LayerStorageConfig, versions_table, 57),
    DBT_FIELD(DB_LayerStorageConfig, versions_index, 58),
    DBT_FIELD(DB_LayerStorageConfig, mvtables_modified_table, 59),
    DBT_FIELD(DB_LayerStorageConfig, mvtables_modified_index, 60),
    DBT_FIELD(DB_LayerStorageConfig, xml_index_tags_table, 61),
    DBT_FIELD(DB_LayerStorageConfig, xml_index_tags_index, 62),
    DBT_FIELD(DB_LayerStorageConfig, max_cached_cursors, 25),
};

// Ids 14 to 20, the same range that the built-in keyword LOGFILE_DEFAULTS lists.
const DbtField kLogfileFields[] = {
    DBT_FIELD(DB_LogfileStorageConfig, lf_storage, 17),
    DBT_FIELD(DB_LogfileStorageConfig, ld_storage, 14),
    DBT_FIELD(DB_LogfileStorageConfig, ld_index_data_id, 15),
    DBT_FIELD(DB_LogfileStorageConfig, ld_index_rowid, 16),
    DBT_FIELD(DB_LogfileStorageConfig, session_temp_table, 20),
    DBT_FIELD(DB_LogfileStorageConfig, session_storage, 19),
    DBT_FIELD(DB_LogfileStorageConfig, session_index, 18),
};

// Ids 26 to 35. The last field has the shorter option size, so its text is cut at 127 units.
const DbtField kRasterFields[] = {
    DBT_FIELD(DB_RasterStorageConfig, ras_storage, 26),
    DBT_FIELD(DB_RasterStorageConfig, ras_index_id, 27),
    DBT_FIELD(DB_RasterStorageConfig, bnd_storage, 28),
    DBT_FIELD(DB_RasterStorageConfig, bnd_index_id, 29),
    DBT_FIELD(DB_RasterStorageConfig, bnd_index_composite, 30),
    DBT_FIELD(DB_RasterStorageConfig, aux_storage, 31),
    DBT_FIELD(DB_RasterStorageConfig, aux_index_composite, 32),
    DBT_FIELD(DB_RasterStorageConfig, blk_storage, 33),
    DBT_FIELD(DB_RasterStorageConfig, blk_index_composite, 34),
    DBT_FIELD(DB_RasterStorageConfig, blk_blob_option, 35),
};

#undef DBT_FIELD
#undef DBT_XML

// Copies the effective value of each listed parameter into the record. The record arrives as
// void*, so the compiler cannot check that the table was made for its type; a mismatch would write
// at wrong offsets.
template <size_t N>
void dbtFill(void* record, const DbtField (&fields)[N], const DB_DbtuneParamSet* set) {
    for (const DbtField& f : fields) {
        auto* out = reinterpret_cast<WCHAR*>(static_cast<char*>(record) + f.offset);
        // A value that does not fit is cut without notice to units - 1, and the last unit is then
        // cleared so that the field is terminated in either case.
        ZES_wstrncpy(out, db_dbtune_value(set, f.id), f.units - 1);
        out[f.units - 1] = 0;
    }
}

} // namespace

// A keyword without a row of its own is an error here even though the fallback would supply
// values; the record and its marker then stay as they were. A null or empty keyword ends the same
// way.
int db_read_layer_config(_DB_ConnectionRecord* conn, DB_LayerStorageConfig* record,
                         const WCHAR* keyword) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    DB_DbtuneParamSet set{};
    int found = 0;
    int rc = db_dbtune_read_keyword(conn, keyword, "DEFAULTS", &set, &found);
    // No freeing here: the failed read has already released the set.
    if (rc != 0)
        return rc;
    if (found) {
        dbtFill(record, kLayerFields, &set);
        record->marker = DB_DBTUNE_MARKER;
    } else {
        rc = ZE_INVALID_LAYER_KEYWORD;
    }
    db_dbtune_free_param_set(&set);
    return rc;
}

// Unlike the layer and raster readers it ignores found, so an unknown, null or empty keyword is
// filled from LOGFILE_DEFAULTS and the built-in defaults.
int db_read_logfile_config(_DB_ConnectionRecord* conn, DB_LogfileStorageConfig* record,
                           const WCHAR* keyword) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR empty[] = {0};
    const WCHAR* wanted = keyword != nullptr ? keyword : empty;
    // The pointer test is needed because a cleared keyword is "", which is also what a null
    // keyword is turned into; without a cached record there is nothing to copy.
    if (conn->logfile_config != nullptr &&
        db_compare_names(conn, wanted, conn->logfile_config_keyword) == 0) {
        std::memcpy(record, conn->logfile_config, sizeof *record);
        return 0;
    }
    // The old cache goes before the read, so a failure further down leaves no cached record at all
    // instead of one for another keyword.
    ZES_free(conn->logfile_config);
    conn->logfile_config = nullptr;
    conn->logfile_config_keyword[0] = 0;
    DB_DbtuneParamSet set{};
    int found = 0;
    int rc = db_dbtune_read_keyword(conn, wanted, "LOGFILE_DEFAULTS", &set, &found);
    if (rc != 0)
        return rc;
    dbtFill(record, kLogfileFields, &set);
    record->marker = DB_DBTUNE_MARKER;
    db_dbtune_free_param_set(&set);
    auto* copy = static_cast<DB_LogfileStorageConfig*>(ZES_malloc(sizeof *record));
    // The caller's record is already complete at this point, yet the call reports -12 and nothing
    // is cached.
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(copy, record, sizeof *record);
    conn->logfile_config = copy;
    ZES_wstrncpy(conn->logfile_config_keyword, wanted, DB_NAME_UNITS);
    conn->logfile_config_keyword[DB_NAME_UNITS] = 0;
    return 0;
}

int db_read_raster_config(_DB_ConnectionRecord* conn, DB_RasterStorageConfig* record,
                          const WCHAR* keyword) {
    if (record == nullptr || keyword == nullptr)
        return ZE_INVALID_POINTER;
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // This record has no marker, so it is cleared first: after a reading error or an unknown
    // keyword its fields are empty texts and not leftovers.
    std::memset(record, 0, sizeof *record);
    DB_DbtuneParamSet set{};
    int found = 0;
    int rc = db_dbtune_read_keyword(conn, keyword, "DEFAULTS", &set, &found);
    if (rc != 0)
        return rc;
    if (found)
        dbtFill(record, kRasterFields, &set);
    else
        rc = DB_DBTUNE_RASTER_KEYWORD_UNKNOWN;
    db_dbtune_free_param_set(&set);
    return rc;
}

// Chooses the source by whether the table exists. An existing table is final: an error from it,
// including an unknown keyword, is returned without trying the file. Only ZE_TABLE_NOEXIST leads
// to the file; another result of the check is logged and returned.
int DB_read_system_tab_storage_config(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                                      ZES_DBTUNE_SYSCONFIG* record) {
    if (conn == nullptr || record == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(record, 0, sizeof *record);
    int rc = DB_instance_dbtune_table_exists(conn);
    if (rc == 0) {
        // The layer record holds more than 80,000 WCHARs, so it is put on the heap and not on the
        // stack. Zeroing it makes the marker test below meaningful.
        auto* layer =
            static_cast<DB_LayerStorageConfig*>(ZES_calloc(1, sizeof(DB_LayerStorageConfig)));
        if (layer == nullptr)
            return ZE_OUT_OF_SVMEM;
        rc = db_read_layer_config(conn, layer, keyword);
        if (rc == 0 && layer->marker >= DB_DBTUNE_MARKER) {
            // The order must match the indexes of record->values. The null at index 6 keeps the
            // later entries in place, and that value stays empty from the memset above.
            const WCHAR* values[ZE_DBTUNE_SYSTABLES] = {layer->b_storage,
                                                        layer->b_index_user,
                                                        layer->b_index_rowid,
                                                        layer->states_table,
                                                        layer->states_index,
                                                        layer->state_lineages_table,
                                                        nullptr, // STATE_LINEAGES_INDEX
                                                        layer->versions_table,
                                                        layer->versions_index,
                                                        layer->mvtables_modified_table,
                                                        layer->mvtables_modified_index,
                                                        layer->xml_index_tags_table,
                                                        layer->xml_index_tags_index};
            for (int i = 0; i < ZE_DBTUNE_SYSTABLES; ++i)
                if (values[i] != nullptr)
                    ZES_wstrncpy(record->values[i], values[i], ZE_DBTUNE_VALUE_MAX);
            record->marker = DB_DBTUNE_MARKER;
        }
        // The values array points into this record, so it can be freed only after the copying.
        ZES_free(layer);
        return rc;
    }
    if (rc != ZE_TABLE_NOEXIST) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_read_system_tab_storage_config() ERROR: Reading dbtune table (%d)\n",
                         rc);
        return rc;
    }
    const char* home = ZES_getenv("ZELHOME");
    if (home == nullptr) {
        std::fprintf(stderr, "WARNING: ZELHOME environment variable not found.\n");
        return ZE_TABLE_NOEXIST;
    }
    WCHAR file[ZE_CONFIG_PATH_LEN + 32];
    WCHAR wide_home[ZE_CONFIG_PATH_LEN];
    ZES_wsprintf(wide_home, "%s", home);
    // For a home of "/opt/zel" this gives "/opt/zel/etc/dbtune.zel". The part added has 15 units,
    // within the 32 that file has beyond wide_home.
    ZES_wsprintf(file, "%U%s%s%s%s", wide_home, "/", "etc", "/", "dbtune.zel");
    rc = ZES_dbtuneFile_read_sysconfig(keyword, file, record);
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "ERROR: (%d) Unable to read system table storage config from %U\n", rc,
                         file);
    return rc;
}
