// Localized error texts and the extended errors of connections and streams.
#include <cstdlib>
#include <cstring>
#include <new>

#include "zelalloc.h"
#include "zelconfig.h"
#include "zelconninfo.h"
#include "zelwstr.h"

namespace {

bool ceHasText(LONG code) {
    return (code <= 0 && code > -ZE_ERROR_TEXT_COUNT) ||
           (code <= ZE_WARNING_FIRST && code > ZE_WARNING_FIRST - ZE_WARNING_TEXT_COUNT);
}

// A wide message into a narrow field through the connection's code page.
int ceNarrow(ZE_CONNECTION r, char* out, int capacity, const WCHAR* text) {
    out[0] = '\0';
    if (text == nullptr || text[0] == 0)
        return 0;
    int n = 0;
    int rc = r != nullptr ? ZES_cpgcnv_fromWChars(&r->converter, out, capacity, text, -1, &n)
                          : ZES_fromWChars(out, text, nullptr, capacity, &n);
    if (rc != 0)
        out[0] = '\0';
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}

// The narrow error record from the wide one: the codes and both texts; the
// result is the last conversion's code.
int ceCopyNarrow(ZE_CONNECTION r, ZE_ERROR* out, const ZE_ERRORW* in) {
    out->zel_error = in->zel_error;
    out->ext_error = in->ext_error;
    int rc = ceNarrow(r, out->err_msg1, ZE_ERR_MSG1_LEN, in->err_msg1);
    int rc2 = ceNarrow(r, out->err_msg2, ZE_ERR_MSG2_LEN, in->err_msg2);
    return rc2 != 0 ? rc2 : rc;
}

// Reads the server's error after a GetConnectionError or GetstreamError
// command; stored is copied when the server has nothing newer. 0 or -10.
int ceReadServerError(ZES_CHANNEL* ch, const ZE_ERRORW* stored, ZE_ERRORW* out) {
    LONG status = 0;
    if (CH_read_long(ch, &status) != 0)
        return ZE_NET_FAILURE;
    if (status == 0) {
        std::memcpy(out, stored, sizeof *out);
        return 0;
    }
    out->zel_error = status;
    LONG dbms = 0;
    if (CH_read_long(ch, &dbms) != 0 || CH_read_string(ch, out->err_msg1, ZE_ERR_MSG1_LEN) != 0 ||
        CH_read_string(ch, out->err_msg2, ZE_ERR_MSG2_LEN) != 0)
        return ZE_NET_FAILURE;
    out->ext_error = dbms;
    return 0;
}

} // namespace

int ZE_connection_get_error_stringW_API(ZE_CONNECTION r, LONG code, WCHAR* text) {
    if (ZES_clntgetlang() == nullptr)
        return ZE_error_get_stringW(code, text);
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    if (!ceHasText(code) || code == -ZE_ERROR_TEXT_COUNT)
        return ZE_INVALID_PARAM_VALUE;
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    rc = ZES_srvr_command(r->channel, ZEL_CMD_GetConnectionErrorString);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    LONG status = 0;
    if (CH_write_long(r->channel, code) != 0 || CH_read_long(r->channel, &status) != 0)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    if (status == ZE_NO_LOCALIZED_MESSAGES) {
        ZE_error_get_stringW(code, text);
        return ZES_connection_return(r, status, 1);
    }
    if (status != 0)
        return ZES_connection_return(r, status, 1);
    char narrow[4 * ZE_ERR_MSG1_LEN + 4];
    if (CH_read_astring(r->channel, narrow, sizeof narrow) != 0)
        return ZES_connection_return(r, ZE_NET_FAILURE, 1);
    int n = 0;
    rc = ZES_cpgcnv_toWChars(&r->converter, text, ZE_ERR_MSG1_LEN, narrow, -1, &n);
    if (rc != 0)
        text[0] = 0;
    return ZES_connection_return(r, rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc, 1);
}

int ZE_connection_get_error_string_API(ZE_CONNECTION r, LONG code, CHAR* text) {
    if (r == nullptr) {
        if (ZES_clntgetlang() != nullptr)
            return ZE_INVALID_CONNECTION;
        return ZE_error_get_string(code, text);
    }
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[ZE_ERR_MSG1_LEN] = {0};
    int rc = ZE_connection_get_error_stringW(r, code, wide);
    if (rc != 0 && rc != ZE_NO_LOCALIZED_MESSAGES)
        return rc;
    int crc = ceNarrow(ZES_connection_okA(r) == 0 ? r : nullptr, text, ZE_ERR_MSG1_LEN, wide);
    return crc != 0 ? crc : rc;
}

int ZE_connection_get_ext_errorW_API(ZE_CONNECTION r, ZE_ERRORW* error) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (error == nullptr)
        return ZES_connection_return(r, ZE_INVALID_POINTER, 1);
    std::memset(error, 0, sizeof *error);
    if (r->last_error.zel_error == 0)
        return ZES_connection_return(r, 0, 0);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_GetConnectionError);
    if (rc == 0)
        rc = ceReadServerError(r->channel, &r->last_error, error);
    if (rc != 0) {
        std::memset(error, 0, sizeof *error);
        return ZES_connection_return(r, rc, 1);
    }
    int text = 0;
    if (error->err_msg1[0] == 0)
        text = ZE_error_get_stringW(error->zel_error, error->err_msg1);
    ZES_account_result(r, error->zel_error);
    return ZES_connection_return(r, text, 0);
}

int ZE_connection_get_ext_error_API(ZE_CONNECTION r, ZE_ERROR* error) {
    if (error == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(error, 0, sizeof *error);
    ZE_ERRORW* wide = static_cast<ZE_ERRORW*>(ZES_calloc(1, sizeof(ZE_ERRORW)));
    if (wide == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = ZE_connection_get_ext_errorW(r, wide);
    if (rc == 0 || rc == ZE_INVALID_PARAM_VALUE) {
        int crc = ceCopyNarrow(r, error, wide);
        if (crc != 0)
            rc = crc;
    }
    ZES_free(wide);
    return rc;
}

int ZE_stream_get_ext_errorW_API(ZE_STREAM stream, ZE_ERRORW* error) {
    const ZES_STREAM_ACCESS& a = ZES_stream_access;
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    if (a.check == nullptr || a.error == nullptr || a.connection == nullptr || a.id == nullptr)
        return ZE_NOT_STARTED;
    int rc = a.check(stream, 1);
    if (rc != 0)
        return rc;
    if (error == nullptr)
        return ZES_stream_return(stream, ZE_INVALID_POINTER, 1);
    std::memset(error, 0, sizeof *error);
    ZE_ERRORW stored;
    std::memcpy(&stored, a.error(stream), sizeof stored);
    ZE_CONNECTION r = a.connection(stream);
    if (stored.zel_error == 0)
        return ZES_stream_return(stream, 0, 0);
    rc = ZES_srvr_command(r->channel, ZEL_CMD_GetstreamError);
    if (rc == 0 && CH_write_long(r->channel, a.id(stream)) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0)
        rc = ceReadServerError(r->channel, &stored, error);
    if (rc != 0) {
        std::memset(error, 0, sizeof *error);
        return ZES_stream_return(stream, rc, 1);
    }
    int text = 0;
    if (error->err_msg1[0] == 0)
        text = ZE_error_get_stringW(error->zel_error, error->err_msg1);
    ZES_account_result(r, error->zel_error);
    return ZES_stream_return(stream, text, 0);
}

int ZE_stream_get_ext_error_API(ZE_STREAM stream, ZE_ERROR* error) {
    if (error == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(error, 0, sizeof *error);
    ZE_ERRORW* wide = static_cast<ZE_ERRORW*>(ZES_calloc(1, sizeof(ZE_ERRORW)));
    if (wide == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = ZE_stream_get_ext_errorW(stream, wide);
    if (rc == 0 || rc == ZE_INVALID_PARAM_VALUE) {
        ZE_CONNECTION r = ZES_stream_access.connection != nullptr
                              ? ZES_stream_access.connection(stream)
                              : nullptr;
        int crc = ceCopyNarrow(r, error, wide);
        if (crc != 0)
            rc = crc;
    }
    ZES_free(wide);
    return rc;
}
