// The narrow storage-keyword and extent calls: each checks its arguments,
// converts its texts to UTF-16 (keyword and parameter records and files
// through the process's default code page, what goes to the server through
// the connection's), calls the traced wide call and converts what it hands
// back. A conversion short of memory gives -13.
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelstorage.h"
#include "zelwstr.h"

namespace {

enum {
    kSnName = ZE_DBTUNE_NAME_LEN,
    kSnValue = ZE_DBTUNE_STRING_MAX,
    kSnFile = 512,
    kSnTable = 226
};
enum { kSnLogName = 64 };

ZES_CPGCNV* snConverter(ZE_CONNECTION r) {
    return r != nullptr ? &r->converter : nullptr;
}

int snWiden(ZE_CONNECTION r, const CHAR* text, WCHAR* out, int capacity) {
    return clnarrow::code(ZES_toWChars(out, text, snConverter(r), capacity, nullptr));
}

int snNarrow(ZE_CONNECTION r, const WCHAR* text, CHAR* out, int capacity) {
    return clnarrow::code(ZES_fromWChars(out, text, snConverter(r), capacity, nullptr));
}

// A failed argument test kept as the connection's last error (a valid
// handle only).
int snRecord(ZE_CONNECTION r, int code) {
    if (ZES_connection_okA(r) == 0) {
        r->last_error.zel_error = code;
        ZE_error_get_stringW(code, r->last_error.err_msg1);
    }
    return code;
}

// The optional text given, widened into out; a missing one leaves out null.
int snOptional(ZE_CONNECTION r, const CHAR* text, WCHAR* buffer, int capacity, const WCHAR** out) {
    *out = nullptr;
    if (text == nullptr)
        return 0;
    int rc = snWiden(r, text, buffer, capacity);
    if (rc == 0)
        *out = buffer;
    return rc;
}

// The wide name list of get_wide turned into the narrow list of the
// connection's code page: an array of separately allocated texts, so that
// the wide list's free call frees it too. A failure leaves *out null.
template <class GetWide> int snNameList(ZE_CONNECTION r, LONG* count, CHAR*** out, GetWide get) {
    if (out == nullptr)
        return snRecord(r, ZE_INVALID_POINTER);
    WCHAR** wide = nullptr;
    LONG n = 0;
    int rc = get(&n, &wide);
    if (count != nullptr)
        *count = n;
    if (rc != 0 || n <= 0 || wide == nullptr)
        return rc;
    CHAR** list = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(n), sizeof(CHAR*)));
    rc = list == nullptr ? ZE_OUT_OF_CLMEM : 0;
    for (LONG i = 0; rc == 0 && i < n; ++i) {
        const size_t units = wide[i] != nullptr ? ZES_wstrlen(wide[i]) : 0;
        const size_t bytes = 2 * units + 1;
        list[i] = static_cast<CHAR*>(ZES_calloc(bytes, 1));
        if (list[i] == nullptr)
            rc = ZE_OUT_OF_CLMEM;
        else if (wide[i] != nullptr)
            rc = snNarrow(r, wide[i], list[i], static_cast<int>(bytes));
    }
    ZE_dbtune_free_keyword_listW(n, wide);
    if (rc != 0) {
        if (list != nullptr)
            ZE_dbtune_free_keyword_listW(n, reinterpret_cast<WCHAR**>(list));
        *out = nullptr;
        if (count != nullptr)
            *count = 0;
        return rc;
    }
    *out = list;
    return 0;
}

// The selection of an extent call copied into UTF-16 (null for none): a
// negative table count -66, tables without their array -65.
struct SnConstruct {
    ZE_SQL_CONSTRUCTW* wide = nullptr;
    ~SnConstruct() { ZES_free_sql_construct_w(wide); }
    int take(ZE_CONNECTION r, const ZE_SQL_CONSTRUCT* narrow) {
        if (narrow == nullptr)
            return 0;
        if (narrow->num_tables < 0)
            return ZE_INVALID_PARAM_VALUE;
        if (narrow->num_tables > 0 && narrow->tables == nullptr)
            return ZE_INVALID_POINTER;
        return clnarrow::code(ZES_alloc_copy_sql_construct_w(snConverter(r), narrow, &wide));
    }
};

} // namespace

// ---- The DBTUNE table on the server -------------------------------------------------------

int ZE_dbtune_get_list(ZE_CONNECTION r, const CHAR* keyword, const CHAR* parameter, LONG* count,
                       ZE_DBTUNEKEYWORD*** list) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    WCHAR k[kSnName], p[kSnName];
    const WCHAR *wk = nullptr, *wp = nullptr;
    rc = snOptional(r, keyword, k, kSnName, &wk);
    if (rc == 0)
        rc = snOptional(r, parameter, p, kSnName, &wp);
    return rc != 0 ? rc : ZE_dbtune_get_listW(r, wk, wp, count, list);
}

int ZE_dbtune_alter(ZE_CONNECTION r, LONG count, ZE_DBTUNEKEYWORD* list,
                    ZE_DBTUNE_ERROR_INFOA* error_info) {
    if (error_info == nullptr)
        return ZE_INVALID_POINTER;
    error_info->keyword[0] = 0;
    error_info->parameter_name[0] = 0;
    error_info->config_string[0] = 0;
    std::vector<ZE_DBTUNE_ERROR_INFO> wide(1);
    std::memset(wide.data(), 0, sizeof(ZE_DBTUNE_ERROR_INFO));
    const int rc = ZE_dbtune_alterW(r, count, list, wide.data());
    // What the server refused, as far as it converts; the call's own code
    // is the result.
    if (rc != 0 &&
        snNarrow(r, wide[0].keyword, error_info->keyword, sizeof error_info->keyword) == 0 &&
        snNarrow(r, wide[0].parameter_name, error_info->parameter_name,
                 sizeof error_info->parameter_name) == 0)
        snNarrow(r, wide[0].config_string, error_info->config_string,
                 sizeof error_info->config_string);
    return rc;
}

int ZE_dbtune_get_keyword_list(ZE_CONNECTION r, LONG* count, CHAR*** keywords) {
    return snNameList(r, count, keywords, [&](LONG* n, WCHAR*** wide) {
        return ZE_dbtune_get_keyword_listW(r, n, wide);
    });
}

int ZE_dbtune_get_parameter_list(ZE_CONNECTION r, LONG* count, CHAR*** parameters) {
    return snNameList(r, count, parameters, [&](LONG* n, WCHAR*** wide) {
        return ZE_dbtune_get_parameter_listW(r, n, wide);
    });
}

int ZE_dbtune_delete_data(ZE_CONNECTION r, const CHAR* keyword, const CHAR* parameter) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (keyword == nullptr)
        return snRecord(r, ZE_INVALID_POINTER);
    WCHAR k[kSnName], p[kSnName];
    const WCHAR* wp = nullptr;
    rc = snWiden(r, keyword, k, kSnName);
    if (rc == 0)
        rc = snOptional(r, parameter, p, kSnName, &wp);
    return rc != 0 ? rc : ZE_dbtune_delete_dataW(r, k, wp);
}

void ZE_dbtune_free_keyword_list(LONG count, CHAR** keywords) {
    ZE_dbtune_free_keyword_listW(count, reinterpret_cast<WCHAR**>(keywords));
}

void ZE_dbtune_free_parameter_list(LONG count, CHAR** parameters) {
    ZE_dbtune_free_parameter_listW(count, reinterpret_cast<WCHAR**>(parameters));
}

// ---- Keyword and parameter records, keyword files -----------------------------------------

int ZE_dbtuneparameterinfo_get_name(const ZE_DBTUNEPARAM* parameter, CHAR* name) {
    if (parameter == nullptr)
        return ZE_DBTUNEPARAM_NOT_INIT;
    return clnarrow::get(name, kSnName, [&](WCHAR* wide) {
        return ZE_dbtuneparameterinfo_get_nameW(parameter, wide);
    });
}

int ZE_dbtuneparameterinfo_set_name(ZE_DBTUNEPARAM* parameter, const CHAR* name) {
    return clnarrow::set(name, 0, kSnName, false, [&](const WCHAR* wide) {
        return ZE_dbtuneparameterinfo_set_nameW(parameter, wide);
    });
}

int ZE_dbtuneparameterinfo_get_value(const ZE_DBTUNEPARAM* parameter, CHAR* value) {
    if (parameter == nullptr)
        return ZE_DBTUNEPARAM_NOT_INIT;
    if (value == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<WCHAR> wide(kSnValue + 1, 0);
    int rc = ZE_dbtuneparameterinfo_get_valueW(parameter, wide.data());
    if (rc != 0)
        return rc;
    // The caller's buffer holds twice the value's length and a terminator.
    const int bytes = static_cast<int>(2 * ZES_wstrlen(wide.data()) + 1);
    return snNarrow(nullptr, wide.data(), value, bytes);
}

int ZE_dbtuneparameterinfo_set_value(ZE_DBTUNEPARAM* parameter, const CHAR* value) {
    return clnarrow::set(value, 0, kSnValue, false, [&](const WCHAR* wide) {
        return ZE_dbtuneparameterinfo_set_valueW(parameter, wide);
    });
}

int ZE_dbtunekeywordinfo_get_name(const ZE_DBTUNEKEYWORD* keyword, CHAR* name) {
    if (keyword == nullptr)
        return ZE_DBTUNEKEYWORD_NOT_INIT;
    return clnarrow::get(
        name, kSnName, [&](WCHAR* wide) { return ZE_dbtunekeywordinfo_get_nameW(keyword, wide); });
}

int ZE_dbtunekeywordinfo_set_name(ZE_DBTUNEKEYWORD* keyword, const CHAR* name) {
    return clnarrow::set(name, 0, kSnName, false, [&](const WCHAR* wide) {
        return ZE_dbtunekeywordinfo_set_nameW(keyword, wide);
    });
}

int ZE_dbtuneinfo_read_file(const CHAR* file_name, const CHAR* keyword, LONG* count,
                            ZE_DBTUNEKEYWORD*** list) {
    if (file_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR file[kSnFile], k[kSnName] = {0};
    int rc = snWiden(nullptr, file_name, file, kSnFile);
    // No keyword: every keyword of the file.
    if (rc == 0 && keyword != nullptr)
        rc = snWiden(nullptr, keyword, k, kSnName);
    return rc != 0 ? rc : ZE_dbtuneinfo_read_fileW(file, k, count, list);
}

int ZE_dbtuneinfo_write_file(LONG count, const ZE_DBTUNEKEYWORD* list, const CHAR* file_name) {
    if (file_name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR file[kSnFile];
    int rc = snWiden(nullptr, file_name, file, kSnFile);
    return rc != 0 ? rc : ZE_dbtuneinfo_write_fileW(count, list, file);
}

// ---- Extents --------------------------------------------------------------------------------

int ZE_layer_calculate_extent(ZE_CONNECTION r, const CHAR* table, const CHAR* column,
                              BOOL use_index, ZE_ENVELOPE* e, LFLOAT* minz, LFLOAT* maxz,
                              const ZE_SQL_CONSTRUCT* construct) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr || e == nullptr)
        return ZE_INVALID_POINTER;
    if (table[0] == 0 || column[0] == 0)
        return ZE_INVALID_PARAM_VALUE;
    if (use_index != 0 && construct != nullptr && construct->where != nullptr &&
        construct->where[0] != 0)
        return ZE_INVALID_PARAM_VALUE;
    SnConstruct selection;
    rc = selection.take(r, construct);
    WCHAR t[kSnTable], c[kSnName];
    if (rc == 0)
        rc = snWiden(r, table, t, kSnTable);
    if (rc == 0)
        rc = snWiden(r, column, c, kSnName);
    return rc != 0 ? rc
                   : ZE_layer_calculate_extentW(r, t, c, use_index, e, minz, maxz, selection.wide);
}

int ZE_log_calculate_extent(ZE_CONNECTION r, const CHAR* logname, ZE_ENVELOPE* e, LFLOAT* minz,
                            LFLOAT* maxz, const ZE_SQL_CONSTRUCT* construct) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (logname == nullptr || e == nullptr)
        return ZE_INVALID_POINTER;
    SnConstruct selection;
    rc = selection.take(r, construct);
    WCHAR name[kSnLogName];
    if (rc == 0)
        rc = snWiden(r, logname, name, kSnLogName);
    return rc != 0 ? rc : ZE_log_calculate_extentW(r, name, e, minz, maxz, selection.wide);
}
