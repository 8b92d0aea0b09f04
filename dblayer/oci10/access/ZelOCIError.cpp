/*
 * Builds the exception by copying the source's connection and error record, so that it can still
 * be printed after the source is gone.
 */
#include "ZelOCIError.h"

#include "ZelOCI.h"

// A null source gives no connection and a zeroed record.
ZelOCIError::ZelOCIError(ZelOCI* source, long code_)
    : connection(source != nullptr ? source->connection() : nullptr),
      error(source != nullptr ? source->getError() : DB_OCI_ERROR{}), code(int(code_)) {}

ZelOCIError::ZelOCIError(_DB_ConnectionRecord* connection_, const DB_OCI_ERROR& error_, long code_)
    : connection(connection_), error(error_), code(int(code_)) {}

void ZelOCIError::printError(const char* where) const {
    ZelOCI::printError(connection, where, "OCI error", error.code, error.message);
}
