// Character binds of edit streams (see dbvalue_charbind.h). The file is
// built once for each client release the layer is delivered for; with
// ORA9I_BUILD it takes the Oracle 9i forms.

#include "dbvalue_charbind.h"

#ifdef ORA9I_BUILD
#include <cstdio>

#include "dbconn.h"
#include "dberror.h"
#include "dbstream.h"
#include "zelrecords.h"
#include "zelutil.h"
#endif

#ifndef ORA9I_BUILD

int32_t db_char_bind_length(uint16_t, int32_t computed) {
    return computed;
}

int db_char_bind_national(_DB_StreamRecord*, DB_SDA_DEF*, const char*, LONG, uint16_t, int32_t,
                          int) {
    return 0;
}

#else // ORA9I_BUILD

namespace {

constexpr uint16_t kCharType = 1; // OCI's SQLT_CHR
// The longest character bind of the 9i client.
constexpr int32_t kCharBindMax = 4000;
constexpr uint8_t kFormNational = 2; // SQLCS_NCHAR

} // namespace

int32_t db_char_bind_length(uint16_t oci_type, int32_t computed) {
    return oci_type == kCharType && computed > kCharBindMax ? kCharBindMax : computed;
}

int db_char_bind_national(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const char* name,
                          LONG zel_type, uint16_t oci_type, int32_t length, int path) {
    if (oci_type != kCharType || (zel_type != ZE_STRING_TYPE && zel_type != ZE_NSTRING_TYPE))
        return 0;
    if (db_sda_set_bind_unicode_attrs(stream->conn, sda, length, 0, name, 0, kFormNational) == 0)
        return 0;
    const DB_OCI_ERROR err = db_sda_oci_error(sda);
    const int code = static_cast<int>(err.code);
    if (path == DB_CHARBIND_SINGLE)
        ZES_print_debug(stderr, "S_bind_column set OCI Bind attribute Error (%d).\n", code);
    else
        ZES_print_debug(stderr, "S_allocate_insert_attr_array OCI Bind attribute Error (%d).\n",
                        code);
    db_stream_err(stream, err);
    return DB_ERR_DBMS;
}

#endif // ORA9I_BUILD
