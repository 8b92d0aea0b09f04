// The storage-keyword commands over the database layer's DBTUNE table.
#include <cstring>

#include "svr_dbtune.h"
#include "zelchanl.h"
#include "zeldatawire.h"
#include "zeldb.h"
#include "zeldbtune.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

enum { kNameUnits = ZE_DBTUNE_NAME_LEN + 1, ZE_INSUFFICIENT_PERMISSIONS = -25 };

// "_NULL" stands for none: an empty name.
void svNone(WCHAR* name) {
    static const WCHAR none[] = u"_NULL";
    if (std::memcmp(name, none, sizeof none) == 0)
        name[0] = 0;
}

void svXerr(srvr_info* handle, int rc) {
    if (handle->dbConnection != nullptr)
        handle->connectionError = DB_instance_get_xerr(handle->dbConnection);
    if (handle->connectionError.zel_error == 0)
        handle->connectionError.zel_error = rc;
}

// A change of the table: the read-only status, -25 for a user who is not
// the administrator, else 0.
int svMayChange(srvr_info* handle) {
    if (handle->readOnly)
        return handle->readOnlyStatus;
    WCHAR user[256] = {0};
    if (DB_instance_get_current_user(handle->dbConnection, user) != 0 ||
        !DB_instance_user_is_zel_admin(handle->dbConnection, user))
        return ZE_INSUFFICIENT_PERMISSIONS;
    return 0;
}

// The status, then on 0 the count and that many names; the names are freed.
int svAnswerNames(srvr_info* handle, int rc, int count, WCHAR** names) {
    ZES_CHANNEL* ch = handle->channel;
    struct Free {
        WCHAR** v;
        int n;
        ~Free() { ZES_dbtune_free_keyword_list(v, n); }
    } guard{names, count};
    if (rc != 0)
        svXerr(handle, rc);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    if (CH_write_long(ch, count) != 0)
        return ZE_NET_FAILURE;
    for (int i = 0; i < count; ++i)
        if (CH_write_dynamic_string(ch, names[i]) != 0)
            return ZE_NET_FAILURE;
    return 0;
}

// The keyword and parameter of a request, "_NULL" as empty when none says
// so: 0, or -10 answered.
int svReadNames(srvr_info* handle, WCHAR* keyword, WCHAR* parameter, bool keyword_none) {
    ZES_CHANNEL* ch = handle->channel;
    if (CH_read_string(ch, keyword, kNameUnits) != 0 ||
        CH_read_string(ch, parameter, kNameUnits) != 0) {
        clntret(ch, ZE_NET_FAILURE);
        return ZE_NET_FAILURE;
    }
    clear_connection_error(handle);
    if (keyword_none)
        svNone(keyword);
    svNone(parameter);
    return 0;
}

// Every parameter of the records must be one the instance knows (a layer
// would otherwise keep or drop a name it has no use for): 0, or -429 with
// the failing row naming the first unknown one.
int svKnownParameters(srvr_info* handle, ZE_DBTUNEKEYWORD** list, LONG count,
                      _DB_DbtuneFailedRow* failed) {
    WCHAR** names = nullptr;
    int known = 0;
    int rc = DB_dbtune_get_parameters(handle->dbConnection, &names, &known);
    struct Free {
        WCHAR*** v;
        int* n;
        ~Free() { ZES_dbtune_free_keyword_list(*v, *n); }
    } guard{&names, &known};
    if (rc != 0)
        return rc;
    for (LONG k = 0; k < count; ++k) {
        const ZE_DBTUNEKEYWORD* record = list[k];
        for (int p = 0;
             record != nullptr && record->parameters != nullptr && p < record->num_parameters;
             ++p) {
            const ZE_DBTUNEPARAM& param = record->parameters[p];
            bool found = false;
            for (int i = 0; i < known && !found; ++i)
                found = names[i] != nullptr && ZES_wstrcasecmp(names[i], param.name) == 0;
            if (found)
                continue;
            std::memset(failed, 0, sizeof *failed);
            ZES_wstrncpy(failed->keyword, record->name, DBTUNE_NAME_UNITS - 1);
            ZES_wstrncpy(failed->parameter, param.name, DBTUNE_NAME_UNITS - 1);
            ZES_wstrncpy(failed->config_string, param.value != nullptr ? param.value : u"",
                         DBTUNE_FAILED_STRING_UNITS - 1);
            return ZE_INVALID_DBTUNE_DATA;
        }
    }
    return 0;
}

} // namespace

int SV_dbtune_get_list(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR keyword[kNameUnits] = {0};
    WCHAR parameter[kNameUnits] = {0};
    if (svReadNames(handle, keyword, parameter, true) != 0)
        return ZE_NET_FAILURE;
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    int rc = DB_dbtune_get_list(handle->dbConnection, keyword, parameter, &list, &count);
    struct Free {
        ZE_DBTUNEKEYWORD*** v;
        int* n;
        ~Free() { ZES_dbtunekeywordinfo_free_list(*v, *n); }
    } guard{&list, &count};
    if (rc != 0)
        svXerr(handle, rc);
    if (clntret(ch, rc) != 0 || rc != 0)
        return rc;
    return CH_write_dbtuneKeywordInfo_list(ch, list, count) == 0 ? 0 : ZE_NET_FAILURE;
}

int SV_dbtune_alter(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    ZE_DBTUNEKEYWORD** list = nullptr;
    LONG count = 0;
    if (CH_read_dbtuneKeywordInfo_list(ch, &list, &count) != 0)
        return ZE_NET_FAILURE;
    struct Free {
        ZE_DBTUNEKEYWORD** v;
        LONG n;
        ~Free() { ZES_dbtunekeywordinfo_free_list(v, static_cast<int>(n)); }
    } guard{list, count};
    clear_connection_error(handle);
    _DB_DbtuneFailedRow failed;
    std::memset(&failed, 0, sizeof failed);
    int rc = 0;
    if (count > 0) {
        rc = svMayChange(handle);
        if (rc == 0 && (rc = svKnownParameters(handle, list, count, &failed)) != 0)
            handle->connectionError.zel_error = rc;
        if (rc == 0) {
            rc = DB_dbtune_insert(handle->dbConnection, list, static_cast<int>(count), 1, &failed);
            if (rc != 0)
                svXerr(handle, rc);
        }
    }
    if (clntret(ch, rc) != 0 || rc == 0)
        return rc;
    if (CH_write_string(ch, failed.keyword) != 0 || CH_write_string(ch, failed.parameter) != 0 ||
        CH_write_string(ch, failed.config_string) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_dbtune_get_keyword_list(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR** names = nullptr;
    int count = 0;
    int rc = DB_dbtune_get_keywords(handle->dbConnection, &names, &count);
    return svAnswerNames(handle, rc, count, names);
}

int SV_dbtune_get_parameter_list(srvr_info* handle) {
    clear_connection_error(handle);
    WCHAR** names = nullptr;
    int count = 0;
    int rc = DB_dbtune_get_parameters(handle->dbConnection, &names, &count);
    return svAnswerNames(handle, rc, count, names);
}

int SV_dbtune_delete_data(srvr_info* handle) {
    ZES_CHANNEL* ch = handle->channel;
    WCHAR keyword[kNameUnits] = {0};
    WCHAR parameter[kNameUnits] = {0};
    if (svReadNames(handle, keyword, parameter, false) != 0)
        return ZE_NET_FAILURE;
    int rc = svMayChange(handle);
    // The rows go in one unit of work, committed unless a user transaction
    // is open.
    if (rc == 0)
        rc = DB_trans_updt_start(handle->dbConnection);
    if (rc == 0) {
        rc = DB_dbtune_delete_data(handle->dbConnection, keyword, parameter);
        if (rc == 0)
            rc = DB_trans_updt_commit(handle->dbConnection);
        else
            DB_trans_updt_rollback(handle->dbConnection);
    }
    if (rc != 0)
        svXerr(handle, rc);
    return clntret(ch, rc);
}

// ---- The table from and into a file of the engine home's etc ------------------------------

namespace {

// A file name of the import and export commands: read, or -10 answered.
bool svReadFile(srvr_info* handle, WCHAR* file) {
    if (CH_read_string(handle->channel, file, 512) == 0)
        return true;
    clntret(handle->channel, ZE_NET_FAILURE);
    return false;
}

} // namespace

int SV_connection_import_dbtune(srvr_info* handle) {
    WCHAR file[512] = {0};
    if (!svReadFile(handle, file))
        return ZE_NET_FAILURE;
    clear_connection_error(handle);
    _DB_DbtuneFailedRow failed;
    std::memset(&failed, 0, sizeof failed);
    int rc = svMayChange(handle);
    if (rc == 0 && (rc = DB_instance_import_dbtune(handle->dbConnection, file, &failed)) != 0) {
        svXerr(handle, rc);
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Error: Importing data from \"%U\" file to DBTUNE Table (%d)\n", file, rc);
    }
    if (clntret(handle->channel, rc) != 0 || rc == 0)
        return rc;
    if (CH_write_string(handle->channel, failed.keyword) != 0 ||
        CH_write_string(handle->channel, failed.parameter) != 0 ||
        CH_write_string(handle->channel, failed.config_string) != 0)
        return ZE_NET_FAILURE;
    return rc;
}

int SV_connection_export_dbtune(srvr_info* handle) {
    WCHAR file[512] = {0};
    if (!svReadFile(handle, file))
        return ZE_NET_FAILURE;
    clear_connection_error(handle);
    int rc = handle->readOnly ? handle->readOnlyStatus : 0;
    if (rc == 0 && (rc = DB_instance_export_dbtune(handle->dbConnection, file)) != 0) {
        svXerr(handle, rc);
        ZES_print_zelerr(&handle->errorLog, 0,
                         "Error: Exporting data from DBTUNE Table to \"%U\" file (%d)\n", file, rc);
    }
    if (clntret(handle->channel, rc) != 0)
        return ZE_NET_FAILURE;
    return rc;
}
