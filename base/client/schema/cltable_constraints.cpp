// Primary-key and unique constraints of a table: the client writes the
// DBMS statement itself (names checked as identifiers, never quoted into
// it) and runs it on a stream of the connection, after making sure the
// table is not multiversioned.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cltable.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zeldbtune.h"
#include "zelerror.h"
#include "zelregistrationapi.h"
#include "zelstorage.h"
#include "zelstreamapi.h"

namespace {

enum {
    TC_NOT_REGISTERED = -220,       // "Table not registered"
    TC_NOT_MULTIVERSION = -178,     // "Table is not multiversion, ..."
    TC_MULTIVERSION_REFUSED = -326, // "... unsupported on a multiversion table"
    TC_CONSTRAINT_LEN = 192,        // a constraint name
    TC_COLUMN_LEN = 31,             // a column name
    TC_DBMS_ORACLE = 1,
    TC_DBMS_INFORMIX = 2,
    TC_VALUE_PRESENT = 2, // a fetched column's indicator: a value, not NULL
};

// An identifier the statement may carry as it stands: letters, digits,
// '_', '$' and '#'; a table name may also hold its owner's and database's
// separators.
bool tcIdentifier(const std::u16string& name, const std::u16string& separators) {
    if (name.empty())
        return false;
    for (char16_t c : name) {
        const bool word = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                          (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' || c == u'#';
        if (!word && separators.find(c) == std::u16string::npos)
            return false;
    }
    return true;
}

std::u16string tcTableSeparators(ZE_CONNECTION r) {
    std::u16string s;
    if (r->owner_separator != 0)
        s += r->owner_separator;
    if (r->database_separator != 0)
        s += r->database_separator;
    return s;
}

// A keyword in capitals (storage keywords compare without case).
std::u16string tcUpper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 32);
    return s;
}

// A storage parameter's value under a keyword, read from the instance's
// storage keywords: through the keyword calls from release 92000, through a
// query of the DBTUNE table before (the parameter and the keyword bound as
// values, never written into the statement). With fall_back the DEFAULTS
// keyword answers when the keyword has none. 0 with the value (empty for
// none), -88 before release 81000, or a failure.
int tcConfigValue(ZE_CONNECTION r, const std::u16string& keyword, const std::u16string& parameter,
                  bool fall_back, std::u16string* value) {
    value->clear();
    const LONG release = r->server_release.release;
    if (release <= 80999)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (keyword.empty() || parameter.empty())
        return ZE_INVALID_PARAM_VALUE;
    const bool defaults = keyword.size() == 8 && tcUpper(keyword) == u"DEFAULTS";
    if (release >= 92000) {
        for (const std::u16string& k : {keyword, std::u16string(u"DEFAULTS")}) {
            LONG count = 0;
            ZE_DBTUNEKEYWORD** list = nullptr;
            int rc = ZE_dbtune_get_listW(r, k.c_str(), parameter.c_str(), &count, &list);
            const bool found = rc == 0 && count > 0 && list != nullptr;
            if (found && list[0]->num_parameters > 0 && list[0]->parameters[0].value != nullptr)
                *value = list[0]->parameters[0].value;
            ZE_dbtunekeywordinfo_free_list(count, list);
            if (rc != 0 || found || !fall_back || defaults)
                return rc;
        }
        return 0;
    }
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(r, &stream);
    if (rc != 0)
        return rc;
    // The values the statement's markers take, in their order.
    // (The table keeps its names in capitals.)
    WCHAR param[ZE_KEYWORD_LEN + 2] = {0}, key[ZE_KEYWORD_LEN + 2] = {0};
    tcUpper(parameter).copy(param, ZE_KEYWORD_LEN + 1);
    tcUpper(keyword).copy(key, ZE_KEYWORD_LEN + 1);
    SHORT present[2] = {2, 2};
    const std::u16string table = std::u16string(r->schema_name) + u".DBTUNE";
    const std::u16string where = fall_back && !defaults
                                     ? u"PARAMETER_NAME = ? AND KEYWORD IN (?, 'DEFAULTS')"
                                     : u"PARAMETER_NAME = ? AND KEYWORD = ?";
    const WCHAR* tables[] = {table.c_str()};
    const WCHAR* columns[] = {u"KEYWORD", u"CONFIG_STRING"};
    ZE_SQL_CONSTRUCTW construct{1, const_cast<WCHAR**>(tables), const_cast<WCHAR*>(where.c_str())};
    // The keyword into room for it; the configuration string, a large text
    // on some databases, bound as the column's kind asks (a large text's
    // buffer is the stream's until the next fetch).
    std::vector<WCHAR> got_keyword(ZE_KEYWORD_LEN + 2, 0), got_text(ZE_DBTUNE_VALUE_MAX + 2, 0);
    ZE_CLOB_INFO got_clob{0, nullptr};
    SHORT ind[2] = {0, 0};
    bool large = false;
    rc = ZE_stream_set_dynamic_bindW(stream, 1, ZE_STRING_TYPE, ZE_KEYWORD_LEN + 1, param,
                                     &present[0]);
    if (rc == 0)
        rc = ZE_stream_set_dynamic_bindW(stream, 2, ZE_STRING_TYPE, ZE_KEYWORD_LEN + 1, key,
                                         &present[1]);
    if (rc == 0)
        rc = ZE_stream_queryW(stream, 2, columns, &construct);
    ZE_COLUMN_DEFW def;
    std::memset(&def, 0, sizeof def);
    if (rc == 0 && (rc = ZE_stream_describe_columnW(stream, 2, &def)) == 0)
        large = def.zel_type == ZE_CLOB_TYPE || def.zel_type == ZE_NCLOB_TYPE;
    if (rc == 0)
        rc = ZE_stream_bind_output_columnW(stream, 1, got_keyword.data(), &ind[0]);
    if (rc == 0)
        rc = ZE_stream_bind_output_columnW(
            stream, 2, large ? static_cast<void*>(&got_clob) : got_text.data(), &ind[1]);
    if (rc == 0)
        rc = ZE_stream_execute(stream);
    // A row of the keyword itself wins over the DEFAULTS row.
    while (rc == 0) {
        std::fill(got_keyword.begin(), got_keyword.end(), u'\0');
        std::fill(got_text.begin(), got_text.end(), u'\0');
        if ((rc = ZE_stream_fetch(stream)) != 0)
            break;
        std::u16string text;
        if (ind[1] == TC_VALUE_PRESENT && large && got_clob.clob_buffer != nullptr)
            text.assign(got_clob.clob_buffer,
                        static_cast<size_t>(got_clob.clob_length) / sizeof(WCHAR));
        else if (ind[1] == TC_VALUE_PRESENT && !large)
            text = got_text.data();
        text.resize(std::char_traits<char16_t>::length(text.c_str()));
        if (large)
            ZE_clob_freeW(&got_clob);
        if (text.empty())
            continue;
        *value = text;
        const std::u16string k(got_keyword.data());
        if (!fall_back || defaults || tcUpper(k) != u"DEFAULTS")
            break;
    }
    ZE_stream_free(stream);
    return rc == ZE_FINISHED ? 0 : rc;
}

// The storage clause of user indexes under a keyword (no fall-back to
// DEFAULTS): 0 with the clause (empty for none), -88 when the server keeps
// no storage keywords for the client to read, or a failure.
int tcIndexClause(ZE_CONNECTION r, const std::u16string& keyword, std::u16string* clause) {
    return tcConfigValue(r, keyword, u"B_INDEX_USER", false, clause);
}

// 0 when the table is registered as multiversion; -178 when it is
// registered without, or exists unregistered; else the failure met.
int tcVerifyMultiversion(ZE_CONNECTION r, const WCHAR* table) {
    ZE_REGINFO* info = nullptr;
    int rc = ZE_reginfo_create(&info);
    if (rc != 0)
        return rc;
    rc = ZE_registration_get_infoW(r, table, info);
    if (rc == 0) {
        rc = ZE_reginfo_is_multiversion(info) ? 0 : TC_NOT_MULTIVERSION;
    } else if (rc == TC_NOT_REGISTERED) {
        LONG permissions = 0;
        rc = ZE_table_get_permissionsW(r, table, &permissions);
        if (rc == 0)
            rc = TC_NOT_MULTIVERSION;
    }
    ZE_reginfo_free(info);
    return rc;
}

// Runs one statement on a new stream of the connection.
int tcRun(ZE_CONNECTION r, const std::u16string& sql) {
    ZE_STREAM stream = nullptr;
    int rc = ZE_stream_create(r, &stream);
    if (rc != 0)
        return rc;
    rc = ZE_stream_prepare_sqlW(stream, sql.c_str());
    if (rc == 0)
        rc = ZE_stream_execute(stream);
    const int freed = ZE_stream_free(stream);
    return rc != 0 ? rc : freed;
}

int tcAddConstraint(ZE_CONNECTION r, const WCHAR* table, SHORT num_columns, WCHAR** columns,
                    const WCHAR* constraint_name, const WCHAR* config_keyword,
                    const char16_t* kind) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || columns == nullptr || constraint_name == nullptr ||
        config_keyword == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (ztable::checkTable(table) != 0)
        return ZES_connection_return(r, ZE_TABLE_NOEXIST, 1);
    std::u16string keyword(config_keyword, ztable::len(config_keyword, ZE_KEYWORD_LEN));
    if (keyword.size() > ZE_KEYWORD_LEN)
        keyword.resize(ZE_KEYWORD_LEN);
    if (keyword.empty())
        keyword = u"DEFAULTS";
    if (num_columns <= 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    LONG dbms = 0;
    rc = ZES_get_dbms_id(r, &dbms);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    // The column list and the names, checked before anything is asked of
    // the server.
    const std::u16string separators = tcTableSeparators(r);
    std::u16string list;
    for (SHORT i = 0; i < num_columns; ++i) {
        if (columns[i] == nullptr || columns[i][0] == 0)
            continue;
        const std::u16string c(columns[i], ztable::len(columns[i], TC_COLUMN_LEN));
        if (c.size() > TC_COLUMN_LEN || !tcIdentifier(c, u""))
            return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
        list += (list.empty() ? u"" : u",") + c;
    }
    const std::u16string name(constraint_name, ztable::len(constraint_name, TC_CONSTRAINT_LEN));
    if (list.empty() || name.size() > TC_CONSTRAINT_LEN || !tcIdentifier(name, u"") ||
        !tcIdentifier(table, separators))
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    // The storage keywords, the registration and the stream are public
    // calls, which take the connection themselves.
    ZES_connection_return(r, 0, 0);
    std::u16string clause;
    if (dbms == TC_DBMS_ORACLE && r->server_release.release > 80999) {
        rc = tcIndexClause(r, keyword, &clause);
        if (rc != 0 && rc != ZE_IOMGR_NOT_AVAILABLE)
            return rc;
    }
    rc = tcVerifyMultiversion(r, table);
    if (rc == 0)
        return TC_MULTIVERSION_REFUSED;
    if (rc != TC_NOT_MULTIVERSION)
        return rc;
    std::u16string sql = u"ALTER TABLE " + std::u16string(table);
    if (dbms == TC_DBMS_INFORMIX) {
        sql += u" ADD CONSTRAINT " + std::u16string(kind) + u" (" + list + u") CONSTRAINT " + name;
    } else {
        sql += u" ADD CONSTRAINT " + name + u" " + kind + u" (" + list + u")";
        if (dbms == TC_DBMS_ORACLE && !clause.empty())
            sql += u" USING INDEX " + clause;
    }
    return tcRun(r, sql);
}

} // namespace

int ZE_table_create_primarykey_constraintW_API(ZE_CONNECTION r, const WCHAR* table,
                                               SHORT num_columns, WCHAR** columns,
                                               const WCHAR* constraint_name,
                                               const WCHAR* config_keyword) {
    return tcAddConstraint(r, table, num_columns, columns, constraint_name, config_keyword,
                           u"PRIMARY KEY");
}

int ZE_table_create_unique_constraintW_API(ZE_CONNECTION r, const WCHAR* table, SHORT num_columns,
                                           WCHAR** columns, const WCHAR* constraint_name,
                                           const WCHAR* config_keyword) {
    return tcAddConstraint(r, table, num_columns, columns, constraint_name, config_keyword,
                           u"UNIQUE");
}

int ZE_table_delete_constraintW_API(ZE_CONNECTION r, const WCHAR* table,
                                    const WCHAR* constraint_name) {
    int rc = ztable::enter(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || constraint_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    const size_t n = ztable::len(constraint_name, TC_CONSTRAINT_LEN);
    if (n == 0 || n > TC_CONSTRAINT_LEN ||
        ztable::len(table, ZE_TABLE_QUALIFIED_LEN) > ZE_TABLE_QUALIFIED_LEN ||
        !tcIdentifier(constraint_name, u"") || !tcIdentifier(table, tcTableSeparators(r)))
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    ZES_connection_return(r, 0, 0);
    return tcRun(r, u"ALTER TABLE " + std::u16string(table) + u" DROP CONSTRAINT " +
                        std::u16string(constraint_name));
}
