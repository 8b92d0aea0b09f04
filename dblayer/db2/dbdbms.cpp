// What the DB2 layer answers about its DBMS, and the operations that have
// nothing to do on DB2.
#include "dbdbms.h"

#include <cstdlib>
#include <cstring>

#include "dbconn.h"
#include "dbstream.h"
#include "zel_errors.h"
#include "zellayer.h"
#include "zelwstr.h"

// The size of the literal counts its terminator, so 13 bytes are written (12 characters and the
// zero) and name must have room for them.
int DB_dbms_get_name(char* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    std::memcpy(name, "DB2/Extended", sizeof "DB2/Extended");
    return 0;
}

// Both outputs are required: nothing is written unless both pointers are given. The separators
// take four units, three dots and the terminator.
int DB_dbms_get_qualify_rules(LONG* rules, WCHAR* separators) {
    if (rules == nullptr || separators == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    *rules = DB_DBMS_QUALIFY_RULES;
    ZES_wstrcpy(separators, u"...");
    return 0;
}

LONG DB_dbms_get_properties() {
    return DB_DBMS_PROPERTIES;
}

int DB_dbms_get_nlsenv(char* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    std::memcpy(name, "DB2CODEPAGE", sizeof "DB2CODEPAGE");
    return 0;
}

int DB_get_dbms_nlsenv(char* name) {
    return DB_dbms_get_nlsenv(name);
}

int DB_dbms_is_case_sensitive(_DB_ConnectionRecord*) {
    return 0;
}

// No length is passed, so name must have room for the whole of current_database and its
// terminator.
int DB_database_get_current(_DB_ConnectionRecord* conn, WCHAR* name) {
    if (conn == nullptr || name == nullptr)
        return ZE_INVALID_POINTER;
    ZES_wstrcpy(name, conn->current_database);
    return 0;
}

// The list has one entry, the connection's current database. The outputs are cleared before
// anything is allocated, so a failed allocation leaves a count of 0 and a null list. On success
// the caller owns two separate heap blocks, names[0] and the array itself.
int DB_database_list(_DB_ConnectionRecord* conn, LONG* count, WCHAR*** names) {
    if (conn == nullptr || count == nullptr || names == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *names = nullptr;
    WCHAR** list = static_cast<WCHAR**>(std::malloc(sizeof(WCHAR*)));
    // The 64 zeroed bytes are 32 two-byte units: 31 for the name and one for the terminator.
    WCHAR* name = static_cast<WCHAR*>(std::calloc(1, 64));
    // Either allocation may have failed alone. Freeing a null pointer does nothing, so one branch
    // covers all the cases.
    if (list == nullptr || name == nullptr) {
        std::free(list);
        std::free(name);
        return ZE_OUT_OF_SVMEM;
    }
    ZES_wstrncpy(name, conn->current_database, 31);
    // Keeps the text terminated even when the name fills all 31 copied units.
    name[31] = 0;
    list[0] = name;
    *names = list;
    *count = 1;
    return 0;
}

int DB_database_use(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}

// The result is itself a format: its %s is left for the caller to fill. It takes 11 bytes with the
// terminator.
void db_get_spcol_format_str(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, " DB2GSE.%s");
}

// Returns a pointer into the caller's own text, not a copy, so it is valid only as long as column
// is. "OWNER.ROADS.SHAPE" gives "SHAPE", and a name without a dot comes back whole.
const WCHAR* db_unqualified_spatial_column(const WCHAR* column) {
    if (column == nullptr)
        return nullptr;
    const WCHAR* dot = ZES_wstrrchr(column, u'.');
    return dot != nullptr ? dot + 1 : column;
}

void db_get_udfname(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, "zelsrvsp");
}

void db_get_udffunc(char* buffer) {
    if (buffer != nullptr)
        std::strcpy(buffer, "zelsrvfn");
}

// Hands the request to the server's callback, whose return code goes back unchanged. A connection
// without that callback gives ZE_FAILURE.
int db_layer_get_fid_range(_DB_StreamRecord* stream, LONG count) {
    if (stream == nullptr || stream->conn == nullptr || stream->layer == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = stream->conn;
    if (conn->server_link.layer_get_fid_range == nullptr)
        return ZE_FAILURE;
    // The link stores the callback under another type, so this signature must match the function
    // the server registered. The compiler can't check it through the cast.
    typedef int (*FidRange)(void* ctx, LONG layer_id, LONG count);
    auto range = reinterpret_cast<FidRange>(conn->server_link.layer_get_fid_range);
    return range(conn->server_link.server_ctx, stream->layer->layer_id, count);
}

void db_set_zel_id(_DB_ConnectionRecord* conn, LONG id) {
    if (conn != nullptr)
        conn->zel_id = id;
}

int DB_open_super_security(_DB_ConnectionRecord*) {
    return 0;
}
int DB_connected_w_super_password(_DB_ConnectionRecord*) {
    return 1;
}
int DB_check_special_privileges(_DB_ConnectionRecord*) {
    return 0;
}
int DB_initialize_new_thread(_DB_ConnectionRecord*) {
    return 0;
}
int DB_convert_binary_layer(_DB_ConnectionRecord*, const void*) {
    return 0;
}
int DB_convert_binary_table(_DB_ConnectionRecord*, const WCHAR*) {
    return 0;
}
int DB_stgeom_check_metadata(_DB_ConnectionRecord*, const void*) {
    return 0;
}
int DB_stgeom_create_index(_DB_ConnectionRecord*, const void*) {
    return 0;
}
int db_instance_is_sqlexpress_edition(_DB_ConnectionRecord*) {
    return 0;
}
int S_fetch_and_discard_blobs(_DB_StreamRecord*) {
    return 0;
}
int db_describe_cache_free_properties(_DB_StreamRecord*) {
    return 0;
}
int db_set_dbms_column_properties(_DB_StreamRecord*) {
    return 0;
}
// Reports zero columns. The count is optional here, and a null pointer still returns 0.
int db_get_num_cols_from_dbms_types(_DB_StreamRecord*, int32_t* count) {
    if (count != nullptr)
        *count = 0;
    return 0;
}
