// Locators on DB2 (dblocator.h): a locator's row written through the
// procedures zel_insert_locator, zel_update_locator and zel_delete_locator,
// its properties replaced as a whole through the metadata procedures, and
// the locators read with their properties by one outer join of LOCATORS
// and METADATA.
#include "dblocator.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"
#include "dbname.h"
#include "dbproc_call.h"
#include "zel_errors.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zeldb_catalog.h"
#include "zeldb_instance.h"
#include "zeldb_streams.h"
#include "zelerrlog.h"
#include "zelrecdefs.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace db2cli;
using dbproc::LyProcCall;

namespace {

// The text sizes come from the ZE_LOCATOR_* constants. The row buffers below add one unit for a
// terminator, while lcCopy treats the same size as the full length of its target, terminator
// included. The two object types separate the rows that share METADATA: 2 marks a property of a
// locator, 1 marks a table's link to one.
enum {
    kLcNameUnits = ZE_LOCATOR_NAME_UNITS,
    kLcDescriptionUnits = ZE_LOCATOR_DESCRIPTION_UNITS,
    kLcPropertyUnits = ZE_LOCATOR_PROPERTY_UNITS,
    kLcValueUnits = ZE_LOCATOR_VALUE_UNITS,
    kLcPropertyObject = 2,    // METADATA object type of a locator's properties
    kLcTableObject = 1,       // and of a table's link to a locator
    kLcNoTableLocator = -272, // "Table has no associated locator"
};

// Class and property name together identify a link row in METADATA.
// DB_registered_table_add_locator writes them and the link queries here compare with them, so a
// changed text would no longer match rows already stored. They are narrow strings and go through
// %s, whereas the UTF-16 names go through %U.
const char kLcClass[] = "ZEL internal";
const char kLcLinkProperty[] = "Locator ID";

// Runs one of the db_make_*_table_name functions on a zeroed buffer and returns the name as a
// string of its own, so that several table names can be kept at once for one statement.
std::u16string lcTable(_DB_ConnectionRecord* conn, void (*make)(_DB_ConnectionRecord*, WCHAR*)) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    make(conn, name);
    return name;
}

// Formats into a buffer of 4096 units, terminator included, then cuts the string back to the
// text's real length. Without the cut, texts joined with + in the locator queries would carry the
// zero units of the first part in their middle. A longer statement needs a larger buffer here.
template <typename... Args> std::u16string lcSql(const char* format, Args... args) {
    std::u16string out(4096, u'\0');
    ZES_wsprintf(&out[0], out.size(), format, args...);
    out.resize(ZES_wstrlen(out.c_str()));
    return out;
}

// An SQL NULL or a null source gives an empty text. Otherwise at most units - 1 characters are
// copied and the last unit is set to zero: with units 32, 31 characters fit and out[31] is the
// terminator. The target therefore needs room for exactly that many units.
void lcCopy(WCHAR* out, const WCHAR* in, SQLLEN ind, int units) {
    out[0] = 0;
    if (ind == SQL_NULL_DATA || in == nullptr)
        return;
    ZES_wstrncpy(out, in, units - 1);
    out[units - 1] = 0;
}

// A statement failure: the DBMS error recorded; -51.
int lcFailed(_DB_ConnectionRecord* conn, DB_CLI_DEF* def) {
    // The error is taken from the statement, so callers run this before db_cli_free.
    db_cli_set_xerr(conn, def);
    return ZE_DBMS_ERROR;
}

// One row of the locator reads.
struct LcRow {
    // The fetch target of one result row. The statement holds the addresses of these members from
    // define() on, so the object must stay in place until the last fetch. Each fetch overwrites
    // the previous row, which is why take() copies what it keeps.
    int32_t id = 0, type = 0;
    WCHAR name[kLcNameUnits + 1], owner[kLcNameUnits + 1], category[kLcNameUnits + 1],
        description[kLcDescriptionUnits + 1], property[kLcPropertyUnits + 1],
        value[kLcValueUnits + 1];
    // One indicator per defined column, in select-list order: 0 id, 1 name, 2 owner, 3 category, 4
    // type, 5 description, 6 property, 7 value. A text or number is meaningful when its indicator
    // is not SQL_NULL_DATA.
    SQLLEN ind[8];

    // Positions follow the select list of lcSelect, so a column added, removed or moved there must
    // be changed here too. The ninth column, record_id, is left undefined because it serves the
    // sort order alone. The first failing call stops the rest and its code is returned.
    int define(DB_CLI_DEF* def) {
        int rc = db_cli_define_by_pos(def, SQL_C_SLONG, &id, 0, &ind[0]);
        WCHAR* texts[] = {name, owner, category};
        for (int i = 0; rc == 0 && i < 3; ++i)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, texts[i], kLcNameUnits + 1, &ind[1 + i]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_SLONG, &type, 0, &ind[4]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, description, kLcDescriptionUnits + 1,
                                      &ind[5]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, property, kLcPropertyUnits + 1, &ind[6]);
        if (rc == 0)
            rc = db_cli_define_by_pos(def, SQL_C_WCHAR, value, kLcValueUnits + 1, &ind[7]);
        return rc;
    }
};

// The locators of a query's rows (ordered by locator, then property
// record), each with its properties.
struct LcGathered {
    struct Entry {
        // The property arrays in the record stay null until settle() builds them from the two
        // vectors, whose equal indexes belong to one property.
        ZE_LOCATORINFO_REC record;
        std::vector<std::u16string> names, values;
    };
    std::vector<Entry> entries;

    // A new entry starts when the locator id differs from the last entry's, which works because
    // lcOrder sorts by locator_id first. Rows (5, a), (5, b), (7, NULL) give two entries: 5 with
    // the properties a and b, 7 with none. Unsorted rows would split one locator over several
    // entries.
    void take(const LcRow& r) {
        if (entries.empty() || entries.back().record.locator_id != r.id) {
            Entry e;
            std::memset(&e.record, 0, sizeof e.record);
            // Four bytes take in the terminating zero of "LoC".
            std::memcpy(e.record.tag, "LoC", 4);
            e.record.locator_id = r.id;
            e.record.type = r.ind[4] == SQL_NULL_DATA ? 0 : r.type;
            lcCopy(e.record.name, r.name, r.ind[1], kLcNameUnits);
            lcCopy(e.record.owner, r.owner, r.ind[2], kLcNameUnits);
            lcCopy(e.record.category, r.category, r.ind[3], kLcNameUnits);
            lcCopy(e.record.description, r.description, r.ind[5], kLcDescriptionUnits);
            entries.push_back(std::move(e));
        }
        // A locator without properties still yields one row from the outer join, with NULL in the
        // METADATA columns. It has its entry by now, and there is no property to add.
        if (r.ind[6] == SQL_NULL_DATA)
            return;
        Entry& e = entries.back();
        e.names.emplace_back(r.property);
        // A NULL value is stored as an empty text, so that names and values keep the same length.
        e.values.emplace_back(r.ind[7] == SQL_NULL_DATA ? u"" : r.value);
    }
    // The gathered properties into the records' arrays: 0 or -12.
    int settle() {
        for (Entry& e : entries) {
            const int n = static_cast<int>(e.names.size());
            // Records without properties keep num_properties 0 and the null array pointers of the
            // zeroed record.
            if (n == 0)
                continue;
            if (ZES_allocate_wstring_array(&e.record.properties, n, kLcPropertyUnits) != 0 ||
                ZES_allocate_wstring_array(&e.record.values, n, kLcValueUnits) != 0) {
                // One failed allocation gives up the whole result: the arrays built for earlier
                // entries are freed as well, and the caller has nothing to clean up.
                release();
                return ZE_OUT_OF_SVMEM;
            }
            e.record.num_properties = n;
            for (int i = 0; i < n; ++i) {
                lcCopy(e.record.properties[i], e.names[i].c_str(), 0, kLcPropertyUnits);
                lcCopy(e.record.values[i], e.values[i].c_str(), 0, kLcValueUnits);
            }
        }
        return 0;
    }
    // There is no destructor that does this. Once settle() has succeeded, the arrays belong to
    // whoever copies the records out, and a caller that drops the records instead must free them
    // itself.
    void release() {
        for (Entry& e : entries)
            DB_locator_free_properties(&e.record);
    }
};

// The rows of a locator query (its text-bound values in order).
int lcRead(_DB_ConnectionRecord* conn, const std::u16string& sql,
           const std::vector<const WCHAR*>& binds, LcGathered* out) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    LcRow row;
    // The statement is given pointers into this vector and to the caller's texts, so both must
    // stay alive and unmoved until the execution. SQL_NTS marks each text as zero-terminated.
    std::vector<SQLLEN> ind(binds.size(), SQL_NTS);
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    for (size_t i = 0; rc == 0 && i < binds.size(); ++i)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, kLcNameUnits + 2,
                                const_cast<WCHAR*>(binds[i]), 0, &ind[i]);
    if (rc == 0)
        rc = row.define(&def);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // The loop ends with the first nonzero code. Reaching the end of the rows is the successful
    // outcome, so the test below treats every other code as a failure, including one from prepare,
    // bind, define or execute, where no row was fetched.
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        out->take(row);
    if (rc != DB_CLI_END_OF_ROWS) {
        rc = lcFailed(conn, &def);
        ZES_print_zelerr(conn->error_log, 0, "Locator read error (%d).\n", rc);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    // Arrays are allocated after all rows are in, when the number of properties of each locator is
    // known. A failure before this point leaves nothing to release but the vectors.
    return out->settle();
}

// The select list and the outer join of a locator's rows with its
// properties.
std::u16string lcSelect(_DB_ConnectionRecord* conn) {
    // Properties are tied to a locator by name and owner, not by its id. The object type is tested
    // in the join condition rather than in a WHERE clause, since there it would drop the locators
    // that have no METADATA row. The arguments follow the placeholders in order, with l for
    // LOCATORS and m for METADATA.
    const std::u16string l = lcTable(conn, db_make_zellocators_table_name);
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    return lcSql("SELECT locator_id, name,owner,category,type,%U.description, "
                 "property,prop_value,record_id FROM %U LEFT OUTER JOIN %U ON %U.name = "
                 "%U.object_name AND %U.owner = %U.object_owner AND %U.object_type = %d",
                 l.c_str(), l.c_str(), m.c_str(), l.c_str(), m.c_str(), l.c_str(), m.c_str(),
                 m.c_str(), int(kLcPropertyObject));
}

std::u16string lcOrder(_DB_ConnectionRecord* conn) {
    // The order by locator_id is what LcGathered::take() relies on to group rows; record_id then
    // fixes the order of the properties within a locator. Every query built from lcSelect ends
    // with this text.
    const std::u16string l = lcTable(conn, db_make_zellocators_table_name);
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    return lcSql(" ORDER BY %U.locator_id,%U.record_id", l.c_str(), m.c_str());
}

int lcReadOne(_DB_ConnectionRecord* conn, const std::u16string& sql,
              const std::vector<const WCHAR*>& binds, ZE_LOCATORINFO_REC* out) {
    // Gathers all matching locators and hands out the first, which has the lowest id. With none
    // found, *out is left as the caller prepared it. On success the caller owns the property
    // arrays and frees them with DB_locator_free_properties.
    LcGathered g;
    int rc = lcRead(conn, sql, binds, &g);
    if (rc != 0)
        return rc;
    if (g.entries.empty())
        return DB_LOCATOR_NOT_FOUND;
    *out = g.entries.front().record;
    // The first record was copied out with its arrays, so freeing starts at index 1.
    for (size_t i = 1; i < g.entries.size(); ++i)
        DB_locator_free_properties(&g.entries[i].record);
    return 0;
}

// A procedure call's outcome: a call-level failure (-51) or the
// procedure's message code (with the text "what") rolls the ordinary
// connection back; 0 when the procedure succeeded.
int lcCallResult(_DB_ConnectionRecord* conn, LyProcCall& call, const WCHAR* what) {
    int rc = 0;
    if (call.execute() != 0) {
        rc = call.cliFailure();
    } else if (call.failed()) {
        rc = call.procedureFailure();
        // The DBMS code is passed on when the result is the general -51; a code of the engine's
        // own goes with 0. An empty procedure message becomes null. The error is recorded before
        // the rollback below.
        db_set_xerr_fields(&conn->xerr, rc, rc == ZE_DBMS_ERROR ? call.code : 0, what,
                           call.message()[0] != 0 ? call.message() : nullptr);
    }
    if (rc != 0)
        db_transaction_rollback(conn);
    return rc;
}

// The locator's row through its procedure, then its properties as
// METADATA rows (the old ones removed first when altering); committed, or
// rolled back on a failure.
int lcWrite(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* l, const int32_t* ids,
            const WCHAR* const* names, const WCHAR* const* values, LONG count, bool insert) {
    // ids and names are required as soon as there is a property, while values may be null as a
    // whole or for single properties, which then get an empty value.
    if (conn == nullptr || l == nullptr || count < 0 ||
        (count > 0 && (ids == nullptr || names == nullptr)))
        return ZE_INVALID_POINTER;
    // All names are checked before the first statement, so a bad argument is refused with the
    // stored locator and its properties untouched.
    for (LONG i = 0; i < count; ++i)
        if (names[i] == nullptr)
            return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    int rc = 0;
    // An alteration keeps the stored owner, whose properties it replaces.
    WCHAR owner[kLcNameUnits + 1] = {0};
    ZES_wstrncpy(owner, l->owner, kLcNameUnits);
    if (!insert) {
        ZE_LOCATORINFO_REC stored;
        // Shows at the same time that the locator exists: an unknown id returns -275 here, before
        // any property is removed.
        rc = DB_locator_get_info_by_id(conn, l->locator_id, &stored);
        if (rc != 0)
            return rc;
        ZES_wstrncpy(owner, stored.owner, kLcNameUnits);
        // The read allocated property arrays although just the owner is wanted, so they are freed
        // at once.
        DB_locator_free_properties(&stored);
        const std::u16string l_table = lcTable(conn, db_make_zellocators_table_name);
        const std::u16string m_table = lcTable(conn, db_make_zelmetadata_table_name);
        // Must run before the update procedure. The subselects find the old properties through the
        // name and owner now stored under the id; if locator 5 is being renamed from A to B, its
        // old rows are under A, and after the update the query would look for B and miss them.
        rc = db_metadata_delete_by_query(
            conn, lcSql("SELECT record_id FROM %U WHERE object_type = %d AND             "
                        "object_name = (select name from %U where locator_id = %d)              "
                        "AND object_owner = (select owner from %U where locator_id = %d)",
                        m_table.c_str(), int(kLcPropertyObject), l_table.c_str(),
                        int(l->locator_id), l_table.c_str(), int(l->locator_id))
                      .c_str());
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "S_execute_procedure metadata_delete_by_query error.\n");
            return rc;
        }
    }
    {
        // The marker lists are two longer than the arguments given here: an insert passes six for
        // eight markers, an update five for seven. An update has no owner argument, which is why
        // the stored owner is used for the properties.
        LyProcCall call(conn, insert ? "zel_insert_locator" : "zel_update_locator",
                        insert ? "?,?,?,?,?,?,?,?" : "?,?,?,?,?,?,?");
        // The call receives the addresses of these copies, so they have to live until lcCallResult
        // has executed it.
        int32_t id = l->locator_id, type = l->type;
        call.integer(&id);
        call.text16(l->name);
        call.text16(l->category);
        call.integer(&type);
        call.text16(l->description, true);
        if (insert)
            call.text16(l->owner);
        rc = lcCallResult(conn, call,
                          insert ? u"Error executing stored procedure zel.insert_locator"
                                 : u"Error executing stored procedure zel.update_locator");
        if (rc != 0)
            return rc;
    }
    // An alteration with count 0 ends up with no properties, because the old ones were removed
    // above and none are added.
    if (count > 0) {
        std::vector<ZE_METADATAINFO> records(static_cast<size_t>(count));
        for (LONG i = 0; i < count; ++i) {
            ZE_METADATAINFO& r = records[size_t(i)];
            // Zeroing leaves the fields not set here empty, object_database among them. A value
            // that is not given thus stays an empty text.
            std::memset(&r, 0, sizeof r);
            r.id = ids[i];
            // Name and owner must be the ones the locator's row now has, since lcSelect joins on
            // both: the new name from the record, but for an alteration the stored owner.
            ZES_wstrncpy(r.object_name, l->name, 159);
            ZES_wstrncpy(r.object_owner, owner, 31);
            r.object_type = kLcPropertyObject;
            ZES_wsprintf(r.class_name, 32, "%s", kLcClass);
            ZES_wstrncpy(r.property, names[i], 31);
            if (values != nullptr && values[i] != nullptr)
                ZES_wstrncpy(r.value, values[i], 254);
        }
        rc = DB_sp_metadata_def_insert(conn, records.data(), count);
        if (rc != 0) {
            db_transaction_rollback(conn);
            return rc;
        }
    }
    return db_transaction_commit(conn) == 0 ? 0 : ZE_DBMS_ERROR;
}

// The ids into a new array the caller frees (none: no array): 0 or -12.
int lcGiveIds(const std::vector<LONG>& ids, LONG** out, LONG* count) {
    // Leaves *out and *count alone when there are no ids; both callers have set them to null and 0
    // beforehand.
    if (ids.empty())
        return 0;
    auto* array = static_cast<LONG*>(std::malloc(ids.size() * sizeof(LONG)));
    if (array == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(array, ids.data(), ids.size() * sizeof(LONG));
    *out = array;
    *count = static_cast<LONG>(ids.size());
    return 0;
}

// A registration's table, database and owner as string literals (single
// quotes doubled).
struct LcTableNames {
    // Doubling the quotes can at most double a text, so each buffer has twice the units plus the
    // terminator. The name A'B becomes A''B, which SQL reads back as A'B inside a literal.
    WCHAR table[2 * DB_TABLE_UNITS + 1] = {0}, database[2 * DB_DATABASE_UNITS + 1] = {0},
                                     owner[2 * DB_OWNER_UNITS + 1] = {0};
    explicit LcTableNames(const ZE_REGINFO& reg) {
        ZES_wstrncpy(table, reg.table, DB_TABLE_UNITS);
        ZES_wstrncpy(database, reg.database, DB_DATABASE_UNITS);
        ZES_wstrncpy(owner, reg.owner, DB_OWNER_UNITS);
        db_sql_embed_quotes(table);
        db_sql_embed_quotes(database);
        db_sql_embed_quotes(owner);
    }
};

} // namespace

int DB_sp_zellocators_def_insert(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    // The owner comes from the caller's record, and no earlier properties are looked for.
    return lcWrite(conn, locator, ids, names, values, count, true);
}

int DB_sp_zellocators_def_update(_DB_ConnectionRecord* conn, const ZE_LOCATORINFO_REC* locator,
                                 const int32_t* ids, const WCHAR* const* names,
                                 const WCHAR* const* values, LONG count) {
    // The locator is identified by the record's locator_id; its name, category, type and
    // description are replaced, the owner is not.
    return lcWrite(conn, locator, ids, names, values, count, false);
}

int db_table_has_any_locator(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* database,
                             const WCHAR* owner, LONG locator_id, int* result) {
    if (conn == nullptr || table == nullptr || owner == nullptr || result == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR t[DB_TABLE_UNITS + 1] = {0}, d[DB_DATABASE_UNITS + 1] = {0}, o[DB_OWNER_UNITS + 1] = {0};
    ZES_wstrncpy(t, table, DB_TABLE_UNITS);
    ZES_wstrncpy(d, database != nullptr ? database : u"", DB_DATABASE_UNITS);
    ZES_wstrncpy(o, owner, DB_OWNER_UNITS);
    db_sql_embed_quotes(t);
    db_sql_embed_quotes(d);
    db_sql_embed_quotes(o);
    // Despite the function's name, the answer 1 means that no other locator is linked. For a table
    // linked to 4 and 9, asking with 4 finds the row of 9 and gives 0; for a table linked to 4
    // alone it finds nothing and gives 1. The ids are compared as decimal text, the form in which
    // the links are stored.
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    // An empty database part matches a link of no database as well.
    const std::u16string sql =
        lcSql("SELECT record_id from %U WHERE object_name = '%U' AND (object_database = '%U' OR "
              "object_database IS NULL OR object_database = '') AND object_owner = '%U' AND "
              "object_type = %d AND class_name = '%s' AND property = '%s' AND prop_value != "
              "'%d'",
              m.c_str(), t, d, o, int(kLcTableObject), kLcClass, kLcLinkProperty, int(locator_id));
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    SQLLEN ind = 0;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
    // One row is enough for the answer, so a single fetch replaces the loop used elsewhere.
    if (rc == 0)
        rc = db_cli_execute_fetch(&def);
    // Both a row and the end of the rows are answers; any other code is a failure and leaves
    // *result unset.
    if (rc == 0 || rc == DB_CLI_END_OF_ROWS) {
        *result = rc == 0 ? 0 : 1;
        rc = 0;
    } else {
        rc = lcFailed(conn, &def);
    }
    db_cli_free(&def);
    return rc;
}

int DB_sp_zellocators_def_delete(_DB_ConnectionRecord* conn, LONG locator_id,
                                 LONG** registration_ids, LONG* count) {
    if (conn == nullptr || registration_ids == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *registration_ids = nullptr;
    *count = 0;
    DB_instance_clear_xerr(conn);
    const std::u16string registry = lcTable(conn, db_make_registration_table_name);
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    const std::u16string l = lcTable(conn, db_make_zellocators_table_name);
    // 1. The tables that lose their last locator.
    struct Linked {
        int32_t id;
        std::u16string table, owner, database;
    };
    // Has to be filled before step 2, which deletes the very links this query looks for. The rows
    // are collected and the statement freed before db_table_has_any_locator opens a statement of
    // its own for each table.
    std::vector<Linked> linked;
    {
        DB_CLI_DEF def;
        db_cli_init(conn, &def);
        int32_t id = 0;
        WCHAR table[DB_TABLE_UNITS + 1], owner[DB_OWNER_UNITS + 1], database[DB_DATABASE_UNITS + 1];
        SQLLEN ind[4] = {0};
        int rc = db_cli_prepare_stmt(
            &def, lcSql("SELECT registration_id, table_name, owner, database_name  FROM %U r  "
                        "WHERE EXISTS (SELECT  * from %U  WHERE object_type = %d AND class_name "
                        "= '%s' AND property = '%s' AND prop_value = '%d' AND "
                        "object_name=r.table_name AND object_owner=r.owner AND "
                        "(object_database=r.database_name OR object_database IS NULL OR "
                        "r.database_name IS NULL))",
                        registry.c_str(), m.c_str(), int(kLcTableObject), kLcClass, kLcLinkProperty,
                        int(locator_id))
                      .c_str());
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind[0]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, table, DB_TABLE_UNITS + 1, &ind[1]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, owner, DB_OWNER_UNITS + 1, &ind[2]);
        if (rc == 0)
            rc = db_cli_define_by_pos(&def, SQL_C_WCHAR, database, DB_DATABASE_UNITS + 1, &ind[3]);
        if (rc == 0)
            rc = db_cli_execute_stmt(&def, 1);
        // The strings are copies, since the next fetch overwrites the buffers. A NULL column
        // becomes an empty text, and an empty database part is accepted by the query that follows.
        while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
            linked.push_back({id, ind[1] == SQL_NULL_DATA ? u"" : table,
                              ind[2] == SQL_NULL_DATA ? u"" : owner,
                              ind[3] == SQL_NULL_DATA ? u"" : database});
        if (rc != DB_CLI_END_OF_ROWS) {
            rc = lcFailed(conn, &def);
            db_cli_free(&def);
            return rc;
        }
        db_cli_free(&def);
    }
    // Registration ids of the tables left without a locator. When locator 4 is deleted, a table
    // linked to 4 alone is listed, while one linked to 4 and 9 is not.
    std::vector<LONG> gone;
    for (const Linked& k : linked) {
        int none_left = 0;
        int rc = db_table_has_any_locator(conn, k.table.c_str(), k.database.c_str(),
                                          k.owner.c_str(), locator_id, &none_left);
        if (rc != 0)
            return ZE_DBMS_ERROR;
        if (none_left)
            gone.push_back(k.id);
    }
    // 2. The locator's properties and the tables' links to it.
    int rc = db_metadata_delete_by_query(
        conn, lcSql("SELECT record_id FROM %U WHERE (object_type = %d AND EXISTS    (SELECT * "
                    "FROM %U WHERE locator_id = %d AND object_name = name    AND object_owner = "
                    "owner)) OR (object_type = %d AND class_name = '%s'    AND property = '%s' "
                    "AND prop_value = '%d')",
                    m.c_str(), int(kLcPropertyObject), l.c_str(), int(locator_id),
                    int(kLcTableObject), kLcClass, kLcLinkProperty, int(locator_id))
                  .c_str());
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0,
                         "DB_sp_zellocators_def_delete Metadata Execute error (%d).\n", rc);
        return rc;
    }
    // 3. The locator's row.
    {
        // Comes after the METADATA deletion because that query finds the properties through the
        // name and owner in this row. With the row gone first, the EXISTS part would match nothing
        // and the properties would stay behind.
        LyProcCall call(conn, "zel_delete_locator", "?,?,?");
        int32_t id = locator_id;
        call.integer(&id);
        rc = lcCallResult(conn, call, u"Error executing stored procedure delete_locator");
        if (rc != 0)
            return rc;
    }
    if (db_transaction_commit(conn) != 0)
        return ZE_DBMS_ERROR;
    // The deletion is committed by now, so -12 from here means that the list could not be
    // returned, not that the locator still exists. With no table to report, the array stays null
    // and the count 0; otherwise the caller frees the array with free().
    return lcGiveIds(gone, registration_ids, count);
}

int DB_locator_get_info(_DB_ConnectionRecord* conn, const WCHAR* name,
                        ZE_LOCATORINFO_REC* locator) {
    if (conn == nullptr || name == nullptr || locator == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    // "owner.name" or a name of the connected user; an owner not in double
    // quotes is upper-cased.
    const WCHAR* dot = ZES_wstrrchr(name, u'.');
    WCHAR owner[kLcNameUnits + 3] = {0}, bare[kLcNameUnits + 1] = {0};
    if (dot != nullptr) {
        const size_t n = static_cast<size_t>(dot - name);
        // Lengths are checked before copying, as the owner is copied by its length into a fixed
        // buffer. A part that is too long is answered as "not found" without a query.
        if (n > kLcNameUnits + 1 || ZES_wstrlen(dot + 1) > kLcNameUnits)
            return DB_LOCATOR_NOT_FOUND;
        std::memcpy(owner, name, n * sizeof(WCHAR));
        owner[n] = 0;
        ZES_wstrncpy(bare, dot + 1, kLcNameUnits);
        if (owner[0] != u'"')
            UPPERCASE(conn, owner, kLcNameUnits + 1);
    } else {
        if (ZES_wstrlen(name) > kLcNameUnits)
            return DB_LOCATOR_NOT_FOUND;
        ZES_wstrncpy(bare, name, kLcNameUnits);
        ZES_wstrncpy(owner, conn->current_user, kLcNameUnits);
    }
    // Done after the name has been split into local buffers, so a name that points into this same
    // record is no longer needed when it is cleared.
    std::memset(locator, 0, sizeof *locator);
    std::memcpy(locator->tag, "LoC", 4);
    const std::u16string l = lcTable(conn, db_make_zellocators_table_name);
    const std::u16string sql = lcSelect(conn) +
                               lcSql(" WHERE %U.name = ? AND %U.owner = ?", l.c_str(), l.c_str()) +
                               lcOrder(conn);
    // The values are bound in the order of the markers, name first and then owner.
    return lcReadOne(conn, sql, {bare, owner}, locator);
}

int DB_locator_get_info_by_id(_DB_ConnectionRecord* conn, LONG id, ZE_LOCATORINFO_REC* locator) {
    if (conn == nullptr || locator == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    std::memset(locator, 0, sizeof *locator);
    std::memcpy(locator->tag, "LoC", 4);
    const std::u16string l = lcTable(conn, db_make_zellocators_table_name);
    // The id is written into the text as a number, so the bind list is empty. lcWrite also uses
    // this function to learn the stored owner.
    const std::u16string sql =
        lcSelect(conn) + lcSql(" WHERE %U.locator_id = %d", l.c_str(), int(id)) + lcOrder(conn);
    return lcReadOne(conn, sql, {}, locator);
}

int DB_locator_get_info_list(_DB_ConnectionRecord* conn, const WCHAR* where,
                             ZE_LOCATORINFO_REC** list, LONG* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    DB_instance_clear_xerr(conn);
    const WCHAR* clause = nullptr;
    // A null clause afterwards means no condition, and all locators are read.
    int rc = db_edit_user_clause(where, &clause);
    if (rc != 0)
        return rc;
    std::u16string sql = lcSelect(conn);
    // The caller's condition stays one condition in its own parentheses.
    if (clause != nullptr)
        sql += u" WHERE (" + std::u16string(clause) + u")";
    sql += lcOrder(conn);
    LcGathered g;
    rc = lcRead(conn, sql, {}, &g);
    if (rc != 0)
        return rc;
    // No match is a success with a null list and count 0, unlike the reads of a single locator,
    // which return -275.
    if (g.entries.empty())
        return 0;
    auto* out =
        static_cast<ZE_LOCATORINFO_REC*>(std::calloc(g.entries.size(), sizeof(ZE_LOCATORINFO_REC)));
    if (out == nullptr) {
        g.release();
        return ZE_OUT_OF_SVMEM;
    }
    // The structures are copied as they are, and the property arrays now belong to the list. They
    // must not be released through g after this; the caller frees each record's properties and the
    // list itself.
    for (size_t i = 0; i < g.entries.size(); ++i)
        out[i] = g.entries[i].record;
    *list = out;
    *count = static_cast<LONG>(g.entries.size());
    return 0;
}

// ---- A registered table's links to its locators ------------------------------------------

int DB_registered_table_add_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG locator_id, LONG record_id) {
    if (conn == nullptr || registration == nullptr)
        return ZE_INVALID_POINTER;
    // The link: a METADATA row of the table (object type 1) naming the
    // locator, written through the metadata procedure (committed).
    ZE_METADATAINFO link;
    // Clears the whole record, so that the fields not set below reach the procedure as zeros.
    std::memset(&link, 0, sizeof link);
    link.id = record_id;
    ZES_wstrncpy(link.object_name, registration->table, 159);
    ZES_wstrncpy(link.object_database, registration->database, 31);
    ZES_wstrncpy(link.object_owner, registration->owner, 31);
    link.object_type = kLcTableObject;
    ZES_wsprintf(link.class_name, 32, "%s", kLcClass);
    ZES_wsprintf(link.property, 32, "%s", kLcLinkProperty);
    // The id is stored as decimal text: locator 12 becomes "12". The queries compare it with a
    // quoted number or convert it with INTEGER, so the form must stay the same.
    ZES_wsprintf(link.value, 255, "%d", static_cast<int>(locator_id));
    return DB_sp_metadata_def_insert(conn, &link, 1);
}

int DB_registered_table_get_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                    LONG** ids, LONG* count) {
    if (conn == nullptr || registration == nullptr || ids == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *ids = nullptr;
    *count = 0;
    // The names go into the statement as literals, so the copies with doubled quotes are used.
    const LcTableNames n(*registration);
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    // An empty database part matches a link of no database as well; the
    // links in the order they were made.
    const std::u16string sql = lcSql(
        "SELECT INTEGER(prop_value) from %U WHERE object_name = '%U' AND (object_database = "
        "'%U' OR object_database IS NULL OR object_database = '') AND object_owner = '%U' AND "
        "object_type = %d AND class_name = '%s' AND property = '%s' ORDER BY record_id",
        m.c_str(), n.table, n.database, n.owner, int(kLcTableObject), kLcClass, kLcLinkProperty);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t id = 0;
    SQLLEN ind = 0;
    std::vector<LONG> found;
    int rc = db_cli_prepare_stmt(&def, sql.c_str());
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &id, 0, &ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    // Separates a failed fetch, which is also written to the error log, from a failure to prepare,
    // define or execute.
    const bool executed = rc == 0;
    while (rc == 0 && (rc = db_cli_fetch(&def)) == 0)
        if (ind != SQL_NULL_DATA)
            found.push_back(id);
    if (rc != DB_CLI_END_OF_ROWS) {
        rc = lcFailed(conn, &def);
        db_dberr_of(conn, &def);
        if (executed)
            ZES_print_zelerr(conn->error_log, 0,
                             "DB_registered_table_get_locator() Fetch Error(%d)\n", rc);
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    return lcGiveIds(found, ids, count);
}

int DB_registered_table_delete_locator(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                       LONG locator_id, int* none_left) {
    if (conn == nullptr || registration == nullptr || none_left == nullptr)
        return ZE_INVALID_POINTER;
    *none_left = 0;
    // A link that is not there is refused, as the server's other layer
    // refuses it.
    LONG* linked = nullptr;
    LONG links = 0;
    int rc = DB_registered_table_get_locator(conn, registration, &linked, &links);
    if (rc != 0)
        return rc;
    bool found = false;
    for (LONG i = 0; i < links && !found; ++i)
        found = linked[i] == locator_id;
    // The array came from malloc in lcGiveIds. It is still null when the table has no links, which
    // free accepts.
    std::free(linked);
    if (!found) {
        db_set_xerr_fields(&conn->xerr, kLcNoTableLocator, 0, u"Table has no associated locator",
                           nullptr);
        return kLcNoTableLocator;
    }
    const LcTableNames n(*registration);
    const std::u16string m = lcTable(conn, db_make_zelmetadata_table_name);
    rc = db_metadata_delete_by_query(
        conn,
        lcSql("SELECT record_id FROM %U WHERE object_name = '%U' AND (object_database = "
              "'%U' OR object_database IS NULL OR object_database = '') AND  object_owner = "
              "'%U'  AND class_name = '%s' AND  property = '%s' AND prop_value = '%d'",
              m.c_str(), n.table, n.database, n.owner, kLcClass, kLcLinkProperty, int(locator_id))
            .c_str());
    if (rc != 0)
        return rc;
    // Only a failed question is an error: the answer goes to the caller.
    int none = 0;
    // Takes the names from the registration and not from n, because db_table_has_any_locator
    // doubles the quotes itself; A''B would become A''''B and match nothing.
    rc = db_table_has_any_locator(conn, registration->table, registration->database,
                                  registration->owner, locator_id, &none);
    if (rc == ZE_DBMS_ERROR)
        return rc;
    *none_left = rc == 0 ? none : 0;
    return 0;
}
