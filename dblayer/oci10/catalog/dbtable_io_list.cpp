// Tables: the listing of the tables a user may see and the permissions of a
// user on a table (see dbtable_io.h).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbinstance_list.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_upgrade.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::sqlf;
using namespace dbtable_detail;

namespace {

// A null on either side compares as different, even if both are null.
bool sameNoCase(const WCHAR* a, const WCHAR* b) {
    return a && b && ZES_wstrcasecmp(a, b) == 0;
}

// ---- The listing's statement --------------------------------------------------------------

// The owners of the DBMS's options, left out of every listing.
const char* const kOptionOwners[] = {"AURORA$JIS$UTILITY$",
                                     "OSE$HTTP$ADMIN",
                                     "QS",
                                     "QS_CBADM",
                                     "QS_CS",
                                     "QS_ES",
                                     "QS_OS",
                                     "QS_WS",
                                     "WMSYS",
                                     "XDB",
                                     "WKSYS",
                                     "OLAPSYS",
                                     "RMAN",
                                     "ODM"};
// The other owners left out: before and after those of the options in
// the first listing, after them in the second and the third.
const char* const kOwnersLeftOut1Before[] = {
    "MTSSYS",  "SYS",    "SYSTEM", "PERFSTAT",           "DMSYS", "EXFSYS",
    "WK_TEST", "PUBLIC", "SYSMAN", "SI_INFORMTN_SCHEMA", "MDSYS", "ORDSYS"};
const char* const kOwnersLeftOut1After[] = {"ODM_MRT", "DBSNMP", "OUTLN", "CTXSYS"};
const char* const kOwnersLeftOut2After[] = {"DMSYS",   "EXFSYS", "WK_TEST",
                                            "ODM_MRT", "SYSMAN", "SI_INFORMTN_SCHEMA"};
const char* const kOwnersLeftOut3After[] = {"ODM_MRT"};

// Grants on tables of these owners do not count in variants 2 and 3. Such a table is still listed
// for its own owner, because the test on :user_name comes before the one on grants.
const char* const kGrantOwnersLeftOut[] = {"SYS",    "SYSTEM", "MDSYS", "ORDSYS",
                                           "PUBLIC", "DBSNMP", "OUTLN", "CTXSYS"};

// The system tables of an instance (the listing's Admin_Tables without
// RASTER_COLUMNS and RECONCILED_STATES, which are left out for every owner).
const char* const kAdminTables[] = {"COLUMN_REGISTRY",
                                    "GEOMETRY_COLUMNS",
                                    "LAYERS",
                                    "LOCATORS",
                                    "METADATA",
                                    "GCDRULES",
                                    "MVTABLES_MODIFIED",
                                    "ZEL_LOGFILES",
                                    "ZEL_LOGFILE_DATA",
                                    "SPATIAL_REFERENCES",
                                    "STATE_LINEAGES",
                                    "STATES",
                                    "STATE_ID_GENERATOR",
                                    "TABLE_REGISTRY",
                                    "VERSION",
                                    "VERSIONS",
                                    "DBTUNE",
                                    "LAYER_LOCKS",
                                    "OBJECT_LOCKS",
                                    "PROCESS_INFORMATION",
                                    "ZEL_TABLES_MODIFIED",
                                    "STATE_LOCKS",
                                    "TABLE_LOCKS",
                                    "LINEAGES_MODIFIED",
                                    "SERVER_CONFIG",
                                    "ZEL_XML_TAGS",
                                    "ZEL_XML_INDEX_TAGS",
                                    "ZEL_XML_INDEXES",
                                    "ZEL_XML_COLUMNS",
                                    "ZEL_LOGFILE_POOL",
                                    "INSTANCES",
                                    "ALL_ST_GEOMETRY_COLUMNS_V",
                                    "ST_COORDINATE_SYSTEMS",
                                    "ST_GEOMETRY_COLUMNS",
                                    "ST_GEOMETRY_INDEX",
                                    "ST_SPATIAL_REFERENCES",
                                    "USER_ST_GEOM_INDEX_V",
                                    "USER_ST_GEOMETRY_COLUMNS_V",
                                    "ST_UNITS_OF_MEASURE"};
// Stops the build when a name is added or dropped without adjusting the number.
static_assert(sizeof kAdminTables / sizeof kAdminTables[0] == 39, "39 system tables");

// The array is taken by reference so that N is deduced from it; QS and XDB give 'QS','XDB'. Quotes
// inside an item are not doubled, so it is meant for the constant lists above and not for names
// from outside.
template <size_t N> std::string quotedList(const char* const (&items)[N]) {
    std::string s;
    for (size_t i = 0; i < N; ++i) {
        if (i)
            s += ",";
        s += "'";
        s += items[i];
        s += "'";
    }
    return s;
}

// The name conditions of a variant (1, 2 or 3), each "AND ..." on AC.
std::string nameConditions(int variant) {
    std::string s = " AND AC.table_type <> 'SEQUENCE' AND AC.table_name NOT IN "
                    "('RASTER_COLUMNS','RECONCILED_STATES','ZEL_UUID_TEMP$','SDO_GEOM_METADATA')";
    // In these patterns "_" is LIKE's wildcard for exactly one character, not a literal
    // underscore. The patterns differ a little by variant: 1 has two more, 3 goes without the one
    // for BIN$ and has a narrower one for DR$XML.
    std::vector<std::string> patterns = {"F%_SQL_IX1_%", "S%_IDX$",   "S%_PX$",    "%_IX1_%$",
                                         "%_F%$",        "%_H%$",     "%_RT$%",    "%_SDOLAYER",
                                         "%_SDODIM",     "%_SDOGEOM", "%_SDOINDEX"};
    if (variant == 1) {
        patterns.push_back("%RT_%$");
        patterns.push_back("%QT_%$");
    }
    if (variant != 3)
        patterns.push_back("%BIN$%");
    patterns.push_back(variant == 3 ? "DR$XMLIX%" : "DR$XML%");
    patterns.push_back("KEYSET_%");
    for (const std::string& p : patterns)
        s += " AND AC.table_name NOT LIKE '" + p + "'";
    // With the escape the underscore is literal here: ZEL_X is left out, while ZELDA stays in the
    // listing.
    s += " AND AC.table_name NOT LIKE 'ZEL/_%' ESCAPE '/'";
    // The system table names are left out only for owners that are instances. A table called
    // VERSIONS in any other schema is still listed.
    s += " AND NOT (AC.owner IN (SELECT UPPER(instance_name) FROM ZEL.INSTANCES) AND "
         "AC.table_name IN (" +
         quotedList(kAdminTables) + "))";
    return s;
}

// Variant 1 relies on ALL_CATALOG, which shows a user only what is accessible, and has no bind
// variable. Variants 2 and 3 add the :user_name condition with a test of the grants, so the caller
// has to bind exactly when variant is not 1. privileges is a finished list of quoted words, and n,
// the number of them, matters only in variant 3.
std::string listingSql(int variant, int n, const std::string& privileges) {
    std::string s;
    if (variant == 1) {
        s = "SELECT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN (" +
            quotedList(kOwnersLeftOut1Before) + "," + quotedList(kOptionOwners) + "," +
            quotedList(kOwnersLeftOut1After) + ")";
        return s + nameConditions(1);
    }
    s = "SELECT DISTINCT AC.owner, AC.table_name FROM ALL_CATALOG AC WHERE AC.owner NOT IN (" +
        quotedList(kOptionOwners) + "," +
        (variant == 2 ? quotedList(kOwnersLeftOut2After) : quotedList(kOwnersLeftOut3After)) + ")";
    s += nameConditions(variant);
    // The user's own tables, and the tables whose grants to the user hold
    // what is asked.
    s += " AND (AC.owner = :user_name OR ";
    if (variant == 2) {
        s += "EXISTS (SELECT 1 FROM ALL_TAB_PRIVS_RECD AT WHERE AT.owner = AC.owner AND "
             "AT.table_name = AC.table_name AND AT.owner NOT IN (" +
             quotedList(kGrantOwnersLeftOut) + ") AND AT.privilege = " + privileges + "))";
    } else {
        // A table qualifies only if all n privileges are granted. With UPDATE and INSERT asked, n
        // is 2 and a table with INSERT alone counts 1. DISTINCT is needed because the same
        // privilege can be received from several grantors and would otherwise be counted twice.
        s += "(SELECT COUNT(DISTINCT AT.privilege) FROM ALL_TAB_PRIVS_RECD AT WHERE AT.owner = "
             "AC.owner AND AT.table_name = AC.table_name AND AT.owner NOT IN (" +
             quotedList(kGrantOwnersLeftOut) + ") AND AT.privilege IN (" + privileges +
             ")) >= " + std::to_string(n) + ")";
    }
    return s;
}

// Support tables of the engine by name: one of A, B, D, F, L, S alone or
// followed only by digits; ZEL_XML_IDX / ZEL_XML_DOC (first letter upper
// case, the rest any case) alone or followed only by digits.
bool digitsOnly(const WCHAR* s) {
    // An empty string passes, which is how a letter or prefix standing alone counts as a support
    // name.
    for (; *s; ++s)
        if (*s < u'0' || *s > u'9')
            return false;
    return true;
}

} // namespace

// The name alone decides, whoever owns the table. "A12" and "Zel_xml_doc5" are support names;
// "a12", "A12_IX1" and "ZEL_XML_DOCS" are not.
bool db_table_is_support_name(const WCHAR* table) {
    if (!table || !table[0])
        return false;
    switch (table[0]) {
    case u'A':
    case u'B':
    case u'D':
    case u'F':
    case u'L':
    case u'S':
        if (digitsOnly(table + 1))
            return true;
        break;
    default:
        break;
    }
    for (const char16_t* prefix : {u"ZEL_XML_IDX", u"ZEL_XML_DOC"}) {
        // Both prefixes are 11 units long. The length test also makes sure that table + 11 points
        // at the rest of the name or at its terminator.
        if (table[0] != u'Z' || ZES_wstrlen(table) < 11)
            continue;
        if (ZES_wstrncasecmp(table, prefix, 11) == 0 && digitsOnly(table + 11))
            return true;
    }
    return false;
}

namespace {

// The (owner, table) pairs of the other instances' registries.
struct OtherInstances {
    std::vector<std::u16string> names;
};

int otherInstances(_DB_ConnectionRecord* conn, OtherInstances& out) {
    ZE_INSTANCEINFO row;
    int rc = DB_instance_scan(conn, DB_SCAN_START, nullptr, &row);
    while (rc == 0) {
        // The connection's own instance is passed over, so its registered tables remain in the
        // listing.
        if (!sameNoCase(row.name, conn->instance_owner))
            out.names.emplace_back(row.name);
        rc = DB_instance_scan(conn, DB_SCAN_NEXT, nullptr, &row);
    }
    // No instance table is no other instance.
    return rc == ZE_FINISHED || rc == ZE_TABLE_NOEXIST ? 0 : rc;
}

bool registeredElsewhere(_DB_ConnectionRecord* conn, const OtherInstances& others,
                         const WCHAR* owner, const WCHAR* table) {
    for (const std::u16string& name : others.names) {
        // The registry has to be loaded with DB_instance_registry_load before this lookup; a name
        // that is not found counts as having no entries. The comparison ignores case, which the
        // similar condition in the SQL text does not, so this catches pairs that differ only in
        // case.
        const DB_RegistryNode* node = DB_instance_registry_find(conn, name.c_str());
        for (const DB_RegistryEntry* e = node ? node->entries : nullptr; e; e = e->next)
            if (sameNoCase(e->owner, owner) && sameNoCase(e->table, table))
                return true;
    }
    return false;
}

} // namespace

// count has to be the one DB_table_list returned with the array, since each entry is a separate
// allocation. A null array is accepted.
void DB_table_list_free(int32_t count, WCHAR** tables) {
    if (!tables)
        return;
    for (int32_t i = 0; i < count; ++i)
        ZES_free(tables[i]);
    ZES_free(tables);
}

int DB_table_list(_DB_ConnectionRecord* conn, int32_t privileges, const WCHAR* user, int32_t* count,
                  WCHAR*** tables) {
    if (!conn || !count || !tables)
        return ZE_INVALID_POINTER;
    *count = 0;
    *tables = nullptr;
    db_clear_zel_error(conn);
    try {
        LONG global = 0;
        int rc = db_get_global_privileges(conn, &global);
        if (rc != 0)
            return rc;
        // One bit shared by the request and the global privileges is enough to reduce the request
        // to SELECT, which leads to variant 1 and no test of grants.
        const int32_t asked = (privileges & global) ? DB_GRANT_SELECT : privileges;
        static const Privilege kOrder[] = {{DB_GRANT_SELECT, "'SELECT',"},
                                           {DB_GRANT_UPDATE, "'UPDATE',"},
                                           {DB_GRANT_INSERT, "'INSERT',"},
                                           {DB_GRANT_DELETE, "'DELETE',"}};
        std::string list;
        int n = 0;
        // Each word brings its comma, and the last comma is removed after the loop. UPDATE with
        // DELETE gives 'UPDATE','DELETE' and n = 2.
        for (const Privilege& p : kOrder)
            if (asked & p.bit) {
                list += p.word;
                ++n;
            }
        if (!list.empty())
            list.pop_back();
        // SELECT alone or no known bit gives 1, one other privilege gives 2, several give 3.
        // SELECT with UPDATE is therefore variant 3 with n = 2.
        const int variant = list == "'SELECT'" || n == 0 ? 1 : n == 1 ? 2 : 3;
        // The text is full of LIKE percent signs, so it has to be an argument and never the format
        // itself. The same holds for the sqlf calls below that extend sql.
        std::u16string sql = sqlf("%s", listingSql(variant, n, list).c_str());

        OtherInstances listed, others;
        rc = otherInstances(conn, listed);
        if (rc != 0)
            return rc;
        // An instance whose registry table is gone (its schema dropped)
        // registers nothing.
        for (const std::u16string& name : listed.names) {
            // Only instances whose registry could be loaded go into others. The SQL below selects
            // from each one's table_registry, and a single missing table would make the whole
            // listing fail.
            rc = DB_instance_registry_load(conn, name.c_str());
            if (rc == 0)
                others.names.push_back(name);
            else if (rc != ZE_TABLE_NOEXIST)
                return rc;
        }
        if (!others.names.empty()) {
            // Excludes the pairs found in any of the registries; the selects are joined by UNION
            // from the second instance on.
            sql += u" AND NOT (AC.owner,AC.table_name) IN (";
            for (size_t i = 0; i < others.names.size(); ++i) {
                if (i)
                    sql = sqlf("%U UNION ", sql.c_str());
                sql = sqlf("%U select owner,table_name from %U.table_registry ", sql.c_str(),
                           others.names[i].c_str());
            }
            sql = sqlf("%U )", sql.c_str());
        }
        sql += u" ORDER BY AC.owner, AC.table_name";

        enum { kRows = 100, kUnits = 32 };
        std::vector<WCHAR> owners(kRows * kUnits), names(kRows * kUnits);
        // who is bound by address and has to outlive the fetch. The bound length includes the
        // terminator.
        std::u16string who = unquoted(user);
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.ndfn_cols = 2;
        // Variant 1 has no :user_name in its text, and Oracle refuses a bind to a name that the
        // statement does not contain.
        sda.nbnd_cols = variant == 1 ? 0 : 1;
        rc = db_sda_prepare_stmt(&sda, sql.c_str());
        if (rc == 0 && variant != 1)
            rc = bindText(sda, ":user_name", &who[0],
                          static_cast<int32_t>((who.size() + 1) * sizeof(WCHAR)));
        if (rc == 0)
            rc = defineTexts(sda, 1, owners.data(), kUnits);
        if (rc == 0)
            rc = defineTexts(sda, 2, names.data(), kUnits);
        if (rc != 0) {
            // Only a positive rc is an Oracle error to record and translate; a negative one is
            // returned as it is.
            if (rc > 0) {
                dberr(conn, db_sda_oci_error(&sda));
                rc = ZE_DBMS_ERROR;
            }
            db_sda_free(&sda);
            return rc;
        }
        std::vector<WCHAR*> out;
        const int result = fetchEach(conn, sda, kRows, [&](int i) {
            // Row i starts at i * kUnits in both flat buffers, so this step has to match the width
            // given to defineTexts.
            const WCHAR* owner = &owners[i * kUnits];
            const WCHAR* table = &names[i * kUnits];
            if (db_table_is_support_name(table) || registeredElsewhere(conn, others, owner, table))
                return 0;
            std::u16string entry = sqlf("%U.%U", owner, table);
            // Allocated with ZES_malloc because the caller releases the entries through
            // DB_table_list_free, which uses ZES_free.
            auto* copy = static_cast<WCHAR*>(ZES_malloc(sizeof(WCHAR) * (entry.size() + 1)));
            if (!copy)
                return static_cast<int>(ZE_OUT_OF_SVMEM);
            std::memcpy(copy, entry.c_str(), sizeof(WCHAR) * (entry.size() + 1));
            out.push_back(copy);
            return 0;
        });
        db_sda_free(&sda);
        // The entries gathered so far are handed over even when the fetch ended with an error. The
        // caller has to free the list after a failure too, whenever tables is not null.
        if (!out.empty()) {
            auto** array = static_cast<WCHAR**>(ZES_malloc(sizeof(WCHAR*) * out.size()));
            if (!array) {
                // Without the array the caller could not reach the copies, so they are released
                // here.
                for (WCHAR* w : out)
                    ZES_free(w);
                return ZE_OUT_OF_SVMEM;
            }
            std::memcpy(array, out.data(), sizeof(WCHAR*) * out.size());
            *tables = array;
            *count = static_cast<int32_t>(out.size());
        }
        return result;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_get_permissions(_DB_ConnectionRecord* conn, const WCHAR* user, const WCHAR* table,
                             int32_t* bits) {
    if (!conn || !table || !bits)
        return ZE_INVALID_POINTER;
    *bits = 0;
    int rc = db_table_check_name(conn, table);
    if (rc != 0)
        return rc;
    WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    // user serves as the default owner for a table name that has none.
    db_parse_table_name(conn, table, user, nullptr, owner, name);
    // The owner takes a path of its own and needs no look at grants. The comparison respects case,
    // and a null user goes on to the access query.
    if (user && ZES_wstrcmp(owner, user) == 0)
        return ownerPermissions(conn, owner, name, bits);
    LONG access = 0;
    std::u16string qualified = sqlf("%U.%U", owner, name);
    rc = db_get_access_info_table(conn, nullptr, qualified.c_str(), &access);
    // bits stays 0 if the access query fails, so a caller never sees a half-read value.
    if (rc == 0)
        *bits = access;
    return rc;
}

int DB_table_get_grantee_permissions(_DB_ConnectionRecord* conn, const WCHAR* user,
                                     const WCHAR* table, int32_t* bits) {
    return DB_table_get_permissions(conn, user, table, bits);
}
