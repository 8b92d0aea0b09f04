// The storage configuration's operations: listing rows, keywords and
// parameters, writing keywords through the engine procedures, deleting,
// and the repair of the table at an upgrade.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbdbtune.h"
#include "dbdbtune_io.h"
#include "dberror.h"
#include "dbname.h"
#include "dbtune_list.h"
#include "zel_errors.h"
#include "zelalloc.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

// ---- Row fetch ------------------------------------------------------------------------

struct DbtuneRows::Buffers {
    // Row i of a batch lies at index i of these arrays. The block comes zeroed from calloc, so the
    // indicators of columns that open leaves undefined stay 0 and are not taken for NULL.
    WCHAR keywords[kRows][DB_DBTUNE_NAME_UNITS + 1];
    WCHAR parameters[kRows][DB_DBTUNE_NAME_UNITS + 1];
    WCHAR values[kRows][DB_DBTUNE_VALUE_UNITS + 1];
    SQLLEN keyword_ind[kRows], parameter_ind[kRows], value_ind[kRows];
};

DbtuneRows::DbtuneRows(_DB_ConnectionRecord* conn) : conn_(conn) {
    db_cli_init(conn, &def_);
}

// The statement goes first and its memory second, so the CLI layer does not hold addresses of
// freed arrays.
DbtuneRows::~DbtuneRows() {
    db_cli_free(&def_);
    std::free(b_);
}

// Call it once per object: b_ is assigned without looking at an earlier block. A failed step skips
// the later ones and leaves b_ to the destructor. columns must match the query's select list: 1
// for keywords alone, 2 for the scan of the upgrade, 3 for the full list.
int DbtuneRows::open(const WCHAR* query, int columns) {
    b_ = static_cast<Buffers*>(std::calloc(1, sizeof(Buffers)));
    if (b_ == nullptr)
        return ZE_OUT_OF_SVMEM;
    int rc = db_cli_prepare_stmt(&def_, query);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def_, SQL_C_WCHAR, b_->keywords, DB_DBTUNE_NAME_UNITS + 1,
                                  b_->keyword_ind);
    if (rc == 0 && columns >= 2)
        rc = db_cli_define_by_pos(&def_, SQL_C_WCHAR, b_->parameters, DB_DBTUNE_NAME_UNITS + 1,
                                  b_->parameter_ind);
    if (rc == 0 && columns >= 3)
        rc = db_cli_define_by_pos(&def_, SQL_C_WCHAR, b_->values, DB_DBTUNE_VALUE_UNITS + 1,
                                  b_->value_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def_, kRows);
    if (rc != 0)
        db_cli_set_xerr(conn_, &def_);
    return rc;
}

int DbtuneRows::next(int* rc) {
    *rc = db_cli_fetch(&def_);
    // The end of the rows is a normal outcome and leaves the extended error alone. Callers loop
    // while *rc is 0 and compare it with ZE_FINISHED afterwards.
    if (*rc != 0) {
        if (*rc != ZE_FINISHED)
            db_cli_set_xerr(conn_, &def_);
        return 0;
    }
    int n = static_cast<int>(db_cli_get_num_rows(&def_));
    if (n > kRows)
        n = kRows;
    // A NULL column leaves its cell as an earlier batch wrote it. Without this a row could show
    // text that belongs to another one.
    for (int i = 0; i < n; ++i) {
        if (b_->keyword_ind[i] == SQL_NULL_DATA)
            b_->keywords[i][0] = 0;
        if (b_->parameter_ind[i] == SQL_NULL_DATA)
            b_->parameters[i][0] = 0;
        if (b_->value_ind[i] == SQL_NULL_DATA)
            b_->values[i][0] = 0;
    }
    return n;
}

// The three accessors give pointers into the batch arrays: row must lie below the count that next
// returned, and the next fetch overwrites the text. A caller that keeps a name copies it, as
// DB_dbtune_get_keywords does.
WCHAR* DbtuneRows::keyword(int row) {
    return b_->keywords[row];
}
WCHAR* DbtuneRows::parameter(int row) {
    return b_->parameters[row];
}
WCHAR* DbtuneRows::value(int row) {
    return b_->values[row];
}

namespace {

// Brings a name into the form used for lookups and procedure parameters. out needs
// DB_DBTUNE_NAME_UNITS units; longer text is cut to one unit less, and a null text gives an empty
// string. The last unit is set by hand, so the result is terminated even when the copy filled the
// buffer.
void dbtUpperName(const WCHAR* text, WCHAR* out) {
    out[0] = 0;
    if (text != nullptr)
        ZES_wstrncpy(out, text, DB_DBTUNE_NAME_UNITS - 1);
    out[DB_DBTUNE_NAME_UNITS - 1] = 0;
    int length = 0;
    ZES_wtoupper(out, DB_DBTUNE_NAME_UNITS, &length);
}

// n is the number of strings really made, so a half-built list can be released too.
void dbtFreeNames(WCHAR** names, int n) {
    for (int i = 0; i < n; ++i)
        ZES_free(names[i]);
    ZES_free(names);
}

// One keyword of the insert or the repair.
struct DbtKeywordEntry {
    WCHAR keyword[DB_DBTUNE_NAME_UNITS];
    int builtin = -1;
    DB_DbtuneParamSet set{};
};

struct DbtKeywordSet {
    // The entries own the strings in their sets, yet DbtKeywordEntry has no destructor: the vector
    // can move plain copies while it grows, and the strings are freed once, below. For the same
    // reason a DbtKeywordSet must not be copied, as both copies would free the same strings.
    std::vector<DbtKeywordEntry> entries;
    ~DbtKeywordSet() {
        for (DbtKeywordEntry& e : entries)
            db_dbtune_free_param_set(&e.set);
    }
    // The returned pointer holds until the next add, which may move the vector.
    DbtKeywordEntry* find(const WCHAR* keyword) {
        for (DbtKeywordEntry& e : entries)
            if (ZES_wstrcasecmp(e.keyword, keyword) == 0)
                return &e;
        return nullptr;
    }
    // The entry of keyword (upper case), added with a fresh set (and the
    // overrides of a built-in keyword) when new. Null with *rc on failure.
    DbtKeywordEntry* add(_DB_ConnectionRecord* conn, const WCHAR* keyword, int* rc) {
        *rc = 0;
        // A keyword that comes twice gets its existing entry back as it stands: values of the
        // earlier record stay unless the later one replaces them.
        if (DbtKeywordEntry* e = find(keyword))
            return e;
        DbtKeywordEntry e;
        dbtUpperName(keyword, e.keyword);
        e.builtin = db_dbtune_builtin_index(e.keyword);
        *rc = db_dbtune_build_param_set(conn, &e.set);
        if (*rc == 0 && e.builtin >= 0)
            *rc = db_dbtune_builtin_overrides(e.builtin, &e.set);
        if (*rc != 0) {
            // e is not in the vector yet, so the destructor would not reach a partly built set.
            db_dbtune_free_param_set(&e.set);
            return nullptr;
        }
        // push_back copies the set's pointers, and from here the vector's element owns them. e
        // goes out of scope without freeing anything.
        entries.push_back(e);
        return &entries.back();
    }
};

// One call of an insert or update procedure. 0, the mapped code of a
// non-zero msgCode, or the CLI layer's result; failed names the row on
// failure.
int dbtCallWrite(_DB_ConnectionRecord* conn, const WCHAR* call_text, const WCHAR* keyword,
                 const WCHAR* parameter, const WCHAR* value, DB_DbtuneFailedRow* failed) {
    WCHAR key[DB_DBTUNE_NAME_UNITS + 1], param[DB_DBTUNE_NAME_UNITS + 1];
    dbtUpperName(keyword, key);
    dbtUpperName(parameter, param);
    auto fillFailed = [&] {
        if (failed == nullptr)
            return;
        std::memset(failed, 0, sizeof *failed);
        ZES_wstrncpy(failed->keyword, key, ZE_DBTUNE_NAME_LEN - 1);
        ZES_wstrncpy(failed->parameter_name, param, ZE_DBTUNE_NAME_LEN - 1);
        ZES_wstrncpy(failed->config_string, value, ZE_DBTUNE_ERROR_STRING_LEN - 1);
        failed->config_string[ZE_DBTUNE_ERROR_STRING_LEN - 1] = 0;
    };
    const int length = static_cast<int>(ZES_wstrlen(value));
    int32_t msg_code = 0;
    WCHAR message[DB_CLI_MSG_UNITS + 1] = {0};
    SQLLEN msg_ind = 0, message_ind = 0;

    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call_text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBTUNE_NAME_UNITS, key,
                                DB_DBTUNE_NAME_UNITS + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBTUNE_NAME_UNITS, param,
                                DB_DBTUNE_NAME_UNITS + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBTUNE_VALUE_UNITS,
                                const_cast<WCHAR*>(value), length + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_MSG_UNITS, message,
                                       DB_CLI_MSG_UNITS + 1, &message_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        // The diagnostic is read from def, so this comes before def is freed.
        db_cli_set_xerr(conn, &def);
        fillFailed();
        db_cli_free(&def);
        return rc;
    }
    db_cli_free(&def);
    if (msg_ind == SQL_NULL_DATA || msg_code == 0)
        return 0;
    if (message_ind == SQL_NULL_DATA)
        message[0] = 0;
    int code = ZE_DBMS_ERROR;
    int32_t native = msg_code;
    // Codes from -20998 to -20001 are shifted by 20000: -20033 becomes -33 with native error 0.
    // Others, such as -803 or a positive code, return ZE_DBMS_ERROR and keep their number as the
    // native error.
    if (msg_code >= -20998 && msg_code <= -20001) {
        code = msg_code + 20000;
        native = 0;
    }
    WCHAR text[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(text, "Error executing stored procedure %U", call_text);
    db_set_xerr_fields(&conn->xerr, code, native, text, message[0] != 0 ? message : nullptr);
    fillFailed();
    ZES_print_zelerr(conn->error_log, 0, "Error inserting following data into DBTUNE table:\n");
    ZES_print_zelerr(conn->error_log, 0, "\tConfig keyword: %U\n", key);
    ZES_print_zelerr(conn->error_log, 0, "\tParameter name: %U\n", param);
    ZES_print_zelerr(conn->error_log, 0, "\tConfig String : %U\n", value);
    return code;
}

// Writes one keyword of the set (nothing when the set lacks it).
int dbtWriteKeyword(_DB_ConnectionRecord* conn, const WCHAR* keyword, int only_missing,
                    int no_defaults, DbtKeywordSet* keywords, DB_DbtuneFailedRow* failed,
                    int warn) {
    // Goes through the keyword's parameters and picks at most one value for each. The keyword must
    // have been added to keywords before, with its values already in the set.
    WCHAR name[DB_NAME_OUT_UNITS];
    WCHAR insert_call[DB_NAME_OUT_UNITS + 32], update_call[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_insert_dbtune", nullptr, name);
    ZES_wsprintf(insert_call, "call %U (?,?,?,?,?)", name);
    db_make_proc_name(conn, "zel_update_dbtune", nullptr, name);
    ZES_wsprintf(update_call, "call %U (?,?,?,?,?)", name);
    WCHAR upper[DB_DBTUNE_NAME_UNITS];
    dbtUpperName(keyword, upper);
    DbtKeywordEntry* entry = keywords->find(upper);
    if (entry == nullptr)
        return 0;
    const int builtin = no_defaults ? -1 : db_dbtune_builtin_index(upper);
    const WCHAR empty[] = {0};
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        const DB_DbtuneParam& e = entry->set.entries[i];
        if (e.hidden)
            continue;
        // Null means no write. With only_missing 0 a parameter with keyword_set writes its keyword
        // value; one without it writes its default when default_set is 1 or the built-in keyword
        // has the parameter. With only_missing 1 the first is skipped, since its row exists, and
        // default_set no longer counts. With no_defaults builtin is -1, which turns the last
        // branch off.
        const WCHAR* value = nullptr;
        if (e.keyword_set) {
            if (!only_missing)
                value = e.keyword_value != nullptr ? e.keyword_value : empty;
        } else if (e.default_set && !only_missing) {
            value = e.default_value != nullptr ? e.default_value : empty;
        } else if (builtin >= 0 && db_dbtune_builtin_has_param(builtin, e.id)) {
            // A missing member of a built-in keyword gets its default (an
            // override of the keyword included).
            value = e.default_value != nullptr ? e.default_value : empty;
            if (warn)
                ZES_print_zelerr(conn->error_log, 0,
                                 "WARNING: Config parameter \"%U\" not found in keyword \"%U\". "
                                 "\n\t Inserting the default values.\n",
                                 e.name, upper);
        }
        if (value == nullptr)
            continue;
        // No look-up decides between insert and update: a failed insert of any kind leads to the
        // update, which is how an existing row takes a new value. That first failure has already
        // filled failed and the extended error, so read them only when this function returns
        // non-zero.
        int rc = dbtCallWrite(conn, insert_call, upper, e.name, value, failed);
        if (rc != 0)
            rc = dbtCallWrite(conn, update_call, upper, e.name, value, failed);
        if (rc != 0) {
            ZES_print_zelerr(conn->error_log, 0,
                             "Error insert/update following data into DBTUNE table:\n\tConfig "
                             "keyword: %U\n\tParameter name: %U\n\tConfig String : %U\n",
                             upper, e.name, value);
            // The work is rolled back before the return, so a caller must not go on writing after
            // a failure. Both callers stop at a non-zero code.
            db_rollback_ddlsql(conn);
            return rc;
        }
    }
    return 0;
}

} // namespace

// ---- Listing ------------------------------------------------------------------------

int DB_dbtune_get_keywords(_DB_ConnectionRecord* conn, WCHAR*** names, int* count) {
    // The caller owns the returned array and its strings. An empty table gives 0 with a null list
    // and count 0.
    if (conn == nullptr || names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_dbtune_table_name(conn, table);
    WCHAR query[DB_NAME_OUT_UNITS + 64];
    ZES_wsprintf(query, "SELECT DISTINCT keyword FROM %U", table);
    DbtuneRows rows(conn);
    int rc = rows.open(query, 1);
    WCHAR** out = nullptr;
    int n = 0;
    while (rc == 0) {
        const int got = rows.next(&rc);
        if (got == 0)
            continue;
        auto** grown =
            static_cast<WCHAR**>(ZES_realloc(out, sizeof(WCHAR*) * static_cast<size_t>(n + got)));
        if (grown == nullptr) {
            rc = ZE_OUT_OF_SVMEM;
            break;
        }
        out = grown;
        for (int i = 0; i < got && rc == 0; ++i) {
            out[n] = ZES_wstrdup(rows.keyword(i));
            // n counts a string after it exists, so the cleanup below does not touch the empty
            // slot.
            if (out[n] == nullptr)
                rc = ZE_OUT_OF_SVMEM;
            else
                ++n;
        }
    }
    if (rc != ZE_FINISHED) {
        dbtFreeNames(out, n);
        return rc;
    }
    *names = out;
    *count = n;
    return 0;
}

int DB_dbtune_get_parameters(_DB_ConnectionRecord*, WCHAR*** names, int* count) {
    if (names == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *names = nullptr;
    *count = 0;
    auto** out = static_cast<WCHAR**>(ZES_calloc(DB_DBTUNE_PARAMS, sizeof(WCHAR*)));
    if (out == nullptr)
        return ZE_OUT_OF_SVMEM;
    for (int i = 0; i < DB_DBTUNE_PARAMS; ++i) {
        const char* name = db_dbtune_param_name(i);
        const size_t n = std::strlen(name);
        out[i] = static_cast<WCHAR*>(ZES_malloc((n + 1) * sizeof(WCHAR)));
        if (out[i] == nullptr) {
            dbtFreeNames(out, i);
            return ZE_OUT_OF_SVMEM;
        }
        // The narrow name is widened unit by unit; c runs up to n, so the terminator is copied
        // too.
        for (size_t c = 0; c <= n; ++c)
            out[i][c] = static_cast<WCHAR>(name[c]);
    }
    *names = out;
    *count = DB_DBTUNE_PARAMS;
    return 0;
}

// An empty keyword lists everything, even when a parameter is given. A keyword without rows gives
// 0 with count 0 and an allocated list, which the caller still has to free.
int DB_dbtune_get_list(_DB_ConnectionRecord* conn, const WCHAR* keyword, const WCHAR* parameter,
                       ZE_DBTUNEKEYWORD*** list, int* count) {
    if (conn == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    // Doubled quotes can double a name's length, hence twice the units plus the terminator. These
    // strings go straight into the SQL text.
    WCHAR key[DB_DBTUNE_NAME_UNITS * 2 + 1], param[DB_DBTUNE_NAME_UNITS * 2 + 1];
    db_dbtune_quoted_upper(keyword, key);
    db_dbtune_quoted_upper(parameter, param);
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_dbtune_table_name(conn, table);
    WCHAR query[DB_NAME_OUT_UNITS + 256];
    int records = 1;
    if (key[0] != 0 && param[0] != 0) {
        ZES_wsprintf(query,
                     "SELECT keyword, parameter_name, config_string FROM   %U WHERE  keyword = "
                     "'%U' AND parameter_name = '%U'",
                     table, key, param);
    } else if (key[0] != 0) {
        ZES_wsprintf(query,
                     "SELECT keyword, parameter_name, config_string FROM   %U WHERE  keyword = "
                     "'%U'",
                     table, key);
    } else {
        // The sort brings the rows of a keyword together. The loop below compares a row with the
        // last opened element alone and would otherwise split a keyword.
        ZES_wsprintf(
            query, "SELECT keyword, parameter_name, config_string FROM %U order by keyword", table);
        WCHAR** names = nullptr;
        int rc = DB_dbtune_get_keywords(conn, &names, &records);
        dbtFreeNames(names, records);
        if (rc != 0 || records < 1)
            return rc;
    }
    ZE_DBTUNEKEYWORD** out = db_dbtune_list_allocate(records);
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    const int slots = (records + 1) & ~1;
    DbtuneRows rows(conn);
    int rc = rows.open(query, 3);
    int opened = 0;
    while (rc == 0) {
        const int got = rows.next(&rc);
        for (int i = 0; i < got && rc == 0; ++i) {
            // A changed keyword opens the next element. With rows A, A, B the second A is appended
            // to element 0 and B opens element 1.
            if (opened == 0 || ZES_wstrcmp(out[opened - 1]->name, rows.keyword(i)) != 0) {
                if (opened == records) {
                    // A keyword added since the count: the list cannot hold it.
                    rc = ZE_OUT_OF_SVMEM;
                    break;
                }
                ZES_wstrncpy(out[opened]->name, rows.keyword(i), ZE_DBTUNE_NAME_LEN - 1);
                ++opened;
            }
            db_dbtune_trim(rows.value(i));
            rc = db_dbtune_list_append(out[opened - 1], rows.parameter(i), rows.value(i));
        }
    }
    if (rc != ZE_FINISHED) {
        ZES_dbtunekeywordinfo_free_list(out, slots);
        return rc;
    }
    *list = out;
    *count = opened;
    return 0;
}

// ---- Writing ---------------------------------------------------------------------------

int DB_dbtune_insert(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD* records, int count,
                     int no_defaults, DB_DbtuneFailedRow* failed) {
    // Works in two passes: the caller's records, then, unless no_defaults is set, the built-in
    // keywords that the records did not mention. Null records leave just the second pass. The
    // commit comes once, after all writes have succeeded.
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    const int warn = records != nullptr ? 1 : 0;
    DbtKeywordSet keywords;
    int rc = 0;
    for (int r = 0; records != nullptr && r < count && rc == 0; ++r) {
        const ZE_DBTUNEKEYWORD& record = records[r];
        DbtKeywordEntry* entry = keywords.add(conn, record.name, &rc);
        if (entry == nullptr)
            break;
        // A record named DEFAULTS changes the default values of its set instead of the keyword
        // values; dbtWriteKeyword then writes them through default_set.
        const bool defaults = ZES_wstrcasecmp(entry->keyword, u"DEFAULTS") == 0;
        for (int p = 0; p < record.num_parameters && record.parameters != nullptr; ++p) {
            DB_DbtuneParam* e = db_dbtune_find_param(&entry->set, record.parameters[p].name);
            if (e == nullptr)
                continue;
            const WCHAR* value = record.parameters[p].value;
            // Copied before the old string is freed, so a failed allocation leaves the entry as it
            // was. A null value is stored as an empty string.
            WCHAR* copy = ZES_wstrdup(value != nullptr ? value : u"");
            if (copy == nullptr) {
                rc = ZE_OUT_OF_SVMEM;
                break;
            }
            WCHAR*& slot = defaults ? e->default_value : e->keyword_value;
            ZES_free(slot);
            slot = copy;
            (defaults ? e->default_set : e->keyword_set) = 1;
        }
        if (rc == 0)
            rc = dbtWriteKeyword(conn, entry->keyword, 0, no_defaults, &keywords, failed, warn);
    }
    for (int b = 0; rc == 0 && !no_defaults && b < DB_DBTUNE_KEYWORDS; ++b) {
        WCHAR name[DB_DBTUNE_NAME_UNITS + 8];
        ZES_wsprintf(name, "%s", db_dbtune_builtin_keyword(b));
        if (keywords.find(name) != nullptr)
            continue;
        if (keywords.add(conn, name, &rc) != nullptr)
            rc = dbtWriteKeyword(conn, name, 0, 0, &keywords, failed, warn);
    }
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    return rc;
}

int DB_dbtune_delete_data(_DB_ConnectionRecord* conn, const WCHAR* keyword,
                          const WCHAR* parameter) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (keyword == nullptr || keyword[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR name[DB_NAME_OUT_UNITS], call_text[DB_NAME_OUT_UNITS + 32];
    db_make_proc_name(conn, "zel_delete_dbtune", nullptr, name);
    ZES_wsprintf(call_text, "call %U (?,?,?,?)", name);
    WCHAR key[DB_DBTUNE_NAME_UNITS + 1], param[DB_DBTUNE_NAME_UNITS + 1];
    dbtUpperName(keyword, key);
    dbtUpperName(parameter, param);
    // An empty parameter name goes to the procedure as SQL NULL; otherwise SQL_NTS makes the bind
    // use the terminated text.
    SQLLEN param_ind = param[0] != 0 ? SQL_NTS : SQL_NULL_DATA;
    int32_t msg_code = 0;
    WCHAR message[DB_CLI_MSG_UNITS + 1] = {0};
    SQLLEN msg_ind = 0, message_ind = 0;

    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int rc = db_cli_prepare_stmt(&def, call_text);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBTUNE_NAME_UNITS, key,
                                DB_DBTUNE_NAME_UNITS + 1, nullptr);
    if (rc == 0)
        rc = db_cli_bind_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_DBTUNE_NAME_UNITS, param,
                                DB_DBTUNE_NAME_UNITS + 1, &param_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &msg_code, 0, &msg_ind);
    if (rc == 0)
        rc = db_cli_bind_output_by_pos(&def, SQL_C_WCHAR, SQL_VARCHAR, DB_CLI_MSG_UNITS, message,
                                       DB_CLI_MSG_UNITS + 1, &message_ind);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc != 0) {
        db_cli_set_xerr(conn, &def);
    } else if (msg_ind != SQL_NULL_DATA && msg_code != 0) {
        if (message_ind == SQL_NULL_DATA)
            message[0] = 0;
        rc = ZE_DBMS_ERROR;
        int32_t native = msg_code;
        // The same mapping as in dbtCallWrite: -20051 gives -51 with native error 0, while -204
        // gives ZE_DBMS_ERROR with native error -204.
        if (msg_code >= -20998 && msg_code <= -20001) {
            rc = msg_code + 20000;
            native = 0;
        }
        WCHAR text[DB_NAME_OUT_UNITS + 64];
        ZES_wsprintf(text, "Error executing stored procedure %U", name);
        db_set_xerr_fields(&conn->xerr, rc, native, text, message[0] != 0 ? message : nullptr);
    }
    db_cli_free(&def);
    if (rc != 0) {
        ZES_print_zelerr(conn->error_log, 0, "Error deleting following data into DBTUNE table:\n");
        ZES_print_zelerr(conn->error_log, 0, "\tConfig keyword: %U\n", key);
        ZES_print_zelerr(conn->error_log, 0, "\tParameter name: %U\n", param);
    }
    return rc;
}

// Fills gaps and leaves existing values alone: built-in keywords get their parameters that have no
// row, and those without a single row are added whole. The records argument is not used.
int DB_dbtune_table_migrate(_DB_ConnectionRecord* conn, ZE_DBTUNEKEYWORD*,
                            DB_DbtuneFailedRow* failed) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR query[256];
    // The percent signs of the LIKE patterns are passed as arguments, because in the format they
    // would start a conversion. The first pattern comes out as 'XML_TAGS_%'.
    ZES_wsprintf(query,
                 "DELETE FROM %s.dbtune WHERE parameter_name LIKE 'XML_TAGS_%s' OR parameter_name "
                 "= 'UI_TERRAINS_TEXT' OR keyword LIKE  'ORU_METADATA%s'",
                 "ZEL", "%", "%");
    db_odbc_execute_ddlsql(conn, query, 1, 1);

    ZES_wsprintf(query, "SELECT keyword, parameter_name FROM %s.dbtune order by keyword", "ZEL");
    DbtKeywordSet keywords;
    bool seen[DB_DBTUNE_KEYWORDS] = {};
    WCHAR previous[DB_DBTUNE_NAME_UNITS + 1] = {0};
    int previous_builtin = -1;
    DbtKeywordEntry* current = nullptr;
    int rc = 0;
    {
        // The inner block ends the fetch statement before the last keyword is written and the work
        // is committed.
        DbtuneRows rows(conn);
        rc = rows.open(query, 2);
        while (rc == 0) {
            const int got = rows.next(&rc);
            for (int i = 0; i < got && rc == 0; ++i) {
                const WCHAR* keyword = rows.keyword(i);
                // The rows come sorted, so a new keyword means that the rows of the previous one
                // are all marked and its gaps can be written. For rows A, A, B with A built in, A
                // is written on reaching B.
                if (previous[0] == 0 || ZES_wstrcasecmp(previous, keyword) != 0) {
                    if (previous_builtin >= 0)
                        rc = dbtWriteKeyword(conn, previous, 1, 0, &keywords, failed, 1);
                    if (rc != 0)
                        break;
                    ZES_wstrncpy(previous, keyword, DB_DBTUNE_NAME_UNITS);
                    previous[DB_DBTUNE_NAME_UNITS] = 0;
                    previous_builtin = db_dbtune_builtin_index(keyword);
                    // Cleared before add, which may move the vector and leave the old pointer
                    // dangling. It stays null for keywords that are not built in, and their rows
                    // are passed over.
                    current = nullptr;
                    if (previous_builtin >= 0) {
                        seen[previous_builtin] = true;
                        current = keywords.add(conn, keyword, &rc);
                    }
                }
                // The mark is enough: with only_missing set, dbtWriteKeyword skips such a
                // parameter without reading its value.
                if (current != nullptr)
                    if (DB_DbtuneParam* e = db_dbtune_find_param(&current->set, rows.parameter(i)))
                        e->keyword_set = 1;
            }
        }
    }
    if (rc == ZE_FINISHED) {
        rc = 0;
        // No later keyword triggers the write of the last one, so it is done here.
        // previous_builtin is still -1 when the table is empty.
        if (previous_builtin >= 0)
            rc = dbtWriteKeyword(conn, previous, 1, 0, &keywords, failed, 1);
    }
    for (int b = 0; rc == 0 && b < DB_DBTUNE_KEYWORDS; ++b) {
        if (seen[b])
            continue;
        WCHAR name[DB_DBTUNE_NAME_UNITS + 8];
        ZES_wsprintf(name, "%s", db_dbtune_builtin_keyword(b));
        if (keywords.add(conn, name, &rc) != nullptr)
            rc = dbtWriteKeyword(conn, name, 1, 0, &keywords, failed, 1);
    }
    if (rc == 0)
        rc = db_commit_ddlsql(conn);
    return rc;
}
