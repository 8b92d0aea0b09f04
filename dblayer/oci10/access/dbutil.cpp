// Small services of the Oracle database layer.

#include "dbutil.h"

#include <unicode/uchar.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codepage.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbs_registry.h"
#include "dbstream.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelutil.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace dbutil_detail {

enum { ZE_INVALID_IDENTIFIER = -322 };
enum { BIND_NAME_BYTES = 16 }; // ":s", any int and the terminator

// ---- Identifiers

// ASCII is judged here: its letters are A-Z and a-z, its digits 0-9, as the
// character database has them (names are mostly ASCII).
bool is_ascii_letter(UChar32 c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool is_letter(UChar32 c) {
    if (c < 0x80)
        return is_ascii_letter(c);
    return c <= 0xFFFF ? ZES_wisalpha(static_cast<WCHAR>(c)) != 0 : u_isalpha(c) != 0;
}

bool is_letter_or_digit(UChar32 c) {
    if (c < 0x80)
        return is_ascii_letter(c) || (c >= u'0' && c <= u'9');
    return c <= 0xFFFF ? ZES_wisalnum(static_cast<WCHAR>(c)) != 0 : u_isalnum(c) != 0;
}

// The units past the first that a name may hold besides letters and digits.
bool is_name_mark(UChar32 c) {
    return c == u'_' || c == u'$' || c == u'@' || c == u'#' || c == u'.';
}

inline bool is_ascii_name_char(WCHAR c) {
    return is_ascii_letter(c) || (c >= u'0' && c <= u'9') || is_name_mark(c);
}

bool is_name_char(UChar32 c) {
    if (is_letter_or_digit(c) || is_name_mark(c))
        return true;
    return (c >= 0x0E01 && c <= 0x0E7F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E);
}

// The code point at s[i] (a surrogate pair counts as one) and its width.
UChar32 code_point_at(const WCHAR* s, size_t i, size_t* width) {
    WCHAR u = s[i];
    if (U16_IS_LEAD(u) && U16_IS_TRAIL(s[i + 1])) {
        *width = 2;
        return U16_GET_SUPPLEMENTARY(u, s[i + 1]);
    }
    *width = 1;
    return u;
}

// ---- IN-lists

// The list's elements (the text between the parentheses, split at commas).
template <typename T, typename Parse>
int gen_bind_array(const char* list, int* count, T** values, char*** names, Parse parse) {
    if (!list)
        return -1;
    int n = 1;
    for (const char* p = list; *p; ++p)
        n += *p == ',';
    T* v = static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
    char** nm = static_cast<char**>(std::calloc(static_cast<size_t>(n), sizeof(char*)));
    if (!v || !nm) {
        std::free(v);
        std::free(nm);
        return ZE_OUT_OF_SVMEM;
    }
    const char* p = list;
    for (int i = 0; i < n; ++i) {
        nm[i] = static_cast<char*>(std::malloc(BIND_NAME_BYTES));
        if (!nm[i]) {
            for (int k = 0; k < i; ++k)
                std::free(nm[k]);
            std::free(nm);
            std::free(v);
            return ZE_OUT_OF_SVMEM;
        }
        std::snprintf(nm[i], BIND_NAME_BYTES, ":s%d", i + 1);
        const char* end = std::strchr(p, ',');
        std::string element(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        v[i] = parse(element.c_str());
        p = end ? end + 1 : p + element.size();
    }
    *count = n;
    *values = v;
    *names = nm;
    return 0;
}

int parse_int(const char* s) {
    return static_cast<int>(std::strtoll(s, nullptr, 10));
}

// A decimal number truncated toward zero. Integer literals are read
// exactly: a double would lose the low digits of ids above 2^53.
int64_t parse_int64(const char* s) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s, &end, 10);
    bool exact = end != s && *end != 'e' && *end != 'E' && errno == 0;
    if (exact && *end == '.') { // a fraction: digits only, then the end
        const char* f = end + 1;
        while (*f >= '0' && *f <= '9')
            ++f;
        exact = *f != 'e' && *f != 'E';
    }
    if (exact)
        return v;
    double d = std::strtod(s, nullptr);
    if (!(d == d))
        return 0;
    if (d >= 9223372036854775807.0)
        return INT64_MAX;
    if (d <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<int64_t>(d);
}

// Finds "<column> IN (" in the where clause, skipping subqueries; the list's
// start (after the parenthesis) and end (its ")"), or false.
bool find_in_list(const WCHAR* where, const WCHAR* column, size_t* head_end, size_t* list_end) {
    std::u16string pattern(column);
    pattern += u" IN (";
    std::u16string w(where);
    size_t from = 0;
    for (;;) {
        size_t at = w.find(pattern, from);
        if (at == std::u16string::npos)
            return false;
        size_t after = at + pattern.size();
        if (after < w.size() && ZES_wisalpha(w[after])) { // a subquery
            from = at + 1;
            continue;
        }
        size_t close = w.find(u')', after);
        if (close == std::u16string::npos)
            return false;
        *head_end = after;
        *list_end = close;
        return true;
    }
}

// The list converted to 8-bit (invariant characters; others become '?').
std::string narrow(const WCHAR* s, size_t n) {
    std::string out(n, '?');
    for (size_t i = 0; i < n; ++i)
        if (s[i] < 128)
            out[i] = static_cast<char>(s[i]);
    return out;
}

// head + middle + ") " + tail (one blank of the tail's start dropped, so the
// text keeps a single blank after the parenthesis).
WCHAR* join_clause(const WCHAR* where, size_t head_end, const std::u16string& middle,
                   size_t list_end, size_t room) {
    std::u16string out(where, head_end);
    out += middle;
    const WCHAR* tail = where + list_end + 1;
    if (*tail == u' ')
        ++tail;
    out += tail;
    size_t units = out.size() + 1 > room ? out.size() + 1 : room;
    WCHAR* result = static_cast<WCHAR*>(std::malloc(units * sizeof(WCHAR)));
    if (result)
        std::memcpy(result, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
    return result;
}

int gen_in_list(const WCHAR* owner, const WCHAR* where, const WCHAR* column, int* count,
                int** values, char*** names, WCHAR** new_where) {
    *count = 0;
    *values = nullptr;
    *names = nullptr;
    *new_where = nullptr;
    if (!where || !column)
        return 0;
    size_t head_end, list_end;
    if (!find_in_list(where, column, &head_end, &list_end))
        return 0;
    std::string list = narrow(where + head_end, list_end - head_end);
    int rc = db_gen_integer_bind_array(list.c_str(), count, values, names);
    if (rc != 0)
        return rc;
    std::u16string middle;
    if (owner) {
        middle = u" select t.column_value from table (CAST (:numtab as ";
        middle += owner;
        middle += u".ZELNumTab)) t) ";
    } else {
        for (int i = 0; i < *count; ++i) {
            if (i)
                middle += u',';
            middle += std::u16string((*names)[i], (*names)[i] + std::strlen((*names)[i]));
        }
        middle += u") ";
    }
    size_t room = ZES_wstrlen(where) + 8 * static_cast<size_t>(*count) + 1;
    *new_where = join_clause(where, head_end, middle, list_end, room);
    if (!*new_where) {
        db_free_integer_bind_array(values, *names, *count);
        *names = nullptr;
        *count = 0;
        return ZE_OUT_OF_SVMEM;
    }
    return 0;
}

} // namespace dbutil_detail

// ---- Identity and release ------------------------------------------------------

int DB_dbms_get_id() {
    using namespace dbutil_detail;
    return 1;
}

int db_dbms_release_code(const WCHAR* version) {
    using namespace dbutil_detail;
    static const struct {
        const char* text;
        int compare;
        int code;
    } releases[] = {
        {"8.0.4.0.0", 5, DB_RELEASE_8_0_4}, {"8.0.5.0.0", 5, DB_RELEASE_8_0_5},
        {"8.0.6.0.0", 5, DB_RELEASE_8_0_6}, {"8.1.0.0.0", 5, DB_RELEASE_8_1_0},
        {"8.1.3.0.0", 5, DB_RELEASE_8_1_3}, {"8.1.5.0.0", 5, DB_RELEASE_8_1_5},
        {"8.1.6.0.0", 5, DB_RELEASE_8_1_6}, {"8.1.7.0.0", 5, DB_RELEASE_8_1_7},
        {"8.2.0.0.0", 3, DB_RELEASE_8_2},   {"9.0.0.0.0", 3, DB_RELEASE_9_0},
        {"9.1.0.0.0", 3, DB_RELEASE_9_1},   {"9.2.0.0.0", 3, DB_RELEASE_9_2},
        {"10.1.0.0.0", 4, DB_RELEASE_10_1}, {"10.2.0.0.0", 4, DB_RELEASE_10_2},
    };
    if (!version)
        return 0;
    for (const auto& r : releases) {
        WCHAR text[16];
        ZES_WCharsFromAChars(text, r.text, -1);
        if (ZES_wstrncmp(version, text, r.compare) == 0)
            return r.code;
    }
    return 0;
}

int DB_database_version_get(_DB_ConnectionRecord* conn, WCHAR* text) {
    using namespace dbutil_detail;
    (void)conn;
    if (text)
        ZES_WCharsFromAChars(text, "To be implemented.", -1);
    return 0;
}

int DB_initialize_new_thread() {
    using namespace dbutil_detail;
    return 0;
}

// ---- Checks ------------------------------------------------------------------------

int DB_check_identifier(_DB_ConnectionRecord* conn, const WCHAR* name) {
    using namespace dbutil_detail;
    (void)conn;
    if (!name || !name[0])
        return 0;
    size_t width;
    UChar32 first = code_point_at(name, 0, &width);
    if (first != u'_' && !is_letter(first))
        return ZE_INVALID_IDENTIFIER;
    for (size_t i = width; name[i]; i += width) {
        if (name[i] < 0x80) {
            width = 1;
            if (!is_ascii_name_char(name[i]))
                return ZE_INVALID_IDENTIFIER;
        } else if (!is_name_char(code_point_at(name, i, &width))) {
            return ZE_INVALID_IDENTIFIER;
        }
    }
    return 0;
}

int db_compare_wnames(_DB_ConnectionRecord* conn, const WCHAR* a, const WCHAR* b) {
    using namespace dbutil_detail;
    if (!a || !b)
        return a == b ? 0 : 1;
    return DB_dbms_is_case_sensitive(conn) ? ZES_wstrcmp(a, b) : ZES_wstrcasecmp(a, b);
}

// ---- IN-lists ------------------------------------------------------------------------

int db_gen_integer_bind_array(const char* list, int* count, int** values, char*** names) {
    using namespace dbutil_detail;
    return gen_bind_array<int>(list, count, values, names, parse_int);
}

int db_gen_int64_bind_array(const char* list, int* count, int64_t** values, char*** names) {
    using namespace dbutil_detail;
    return gen_bind_array<int64_t>(list, count, values, names, parse_int64);
}

void db_free_integer_bind_array(int** values, char** names, int count) {
    using namespace dbutil_detail;
    if (values) {
        std::free(*values);
        *values = nullptr;
    }
    if (names) {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }
}

void db_free_int64_bind_array(int64_t* values, char** names, int count) {
    using namespace dbutil_detail;
    std::free(values);
    if (names) {
        for (int i = 0; i < count; ++i)
            std::free(names[i]);
        std::free(names);
    }
}

int db_gen_bind_string(const WCHAR* where, const WCHAR* column, int* count, int** values,
                       char*** names, WCHAR** new_where) {
    using namespace dbutil_detail;
    return gen_in_list(nullptr, where, column, count, values, names, new_where);
}

int db_gen_multiset_bind_string_owner(const WCHAR* owner, const WCHAR* where, const WCHAR* column,
                                      int* count, int** values, char*** names, WCHAR** new_where) {
    using namespace dbutil_detail;
    static const WCHAR none[] = {0};
    return gen_in_list(owner ? owner : none, where, column, count, values, names, new_where);
}

// ---- Numbers -------------------------------------------------------------------------

void db_varnum_from_magnitude(uint64_t magnitude, int negative, uint8_t* out) {
    using namespace dbutil_detail;
    std::memset(out, 0, 22);
    if (magnitude == 0) {
        out[0] = 1;
        out[1] = 0x80;
        return;
    }
    int digits[10];
    int n = 0;
    for (uint64_t m = magnitude; m > 0; m /= 100)
        digits[n++] = static_cast<int>(m % 100); // least significant first
    int last = 0;                                // trailing zero digits are dropped
    while (digits[last] == 0)
        ++last;
    size_t len = 1;
    out[1] = static_cast<uint8_t>(negative ? 0x3F - n : 0xC0 + n);
    for (int i = n - 1; i >= last; --i)
        out[++len] = static_cast<uint8_t>(negative ? 101 - digits[i] : digits[i] + 1);
    if (negative)
        out[++len] = 102;
    out[0] = static_cast<uint8_t>(len);
}

int db_int64_to_varnumber(int64_t value, uint8_t* out) {
    using namespace dbutil_detail;
    if (value < 0)
        db_varnum_from_magnitude(0 - static_cast<uint64_t>(value), 1, out);
    else
        db_varnum_from_magnitude(static_cast<uint64_t>(value), 0, out);
    return 1;
}

int db_varnumber_to_int64(const uint8_t* varnum, int64_t* value) {
    using namespace dbutil_detail;
    if (!varnum || !value)
        return 0;
    int len = varnum[0];
    if (len < 1 || len > 21)
        return 0;
    uint8_t exp = varnum[1];
    if (exp == 0x80) {
        *value = 0;
        return 1;
    }
    bool negative = (exp & 0x80) == 0;
    int e = negative ? 0x3F - exp : exp - 0xC0; // base-100 digits before the point
    if (e <= 0) {
        *value = 0;
        return 1;
    }
    if (e > 10)
        return 0;
    unsigned __int128 mag = 0;
    for (int k = 0; k < e; ++k) {
        int d = 0;
        int at = 2 + k;
        if (at <= len && !(negative && varnum[at] == 102)) {
            d = negative ? 101 - varnum[at] : varnum[at] - 1;
            if (d < 0 || d > 99)
                return 0;
        } else {
            // Past the last digit (or the terminator): zeros.
            for (; k < e; ++k)
                mag *= 100;
            break;
        }
        mag = mag * 100 + static_cast<unsigned>(d);
    }
    if (negative) {
        if (mag > static_cast<unsigned __int128>(INT64_MAX) + 1)
            return 0;
        *value = static_cast<int64_t>(0 - static_cast<uint64_t>(mag));
    } else {
        if (mag > static_cast<unsigned __int128>(INT64_MAX))
            return 0;
        *value = static_cast<int64_t>(mag);
    }
    return 1;
}

// ---- Connection record flags --------------------------------------------------------

void db_layer_buffer_set_alloc_flag(_DB_ConnectionRecord* conn, int flag) {
    using namespace dbutil_detail;
    conn->layer_buffer_allocated = flag;
}
int db_layer_buffer_is_allocated(_DB_ConnectionRecord* conn) {
    using namespace dbutil_detail;
    return conn->layer_buffer_allocated;
}
void db_layer_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int flag) {
    using namespace dbutil_detail;
    conn->layer_coordref_allocated = flag;
}
int db_layer_coordref_is_allocated(_DB_ConnectionRecord* conn) {
    using namespace dbutil_detail;
    return conn->layer_coordref_allocated;
}
void db_layer_sec_coordref_set_alloc_flag(_DB_ConnectionRecord* conn, int flag) {
    using namespace dbutil_detail;
    conn->layer_sec_coordref_allocated = flag;
}
int db_layer_sec_coordref_is_allocated(_DB_ConnectionRecord* conn) {
    using namespace dbutil_detail;
    return conn->layer_sec_coordref_allocated;
}
void db_access_query_set_init_flag(_DB_ConnectionRecord* conn, int flag) {
    using namespace dbutil_detail;
    conn->access_query_initialized = flag;
}
int db_access_query_is_initialized(_DB_ConnectionRecord* conn) {
    using namespace dbutil_detail;
    return conn->access_query_initialized;
}

// ---- Release and privileges ----------------------------------------------------------

namespace dbutil_detail {

enum { RELEASE_BUFFER_BYTES = 64, ZE_PRIVILEGES = -25 };

// The privileges of an installation and of an upgrade.
const char install_privileges[] =
    "('CREATE SESSION','CREATE TABLE','CREATE PROCEDURE','CREATE SEQUENCE','CREATE TRIGGER',"
    "'CREATE TYPE','UNLIMITED TABLESPACE','CREATE INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC "
    "SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR')";
const char upgrade_privileges[] =
    "('SELECT ANY TABLE','CREATE ANY SEQUENCE','SELECT ANY SEQUENCE','DROP ANY SEQUENCE','DROP "
    "ANY TABLE','CREATE ANY VIEW','DROP ANY VIEW','CREATE ANY TRIGGER','CREATE ANY "
    "PROCEDURE','EXECUTE ANY PROCEDURE','ALTER ANY TABLE','DROP ANY INDEX','ALTER ANY "
    "INDEX','CREATE ANY INDEX','ANALYZE ANY','CREATE TYPE','DROP ANY PROCEDURE','CREATE "
    "INDEXTYPE','CREATE LIBRARY','CREATE PUBLIC SYNONYM','DROP PUBLIC SYNONYM','CREATE OPERATOR')";

ZE_ERRLOG* log_of(_DB_ConnectionRecord* conn) {
    return conn ? conn->error_log : nullptr;
}

// Frees the descriptor when the scope ends.
struct SdaScope {
    DB_SDA_DEF sda;
    explicit SdaScope(_DB_ConnectionRecord* conn, int binds, int defines) {
        db_sda_init(conn, &sda);
        sda.nbnd_cols = binds;
        sda.ndfn_cols = defines;
    }
    ~SdaScope() { db_sda_free(&sda); }
    SdaScope(const SdaScope&) = delete;
    SdaScope& operator=(const SdaScope&) = delete;
};

} // namespace dbutil_detail

int db_get_dbms_release(_DB_ConnectionRecord* conn, int* release) {
    using namespace dbutil_detail;
    static const char sql[] =
        "BEGIN /* VelZEL plsql */ dbms_utility.db_version (:version,:compatibility); END;";
    SdaScope s(conn, 2, 0);
    WCHAR text[sizeof sql];
    ZES_WCharsFromAChars(text, sql, -1);
    WCHAR version[RELEASE_BUFFER_BYTES / 2 + 1] = {};
    WCHAR compatibility[RELEASE_BUFFER_BYTES / 2 + 1] = {};
    uint16_t version_len = 0, compatibility_len = 0;
    int rc = db_sda_prepare_stmt(&s.sda, text);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, ":version", version, RELEASE_BUFFER_BYTES, 1, nullptr,
                                 &version_len);
    if (rc == 0)
        rc = db_sda_bind_by_name(&s.sda, ":compatibility", compatibility, RELEASE_BUFFER_BYTES, 1,
                                 nullptr, &compatibility_len);
    if (rc == 0)
        rc = db_sda_execute_stmt(&s.sda, 1, DB_EXEC_DEFAULT);
    if (rc == 1403) {
        ZES_print_zelerr(log_of(conn), 0,
                         "db_get_dbms_release:: Cannot determine DBMS release using "
                         "SDO_ADMIN.sdo_version function.\n");
        return ZE_DBMS_ERROR;
    }
    if (rc == ZE_OUT_OF_SVMEM)
        return rc;
    if (rc != 0) {
        if (rc > 0) // a bind's failure; a failed execute is recorded already
            dberr(conn, db_sda_oci_error(&s.sda));
        return ZE_DBMS_ERROR;
    }
    size_t units =
        version_len / 2 < RELEASE_BUFFER_BYTES / 2 ? version_len / 2 : RELEASE_BUFFER_BYTES / 2;
    version[units] = 0;
    int code = db_dbms_release_code(version);
    if (code == 0) {
        ZES_print_zelerr(log_of(conn), 0,
                         "db_get_dbms_release:: Invalid Release (%U) Cannot determine DBMS "
                         "release using SDO_ADMIN.sdo_version function.\n",
                         version);
        return ZE_DBMS_ERROR;
    }
    if (release)
        *release = code;
    return 0;
}

int DB_check_special_privileges(_DB_ConnectionRecord* conn, int upgrade) {
    using namespace dbutil_detail;
    db_clear_zel_error(conn);
    const char* list = upgrade ? upgrade_privileges : install_privileges;
    std::string sql = "SELECT DISTINCT COUNT (*)FROM   (SELECT privilege FROM   user_sys_privs "
                      "WHERE  privilege IN ";
    sql += list;
    sql += "UNION SELECT privilege FROM   role_sys_privs WHERE  privilege IN ";
    sql += list;
    sql += ")";
    std::u16string text(sql.begin(), sql.end());
    SdaScope s(conn, 0, 1);
    int32_t count = 0;
    int16_t ind = 0;
    int rc = db_sda_prepare_stmt(&s.sda, text.c_str());
    if (rc == 0)
        rc = db_sda_define_by_pos(&s.sda, 1, &count, sizeof count, 3, &ind, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_execute_and_fetch(&s.sda, 1);
    if (rc == 24347)
        rc = 0;
    if (rc == ZE_OUT_OF_SVMEM)
        return rc;
    if (rc != 0 && rc != 1403) {
        if (rc > 0)
            dberr(conn, db_sda_oci_error(&s.sda));
        return ZE_DBMS_ERROR;
    }
    if (rc == 1403 || ind == -1)
        count = 0;
    return count == (upgrade ? 22 : 12) ? 0 : ZE_PRIVILEGES;
}

// ---- The stream's number-table collection ----------------------------------------------

int db_gen_multiset_bind_string(_DB_StreamRecord* stream, const WCHAR* where, const WCHAR* column,
                                int* count, int** values, char*** names, WCHAR** new_where) {
    const WCHAR* owner = stream && stream->conn ? stream->conn->instance_owner : nullptr;
    return db_gen_multiset_bind_string_owner(owner, where, column, count, values, names, new_where);
}

int db_sda_array_bind_multiset(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int count,
                               const int* values) {
    if (!stream || !stream->conn || !sda)
        return ZE_INVALID_PARAM_VALUE;
    _DB_ConnectionRecord* conn = stream->conn;
    if (!conn->numtab_tdo) {
        std::u16string name(conn->instance_owner);
        if (!name.empty())
            name += u'.';
        name += u"ZELNumTab";
        OCIType* tdo = nullptr;
        int rc = db_oci_get_tdo(conn, name.c_str(), &tdo);
        if (rc != 0)
            return rc;
        conn->numtab_tdo = tdo;
    }
    int rc = 0;
    if (stream->multiset)
        rc = db_oci_trim_elements(conn, static_cast<OCIColl*>(stream->multiset));
    else
        rc = db_oci_new_object(conn, conn->numtab_tdo, OCI_TYPECODE_VARRAY, &stream->multiset);
    if (rc != 0)
        return rc;
    OCIColl* coll = static_cast<OCIColl*>(stream->multiset);
    for (int i = 0; i < count; ++i) {
        OCINumber n;
        rc = db_oci_NUMBER_from_int(conn, values[i], OCI_NUMBER_UNSIGNED, &n);
        if (rc == 0)
            rc = db_oci_append_column_to_type(conn, &n, coll);
        if (rc != 0)
            return rc;
    }
    stream->multiset_ind = OCI_IND_NOTNULL;
    void* ind = &stream->multiset_ind;
    return db_sda_bind_object_by_name(sda, ":numtab", conn->numtab_tdo, &stream->multiset, 108,
                                      &ind);
}

void db_oci_free_multiset(_DB_StreamRecord* stream) {
    if (!stream || !stream->multiset)
        return;
    db_oci_free_object(stream->conn, stream->multiset);
    stream->multiset = nullptr;
}

int DB_stream_set_invalidshape_mode(_DB_StreamRecord* stream, LONG mode) {
    if (stream)
        stream->invalidshape_mode = mode;
    return 0;
}

// ---- VLB timestamps ------------------------------------------------------------------

namespace dbutil_detail {

enum { VLB_ROWS = 100, VLB_NAME_BYTES = 2 * DB_VLB_TABLE_NAME_UNITS };

// The fetch buffer of the single lookup: the name, the count, the name's
// length and the count's indicator (328 bytes).
struct VlbOne {
    WCHAR name[DB_VLB_TABLE_NAME_UNITS];
    int32_t count;
    uint16_t name_len;
    int16_t count_ind;
};
static_assert(sizeof(VlbOne) == 328, "the single lookup's buffer");

// The fetch buffer of the list: 100 names, then 100 counts, their lengths
// and indicators (32800 bytes).
struct VlbBlock {
    WCHAR names[VLB_ROWS][DB_VLB_TABLE_NAME_UNITS];
    int32_t counts[VLB_ROWS];
    uint16_t name_lens[VLB_ROWS];
    int16_t count_inds[VLB_ROWS];
};
static_assert(sizeof(VlbBlock) == 32800, "the list's buffer");

// Prepares a fixed slot's statement on first use (or after the cache
// closed it): 0, -12 or -51 (recorded).
int vlb_prepare(_DB_ConnectionRecord* conn, CachedStatementSlot* slot, const char* format,
                size_t buffer_bytes, int binds, int defines) {
    if (!slot->bind_buffer) {
        slot->bind_buffer = std::calloc(1, buffer_bytes);
        if (!slot->bind_buffer)
            return ZE_OUT_OF_SVMEM;
    }
    std::u16string sql;
    {
        WCHAR text[512];
        if (ZES_wsprintf(text, sizeof text / sizeof text[0], format, conn->instance_owner) < 0)
            return ZE_DBMS_ERROR;
        sql = text;
    }
    db_sda_init(conn, &slot->sda);
    slot->sda.nbnd_cols = binds;
    slot->sda.ndfn_cols = defines;
    int rc = db_sda_prepare_stmt(&slot->sda, sql.c_str());
    if (rc != 0) {
        db_sda_free(&slot->sda);
        return rc;
    }
    if (conn->trace)
        slot->sda.sql_text = ZES_wstrdup(sql.c_str());
    slot->in_use = 1;
    slot->hits = 0;
    ++conn->cache.cursors_used;
    return 0;
}

void vlb_trace_select(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* trace = static_cast<DB_SessionTrace*>(conn->trace);
    if (trace && trace->mode == 2)
        trace->last_stmt_type = DB_STMT_SELECT;
}

} // namespace dbutil_detail

int DB_vlbtable_get_timestamp(_DB_ConnectionRecord* conn, WCHAR* table, uint32_t* count) {
    using namespace dbutil_detail;
    if (!conn || !table || !count)
        return ZE_INVALID_PARAM_VALUE;
    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_VLB_TLM_BY_NAME];
    if (!slot->in_use) {
        int rc = vlb_prepare(conn, slot,
                             "SELECT /* OVIN VLM_5 */ last_modified_count FROM "
                             "%U.VLB_tables_last_modified WHERE table_name = :vlb_table_name",
                             sizeof(VlbOne), 1, 1);
        if (rc != 0)
            return rc;
    } else {
        vlb_trace_select(conn);
    }
    ++slot->hits;
    VlbOne* buf = static_cast<VlbOne*>(slot->bind_buffer);
    size_t units = ZES_wstrlen(table);
    UPPERCASE(conn, table, static_cast<int>(units + 1));
    units = ZES_wstrlen(table);
    if (units >= DB_VLB_TABLE_NAME_UNITS)
        units = DB_VLB_TABLE_NAME_UNITS - 1;
    std::memset(buf->name, 0, sizeof buf->name);
    std::memcpy(buf->name, table, units * sizeof(WCHAR));
    buf->name_len = static_cast<uint16_t>(units * sizeof(WCHAR));
    buf->count = 0;
    buf->count_ind = 0;
    DB_SDA_DEF* sda = &slot->sda;
    int rc = db_sda_bind_by_name(sda, ":vlb_table_name", buf->name, VLB_NAME_BYTES, 1, nullptr,
                                 &buf->name_len);
    if (rc == 0)
        rc = db_sda_define_by_pos(sda, 1, &buf->count, sizeof buf->count, 3, &buf->count_ind,
                                  nullptr, nullptr);
    if (rc == 0)
        db_sda_execute_and_fetch(sda, 1);
    int status = rc > 0 ? rc : sda->status;
    if (rc == 0 && status == 0) {
        *count = buf->count_ind == -1 ? 0 : static_cast<uint32_t>(buf->count);
        db_cache_check_max_cursors(conn, slot);
        return 0;
    }
    if (status == 942 || status == 1403)
        return ZE_TABLE_NOEXIST;
    ZES_print_zelerr(conn->error_log, 0, "Error in DB_vlbtable_get_timestamp(), SQL: %U\n",
                     sda->sql_text ? sda->sql_text : u"");
    dberr(conn, db_sda_oci_error(sda));
    return ZE_DBMS_ERROR;
}

int DB_vlbtable_get_timestamp_list(_DB_ConnectionRecord* conn, DB_VLB_TIMESTAMP** list,
                                   int* count) {
    using namespace dbutil_detail;
    if (!conn || !list || !count)
        return ZE_INVALID_PARAM_VALUE;
    CachedStatementSlot* slot = &conn->cache.fixed[DB_CUR_VLB_TLM_LIST];
    if (!slot->in_use) {
        int rc = vlb_prepare(conn, slot,
                             "SELECT table_name, last_modified_count FROM "
                             "%U.VLB_tables_last_modified ",
                             sizeof(VlbBlock), 0, 2);
        if (rc != 0)
            return rc;
    } else {
        vlb_trace_select(conn);
    }
    ++slot->hits;
    VlbBlock* buf = static_cast<VlbBlock*>(slot->bind_buffer);
    DB_SDA_DEF* sda = &slot->sda;
    int rc = db_sda_define_array_by_pos(sda, 1, buf->names, VLB_NAME_BYTES, 1, nullptr,
                                        buf->name_lens, VLB_NAME_BYTES, nullptr);
    if (rc == 0)
        rc = db_sda_define_array_by_pos(sda, 2, buf->counts, sizeof(int32_t), 3, buf->count_inds,
                                        nullptr, sizeof(int32_t), nullptr);
    if (rc == 0)
        db_sda_execute_and_fetch(sda, VLB_ROWS);
    int total = 0;
    int status = rc > 0 ? rc : sda->status;
    for (;;) {
        if (status == 942)
            return ZE_TABLE_NOEXIST;
        if (status != 0 && status != 1403)
            break;
        int rows = sda->rpc - total;
        if (rows > 0) {
            DB_VLB_TIMESTAMP* grown = static_cast<DB_VLB_TIMESTAMP*>(
                std::realloc(*list, static_cast<size_t>(total + rows) * sizeof(DB_VLB_TIMESTAMP)));
            if (!grown)
                return ZE_OUT_OF_SVMEM;
            *list = grown;
            for (int i = 0; i < rows; ++i) {
                DB_VLB_TIMESTAMP& e = (*list)[total + i];
                size_t units = buf->name_lens[i] / 2;
                if (units >= DB_VLB_TABLE_NAME_UNITS)
                    units = DB_VLB_TABLE_NAME_UNITS - 1;
                std::memcpy(e.table_name, buf->names[i], units * sizeof(WCHAR));
                e.table_name[units] = 0;
                e.last_modified_count = buf->count_inds[i] == -1 ? 0 : buf->counts[i];
            }
            total += rows;
        }
        if (status == 1403) {
            *count = total;
            db_cache_check_max_cursors(conn, slot);
            return 0;
        }
        db_sda_fetch(sda, VLB_ROWS);
        status = sda->status;
    }
    ZES_print_zelerr(conn->error_log, 0, "Error in DB_vlbtable_get_timestamp_list(), SQL: %U\n",
                     sda->sql_text ? sda->sql_text : u"");
    dberr(conn, db_sda_oci_error(sda));
    return ZE_DBMS_ERROR;
}

// ---- Stream and connection accessors ---------------------------------------------------

void db_stream_misc_cursors_init(_DB_StreamRecord* stream) {
    if (!stream)
        return;
    stream->misc_open = 0;
    stream->misc_buffer = nullptr;
}

int db_stream_misc_cursors_free(_DB_StreamRecord* stream) {
    if (!stream || !stream->misc_open)
        return 0;
    stream->misc_open = 0;
    std::free(stream->misc_buffer);
    stream->misc_buffer = nullptr;
    return db_sda_free(&stream->misc_sda);
}

int S_fetch_and_discard_blobs(_DB_StreamRecord* stream) {
    if (!stream)
        return ZE_INVALID_POINTER;
    enum { kScratchBytes = 60000 };
    void* scratch = std::malloc(kScratchBytes);
    if (!scratch)
        return ZE_OUT_OF_SVMEM;
    int first_failure = 0;
    for (int32_t i = 0; i < stream->blob_count && stream->blobs; ++i) {
        DB_StreamBlob& blob = stream->blobs[i];
        DB_SDA_DEF* sda = blob.sda ? blob.sda : &stream->sda;
        if (blob.type != oradrv::ext::LBI || sda->status != 99)
            continue;
        int rc = 99;
        while (rc == 99) {
            uint32_t length = kScratchBytes;
            int16_t indicator = 0;
            uint16_t rcode = 0;
            rc =
                db_sda_set_piecewise_info(sda, scratch, kScratchBytes, &indicator, &length, &rcode);
            if (rc == 0)
                rc = db_sda_fetch(sda, 1);
        }
        blob.piece_state = rc;
        if (rc != 0 && first_failure == 0)
            first_failure = rc;
    }
    std::free(scratch);
    return first_failure;
}

int db_registration_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name,
                                ZE_REGINFO* registration) {
    typedef int (*Lookup)(void* server_ctx, const WCHAR* name, ZE_REGINFO* registration);
    if (!conn || !conn->server_link.CB_registration_get_by_name)
        return ZE_FAILURE;
    Lookup lookup = reinterpret_cast<Lookup>(conn->server_link.CB_registration_get_by_name);
    return lookup(conn->server_link.server_ctx, name, registration);
}

int db_registration_find_by_name(_DB_ConnectionRecord* conn, const WCHAR* name,
                                 ZE_REGINFO* registration) {
    int rc = db_registration_get_by_name(conn, name, registration);
    if (rc == ZE_FAILURE || rc == ZE_INVALID_PARAM_VALUE)
        rc = DBS_registration_get_by_name(conn, name, registration);
    return rc;
}

int db_registration_find_by_id(_DB_ConnectionRecord* conn, int32_t id, ZE_REGINFO* registration) {
    typedef int (*Lookup)(void* server_ctx, LONG id, ZE_REGINFO* registration);
    int rc = ZE_FAILURE;
    if (conn != nullptr && conn->server_link.CB_registration_get_by_id) {
        Lookup lookup = reinterpret_cast<Lookup>(conn->server_link.CB_registration_get_by_id);
        rc = lookup(conn->server_link.server_ctx, id, registration);
    }
    if (rc == ZE_FAILURE || rc == ZE_INVALID_PARAM_VALUE)
        rc = DBS_registration_get_by_id(conn, id, registration);
    return rc;
}

// ---- The client's query description ----------------------------------------------------

namespace dbutil_detail {

enum { ZE_NO_QUERYINFO = -259, ZE_NO_KEYSET_TABLE = -442 };

// A copy of a present, non-empty text (null otherwise); false without memory.
bool copy_text(const WCHAR* text, WCHAR** out) {
    *out = nullptr;
    if (!text || !text[0])
        return true;
    *out = ZES_wstrdup(text);
    return *out != nullptr;
}

// count texts into a new array of slots of `units` (cut to fit); absent
// texts stay empty.
bool copy_texts(WCHAR* const* texts, LONG count, int units, WCHAR*** out) {
    *out = nullptr;
    if (count <= 0)
        return true;
    if (ZES_allocate_wstring_array(out, count, units) != 0)
        return false;
    for (LONG i = 0; i < count; ++i) {
        (*out)[i][0] = 0;
        if (texts && texts[i]) {
            ZES_wstrncpy((*out)[i], texts[i], units - 1);
            (*out)[i][units - 1] = 0;
        }
    }
    return true;
}

int copy_queryinfo(_DB_StreamRecord* stream, const _ZE_QueryInfo* info, _ZE_QueryInfo* q) {
    const ZE_SQL_CONSTRUCTW* c = info->construct;
    LONG tables = c ? c->num_tables : 0;
    if (ZES_construct_alloc(tables, &q->construct) != 0)
        return ZE_OUT_OF_SVMEM;
    for (LONG i = 0; i < tables; ++i) {
        q->construct->tables[i][0] = 0;
        if (c->tables && c->tables[i]) {
            ZES_wstrncpy(q->construct->tables[i], c->tables[i], ZE_QUERYINFO_TABLE_UNITS - 1);
            q->construct->tables[i][ZE_QUERYINFO_TABLE_UNITS - 1] = 0;
        }
    }
    if (!copy_texts(info->columns, info->num_columns, ZE_QUERYINFO_COLUMN_UNITS, &q->columns))
        return ZE_OUT_OF_SVMEM;
    q->num_columns = info->num_columns > 0 ? info->num_columns : 0;
    q->query_type = info->query_type;
    if (!copy_text(c ? c->where : nullptr, &q->construct->where) ||
        !copy_text(info->logfile, &q->logfile) || !copy_text(info->by_clause, &q->by_clause))
        return ZE_OUT_OF_SVMEM;
    if (q->by_clause)
        UPPERCASE(stream->conn, q->by_clause, static_cast<int>(ZES_wstrlen(q->by_clause) + 1));
    if (info->num_hints > 0 && info->hints && info->hints[0]) {
        if (!copy_texts(info->hints, info->num_hints, ZE_QUERYINFO_HINT_UNITS, &q->hints))
            return ZE_OUT_OF_SVMEM;
        q->num_hints = info->num_hints;
    }
    q->entity_type = info->entity_type;
    return 0;
}

} // namespace dbutil_detail

void db_free_queryinfo(_DB_StreamRecord* stream) {
    if (!stream || !stream->queryinfo)
        return;
    ZES_queryinfo_clear(stream->queryinfo);
    ZES_free(stream->queryinfo);
    stream->queryinfo = nullptr;
    stream->num_tables = 0;
    stream->tables = nullptr;
    stream->where = nullptr;
}

int db_set_queryinfo(_DB_StreamRecord* stream, const _ZE_QueryInfo* info) {
    using namespace dbutil_detail;
    if (!info)
        return ZE_NO_QUERYINFO;
    if (!stream)
        return ZE_INVALID_PARAM_VALUE;
    db_free_queryinfo(stream);
    _ZE_QueryInfo* q = static_cast<_ZE_QueryInfo*>(ZES_calloc(1, sizeof(_ZE_QueryInfo)));
    if (!q)
        return ZE_OUT_OF_SVMEM;
    ZES_initialize_queryinfo(q);
    stream->queryinfo = q;
    int rc = copy_queryinfo(stream, info, q);
    if (rc != 0) {
        db_free_queryinfo(stream);
        return rc;
    }
    stream->num_tables = q->construct->num_tables;
    stream->tables = q->construct->tables;
    stream->where = q->construct->where;
    if (info->keyset) {
        if (!stream->conn || !stream->conn->keyset_table)
            return ZE_NO_KEYSET_TABLE;
        stream->keyset = info->keyset;
        stream->keyset_id = info->keyset->keyset_id;
        stream->keyset_state = -1;
    } else {
        stream->keyset = nullptr;
        stream->keyset_id = -1;
        stream->keyset_state = -1;
    }
    return 0;
}

// ---- The query plan ----------------------------------------------------------------------

namespace dbutil_detail {

enum : uint32_t {
    STORAGE_ST_GEOMETRY = 0x4000000,
    STORAGE_SDO_GEOMETRY = 0x8000000,
    STORAGE_SDO_LIKE = 0x800000,
    STORAGE_SPATIAL_TYPES = 0xC800000,
    NOT_POINTS_ONLY = 0x86D001D, // any of these: not a layer of single points
};

} // namespace dbutil_detail

int db_set_query_plan(_DB_StreamRecord* stream) {
    using namespace dbutil_detail;
    const LONG type = stream->queryinfo ? stream->queryinfo->query_type : 0;
    int plan = type > 0 ? type : ZE_QUERYTYPE_JSFA;
    // The storage and shape-kind bits are in the layer's eflags (its
    // layer_flags word holds the LAYER_MASK bits).
    const uint32_t flags = stream->layer ? stream->layer->eflags : 0;
    if (stream->spatial_constraints > 0) {
        plan = stream->joins_feature_table || !stream->attribute_constraint ? ZE_QUERYTYPE_JSF
                                                                            : ZE_QUERYTYPE_JSFA;
        if (stream->layer && !(flags & STORAGE_SPATIAL_TYPES) && !stream->union_select &&
            !(flags & NOT_POINTS_ONLY)) {
            plan = stream->attribute_constraint ? DB_PLAN_POINTS_JSFA : DB_PLAN_POINTS_JSF;
            stream->feature_buffer_rows = 0;
            stream->feature_buffer_next = 0;
        }
    } else if (flags & STORAGE_ST_GEOMETRY) {
        if (stream->shape_position >= 0)
            plan = ZE_QUERYTYPE_JFA;
        else if (!stream->selects_spatial_column)
            plan = ZE_QUERYTYPE_V3;
    } else {
        plan = stream->selects_spatial_column && !stream->joins_feature_table &&
                       !(flags & STORAGE_SDO_GEOMETRY) && !(flags & STORAGE_SDO_LIKE)
                   ? ZE_QUERYTYPE_JFA
                   : ZE_QUERYTYPE_V3;
    }
    stream->query_plan = plan;
    return plan;
}

WCHAR* db_stream_get_username(_DB_StreamRecord* stream) {
    return stream ? stream->user_name : nullptr;
}

void db_stream_set_layer(_DB_StreamRecord* stream, _ZE_LayerRecord* layer) {
    if (stream)
        stream->layer = layer;
}

_ZE_LayerRecord* db_stream_get_layer(_DB_StreamRecord* stream) {
    return stream ? stream->layer : nullptr;
}
