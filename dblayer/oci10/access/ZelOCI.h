// The base of the layer's OCI helper classes: the connection an object works
// on, its own error record and the error print every helper uses. A failing
// operation of a derived class throws a ZelOCIError made from the object,
// which reads the object's error through the virtual getError.
#pragma once

#include <cstdint>

#include "dberror.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_OCI_SESSION;
struct ZelOCIHandle;
struct OCIType;
struct OCIColl;
struct OCINumber;
struct OCIString;

// The handles of a session of its own, kept over the driver's session
// block (the environment): the error handle holds the failures reported
// through it, the server the database link it is attached to, the session
// its credentials, the service context the server and session set on it.
enum : unsigned {
    ZEL_HTYPE_ERROR = 2,
    ZEL_HTYPE_SVCCTX = 3,
    ZEL_HTYPE_SERVER = 8,
    ZEL_HTYPE_SESSION = 9,
};
enum : unsigned {
    ZEL_ATTR_SERVER = 6,    // of a service context: its server handle
    ZEL_ATTR_SESSION = 7,   // of a service context: its session handle
    ZEL_ATTR_USERNAME = 22, // of a session: the user name (UTF-16, bytes)
    ZEL_ATTR_PASSWORD = 23, // of a session: the password (UTF-16, bytes)
};
// Frees a handle of handleAlloc (its credentials wiped first); null is
// ignored.
void zel_oci_handle_free(ZelOCIHandle* handle);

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
    // The session block the object works in: the connection's, or the one
    // ZelCursor::connect made.
    DB_OCI_SESSION* environment() const { return env_; }

    // A new environment (a session block of its own, not yet open) with
    // the mode; its failure throws the status as an int.
    DB_OCI_SESSION* envCreate(unsigned mode);
    // Opens the environment's session with the credentials (1: the user
    // and password given; otherwise external ones) on the database link.
    void sessionBegin(DB_OCI_SESSION* environment, const WCHAR* user, const WCHAR* password,
                      const WCHAR* link, unsigned credentials);
    // A new handle of the type (ZEL_HTYPE_*) on the object's environment;
    // an unknown type or no environment throws -2 (int), no memory -12.
    ZelOCIHandle* handleAlloc(unsigned type);
    // Sets the attribute (ZEL_ATTR_*) of the handle of the type given; a
    // handle of another type, an attribute it does not take or a value
    // that does not fit throws ZelOCIError(this, -51), the failure kept on
    // the error handle given (when there is one).
    void attrSet(ZelOCIHandle* handle, unsigned handle_type, const void* value, unsigned size,
                 unsigned attribute, ZelOCIHandle* error);
    // Attaches the server handle to the database link (UTF-16, its length
    // in bytes taken from the text); a link too long throws as attrSet.
    void serverAttach(ZelOCIHandle* server, ZelOCIHandle* error, const WCHAR* link);
    // Opens the object's environment's session on the service context's
    // server with the session's credentials (1: the user name and password
    // set on it; otherwise external ones); the failure throws
    // ZelOCIError(this, -51) with the session's error, kept on the error
    // handle given too.
    void sessionBegin(ZelOCIHandle* service, ZelOCIHandle* session, ZelOCIHandle* error,
                      unsigned credentials);

    // The connection's XML context, made once; freed with the object.
    void XMLInitialize();
    void XMLTerminate();
    void* xmlContext() const { return xml_; }

    // The type descriptor of the named type (into *out when given).
    OCIType* getTDO(const char* type_name, OCIType** out = nullptr);
    // A new object of the type; a failure throws -51, no object -999.
    void* objectNew(unsigned short type_code, OCIType* tdo);
    void objectFree(void* object);
    void numberFromInt(OCINumber* number, long value, int flag);
    // A new object string holding the text.
    OCIString* stringFromText(const WCHAR* text);
    void collAppendIntArray(OCIColl* collection, const long* values, long count);
    void collAppendInt(OCIColl* collection, long value);
    // Empties the collection.
    void collTrim(OCIColl* collection);
    void commit();
    void rollback();

    // The object's own error record with `what`.
    void printError(const char* where, const char* what = "OCI error");
    // A narrow text widened and printed.
    void printError(const char* where, const char* what, long code, const char* text);
    // "\nError: where\n       what (code)\n       text" (no text line when
    // the text is empty) to the connection's error log at level 0.
    static void printError(_DB_ConnectionRecord* connection, const char* where, const char* what,
                           long code, const WCHAR* text);

  protected:
    [[noreturn]] void failed(long code);

    _DB_ConnectionRecord* connection_;
    DB_OCI_ERROR error_;
    DB_OCI_SESSION* env_;
    void* xml_ = nullptr;
};
