// Connection information, settings, databases and transactions.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelsys.h"
#include "zelutil.h"
#include "zelwstr.h"

namespace {

// The release a server must be above for a call, or -88.
bool ctAbove(ZE_CONNECTION r, LONG release) {
    return r->server_release.release > release;
}

// Sends an opcode without arguments and reads its status: the status or -10.
int ctStatusCall(ZE_CONNECTION r, LONG opcode) {
    int rc = ZES_srvr_command(r->channel, opcode);
    if (rc != 0)
        return rc;
    LONG status = 0;
    if (CH_read_long(r->channel, &status) != 0)
        return ZE_NET_FAILURE;
    return status;
}

// A wide text into a narrow buffer of capacity bytes through the
// connection's code page.
int ctNarrow(ZE_CONNECTION r, char* out, int capacity, const WCHAR* text) {
    out[0] = '\0';
    if (text == nullptr || text[0] == 0)
        return 0;
    int n = 0;
    int rc = ZES_cpgcnv_fromWChars(&r->converter, out, capacity, text, -1, &n);
    if (rc != 0)
        out[0] = '\0';
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A narrow text into a wide buffer of capacity units through the code page.
int ctWiden(ZE_CONNECTION r, WCHAR* out, int capacity, const char* text) {
    out[0] = 0;
    if (text == nullptr || text[0] == '\0')
        return 0;
    int n = 0;
    int rc = ZES_cpgcnv_toWChars(&r->converter, out, capacity, text, -1, &n);
    if (rc != 0)
        out[0] = 0;
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// A narrow argument as an owned wide text (null stays null): 0 or a code.
int ctWideArg(ZE_CONNECTION r, const char* text, std::u16string* out, bool* present) {
    *present = text != nullptr;
    out->clear();
    if (text == nullptr)
        return 0;
    std::u16string buf(std::strlen(text) + 1, u'\0');
    int rc = ctWiden(r, &buf[0], static_cast<int>(buf.size()), text);
    if (rc != 0)
        return rc;
    *out = buf.c_str();
    return 0;
}

LONG ctDbmsKind(ZE_CONNECTION r) {
    LONG kind = -1;
    ZES_get_dbms_id(r, &kind);
    return kind;
}

void ctCopyName(WCHAR* out, const WCHAR* in) {
    ZES_wstrncpy(out, in, ZE_NAME_LEN - 1);
    out[ZE_NAME_LEN - 1] = 0;
}

// Fetches the SQL-function names once.
int ctSqlFunctions(ZE_CONNECTION r) {
    if (r->sql_functions != nullptr)
        return 0;
    int rc = ctStatusCall(r, ZEL_CMD_GetDbmsFunction);
    if (rc != 0)
        return rc;
    LONG count = 0;
    if (CH_read_long(r->channel, &count) != 0 || count < 0 || count > 65535)
        return ZE_NET_FAILURE;
    WCHAR(*names)
    [ZE_NAME_LEN] = static_cast<WCHAR(*)[ZE_NAME_LEN]>(
        ZES_calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(WCHAR[ZE_NAME_LEN])));
    if (names == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < count; ++i) {
        if (CH_read_string(r->channel, names[i], ZE_NAME_LEN) != 0) {
            ZES_free(names);
            return ZE_NET_FAILURE;
        }
    }
    r->sql_functions = names;
    r->sql_function_count = static_cast<int>(count);
    return 0;
}

int ctKeywords(ZE_CONNECTION r) {
    if (r->keywords != nullptr)
        return 0;
    int rc = ctStatusCall(r, ZEL_CMD_GetDbmsResKeyword);
    if (rc != 0)
        return rc;
    LONG count = 0;
    if (CH_read_long(r->channel, &count) != 0 || count < 0 || count > 65535)
        return ZE_NET_FAILURE;
    WCHAR(*names)
    [ZE_NAME_LEN] = static_cast<WCHAR(*)[ZE_NAME_LEN]>(
        ZES_calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(WCHAR[ZE_NAME_LEN])));
    if (names == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (LONG i = 0; i < count; ++i) {
        if (CH_read_string(r->channel, names[i], ZE_NAME_LEN) != 0) {
            ZES_free(names);
            return ZE_NET_FAILURE;
        }
    }
    r->keywords = names;
    r->keyword_count = static_cast<int>(count);
    return 0;
}

// The database list of the server (opcode 28); caches the three names the
// first time.
int ctDatabaseList(ZE_CONNECTION r, std::vector<std::u16string>* list) {
    list->clear();
    int rc = ctStatusCall(r, ZEL_CMD_DatabaseList);
    if (rc != 0)
        return rc;
    LONG count = 0;
    if (CH_read_long(r->channel, &count) != 0 || count < 0 || count > 65535)
        return ZE_NET_FAILURE;
    for (LONG i = 0; i < count; ++i) {
        WCHAR* name = nullptr;
        rc = CH_read_dynamic_string(r->channel, &name);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE;
        list->push_back(name != nullptr ? name : u"");
        ZES_free(name);
    }
    if (r->admin_database[0] == 0 && r->current_database[0] == 0 && !list->empty()) {
        const std::vector<std::u16string>& l = *list;
        ctCopyName(r->admin_database, l.back().c_str());
        ctCopyName(r->current_database, l.front().c_str());
        size_t d = l.size() == 1 ? 0 : (ctDbmsKind(r) == 5 ? l.size() - 2 : l.size() - 1);
        ctCopyName(r->default_database, l[d].c_str());
    }
    return 0;
}

int ctNameCall(ZE_CONNECTION r, LONG opcode, WCHAR* out) {
    int rc = ZES_srvr_command(r->channel, opcode);
    if (rc != 0)
        return rc;
    if (CH_read_string(r->channel, out, ZE_NAME_LEN) != 0) {
        out[0] = 0;
        return ZE_NET_FAILURE;
    }
    return 0;
}

// The narrow form of a name call: the wide call, then the code page.
template <typename F> int ctNarrowName(ZE_CONNECTION r, CHAR* out, int capacity, F wide_call) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string wide(static_cast<size_t>(capacity) + 1, u'\0');
    rc = wide_call(&wide[0]);
    if (rc != 0)
        return rc;
    return ctNarrow(r, out, capacity, wide.c_str());
}

} // namespace

LONG ZES_dbms_id_of(const char* description) {
    if (description == nullptr)
        return -1;
    std::string d(description);
    for (char& c : d)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&d](const char* s) { return d.find(s) != std::string::npos; };
    if (has("ORACLE"))
        return 1;
    if (has("INFORMIX/UDO"))
        return 7;
    if (has("INFORMIX"))
        return 2;
    if (has("SYBASE"))
        return 3;
    if (has("SQL SERVER") || has("SQLSERVER"))
        return 5;
    if (has("INGRES"))
        return -1;
    if (has("DB2/6000 EXTENDED") || has("DB2/NT EXTENDED") || has("DB2/EXTENDED"))
        return 8;
    if (has("DB2"))
        return has("EXTENDED") ? 8 : 4;
    if (has("VELINFO"))
        return 6;
    return -1;
}

int ZES_get_dbms_id(ZE_CONNECTION r, LONG* kind) {
    if (r == nullptr || kind == nullptr)
        return ZE_INVALID_POINTER;
    char desc[4 * ZE_RELEASE_DESC_LEN + 4];
    WCHAR wide[ZE_RELEASE_DESC_LEN + 1];
    ZES_wstrncpy(wide, r->server_release.desc, ZE_RELEASE_DESC_LEN);
    wide[ZE_RELEASE_DESC_LEN] = 0;
    int n = 0;
    if (ZES_cpgcnv_fromWChars(&r->converter, desc, sizeof desc, wide, -1, &n) != 0) {
        *kind = -1;
        return -1;
    }
    *kind = ZES_dbms_id_of(desc);
    return 0;
}

int ZES_is_extended_dbms(ZE_CONNECTION r, LONG* extended) {
    if (extended == nullptr)
        return ZE_INVALID_POINTER;
    LONG kind = -1;
    int rc = ZES_get_dbms_id(r, &kind);
    *extended = (kind == 7 || kind == 8) ? 1 : 0;
    return rc;
}

int ZE_connection_get_releaseW_API(ZE_CONNECTION r, ZE_RELEASEW* release) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (release == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    std::memcpy(release, &r->server_release, sizeof *release);
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_release_API(ZE_CONNECTION r, ZE_RELEASE* release) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (release == nullptr)
        return ZE_INVALID_POINTER;
    ZE_RELEASEW wide;
    rc = ZE_connection_get_releaseW(r, &wide);
    if (rc != 0)
        return rc;
    release->major = wide.major;
    release->minor = wide.minor;
    release->bug = wide.bug;
    release->release = wide.release;
    release->reserved = wide.reserved;
    wide.desc[ZE_RELEASE_DESC_LEN - 1] = 0;
    return ctNarrow(r, release->desc, ZE_RELEASE_DESC_LEN, wide.desc);
}

int ZE_connection_get_server_time_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    rc = ZES_srvr_command(r->channel, ZEL_CMD_GetServerTime);
    LONG when = 0;
    if (rc == 0 && CH_read_long(r->channel, &when) != 0)
        rc = ZE_NET_FAILURE;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    return ZES_connection_return(r, when, 0);
}

int ZE_connection_get_database_time_API(ZE_CONNECTION r, struct tm* time) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (time == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    std::memset(time, 0, sizeof *time);
    if (!ctAbove(r, 91999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ctStatusCall(r, ZEL_CMD_GetDatabaseTime);
    if (rc == 0) {
        ZE_INT64 seconds = 0;
        if (CH_read_int64(r->channel, &seconds) != 0)
            rc = ZE_NET_FAILURE;
        else if (ZES_localtime(static_cast<time_t>(seconds), time) == nullptr)
            rc = ZE_INVALID_PARAM_VALUE;
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_get_dbms_info_API(ZE_CONNECTION r, LONG* dbms_id, LONG* dbms_properties) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (dbms_id == nullptr || dbms_properties == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = ctStatusCall(r, ZEL_CMD_GetDbmsInfo);
    if (rc == 0 &&
        (CH_read_long(r->channel, dbms_id) != 0 || CH_read_long(r->channel, dbms_properties) != 0))
        rc = ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_get_sql_infoW_API(ZE_CONNECTION r, LONG sql_id, WCHAR* sql_name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (sql_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = ctSqlFunctions(r);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    if (sql_id < 0 || sql_id >= r->sql_function_count)
        return ZES_connection_return(r, -1009, 1);
    const WCHAR* name = r->sql_functions[sql_id];
    if (ZES_wa_strcmp(name, "NONE", nullptr, 1) == 0)
        return ZES_connection_return(r, -1008, 1);
    ZES_wstrcpy(sql_name, name);
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_sql_info_API(ZE_CONNECTION r, LONG sql_id, CHAR* sql_name) {
    return ctNarrowName(r, sql_name, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_sql_infoW(r, sql_id, w); });
}

int ZE_connection_get_keyword_infoW_API(ZE_CONNECTION r, LONG* count, WCHAR*** list) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (count == nullptr || list == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *count = 0;
    *list = nullptr;
    rc = ctKeywords(r);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    if (r->keyword_count == 0)
        return ZES_connection_return(r, 0, 1);
    WCHAR** copy = nullptr;
    if (ZES_allocate_wstring_array(&copy, r->keyword_count, ZE_NAME_LEN) != 0)
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    for (int i = 0; i < r->keyword_count; ++i)
        ctCopyName(copy[i], r->keywords[i]);
    *count = r->keyword_count;
    *list = copy;
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_keyword_infoA_API(ZE_CONNECTION r, LONG* count, CHAR*** list) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (count == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *list = nullptr;
    WCHAR** wide = nullptr;
    LONG n = 0;
    rc = ZE_connection_get_keyword_infoW_API(r, &n, &wide);
    if (rc != 0 || n == 0)
        return rc;
    CHAR** copy = nullptr;
    if (ZES_allocate_string_array(&copy, n, ZE_NAME_LEN) != 0) {
        ZES_free(wide);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < n && rc == 0; ++i)
        rc = ctNarrow(r, copy[i], ZE_NAME_LEN, wide[i]);
    ZES_free(wide);
    if (rc != 0) {
        ZES_free(copy);
        return rc;
    }
    *count = n;
    *list = copy;
    return 0;
}

void ZE_connection_free_keyword_infoW_API(LONG, WCHAR** list) {
    ZES_free(list);
}

void ZE_database_free_listW_API(LONG, WCHAR** databases) {
    ZES_free(databases);
}

void ZE_connection_free_keyword_info_API(LONG, CHAR** list) {
    ZES_free(list);
}

int ZE_connection_get_server_nameW_API(ZE_CONNECTION r, WCHAR* name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    return ZES_connection_return(r, ctWiden(r, name, ZE_NAME_LEN + 1, r->server_name), 1);
}

int ZE_connection_get_server_name_API(ZE_CONNECTION r, CHAR* name) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    std::strcpy(name, r->server_name);
    return 0;
}

int ZE_connection_get_instance_nameW_API(ZE_CONNECTION r, WCHAR* name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    return ZES_connection_return(r, ctWiden(r, name, ZE_INSTANCE_LEN + 1, r->instance_name), 1);
}

int ZE_connection_get_instance_name_API(ZE_CONNECTION r, CHAR* name) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    std::strcpy(name, r->instance_name);
    return 0;
}

int ZE_connection_get_schema_nameW_API(ZE_CONNECTION r, WCHAR* schema_name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (schema_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (ctDbmsKind(r) == 5 && ctAbove(r, 91999)) {
        WCHAR name[ZE_NAME_LEN];
        rc = ctNameCall(r, ZEL_CMD_GetZeldbaName, name);
        if (rc != 0)
            return ZES_connection_return(r, rc, 1);
        ctCopyName(r->schema_name, name);
    }
    ZES_wstrcpy(schema_name, r->schema_name);
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_schema_name_API(ZE_CONNECTION r, CHAR* schema_name) {
    return ctNarrowName(r, schema_name, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_schema_nameW(r, w); });
}

int ZE_connection_get_user_nameW_API(ZE_CONNECTION r, WCHAR* user_name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (user_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    LONG kind = ctDbmsKind(r);
    if ((kind == 1 || kind == 2 || kind == 5 || kind == 8) && ctAbove(r, 80999)) {
        rc = ctNameCall(r, ZEL_CMD_GetDbUserName, user_name);
        return ZES_connection_return(r, rc, 1);
    }
    ZES_wstrcpy(user_name, r->user_name);
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_user_name_API(ZE_CONNECTION r, CHAR* user_name) {
    return ctNarrowName(r, user_name, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_user_nameW(r, w); });
}

int ZE_connection_get_zeldba_nameW_API(ZE_CONNECTION r, WCHAR* user_name) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (user_name == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (r->admin_name[0] == 0) {
        if (ctAbove(r, 80999)) {
            WCHAR name[ZE_NAME_LEN];
            rc = ctNameCall(r, ZEL_CMD_GetZeldbaName, name);
            if (rc != 0)
                return ZES_connection_return(r, rc, 1);
            ctCopyName(r->admin_name, name);
        } else {
            LONG kind = ctDbmsKind(r);
            ZES_WCharsFromAChars(r->admin_name,
                                 (kind == 2 || kind == 5 || kind == 7) ? "zel" : "ZEL", -1);
        }
    }
    ZES_wstrcpy(user_name, r->admin_name);
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_get_zeldba_name_API(ZE_CONNECTION r, CHAR* user_name) {
    return ctNarrowName(r, user_name, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_zeldba_nameW(r, w); });
}

int ZE_connection_set_application_ids_API(ZE_CONNECTION r, const LONG* ids, LONG count) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (count < 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    if (ids == nullptr && count > 0)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    for (LONG i = 0; i < count; ++i)
        if (ids[i] != 1001)
            return ZES_connection_return(r, -501, 1);
    if (!ctAbove(r, 80099))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ApplicationIdsSet);
    bool ok = rc == 0 && CH_write_long(r->channel, count) == 0;
    for (LONG i = 0; ok && i < count; ++i)
        ok = CH_write_long(r->channel, ids[i]) == 0;
    LONG status = 0;
    if (rc == 0)
        rc = ok && CH_read_long(r->channel, &status) == 0 ? status : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_set_propertyW_API(ZE_CONNECTION r, const WCHAR* property, const WCHAR* value) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (property == nullptr || value == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (!ctAbove(r, 91999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    bool is_true = ZES_wa_strcasecmp(value, "TRUE", nullptr, 1) == 0;
    bool is_false = ZES_wa_strcasecmp(value, "FALSE", nullptr, 1) == 0;
    if (ZES_wa_strcmp(property, "ZE_UNICODE_STRING_TYPE_ONLY", nullptr, 1) == 0) {
        if (!is_true && !is_false)
            return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
        r->unicode_only = is_true ? 1 : 0;
    } else if (ZES_wa_strcmp(property, "ZE_GENERIC_DDL_STRING_TYPE", nullptr, 1) == 0) {
        if (!is_true && !is_false)
            return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    } else {
        return ZES_connection_return(r, ZE_INVALID_CONNECTION_PROPERTY, 1);
    }
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SetConnectionProperty);
    if (rc == 0 && (CH_write_dynamic_string(r->channel, property) != 0 ||
                    CH_write_dynamic_string(r->channel, value) != 0 || CH_flush(r->channel) != 0))
        rc = ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_set_property_API(ZE_CONNECTION r, const CHAR* property, const CHAR* value) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (property == nullptr || value == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strcmp(property, "ZE_UNICODE_STRING_TYPE_ONLY") != 0 &&
        std::strcmp(property, "ZE_GENERIC_DDL_STRING_TYPE") != 0)
        return ZE_INVALID_CONNECTION_PROPERTY;
    std::u16string p(property, property + std::strlen(property));
    std::u16string v(value, value + std::strlen(value));
    for (char16_t& c : v)
        c = static_cast<char16_t>(static_cast<unsigned char>(c));
    return ZE_connection_set_propertyW(r, p.c_str(), v.c_str());
}

int ZE_connection_import_dbtuneW_API(ZE_CONNECTION r, const WCHAR* dbtune_file, WCHAR* keyword,
                                     WCHAR* param_name, WCHAR* config_str) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (dbtune_file == nullptr || keyword == nullptr || param_name == nullptr ||
        config_str == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    keyword[0] = param_name[0] = config_str[0] = 0;
    if (!ctAbove(r, 80999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    if (ZES_wstrlen(dbtune_file) >= 512)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_DBTuneImport);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_string(r->channel, dbtune_file) == 0 && CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    if (rc != 0 && rc != ZE_NET_FAILURE && status != 0) {
        if (CH_read_string(r->channel, keyword, ZE_NAME_LEN) != 0 ||
            CH_read_string(r->channel, param_name, ZE_NAME_LEN) != 0 ||
            CH_read_string(r->channel, config_str, ZE_DBTUNE_CONFIG_STR_LEN) != 0)
            rc = ZE_NET_FAILURE;
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_import_dbtune_API(ZE_CONNECTION r, const CHAR* dbtune_file, CHAR* keyword,
                                    CHAR* param_name, CHAR* config_str) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (dbtune_file == nullptr || keyword == nullptr || param_name == nullptr ||
        config_str == nullptr)
        return ZE_INVALID_POINTER;
    std::u16string file;
    bool present = false;
    rc = ctWideArg(r, dbtune_file, &file, &present);
    if (rc != 0)
        return rc;
    WCHAR k[ZE_NAME_LEN], p[ZE_NAME_LEN];
    std::u16string c(ZE_DBTUNE_CONFIG_STR_LEN, u'\0');
    rc = ZE_connection_import_dbtuneW(r, file.c_str(), k, p, &c[0]);
    int c1 = ctNarrow(r, keyword, ZE_NAME_LEN, k);
    int c2 = ctNarrow(r, param_name, ZE_NAME_LEN, p);
    int c3 = ctNarrow(r, config_str, ZE_DBTUNE_CONFIG_STR_LEN, c.c_str());
    if (rc != 0)
        return rc;
    return c1 != 0 ? c1 : (c2 != 0 ? c2 : c3);
}

int ZE_connection_export_dbtuneW_API(ZE_CONNECTION r, const WCHAR* dbtune_file) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (dbtune_file == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (!ctAbove(r, 80999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    if (ZES_wstrlen(dbtune_file) >= 512)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_DBTuneExport);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_string(r->channel, dbtune_file) == 0 && CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_export_dbtune_API(ZE_CONNECTION r, const CHAR* dbtune_file) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    std::u16string file;
    bool present = false;
    rc = ctWideArg(r, dbtune_file, &file, &present);
    if (rc != 0)
        return rc;
    return ZE_connection_export_dbtuneW(r, present ? file.c_str() : nullptr);
}

int ZE_connection_update_table_statsW_API(ZE_CONNECTION r, const WCHAR* option) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (!ctAbove(r, 91999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_UpdateTableStats);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_dynamic_string(r->channel, option) == 0 &&
                     CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_update_table_stats_API(ZE_CONNECTION r, const CHAR* option) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    std::u16string wide;
    bool present = false;
    rc = ctWideArg(r, option, &wide, &present);
    if (rc != 0)
        return rc;
    return ZE_connection_update_table_statsW(r, present ? wide.c_str() : nullptr);
}

int ZE_connection_is_admin_API(ZE_CONNECTION r, BOOL* is_admin) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (is_admin == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (r->administrator >= 0) {
        *is_admin = r->administrator;
        return ZES_connection_return(r, 0, 1);
    }
    if (ctAbove(r, 91999)) {
        rc = ZES_srvr_command(r->channel, ZEL_CMD_IsConnectionAdmin);
        LONG answer = 0;
        if (rc == 0 && CH_read_long(r->channel, &answer) != 0)
            rc = ZE_NET_FAILURE;
        if (rc != 0)
            return ZES_connection_return(r, rc, 1);
        r->administrator = answer == 1 ? 1 : 0;
    } else {
        // Older servers: the administrator's name against the user's.
        ZES_connection_return(r, 0, 0);
        WCHAR admin[ZE_NAME_LEN];
        rc = ZE_connection_get_zeldba_nameW(r, admin);
        if (rc != 0)
            return rc;
        rc = ZES_connection_ok(r);
        if (rc != 0)
            return rc;
        r->administrator = ZES_wstrcasecmp(admin, r->user_name) == 0 ? 1 : 0;
    }
    *is_admin = r->administrator;
    return ZES_connection_return(r, 0, 1);
}

int ZE_connection_disable_tlm_check_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (!ctAbove(r, 89999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_DisableTLMCheck), 1);
}

int ZE_connection_enable_tlm_check_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (!ctAbove(r, 89999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_EnableTLMCheck), 1);
}

int ZE_connection_test_server_API(ZE_CONNECTION r, LONG seconds) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (r->network_failure)
        return ZES_connection_return(r, ZE_NET_FAILURE, 0);
    if (r->dbms_connection_lost)
        return ZES_connection_return(r, ZE_DBMS_CONNECTION_LOST, 0);
    if (!ctAbove(r, 90002))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 0);
    int64_t now = static_cast<int64_t>(std::time(nullptr));
    if (r->last_command_time != 0 && now - r->last_command_time < static_cast<int64_t>(seconds))
        return ZES_connection_return(r, 0, 0);
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_ServerTest), 1);
}

int ZE_stream_set_invalidshape_mode_API(ZE_STREAM stream, LONG mode) {
    const ZES_STREAM_ACCESS& a = ZES_stream_access;
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    if (a.check == nullptr || a.connection == nullptr || a.status == nullptr ||
        a.operation == nullptr || a.invalidshape_mode == nullptr || a.id == nullptr)
        return ZE_NOT_STARTED;
    int rc = a.check(stream, 1);
    if (rc != 0)
        return rc;
    ULONG status = a.status(stream);
    if (status == STREAM_CLOSED || status == STREAM_INACTIVE || status == STREAM_FINISHED)
        return ZES_stream_return(stream, -113, 1);
    switch (a.operation(stream)) {
    case STREAM_INSERT_ROW:
    case STREAM_UPDATE_ROW:
    case STREAM_UPDATE_TABLE:
    case STREAM_DELETE_ROW:
    case STREAM_DELETE_TABLE:
    case STREAM_SET_ROW:
    case STREAM_PREPARE_SQL:
    case STREAM_LOG_QUERY:
        return ZES_stream_return(stream, -128, 1);
    default:
        break;
    }
    LONG* current = a.invalidshape_mode(stream);
    if (current != nullptr && *current == mode)
        return ZES_stream_return(stream, 0, 1);
    ZE_CONNECTION r = a.connection(stream);
    if (!ctAbove(r, 89999))
        return ZES_stream_return(stream, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SetInvalidShapeMode);
    LONG answer = 0;
    if (rc == 0)
        rc = CH_write_long(r->channel, a.id(stream)) == 0 && CH_write_long(r->channel, mode) == 0 &&
                     CH_read_long(r->channel, &answer) == 0
                 ? answer
                 : ZE_NET_FAILURE;
    if (rc == 0 && current != nullptr)
        *current = mode;
    return ZES_stream_return(stream, rc, 1);
}

int ZE_stream_get_invalidshape_mode_API(ZE_STREAM stream, BOOL* is_set) {
    const ZES_STREAM_ACCESS& a = ZES_stream_access;
    if (stream == nullptr || is_set == nullptr)
        return ZE_INVALID_POINTER;
    if (a.check == nullptr || a.invalidshape_mode == nullptr)
        return ZE_NOT_STARTED;
    int rc = a.check(stream, 1);
    if (rc != 0)
        return rc;
    LONG* mode = a.invalidshape_mode(stream);
    *is_set = mode != nullptr && *mode == 1 ? 1 : 0;
    return ZES_stream_return(stream, 0, 1);
}

int ZE_database_listW_API(ZE_CONNECTION r, LONG* num_databases, WCHAR*** databases) {
    // The count reads 0 whatever fails, the connection check included.
    if (num_databases != nullptr)
        *num_databases = 0;
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (num_databases == nullptr || databases == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    *num_databases = 0;
    *databases = nullptr;
    std::vector<std::u16string> list;
    rc = ctDatabaseList(r, &list);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    if (list.size() > 1 && ctDbmsKind(r) == 5 && ctAbove(r, 90000)) {
        list[list.size() - 2] = list.back();
        list.pop_back();
    }
    if (list.size() > 1 && list.front() == list.back())
        list.pop_back();
    if (list.empty())
        return ZES_connection_return(r, 0, 1);
    WCHAR** out = nullptr;
    if (ZES_allocate_wstring_array(&out, static_cast<int>(list.size()), ZE_NAME_LEN + 1) != 0)
        return ZES_connection_return(r, ZE_OUT_OF_CLMEM, 1);
    for (size_t i = 0; i < list.size(); ++i) {
        ZES_wstrncpy(out[i], list[i].c_str(), ZE_NAME_LEN);
        out[i][ZE_NAME_LEN] = 0;
    }
    *num_databases = static_cast<LONG>(list.size());
    *databases = out;
    return ZES_connection_return(r, 0, 1);
}

int ZE_database_list_API(ZE_CONNECTION r, LONG* num_databases, CHAR*** databases) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    if (num_databases == nullptr || databases == nullptr)
        return ZE_INVALID_POINTER;
    *num_databases = 0;
    *databases = nullptr;
    WCHAR** wide = nullptr;
    LONG n = 0;
    rc = ZE_database_listW(r, &n, &wide);
    if (rc != 0 || n == 0)
        return rc;
    CHAR** out = nullptr;
    if (ZES_allocate_string_array(&out, n, ZE_NAME_LEN + 1) != 0) {
        ZES_free(wide);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < n && rc == 0; ++i)
        rc = ctNarrow(r, out[i], ZE_NAME_LEN + 1, wide[i]);
    ZES_free(wide);
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *num_databases = n;
    *databases = out;
    return 0;
}

int ZE_database_useW_API(ZE_CONNECTION r, const WCHAR* database) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (database == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_DatabaseUse);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_string(r->channel, database) == 0 && CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    if (rc == 0) {
        if (ZES_layer_cache_free != nullptr)
            ZES_layer_cache_free(r);
        ZES_free(r->layer_cache);
        r->layer_cache = nullptr;
        r->layer_cache_count = 0;
        r->current_database[0] = 0;
    }
    return ZES_connection_return(r, rc, 1);
}

int ZE_database_use_API(ZE_CONNECTION r, const CHAR* database) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    std::u16string wide;
    bool present = false;
    rc = ctWideArg(r, database, &wide, &present);
    if (rc != 0)
        return rc;
    return ZE_database_useW(r, present ? wide.c_str() : nullptr);
}

namespace {

// One of the three database names: 1 admin, 2 current, 3 default.
int ctDatabaseName(ZE_CONNECTION r, int which, WCHAR* out) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    out[0] = 0;
    LONG kind = ctDbmsKind(r);
    if (kind == 1)
        return ZES_connection_return(r, 0, 1);
    if (kind == 5 && which == 3 && !ctAbove(r, 90000)) {
        ZES_WCharsFromAChars(out, "zel", -1);
        return ZES_connection_return(r, 0, 1);
    }
    if (kind == 5 && which == 1 && !ctAbove(r, 80999)) {
        ZES_WCharsFromAChars(out, "zel", -1);
        return ZES_connection_return(r, 0, 1);
    }
    WCHAR* cached =
        which == 1 ? r->admin_database : (which == 2 ? r->current_database : r->default_database);
    if (cached[0] == 0) {
        std::vector<std::u16string> list;
        rc = ctDatabaseList(r, &list);
        if (rc != 0)
            return ZES_connection_return(r, rc, 1);
        if (cached[0] == 0 && which == 2 && !list.empty())
            ctCopyName(r->current_database, list.front().c_str());
    }
    ZES_wstrcpy(out, cached);
    return ZES_connection_return(r, 0, 1);
}

} // namespace

int ZE_connection_get_admin_databaseW_API(ZE_CONNECTION r, WCHAR* database) {
    return ctDatabaseName(r, 1, database);
}
int ZE_connection_get_databaseW_API(ZE_CONNECTION r, WCHAR* database) {
    return ctDatabaseName(r, 2, database);
}
int ZE_connection_get_default_databaseW_API(ZE_CONNECTION r, WCHAR* database) {
    return ctDatabaseName(r, 3, database);
}
int ZE_connection_get_admin_database_API(ZE_CONNECTION r, CHAR* database) {
    return ctNarrowName(r, database, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_admin_databaseW(r, w); });
}
int ZE_connection_get_database_API(ZE_CONNECTION r, CHAR* database) {
    return ctNarrowName(r, database, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_databaseW(r, w); });
}
int ZE_connection_get_default_database_API(ZE_CONNECTION r, CHAR* database) {
    return ctNarrowName(r, database, ZE_NAME_LEN,
                        [&](WCHAR* w) { return ZE_connection_get_default_databaseW(r, w); });
}

int ZES_flush_all_streams(ZE_CONNECTION r, int stop_on_error, int return_rowids) {
    const ZES_STREAM_ACCESS& a = ZES_stream_access;
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (a.next == nullptr || a.operation == nullptr || a.status == nullptr ||
        a.buffered_write == nullptr || a.flush_buffered_writes == nullptr)
        return 0;
    int result = 0;
    for (ZE_STREAM s = a.next(r, nullptr); s != nullptr; s = a.next(r, s)) {
        ULONG op = a.operation(s);
        if ((op == STREAM_INSERT_ROW || op == STREAM_UPDATE_ROW) && a.buffered_write(s) &&
            a.status(s) == STREAM_EXECUTE) {
            int rc = a.flush_buffered_writes(s);
            if (rc != 0) {
                if (stop_on_error)
                    return rc;
                if (result == 0)
                    result = rc;
            }
        }
        if (return_rowids && a.return_rowids != nullptr)
            a.return_rowids(s);
    }
    return result;
}

int ZES_discard_all_streams(ZE_CONNECTION r) {
    const ZES_STREAM_ACCESS& a = ZES_stream_access;
    if (r == nullptr)
        return ZE_INVALID_POINTER;
    if (a.next == nullptr || a.operation == nullptr || a.status == nullptr ||
        a.buffered_write == nullptr || a.reset_row_buffer == nullptr)
        return 0;
    for (ZE_STREAM s = a.next(r, nullptr); s != nullptr; s = a.next(r, s)) {
        ULONG op = a.operation(s);
        if ((op == STREAM_INSERT_ROW || op == STREAM_UPDATE_ROW) && a.buffered_write(s) &&
            a.status(s) == STREAM_EXECUTE)
            a.reset_row_buffer(s);
    }
    return 0;
}

int ZE_connection_start_transaction_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_BeginTransaction), 1);
}

int ZE_connection_commit_transaction_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    rc = ZES_flush_all_streams(r, 1, 0);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_CommitTransaction), 1);
}

int ZE_connection_rollback_transaction_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_discard_all_streams(r);
    return ZES_connection_return(r, ctStatusCall(r, ZEL_CMD_RollbackTransaction), 1);
}

int ZE_connection_set_transaction_autocommit_API(ZE_CONNECTION r, LONG interval) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (interval < 0)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_SetAutoCommit);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_long(r->channel, interval) == 0 && CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZE_connection_get_transaction_autocommit_API(ZE_CONNECTION r, LONG* interval) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (interval == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (!ctAbove(r, 89999))
        return ZES_connection_return(r, ZE_IOMGR_NOT_AVAILABLE, 1);
    rc = ctStatusCall(r, ZEL_CMD_GetAutoCommit);
    if (rc == 0 && CH_read_long(r->channel, interval) != 0)
        rc = ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZES_convert_binary_layer(ZE_CONNECTION r, const WCHAR* table, const WCHAR* column, LONG mode) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (table == nullptr || column == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (mode != 1 && mode != 2)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ConvertBinaryLayer);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_string(r->channel, table) == 0 && CH_write_string(r->channel, column) == 0 &&
                     CH_write_long(r->channel, mode) == 0 && CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZES_convert_binary_table(ZE_CONNECTION r, const WCHAR* table, LONG mode) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (table == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    if (mode != 1 && mode != 2)
        return ZES_connection_return(r, ZE_INVALID_PARAM_VALUE, 1);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_ConvertBinaryTable);
    LONG status = 0;
    if (rc == 0)
        rc = CH_write_string(r->channel, table) == 0 && CH_write_long(r->channel, mode) == 0 &&
                     CH_read_long(r->channel, &status) == 0
                 ? status
                 : ZE_NET_FAILURE;
    return ZES_connection_return(r, rc, 1);
}

int ZES_list_blob_tables() {
    return 0;
}

namespace {

struct ctClientRules {
    LONG rules;
    const char16_t* separators; // database, owner, column
};

// The client's rules by DBMS id (1 to 10); null for an unknown DBMS.
const ctClientRules* ctClientRulesOf(LONG dbms) {
    static const ctClientRules oracle = {53, u" .."};
    static const ctClientRules informix = {63, u":.."};
    static const ctClientRules dotted = {63, u"..."};
    static const ctClientRules velinfo = {33, u"  ."};
    switch (dbms) {
    case 1:
        return &oracle;
    case 2:
    case 7:
        return &informix;
    case 3:
    case 4:
    case 5:
    case 8:
        return &dotted;
    case 6:
    case 9:
    case 10:
        return &velinfo;
    default:
        return nullptr;
    }
}

void ctStoreRules(ZE_CONNECTION r, LONG rules, const WCHAR* separators) {
    r->name_rules_flags = rules | ZE_QUALIFY_RULES_LOADED;
    r->database_separator = separators[0];
    r->owner_separator = separators[0] != 0 ? separators[1] : 0;
    r->column_separator = r->owner_separator != 0 ? separators[2] : 0;
}

} // namespace

int ZES_make_client_qualify_rules(ZE_CONNECTION r) {
    LONG dbms = 0;
    int rc = ZES_get_dbms_id(r, &dbms);
    if (rc != 0)
        return rc;
    const ctClientRules* rules = ctClientRulesOf(dbms);
    if (rules == nullptr) {
        std::fputs("Warning: ZEL does not support this DBMS. \n", stderr);
        return ZE_FAILURE;
    }
    ctStoreRules(r, rules->rules, rules->separators);
    return 0;
}

int ZES_load_qualify_rules(ZE_CONNECTION r) {
    if (r->name_rules_flags & ZE_QUALIFY_RULES_LOADED)
        return 0;
    if (r->server_release.major <= 3)
        return ZES_make_client_qualify_rules(r);
    int rc = ZES_srvr_command(r->channel, ZEL_CMD_DbmsQualifyRules);
    if (rc != 0)
        return rc;
    // The status, the rules and the separators always travel together.
    LONG status = 0, rules = 0;
    WCHAR separators[ZE_NAME_LEN] = {0};
    if (CH_read_long(r->channel, &status) != 0 || CH_read_long(r->channel, &rules) != 0 ||
        CH_read_string(r->channel, separators, ZE_NAME_LEN) != 0)
        return ZE_NET_FAILURE;
    if (status != 0)
        return status;
    ctStoreRules(r, rules, separators);
    return 0;
}

int ZES_parse_table_name(ZE_CONNECTION r, const WCHAR* name, WCHAR* database, WCHAR* owner,
                         WCHAR* table) {
    if (name == nullptr || database == nullptr || owner == nullptr || table == nullptr)
        return ZE_INVALID_POINTER;
    database[0] = owner[0] = table[0] = 0;
    size_t len = ZES_wstrlen(name);
    if (len > 226)
        return ZE_INVALID_PARAM_VALUE;
    if (r == nullptr)
        return ZE_INVALID_CONNECTION;
    int rc = ZES_load_qualify_rules(r);
    if (rc != 0)
        return rc;
    const WCHAR dsep = r->database_separator;
    const WCHAR osep = r->owner_separator;
    auto fail = [&]() {
        database[0] = owner[0] = table[0] = 0;
        return ZE_INVALID_PARAM_VALUE;
    };
    auto put = [](WCHAR* out, const WCHAR* from, size_t n, size_t limit) {
        if (n >= limit)
            return false;
        ZES_wmemcpy(out, from, static_cast<int>(n));
        out[n] = 0;
        return true;
    };
    if (osep == u' ' && !(r->name_rules_flags & ZE_QUALIFY_TABLE_OWNER))
        return put(table, name, len, 160) ? 0 : fail();
    const WCHAR* last = osep != 0 ? ZES_dstrrchr(name, osep, u'"', u'"') : nullptr;
    if (last == nullptr)
        return put(table, name, len, 160) ? 0 : fail();
    if (!put(table, last + 1, len - static_cast<size_t>(last + 1 - name), 160))
        return fail();
    std::u16string head(name, static_cast<size_t>(last - name));
    if (dsep == u' ') {
        if (head.find(osep) != std::u16string::npos)
            return fail();
        return put(owner, head.c_str(), head.size(), ZE_NAME_LEN) ? 0 : fail();
    }
    const WCHAR* dlast = dsep != 0 ? ZES_dstrrchr(head.c_str(), dsep, u'"', u'"') : nullptr;
    if (dlast == nullptr)
        return put(owner, head.c_str(), head.size(), 160) ? 0 : fail();
    size_t dlen = static_cast<size_t>(dlast - head.c_str());
    std::u16string db = head.substr(0, dlen);
    std::u16string own = head.substr(dlen + 1);
    if (db.find(dsep) != std::u16string::npos || own.find(osep) != std::u16string::npos)
        return fail();
    if (!put(database, db.c_str(), db.size(), ZE_NAME_LEN) ||
        !put(owner, own.c_str(), own.size(), ZE_NAME_LEN))
        return fail();
    return 0;
}
