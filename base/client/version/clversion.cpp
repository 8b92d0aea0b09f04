// The named-version calls of a connection: each checks its arguments on
// the held connection, sends its command, reads the status and, on 0, the
// version, the list or the locks it answers with. See zelversionapi.h.
#include <cstring>
#include <vector>

#include "clnarrow_record.h"
#include "clversion_int.h"
#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelcommands.h"
#include "zelconninfo.h"
#include "zelerrlog.h"
#include "zellistrec.h"
#include "zelrecords_io.h"

namespace {

using clversion::call;
using clversion::idFits;
using clversion::nameFits;
using clversion::statusOnly;
using clversion::writeId;

// The checks of a description sent to be stored: live, named, at a state.
int vrSendable(const ZE_VERSIONINFO* version) {
    const int rc = ZES_version_info_ok(version);
    return rc != 0 ? rc : ZES_verify_version(version);
}

int vrAnswer(ZES_CHANNEL* ch, int status, ZE_VERSIONINFO* out) {
    return status != 0 ? status : clversion::readVersion(ch, out);
}

int vrMove(ZE_CONNECTION r, LONG opcode, const ZE_VERSIONINFO* version, ZE_INT64 new_state_id) {
    return call(
        r, opcode,
        [&] {
            int rc = vrSendable(version);
            if (rc == 0 && new_state_id < 0)
                rc = ZE_INVALID_STATEID;
            return rc != 0 ? rc : idFits(r, new_state_id);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_version(ch, version) == 0 && writeId(r, ch, new_state_id);
        },
        statusOnly);
}

int vrCreate(ZE_CONNECTION r, LONG opcode, const ZE_VERSIONINFO* version, BOOL unique_name,
             ZE_VERSIONINFO* result) {
    return call(
        r, opcode,
        [&] {
            int rc = ZES_version_info_ok(version);
            if (rc == 0)
                rc = ZES_version_info_ok(result);
            return rc != 0 ? rc : ZES_verify_version(version);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_version(ch, version) == 0 &&
                   CH_write_short(ch, static_cast<SHORT>(unique_name != 0 ? 1 : 0)) == 0;
        },
        [&](ZES_CHANNEL* ch, int status) { return vrAnswer(ch, status, result); });
}

// A call on one version by name: the name, the status.
int vrByName(ZE_CONNECTION r, LONG opcode, const WCHAR* name) {
    return call(
        r, opcode,
        [&] {
            return name == nullptr ? static_cast<int>(ZE_INVALID_POINTER)
                                   : nameFits(name, ZE_INVALID_PARAM_VALUE);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; }, statusOnly);
}

// A narrow name of a request in the connection's code page: -65, -66 for
// one longer than 96 bytes (too_long), the conversion's code.
int vrWiden(ZE_CONNECTION r, const CHAR* name, int too_long, std::vector<WCHAR>* out) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(name) > ZE_VERSION_FULL_NAME_LEN - 1)
        return too_long;
    return clnarrow::widen(r, name, ZE_VERSION_FULL_NAME_LEN, out);
}

} // namespace

// ---- Versions ----------------------------------------------------------------------

int ZE_version_alter_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version) {
    return call(
        r, ZEL_CMD_VersionAlter, [&] { return vrSendable(version); },
        [&](ZES_CHANNEL* ch) { return CH_write_version(ch, version) == 0; }, statusOnly);
}

int ZE_version_change_state64_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version,
                                  ZE_INT64 new_state_id) {
    return vrMove(r, ZEL_CMD_VersionChangeState, version, new_state_id);
}

int ZE_version_change_state_in_trans64_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version,
                                           ZE_INT64 new_state_id) {
    return vrMove(r, ZEL_CMD_VersionChangeStateInTrans, version, new_state_id);
}

int ZE_version_create_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version, BOOL unique_name,
                          ZE_VERSIONINFO* result_version) {
    return vrCreate(r, ZEL_CMD_VersionCreate, version, unique_name, result_version);
}

int ZE_version_create_in_trans_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version, BOOL unique_name,
                                   ZE_VERSIONINFO* result_version) {
    return vrCreate(r, ZEL_CMD_VersionCreateInTrans, version, unique_name, result_version);
}

int ZE_version_deleteW_API(ZE_CONNECTION r, const WCHAR* version) {
    return vrByName(r, ZEL_CMD_VersionDelete, version);
}

int ZE_version_free_lockW_API(ZE_CONNECTION r, const WCHAR* version) {
    return vrByName(r, ZEL_CMD_VersionUnlock, version);
}

int ZE_version_renameW_API(ZE_CONNECTION r, const WCHAR* old_name, const WCHAR* new_name) {
    return call(
        r, ZEL_CMD_VersionRename,
        [&] {
            if (old_name == nullptr || new_name == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            const int rc = nameFits(old_name, ZE_INVALID_VERSION_NAME);
            return rc != 0 ? rc : nameFits(new_name, ZE_INVALID_VERSION_NAME);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, old_name) == 0 && CH_write_string(ch, new_name) == 0;
        },
        statusOnly);
}

int ZE_version_get_infoW_API(ZE_CONNECTION r, const WCHAR* name, ZE_VERSIONINFO* version) {
    return call(
        r, ZEL_CMD_VersionGet,
        [&] {
            int rc = ZES_version_info_ok(version);
            if (rc == 0 && name == nullptr)
                rc = ZE_INVALID_POINTER;
            return rc != 0 ? rc : nameFits(name, ZE_INVALID_PARAM_VALUE);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, name) == 0; },
        [&](ZES_CHANNEL* ch, int status) { return vrAnswer(ch, status, version); });
}

int ZE_version_get_info_by_id_API(ZE_CONNECTION r, LONG id, ZE_VERSIONINFO* version) {
    return call(
        r, ZEL_CMD_VersionGetById,
        [&] {
            const int rc = ZES_version_info_ok(version);
            return rc != 0 ? rc : id <= 0 ? static_cast<int>(ZE_INVALID_VERSION_ID) : 0;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_long(ch, id) == 0; },
        [&](ZES_CHANNEL* ch, int status) { return vrAnswer(ch, status, version); });
}

int ZE_version_get_info_listW_API(ZE_CONNECTION r, const WCHAR* where_clause,
                                  ZE_VERSIONINFO*** version_list, LONG* count) {
    // The count reads 0 until the server has answered.
    if (count != nullptr)
        *count = 0;
    return call(
        r, ZEL_CMD_VersionGetList,
        [&] {
            return version_list == nullptr || count == nullptr
                       ? static_cast<int>(ZE_INVALID_POINTER)
                       : 0;
        },
        [&](ZES_CHANNEL* ch) { return CH_write_dynamic_string(ch, where_clause) == 0; },
        [&](ZES_CHANNEL* ch, int status) -> int {
            if (status != 0)
                return status;
            LONG n = 0;
            if (CH_read_long(ch, &n) != 0)
                return ZE_NET_FAILURE;
            if (n <= 0) {
                *count = n;
                return 0;
            }
            const int rc = clversion::readListBlock(
                ch, n, version_list, false, ZES_initialize_versioninfo,
                [&](ZE_VERSIONINFO* records, LONG* got) {
                    return CH_read_version_list(ch, records, n, got);
                },
                [](ZE_VERSIONINFO*, LONG) {},
                [](ZE_VERSIONINFO& v) {
                    std::memcpy(v.tag, "VeR", 4);
                    v.name[ZE_VERSION_NAME_LEN - 1] = 0;
                    v.owner[ZE_VERSION_OWNER_LEN - 1] = 0;
                    v.description[ZE_VERSION_DESCRIPTION_LEN - 1] = 0;
                    v.parent_name[ZE_VERSION_NAME_LEN - 1] = 0;
                    v.parent_owner[ZE_VERSION_OWNER_LEN - 1] = 0;
                });
            if (rc != 0)
                return rc;
            *count = n;
            return 0;
        });
}

void ZE_version_free_info_list_API(LONG count, ZE_VERSIONINFO** version_list) {
    if (count > 0 && version_list != nullptr)
        ZES_buffer_free(version_list, clversion::listBytes<ZE_VERSIONINFO>(count));
}

// ---- Version locks ---------------------------------------------------------------------

int ZE_version_lockW_API(ZE_CONNECTION r, const WCHAR* version, LONG lock_mode) {
    return call(
        r, ZEL_CMD_VersionLock,
        [&] {
            if (version == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            if (lock_mode != ZE_VERSION_SHARED_LOCK && lock_mode != ZE_VERSION_EXCLUSIVE_LOCK)
                return static_cast<int>(ZE_INVALID_PARAM_VALUE);
            return nameFits(version, ZE_INVALID_PARAM_VALUE);
        },
        [&](ZES_CHANNEL* ch) {
            return CH_write_string(ch, version) == 0 &&
                   CH_write_short(ch, static_cast<SHORT>(lock_mode)) == 0;
        },
        statusOnly);
}

int ZE_version_get_locksW_API(ZE_CONNECTION r, const WCHAR* version, LONG* num_locks,
                              ZE_VERSION_LOCKW** locks) {
    if (num_locks != nullptr)
        *num_locks = 0;
    return call(
        r, ZEL_CMD_VersionGetLocks,
        [&] {
            if (version == nullptr || num_locks == nullptr || locks == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            return nameFits(version, ZE_INVALID_PARAM_VALUE);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, version) == 0; },
        [&](ZES_CHANNEL* ch, int status) -> int {
            if (status != 0)
                return status;
            LONG n = 0;
            if (CH_read_long(ch, &n) != 0)
                return ZE_NET_FAILURE;
            *locks = nullptr;
            if (n <= 0) {
                *num_locks = n;
                return 0;
            }
            if (n > clversion::kMaxListRecords)
                return ZE_NET_FAILURE;
            auto* out = static_cast<ZE_VERSION_LOCKW*>(
                ZES_calloc(static_cast<size_t>(n), sizeof(ZE_VERSION_LOCKW)));
            if (out == nullptr) {
                CH_mark_broken(ch);
                return ZE_OUT_OF_CLMEM;
            }
            LONG got = 0;
            if (CH_read_ze_version_lock_list(ch, out, n, &got) != 0 || got != n) {
                ZES_free(out);
                return ZE_NET_FAILURE;
            }
            for (LONG i = 0; i < n; ++i)
                out[i].user[ZE_VERSION_LOCK_USER_LEN - 1] = 0;
            *locks = out;
            *num_locks = n;
            return 0;
        });
}

void ZE_version_free_locksW_API(ZE_VERSION_LOCKW* lock_list, LONG lock_count) {
    if (lock_list != nullptr && lock_count >= 0)
        ZES_free(lock_list);
}

// ---- 32-bit and narrow forms -----------------------------------------------------------

int ZE_version_change_state_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version, LONG new_state_id) {
    return ZE_version_change_state64(r, version, new_state_id);
}

int ZE_version_change_state_in_trans_API(ZE_CONNECTION r, const ZE_VERSIONINFO* version,
                                         LONG new_state_id) {
    return ZE_version_change_state_in_trans64(r, version, new_state_id);
}

int ZE_version_delete_API(ZE_CONNECTION r, const CHAR* version) {
    std::vector<WCHAR> wide;
    const int rc = vrWiden(r, version, ZE_INVALID_PARAM_VALUE, &wide);
    return rc != 0 ? rc : ZE_version_deleteW(r, wide.data());
}

int ZE_version_get_info_API(ZE_CONNECTION r, const CHAR* name, ZE_VERSIONINFO* version) {
    std::vector<WCHAR> wide;
    const int rc = vrWiden(r, name, ZE_INVALID_PARAM_VALUE, &wide);
    return rc != 0 ? rc : ZE_version_get_infoW(r, wide.data(), version);
}

int ZE_version_free_lock_API(ZE_CONNECTION r, const CHAR* version) {
    std::vector<WCHAR> wide;
    const int rc = vrWiden(r, version, ZE_INVALID_PARAM_VALUE, &wide);
    return rc != 0 ? rc : ZE_version_free_lockW(r, wide.data());
}

int ZE_version_lock_API(ZE_CONNECTION r, const CHAR* version, LONG lock_mode) {
    std::vector<WCHAR> wide;
    const int rc = vrWiden(r, version, ZE_INVALID_PARAM_VALUE, &wide);
    return rc != 0 ? rc : ZE_version_lockW(r, wide.data(), lock_mode);
}

int ZE_version_rename_API(ZE_CONNECTION r, const CHAR* old_name, const CHAR* new_name) {
    if (old_name == nullptr || new_name == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<WCHAR> from, to;
    int rc = vrWiden(r, old_name, ZE_INVALID_VERSION_NAME, &from);
    if (rc == 0)
        rc = vrWiden(r, new_name, ZE_INVALID_VERSION_NAME, &to);
    return rc != 0 ? rc : ZE_version_renameW(r, from.data(), to.data());
}

int ZE_version_get_info_list_API(ZE_CONNECTION r, const CHAR* where_clause,
                                 ZE_VERSIONINFO*** version_list, LONG* count) {
    return clversion::withWideWhere(r, where_clause, [&](const WCHAR* wide) {
        return ZE_version_get_info_listW(r, wide, version_list, count);
    });
}

int ZE_version_get_locks_API(ZE_CONNECTION r, const CHAR* version, LONG* num_locks,
                             ZE_VERSION_LOCKA** locks) {
    if (num_locks == nullptr || locks == nullptr)
        return ZE_INVALID_POINTER;
    std::vector<WCHAR> wide_name;
    int rc = vrWiden(r, version, ZE_INVALID_PARAM_VALUE, &wide_name);
    if (rc != 0)
        return rc;
    ZE_VERSION_LOCKW* wide = nullptr;
    LONG n = 0;
    rc = ZE_version_get_locksW(r, wide_name.data(), &n, &wide);
    *num_locks = 0;
    *locks = nullptr;
    if (rc == 0 && n > 0 && wide != nullptr) {
        auto* out = static_cast<ZE_VERSION_LOCKA*>(
            ZES_calloc(static_cast<size_t>(n), sizeof(ZE_VERSION_LOCKA)));
        bool converted = out != nullptr;
        for (LONG i = 0; converted && i < n; ++i) {
            converted = ZES_fromWChars(out[i].user, wide[i].user, &r->converter,
                                       ZE_VERSION_LOCK_USER_LEN, nullptr) == 0;
            out[i].lock_mode = wide[i].lock_mode;
        }
        // A failed conversion hands out nothing.
        if (converted) {
            *locks = out;
            *num_locks = n;
        } else {
            ZES_free(out);
        }
    }
    ZES_free(wide);
    return rc;
}

void ZE_version_free_locks_API(ZE_VERSION_LOCKA* lock_list, LONG lock_count) {
    ZE_version_free_locksW(reinterpret_cast<ZE_VERSION_LOCKW*>(lock_list), lock_count);
}

int clversion::widenWhere(ZE_CONNECTION r, const CHAR* where_clause, WCHAR** wide) {
    *wide = nullptr;
    if (where_clause == nullptr)
        return 0;
    return clnarrow::code(ZES_alloc_copy_wstring(&r->converter, where_clause, wide));
}
