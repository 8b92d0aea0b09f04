/*
 * Converts the character columns of an instance's system tables to NVARCHAR2 and keeps, per
 * connection, a linked list of the tables registered by each instance. The conversion is a fixed
 * chain of steps: a key is disabled, S_instance_alter_table modifies the columns, the key is
 * enabled, and the first code a step does not accept ends the chain. The list hangs on
 * conn->registry_list: a load replaces an instance's node, a find only looks it up, a touch drops
 * it before moving the stamp, and the free empties the list.
 */
#include "dbs_upgrade.h"
#include "dbenv_flags.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbinit.h"
#include "dbmisc_io.h"
#include "dbname.h"
#include "dboci.h"
#include "dbs_tlm.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelwstr.h"

using dbadm::sqlf;

namespace {

typedef void (*NameBuilder)(_DB_ConnectionRecord*, WCHAR*);

// The builder must write a terminated name that fits DB_NAME_OUT_UNITS units; the string made on
// return ends at the first zero unit, so an untouched buffer gives an empty name.
std::u16string built(_DB_ConnectionRecord* conn, NameBuilder make) {
    WCHAR name[DB_NAME_OUT_UNITS] = {0};
    make(conn, name);
    return name;
}

// True for columns that S_instance_alter_table must leave in their present type. Whole names are
// compared without case: SRTEXT matches, srtext2 does not.
bool excludedColumn(const WCHAR* name) {
    static const char* const kKeep[] = {"srtext", "direct_connect", "compress_status",
                                        "xdr_needed"};
    for (const char* k : kKeep) {
        // A name added to the list must stay within 31 characters to fit here with its terminator.
        WCHAR w[32];
        ZES_WCharsFromAChars(w, k, -1);
        if (ZES_wstrcasecmp(name, w) == 0)
            return true;
    }
    return false;
}

// The steps of the upgrade share one way of accepting results.
enum Switch { kDisable, kEnable };

// The bool methods return true to go on, so steps can be joined with && and the caller returns
// failed at the first false. failed is then never 0, because check lets 0 pass before it stores
// anything.
struct Upgrade {
    _DB_ConnectionRecord* conn;
    int failed = 0;

    // Stops at an unexpected result: prints it and keeps it.
    bool check(int rc, std::initializer_list<int> accepted) {
        if (rc == 0)
            return true;
        for (int a : accepted)
            if (rc == a)
                return true;
        dbadm::logf(conn, "Error: %U", conn->xerr.err_msg1);
        failed = rc;
        return false;
    }
    // Gives back the raw code and leaves the judgement to check. Only when enabling, and only with
    // accept_missing_index, does -64 turn into 0.
    int constraint(const std::u16string& table, const char* key, Switch which, bool blank = true,
                   bool accept_missing_index = false) {
        std::u16string sql = sqlf(which == kDisable ? "ALTER TABLE %U DISABLE CONSTRAINT "
                                                    : "ALTER TABLE %U ENABLE CONSTRAINT ",
                                  table.c_str());
        sql += sqlf("%s", key);
        if (blank)
            sql += u" ";
        int rc = dbadm::ddl(conn, sql, 1, DB_EXEC_DEFAULT);
        if (which == kEnable && accept_missing_index && rc == -64)
            return 0;
        return rc;
    }
    bool sw(const std::u16string& table, const char* key, Switch which, bool blank = true,
            bool accept_missing_index = false) {
        return check(constraint(table, key, which, blank, accept_missing_index), {-438, -37});
    }
    bool alter(const std::u16string& table, bool accept_missing = false) {
        // A table that cannot be described already gives 0 here, so a -37 comes from one of the
        // ALTER statements themselves.
        int rc = S_instance_alter_table(conn, table.c_str());
        return accept_missing ? check(rc, {-37}) : check(rc, {});
    }
    // The conversion of one table around one key.
    bool around(const std::u16string& table, const char* key, bool accept_missing_index,
                bool accept_missing_table = false) {
        // The && chain fixes the order: columns change only after the disable step has passed, and
        // the key is enabled only once the conversion has passed.
        return sw(table, key, kDisable) && alter(table, accept_missing_table) &&
               sw(table, key, kEnable, true, accept_missing_index);
    }
};

void freeEntries(DB_RegistryEntry* e) {
    while (e) {
        DB_RegistryEntry* next = e->next;
        std::free(e);
        e = next;
    }
}

// Removes the instance's node (compared without case) with its entries.
void removeNode(_DB_ConnectionRecord* conn, const WCHAR* instance) {
    // link points at the pointer that leads to the current node, so the head of the list is
    // unlinked in the same way as a later node.
    DB_RegistryNode** link = &conn->registry_list;
    while (*link) {
        DB_RegistryNode* n = *link;
        if (ZES_wstrcasecmp(n->instance, instance) == 0) {
            *link = n->next;
            freeEntries(n->entries);
            std::free(n);
            return;
        }
        link = &n->next;
    }
}

} // namespace

int S_instance_alter_table(_DB_ConnectionRecord* conn, const WCHAR* table) {
    // owner.table: the owner part before the first dot.
    std::u16string qualified(table);
    // "ZEL.layers" is described as owner ZEL, table layers; plain "layers" is looked up under the
    // instance owner. The ALTER below uses the text as it was passed in.
    size_t dot = qualified.find(u'.');
    std::u16string owner = dot == std::u16string::npos ? std::u16string(conn->instance_owner)
                                                       : qualified.substr(0, dot);
    std::u16string name = dot == std::u16string::npos ? qualified : qualified.substr(dot + 1);
    DB_COLUMN_PARAMS* columns = nullptr;
    int count = 0;
    // A table that is missing or cannot be described has nothing to convert.
    if (db_oci_describe_all_columns(conn, owner.c_str(), name.c_str(), &columns, &count) != 0) {
        std::free(columns);
        return 0;
    }
    int rc = 0;
    // Stops at the first column that fails. Oracle commits each DDL statement by itself, so
    // columns done before stay converted; a later run skips them, as NVARCHAR2 columns have
    // character set form 2.
    for (int i = 0; i < count && rc == 0; ++i) {
        const DB_COLUMN_PARAMS& c = columns[i];
        // Character columns of the database character set.
        if (c.type != 1 || c.charset_form == 2 || excludedColumn(c.name))
            continue;
        // A size of 4000 becomes NVARCHAR2(2000), and 160 stays 160. 2000 two-byte characters fill
        // Oracle's standard limit of 4000 bytes for the type.
        int size = c.size > 2000 ? 2000 : c.size;
        rc = dbadm::ddl(conn, sqlf("ALTER TABLE %U MODIFY %U NVARCHAR2(%d)", table, c.name, size),
                        1);
    }
    std::free(columns);
    return rc;
}

int DB_instance_upgrade_to_unicode(_DB_ConnectionRecord* conn, ZES_DBTUNE_SYSCONFIG*) {
    Upgrade u{conn};
    const WCHAR* owner = conn->instance_owner;
    if (!u.alter(sqlf("%U.version", owner)))
        return u.failed;
    if (!u.around(built(conn, db_make_layer_table_name), "layers_pk", true))
        return u.failed;
    if (!u.alter(built(conn, db_make_srid_table_name)))
        return u.failed;
    if (!u.around(built(conn, db_make_geocol_table_name), "geocol_pk", true))
        return u.failed;
    if (!u.alter(built(conn, db_make_zelmetadata_table_name)))
        return u.failed;
    if (!u.around(built(conn, db_make_rascol_table_name), "rascol_pk", true))
        return u.failed;
    if (!u.around(sqlf("%U.versions", owner), "versions_uk", false))
        return u.failed;
    if (!u.alter(sqlf("%U.states", owner)))
        return u.failed;
    if (!u.around(built(conn, db_make_zellocators_table_name), "locators_uk", false))
        return u.failed;
    if (!u.around(sqlf("%U.dbtune", owner), "dbtune_uk", false))
        return u.failed;

    std::u16string colreg = sqlf("%U.column_registry", owner);
    std::u16string registry = built(conn, db_make_registration_table_name);
    // Both keys are switched off before either table changes, and they come back in reverse order,
    // registry_uk2 first.
    if (!u.sw(colreg, "colregistry_pk", kDisable) || !u.sw(registry, "registry_uk2", kDisable) ||
        !u.alter(registry) || !u.alter(colreg) || !u.sw(registry, "registry_uk2", kEnable) ||
        !u.sw(colreg, "colregistry_pk", kEnable, true, true))
        return u.failed;

    if (!u.around(sqlf("%U.server_config", owner), "server_config_uk", false, true))
        return u.failed;
    // The server configuration read prepares again for the new column types.
    CachedStatementSlot& slot = conn->cache.fixed[DB_CUR_READ_SERVER_CONFIG];
    // in_use 0 marks the slot as empty, and the cleared bind_buffer keeps a later free from
    // reaching the old memory.
    if (slot.in_use) {
        db_sda_free(&slot.sda);
        std::free(slot.bind_buffer);
        slot.bind_buffer = nullptr;
        slot.in_use = 0;
        slot.hits = 0;
    }

    if (!u.alter(built(conn, db_make_process_info_table_name)))
        return u.failed;
    if (!u.alter(sqlf("%U.%s", owner, "ZEL_TABLES_MODIFIED"), true))
        return u.failed;
    if (!u.alter(built(conn, db_make_xmlindextags_table_name), true))
        return u.failed;
    std::u16string xml_indexes = sqlf("%U.ZEL_xml_indexes", owner);
    if (!u.sw(xml_indexes, "xml_indexes_uk", kDisable, false) || !u.alter(xml_indexes) ||
        !u.sw(xml_indexes, "xml_indexes_uk", kEnable, false))
        return u.failed;
    std::u16string xml_columns = sqlf("%U.ZEL_xml_columns", owner);
    if (!u.sw(xml_columns, "xml_columns_uk", kDisable, false) || !u.alter(xml_columns) ||
        !u.sw(xml_columns, "xml_columns_uk", kEnable, false))
        return u.failed;

    std::u16string instances = built(conn, db_make_instances_table_name);
    // An instance without this table is finished here, with success.
    if (S_instance_table_exists(conn, u"instance_name", instances.c_str()) != 0)
        return 0;
    if (!u.sw(instances, "instances_pk", kDisable) || !u.alter(instances))
        return u.failed;
    int rc = u.constraint(instances, "instances_pk", kEnable, true, true);
    if (!u.check(rc, {-438, -37}))
        return u.failed;
    return rc == -438 || rc == -37 ? rc : 0;
}

// ---- Registry list ------------------------------------------------------------------------

int DB_instance_registry_load(_DB_ConnectionRecord* conn, const WCHAR* instance_name) {
    // instance_name must not point into the list's own node for that instance, since the node is
    // freed here and the name is still read below.
    removeNode(conn, instance_name);
    auto* node = static_cast<DB_RegistryNode*>(std::calloc(1, sizeof(DB_RegistryNode)));
    if (!node)
        return -12;
    ZES_wstrncpy(node->instance, instance_name, DB_REGISTRY_INSTANCE_UNITS - 1);
    node->next = conn->registry_list;
    // The node is linked before the query runs, so after a failed load a find still returns it,
    // holding the entries read up to then.
    conn->registry_list = node;

    enum { kRows = 100 };
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.ndfn_cols = 2;
    int rc = db_sda_prepare_stmt(
        &sda, sqlf("SELECT table_name,owner from %U.TABLE_REGISTRY", instance_name).c_str());
    if (rc != 0) {
        db_sda_free(&sda);
        return rc;
    }
    struct Buffers {
        WCHAR tables[kRows][DB_REGISTRY_TABLE_UNITS];
        WCHAR owners[kRows][DB_REGISTRY_OWNER_UNITS];
    };
    // 100 rows of 161 + 33 two-byte units come to 38,800 bytes, which are kept off the stack.
    auto* buf = static_cast<Buffers*>(std::calloc(1, sizeof(Buffers)));
    if (!buf) {
        db_sda_free(&sda);
        return -12;
    }
    if (db_sda_define_array_by_pos(&sda, 1, buf->tables, sizeof buf->tables[0], oradrv::ext::STR,
                                   nullptr, nullptr, sizeof buf->tables[0], nullptr) != 0 ||
        db_sda_define_array_by_pos(&sda, 2, buf->owners, sizeof buf->owners[0], oradrv::ext::STR,
                                   nullptr, nullptr, sizeof buf->owners[0], nullptr) != 0) {
        // The error is read from the statement, so it has to be recorded before db_sda_free.
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        std::free(buf);
        return -51;
    }
    rc = db_sda_execute_and_fetch(&sda, kRows);
    int seen = 0;
    for (;;) {
        // Brings two kinds of result to one DBMS code: a positive rc is that code already, a
        // negative one sends us to sda.status. 942 (no such table) becomes -37 and is not recorded
        // as an error.
        int dbms = rc == 0 ? 0 : rc == 1403 ? 1403 : rc < 0 ? sda.status : rc;
        if (dbms != 0 && dbms != 1403) {
            if (rc > 0 && dbms != 942)
                dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            std::free(buf);
            if (dbms == 942)
                return -37;
            return -51;
        }
        // The row count is cumulative over the fetches. With 250 rows it reads 100, 200, 250, so
        // the batches copied are 100, 100 and 50. The last one arrives together with 1403, which
        // is why the end is tested only after the copy.
        int total = db_sda_get_rpc(&sda);
        for (int i = 0; i < total - seen; ++i) {
            auto* e = static_cast<DB_RegistryEntry*>(std::calloc(1, sizeof(DB_RegistryEntry)));
            if (!e) {
                db_sda_free(&sda);
                std::free(buf);
                return -12;
            }
            // One unit less than the array is copied; calloc has zeroed the last unit, so the text
            // stays terminated.
            ZES_wstrncpy(e->owner, buf->owners[i], DB_REGISTRY_OWNER_UNITS - 1);
            ZES_wstrncpy(e->table, buf->tables[i], DB_REGISTRY_TABLE_UNITS - 1);
            e->next = node->entries;
            node->entries = e;
        }
        seen = total;
        if (dbms == 1403)
            break;
        std::memset(buf, 0, sizeof *buf);
        rc = db_sda_fetch(&sda, kRows);
    }
    db_sda_free(&sda);
    std::free(buf);
    return 0;
}

// The pointer holds only until a load or touch of the same instance, or the free of the list.
const DB_RegistryNode* DB_instance_registry_find(_DB_ConnectionRecord* conn,
                                                 const WCHAR* instance_name) {
    for (DB_RegistryNode* n = conn->registry_list; n; n = n->next)
        if (ZES_wstrcasecmp(n->instance, instance_name) == 0)
            return n;
    return nullptr;
}

int DB_instance_tlm_touch(_DB_ConnectionRecord* conn, const WCHAR* instance_name) {
    if (conn == nullptr || instance_name == nullptr)
        return ZE_INVALID_POINTER;
    // The node goes first, so even with flagging off or a failed stamp the old entries are no
    // longer found.
    removeNode(conn, instance_name);
    if (db_env_no_flagging())
        return 0;
    LONG now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    return DBS_instance_time_last_modified_set(conn, instance_name, static_cast<int32_t>(now));
}

int DB_instance_time_last_modified_refresh(_DB_ConnectionRecord* conn) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const int32_t now = static_cast<int32_t>(std::time(nullptr));
    if (db_env_no_flagging())
        return now;
    const int32_t interval = conn->server_config != nullptr ? conn->server_config->tlm_interval : 0;
    // With an interval of 60 and a last refresh at 1000, a call at 1059 does nothing and one at
    // 1060 refreshes. Without a server configuration the interval is 0. The time moves on only
    // after success, which is what makes the next call try again.
    if (now - conn->tlm_refreshed_at >= interval &&
        DBS_instance_time_last_modified_refresh(conn) == 0)
        conn->tlm_refreshed_at = now;
    return 0;
}

void DB_instance_registry_free(_DB_ConnectionRecord* conn) {
    DBS_instance_stamps_free(conn);
    // The head moves on before its node is freed, and the list ends up null, so a second call
    // finds nothing to free.
    while (conn->registry_list) {
        DB_RegistryNode* n = conn->registry_list;
        conn->registry_list = n->next;
        freeEntries(n->entries);
        std::free(n);
    }
}
