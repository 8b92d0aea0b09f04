/*
 * Wraps calls into the driver's C layer so that a non-zero status becomes an exception. Most
 * operations pass connection_ to a driver function and go through failed, which builds a
 * ZelOCIError; that constructor calls back the virtual getError to copy the failure. env_ starts
 * as the connection's own session block and decides which error record getError looks at first.
 * The second half keeps plain handle records: allocate them, attach the server to a link, set the
 * attributes on the service context and session, and then sessionBegin opens the real session from
 * what they hold.
 */
#include "ZelOCI.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ZelOCIError.h"
#include "dbobject.h"

#include "dbconn.h"
#include "dboci.h"
#include "zelerrlog.h"

// env_ borrows the block embedded in the connection, so the connection must outlive the object.
// Without a connection there is no environment and handleAlloc refuses to work.
ZelOCI::ZelOCI(_DB_ConnectionRecord* connection)
    : connection_(connection), error_{}, env_(connection != nullptr ? &connection->oci : nullptr) {}

ZelOCI::~ZelOCI() {
    XMLTerminate();
}

DB_OCI_ERROR ZelOCI::getError() {
    // Zeroing the whole record first also terminates the message, because the copy below stops one
    // unit short of the buffer.
    std::memset(&error_, 0, sizeof error_);
    // A session of its own reports its own failures first.
    if (env_ != nullptr && connection_ != nullptr && env_ != &connection_->oci &&
        env_->errhp != nullptr && (env_->errhp->code != 0 || !env_->errhp->text.empty())) {
        error_.code = env_->errhp->code;
        const std::u16string text = oradrv::toUtf16(env_->errhp->text);
        const size_t n = std::min(text.size(), size_t(DB_OCI_ERRMSG_LEN - 1));
        std::memcpy(error_.message, text.data(), n * sizeof(WCHAR));
        return error_;
    }
    // Reached as well when a separate session block has an empty error record. With no connection
    // either, the caller gets the zeroed record.
    if (connection_ != nullptr)
        error_ = db_oci_get_trans_error(connection_);
    return error_;
}

void ZelOCI::failed(long code) {
    throw ZelOCIError(this, code);
}

// The new block goes to the caller and env_ is left as it was.
DB_OCI_SESSION* ZelOCI::envCreate(unsigned mode) {
    DB_OCI_SESSION* block = db_oci_session_block_new(int32_t(mode));
    if (block == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    return block;
}

void ZelOCI::sessionBegin(DB_OCI_SESSION* environment, const WCHAR* user, const WCHAR* password,
                          const WCHAR* link, unsigned credentials) {
    // Any credentials value other than DB_OCI_CRED_RDBMS is opened as external.
    const DB_OCI_ERROR e = db_oci_session_block_open(
        environment, user, password, link,
        credentials == DB_OCI_CRED_RDBMS ? DB_OCI_CRED_RDBMS : DB_OCI_CRED_EXT);
    if (e.code != 0) {
        // The error constructor reads the failure through env_, so env_ points at the failed
        // environment just while the exception is built. It is restored before the throw, since
        // the object may be used again after the catch.
        DB_OCI_SESSION* was = env_;
        env_ = environment;
        ZelOCIError error(this, DB_ERR_DBMS);
        env_ = was;
        throw error;
    }
}

void ZelOCI::XMLInitialize() {
    // A second call keeps the context that is already there instead of overwriting the pointer.
    if (xml_ == nullptr)
        db_oci_xml_init(connection_, &xml_);
}

void ZelOCI::XMLTerminate() {
    if (xml_ != nullptr)
        db_oci_xml_free(xml_);
    // Cleared so that the destructor, or another call, does not free the same context twice.
    xml_ = nullptr;
}

OCIType* ZelOCI::getTDO(const char* type_name, OCIType** out) {
    OCIType* local = nullptr;
    // The driver needs somewhere to store the descriptor, so a local takes it when the caller
    // wants only the return value.
    OCIType** into = out != nullptr ? out : &local;
    std::u16string wide;
    // Widens byte by byte; the unsigned cast stops sign extension, so byte 0xE9 becomes 0x00E9 and
    // not 0xFFE9. A null name is looked up as an empty one.
    for (const char* p = type_name; p != nullptr && *p != 0; ++p)
        wide += char16_t(static_cast<unsigned char>(*p));
    if (db_oci_get_tdo(connection_, wide.c_str(), into) != 0)
        failed(DB_ERR_DBMS);
    return *into;
}

void* ZelOCI::objectNew(unsigned short type_code, OCIType* tdo) {
    void* object = nullptr;
    if (db_oci_new_object(connection_, tdo, type_code, &object) != 0)
        failed(DB_ERR_DBMS);
    // The driver can report success and still give no object; this gets its own code so that
    // callers can tell it from a DBMS failure.
    if (object == nullptr)
        failed(-999);
    return object;
}

void ZelOCI::objectFree(void* object) {
    if (object != nullptr && db_oci_free_object(connection_, object) != 0)
        failed(DB_ERR_DBMS);
}

void ZelOCI::numberFromInt(OCINumber* number, long value, int flag) {
    // A negative value forces the flag to 1 whatever the caller passed: -5 with flag 0 goes down
    // with 1, 5 with flag 0 goes down with 0.
    if (db_oci_NUMBER_from_int64(connection_, int64_t(value), flag != 0 || value < 0 ? 1 : 0,
                                 number) != 0)
        failed(DB_ERR_DBMS);
}

OCIString* ZelOCI::stringFromText(const WCHAR* text) {
    OCIString* string = nullptr;
    // The driver call takes narrow text, so the UTF-16 is converted to UTF-8 first; null is
    // treated as empty text.
    const std::string narrow = oradrv::toUtf8(text != nullptr ? std::u16string(text) : u"");
    if (db_oci_STRING_from_text(connection_, narrow.c_str(), &string) != 0)
        failed(DB_ERR_DBMS);
    return string;
}

void ZelOCI::collAppendIntArray(OCIColl* collection, const long* values, long count) {
    std::vector<int> ints;
    // A null array or a count of zero or less leaves the list empty, and the driver is still
    // called with 0 elements.
    for (long i = 0; values != nullptr && i < count; ++i)
        ints.push_back(int(values[i]));
    if (db_oci_collection_append_int_array(connection_, ints.data(), int(ints.size()),
                                           collection) != 0)
        failed(DB_ERR_DBMS);
}

void ZelOCI::collAppendInt(OCIColl* collection, long value) {
    OCINumber number;
    numberFromInt(&number, value, 0);
    if (db_oci_append_column_to_type(connection_, &number, collection) != 0)
        failed(DB_ERR_DBMS);
}

void ZelOCI::collTrim(OCIColl* collection) {
    if (db_oci_trim_elements(connection_, collection) != 0)
        failed(DB_ERR_DBMS);
}

void ZelOCI::commit() {
    if (db_transaction_commit(connection_) != 0)
        failed(DB_ERR_DBMS);
}

void ZelOCI::rollback() {
    if (db_transaction_rollback(connection_) != 0)
        failed(DB_ERR_DBMS);
}

// Prints error_ as the last getError left it; it does not read the error afresh.
void ZelOCI::printError(const char* where, const char* what) {
    printError(connection_, where, what, error_.code, error_.message);
}

void ZelOCI::printError(const char* where, const char* what, long code, const char* text) {
    WCHAR wide[DB_OCI_ERRMSG_LEN] = {0};
    // The i + 1 bound keeps the last unit zero, so longer text is cut and stays terminated.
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

// ---- Handles of a session of its own ---------------------------------------------------

struct ZelOCIHandle {
    // One record serves all four kinds of handle. This tag says which of the fields below mean
    // something, and the operations compare it before using them.
    unsigned type = 0;
    // The block that was current at allocation, not owned. sessionBegin refuses a session handle
    // whose block is no longer the object's.
    DB_OCI_SESSION* environment = nullptr;
    oradrv::OraError error;                 // an error handle's last failure
    WCHAR link[DB_OCI_CONNECT_UNITS] = {0}; // a server's database link
    bool attached = false;                  // the server is attached
    WCHAR user[DB_OCI_NAME_UNITS] = {0};    // a session's credentials
    WCHAR password[DB_OCI_NAME_UNITS] = {0};
    // Borrowed, like the session below: the service context does not keep them alive.
    ZelOCIHandle* server = nullptr;  // a service context's server
    ZelOCIHandle* session = nullptr; // a service context's session
    bool begun = false;              // the session is open
};

// Frees this record alone. A server or session set on a service context has to be freed
// separately, and the session block stays open.
void zel_oci_handle_free(ZelOCIHandle* handle) {
    if (handle == nullptr)
        return;
    std::memset(handle->user, 0, sizeof handle->user);
    std::memset(handle->password, 0, sizeof handle->password);
    delete handle;
}

namespace {

enum : int32_t {
    kNoSuchHandle = -2,
    kIllegalAttribute = 24315, // the handle does not take the attribute
};

// A misused handle or attribute: its error handle keeps the failure, and
// the exception carries it.
[[noreturn]] void handleFailed(ZelOCI* source, ZelOCIHandle* error, const char* what) {
    oradrv::OraError e;
    e.code = kIllegalAttribute;
    e.text = std::string("ORA-24315: illegal attribute type (") + what + ")";
    if (error != nullptr && error->type == ZEL_HTYPE_ERROR)
        error->error = e;
    // The constructor fills in the record from getError, which knows nothing of this misuse, so
    // the record is replaced. The exception then has code -51 and error.code 24315.
    ZelOCIError thrown(source, DB_ERR_DBMS);
    thrown.error = DB_OCI_ERROR{};
    thrown.error.code = e.code;
    const std::u16string text = oradrv::toUtf16(e.text);
    const size_t n = std::min(text.size(), size_t(DB_OCI_ERRMSG_LEN - 1));
    std::memcpy(thrown.error.message, text.data(), n * sizeof(WCHAR));
    throw thrown;
}

// The text of a UTF-16 value given in bytes into a slot of `units` (its
// terminator among them): false when it does not fit.
bool copyUnits(WCHAR* into, size_t units, const void* value, unsigned bytes) {
    // Checked before anything is written, so a refused value leaves the slot unchanged. With units
    // 4, 6 bytes (3 units) fit, 8 bytes leave no room for the terminator and 5 bytes are not whole
    // units.
    if (bytes % sizeof(WCHAR) != 0 || bytes / sizeof(WCHAR) >= units ||
        (value == nullptr && bytes != 0))
        return false;
    // Clears the tail of a longer earlier value and supplies the terminator; a null value of 0
    // bytes simply empties the slot.
    std::memset(into, 0, units * sizeof(WCHAR));
    if (bytes != 0)
        std::memcpy(into, value, bytes);
    return true;
}

} // namespace

// The object keeps no list of its handles, so the caller must free each one with
// zel_oci_handle_free.
ZelOCIHandle* ZelOCI::handleAlloc(unsigned type) {
    if (env_ == nullptr || (type != ZEL_HTYPE_ERROR && type != ZEL_HTYPE_SVCCTX &&
                            type != ZEL_HTYPE_SERVER && type != ZEL_HTYPE_SESSION))
        throw int(kNoSuchHandle);
    auto* handle = new (std::nothrow) ZelOCIHandle();
    if (handle == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    handle->type = type;
    handle->environment = env_;
    return handle;
}

void ZelOCI::attrSet(ZelOCIHandle* handle, unsigned handle_type, const void* value, unsigned size,
                     unsigned attribute, ZelOCIHandle* error) {
    if (handle == nullptr || handle->type != handle_type)
        handleFailed(this, error, "handle of another type");
    // For the server and session attributes the value is the handle itself and size is ignored;
    // for the name and password it is text. The pointer is therefore dereferenced only in the
    // first two cases.
    auto* other = static_cast<ZelOCIHandle*>(const_cast<void*>(value));
    switch (attribute) {
    case ZEL_ATTR_SERVER:
        if (handle_type != ZEL_HTYPE_SVCCTX || other == nullptr || other->type != ZEL_HTYPE_SERVER)
            handleFailed(this, error, "server");
        handle->server = other;
        return;
    case ZEL_ATTR_SESSION:
        if (handle_type != ZEL_HTYPE_SVCCTX || other == nullptr || other->type != ZEL_HTYPE_SESSION)
            handleFailed(this, error, "session");
        handle->session = other;
        return;
    case ZEL_ATTR_USERNAME:
        if (handle_type != ZEL_HTYPE_SESSION ||
            !copyUnits(handle->user, DB_OCI_NAME_UNITS, value, size))
            handleFailed(this, error, "user name");
        return;
    case ZEL_ATTR_PASSWORD:
        if (handle_type != ZEL_HTYPE_SESSION ||
            !copyUnits(handle->password, DB_OCI_NAME_UNITS, value, size))
            handleFailed(this, error, "password");
        return;
    default:
        handleFailed(this, error, "attribute");
    }
}

// Contacts no server: it stores the link, which sessionBegin passes on later. A null link is
// stored as empty text.
void ZelOCI::serverAttach(ZelOCIHandle* server, ZelOCIHandle* error, const WCHAR* link) {
    if (server == nullptr || server->type != ZEL_HTYPE_SERVER)
        handleFailed(this, error, "server");
    const size_t units = link != nullptr ? std::char_traits<char16_t>::length(link) : 0;
    if (!copyUnits(server->link, DB_OCI_CONNECT_UNITS, link, unsigned(units * sizeof(WCHAR))))
        handleFailed(this, error, "database link");
    server->attached = true;
}

void ZelOCI::sessionBegin(ZelOCIHandle* service, ZelOCIHandle* session, ZelOCIHandle* error,
                          unsigned credentials) {
    // The server must be attached and set on the service context before this call, since the link
    // is read from there.
    if (service == nullptr || service->type != ZEL_HTYPE_SVCCTX || service->server == nullptr ||
        !service->server->attached)
        handleFailed(this, error, "service context without its server");
    // The separate null test matters because two null environments would compare equal.
    if (session == nullptr || session->type != ZEL_HTYPE_SESSION || session->environment != env_ ||
        env_ == nullptr)
        handleFailed(this, error, "session");
    const bool rdbms = credentials == DB_OCI_CRED_RDBMS;
    const DB_OCI_ERROR e = db_oci_session_block_open(
        env_, rdbms ? session->user : nullptr, rdbms ? session->password : nullptr,
        service->server->link, rdbms ? DB_OCI_CRED_RDBMS : DB_OCI_CRED_EXT);
    if (e.code != 0) {
        // The error handle gets its copy before failed throws, as nothing after that call runs.
        if (error != nullptr && error->type == ZEL_HTYPE_ERROR && env_->errhp != nullptr)
            error->error = *env_->errhp;
        failed(DB_ERR_DBMS);
    }
    session->begun = true;
}
