/*
 * Wraps one statement descriptor in a cursor that prepares, binds, defines, executes and fetches,
 * and turns failing return codes into thrown errors. The descriptor is either the cursor's own or
 * one borrowed from the caller, and the statement calls go through the same pointer to it. Bind
 * and define counts have to be in the descriptor before a prepare, either from the constructor or
 * from the prepare that takes them. A cursor can also move to a second session, which is opened
 * once and then kept on the connection for later cursors.
 */
#include "ZelCursor.h"

#include <cstring>
#include <vector>

#include "ZelOCIError.h"
#include "ZelSQLString.h"
#include "dbconn.h"
#include "dbtrans_io.h"
#include "zeldb_codes.h"

ZelCursor::ZelCursor(_DB_ConnectionRecord* connection) : ZelOCI(connection), own_{}, sda_(&own_) {
    db_sda_init(connection, &own_);
}

ZelCursor::ZelCursor(_DB_ConnectionRecord* connection, long defines, long binds)
    : ZelCursor(connection) {
    own_.ndfn_cols = int(defines);
    own_.nbnd_cols = int(binds);
}

ZelCursor::ZelCursor(DB_SDA_DEF* descriptor)
    : ZelOCI(descriptor != nullptr ? descriptor->conn : nullptr), own_{}, sda_(descriptor) {}

// A borrowed descriptor stays with its owner. The session block is still set here only when a
// connect failed partway, since a successful one hands it to its caller.
ZelCursor::~ZelCursor() {
    if (sda_ == &own_)
        db_sda_free(&own_);
    db_oci_session_block_free(block_);
}

namespace {

// The handles of one connect, freed when it ends (the session lives on in
// the environment).
struct ConnectHandles {
    ZelOCIHandle* error = nullptr;
    ZelOCIHandle* server = nullptr;
    ZelOCIHandle* service = nullptr;
    ZelOCIHandle* session = nullptr;
    ~ConnectHandles() {
        zel_oci_handle_free(session);
        zel_oci_handle_free(service);
        zel_oci_handle_free(server);
        zel_oci_handle_free(error);
    }
};

// Stops at the slot's end, so a name that fills its slot without a terminator is still measured:
// with a slot of 4, "ABCD" gives 4 and "AB" gives 2.
size_t unitsOf(const WCHAR* text, size_t slot) {
    size_t n = 0;
    while (n < slot && text[n] != 0)
        ++n;
    return n;
}

} // namespace

DB_OCI_SESSION* ZelCursor::connect(DB_OCI_CONNECTION_INFO& info, unsigned mode) {
    DB_OCI_SESSION* block = envCreate(mode);
    // Held by the cursor until the connect succeeds, so that a throw further down leaves the block
    // to the destructor.
    block_ = block;
    env_ = block;
    const bool rdbms = info.credentials == DB_OCI_CRED_RDBMS;
    try {
        // Error, server, service context and session handles; the server
        // attached to the link and set on the service context; the
        // credentials on the session; the session begun and set on the
        // service context.
        ConnectHandles h;
        h.error = handleAlloc(ZEL_HTYPE_ERROR);
        h.server = handleAlloc(ZEL_HTYPE_SERVER);
        h.service = handleAlloc(ZEL_HTYPE_SVCCTX);
        h.session = handleAlloc(ZEL_HTYPE_SESSION);
        serverAttach(h.server, h.error, info.database_link);
        attrSet(h.service, ZEL_HTYPE_SVCCTX, h.server, 0, ZEL_ATTR_SERVER, h.error);
        if (rdbms) {
            const size_t user = unitsOf(info.user, DB_OCI_NAME_UNITS);
            const size_t password = unitsOf(info.password, DB_OCI_NAME_UNITS);
            // The length is in bytes, not units: a name of 5 units is passed as 5 * sizeof(WCHAR).
            attrSet(h.session, ZEL_HTYPE_SESSION, info.user, unsigned(user * sizeof(WCHAR)),
                    ZEL_ATTR_USERNAME, h.error);
            attrSet(h.session, ZEL_HTYPE_SESSION, info.password, unsigned(password * sizeof(WCHAR)),
                    ZEL_ATTR_PASSWORD, h.error);
        }
        sessionBegin(h.service, h.session, h.error, unsigned(info.credentials));
        attrSet(h.service, ZEL_HTYPE_SVCCTX, h.session, 0, ZEL_ATTR_SESSION, h.error);
    } catch (...) {
        // The names are wiped from the caller's record on failure as well as on success, so the
        // same record can't serve a second connect without being filled again.
        if (rdbms) {
            std::memset(info.user, 0, sizeof info.user);
            std::memset(info.password, 0, sizeof info.password);
        }
        throw;
    }
    if (rdbms) {
        std::memset(info.user, 0, sizeof info.user);
        std::memset(info.password, 0, sizeof info.password);
    }
    // From here the caller owns the block.
    block_ = nullptr;
    return block;
}

// Does nothing without a connection or while db_is_user_trans holds. Call it before preparing,
// because a change of session frees the statement.
void ZelCursor::reinitialize() {
    _DB_ConnectionRecord* conn = connection_;
    if (conn == nullptr || db_is_user_trans(conn))
        return;
    DB_OCI_SESSION* second = conn->oci.next;
    if (second == nullptr) {
        DB_OCI_CONNECTION_INFO info{};
        // Works on a copy, because connect clears the names it is given and the connection's own
        // must survive.
        std::memcpy(info.user, conn->oci.user, sizeof info.user);
        std::memcpy(info.password, conn->oci.password, sizeof info.password);
        std::memcpy(info.database_link, conn->oci.connect_string, sizeof info.database_link);
        info.credentials = conn->oci.cred_kind;
        DB_OCI_SESSION* was = env_;
        try {
            second = connect(info, unsigned(conn->oci.env_mode));
        } catch (...) {
            // connect has already pointed env_ at the new block by the time it can throw.
            env_ = was;
            throw;
        }
        conn->oci.next = second;
    }
    env_ = second;
    if (sda_->svchp == second->svchp)
        return;
    db_sda_free_stmt(sda_);
    sda_->envhp = second;
    sda_->svchp = second->svchp;
}

DB_OCI_ERROR ZelCursor::getError() {
    // A session of its own that failed to open reports that first.
    if (env_ != nullptr && connection_ != nullptr && env_ != &connection_->oci &&
        env_->svchp != sda_->svchp)
        return ZelOCI::getError();
    std::memset(&error_, 0, sizeof error_);
    if (sda_ != nullptr && sda_->errhp != nullptr)
        error_ = db_sda_oci_error(sda_);
    if (error_.code == 0 && connection_ != nullptr)
        error_ = db_oci_get_trans_error(connection_);
    return error_;
}

void ZelCursor::initialize(_DB_ConnectionRecord* connection) {
    // Four bytes include the tag's terminating zero. A descriptor already set up for this
    // connection keeps its state.
    if (std::memcmp(sda_->tag, "SdA", 4) != 0 || sda_->conn != connection)
        db_sda_init(connection, sda_);
    connection_ = connection;
    env_ = connection != nullptr ? &connection->oci : nullptr;
}

void ZelCursor::reset() {
    db_sda_free(sda_);
}

void ZelCursor::fail(int rc) {
    // Negative codes pass through unchanged. A positive one becomes DB_ERR_DBMS and, if no error
    // code was recorded, is kept there: 942 would show as error code 942.
    ZelOCIError e(this, rc < 0 ? rc : DB_ERR_DBMS);
    if (e.error.code == 0 && rc > 0)
        e.error.code = rc;
    throw e;
}

// 1403 is Oracle's "no data found", an ordinary result that goes back to the caller.
int ZelCursor::check(int rc) {
    if (rc != 0 && rc != 1403)
        fail(rc);
    return rc;
}

void ZelCursor::prepare(const ZelSQLString& sql) {
    prepare(sql.c_str());
}

void ZelCursor::prepare(const char* text) {
    std::vector<WCHAR> wide;
    // Each byte becomes one unit. Without the unsigned cast, a byte such as 0xE9 could be
    // sign-extended to 0xFFE9. Null text is prepared as an empty statement.
    for (const char* p = text; p != nullptr && *p != 0; ++p)
        wide.push_back(WCHAR(static_cast<unsigned char>(*p)));
    wide.push_back(0);
    prepare(wide.data());
}

void ZelCursor::prepare(const WCHAR* text) {
    const int rc = db_sda_prepare_stmt(sda_, text);
    if (rc != 0)
        fail(rc);
}

void ZelCursor::prepare(int binds, int defines, const WCHAR* text) {
    db_sda_free_stmt(sda_);
    sda_->nbnd_cols = binds;
    sda_->ndfn_cols = defines;
    const int rc = db_sda_prepare_stmt(sda_, text);
    if (rc != 0) {
        // Zero counts make prepared() answer false after a failure.
        sda_->nbnd_cols = sda_->ndfn_cols = 0;
        fail(rc);
    }
}

void ZelCursor::bindByName(const char* name, void* buffer, long size, long type, void* indicator,
                           void* length) {
    // The indicator and length buffers must hold 16-bit elements, as the casts take them as such.
    check(db_sda_bind_by_name(sda_, name, buffer, int32_t(size), uint16_t(type),
                              static_cast<int16_t*>(indicator), static_cast<uint16_t*>(length)));
}

void ZelCursor::bindByName(const char* name, OCIType* tdo, void** object, long type,
                           void** indicator) {
    check(db_sda_bind_object_by_name(sda_, name, tdo, object, uint16_t(type), indicator));
}

void ZelCursor::defineByPos(long position, void* buffer, long size, long type, void* indicator,
                            void* length, void* return_code) {
    check(db_sda_define_by_pos(sda_, int(position), buffer, int32_t(size), uint16_t(type),
                               static_cast<int16_t*>(indicator), static_cast<uint16_t*>(length),
                               static_cast<uint16_t*>(return_code)));
}

void ZelCursor::defineByPos(long position, OCIType* tdo, void** object, long type,
                            void** indicator) {
    check(db_sda_define_object_by_pos(sda_, int(position), tdo, object, uint16_t(type), indicator));
}

// Non-null means the end of the data was reached, not success; null means the call succeeded with
// no such signal.
DB_SDA_DEF* ZelCursor::execute(long iterations, long mode) {
    return check(db_sda_execute_stmt(sda_, uint32_t(iterations), int(mode))) == 1403 ? sda_
                                                                                     : nullptr;
}

DB_SDA_DEF* ZelCursor::fetch(long rows) {
    return check(db_sda_fetch(sda_, uint32_t(rows))) == 1403 ? sda_ : nullptr;
}

// A statement without binds and defines counts as not prepared, even when its handle exists.
bool ZelCursor::prepared() const {
    return sda_->stmthp != nullptr && (sda_->nbnd_cols > 0 || sda_->ndfn_cols > 0);
}
