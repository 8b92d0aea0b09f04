// Registrations sent to and read from the server: register, alter and
// delete, the list of all registrations and of those that differ between
// two states, the tables that depend on a table, and a multiversion table
// made single-version.
#include <cstdlib>
#include <cstring>

#include "clregistration_int.h"
#include "cltable.h"
#include "zelalloc.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelerror.h"
#include "zellistrec.h"
#include "zelrecords_io.h"
#include "zelregistrationapi.h"
#include "zelwstr.h"

namespace {

enum {
    kRlInvalidId = -219,
    kRlInvalidState = -181,
    kRlBadRange = -398,
    kRlInvalidVersion = -171,
    kRlVersionNotFound = -126,
    kRlNotMultiversion = -178,
    kRlTableUnits = 160,
    kRlMultiversion = 0x8,
};

// A registration list: the count, then the list with its own count, into
// one block of pointers (rounded up to an even number) and records. A count
// the wire could not carry is refused before anything is allocated; when the
// block cannot be had the records are read and dropped.
int rlReadList(ZES_CHANNEL* ch, ZE_REGINFO*** list, LONG* count) {
    LONG n = 0;
    if (CH_read_long(ch, &n) != 0)
        return ZE_NET_FAILURE;
    *count = n > 0 ? n : 0;
    if (n <= 0)
        return 0;
    if (static_cast<size_t>(n) > CH_get_wire_limit(ch) / sizeof(ZE_REGINFO))
        return ZE_NET_FAILURE;
    const size_t slots = (static_cast<size_t>(n) + 1) / 2 * 2;
    void* block = ZES_calloc(slots, sizeof(ZE_REGINFO*) + sizeof(ZE_REGINFO));
    if (block == nullptr) {
        LONG again = 0;
        if (CH_read_long(ch, &again) != 0 || again != n)
            return ZE_NET_FAILURE;
        for (LONG i = 0; i < n; ++i) {
            ZE_REGINFO dropped;
            if (CH_read_registration(ch, &dropped) != 0)
                return ZE_NET_FAILURE;
        }
        return ZE_OUT_OF_CLMEM;
    }
    auto** pointers = static_cast<ZE_REGINFO**>(block);
    auto* records = reinterpret_cast<ZE_REGINFO*>(pointers + slots);
    LONG got = 0;
    if (CH_read_registration_list(ch, records, n, &got) != 0 || got != n) {
        ZES_free(block);
        return ZE_NET_FAILURE;
    }
    for (LONG i = 0; i < n; ++i) {
        ZE_REGINFO& r = records[i];
        r.table[kRlTableUnits - 1] = 0;
        r.owner[31] = r.database[31] = r.rowid_column[31] = r.config_keyword[31] = 0;
        r.description[63] = r.view_name[159] = 0;
        std::memcpy(r.tag, "ReG", 4);
        pointers[i] = &r;
    }
    *list = pointers;
    return 0;
}

int rlListStart(ZE_REGINFO*** list, LONG* count) {
    if (list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    return 0;
}

} // namespace

int ZE_registration_create_API(ZE_CONNECTION c, const ZE_REGINFO* reginfo) {
    int check = zreg::ok(reginfo);
    if (check == 0)
        check = ZES_verify_registration(reginfo);
    return zreg::call(
        c, ZEL_CMD_RegistrationCreate, check,
        [&](ZES_CHANNEL* ch) { return CH_write_registration(ch, reginfo) == 0; },
        [](ZES_CHANNEL*) { return 0; });
}

int ZE_registration_alter_API(ZE_CONNECTION c, const ZE_REGINFO* reginfo) {
    int check = zreg::ok(reginfo);
    if (check == 0)
        check = ZES_verify_registration(reginfo);
    if (check == 0 && reginfo->id <= 0)
        check = kRlInvalidId;
    return zreg::call(
        c, ZEL_CMD_RegistrationAlter, check,
        [&](ZES_CHANNEL* ch) { return CH_write_registration(ch, reginfo) == 0; },
        [](ZES_CHANNEL*) { return 0; });
}

int ZE_registration_deleteW_API(ZE_CONNECTION c, const WCHAR* table_name) {
    return zreg::call(
        c, ZEL_CMD_RegistrationDelete, zreg::tableName(table_name),
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table_name) == 0; },
        [](ZES_CHANNEL*) { return 0; });
}

int ZE_registration_get_info_list_API(ZE_CONNECTION c, ZE_REGINFO*** reg_list_addr,
                                      LONG* count_addr) {
    int check = rlListStart(reg_list_addr, count_addr);
    if (check != 0)
        return check;
    return zreg::call(
        c, ZEL_CMD_RegistrationGetList, 0, [](ZES_CHANNEL*) { return true; },
        [&](ZES_CHANNEL* ch) { return rlReadList(ch, reg_list_addr, count_addr); });
}

int ZE_registration_get_difference_list64_API(ZE_CONNECTION c, ZE_INT64 state1_id,
                                              ZE_INT64 state2_id, ZE_REGINFO*** reg_list_addr,
                                              LONG* count_addr) {
    int check = rlListStart(reg_list_addr, count_addr);
    if (check != 0)
        return check;
    if (state1_id < 0 || state2_id < 0)
        check = kRlInvalidState;
    const bool wide = c != nullptr && c->server_release.release > 92003;
    if (check == 0 && !wide && (state1_id > 2147483647 || state2_id > 2147483647))
        check = kRlBadRange;
    return zreg::call(
        c, ZEL_CMD_RegistrationGetDiffList, check,
        [&](ZES_CHANNEL* ch) {
            if (wide)
                return CH_write_int64(ch, state1_id) == 0 && CH_write_int64(ch, state2_id) == 0;
            return CH_write_long(ch, static_cast<LONG>(state1_id)) == 0 &&
                   CH_write_long(ch, static_cast<LONG>(state2_id)) == 0;
        },
        [&](ZES_CHANNEL* ch) { return rlReadList(ch, reg_list_addr, count_addr); });
}

int ZE_registration_get_difference_list_API(ZE_CONNECTION c, LONG state1_id, LONG state2_id,
                                            ZE_REGINFO*** reg_list_addr, LONG* count_addr) {
    return ZE_registration_get_difference_list64(c, state1_id, state2_id, reg_list_addr,
                                                 count_addr);
}

void ZE_registration_free_info_list_API(LONG, ZE_REGINFO** reg_list) {
    ZES_free(reg_list);
}

int ZE_registration_get_dependent_tablesW_API(ZE_CONNECTION c, const WCHAR* table,
                                              WCHAR*** table_list, LONG* table_count) {
    if (table == nullptr || table_list == nullptr || table_count == nullptr)
        return ZE_INVALID_POINTER;
    *table_list = nullptr;
    *table_count = 0;
    return zreg::call(
        c, ZEL_CMD_RegistrationGetDependentTab, 0,
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; },
        [&](ZES_CHANNEL* ch) { return ztable::readNames(ch, table_count, table_list); });
}

void ZE_registration_free_dependent_tablesW_API(WCHAR** table_list, LONG* table_count) {
    if (table_count == nullptr)
        return;
    if (*table_count > 0 && table_list != nullptr) {
        for (LONG i = 0; i < *table_count; ++i) {
            ZES_free(table_list[i]);
            table_list[i] = nullptr;
        }
        ZES_free(table_list);
    }
    *table_count = 0;
}

int ZE_registration_make_single_versionW_API(ZE_CONNECTION c, const WCHAR* version_name,
                                             const WCHAR* table_name) {
    if (version_name == nullptr)
        return kRlInvalidVersion;
    if (ZES_wstrlen(version_name) > 64)
        return kRlVersionNotFound;
    if (table_name == nullptr || ZES_wstrlen(table_name) > kRlTableUnits)
        return ZE_TABLE_NOEXIST;
    if (c != nullptr && c->server_release.release <= 89999)
        return ZE_IOMGR_NOT_AVAILABLE;
    ZE_REGINFO* reg = nullptr;
    int rc = ZE_reginfo_create(&reg);
    if (rc != 0)
        return rc;
    rc = ZE_registration_get_infoW(c, table_name, reg);
    if (rc == 0)
        rc = zreg::ok(reg);
    if (rc == 0)
        rc = ZES_verify_registration(reg);
    if (rc == 0 && reg->id <= 0)
        rc = kRlInvalidId;
    if (rc == 0)
        rc = zreg::call(
            c, ZEL_CMD_RegistrationMakeSingleVersion, 0,
            [&](ZES_CHANNEL* ch) {
                return CH_write_string(ch, version_name) == 0 &&
                       CH_write_registration(ch, reg) == 0;
            },
            [](ZES_CHANNEL*) { return 0; });
    if (rc == 0 && ZE_reginfo_set_multiversion(reg, 0) != 0)
        rc = kRlNotMultiversion;
    if (rc == 0)
        rc = ZE_registration_alter(c, reg);
    ZE_reginfo_free(reg);
    return rc;
}
