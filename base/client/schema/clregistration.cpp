// Registration descriptions (client memory only) and the calls that read a
// registration from the server by id or by table name.
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelwstr.h"

namespace {

enum {
    kRgNotInitialised = -189,
    kRgInvalidId = -219,
    kRgTableUnits = 160,
    kRgHasRowId = 0x1,
    kRgRowIdByEngine = 0x2,
    kRgLayer = 0x4,
    kRgMultiversion = 0x8,
    kRgView = 0x80,
};

const char kRgTag[4] = {'R', 'e', 'G', 0};
const char kRgFreed[4] = {'g', 'E', 'r', 0};

int rgOk(const ZE_REGINFO* r) {
    return r != nullptr && std::memcmp(r->tag, kRgTag, 4) == 0 ? 0 : kRgNotInitialised;
}

// The checks of a getter: an open connection, a live record, an output.
int rgGetter(const ZE_REGINFO* r, const void* out) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = rgOk(r);
    if (rc != 0)
        return rc;
    return out == nullptr ? static_cast<int>(ZE_INVALID_POINTER) : 0;
}

// A text of at most units units of a fixed field, ended.
void rgCopy(WCHAR* out, const WCHAR* field, size_t units) {
    size_t n = 0;
    while (n + 1 < units && field[n] != 0)
        ++n;
    std::memcpy(out, field, n * sizeof(WCHAR));
    out[n] = 0;
}

// A table name: null -65; empty, longer than 159 characters or blanks only
// -37.
int rgTableName(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    bool blank = true;
    for (; table[n] != 0 && n < kRgTableUnits; ++n)
        blank = blank && table[n] == u' ';
    return n == 0 || n >= kRgTableUnits || blank ? static_cast<int>(ZE_TABLE_NOEXIST) : 0;
}

// Reads a registration into the caller's record after a zero status; the
// tag stays live.
template <class Write>
int rgRead(ZE_CONNECTION c, LONG opcode, ZE_REGINFO* out, int check, Write write) {
    int rc = ZES_connection_ok(c);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(c);
    rc = check;
    if (rc == 0)
        rc = ZES_srvr_command(c->channel, opcode);
    if (rc == 0 && !write(c->channel))
        rc = ZE_NET_FAILURE;
    LONG status = 0;
    if (rc == 0 && CH_read_long(c->channel, &status) != 0)
        rc = ZE_NET_FAILURE;
    if (rc == 0 && status != 0)
        rc = status;
    if (rc == 0) {
        ZE_REGINFO r;
        std::memset(&r, 0, sizeof r);
        if (CH_read_registration(c->channel, &r) != 0) {
            rc = ZE_NET_FAILURE;
        } else {
            r.table[kRgTableUnits - 1] = 0;
            r.owner[31] = r.database[31] = r.rowid_column[31] = 0;
            std::memcpy(out, &r, sizeof r);
            std::memcpy(out->tag, kRgTag, 4);
        }
    }
    return ZES_connection_return(c, rc, 1);
}

} // namespace

// ---- Descriptions ----------------------------------------------------------------------

int ZE_reginfo_create_API(ZE_REGINFO** reginfo) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (reginfo == nullptr)
        return ZE_INVALID_POINTER;
    auto* r = static_cast<ZE_REGINFO*>(ZES_calloc(1, sizeof(ZE_REGINFO)));
    if (r == nullptr)
        return ZE_OUT_OF_SVMEM;
    std::memcpy(r->tag, kRgTag, 4);
    r->minimum_id = 1;
    *reginfo = r;
    return 0;
}

void ZE_reginfo_free_API(ZE_REGINFO* reginfo) {
    if (reginfo == nullptr)
        return;
    std::memcpy(reginfo->tag, kRgFreed, 4);
    ZES_free(reginfo);
}

int ZE_reginfo_duplicate_API(const ZE_REGINFO* src, ZE_REGINFO* tgt) {
    int rc = rgOk(src);
    if (rc == 0)
        rc = rgOk(tgt);
    if (rc == 0)
        std::memmove(tgt, src, sizeof *tgt);
    return rc;
}

int ZE_reginfo_get_id_API(const ZE_REGINFO* r, LONG* reg_id) {
    int rc = rgGetter(r, reg_id);
    if (rc == 0)
        *reg_id = r->id;
    return rc;
}

int ZE_reginfo_get_access_API(const ZE_REGINFO* r, LONG* privileges) {
    int rc = rgGetter(r, privileges);
    if (rc == 0)
        *privileges = r->privileges;
    return rc;
}

int ZE_reginfo_get_table_nameW_API(const ZE_REGINFO* r, WCHAR* table_name) {
    int rc = rgGetter(r, table_name);
    if (rc != 0)
        return rc;
    WCHAR database[32], owner[32], table[kRgTableUnits];
    rgCopy(database, r->database, 32);
    rgCopy(owner, r->owner, 32);
    rgCopy(table, r->table, kRgTableUnits);
    if (database[0] == u' ')
        ZES_wsprintf(table_name, 226, "%U:%U.%U", database + 1, owner, table);
    else if (database[0] != 0)
        ZES_wsprintf(table_name, 226, "%U.%U.%U", database, owner, table);
    else if (owner[0] == u' ' || owner[0] == 0)
        ZES_wsprintf(table_name, 226, "%U", table);
    else
        ZES_wsprintf(table_name, 226, "%U.%U", owner, table);
    return 0;
}

int ZE_reginfo_get_rowid_columnW_API(const ZE_REGINFO* r, WCHAR* rowid_column, LONG* type) {
    int rc = rgGetter(r, rowid_column);
    if (rc == 0 && type == nullptr)
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    if ((r->flags & kRgHasRowId) == 0) {
        *type = ZE_REGINFO_ROWID_NONE;
        rowid_column[0] = 0;
        return 0;
    }
    *type = (r->flags & kRgRowIdByEngine) ? ZE_REGINFO_ROWID_BY_ENGINE : ZE_REGINFO_ROWID_BY_USER;
    rgCopy(rowid_column, r->rowid_column, 32);
    return 0;
}

int ZE_reginfo_get_descriptionW_API(const ZE_REGINFO* r, WCHAR* description) {
    int rc = rgGetter(r, description);
    if (rc == 0)
        rgCopy(description, r->description, 64);
    return rc;
}

int ZE_reginfo_has_layer_API(const ZE_REGINFO* r) {
    return rgOk(r) == 0 ? static_cast<int>(r->flags & kRgLayer) : 0;
}

int ZE_reginfo_is_multiversion_API(const ZE_REGINFO* r) {
    return rgOk(r) == 0 ? static_cast<int>(r->flags & kRgMultiversion) : 0;
}

int ZE_reginfo_is_view_API(const ZE_REGINFO* r) {
    return rgOk(r) == 0 ? static_cast<int>(r->flags & kRgView) : 0;
}

// ---- Registrations read from the server ---------------------------------------------------

int ZE_registration_get_info_by_id_API(ZE_CONNECTION c, LONG reg_id, ZE_REGINFO* reginfo) {
    int check = rgOk(reginfo);
    if (check == 0 && reg_id <= 0)
        check = kRgInvalidId;
    return rgRead(c, ZEL_CMD_RegistrationGetById, reginfo, check,
                  [&](ZES_CHANNEL* ch) { return CH_write_long(ch, reg_id) == 0; });
}

int ZE_registration_get_infoW_API(ZE_CONNECTION c, const WCHAR* table, ZE_REGINFO* reginfo) {
    int check = rgOk(reginfo);
    if (check == 0)
        check = rgTableName(table);
    return rgRead(c, ZEL_CMD_RegistrationGetByName, reginfo, check,
                  [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
}
