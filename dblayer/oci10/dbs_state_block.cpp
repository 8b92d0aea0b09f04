#include "dbs_state_block.h"

#include "zelerror.h"
#include "zelwstr.h"

namespace dbsstate {

std::u16string withOwner(_DB_ConnectionRecord* conn, const char* text) {
    std::u16string out;
    std::u16string owner = W(conn->instance_owner);
    for (const char* p = text; *p != 0; ++p) {
        if (p[0] == '%' && p[1] == 'U') {
            out += owner;
            ++p;
        } else
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

int prepareBlock(Stmt& st, const std::u16string& text, int binds, PackageResult* result) {
    std::memset(result, 0, sizeof *result);
    result->error_len = sizeof result->error;
    st.sda.nbnd_cols = binds + 2;
    int rc = db_sda_prepare_stmt(&st.sda, text.c_str());
    if (rc != 0)
        return rc;
    rc = db_sda_bind_by_name(&st.sda, ":sql_code", &result->sql_code, sizeof result->sql_code,
                             oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_name(&st.sda, ":error_string", result->error, sizeof result->error,
                                 oradrv::ext::STR, &result->error_ind, &result->error_len);
    if (rc != 0) {
        dberr(st.sda.conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    return 0;
}

int packageFailure(_DB_ConnectionRecord* conn, const PackageResult& result,
                   const std::u16string& message) {
    ZE_ERRORW& x = conn->xerr;
    std::memset(&x, 0, sizeof x);
    if (result.sql_code > -20999 && result.sql_code < -20000) {
        x.zel_error = result.sql_code + 20000;
        x.ext_error = 0;
    } else {
        x.zel_error = ZE_DBMS_ERROR;
        x.ext_error = result.sql_code;
    }
    ZES_wstrncpy(x.err_msg1, message.c_str(), ZE_ERR_MSG1_LEN - 1);
    if (result.error_ind != -1) {
        size_t units = result.error_len / sizeof(WCHAR);
        size_t room = sizeof result.error / sizeof(WCHAR);
        if (units > room)
            units = room;
        size_t n = 0;
        while (n < units && result.error[n] != 0)
            ++n;
        if (n > ZE_ERR_MSG2_LEN - 1)
            n = ZE_ERR_MSG2_LEN - 1;
        std::memcpy(x.err_msg2, result.error, n * sizeof(WCHAR));
        x.err_msg2[n] = 0;
    }
    return x.zel_error;
}

int executeBlock(Stmt& st, PackageResult* result, const std::u16string& message) {
    result->sql_code = 0;
    result->error[0] = 0;
    result->error_ind = 0;
    result->error_len = sizeof result->error;
    int rc = db_sda_execute_stmt(&st.sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0) {
        dberr(st.sda.conn, db_sda_oci_error(&st.sda));
        return ZE_DBMS_ERROR;
    }
    if (result->sql_code == 0)
        return 0;
    return packageFailure(st.sda.conn, *result, message);
}

} // namespace dbsstate
