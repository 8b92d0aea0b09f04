// Address locators and the tables' links to them. See dblocator.h.
#include "dblocator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbinstance_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_state_block.h"
#include "dbsqltext.h"
#include "dbupdate.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelutil.h"
#include "zelwstr.h"

using dbadm::sqlf;
using oradrv::ext::INT;
using oradrv::ext::STR;

namespace dblocator {
namespace {

// The unit counts size WCHAR arrays, so a byte length is the count times sizeof(WCHAR). kBoundName
// and kBoundValue are the fixed element widths of the property arrays that a write binds, and
// longer texts are cut to them. kNoData is Oracle's number for no more rows and ends a fetch loop
// normally, while the negative values are engine codes that go back to callers.
enum {
    kNameUnits = ZE_LOCATOR_NAME_UNITS,               // name, owner, category
    kDescriptionUnits = ZE_LOCATOR_DESCRIPTION_UNITS, // description
    kPropertyUnits = ZE_LOCATOR_PROPERTY_UNITS,       // a property name
    kValueUnits = ZE_LOCATOR_VALUE_UNITS,             // a property value
    kBoundName = 32,                                  // a bound property name (units)
    kBoundValue = 255,                                // a bound property value (units)
    kTableUnits = 161,
    kNoData = 1403,
    kDbmsError = -51,
    kNoMemory = -12,
    kPropertyObject = 2, // METADATA object type of a locator's properties
};

// These two texts together pick the link rows out of the metadata table. They are bound as :v1 and
// :v2 in the link queries and again as :v4 and :v5 in the delete query, so changing either one
// makes stored links impossible to find.
const char kLinkClass[] = "ZEL internal";
const char kLinkProperty[] = "Locator ID";

// Turns a name maker that writes into a caller's buffer into a function that returns a string. The
// buffer is zeroed first, so a maker that writes nothing gives an empty name and not stray units.
std::u16string tableOf(_DB_ConnectionRecord* conn, void (*make)(_DB_ConnectionRecord*, WCHAR*)) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    make(conn, name);
    return name;
}

// A record as a read fills it: tagged, no properties.
void initRecord(ZE_LOCATORINFO_REC* l) {
    std::memcpy(l->tag, "LoC", 4);
    // A zero count with null arrays is the state of a record that has no properties.
    // Gathered::release runs over such records too, so these three fields have to be set before a
    // record can reach it.
    l->num_properties = 0;
    l->properties = nullptr;
    l->values = nullptr;
}

// room is the full size of the output array in units, not the longest text it may hold: TextBind
// passes Units + 1 for its value[Units + 1].
void copyUnits(WCHAR* out, const WCHAR* in, int room) {
    db_copy_text(out, static_cast<size_t>(room), in);
}

// A text bound as UTF-16 with NULL for an empty one.
template <int Units> struct TextBind {
    // The extra unit leaves room for the terminator after a text of Units units. Value and
    // indicator are bound by address, so a TextBind has to stay where it is from the bind until
    // the statement has run.
    WCHAR value[Units + 1];
    int16_t ind;
    void set(const WCHAR* text) {
        copyUnits(value, text, Units + 1);
        // The test is on the first unit of the copied text. An indicator of -1 sends NULL whatever
        // the buffer holds, and 0 sends the text.
        ind = value[0] == 0 ? -1 : 0;
    }
    int bind(DB_SDA_DEF* sda, const char* name) {
        return db_sda_bind_by_name(sda, name, value, sizeof value, STR, &ind, nullptr);
    }
};

int bindFailed(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda) {
    // The Oracle error is taken from the descriptor, so this has to run while the statement still
    // exists. The caller gets -51 whatever code the bind itself returned.
    dberr(conn, db_sda_oci_error(sda));
    return kDbmsError;
}

// ---- Writes through the package ------------------------------------------------------

// The property arrays of a write: count elements (one NULL element for
// none), each name and value with its own length.
struct PropertyBinds {
    // Names and values each lie in one flat block, element i starting at i times the element
    // width: with 32-unit names the third name starts at unit 64. The binds point into these
    // vectors, so fill has to come before bind and nothing may resize them until the statement has
    // run.
    std::vector<int32_t> ids;
    std::vector<int16_t> id_ind, name_ind, value_ind;
    std::vector<WCHAR> names, values;
    std::vector<uint16_t> name_len, value_len, id_len;
    uint32_t count = 1;

    void fill(const int32_t* record_ids, const WCHAR* const* n, const WCHAR* const* v, LONG k) {
        // With no properties one NULL element is still bound, because an array length of zero
        // would not describe an array to OCI. The real count travels separately in
        // :num_properties, which stays 0.
        count = k > 0 ? static_cast<uint32_t>(k) : 1;
        // assign replaces the old contents as well as the size, so each element starts as NULL
        // with length 0 and a second fill keeps nothing of the first.
        ids.assign(count, 0);
        id_ind.assign(count, -1);
        id_len.assign(count, 4);
        name_ind.assign(count, -1);
        value_ind.assign(count, -1);
        names.assign(static_cast<size_t>(count) * kBoundName, 0);
        values.assign(static_cast<size_t>(count) * kBoundValue, 0);
        name_len.assign(count, 0);
        value_len.assign(count, 0);
        for (LONG i = 0; i < k; ++i) {
            ids[i] = record_ids[i];
            id_ind[i] = 0;
            // The length is cut to the element width, as a longer copy would run into element i +
            // 1. A 40-unit name is bound as its first 32 units, with a name_len of 64 because the
            // lengths are in bytes.
            const size_t nl = n[i] != nullptr ? std::min<size_t>(ZES_wstrlen(n[i]), kBoundName) : 0;
            // The value array may be null as a whole or in single places; both give a NULL value
            // of length 0 beside a name that is still sent.
            const size_t vl = v != nullptr && v[i] != nullptr
                                  ? std::min<size_t>(ZES_wstrlen(v[i]), kBoundValue)
                                  : 0;
            std::memcpy(&names[i * kBoundName], n[i], nl * sizeof(WCHAR));
            if (vl > 0)
                std::memcpy(&values[i * kBoundValue], v[i], vl * sizeof(WCHAR));
            name_len[i] = static_cast<uint16_t>(nl * sizeof(WCHAR));
            value_len[i] = static_cast<uint16_t>(vl * sizeof(WCHAR));
            name_ind[i] = nl > 0 ? 0 : -1;
            value_ind[i] = vl > 0 ? 0 : -1;
        }
    }
    int bind(DB_SDA_DEF* sda) {
        // The element count is passed by address as well as by value, so this object has to
        // outlive the execution along with its vectors. The first bind that fails ends the chain
        // and its code is returned.
        int rc = db_sda_bind_array_by_name(sda, ":record_id_list", ids.data(), 4, INT,
                                           id_ind.data(), id_len.data(), count, &count, 0, nullptr);
        if (rc == 0)
            rc = db_sda_bind_array_by_name(sda, ":property_list", names.data(),
                                           kBoundName * sizeof(WCHAR), STR, name_ind.data(),
                                           name_len.data(), count, &count, 0, nullptr);
        if (rc == 0)
            rc = db_sda_bind_array_by_name(sda, ":value_list", values.data(),
                                           kBoundValue * sizeof(WCHAR), STR, value_ind.data(),
                                           value_len.data(), count, &count, 0, nullptr);
        return rc;
    }
};

// Insert and update run the same block and differ only in the procedure it calls. The scalar binds
// fill a locator record inside the block; the properties go beside it as three parallel arrays,
// where position i of ids, names and values describes one property.
int writeLocator(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* l, const int32_t* ids,
                 const WCHAR* const* names, const WCHAR* const* values, LONG count, bool insert) {
    // ids and names are required as soon as count is above 0, but values may be null: a property
    // can lack a value, not its record id or its name.
    if (conn == nullptr || l == nullptr || count < 0 ||
        (count > 0 && (ids == nullptr || names == nullptr)))
        return ZE_INVALID_POINTER;
    // Null names are refused before anything is prepared, because PropertyBinds::fill has no way
    // to report one.
    for (LONG i = 0; i < count; ++i)
        if (names[i] == nullptr)
            return ZE_INVALID_POINTER;
    const char* procedure = insert ? "insert_locator" : "update_locator";
    // The %U places take the owner that withOwner puts in. The procedure name can be joined in as
    // text because it is one of two literals. The handler catches an exception of the procedure
    // and returns it in :sql_code and :error_string, so such a failure does not show as a failed
    // execute.
    const std::string owned =
        std::string("DECLARE locator  %U.locator_util.locator_record_t; BEGIN /* VelZEL plsql */ "
                    "locator.locator_id := :locator_id; locator.name := :name; locator.owner := "
                    ":owner; locator.category := :category; locator.type := :type; "
                    "locator.description := :description; %U.locator_util.") +
        procedure +
        " (locator,                            :num_properties,                            "
        ":record_id_list,                            :property_list,                         "
        "   :value_list); :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
        ":sql_code := SQLCODE; :error_string := SQLERRM; END;";
    DB_instance_clear_xerr(conn);
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    // The 10 counts the placeholders bound below, from :locator_id to :value_list; :sql_code and
    // :error_string are not in it. A new parameter needs its own bind and a higher count.
    int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, owned.c_str()), 10, &res);
    if (rc != 0)
        return rc;
    PropertyBinds props;
    // Building the arrays is turned into a code here, since the callers expect a return value and
    // not an exception.
    try {
        props.fill(ids, names, values, count);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    // The record is const and its fields need not be four bytes wide, so the binds get writable
    // four-byte copies. They have to stay alive until executeBlock returns.
    int32_t id = l->locator_id, type = l->type, num = count;
    TextBind<kNameUnits> name{}, owner{}, category{};
    TextBind<kDescriptionUnits> description{};
    name.set(l->name);
    owner.set(l->owner);
    category.set(l->category);
    description.set(l->description);
    rc = db_sda_bind_by_name(&st.sda, ":locator_id", &id, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = name.bind(&st.sda, ":name");
    if (rc == 0)
        rc = owner.bind(&st.sda, ":owner");
    if (rc == 0)
        rc = category.bind(&st.sda, ":category");
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":type", &type, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = description.bind(&st.sda, ":description");
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":num_properties", &num, 4, INT, nullptr, nullptr);
    if (rc == 0)
        rc = props.bind(&st.sda);
    if (rc != 0)
        return bindFailed(conn, &st.sda);
    return dbsstate::executeBlock(st, &res,
                                  dbsstate::W((std::string("Error executing stored procedure ") +
                                               "zel.locator_util." + procedure)
                                                  .c_str()));
}

// Runs "BEGIN <call>; ..." with the binds set by bind(sda).
template <typename Bind>
int callPackage(_DB_ConnectionRecord* conn, const char* call, int binds, const char* procedure,
                Bind bind) {
    // The call text brings its own placeholders and its own closing semicolon, because the status
    // assignment is joined on directly behind it. binds counts only those placeholders: 1 for
    // delete_locator, 4 for add_table_locator.
    DB_instance_clear_xerr(conn);
    dbsstate::Stmt st(conn);
    dbsstate::PackageResult res;
    std::string text = std::string("BEGIN /* VelZEL plsql */ ") + call +
                       " :sql_code := %U.zel_util.ZE_SUCCESS; EXCEPTION WHEN OTHERS THEN "
                       ":sql_code := SQLCODE; :error_string := SQLERRM; END;";
    int rc = dbsstate::prepareBlock(st, dbsstate::withOwner(conn, text.c_str()), binds, &res);
    if (rc != 0)
        return rc;
    // The variables that the callback binds live in the caller's frame. That is long enough,
    // because the block is executed before callPackage returns.
    if (bind(&st.sda) != 0)
        return bindFailed(conn, &st.sda);
    return dbsstate::executeBlock(
        st, &res,
        dbsstate::W((std::string("Error executing stored procedure zel.locator_util.") + procedure)
                        .c_str()));
}

// ---- Reads -------------------------------------------------------------------------

// One fetched row of a locator read.
struct LocatorRow {
    // The columns are defined once on these addresses and each fetch overwrites them, so a row has
    // to be taken before the next one is fetched. Indicators exist for description, property and
    // value; the last two come back NULL through the outer join when a locator has no properties.
    int32_t id = 0, type = 0;
    WCHAR name[kNameUnits], owner[kNameUnits], category[kNameUnits];
    WCHAR description[kDescriptionUnits], property[kPropertyUnits], value[kValueUnits];
    int16_t description_ind = 0, property_ind = 0, value_ind = 0;
};

int defineRow(DB_SDA_DEF* sda, LocatorRow* r) {
    // The positions follow a select list that is written twice, in selectFrom and in
    // DB_locator_get_info_list: id, name, owner, category, type, description, property, value.
    // Changing one list means changing the other and these numbers.
    int rc = db_sda_define_by_pos(sda, 1, &r->id, 4, INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 2, r->name, sizeof r->name, STR, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc =
            db_sda_define_by_pos(sda, 3, r->owner, sizeof r->owner, STR, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 4, r->category, sizeof r->category, STR, nullptr, nullptr,
                                  nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 5, &r->type, 4, INT, nullptr, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 6, r->description, sizeof r->description, STR,
                                  &r->description_ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 7, r->property, sizeof r->property, STR, &r->property_ind,
                                  nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 8, r->value, sizeof r->value, STR, &r->value_ind, nullptr,
                                  nullptr);
    return rc;
}

// The locators of a read, one entry per locator id in row order, each with
// its gathered properties.
struct Gathered {
    struct Entry {
        ZE_LOCATORINFO_REC record;
        // Properties are gathered as strings first because their number is known only after the
        // locator's last row. The array pointers in record stay null until settle.
        std::vector<std::u16string> names, values;
    };
    std::vector<Entry> entries;

    // The id is compared with the last entry only, so the rows of one locator have to come one
    // after another. Rows for ids 5, 5 and 8 give two entries, the first with two properties; if 5
    // came again after 8 it would start a third entry.
    void take(const LocatorRow& r) {
        if (entries.empty() || entries.back().record.locator_id != r.id) {
            Entry e;
            std::memset(&e.record, 0, sizeof e.record);
            initRecord(&e.record);
            e.record.locator_id = r.id;
            e.record.type = r.type;
            copyUnits(e.record.name, r.name, kNameUnits);
            copyUnits(e.record.owner, r.owner, kNameUnits);
            copyUnits(e.record.category, r.category, kNameUnits);
            // The row buffer can still hold the text of an earlier row when the column is NULL, so
            // the indicator decides and the zeroed field is left as it is.
            if (r.description_ind != -1)
                copyUnits(e.record.description, r.description, kDescriptionUnits);
            entries.push_back(std::move(e));
        }
        // A locator without properties comes as a single row with a NULL property. Its entry is
        // already made at this point and stays, with a count of 0.
        if (r.property_ind == -1)
            return;
        Entry& e = entries.back();
        // A property without a value still adds an empty text below, so names and values keep the
        // same length and position i means the same property in both.
        e.names.emplace_back(r.property);
        e.values.emplace_back(r.value_ind == -1 ? u"" : r.value);
    }

    // Moves the gathered properties into the records' arrays: 0 or -12
    // (every array made so far freed).
    int settle() {
        for (Entry& e : entries) {
            const int n = static_cast<int>(e.names.size());
            if (n == 0)
                continue;
            // When the second allocation fails the first array already hangs on the record, so one
            // release covers it together with the arrays of the earlier entries.
            if (ZES_allocate_wstring_array(&e.record.properties, n, kPropertyUnits) != 0 ||
                ZES_allocate_wstring_array(&e.record.values, n, kValueUnits) != 0) {
                release();
                return kNoMemory;
            }
            e.record.num_properties = n;
            for (int i = 0; i < n; ++i) {
                copyUnits(e.record.properties[i], e.names[i].c_str(), kPropertyUnits);
                copyUnits(e.record.values[i], e.values[i].c_str(), kValueUnits);
            }
        }
        return 0;
    }
    void release() {
        for (Entry& e : entries)
            DB_locator_free_properties(&e.record);
    }
};

// Prepares sql (binds and defines wanted), has setup(sda) bind and define
// (0 when all went), then fetches every row, calling row() after each. 0,
// -51 (logged with who), -12, or the prepare's code.
template <typename Setup, typename Row>
int fetchAll(_DB_ConnectionRecord* conn, const std::u16string& sql, int binds, int defines,
             const char* who, Setup setup, Row row) {
    dbsstate::Stmt st(conn);
    st.sda.ndfn_cols = defines;
    st.sda.nbnd_cols = binds;
    int rc = db_sda_prepare_stmt(&st.sda, sql.c_str());
    // Negative codes pass through as engine codes; a positive one is not an engine code and
    // becomes -51.
    if (rc != 0)
        return rc < 0 ? rc : kDbmsError;
    if (setup(&st.sda) != 0) {
        dberr(conn, db_sda_oci_error(&st.sda));
        return kDbmsError;
    }
    try {
        // The execute already fetches the first row, so row() runs once for each code of 0. The
        // loop ends on any other code and only 1403 counts as a normal end, which makes an empty
        // result a success without a single call of row().
        for (rc = db_sda_execute_and_fetch(&st.sda, 1); rc == 0; rc = db_sda_fetch(&st.sda, 1))
            row();
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    if (rc != kNoData) {
        ZES_print_zelerr(conn->error_log, 0, "%s Execute/Fetch error (%d).\n", who, rc);
        dberr(conn, db_sda_oci_error(&st.sda));
        return kDbmsError;
    }
    return 0;
}

// The locators sql selects, with their properties, into g.
template <typename Bind>
int readLocators(_DB_ConnectionRecord* conn, const std::u16string& sql, const char* who,
                 Gathered* g, Bind bind) {
    // The defines point into this row during the whole fetch, so it belongs to this frame and not
    // to the setup callback.
    LocatorRow row;
    int rc = fetchAll(
        conn, sql, 2, 8, who,
        [&](DB_SDA_DEF* sda) {
            int b = bind(sda);
            return b != 0 ? b : defineRow(sda, &row);
        },
        [&] { g->take(row); });
    if (rc != 0) {
        g->release();
        return rc;
    }
    return g->settle();
}

int readOne(_DB_ConnectionRecord* conn, const std::u16string& sql, ZE_LOCATORINFO_REC* out,
            const WCHAR* name, const WCHAR* owner) {
    // What the record held before is freed and then cleared, so one record can serve several
    // reads, but its pointers have to be initialised on entry. When the read fails or finds
    // nothing, out is left as a tagged record without properties.
    DB_locator_free_properties(out);
    std::memset(out, 0, sizeof *out);
    initRecord(out);
    TextBind<kNameUnits> n{}, o{};
    n.set(name);
    o.set(owner);
    // Gathered does not free its arrays when it goes out of scope. That is what lets the plain
    // copy of the first record below hand its property arrays over to out.
    Gathered g;
    int rc = readLocators(conn, sql, "S_locator_get_info", &g, [&](DB_SDA_DEF* sda) {
        // A read by id carries the number in its SQL text and passes no name, so there is no
        // placeholder to bind.
        if (name == nullptr)
            return 0;
        int b = n.bind(sda, ":name");
        return b != 0 ? b : o.bind(sda, ":owner");
    });
    if (rc != 0)
        return rc;
    if (g.entries.empty())
        return DB_LOCATOR_NOT_FOUND;
    *out = g.entries.front().record;
    return 0;
}

std::u16string selectFrom(_DB_ConnectionRecord* conn) {
    std::u16string locators = tableOf(conn, db_make_zellocators_table_name);
    std::u16string metadata = tableOf(conn, db_make_zelmetadata_table_name);
    // The text stops after WHERE, so the caller has to add at least one condition, and it can use
    // the aliases l for the locators and m for the metadata.
    return sqlf("SELECT locator_id,name,owner,category,type,l.description, property,prop_value "
                "FROM %U l,  %U m WHERE ",
                locators.c_str(), metadata.c_str());
}

// Reads the registration ids of the tables linked to a locator (or the
// record ids of a table's other links): rows of one integer.
int readIds(_DB_ConnectionRecord* conn, const std::u16string& sql,
            const std::vector<std::u16string>& texts, const char* who, std::vector<LONG>* out) {
    // The vector gets its full size here and never grows, since the statement keeps the address of
    // each element's value and indicator.
    std::vector<TextBind<kTableUnits>> binds(texts.size());
    int32_t value = 0;
    return fetchAll(
        conn, sql, static_cast<int>(texts.size()), 1, who,
        [&](DB_SDA_DEF* sda) {
            int rc = db_sda_define_by_pos(sda, 1, &value, 4, INT, nullptr, nullptr, nullptr);
            // Text i goes to placeholder :v followed by i + 1, so the order of texts has to follow
            // the numbering in the SQL.
            for (size_t i = 0; rc == 0 && i < texts.size(); ++i) {
                binds[i].set(texts[i].c_str());
                rc = binds[i].bind(sda, (":v" + std::to_string(i + 1)).c_str());
            }
            return rc;
        },
        [&] { out->push_back(value); });
}

std::u16string decimal(LONG value) {
    // Link rows keep the locator id as text in prop_value, so an id is compared in its decimal
    // form: locator 42 is looked up as the text 42.
    return dbsstate::W(std::to_string(value).c_str());
}

// The links of a table ("object_name = :v1 AND object_owner = :v2" and
// the link's class and property as bound values).
std::u16string linkRows(_DB_ConnectionRecord* conn, const char* column, const char* more) {
    // :v1 is the class and :v2 the property, so the conditions in more number their placeholders
    // from :v3. column and more go into the statement as plain SQL text and have to be literals.
    std::u16string metadata = tableOf(conn, db_make_zelmetadata_table_name);
    return sqlf("SELECT %s FROM %U WHERE object_type = 1 AND class_name = :v1 AND property = "
                ":v2 AND %s",
                column, metadata.c_str(), more);
}

// A new array holding ids (null for none): 0 or -12.
int giveIds(const std::vector<LONG>& ids, LONG** out, LONG* count) {
    *out = nullptr;
    *count = 0;
    if (ids.empty())
        return 0;
    // The array comes from malloc and belongs to the caller, who releases it with free.
    auto* a = static_cast<LONG*>(std::malloc(ids.size() * sizeof(LONG)));
    if (a == nullptr)
        return kNoMemory;
    std::memcpy(a, ids.data(), ids.size() * sizeof(LONG));
    *out = a;
    *count = static_cast<LONG>(ids.size());
    return 0;
}

} // namespace
} // namespace dblocator

using namespace dblocator;

// ---- Public operations ---------------------------------------------------------------

int DB_sp_zellocators_def_insert(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    return writeLocator(conn, locator, ids, names, values, count, true);
}

int DB_sp_zellocators_def_update(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    return writeLocator(conn, locator, ids, names, values, count, false);
}

int DB_sp_zellocators_def_delete(_DB_ConnectionRecord* conn, LONG locator_id,
                                 LONG** registration_ids, LONG* count) {
    if (conn == nullptr || registration_ids == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *registration_ids = nullptr;
    *count = 0;
    // The registrations are read before the delete, because the query finds them through link rows
    // that still name this locator.
    DB_instance_clear_xerr(conn);
    // The registrations of the tables linked to the locator, with their
    // tables and owners.
    WCHAR registry[DB_NAME_OUT_UNITS] = {0};
    ZES_wsprintf(registry, "%U.TABLE_REGISTRY", conn->instance_owner);
    // EXISTS finds the registered tables linked to this locator and NOT EXISTS drops those that
    // are linked to another one as well. With table A linked to 7 and table B linked to 7 and 9,
    // deleting locator 7 lists only A.
    std::u16string sql = sqlf(
        "SELECT r.registration_id FROM %U r WHERE EXISTS (SELECT 1 FROM %U m WHERE "
        "m.object_type = 1 AND m.class_name = :v1 AND m.property = :v2 AND m.prop_value = :v3 "
        "AND m.object_name = r.table_name AND m.object_owner = r.owner) AND NOT EXISTS (SELECT "
        "1 FROM %U o WHERE o.object_type = 1 AND o.class_name = :v4 AND o.property = :v5 AND "
        "o.prop_value <> :v6 AND o.object_name = r.table_name AND o.object_owner = r.owner) "
        "ORDER BY r.registration_id",
        registry, tableOf(conn, db_make_zelmetadata_table_name).c_str(),
        tableOf(conn, db_make_zelmetadata_table_name).c_str());
    std::vector<LONG> regs;
    // Class, property and id appear twice because the two subqueries have placeholders of their
    // own: :v1 to :v3 serve EXISTS, :v4 to :v6 serve NOT EXISTS.
    int rc = readIds(conn, sql,
                     {dbsstate::W(kLinkClass), dbsstate::W(kLinkProperty), decimal(locator_id),
                      dbsstate::W(kLinkClass), dbsstate::W(kLinkProperty), decimal(locator_id)},
                     "S_table_unregister_locator", &regs);
    if (rc != 0)
        return rc;
    int32_t id = locator_id;
    rc = callPackage(conn, "%U.locator_util.delete_locator (:locator_id);", 1, "delete_locator",
                     [&](DB_SDA_DEF* sda) {
                         return db_sda_bind_by_name(sda, ":locator_id", &id, 4, INT, nullptr,
                                                    nullptr);
                     });
    if (rc != 0)
        return rc;
    return giveIds(regs, registration_ids, count);
}

int DB_locator_get_info(_DB_ConnectionRecord* conn, const WCHAR* name,
                        ZE_LOCATORINFO_REC* locator) {
    if (conn == nullptr || name == nullptr || locator == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // "owner.name" or a name of the connected user; an owner not in double
    // quotes is upper-cased.
    const WCHAR* dot = nullptr;
    // The last dot is the separator, so A.B.C is split into the owner A.B and the name C.
    for (const WCHAR* p = name; *p != 0; ++p)
        if (*p == u'.')
            dot = p;
    WCHAR owner[kNameUnits + 3] = {0};
    WCHAR bare[kNameUnits] = {0};
    if (dot != nullptr) {
        const size_t n = static_cast<size_t>(dot - name);
        // A part that is too long is answered as not found and not cut, since a shortened name
        // could match a different locator. The checks also keep the copies below inside their
        // arrays.
        if (n > kNameUnits + 1 || ZES_wstrlen(dot + 1) >= kNameUnits)
            return DB_LOCATOR_NOT_FOUND;
        std::memcpy(owner, name, n * sizeof(WCHAR));
        owner[n] = 0;
        copyUnits(bare, dot + 1, kNameUnits);
        if (owner[0] != u'"')
            ZES_wtoupper(owner, kNameUnits, nullptr);
    } else {
        if (ZES_wstrlen(name) >= kNameUnits)
            return DB_LOCATOR_NOT_FOUND;
        copyUnits(bare, name, kNameUnits);
        int rc = DB_instance_get_current_user(conn, owner);
        if (rc != 0)
            return rc;
    }
    // The outer-join mark has to stand on each metadata condition, object_type included; without
    // it on one of them, a locator that has no properties would drop out of the result. Ordering
    // by record_id fixes the order of the property arrays.
    std::u16string sql = selectFrom(conn) +
                         u"l.name = :name AND l.owner = :owner AND l.name = m.object_name(+) "
                         u"AND l.owner = m.object_owner(+)  AND m.object_type(+) = 2 ORDER BY "
                         u"m.record_id";
    return readOne(conn, sql, locator, bare, owner);
}

int DB_locator_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_LOCATORINFO_REC* locator) {
    if (conn == nullptr || locator == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // The id is formatted into the text as an integer, so readOne is called without a name and
    // binds nothing.
    std::u16string sql =
        selectFrom(conn) + sqlf("locator_id = %d AND  l.name = m.object_name(+) AND l.owner = "
                                "m.object_owner(+)  AND m.object_type(+) = %d ORDER BY m.record_id",
                                static_cast<int>(id), static_cast<int>(kPropertyObject));
    return readOne(conn, sql, locator, nullptr, nullptr);
}

int DB_locator_get_info_list(_DB_ConnectionRecord* conn, const WCHAR* where,
                             ZE_LOCATORINFO_REC** list, LONG* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    std::u16string locators = tableOf(conn, db_make_zellocators_table_name);
    std::u16string metadata = tableOf(conn, db_make_zelmetadata_table_name);
    const WCHAR* l = locators.c_str();
    const WCHAR* m = metadata.c_str();
    // There are no table aliases here, unlike in selectFrom: a caller's condition names its
    // columns plainly or with the full table name. The outer join again keeps locators without
    // properties.
    std::u16string sql = sqlf("SELECT locator_id, name,owner,category,type,%U.description, "
                              "property,prop_value FROM %U, %U WHERE %U.name = %U.object_name(+) "
                              "AND %U.owner = %U.object_owner(+) AND %U.object_type(+) = %d ",
                              l, l, m, l, m, l, m, m, static_cast<int>(kPropertyObject));
    // The caller's condition stays one condition in its own parentheses.
    if (clause != nullptr)
        sql += sqlf(" AND (%U)", clause);
    // locator_id comes first in the order so that the rows of one locator stay together, which
    // Gathered::take depends on.
    sql += sqlf(" ORDER BY locator_id,%U.record_id", m);
    Gathered g;
    rc = readLocators(conn, sql, "DB_locator_get_info_list", &g, [](DB_SDA_DEF*) { return 0; });
    if (rc != 0)
        return rc;
    // No match is a success, with the null list and the count of 0 that were set at the start.
    if (g.entries.empty())
        return 0;
    // Copying the records into the list hands their property arrays to the caller. Until the list
    // exists they still belong to g, so a failed allocation has to release them.
    auto* out =
        static_cast<ZE_LOCATORINFO_REC*>(std::calloc(g.entries.size(), sizeof(ZE_LOCATORINFO_REC)));
    if (out == nullptr) {
        g.release();
        return kNoMemory;
    }
    for (size_t i = 0; i < g.entries.size(); ++i)
        out[i] = g.entries[i].record;
    *list = out;
    *count = static_cast<LONG>(g.entries.size());
    return 0;
}

int db_table_has_any_locator(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* owner,
                             LONG locator_id, int* only_this) {
    if (conn == nullptr || table == nullptr || owner == nullptr || only_this == nullptr)
        return ZE_INVALID_POINTER;
    // Only links to other locators are looked for, so the answer does not say whether the link to
    // locator_id exists: a table without any link also gives 1.
    std::vector<LONG> others;
    int rc = readIds(
        conn,
        linkRows(conn, "record_id",
                 "object_name = :v3 AND object_owner = :v4 AND prop_value <> :v5"),
        {dbsstate::W(kLinkClass), dbsstate::W(kLinkProperty), table, owner, decimal(locator_id)},
        "db_table_has_any_locator()", &others);
    // The read's own code is not passed on; whatever went wrong, the caller sees -51.
    if (rc != 0)
        return kDbmsError;
    *only_this = others.empty() ? 1 : 0;
    return 0;
}

int DB_registered_table_add_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG locator_id, LONG record_id) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    TextBind<kTableUnits> table{}, owner{};
    table.set(registration->table);
    owner.set(registration->owner);
    int32_t record = record_id, id = locator_id;
    return callPackage(
        conn,
        "%U.locator_util.add_table_locator (:table_name, :owner, :record_id, "
        ":locator_id);",
        4, "add_table_locator", [&](DB_SDA_DEF* sda) {
            int rc = table.bind(sda, ":table_name");
            if (rc == 0)
                rc = owner.bind(sda, ":owner");
            if (rc == 0)
                rc = db_sda_bind_by_name(sda, ":record_id", &record, 4, INT, nullptr, nullptr);
            if (rc == 0)
                rc = db_sda_bind_by_name(sda, ":locator_id", &id, 4, INT, nullptr, nullptr);
            return rc;
        });
}

int DB_registered_table_delete_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       LONG locator_id, int* none_left) {
    if (conn == nullptr || registration == nullptr || none_left == nullptr)
        return ZE_INVALID_POINTER;
    *none_left = 0;
    TextBind<kTableUnits> table{}, owner{};
    table.set(registration->table);
    owner.set(registration->owner);
    int32_t id = locator_id;
    int rc = callPackage(conn,
                         "%U.locator_util.delete_table_locator (:table_name, :owner, "
                         ":locator_id);",
                         3, "delete_table_locator", [&](DB_SDA_DEF* sda) {
                             int b = table.bind(sda, ":table_name");
                             if (b == 0)
                                 b = owner.bind(sda, ":owner");
                             if (b == 0)
                                 b = db_sda_bind_by_name(sda, ":locator_id", &id, 4, INT, nullptr,
                                                         nullptr);
                             return b;
                         });
    if (rc != 0)
        return rc;
    // The remaining links are asked for only after the removal has succeeded. An error returned
    // from this point therefore does not mean that the link is still there.
    return db_table_has_any_locator(conn, registration->table, registration->owner, locator_id,
                                    none_left);
}

int DB_registered_table_get_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG** ids, LONG* count) {
    if (conn == nullptr || registration == nullptr || ids == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *ids = nullptr;
    *count = 0;
    DB_instance_clear_xerr(conn);
    std::vector<LONG> found;
    // The CAST turns the stored text back into the integer that readIds fetches, and ordering by
    // record_id gives the links a fixed order.
    int rc = readIds(conn,
                     linkRows(conn, "CAST(prop_value AS INTEGER)",
                              "object_name = :v3 AND object_owner = :v4 ORDER BY record_id"),
                     {dbsstate::W(kLinkClass), dbsstate::W(kLinkProperty), registration->table,
                      registration->owner},
                     "DB_registered_table_get_locator", &found);
    if (rc != 0)
        return rc;
    return giveIds(found, ids, count);
}
