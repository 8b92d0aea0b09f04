// State descriptions in client memory: the state id, owner, creation and
// closing times and the lineage (the ancestors' ids from the base state up
// to the parent, held as a varLONG byte count and varINT64 ids).
#include <climits>
#include <cstring>
#include <ctime>

#include "clnarrow_record.h"
#include "clversion_int.h"
#include "zelalloc.h"
#include "zelrecords_io.h"
#include "zelshape.h"
#include "zelsys.h"

namespace {

const char kStLive[4] = {'S', 't', 'A', 0};
const char kStFreed[4] = {'a', 'T', 's', 0};

// A record call's checks: an open connection, then a live description.
int stRecordOk(const ZE_STATEINFO* s) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_state_info_ok(s);
}

// The ids of a lineage block: their first byte and the end of the block
// (both null for no block or one whose count does not decode).
struct StIds {
    const unsigned char* first = nullptr;
    const unsigned char* end = nullptr;
};
StIds stIds(const unsigned char* block) {
    StIds ids;
    if (block == nullptr)
        return ids;
    LONG body = 0;
    // The wire reader accepted the block only with a count that decodes.
    const unsigned char* after = ZES_decode_varLONG_bounded(block, block + 5, &body);
    if (after == nullptr || body < 0)
        return ids;
    ids.first = after;
    ids.end = after + body;
    return ids;
}

// The whole size of a lineage block (0 for none).
size_t stBlockBytes(const unsigned char* block) {
    const StIds ids = stIds(block);
    return ids.first == nullptr ? 0 : static_cast<size_t>(ids.end - block);
}

void stCalendar(LONG stored, struct tm* out) {
    std::memset(out, 0, sizeof *out);
    if (ZES_localtime(static_cast<time_t>(static_cast<ULONG>(stored)), out) == nullptr)
        std::memset(out, 0, sizeof *out);
}

} // namespace

void ZES_initialize_stateinfo(ZE_STATEINFO* s) {
    std::memcpy(s->tag, kStLive, 4);
    s->state_id = -1;
}

int ZES_state_info_ok(const ZE_STATEINFO* s) {
    return s != nullptr && std::memcmp(s->tag, kStLive, 4) == 0
               ? 0
               : static_cast<int>(ZE_INVALID_STATEINFO_OBJECT);
}

int clversion::readState(ZES_CHANNEL* ch, ZE_STATEINFO* out) {
    ZE_STATEINFO got;
    std::memset(&got, 0, sizeof got);
    if (const int rc = CH_read_state(ch, &got); rc != 0) {
        ZES_free_state_lineages(&got, 1);
        // A lineage left unread for want of memory leaves the channel out
        // of step.
        if (rc == ZE_INTERNAL_NOMEM)
            CH_mark_broken(ch);
        return ZE_NET_FAILURE;
    }
    got.owner[ZE_STATE_OWNER_LEN - 1] = 0;
    std::memcpy(got.tag, kStLive, 4);
    ZES_free(out->lineage);
    *out = got;
    return 0;
}

// ---- Descriptions --------------------------------------------------------------------

int ZE_stateinfo_create_API(ZE_STATEINFO** out) {
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    auto* s = static_cast<ZE_STATEINFO*>(ZES_calloc(1, sizeof(ZE_STATEINFO)));
    if (s == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZES_initialize_stateinfo(s);
    *out = s;
    return 0;
}

void ZE_stateinfo_free_API(ZE_STATEINFO* s) {
    // A record whose tag is wrong is never written to (nor freed).
    if (ZES_state_info_ok(s) != 0)
        return;
    std::memcpy(s->tag, kStFreed, 4);
    ZES_free(s->lineage);
    ZES_free(s);
}

int ZE_stateinfo_duplicate_API(const ZE_STATEINFO* src, ZE_STATEINFO* tgt) {
    int rc = stRecordOk(src);
    if (rc == 0)
        rc = ZES_state_info_ok(tgt);
    if (rc != 0 || src == tgt)
        return rc;
    unsigned char* copy = nullptr;
    if (const size_t bytes = stBlockBytes(src->lineage); bytes > 0) {
        copy = static_cast<unsigned char*>(ZES_malloc(bytes));
        if (copy == nullptr)
            return ZE_OUT_OF_CLMEM;
        std::memcpy(copy, src->lineage, bytes);
    }
    ZES_free(tgt->lineage);
    *tgt = *src;
    tgt->lineage = copy;
    return 0;
}

int ZE_stateinfo_get_id64_API(const ZE_STATEINFO* s, ZE_INT64* id) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ZE_INVALID_POINTER;
    *id = s->state_id;
    return 0;
}

int ZE_stateinfo_get_ownerW_API(const ZE_STATEINFO* s, WCHAR* owner) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (owner == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    while (n + 1 < ZE_STATE_OWNER_LEN && s->owner[n] != 0)
        ++n;
    std::memcpy(owner, s->owner, n * sizeof(WCHAR));
    owner[n] = 0;
    return 0;
}

int ZE_stateinfo_get_creation_time_API(const ZE_STATEINFO* s, struct tm* created_time) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (created_time == nullptr)
        return ZE_INVALID_POINTER;
    stCalendar(s->creation_time, created_time);
    return 0;
}

int ZE_stateinfo_get_closing_time_API(const ZE_STATEINFO* s, struct tm* closing_time) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (closing_time == nullptr)
        return ZE_INVALID_POINTER;
    if (s->closing_time == 0)
        std::memset(closing_time, 0, sizeof *closing_time);
    else
        stCalendar(s->closing_time, closing_time);
    return 0;
}

int ZE_stateinfo_is_open_API(const ZE_STATEINFO* s) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    return s->closing_time == 0 ? 1 : 0;
}

int ZE_stateinfo_get_lineage64_API(const ZE_STATEINFO* s, ZE_INT64** lineage, LONG* count) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (lineage == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    const StIds ids = stIds(s->lineage);
    if (ids.first == nullptr)
        return ZE_STATE_NO_LINEAGE;
    const LONG n = s->lineage_length;
    // Every id takes a byte at least: a count the block cannot hold is not
    // this block's.
    if (n < 0 || n > ids.end - ids.first)
        return ZE_STATE_NO_LINEAGE;
    if (n == 0) {
        *lineage = nullptr;
        *count = 0;
        return 0;
    }
    auto* out = static_cast<ZE_INT64*>(ZES_malloc(static_cast<size_t>(n) * sizeof(ZE_INT64)));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    const unsigned char* p = ids.first;
    for (LONG i = 0; i < n; ++i) {
        p = ZES_decode_varINT64_bounded(p, ids.end, &out[i]);
        if (p == nullptr) {
            ZES_free(out);
            return ZE_STATE_NO_LINEAGE;
        }
    }
    *lineage = out;
    *count = n;
    return 0;
}

void ZE_stateinfo_free_lineage64_API(LONG count, ZE_INT64* lineage) {
    if (count > 0 && lineage != nullptr)
        ZES_free(lineage);
}

int ZE_stateinfo_get_parent64_API(const ZE_STATEINFO* s, ZE_INT64* parent_id) {
    const int rc = stRecordOk(s);
    if (rc != 0)
        return rc;
    if (parent_id == nullptr)
        return ZE_INVALID_POINTER;
    if (s->lineage_length == 0)
        return ZE_STATE_NOEXIST;
    const StIds ids = stIds(s->lineage);
    if (ids.first == nullptr || ids.first == ids.end)
        return ZE_STATE_NO_LINEAGE;
    // The parent is the last id of the lineage.
    ZE_INT64 last = 0;
    for (const unsigned char* p = ids.first; p != nullptr && p < ids.end;)
        p = ZES_decode_varINT64_bounded(p, ids.end, &last);
    *parent_id = last;
    return 0;
}

// ---- 32-bit and narrow forms -----------------------------------------------------------

int ZE_stateinfo_get_id_API(const ZE_STATEINFO* s, LONG* id) {
    if (id == nullptr)
        return ZE_INVALID_POINTER;
    ZE_INT64 wide = 0;
    const int rc = ZE_stateinfo_get_id64(s, &wide);
    if (rc != 0)
        return rc;
    if (wide > INT32_MAX || wide < INT32_MIN)
        return ZE_INT32_OVERFLOW;
    *id = static_cast<LONG>(wide);
    return 0;
}

int ZE_stateinfo_get_parent_API(const ZE_STATEINFO* s, LONG* parent_id) {
    if (parent_id == nullptr)
        return ZE_INVALID_POINTER;
    ZE_INT64 wide = 0;
    const int rc = ZE_stateinfo_get_parent64(s, &wide);
    if (rc != 0)
        return rc;
    if (wide > INT32_MAX || wide < INT32_MIN)
        return ZE_INT32_OVERFLOW;
    *parent_id = static_cast<LONG>(wide);
    return 0;
}

int ZE_stateinfo_get_lineage_API(const ZE_STATEINFO* s, LONG** lineage, LONG* count) {
    if (lineage == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    ZE_INT64* wide = nullptr;
    LONG n = 0;
    int rc = ZE_stateinfo_get_lineage64(s, &wide, &n);
    if (rc != 0)
        return rc;
    LONG* out = nullptr;
    if (n > 0) {
        out = static_cast<LONG*>(ZES_malloc(static_cast<size_t>(n) * sizeof(LONG)));
        if (out == nullptr)
            rc = ZE_OUT_OF_CLMEM;
        for (LONG i = 0; rc == 0 && i < n; ++i) {
            if (wide[i] > INT32_MAX || wide[i] < INT32_MIN)
                rc = ZE_INT32_OVERFLOW;
            else
                out[i] = static_cast<LONG>(wide[i]);
        }
    }
    ZES_free(wide);
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *lineage = out;
    *count = n;
    return 0;
}

void ZE_stateinfo_free_lineage_API(LONG count, LONG* lineage) {
    ZE_stateinfo_free_lineage64(count, reinterpret_cast<ZE_INT64*>(lineage));
}

int ZE_stateinfo_get_owner_API(const ZE_STATEINFO* s, CHAR* owner) {
    return clnarrow::get(owner, ZE_STATE_OWNER_LEN,
                         [&](WCHAR* wide) { return ZE_stateinfo_get_ownerW(s, wide); });
}
