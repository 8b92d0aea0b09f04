// Tables: permissions granted, grants and revokes, and the first-layer test
// (see dbtable_io.h).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbadm_util.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbget_layer.h"
#include "dbname.h"
#include "dboci.h"
#include "dbtable_io.h"
#include "dbtable_io_detail.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

using dbadm::sqlf;
using namespace dbtable_detail;

// ---- Permissions ------------------------------------------------------------------------------

int db_table_all_catalog_count(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               int32_t* count) {
    if (!conn || !owner || !table || !count)
        return ZE_INVALID_POINTER;
    *count = 0;
    CachedStatementSlot& slot = conn->cache.fixed[DB_CUR_COUNT_ALL_CATALOG_QUERY];
    struct Binds {
        WCHAR owner[DB_NAME_UNITS + 1];
        WCHAR table[DB_TABLE_UNITS + 1];
        int32_t count;
        int16_t ind;
    };
    if (!slot.in_use) {
        db_sda_init(conn, &slot.sda);
        slot.sda.nbnd_cols = 2;
        slot.sda.ndfn_cols = 1;
        if (!slot.bind_buffer)
            slot.bind_buffer = ZES_calloc(1, sizeof(Binds));
        if (!slot.bind_buffer)
            return ZE_OUT_OF_SVMEM;
        auto* b = static_cast<Binds*>(slot.bind_buffer);
        int rc = db_sda_prepare_stmt(
            &slot.sda, u"SELECT oracompat.all_catalog_count(:owner, :table_name) FROM DUAL");
        if (rc == 0)
            rc = bindText(slot.sda, ":owner", b->owner, sizeof b->owner);
        if (rc == 0)
            rc = bindText(slot.sda, ":table_name", b->table, sizeof b->table);
        if (rc == 0)
            rc = db_sda_define_by_pos(&slot.sda, 1, &b->count, sizeof b->count, oradrv::ext::INT,
                                      &b->ind, nullptr, nullptr);
        if (rc != 0) {
            dberr(conn, db_sda_oci_error(&slot.sda));
            db_sda_free(&slot.sda);
            return ZE_DBMS_ERROR;
        }
        slot.in_use = 1;
    }
    ++slot.hits;
    auto* b = static_cast<Binds*>(slot.bind_buffer);
    std::u16string o = unquoted(owner);
    std::memset(b->owner, 0, sizeof b->owner);
    std::memset(b->table, 0, sizeof b->table);
    for (size_t i = 0; i < o.size() && i < DB_NAME_UNITS; ++i)
        b->owner[i] = o[i];
    for (size_t i = 0; table[i] && i < DB_TABLE_UNITS; ++i)
        b->table[i] = table[i];
    b->count = 0;
    b->ind = 0;
    int rc = db_sda_execute_and_fetch(&slot.sda, 1);
    if (rc == 1403)
        return 0;
    if (rc != 0) {
        dberr(conn, db_sda_oci_error(&slot.sda));
        return ZE_DBMS_ERROR;
    }
    *count = b->ind == -1 ? 0 : b->count;
    return 0;
}

int dbtable_detail::ownerPermissions(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                     const WCHAR* table, int32_t* bits) {
    int32_t n = 0;
    int rc = db_table_all_catalog_count(conn, owner, table, &n);
    if (rc != 0)
        return rc;
    if (n == 0) {
        // A name longer than the catalogue keeps is not found there; the
        // table itself says whether it is there for its owner.
        bool selectable = false;
        if ((rc = db_table_selectable(conn, owner, table, &selectable)) != 0)
            return rc;
        if (!selectable)
            return ZE_TABLE_NOEXIST;
    }
    *bits = DB_GRANT_ALL;
    return 0;
}

int DB_table_get_user_permissions(_DB_ConnectionRecord* conn, const WCHAR* grantee,
                                  const WCHAR* table, int32_t* bits) {
    if (!conn || !grantee || !table || !bits)
        return ZE_INVALID_POINTER;
    *bits = 0;
    int rc = db_table_check_name(conn, table);
    if (rc == 0)
        rc = db_user_check_name(conn, grantee);
    if (rc != 0)
        return rc;
    WCHAR owner[DB_OWNER_UNITS] = {0}, name[DB_TABLE_UNITS] = {0};
    DB_table_parse_name(conn, table, nullptr, owner, name);
    db_strip_delimiters(owner);
    if (ZES_wstrcmp(grantee, owner) == 0)
        return ownerPermissions(conn, owner, name, bits);
    WCHAR who[DB_NAME_UNITS + 1] = {0};
    std::u16string g(grantee);
    const bool quoted = g.size() >= 2 && g.front() == u'"';
    if (quoted)
        g = unquoted(grantee);
    for (size_t i = 0; i < g.size() && i < DB_NAME_UNITS; ++i)
        who[i] = g[i];
    if (!quoted)
        UPPERCASE(conn, who, DB_NAME_UNITS + 1);
    enum { kRows = 12, kUnits = 32 };
    WCHAR privs[kRows][kUnits];
    std::memset(privs, 0, sizeof privs);
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 3;
    sda.ndfn_cols = 1;
    rc = db_sda_prepare_stmt(&sda, u"SELECT DISTINCT privilege FROM ALL_TAB_PRIVS_MADE WHERE "
                                   u"grantee = :grantee AND owner = :owner AND table_name = "
                                   u":table_name");
    if (rc == 0)
        rc = bindText(sda, ":grantee", who, sizeof who);
    if (rc == 0)
        rc = bindText(sda, ":owner", owner, sizeof owner);
    if (rc == 0)
        rc = bindText(sda, ":table_name", name, sizeof name);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&sda, 1, privs, sizeof privs[0], oradrv::ext::STR, nullptr,
                                        nullptr, sizeof privs[0], nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&sda, kRows);
    if (rc != 0 && rc != 1403 && rc != 1406) {
        dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    const int rows = db_sda_get_rpc(&sda);
    db_sda_free(&sda);
    static const Privilege kBits[] = {{DB_GRANT_SELECT, "SELECT"},
                                      {DB_GRANT_UPDATE, "UPDATE"},
                                      {DB_GRANT_INSERT, "INSERT"},
                                      {DB_GRANT_DELETE, "DELETE"}};
    for (int i = 0; i < rows && i < kRows; ++i)
        for (const Privilege& p : kBits) {
            std::u16string w = sqlf("%s", p.word);
            if (ZES_wstrcmp(privs[i], w.c_str()) == 0)
                *bits |= p.bit;
        }
    return 0;
}

// ---- Grant and revoke -----------------------------------------------------------------------

namespace {

// A permission statement: Oracle errors 942 and 1031 give -25, 1917 -9,
// 1927 -105; 1749 passes as it is; any other is recorded and gives -51.
int permissionStatement(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    DB_OCI_ERROR error;
    int rc = runStatement(conn, sql, DB_EXEC_DEFAULT, &error);
    switch (rc) {
    case 0:
        return 0;
    case 942:
    case 1031:
        dberr(conn, error);
        return DB_ERR_NO_PRIVILEGE;
    case 1917:
        dberr(conn, error);
        return ZE_LOGIN_NOT_ALLOWED;
    case 1927:
        return DB_ERR_GRANT_SELF;
    case 1749:
        return 1749;
    default:
        if (rc < 0)
            return rc;
        dberr(conn, error);
        return ZE_DBMS_ERROR;
    }
}

// "WORD, WORD " (the last comma made a blank).
std::u16string privilegeWords(int privileges, const Privilege* order, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i)
        if (privileges & order[i].bit) {
            s += order[i].word;
            s += ", ";
        }
    // "INSERT, SELECT " followed by " ON ...": two blanks before ON.
    if (s.size() >= 2) {
        s[s.size() - 2] = ' ';
        s.pop_back();
    }
    return sqlf("%s", s.c_str());
}

} // namespace

int db_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee) {
    if (!conn)
        return ZE_INVALID_POINTER;
    if ((privileges & DB_GRANT_ALL) == 0)
        return ZE_INVALID_PARAM_VALUE;
    try {
        int rc = db_table_check_name(conn, table);
        if (rc == 0)
            rc = db_user_check_name(conn, grantee);
        if (rc != 0)
            return rc;
        static const Privilege kOrder[] = {{DB_GRANT_UPDATE, "UPDATE"},
                                           {DB_GRANT_INSERT, "INSERT"},
                                           {DB_GRANT_DELETE, "DELETE"},
                                           {DB_GRANT_SELECT, "SELECT"}};
        std::u16string sql = u"GRANT " + privilegeWords(privileges, kOrder, 4);
        sql = sqlf("%U ON %U to %U", sql.c_str(), table, grantee);
        if (with_grant)
            sql += u" WITH GRANT OPTION";
        rc = permissionStatement(conn, sql);
        return rc == 1749 ? DB_ERR_GRANT_SELF : rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_grant_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                          int with_grant, const WCHAR* grantee) {
    if (privileges & (DB_GRANT_UPDATE | DB_GRANT_INSERT | DB_GRANT_DELETE))
        privileges |= DB_GRANT_SELECT;
    return db_table_grant_access(conn, table, privileges, with_grant, grantee);
}

int db_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                           const WCHAR* grantee) {
    if (!conn)
        return ZE_INVALID_POINTER;
    privileges &= DB_GRANT_ALL;
    if (privileges == 0)
        return 0;
    try {
        int32_t held = 0;
        int rc = DB_table_get_user_permissions(conn, grantee, table, &held);
        if (rc != 0)
            return rc;
        const int others = DB_GRANT_UPDATE | DB_GRANT_INSERT | DB_GRANT_DELETE;
        if ((privileges & DB_GRANT_SELECT) && (held & others & ~privileges))
            privileges &= ~DB_GRANT_SELECT;
        if (privileges == 0)
            return DB_ERR_REVOKE_KEEPS_SELECT;
        static const Privilege kOrder[] = {{DB_GRANT_SELECT, "SELECT"},
                                           {DB_GRANT_UPDATE, "UPDATE"},
                                           {DB_GRANT_INSERT, "INSERT"},
                                           {DB_GRANT_DELETE, "DELETE"}};
        std::u16string sql = u"REVOKE " + privilegeWords(privileges, kOrder, 4);
        sql = sqlf("%U ON %U from %U", sql.c_str(), table, grantee);
        rc = permissionStatement(conn, sql);
        if (rc == DB_ERR_GRANT_SELF)
            return 0;
        if (rc == 1749)
            return DB_ERR_GRANT_SELF;
        return rc;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

int DB_table_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* table, int privileges,
                           const WCHAR* grantee) {
    return db_table_revoke_access(conn, table, privileges, grantee);
}

// ---- Copying grants ----------------------------------------------------------------------------

namespace {

// Checks the names of a copy's source and target; name receives the
// source's table name alone.
int copyNames(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
              WCHAR (&name)[DB_TABLE_UNITS]) {
    int rc = db_table_check_name(conn, source);
    if (rc == 0)
        rc = db_table_check_name(conn, target);
    if (rc != 0)
        return rc;
    WCHAR owner[DB_OWNER_UNITS] = {0};
    DB_table_parse_name(conn, source, nullptr, owner, name);
    return 0;
}

// The two GRANT statements of one grantee.
int grantCollected(_DB_ConnectionRecord* conn, const std::u16string& grantee,
                   std::u16string& with_option, std::u16string& plain, const WCHAR* target,
                   int update_implies) {
    if (grantee.empty())
        return 0;
    int rc = db_user_check_name(conn, grantee.c_str());
    if (rc != 0)
        return rc;
    if (!with_option.empty()) {
        rc = runRecorded(conn, sqlf("GRANT %U ON %U TO %U WITH GRANT OPTION", with_option.c_str(),
                                    target, grantee.c_str()));
        if (rc != 0)
            return rc;
    }
    if (!plain.empty()) {
        std::u16string list = plain;
        if (update_implies && list.find(u"UPDATE") != std::u16string::npos) {
            if (list.find(u"INSERT") == std::u16string::npos)
                list += u", INSERT";
            if (list.find(u"DELETE") == std::u16string::npos)
                list += u", DELETE";
        }
        rc = runRecorded(conn, sqlf("GRANT %U ON %U TO %U", list.c_str(), target, grantee.c_str()));
        if (rc != 0)
            return rc;
    }
    with_option.clear();
    plain.clear();
    return 0;
}

} // namespace

int db_table_duplicate_grants(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                              int update_implies) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        WCHAR name[DB_TABLE_UNITS] = {0};
        int rc = copyNames(conn, source, target, name);
        if (rc != 0)
            return rc;
        enum { kRows = 100, kGrantee = 32, kPrivilege = 42, kGrantable = 4 };
        std::vector<WCHAR> grantees(kRows * kGrantee), privileges(kRows * kPrivilege),
            grantables(kRows * kGrantable);
        DB_SDA_DEF sda;
        db_sda_init(conn, &sda);
        sda.nbnd_cols = 1;
        sda.ndfn_cols = 3;
        rc = db_sda_prepare_stmt(&sda, u"SELECT grantee, privilege, grantable FROM "
                                       u"USER_TAB_PRIVS_MADE WHERE table_name = :table_name "
                                       u"ORDER BY grantee");
        if (rc == 0)
            rc = bindText(sda, ":table_name", name, sizeof name);
        if (rc == 0)
            rc = defineTexts(sda, 1, grantees.data(), kGrantee);
        if (rc == 0)
            rc = defineTexts(sda, 2, privileges.data(), kPrivilege);
        if (rc == 0)
            rc = defineTexts(sda, 3, grantables.data(), kGrantable);
        if (rc != 0) {
            if (rc > 0)
                dberr(conn, db_sda_oci_error(&sda));
            db_sda_free(&sda);
            return rc > 0 ? ZE_DBMS_ERROR : rc;
        }
        std::u16string current, with_option, plain;
        int result = fetchEach(conn, sda, kRows, [&](int i) {
            int r = 0;
            std::u16string grantee(&grantees[i * kGrantee]);
            if (grantee != current) {
                r = grantCollected(conn, current, with_option, plain, target, update_implies);
                current = grantee;
            }
            std::u16string& list =
                ZES_wstrcasecmp(&grantables[i * kGrantable], u"YES") == 0 ? with_option : plain;
            if (!list.empty())
                list += u",";
            list += &privileges[i * kPrivilege];
            return r;
        });
        db_sda_free(&sda);
        if (result == 0)
            result = grantCollected(conn, current, with_option, plain, target, update_implies);
        return result;
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

// ---- Copying defaults and check constraints ---------------------------------------------------

namespace {

// Reads a text column of up to 100 rows per fetch with a second text and a
// length, re-reading a text that did not fit with `again` (its one bind
// named `again_bind` set to the row's key) into a buffer of the length
// given. each(key, text) runs per row; its failure ends the walk.
struct TextRows {
    const char16_t* sql;
    int key_units;
    int text_units;
    bool has_length; // a third column gives the full length in bytes
    const char16_t* again;
    const char* again_bind;
};

template <typename F>
int walkTextRows(_DB_ConnectionRecord* conn, const TextRows& q, const WCHAR* table, F each) {
    enum { kRows = 100 };
    std::vector<WCHAR> keys(kRows * q.key_units), texts(kRows * q.text_units);
    std::vector<int32_t> lengths(kRows);
    std::vector<int16_t> inds(kRows);
    std::vector<uint16_t> rcodes(kRows), rlens(kRows);
    WCHAR name[DB_TABLE_UNITS] = {0};
    for (int i = 0; table[i] && i < DB_TABLE_UNITS - 1; ++i)
        name[i] = table[i];
    DB_SDA_DEF sda;
    db_sda_init(conn, &sda);
    sda.nbnd_cols = 1;
    sda.ndfn_cols = q.has_length ? 3 : 2;
    int rc = db_sda_prepare_stmt(&sda, q.sql);
    if (rc == 0)
        rc = bindText(sda, ":table_name", name, sizeof name);
    if (rc == 0)
        rc = defineTexts(sda, 1, keys.data(), q.key_units);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(&sda, 2, texts.data(), q.text_units * sizeof(WCHAR),
                                        oradrv::ext::STR, inds.data(), rlens.data(),
                                        q.text_units * sizeof(WCHAR), rcodes.data());
    if (rc == 0 && q.has_length)
        rc = db_sda_define_array_by_pos(&sda, 3, lengths.data(), sizeof(int32_t), oradrv::ext::INT,
                                        nullptr, nullptr, sizeof(int32_t), nullptr);
    if (rc != 0) {
        if (rc > 0)
            dberr(conn, db_sda_oci_error(&sda));
        db_sda_free(&sda);
        return ZE_DBMS_ERROR;
    }
    const int result = fetchEach(conn, sda, kRows, [&](int i) {
        const WCHAR* key = &keys[i * q.key_units];
        std::u16string text = inds[i] == -1 ? u"" : std::u16string(&texts[i * q.text_units]);
        if (rcodes[i] == 1406) {
            // Too long for the array: read it again on its own.
            std::u16string k(key);
            const int units = q.has_length ? lengths[i] + 1 : 2048;
            std::vector<WCHAR> big(units > 0 ? units : 1);
            DB_SDA_DEF one;
            db_sda_init(conn, &one);
            one.nbnd_cols = 2;
            one.ndfn_cols = 1;
            int r = db_sda_prepare_stmt(&one, q.again);
            if (r == 0)
                r = bindText(one, ":table_name", name, sizeof name);
            if (r == 0)
                r = bindText(one, q.again_bind, &k[0],
                             static_cast<int32_t>((k.size() + 1) * sizeof(WCHAR)));
            if (r == 0)
                r = db_sda_define_by_pos(&one, 1, big.data(),
                                         static_cast<int32_t>(big.size() * sizeof(WCHAR)),
                                         oradrv::ext::STR, nullptr, nullptr, nullptr);
            if (r == 0)
                r = db_sda_execute_and_fetch(&one, 1);
            if (r != 0 && r != 1406) {
                dberr(conn, db_sda_oci_error(&one));
                db_sda_free(&one);
                return static_cast<int>(ZE_DBMS_ERROR);
            }
            db_sda_free(&one);
            text = big.data();
        }
        return each(key, text, q.has_length ? lengths[i] : static_cast<int>(rlens[i]));
    });
    db_sda_free(&sda);
    return result;
}

bool endsWithNotNull(const std::u16string& text) {
    static const std::u16string kTail = u"IS NOT NULL";
    if (text.size() < kTail.size())
        return false;
    return ZES_wstrcasecmp(text.c_str() + text.size() - kTail.size(), kTail.c_str()) == 0;
}

// A copy from source onto target of what the rows of q give: the two names
// checked, then the source's rows walked.
template <typename F>
int copyTextRows(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target,
                 const TextRows& q, F each) {
    if (!conn)
        return ZE_INVALID_POINTER;
    try {
        WCHAR name[DB_TABLE_UNITS] = {0};
        int rc = copyNames(conn, source, target, name);
        if (rc != 0)
            return rc;
        return walkTextRows(conn, q, name, each);
    } catch (...) {
        return ZE_OUT_OF_SVMEM;
    }
}

} // namespace

int db_table_duplicate_default_values(_DB_ConnectionRecord* conn, const WCHAR* source,
                                      const WCHAR* target) {
    const TextRows q{u"SELECT column_name, data_default, default_length FROM user_tab_columns "
                     u"WHERE table_name = :table_name AND default_length > 0",
                     32,
                     256,
                     true,
                     u"SELECT data_default FROM user_tab_columns WHERE table_name = "
                     u":table_name AND column_name = :column_name",
                     ":column_name"};
    return copyTextRows(conn, source, target, q,
                        [&](const WCHAR* column, const std::u16string& text, int length) {
                            if (length == 4 && ZES_wstrcasecmp(text.c_str(), u"NULL") == 0)
                                return 0;
                            return runRecorded(conn, sqlf("ALTER TABLE %U MODIFY %U DEFAULT %U",
                                                          target, column, text.c_str()));
                        });
}

int db_table_duplicate_check_constraints(_DB_ConnectionRecord* conn, const WCHAR* source,
                                         const WCHAR* target) {
    const TextRows q{u"SELECT constraint_name, search_condition FROM user_constraints WHERE "
                     u"table_name = :table_name AND constraint_type = 'C' AND status = "
                     u"'ENABLED'",
                     32,
                     256,
                     false,
                     u"SELECT search_condition FROM user_constraints WHERE table_name = "
                     u":table_name AND constraint_name = :constraint_name",
                     ":constraint_name"};
    return copyTextRows(
        conn, source, target, q, [&](const WCHAR*, const std::u16string& text, int bytes) {
            // The DBMS's own NOT NULL checks.
            if (bytes >= 14 && bytes <= 43 && endsWithNotNull(text))
                return 0;
            return runRecorded(conn, sqlf("ALTER TABLE %U ADD CHECK (%U)", target, text.c_str()));
        });
}

// ---- First layer ----------------------------------------------------------------------------

int DB_is_first_layer(_DB_ConnectionRecord* conn) {
    if (!conn)
        return ZE_INVALID_POINTER;
    if (conn->autoreg_disabled)
        return 0;
    int32_t id = 0;
    int rc = dbadm::queryInt(
        conn, sqlf("SELECT layer_id FROM  %U.layers where rownum=1", conn->instance_owner), &id);
    if (rc == 1403)
        return 1;
    if (rc != 0)
        return ZE_DBMS_ERROR;
    return id == 0 ? 1 : 0;
}
