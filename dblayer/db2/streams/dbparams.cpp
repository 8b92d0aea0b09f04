// State-select parameters and small query utilities of the DB2 layer.
#include "dbparams.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbconn.h"
#include "dberror.h"
#include "dbname.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelutil.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

DB_StateSelectParams* dspAppendList(DB_StateSelectParamSet* set, int32_t key) {
    void* grown = std::realloc(set->lists, sizeof(DB_StateSelectParams) * size_t(set->count + 1));
    if (grown == nullptr)
        return nullptr;
    set->lists = static_cast<DB_StateSelectParams*>(grown);
    DB_StateSelectParams* list = &set->lists[set->count++];
    std::memset(list, 0, sizeof *list);
    list->key = key;
    return list;
}

DB_StateSelectParams* dspListOf(_DB_ConnectionRecord* conn, int32_t key) {
    DB_StateSelectParams* list = db_find_state_select_params(&conn->state_select_params, key);
    return list != nullptr ? list : dspAppendList(&conn->state_select_params, key);
}

int dspMarkers(int32_t kind) {
    switch (kind) {
    case 1:
    case 2:
    case 5:
        return 2;
    case 3:
    case 4:
        return 3;
    case 6:
    case 7:
    case 8:
        return 1;
    default:
        return 0;
    }
}

// The lineage value set that a kind binds.
const DB_LineageValueSet* dspLineage(_DB_ConnectionRecord* conn, int32_t kind) {
    switch (kind) {
    case 1:
        return &conn->state_lineage_a;
    case 2:
        return &conn->state_lineage_b;
    case 3:
        return &conn->state_sublineage_a;
    case 4:
        return &conn->state_sublineage_b;
    case 5:
        return &conn->state_past_sublineage;
    default:
        return nullptr;
    }
}

// Binds one list on a statement; the caller handles a failure's diagnostic.
struct DspBinder {
    _DB_ConnectionRecord* conn;
    SQLHSTMT stmt;
    DB_StateSelectParams* list;
    int32_t next;

    SQLRETURN bindBigint(const int64_t* value) {
        SQLLEN* indicator = reinterpret_cast<SQLLEN*>(&list->kinds[DB_STATE_PARAM_INDICATOR]);
        return SQLBindParameter(stmt, SQLUSMALLINT(next++), SQL_PARAM_INPUT, SQL_C_SBIGINT,
                                SQL_BIGINT, 0, 0, const_cast<int64_t*>(value), 0, indicator);
    }
    SQLRETURN bindInteger(const int32_t* value) {
        return SQLBindParameter(stmt, SQLUSMALLINT(next++), SQL_PARAM_INPUT, SQL_C_SLONG,
                                SQL_INTEGER, 0, 0, const_cast<int32_t*>(value), 0, nullptr);
    }
    SQLRETURN bindDouble(const double* value) {
        return SQLBindParameter(stmt, SQLUSMALLINT(next++), SQL_PARAM_INPUT, SQL_C_DOUBLE,
                                SQL_DOUBLE, 0, 0, const_cast<double*>(value), 0, nullptr);
    }
    // Kinds 1 to 5: 0 when bound or not a lineage kind, else the CLI code.
    SQLRETURN bindLineage(int32_t kind) {
        const DB_LineageValueSet* set = dspLineage(conn, kind);
        if (set == nullptr)
            return SQL_SUCCESS;
        // values: lineage name, state id, lower bound (common lineage id)
        SQLRETURN rc = bindBigint(&set->values[0]);
        if (SQL_SUCCEEDED(rc) && kind != 5)
            rc = bindBigint(&set->values[1]);
        if (SQL_SUCCEEDED(rc) && kind != 1 && kind != 2)
            rc = bindBigint(&set->values[2]);
        return rc;
    }
};

int dspStartMarker(int32_t* next_marker) {
    if (next_marker == nullptr)
        return 1;
    return *next_marker <= 0 ? 1 : *next_marker;
}

void dspRecordFailure(_DB_ConnectionRecord* conn, SQLHSTMT stmt, SQLRETURN rc) {
    SQLHSTMT handle = stmt;
    dberr(conn, odbc_error(conn, &handle, rc));
}

// Binds the list's parameters in order from the binder's first marker: the
// lineage kinds here, every other kind through bindOther(kind, &rc), which
// answers false for a value it lacks. The next free marker goes to
// next_marker. 0, ZE_INVALID_POINTER, or ZE_DBMS_ERROR with the failed
// binding recorded.
template <class BindOther>
int dspBindList(DspBinder& b, int32_t* next_marker, BindOther bindOther) {
    for (int32_t i = 0; b.list != nullptr && i < b.list->count; ++i) {
        const int32_t kind = b.list->kinds[i];
        SQLRETURN rc = SQL_SUCCESS;
        if (kind >= 1 && kind <= 5)
            rc = b.bindLineage(kind);
        else if (!bindOther(kind, &rc))
            return ZE_INVALID_POINTER;
        if (!SQL_SUCCEEDED(rc)) {
            dspRecordFailure(b.conn, b.stmt, rc);
            return ZE_DBMS_ERROR;
        }
    }
    if (next_marker != nullptr)
        *next_marker = b.next;
    return 0;
}

bool dspIsLetter(WCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

// ---- Lists ------------------------------------------------------------------------------

DB_StateSelectParams* db_find_state_select_params(DB_StateSelectParamSet* set, int32_t key) {
    if (set == nullptr)
        return nullptr;
    for (int32_t i = 0; i < set->count; ++i)
        if (set->lists[i].key == key)
            return &set->lists[i];
    return nullptr;
}

int db_init_state_select_params(_DB_ConnectionRecord* conn, int32_t key) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_StateSelectParams* list = dspListOf(conn, key);
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memset(list, 0, sizeof *list);
    list->key = key;
    return 0;
}

int db_add_state_select_param(_DB_ConnectionRecord* conn, int32_t key, int32_t kind) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DB_StateSelectParams* list = dspListOf(conn, key);
    if (list == nullptr)
        return ZE_OUT_OF_SVMEM;
    if (list->count >= DB_STATE_PARAM_MAX_KINDS)
        return ZE_INVALID_PARAM_VALUE;
    list->kinds[list->count++] = kind;
    return 0;
}

int db_add_state_select_lineage_params(_DB_ConnectionRecord* conn, int32_t key,
                                       const _DB_StateSelect* selection, int32_t which) {
    if (conn == nullptr || selection == nullptr)
        return ZE_INVALID_POINTER;
    const WCHAR* text = nullptr;
    int32_t kind = 0;
    switch (which) {
    case 0:
        text = selection->source_lineage, kind = 1;
        break;
    case 1:
        text = selection->diff_lineage, kind = 2;
        break;
    case 3:
        text = selection->source_sublineage, kind = 3;
        break;
    case 2:
        text = selection->diff_sublineage, kind = 4;
        break;
    case 4:
        text = selection->past_sublineage, kind = 5;
        break;
    default:
        return 0;
    }
    if (text == nullptr || ZES_wstrchr(text, u'?') == nullptr)
        return 0;
    return db_add_state_select_param(conn, key, kind);
}

int db_get_num_state_select_params(const void*, _DB_ConnectionRecord* conn, int32_t key,
                                   int32_t* count) {
    if (count == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    if (conn == nullptr)
        return 0;
    const DB_StateSelectParams* list = db_find_state_select_params(&conn->state_select_params, key);
    if (list == nullptr)
        return 0;
    for (int32_t i = 0; i < list->count; ++i)
        *count += dspMarkers(list->kinds[i]);
    return 0;
}

int db_copy_state_select_params(_DB_ConnectionRecord* conn, DB_StateSelectParamSet* copy) {
    if (conn == nullptr || copy == nullptr)
        return ZE_INVALID_POINTER;
    db_free_state_select_params(copy);
    const DB_StateSelectParamSet& from = conn->state_select_params;
    if (from.count == 0)
        return 0;
    const size_t bytes = sizeof(DB_StateSelectParams) * size_t(from.count);
    copy->lists = static_cast<DB_StateSelectParams*>(std::malloc(bytes));
    if (copy->lists == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(copy->lists, from.lists, bytes);
    copy->count = from.count;
    return 0;
}

void db_free_state_select_params(DB_StateSelectParamSet* set) {
    if (set == nullptr)
        return;
    std::free(set->lists);
    set->lists = nullptr;
    set->count = 0;
}

namespace {
void dspFreeStreamCopy(void* set) {
    db_free_state_select_params(static_cast<DB_StateSelectParamSet*>(set));
    std::free(set);
}
} // namespace

int db_stream_keep_state_select_params(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    if (conn == nullptr || stream == nullptr)
        return 0;
    if (stream->state_select_params != nullptr && stream->state_params_free != nullptr)
        stream->state_params_free(stream->state_select_params);
    stream->state_select_params = nullptr;
    stream->state_params_free = nullptr;
    if (conn->state_select_params.count == 0)
        return 0;
    auto* copy =
        static_cast<DB_StateSelectParamSet*>(std::calloc(1, sizeof(DB_StateSelectParamSet)));
    if (copy == nullptr)
        return ZE_OUT_OF_SVMEM;
    const int rc = db_copy_state_select_params(conn, copy);
    if (rc != 0) {
        std::free(copy);
        return rc;
    }
    stream->state_select_params = copy;
    stream->state_params_free = dspFreeStreamCopy;
    return 0;
}

// ---- Binding ----------------------------------------------------------------------------

namespace {

int dspBindStream(_DB_StreamRecord* stream, int32_t key, SQLHSTMT stmt, int32_t* next_marker) {
    _DB_ConnectionRecord* conn = stream->conn;
    DspBinder b{conn, stmt, nullptr, dspStartMarker(next_marker)};
    b.list = db_find_state_select_params(
        static_cast<DB_StateSelectParamSet*>(stream->state_select_params), key);
    const int rc = dspBindList(b, next_marker, [&](int32_t kind, SQLRETURN* bound) {
        if (kind == 6) {
            const auto* sel = static_cast<const _DB_StateSelect*>(stream->state_select);
            if (sel == nullptr || sel->log_file == nullptr)
                return false;
            *bound = b.bindInteger(&sel->log_file->logfile_data_id);
        } else if (kind == 7) {
            const double* env = stream->search_envelope;
            for (int k = 0; k < 4 && SQL_SUCCEEDED(*bound); ++k)
                *bound = b.bindDouble(&env[k]);
            if (SQL_SUCCEEDED(*bound))
                *bound = b.bindInteger(&stream->search_srid);
        } else if (kind == 8) {
            *bound = b.bindInteger(&stream->keyset_id);
        }
        return true;
    });
    return rc;
}

} // namespace

int db_bind_state_select_params(_DB_StreamRecord* stream, int32_t key, int32_t* next_marker) {
    if (stream == nullptr || stream->conn == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = dspBindStream(stream, key, stream->attr.hstmt, next_marker);
    if (rc == ZE_DBMS_ERROR) {
        SQLFreeStmt(stream->attr.hstmt, SQL_DROP);
        stream->attr.hstmt = SQL_NULL_HSTMT;
    }
    return rc;
}

int db_bind_state_select_params_on(_DB_StreamRecord* stream, int32_t key, SQLHSTMT stmt,
                                   int32_t* next_marker) {
    if (stream == nullptr || stream->conn == nullptr || stmt == SQL_NULL_HSTMT)
        return ZE_INVALID_POINTER;
    return dspBindStream(stream, key, stmt, next_marker);
}

int db_state_select_kind_markers(int32_t kind) {
    return kind == 7 ? 5 : dspMarkers(kind);
}

int db_bind_state_select_params_no_stream(_DB_ConnectionRecord* conn, int32_t key, SQLHSTMT cursor,
                                          const _DB_StateSelect* selection, void* shape,
                                          SQLLEN* shape_indicator, int32_t* next_marker) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    DspBinder b{conn, cursor, nullptr, dspStartMarker(next_marker)};
    b.list = db_find_state_select_params(&conn->state_select_params, key);
    return dspBindList(b, next_marker, [&](int32_t kind, SQLRETURN* bound) {
        if (kind == 6) {
            if (selection == nullptr || selection->log_file == nullptr)
                return false;
            *bound = b.bindInteger(&selection->log_file->logfile_data_id);
        } else if (kind == 7) {
            if (shape == nullptr || shape_indicator == nullptr)
                return false;
            const SQLLEN length = *shape_indicator;
            *bound = SQLBindParameter(cursor, SQLUSMALLINT(b.next++), SQL_PARAM_INPUT, SQL_C_BINARY,
                                      SQL_BLOB, SQLULEN(length > 0 ? length : 0), 0, shape, length,
                                      shape_indicator);
        }
        return true;
    });
}

// ---- Integer lists as markers -------------------------------------------------------------

int db_gen_integer_bind_array(const WCHAR* list, int32_t* count, int32_t** values,
                              WCHAR*** markers) {
    if (list == nullptr || count == nullptr || values == nullptr || markers == nullptr)
        return ZE_FAILURE;
    *count = 0;
    *values = nullptr;
    *markers = nullptr;
    std::vector<int32_t> parsed;
    const WCHAR* p = list;
    for (;;) {
        while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r')
            ++p;
        const WCHAR* start = p;
        if (*p == u'-' || *p == u'+')
            ++p;
        int64_t v = 0;
        const WCHAR* first_digit = p;
        while (*p >= u'0' && *p <= u'9') {
            v = v * 10 + (*p - u'0');
            if (v > 2147483648LL)
                return ZE_INVALID_PARAM_VALUE;
            ++p;
        }
        if (p == first_digit)
            return ZE_INVALID_PARAM_VALUE;
        if (*start == u'-')
            v = -v;
        if (v > 2147483647LL)
            return ZE_INVALID_PARAM_VALUE;
        parsed.push_back(static_cast<int32_t>(v));
        while (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r')
            ++p;
        if (*p == 0)
            break;
        if (*p != u',')
            return ZE_INVALID_PARAM_VALUE;
        ++p;
    }
    const int32_t n = static_cast<int32_t>(parsed.size());
    int32_t* out = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(n)));
    WCHAR** texts = nullptr;
    if (out == nullptr || ZES_allocate_wstring_array(&texts, n, 10) != 0) {
        std::free(out);
        return ZE_OUT_OF_SVMEM;
    }
    for (int32_t i = 0; i < n; ++i) {
        out[i] = parsed[size_t(i)];
        texts[i][0] = u'?';
        texts[i][1] = 0;
    }
    *count = n;
    *values = out;
    *markers = texts;
    return 0;
}

int db_gen_bind_string(const WCHAR* text, const WCHAR* column, int32_t* count, int32_t** values,
                       WCHAR*** markers, WCHAR** new_text) {
    if (count == nullptr || values == nullptr || markers == nullptr || new_text == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *values = nullptr;
    *markers = nullptr;
    *new_text = nullptr;
    if (text == nullptr || column == nullptr)
        return 0;
    const std::u16string t(text);
    const std::u16string pattern = std::u16string(column) + u" IN (";
    size_t at = t.find(pattern);
    while (at != std::u16string::npos) {
        const size_t open_end = at + pattern.size();
        if (open_end < t.size() && !dspIsLetter(t[open_end]))
            break;
        at = t.find(pattern, at + 1);
    }
    if (at == std::u16string::npos)
        return 0;
    const size_t list_start = at + pattern.size();
    const size_t close = t.find(u')', list_start);
    if (close == std::u16string::npos)
        return 0;
    const std::u16string list = t.substr(list_start, close - list_start);
    int32_t n = 0;
    int32_t* ints = nullptr;
    WCHAR** texts = nullptr;
    const int rc = db_gen_integer_bind_array(list.c_str(), &n, &ints, &texts);
    if (rc == ZE_OUT_OF_SVMEM)
        return rc;
    if (rc != 0)
        return 0; // not a list of integers: the condition stays as written
    std::u16string rewritten = t.substr(0, list_start);
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            rewritten += u',';
        rewritten += u'?';
    }
    rewritten += u") ";
    rewritten += t.substr(close + 1);
    WCHAR* out = static_cast<WCHAR*>(std::malloc((rewritten.size() + 1) * sizeof(WCHAR)));
    if (out == nullptr) {
        db_free_integer_bind_array(ints, texts, n);
        return ZE_OUT_OF_SVMEM;
    }
    std::memcpy(out, rewritten.c_str(), (rewritten.size() + 1) * sizeof(WCHAR));
    *count = n;
    *values = ints;
    *markers = texts;
    *new_text = out;
    return 0;
}

void db_free_integer_bind_array(int32_t* values, WCHAR** markers, int32_t) {
    std::free(values);
    std::free(markers);
}

// ---- Names ----------------------------------------------------------------------------------

int db_compare_wnames(_DB_ConnectionRecord*, const WCHAR* a, const WCHAR* b) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const int c = ZES_wstrcasecmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int db_compare_names(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b) {
    if (a == nullptr || b == nullptr)
        return db_compare_wnames(conn, a, b);
    const bool plain_needs_a = a[0] != u'"' && db_username_needs_quotes(a);
    const bool plain_needs_b = b[0] != u'"' && db_username_needs_quotes(b);
    if (!plain_needs_a && !plain_needs_b)
        return db_compare_wnames(conn, a, b);
    std::u16string sa(a), sb(b);
    db_strip_delimiters(&sa[0]);
    db_strip_delimiters(&sb[0]);
    return db_compare_wnames(conn, sa.c_str(), sb.c_str());
}

int db_compare_partial_names(_DB_ConnectionRecord*, const WCHAR* a, const WCHAR* b, int n) {
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const int c = ZES_wstrncasecmp(a, b, n);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int S_get_case_sensitivity(_DB_ConnectionRecord*, int32_t* flag) {
    if (flag != nullptr)
        *flag = 0;
    return 0;
}

// ---- Single values and versions -------------------------------------------------------------

int db_fetch_int(_DB_ConnectionRecord* conn, const WCHAR* query) {
    if (conn == nullptr || query == nullptr)
        return ZE_INVALID_POINTER;
    DB_instance_clear_xerr(conn);
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    int32_t value = 0;
    SQLLEN indicator = 0;
    int rc = db_cli_prepare_stmt(&def, query);
    if (rc == 0)
        rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, sizeof value, &indicator);
    if (rc == 0)
        rc = db_cli_execute_stmt(&def, 1);
    if (rc == 0)
        rc = db_cli_fetch(&def);
    if (rc != 0) {
        if (rc != ZE_FINISHED)
            db_cli_set_xerr(conn, &def);
        if (db_cli_current_error(&def, "42S02"))
            rc = ZE_TABLE_NOEXIST;
    }
    db_cli_free(&def);
    return rc != 0 ? rc : value;
}

int db_get_dbms_release(_DB_ConnectionRecord* conn, int32_t* major, int32_t* minor,
                        int32_t* level) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    if (major != nullptr)
        *major = conn->db2_major;
    if (minor != nullptr)
        *minor = conn->db2_minor;
    if (level != nullptr)
        *level = conn->db2_level;
    return 0;
}
