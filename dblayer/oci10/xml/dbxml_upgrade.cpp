// XML index tables of an older release brought to the present one by the
// release upgrade: every index table gets the varchar column string_tag with
// its index when it lacks them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dblayer_config.h"
#include "dbname.h"
#include "dbtable_io.h"
#include "dbxml_int.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelschema.h"

using namespace dbxml;

namespace {

// The code 942 serves twice: it is Oracle's error for a missing table or view, and
// indexedColumns() hands it to its caller as a status. It stays distinct there because the other
// failure status is negative. The second value is the width in characters of the column being
// added.
enum { kXmlUpgradeNoTable = 942, kStringTagUnits = 256 };

// One index table to look at. The id makes its name, so column 7 has the table ZEL_XML_IDX7 in the
// owner's schema. A NULL owner or keyword in the dictionary arrives as an empty string.
struct IndexedColumn {
    int32_t column_id;
    std::u16string owner;
    std::u16string keyword;
};

// The XML columns with an index, with their tables' owners and keywords:
// 0, 942 when the instance has no XML column table, else -51.
int indexedColumns(_DB_ConnectionRecord* conn, std::vector<IndexedColumn>* out) {
    WCHAR registry[DB_NAME_OUT_UNITS], columns[DB_NAME_OUT_UNITS];
    db_make_registration_table_name(conn, registry);
    db_make_xmlcolumns_table_name(conn, columns);
    Stmt st(conn, 0, 3);
    // A column counts as indexed when its index_id is above 0. The join to the registration table
    // supplies the owner and the configuration keyword, which the column table is not asked for.
    int rc = db_sda_prepare_stmt(
        &st.sda, sqlf("SELECT DISTINCT x.column_id, t.owner, t.config_keyword FROM %U t INNER "
                      "JOIN %U x ON t.registration_id = x.registration_id WHERE x.index_id > 0",
                      registry, columns)
                     .c_str());
    int32_t id = 0;
    // Room for 32 units and the terminating zero. The defines below pass sizeof, so the sizes are
    // in bytes, not units.
    WCHAR owner[33] = {0}, keyword[33] = {0};
    int16_t ind[3] = {0};
    if (rc == 0 && (db_sda_define_by_pos(&st.sda, 1, &id, 4, oradrv::ext::INT, &ind[0], nullptr,
                                         nullptr) != 0 ||
                    db_sda_define_by_pos(&st.sda, 2, owner, sizeof owner, oradrv::ext::STR, &ind[1],
                                         nullptr, nullptr) != 0 ||
                    db_sda_define_by_pos(&st.sda, 3, keyword, sizeof keyword, oradrv::ext::STR,
                                         &ind[2], nullptr, nullptr) != 0))
        rc = -1;
    if (rc == 0) {
        rc = db_sda_execute_and_fetch(&st.sda, 1);
        // Oracle reports 1405 when a fetched column is NULL, and the row still counts. The
        // indicators, -1 for NULL, decide what is kept, since the buffers may still hold the text
        // of the row before.
        while (rc == 0 || rc == 1405) {
            out->push_back({id, ind[1] == -1 ? u"" : owner, ind[2] == -1 ? u"" : keyword});
            rc = db_sda_fetch(&st.sda, 1);
        }
        // Running out of rows is the one way to success, also when no column has an index.
        // Failures of prepare, define, execute and fetch all fall through to the error handling
        // below.
        if (rc == 1403)
            return 0;
    }
    // The local rc just says that something failed; the code to judge by is taken from the
    // statement. A missing table returns before the logging, because the caller treats it as
    // nothing to do.
    const DB_OCI_ERROR err = db_sda_oci_error(&st.sda);
    if (err.code == kXmlUpgradeNoTable)
        return kXmlUpgradeNoTable;
    ZES_print_zelerr(conn->error_log, 0, "db_update_xml_index_tables() Error (%d).\n",
                     static_cast<int>(err.code));
    dberr(conn, err);
    return DB_ERR_DBMS;
}

// 1 when the dictionary says the index table's string_tag takes no NULL.
bool stringTagNotNull(_DB_ConnectionRecord* conn, const std::u16string& owner, int32_t column_id) {
    // A failed prepare, bind, define or fetch gives false, as does a table without the column, so
    // the caller goes on with what the describe told it.
    Stmt st(conn, 2, 1);
    if (st.prepare(u"SELECT nullable FROM all_tab_columns WHERE owner = :owner AND table_name = "
                   u":table_name AND column_name = 'STRING_TAG'") != 0)
        return false;
    DbBinds b(st.sda);
    // The dictionary holds unquoted names in upper case, so the owner is raised to match. The
    // table name is already written that way.
    b.text(":owner", upper(owner).c_str());
    b.text(":table_name", sqlf("ZEL_XML_IDX%d", int(column_id)).c_str());
    WCHAR nullable[4] = {0};
    if (b.rc != 0 || db_sda_define_by_pos(&st.sda, 1, nullable, sizeof nullable, oradrv::ext::STR,
                                          nullptr, nullptr, nullptr) != 0)
        return false;
    const int rc = db_sda_execute_and_fetch(&st.sda, 1);
    return rc == 0 && nullable[0] == u'N';
}

// A failed upgrade statement: logged, its DBMS code recorded as the
// connection's engine error.
int upgradeFailed(_DB_ConnectionRecord* conn, const char* message, int number) {
    // The message is used as a format and must have exactly one place for an integer, the DBMS
    // code.
    ZES_print_zelerr(conn->error_log, 0, message, number);
    return dbmsFailure(conn, number);
}

} // namespace

// Works through the index tables one at a time and stops at the first that cannot be described,
// has an unfitting string_tag, or cannot be altered. Oracle commits each ALTER and CREATE by
// itself, so tables done before such a stop stay changed. A later run passes over those that
// already have a fitting column.
int db_update_xml_index_tables(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    try {
        std::vector<IndexedColumn> columns;
        int rc = indexedColumns(conn, &columns);
        // An instance without XML columns has nothing to bring up.
        if (rc == kXmlUpgradeNoTable)
            return 0;
        if (rc != 0)
            return rc;
        int result = 0;
        for (const IndexedColumn& c : columns) {
            const std::u16string table =
                sqlf("%U.ZEL_XML_IDX%d", c.owner.c_str(), int(c.column_id));
            int16_t count = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            rc = db_table_describe_from_dbms(conn, table.c_str(), nullptr, &count, &defs, nullptr,
                                             nullptr);
            if (rc != 0)
                return rc;
            // Verdict on the table: 0 means no string_tag yet, 1 a fitting one, -53 one of another
            // type, -26 one that refuses NULL. For example, a nullable column of type
            // ZE_NSTRING_TYPE gives 1 and the table is skipped below. The search ends at the first
            // match.
            int found = 0;
            for (int16_t i = 0; i < count && found == 0; ++i)
                if (ZES_wstrcasecmp(defs[i].column_name, u"STRING_TAG") == 0)
                    found = defs[i].zel_type != ZE_NSTRING_TYPE ? -53
                            : defs[i].nulls_allowed == 0        ? -26
                                                                : 1;
            // The verdict is a plain number, so the definitions can go before the returns that
            // follow.
            ZES_free(defs);
            // The dictionary is asked as a second opinion when the describe found the column
            // nullable; its refusal of NULL counts like the describe's.
            if (found == 1 && stringTagNotNull(conn, c.owner, c.column_id))
                found = -26;
            if (found < 0)
                return found;
            if (found == 1)
                continue;
            // The column is added without a default, so rows already in the table hold NULL in it.
            const int number =
                run(conn, sqlf("Alter table %U.ZEL_XML_IDX%d add (string_tag NVARCHAR2(%d))",
                               c.owner.c_str(), int(c.column_id), int(kStringTagUnits)));
            if (number != 0)
                return upgradeFailed(conn, "db_update_xml_index_tables() Error (%d)\n", number);
            DBTUNE_KEYWORD_INFO* info = nullptr;
            // The storage text of the new index comes from the configuration the table was
            // registered with, or from DEFAULTS when no keyword is recorded.
            rc = db_read_layer_config(conn, c.keyword.empty() ? u"DEFAULTS" : c.keyword.c_str(),
                                      &info);
            if (rc != 0)
                return rc;
            if (info == nullptr || !info->found)
                return -87;
            const WCHAR* storage = db_get_dbtune_str_param(info, DBTUNE_XML_IDX_INDEX_STRING);
            // For column 7 this makes xmlix7_st on ZEL_XML_IDX7. Without a configured storage text
            // the statement simply ends after the column list.
            const int made = run(conn, sqlf("CREATE INDEX %U.xmlix%d_st ON %U.ZEL_XML_IDX%d "
                                            "(string_tag) %U",
                                            c.owner.c_str(), int(c.column_id), c.owner.c_str(),
                                            int(c.column_id), storage != nullptr ? storage : u""));
            // A failed index leaves the upgrade going; the last one's failure
            // is its result.
            result =
                made == 0 ? 0 : upgradeFailed(conn, "DB_instance_upgrade_XML() Error (%d)\n", made);
        }
        return result;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}

// ---- The tag table of the release before tag names ---------------------------------------

namespace {

// These two clauses stand in when the caller of db_migrate_xml_tags() passes a null or empty one.
const char16_t kDefaultIndexClause[] =
    u"INITRANS 5 STORAGE (FREELISTS 4 INITIAL 128K NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";
const char16_t kDefaultTableClause[] =
    u"INITRANS 4 STORAGE (FREELISTS 4 INITIAL 1M NEXT 128K MINEXTENTS 1 MAXEXTENTS 200)";

// The part of a name after its last '.'.
std::u16string bare(const std::u16string& name) {
    // For example, "A.zel_xml_index_tags" gives "zel_xml_index_tags"; a name without a dot comes
    // back whole.
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(dot + 1);
}

void note(_DB_ConnectionRecord* conn, const char* format, const std::u16string& name) {
    ZES_print_zelerr(conn->error_log, 1, format, name.c_str());
}

} // namespace

// Joins the two old tag tables into one: a new table is built beside them under a temporary name,
// filled, and renamed once the old one is gone. The create_format must take four names or clauses
// in this order: new table, index clause, indexes table, table clause.
int db_migrate_xml_tags(_DB_ConnectionRecord* conn, const char* create_format,
                        const WCHAR* index_clause, const WCHAR* table_clause) {
    if (conn == nullptr || create_format == nullptr)
        return ZE_INVALID_POINTER;
    try {
        const std::u16string owner = adminSchema(conn);
        const std::u16string tags = sqlf("%U.zel_xml_index_tags", owner.c_str());
        const std::u16string old = sqlf("%U.zel_xml_tags", owner.c_str());
        const std::u16string indexes = sqlf("%U.zel_xml_indexes", owner.c_str());
        const std::u16string temp = tags + u"_temp";
        // The names of the key and the foreign key are freed for the new table.
        {
            // Failures in this block are logged as warnings and the migration goes on. After an
            // earlier partial run the names may already have been changed, and then these
            // statements fail.
            KeptError kept(conn);
            if (run(conn, sqlf("ALTER TABLE %U RENAME CONSTRAINT xml_indextags_pk TO "
                               "xml_indextags_pk2",
                               tags.c_str())) != 0)
                note(conn, "db_migrate_xml_tags: warning, failed to rename pk on %U.\n", tags);
            // Oracle keeps the name of a key's index apart from the name of the constraint, so
            // renaming the constraint leaves the index name taken.
            if (run(conn, u"ALTER INDEX xml_indextags_pk RENAME TO xml_indextags_pk2") != 0)
                note(conn, "db_migrate_xml_tags: warning, failed to rename pk on %U.\n", tags);
            if (run(conn, sqlf("ALTER TABLE %U DROP CONSTRAINT xml_indextags_fk1", tags.c_str())) !=
                0)
                note(conn, "db_migrate_xml_tags: warning, failed to drop fk on %U.\n", tags);
        }
        const std::u16string ix =
            index_clause != nullptr && index_clause[0] != 0 ? index_clause : kDefaultIndexClause;
        const std::u16string tb =
            table_clause != nullptr && table_clause[0] != 0 ? table_clause : kDefaultTableClause;
        const std::u16string create =
            sqlf(create_format, temp.c_str(), ix.c_str(), indexes.c_str(), tb.c_str());
        int number = run(conn, create);
        if (number == 955) {
            // An earlier migration stopped half way: its table is filled again.
            number = run(conn, sqlf("TRUNCATE TABLE %U", temp.c_str()));
            if (number != 0) {
                note(conn, "db_migrate_xml_tags: failed to truncate %U.\n", temp);
                return dbmsFailure(conn, number);
            }
        } else if (number != 0) {
            ZES_print_zelerr(conn->error_log, 1,
                             "db_migrate_xml_tags: failed to create %U with SQL '%U'.\n",
                             temp.c_str(), create.c_str());
            return dbmsFailure(conn, number);
        }
        // One row results for each pair of index and tag: a tag used by two indexes is written
        // twice, with its name and type repeated. A pair whose tag_id is not in the old tag table
        // is left out by the inner join.
        number = run(conn, sqlf("INSERT INTO %U (index_id, tag_id,tag_name, data_type, tag_alias, "
                                "description,    is_excluded) SELECT I.index_id,T.tag_id, "
                                "T.tag_name, T.data_type, T.tag_alias,    T.description, "
                                "I.is_excluded FROM %U I INNER JOIN %U T    ON I.tag_id = T.tag_id",
                                temp.c_str(), tags.c_str(), old.c_str()));
        if (number != 0)
            return dbmsFailure(conn, number);
        // The drop must follow a successful INSERT, since it removes the source of the index and
        // tag pairs. As a DDL statement it also commits the rows just inserted.
        number = run(conn, sqlf("DROP TABLE %U", tags.c_str()));
        if (number != 0) {
            note(conn, "db_migrate_xml_tags: Failed to drop table %U.\n", tags);
            return dbmsFailure(conn, number);
        }
        {
            // By now the new table holds the names and types, so a leftover old tag table is worth
            // a log entry but does not end the migration.
            KeptError kept(conn);
            if (run(conn, sqlf("DROP TABLE %U", old.c_str())) != 0)
                note(conn, "db_migrate_xml_tags: Failed to drop table %U.\n", old);
        }
        // Oracle's RENAME takes no owner prefix and works in the session's own schema, hence the
        // bare names. The connection has to be that of the owner.
        number = run(conn, sqlf("RENAME %U TO %U", bare(temp).c_str(), bare(tags).c_str()));
        if (number != 0) {
            note(conn, "db_migrate_xml_tags: Failed to rename table %U.\n", temp);
            return dbmsFailure(conn, number);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return DB_ERR_NO_MEMORY;
    }
}
