// Registration descriptions (client memory only) and the calls that read a
// registration from the server by id or by table name.
#include <cstring>
#include <ctime>

#include "clregistration_int.h"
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
    kRgApp1 = 0x200,
    kRgApp2 = 0x400,
    kRgAllocationOne = 0x1000,
    kRgNoEngineRowId = -169,
    kRgBadApplication = -501,
};

const char kRgTag[4] = {'R', 'e', 'G', 0};
const char kRgFreed[4] = {'g', 'E', 'r', 0};

using zreg::ok;

// The checks of a getter: an open connection, a live record, an output.
int rgGetter(const ZE_REGINFO* r, const void* out) {
    int rc = ZES_any_connections();
    if (rc == 0)
        rc = ok(r);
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

// Reads a registration into the caller's record after a zero status; the
// tag stays live.
template <class Write>
int rgRead(ZE_CONNECTION c, LONG opcode, ZE_REGINFO* out, int check, Write write) {
    return zreg::call(c, opcode, check, write, [&](ZES_CHANNEL* ch) {
        ZE_REGINFO r;
        std::memset(&r, 0, sizeof r);
        if (CH_read_registration(ch, &r) != 0)
            return static_cast<int>(ZE_NET_FAILURE);
        r.table[kRgTableUnits - 1] = 0;
        r.owner[31] = r.database[31] = r.rowid_column[31] = 0;
        std::memcpy(out, &r, sizeof r);
        std::memcpy(out->tag, kRgTag, 4);
        return 0;
    });
}

} // namespace

namespace zreg {

int ok(const ZE_REGINFO* r) {
    return r != nullptr && std::memcmp(r->tag, kRgTag, 4) == 0 ? 0 : kRgNotInitialised;
}

int tableName(const WCHAR* table) {
    if (table == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    bool blank = true;
    for (; table[n] != 0 && n < kRgTableUnits; ++n)
        blank = blank && table[n] == u' ';
    return n == 0 || n >= kRgTableUnits || blank ? static_cast<int>(ZE_TABLE_NOEXIST) : 0;
}

} // namespace zreg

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
    int rc = ok(src);
    if (rc == 0)
        rc = ok(tgt);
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
    return ok(r) == 0 ? static_cast<int>(r->flags & kRgLayer) : 0;
}

int ZE_reginfo_is_multiversion_API(const ZE_REGINFO* r) {
    return ok(r) == 0 ? static_cast<int>(r->flags & kRgMultiversion) : 0;
}

int ZE_reginfo_is_view_API(const ZE_REGINFO* r) {
    return ok(r) == 0 ? static_cast<int>(r->flags & kRgView) : 0;
}

// The remaining fields and flags.

namespace {

// Sets or clears a flag bit of a live record.
int rgFlag(ZE_REGINFO* r, LONG bit, LONG on) {
    int rc = rgGetter(r, r);
    if (rc == 0)
        r->flags = on ? (r->flags | bit) : (r->flags & ~bit);
    return rc;
}

// A text of 1..units-1 characters, not blanks only (-66), or null (-65).
int rgText(const WCHAR* text, size_t units, bool empty_ok) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    bool blank = true;
    for (; text[n] != 0 && n < units; ++n)
        blank = blank && text[n] == u' ';
    if (n >= units || (!empty_ok && (n == 0 || blank)))
        return ZE_INVALID_PARAM_VALUE;
    return 0;
}

} // namespace

int ZE_reginfo_get_creation_keywordW_API(const ZE_REGINFO* r, WCHAR* config_keyword) {
    int rc = rgGetter(r, config_keyword);
    if (rc == 0)
        rgCopy(config_keyword, r->config_keyword, 32);
    return rc;
}

int ZE_reginfo_get_mv_view_nameW_API(const ZE_REGINFO* r, WCHAR* mv_view_name) {
    int rc = rgGetter(r, mv_view_name);
    if (rc == 0)
        rgCopy(mv_view_name, r->view_name, kRgTableUnits);
    return rc;
}

int ZE_reginfo_get_minimum_id_API(const ZE_REGINFO* r, ULONG* minimum_id) {
    int rc = rgGetter(r, minimum_id);
    if (rc == 0)
        *minimum_id = (r->flags & kRgRowIdByEngine) ? static_cast<ULONG>(r->minimum_id) : 0;
    return rc;
}

int ZE_reginfo_get_reg_date_API(const ZE_REGINFO* r, struct tm* reg_date) {
    int rc = rgGetter(r, reg_date);
    if (rc == 0) {
        time_t t = static_cast<time_t>(r->registration_date);
        localtime_r(&t, reg_date);
    }
    return rc;
}

int ZE_reginfo_get_rowid_allocation_API(const ZE_REGINFO* r, LONG* method) {
    int rc = rgGetter(r, method);
    if (rc == 0 && (r->flags & kRgRowIdByEngine) == 0)
        rc = kRgNoEngineRowId;
    if (rc == 0)
        *method = (r->flags & kRgAllocationOne) ? 1 : 2;
    return rc;
}

int ZE_reginfo_get_application_id_API(const ZE_REGINFO* r, LONG* application_id, LONG* flag1,
                                      LONG* flag2) {
    int rc = rgGetter(r, application_id);
    if (rc == 0 && (flag1 == nullptr || flag2 == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return rc;
    *flag1 = (r->flags & kRgApp1) ? 1 : 0;
    *flag2 = (r->flags & kRgApp2) ? 1 : 0;
    *application_id = (*flag1 || *flag2) ? 1001 : 1;
    return 0;
}

int ZE_reginfo_set_application_id_API(ZE_REGINFO* r, LONG application_id, LONG flag1, LONG flag2) {
    int rc = rgGetter(r, r);
    if (rc != 0)
        return rc;
    if (application_id != 1 && application_id != 1001)
        return kRgBadApplication;
    r->flags &= ~(kRgApp1 | kRgApp2);
    if (application_id == 1001)
        r->flags |= (flag1 ? kRgApp1 : 0) | (flag2 ? kRgApp2 : 0);
    return 0;
}

int ZE_reginfo_set_table_nameW_API(ZE_REGINFO* r, const WCHAR* table_name) {
    int rc = rgGetter(r, r);
    if (rc == 0)
        rc = rgText(table_name, kRgTableUnits, false);
    if (rc == 0)
        rgCopy(r->table, table_name, kRgTableUnits);
    return rc;
}

int ZE_reginfo_set_descriptionW_API(ZE_REGINFO* r, const WCHAR* description) {
    int rc = rgGetter(r, r);
    if (rc == 0)
        rc = rgText(description, 64, true);
    if (rc == 0)
        rgCopy(r->description, description, 64);
    return rc;
}

int ZE_reginfo_set_creation_keywordW_API(ZE_REGINFO* r, const WCHAR* config_keyword) {
    int rc = rgGetter(r, r);
    if (rc == 0)
        rc = rgText(config_keyword, 32, true);
    if (rc != 0)
        return rc;
    bool blank = true;
    for (const WCHAR* p = config_keyword; *p != 0; ++p)
        blank = blank && *p == u' ';
    if (blank)
        r->config_keyword[0] = 0;
    else
        rgCopy(r->config_keyword, config_keyword, 32);
    return 0;
}

int ZE_reginfo_set_minimum_id_API(ZE_REGINFO* r, ULONG minimum_id) {
    int rc = rgGetter(r, r);
    if (rc == 0 && minimum_id == 0)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0)
        r->minimum_id = static_cast<LONG>(minimum_id);
    return rc;
}

int ZE_reginfo_set_rowid_allocation_API(ZE_REGINFO* r, LONG method) {
    int rc = rgGetter(r, r);
    if (rc == 0 && method != 1 && method != 2)
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && (r->flags & kRgRowIdByEngine) == 0)
        rc = kRgNoEngineRowId;
    if (rc == 0)
        r->flags = method == 1 ? (r->flags | kRgAllocationOne) : (r->flags & ~kRgAllocationOne);
    return rc;
}

int ZE_reginfo_set_rowid_columnW_API(ZE_REGINFO* r, const WCHAR* rowid_column, LONG type) {
    int rc = rgGetter(r, r);
    if (rc == 0 && (type <= 0 || type > 3))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc != 0)
        return rc;
    if (type == ZE_REGINFO_ROWID_NONE) {
        r->flags &= ~(kRgHasRowId | kRgRowIdByEngine);
        r->rowid_column[0] = 0;
        return 0;
    }
    rc = rgText(rowid_column, 32, false);
    if (rc != 0)
        return rc;
    r->flags |= kRgHasRowId;
    r->flags = type == ZE_REGINFO_ROWID_BY_ENGINE ? (r->flags | kRgRowIdByEngine)
                                                  : (r->flags & ~kRgRowIdByEngine);
    rgCopy(r->rowid_column, rowid_column, 32);
    return 0;
}

int ZE_reginfo_set_multiversion_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, kRgMultiversion, on);
}
int ZE_reginfo_set_rowlocks_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x20, on);
}
int ZE_reginfo_set_view_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, kRgView, on);
}
int ZE_reginfo_set_locator_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x100, on);
}
int ZE_reginfo_set_hidden_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x800, on);
}
int ZE_reginfo_set_interioredits_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x8000, on);
}
int ZE_reginfo_set_base_save_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x10000, on);
}
int ZE_reginfo_set_load_mode_API(ZE_REGINFO* r, LONG on) {
    return rgFlag(r, 0x80000, on);
}

namespace {
int rgBit(const ZE_REGINFO* r, LONG bit) {
    return ok(r) == 0 ? static_cast<int>(r->flags & bit) : 0;
}
} // namespace

int ZE_reginfo_allow_rowlocks_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x20);
}
int ZE_reginfo_has_raster_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x40);
}
int ZE_reginfo_has_locator_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x100);
}
int ZE_reginfo_is_hidden_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x800);
}
int ZE_reginfo_has_xml_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x2000);
}
int ZE_reginfo_allows_interioredits_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x8000);
}
int ZE_reginfo_is_base_save_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x10000);
}
int ZE_reginfo_is_archiving_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x40000);
}
int ZE_reginfo_is_in_load_mode_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x80000);
}
int ZE_reginfo_is_history_API(const ZE_REGINFO* r) {
    return rgBit(r, 0x100000);
}

// ---- Registrations read from the server ---------------------------------------------------

int ZE_registration_get_info_by_id_API(ZE_CONNECTION c, LONG reg_id, ZE_REGINFO* reginfo) {
    int check = ok(reginfo);
    if (check == 0 && reg_id <= 0)
        check = kRgInvalidId;
    return rgRead(c, ZEL_CMD_RegistrationGetById, reginfo, check,
                  [&](ZES_CHANNEL* ch) { return CH_write_long(ch, reg_id) == 0; });
}

int ZE_registration_get_infoW_API(ZE_CONNECTION c, const WCHAR* table, ZE_REGINFO* reginfo) {
    int check = ok(reginfo);
    if (check == 0)
        check = zreg::tableName(table);
    return rgRead(c, ZEL_CMD_RegistrationGetByName, reginfo, check,
                  [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; });
}
