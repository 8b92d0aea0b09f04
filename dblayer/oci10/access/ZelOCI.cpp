#include "ZelOCI.h"

#include <cstring>

#include "dbconn.h"
#include "dboci.h"
#include "zelerrlog.h"

ZelOCI::ZelOCI(_DB_ConnectionRecord* connection) : connection_(connection), error_{} {}

ZelOCI::~ZelOCI() = default;

DB_OCI_ERROR ZelOCI::getError() {
    std::memset(&error_, 0, sizeof error_);
    if (connection_ != nullptr)
        error_ = db_oci_get_trans_error(connection_);
    return error_;
}

void ZelOCI::printError(const char* where, const char* what) {
    printError(connection_, where, what, error_.code, error_.message);
}

void ZelOCI::printError(const char* where, const char* what, long code, const char* text) {
    WCHAR wide[DB_OCI_ERRMSG_LEN] = {0};
    for (size_t i = 0; text != nullptr && text[i] != 0 && i + 1 < DB_OCI_ERRMSG_LEN; ++i)
        wide[i] = WCHAR(static_cast<unsigned char>(text[i]));
    printError(connection_, where, what, code, wide);
}

void ZelOCI::printError(_DB_ConnectionRecord* connection, const char* where, const char* what,
                        long code, const WCHAR* text) {
    ZE_ERRLOG* log = connection != nullptr ? connection->error_log : nullptr;
    if (text != nullptr && text[0] != 0)
        ZES_print_zelerr(log, 0, "\nError: %s\n       %s (%d)\n       %U", where, what, int(code),
                         text);
    else
        ZES_print_zelerr(log, 0, "\nError: %s\n       %s (%d)\n", where, what, int(code));
}
