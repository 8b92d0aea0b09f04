// The failure thrown by the layer's OCI helper classes: the connection of the
// object that failed, a copy of that object's error record at the time of
// the failure (so it outlives the object) and the engine code the thrower
// chose (-51, or -999 for an object that could not be made).
#pragma once

#include "dberror.h"

struct _DB_ConnectionRecord;
class ZelOCI;

class ZelOCIError {
  public:
    // Takes the source's connection and the record its getError returns.
    ZelOCIError(ZelOCI* source, long code);
    // A record read elsewhere (a session call outside any helper object).
    ZelOCIError(_DB_ConnectionRecord* connection, const DB_OCI_ERROR& error, long code);

    // The record through ZelOCI::printError with "OCI error".
    void printError(const char* where) const;

    _DB_ConnectionRecord* connection;
    DB_OCI_ERROR error;
    int code;
};
