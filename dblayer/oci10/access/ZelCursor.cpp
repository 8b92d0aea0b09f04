#include "ZelCursor.h"

#include <cstring>
#include <vector>

#include "ZelOCIError.h"
#include "ZelSQLString.h"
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

ZelCursor::~ZelCursor() {
    if (sda_ == &own_)
        db_sda_free(&own_);
}

DB_OCI_ERROR ZelCursor::getError() {
    std::memset(&error_, 0, sizeof error_);
    if (sda_ != nullptr && sda_->errhp != nullptr)
        error_ = db_sda_oci_error(sda_);
    if (error_.code == 0 && connection_ != nullptr)
        error_ = db_oci_get_trans_error(connection_);
    return error_;
}

void ZelCursor::initialize(_DB_ConnectionRecord* connection) {
    if (std::memcmp(sda_->tag, "SdA", 4) != 0 || sda_->conn != connection)
        db_sda_init(connection, sda_);
    connection_ = connection;
}

void ZelCursor::reset() {
    db_sda_free(sda_);
}

void ZelCursor::fail(int rc) {
    ZelOCIError e(this, rc < 0 ? rc : DB_ERR_DBMS);
    if (e.error.code == 0 && rc > 0)
        e.error.code = rc;
    throw e;
}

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
        sda_->nbnd_cols = sda_->ndfn_cols = 0;
        fail(rc);
    }
}

void ZelCursor::bindByName(const char* name, void* buffer, long size, long type, void* indicator,
                           void* length) {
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

DB_SDA_DEF* ZelCursor::execute(long iterations, long mode) {
    return check(db_sda_execute_stmt(sda_, uint32_t(iterations), int(mode))) == 1403 ? sda_
                                                                                     : nullptr;
}

DB_SDA_DEF* ZelCursor::fetch(long rows) {
    return check(db_sda_fetch(sda_, uint32_t(rows))) == 1403 ? sda_ : nullptr;
}

bool ZelCursor::prepared() const {
    return sda_->stmthp != nullptr && (sda_->nbnd_cols > 0 || sda_->ndfn_cols > 0);
}
