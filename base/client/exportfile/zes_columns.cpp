// Column lookups, column-name arrays, large-object frees, SQL keywords and
// derived column names, the text line of a column definition, the longest
// string column per database product and the access check of an
// export-file operation.
#include <strings.h>

#include <cctype>
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zellist.h"
#include "zelschemaapi.h"
#include "zelwstr.h"
#include "zescolumns.h"
#include "zlxcodes.h"

const char* const SQLKeywords[SQLCount] = {
    "ALL",      "AND",      "ANY",       "AS",      "ASC",       "AUTHORIZATION", "AVG",
    "BEGIN",    "BETWEEN",  "BY",        "CHAR",    "CHARACTER", "CHECK",         "CLOSE",
    "COBOL",    "COMMIT",   "CONTINUE",  "COUNT",   "CREATE",    "CURRENT",       "CURSOR",
    "DEC",      "DECIMAL",  "DECLARE",   "DELETE",  "DESC",      "DISTINCT",      "DOUBLE",
    "END",      "ESCAPE",   "EXEC",      "EXIST",   "FETCH",     "FLOAT",         "FOR",
    "FORTRAN",  "FOUND",    "FROM",      "GO",      "GOTO",      "GRANT",         "GROUP",
    "HAVING",   "IN",       "INDICATOR", "INSERT",  "INT",       "INTEGER",       "INTO",
    "IS",       "LANGUAGE", "LEVEL",     "LIKE",    "MAX",       "MIN",           "MODULE",
    "NOT",      "NULL",     "NUMERIC",   "OF",      "ON",        "OPEN",          "OPTION",
    "OR",       "ORDER",    "PASCAL",    "PLI",     "PRECISION", "PRIVILEGES",    "PROCEDURE",
    "PUBLIC",   "REAL",     "ROLLBACK",  "SCHEMA",  "SECTION",   "SELECT",        "SET",
    "SMALLINT", "SOME",     "SQL",       "SQLCODE", "SQLERROR",  "SUM",           "TABLE",
    "TO",       "UNION",    "UNIQUE",    "UPDATE",  "USER",      "VALUES",        "VIEW",
    "WHENEVER", "WHERE",    "WITH",      "WORK",
};

namespace {

// Case-blind comparison of two UTF-16 names (ASCII letters folded).
bool zcEqualW(const WCHAR* a, const WCHAR* b, bool exact) {
    for (;; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (!exact) {
            if (x >= 'a' && x <= 'z')
                x = static_cast<WCHAR>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z')
                y = static_cast<WCHAR>(y - 'a' + 'A');
        }
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// A definition's name, terminated within its slot.
const WCHAR* zcNameW(const ZE_COLUMN_DEFW& d, WCHAR (&copy)[ZE_MAX_COLUMN_LEN + 1]) {
    std::memcpy(copy, d.column_name, sizeof d.column_name);
    copy[ZE_MAX_COLUMN_LEN] = 0;
    return copy;
}

template <class Def, class Name>
int zcColdefsId(const Name* name, SHORT count, const Def* defs, bool exact) {
    if (name == nullptr || name[0] == 0 || count <= 0 || defs == nullptr)
        return -1;
    for (SHORT i = 0; i < count; ++i) {
        if constexpr (sizeof(Name) == 1) {
            char copy[ZE_MAX_COLUMN_LEN + 1];
            std::memcpy(copy, defs[i].column_name, ZE_MAX_COLUMN_LEN);
            copy[ZE_MAX_COLUMN_LEN] = '\0';
            if (strcasecmp(copy, name) == 0)
                return i;
        } else {
            WCHAR copy[ZE_MAX_COLUMN_LEN + 1];
            if (zcEqualW(zcNameW(defs[i], copy), name, exact))
                return i;
        }
    }
    return -1;
}

// One UTF-16 text as UTF-8 into out (at most size - 1 bytes).
void zcUtf8(const WCHAR* in, size_t units, char* out, size_t size) {
    size_t o = 0;
    for (size_t i = 0; i < units && in[i] != 0; ++i) {
        uint32_t c = in[i];
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < units && in[i + 1] >= 0xdc00 &&
            in[i + 1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (in[i + 1] - 0xdc00);
            ++i;
        }
        char b[4];
        size_t n = 0;
        if (c < 0x80) {
            b[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            b[n++] = static_cast<char>(0xc0 | (c >> 6));
            b[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            b[n++] = static_cast<char>(0xe0 | (c >> 12));
            b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            b[n++] = static_cast<char>(0x80 | (c & 0x3f));
        } else {
            b[n++] = static_cast<char>(0xf0 | (c >> 18));
            b[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            b[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            b[n++] = static_cast<char>(0x80 | (c & 0x3f));
        }
        if (o + n >= size)
            break;
        std::memcpy(out + o, b, n);
        o += n;
    }
    out[o] = '\0';
}

template <class T> int zcAllocNames(int count, int length, T*** names) {
    if (names == nullptr)
        return ZLX_E_POINTER;
    if (count <= 0 || length <= 0)
        return ZLX_E_PARAM;
    ZES_free(*names);
    *names = nullptr;
    size_t slot = (static_cast<size_t>(length) & ~static_cast<size_t>(3)) + 4;
    size_t n = static_cast<size_t>(count);
    auto* block = static_cast<unsigned char*>(ZES_malloc(n * sizeof(T*) + n * slot * sizeof(T)));
    if (block == nullptr)
        return ZLX_E_NOMEM;
    T** list = reinterpret_cast<T**>(block);
    T* slots = reinterpret_cast<T*>(block + n * sizeof(T*));
    for (size_t i = 0; i < n; ++i) {
        list[i] = slots + i * slot;
        list[i][0] = 0;
    }
    *names = list;
    return 0;
}

} // namespace

int ZES_get_spatial_column(char* name_out, SHORT count, const ZE_COLUMN_DEF* defs) {
    if (name_out == nullptr || defs == nullptr)
        return ZLX_E_POINTER;
    for (SHORT i = 0; i < count; ++i)
        if (defs[i].zel_type == ZE_SHAPE_TYPE) {
            std::memcpy(name_out, defs[i].column_name, ZE_MAX_COLUMN_LEN);
            name_out[ZE_MAX_COLUMN_LEN - 1] = '\0';
            return 0;
        }
    return -1;
}

int ZES_get_spatial_columnW(WCHAR* name_out, SHORT count, const ZE_COLUMN_DEFW* defs) {
    if (name_out == nullptr || defs == nullptr)
        return ZLX_E_POINTER;
    for (SHORT i = 0; i < count; ++i)
        if (defs[i].zel_type == ZE_SHAPE_TYPE) {
            std::memcpy(name_out, defs[i].column_name, sizeof defs[i].column_name);
            name_out[ZE_MAX_COLUMN_LEN - 1] = 0;
            return 0;
        }
    return -1;
}

int ZES_get_coldefs_id(const char* name, SHORT count, const ZE_COLUMN_DEF* defs) {
    return zcColdefsId(name, count, defs, false);
}
int ZES_get_coldefs_idW(const WCHAR* name, SHORT count, const ZE_COLUMN_DEFW* defs) {
    return zcColdefsId(name, count, defs, false);
}
int ZES_get_coldefs_idx(const WCHAR* name, SHORT count, const ZE_COLUMN_DEFW* defs,
                        int case_sensitive) {
    return zcColdefsId(name, count, defs, case_sensitive != 0);
}

int ZES_get_colnames_id(const char* name, int count, char* const* names) {
    if (name == nullptr || name[0] == '\0' || count <= 0 || names == nullptr)
        return -1;
    for (int i = 0; i < count; ++i)
        if (names[i] != nullptr && strcasecmp(names[i], name) == 0)
            return i;
    return -1;
}

int ZES_alloc_colnames(int count, int length, char*** names) {
    return zcAllocNames(count, length, names);
}
int ZES_alloc_colnamesW(int count, int length, WCHAR*** names) {
    return zcAllocNames(count, length, names);
}

int ZES_assign_colnames(int count, ZE_COLUMN_DEFW* defs, WCHAR*** names) {
    if (count <= 0)
        return ZLX_E_PARAM;
    if (defs == nullptr || names == nullptr || *names == nullptr)
        return ZLX_E_POINTER;
    for (int i = 0; i < count; ++i)
        (*names)[i] = defs[i].column_name;
    return 0;
}

int ZES_make_qualified_colnames(_ZE_ClientRecord* connection, const char* database,
                                const char* owner, const char* table, int count,
                                const ZE_COLUMN_DEF* defs, char** names) {
    if (count <= 0)
        return ZLX_E_PARAM;
    if (defs == nullptr || names == nullptr)
        return ZLX_E_POINTER;
    for (int i = 0; i < count; ++i) {
        char column[ZE_MAX_COLUMN_LEN + 1];
        std::memcpy(column, defs[i].column_name, ZE_MAX_COLUMN_LEN);
        column[ZE_MAX_COLUMN_LEN] = '\0';
        int rc =
            ZE_table_make_qualified_name_API(connection, database, owner, table, column, names[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int ZES_make_qualified_colnamesW(_ZE_ClientRecord* connection, const WCHAR* database,
                                 const WCHAR* owner, const WCHAR* table, int count,
                                 const ZE_COLUMN_DEFW* defs, WCHAR** names) {
    if (count <= 0)
        return ZLX_E_PARAM;
    if (defs == nullptr || names == nullptr)
        return ZLX_E_POINTER;
    for (int i = 0; i < count; ++i) {
        WCHAR column[ZE_MAX_COLUMN_LEN + 1];
        int rc = ZE_table_make_qualified_nameW_API(connection, database, owner, table,
                                                   zcNameW(defs[i], column), names[i]);
        if (rc != 0)
            return rc;
    }
    return 0;
}

int ZES_free_blob_info(ZE_BLOB_INFO* blob) {
    if (blob != nullptr) {
        ZES_free(blob->blob_buffer);
        blob->blob_buffer = nullptr;
        blob->blob_length = 0;
    }
    return 0;
}
int ZES_free_clob_info(ZE_CLOB_INFO* clob) {
    if (clob != nullptr) {
        ZES_free(clob->clob_buffer);
        clob->clob_buffer = nullptr;
        clob->clob_length = 0;
    }
    return 0;
}
int ZES_free_nclob_info(ZE_NCLOB_INFO* nclob) {
    if (nclob != nullptr) {
        ZES_free(nclob->nclob_buffer);
        nclob->nclob_buffer = nullptr;
        nclob->nclob_length = 0;
    }
    return 0;
}

int ZES_is_sql_keyword(const char* name) {
    if (name == nullptr)
        return 0;
    for (const char* k : SQLKeywords)
        if (strcasecmp(k, name) == 0)
            return 1;
    return 0;
}

int ZES_is_sql_keywordW(ZES_CPGCNV* converter, const WCHAR* name) {
    if (name == nullptr)
        return 0;
    // No keyword is longer than 13 characters.
    if (ZES_wstrlen(name) > 32)
        return 0;
    char narrow[4 * 32 + 4] = {};
    int len = 0;
    if (ZES_fromWChars(narrow, name, converter, static_cast<int>(sizeof narrow) - 1, &len) != 0)
        return 0;
    return ZES_is_sql_keyword(narrow);
}

int ZES_ColName_Generate(char* name_out, const char* name, const char* prefix) {
    if (name_out == nullptr || name == nullptr)
        return ZLX_E_POINTER;
    size_t plen = prefix != nullptr ? std::strlen(prefix) : 0;
    size_t nlen = std::strlen(name);
    if (nlen > 63 || plen + nlen > 63)
        return ZLX_E_PARAM;
    char work[64];
    std::memcpy(work, name, nlen + 1);
    for (size_t i = 0; i < nlen; ++i)
        if (work[i] == '#' || work[i] == '-')
            work[i] = '_';
    int rc = 0;
    if (ZES_is_sql_keyword(work)) {
        if (plen > 0) {
            char joined[64];
            std::snprintf(joined, sizeof joined, "%s%s", prefix, work);
            std::memcpy(work, joined, sizeof joined);
        } else {
            rc = ZLX_E_SQL_KEYWORD;
        }
    }
    std::strcpy(name_out, work);
    return rc;
}

const char* ZES_ColDef_ToStringW(const ZE_COLUMN_DEFW* def) {
    static char line[1024 + 64];
    if (def == nullptr) {
        line[0] = '\0';
        return line;
    }
    char name[1025];
    zcUtf8(def->column_name, ZE_MAX_COLUMN_LEN, name, sizeof name);
    const char* type = ZES_get_col_type_str(def->zel_type);
    const char* nulls = def->nulls_allowed ? " " : "NOT_NULL";
    if (def->zel_type == ZE_FLOAT32_TYPE || def->zel_type == ZE_FLOAT64_TYPE)
        std::snprintf(line, sizeof line, "%-16s %-11s%4d%3d %s", name, type,
                      static_cast<int>(def->size), static_cast<int>(def->decimal_digits), nulls);
    else
        std::snprintf(line, sizeof line, "%-16s %-11s%4d    %s", name, type,
                      static_cast<int>(def->size), nulls);
    return line;
}

LONG ZES_ColType_get_dbms_maxsize(LONG zel_type, LONG dbms_id) {
    if (zel_type != ZE_STRING_TYPE)
        return 0;
    switch (dbms_id) {
    case 1:
        return 4000;
    case 2:
        return 32767;
    case 4:
    case 8:
        return 32672;
    case 5:
        return 8000;
    default:
        return 255;
    }
}

int ZES_opcode_verify_access(int mode, LONG privileges, char* missing_out) {
    if (missing_out == nullptr)
        return ZLX_E_POINTER;
    missing_out[0] = '\0';
    struct Need {
        const char* name;
        LONG bit;
        bool (*needs)(int);
    } const needs[] = {
        {"Insert", 0x8, [](int m) { return m == 1 || m == 2 || m == 3 || m == 7; }},
        {"Delete", 0x10, [](int m) { return m == 2 || m == 5; }},
        {"Update", 0x4, [](int m) { return m == 6 || m == 7; }},
        {"Select", 0x2, [](int m) { return m == 5 || m == 6 || m == 7; }},
    };
    for (const Need& n : needs)
        if (n.needs(mode) && (privileges & n.bit) == 0) {
            if (missing_out[0] != '\0')
                std::strcat(missing_out, ",");
            std::strcat(missing_out, n.name);
        }
    return missing_out[0] == '\0' ? 0 : ZLX_E_PERMISSION;
}
