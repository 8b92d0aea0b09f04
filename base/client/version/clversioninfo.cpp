// Version descriptions in client memory: name, owner, id, access and the
// data-model flag (the status word), the state the version points at, a
// description, the parent version and the creation time.
#include <cstring>
#include <ctime>

#include "clnarrow_record.h"
#include "clversion_int.h"
#include "zelalloc.h"
#include "zelrecords_io.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

const char kVrLive[4] = {'V', 'e', 'R', 0};
const char kVrFreed[4] = {'r', 'E', 'v', 0};

enum : ULONG {
    kPublicBit = 0x1,
    kProtectedBit = 0x2,
    kFlagShift = 24,
    kFlagMask = 0xFF000000u,
};

int vrRecordOk(const ZE_VERSIONINFO* v) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_version_info_ok(v);
}

ULONG vrStatus(const ZE_VERSIONINFO* v) {
    return static_cast<ULONG>(v->access);
}

// The units of a text up to its terminator, never past room.
size_t vrUnits(const WCHAR* text, size_t room) {
    size_t n = 0;
    while (n < room && text[n] != 0)
        ++n;
    return n;
}

// A slot's text copied out, terminated.
template <size_t N> WCHAR* vrCopyOut(WCHAR* out, const WCHAR (&slot)[N]) {
    const size_t n = vrUnits(slot, N - 1);
    std::memcpy(out, slot, n * sizeof(WCHAR));
    out[n] = 0;
    return out + n;
}

// n units of text into a slot, terminated.
template <size_t N> void vrCopyIn(WCHAR (&slot)[N], const WCHAR* text, size_t n) {
    std::memset(slot, 0, sizeof slot);
    std::memcpy(slot, text, n * sizeof(WCHAR));
}

} // namespace

void ZES_initialize_versioninfo(ZE_VERSIONINFO* v) {
    std::memcpy(v->tag, kVrLive, 4);
    v->state_id = -1;
    v->access = static_cast<LONG>(vrStatus(v) | kPublicBit);
}

int ZES_version_info_ok(const ZE_VERSIONINFO* v) {
    return v != nullptr && std::memcmp(v->tag, kVrLive, 4) == 0
               ? 0
               : static_cast<int>(ZE_INVALID_VERSIONINFO_OBJECT);
}

int clversion::readVersion(ZES_CHANNEL* ch, ZE_VERSIONINFO* out) {
    ZE_VERSIONINFO got;
    std::memset(&got, 0, sizeof got);
    if (CH_read_version(ch, &got) != 0)
        return ZE_NET_FAILURE;
    got.name[ZE_VERSION_NAME_LEN - 1] = 0;
    got.owner[ZE_VERSION_OWNER_LEN - 1] = 0;
    got.description[ZE_VERSION_DESCRIPTION_LEN - 1] = 0;
    got.parent_name[ZE_VERSION_NAME_LEN - 1] = 0;
    got.parent_owner[ZE_VERSION_OWNER_LEN - 1] = 0;
    std::memcpy(got.tag, kVrLive, 4);
    *out = got;
    return 0;
}

int clversion::nameFits(const WCHAR* name, int too_long) {
    return vrUnits(name, ZE_VERSION_FULL_NAME_LEN) > ZE_VERSION_FULL_NAME_LEN - 1 ? too_long : 0;
}

// ---- Descriptions --------------------------------------------------------------------

int ZE_versioninfo_create_API(ZE_VERSIONINFO** out) {
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    auto* v = static_cast<ZE_VERSIONINFO*>(ZES_calloc(1, sizeof(ZE_VERSIONINFO)));
    if (v == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZES_initialize_versioninfo(v);
    *out = v;
    return 0;
}

void ZE_versioninfo_free_API(ZE_VERSIONINFO* v) {
    if (ZES_version_info_ok(v) != 0)
        return;
    std::memcpy(v->tag, kVrFreed, 4);
    ZES_free(v);
}

int ZE_versioninfo_duplicate_API(const ZE_VERSIONINFO* src, ZE_VERSIONINFO* tgt) {
    int rc = vrRecordOk(src);
    if (rc == 0)
        rc = ZES_version_info_ok(tgt);
    if (rc == 0 && src != tgt)
        *tgt = *src;
    return rc;
}

int ZE_versioninfo_get_nameW_API(const ZE_VERSIONINFO* v, WCHAR* name) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR* p = vrCopyOut(name, v->owner);
    *p++ = u'.';
    vrCopyOut(p, v->name);
    return 0;
}

int ZE_versioninfo_set_nameW_API(ZE_VERSIONINFO* v, const WCHAR* name) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = vrUnits(name, ZE_VERSION_NAME_LEN);
    // A full stop would name an owner (it may stand inside double quotes).
    if (n == 0 || n > ZE_VERSION_NAME_LEN - 2 || ZES_dstrchr(name, u'.', u'"', u'"') != nullptr)
        return ZE_INVALID_PARAM_VALUE;
    vrCopyIn(v->name, name, n);
    return 0;
}

int ZE_versioninfo_get_parent_nameW_API(const ZE_VERSIONINFO* v, WCHAR* parent_name) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (parent_name == nullptr)
        return ZE_INVALID_POINTER;
    parent_name[0] = 0;
    if (v->parent_owner[0] != 0) {
        WCHAR* p = vrCopyOut(parent_name, v->parent_owner);
        *p++ = u'.';
        vrCopyOut(p, v->parent_name);
    }
    return 0;
}

int ZE_versioninfo_set_parent_nameW_API(ZE_VERSIONINFO* v, const WCHAR* parent_name) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (parent_name == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = vrUnits(parent_name, ZE_VERSION_FULL_NAME_LEN);
    if (n == 0 || n > ZE_VERSION_FULL_NAME_LEN - 1)
        return ZE_INVALID_PARAM_VALUE;
    size_t dot = 0;
    while (dot < n && parent_name[dot] != u'.')
        ++dot;
    if (dot == n) {
        if (n > ZE_VERSION_NAME_LEN - 1)
            return ZE_INVALID_PARAM_VALUE;
        std::memset(v->parent_owner, 0, sizeof v->parent_owner);
        vrCopyIn(v->parent_name, parent_name, n);
        return 0;
    }
    const size_t rest = n - dot - 1;
    if (dot == 0 || dot > ZE_VERSION_OWNER_LEN - 1 || rest > ZE_VERSION_NAME_LEN - 1)
        return ZE_INVALID_PARAM_VALUE;
    vrCopyIn(v->parent_owner, parent_name, dot);
    vrCopyIn(v->parent_name, parent_name + dot + 1, rest);
    return 0;
}

int ZE_versioninfo_get_descriptionW_API(const ZE_VERSIONINFO* v, WCHAR* description) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    vrCopyOut(description, v->description);
    return 0;
}

int ZE_versioninfo_set_descriptionW_API(ZE_VERSIONINFO* v, const WCHAR* description) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (description == nullptr)
        description = u"";
    const size_t n = vrUnits(description, ZE_VERSION_DESCRIPTION_LEN);
    if (n > ZE_VERSION_DESCRIPTION_LEN - 1)
        return ZE_INVALID_PARAM_VALUE;
    vrCopyIn(v->description, description, n);
    return 0;
}

int ZE_versioninfo_get_id_API(const ZE_VERSIONINFO* v, LONG* id) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ZE_INVALID_POINTER;
    *id = v->id;
    return 0;
}

int ZE_versioninfo_get_parent_id_API(const ZE_VERSIONINFO* v, LONG* parent_id) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (parent_id == nullptr)
        return ZE_INVALID_POINTER;
    *parent_id = v->parent_id;
    return 0;
}

int ZE_versioninfo_get_state_id64_API(const ZE_VERSIONINFO* v, ZE_INT64* state_id) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (state_id == nullptr)
        return ZE_INVALID_POINTER;
    *state_id = v->state_id;
    return 0;
}

int ZE_versioninfo_set_state_id64_API(ZE_VERSIONINFO* v, ZE_INT64 state_id) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (state_id < 0)
        return ZE_INVALID_STATEID;
    v->state_id = state_id;
    return 0;
}

int ZE_versioninfo_get_access_API(const ZE_VERSIONINFO* v, LONG* access) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (access == nullptr)
        return ZE_INVALID_POINTER;
    const ULONG s = vrStatus(v);
    *access = (s & kPublicBit) != 0      ? ZE_VERSION_ACCESS_PUBLIC
              : (s & kProtectedBit) != 0 ? ZE_VERSION_ACCESS_PROTECTED
                                         : ZE_VERSION_ACCESS_PRIVATE;
    return 0;
}

int ZE_versioninfo_set_access_API(ZE_VERSIONINFO* v, LONG access) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    ULONG s = vrStatus(v) & ~(kPublicBit | kProtectedBit);
    switch (access) {
    case ZE_VERSION_ACCESS_PUBLIC:
        s |= kPublicBit;
        break;
    case ZE_VERSION_ACCESS_PROTECTED:
        s |= kProtectedBit;
        break;
    case ZE_VERSION_ACCESS_PRIVATE:
        break;
    default:
        return ZE_INVALID_PARAM_VALUE;
    }
    v->access = static_cast<LONG>(s);
    return 0;
}

int ZE_versioninfo_get_creation_time_API(const ZE_VERSIONINFO* v, struct tm* created_time) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (created_time == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(created_time, 0, sizeof *created_time);
    if (ZES_localtime(static_cast<time_t>(static_cast<ULONG>(v->creation_time)), created_time) ==
        nullptr)
        std::memset(created_time, 0, sizeof *created_time);
    return 0;
}

int ZE_versioninfo_get_vlbflag_API(const ZE_VERSIONINFO* v, unsigned char* vlbflag) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (vlbflag == nullptr)
        return ZE_INVALID_POINTER;
    *vlbflag = static_cast<unsigned char>(vrStatus(v) >> kFlagShift);
    return 0;
}

int ZE_versioninfo_set_vlbflag_API(ZE_VERSIONINFO* v, unsigned char vlbflag) {
    const int rc = vrRecordOk(v);
    if (rc != 0)
        return rc;
    if (vlbflag > 7)
        return ZE_INVALID_PARAM_VALUE;
    v->access =
        static_cast<LONG>((vrStatus(v) & ~kFlagMask) | (static_cast<ULONG>(vlbflag) << kFlagShift));
    return 0;
}

int ZE_versioninfo_has_vlbflag_API(const ZE_VERSIONINFO* v) {
    return vrRecordOk(v) == 0 && (vrStatus(v) & kFlagMask) != 0 ? 1 : 0;
}

// ---- 32-bit and narrow forms -----------------------------------------------------------

int ZE_versioninfo_get_state_id_API(const ZE_VERSIONINFO* v, LONG* state_id) {
    if (state_id == nullptr)
        return ZE_INVALID_POINTER;
    ZE_INT64 wide = 0;
    const int rc = ZE_versioninfo_get_state_id64(v, &wide);
    if (rc != 0)
        return rc;
    if (wide > INT32_MAX || wide < INT32_MIN)
        return ZE_INT32_OVERFLOW;
    *state_id = static_cast<LONG>(wide);
    return 0;
}

int ZE_versioninfo_set_state_id_API(ZE_VERSIONINFO* v, LONG state_id) {
    return ZE_versioninfo_set_state_id64(v, state_id);
}

int ZE_versioninfo_get_description_API(const ZE_VERSIONINFO* v, CHAR* description) {
    return clnarrow::get(description, ZE_VERSION_DESCRIPTION_LEN,
                         [&](WCHAR* wide) { return ZE_versioninfo_get_descriptionW(v, wide); });
}

int ZE_versioninfo_get_name_API(const ZE_VERSIONINFO* v, CHAR* name) {
    return clnarrow::get(name, ZE_VERSION_FULL_NAME_LEN,
                         [&](WCHAR* wide) { return ZE_versioninfo_get_nameW(v, wide); });
}

int ZE_versioninfo_get_parent_name_API(const ZE_VERSIONINFO* v, CHAR* parent_name) {
    return clnarrow::get(parent_name, ZE_VERSION_FULL_NAME_LEN,
                         [&](WCHAR* wide) { return ZE_versioninfo_get_parent_nameW(v, wide); });
}

int ZE_versioninfo_set_description_API(ZE_VERSIONINFO* v, const CHAR* description) {
    return clnarrow::set(description, 0, ZE_VERSION_DESCRIPTION_LEN, true, [&](const WCHAR* wide) {
        return ZE_versioninfo_set_descriptionW(v, wide);
    });
}

int ZE_versioninfo_set_name_API(ZE_VERSIONINFO* v, const CHAR* name) {
    return clnarrow::set(name, 1, ZE_VERSION_NAME_LEN - 1, false,
                         [&](const WCHAR* wide) { return ZE_versioninfo_set_nameW(v, wide); });
}

int ZE_versioninfo_set_parent_name_API(ZE_VERSIONINFO* v, const CHAR* parent_name) {
    return clnarrow::set(parent_name, 1, ZE_VERSION_FULL_NAME_LEN, false, [&](const WCHAR* wide) {
        return ZE_versioninfo_set_parent_nameW(v, wide);
    });
}
