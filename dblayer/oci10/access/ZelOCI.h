// The base of the layer's OCI helper classes: the connection an object works
// on, its own error record and the error print every helper uses. A failing
// operation of a derived class throws a ZelOCIError made from the object,
// which reads the object's error through the virtual getError.
#pragma once

#include "dberror.h"

struct _DB_ConnectionRecord;

class ZelOCI {
  public:
    explicit ZelOCI(_DB_ConnectionRecord* connection);
    virtual ~ZelOCI();
    ZelOCI(const ZelOCI&) = delete;
    ZelOCI& operator=(const ZelOCI&) = delete;

    // The error of the object's session: the connection's transaction
    // error. Derived classes read their statement's error first.
    virtual DB_OCI_ERROR getError();

    _DB_ConnectionRecord* connection() const { return connection_; }

    // The object's own error record with `what`.
    void printError(const char* where, const char* what = "OCI error");
    // A narrow text widened and printed.
    void printError(const char* where, const char* what, long code, const char* text);
    // "\nError: where\n       what (code)\n       text" (no text line when
    // the text is empty) to the connection's error log at level 0.
    static void printError(_DB_ConnectionRecord* connection, const char* where, const char* what,
                           long code, const WCHAR* text);

  protected:
    _DB_ConnectionRecord* connection_;
    DB_OCI_ERROR error_;
};
