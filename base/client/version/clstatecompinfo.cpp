// The records of a state tree's compression in client memory: the ids
// recorded for it, the state counts and times at its start and end, its
// status text and whether it ran over a direct connection.
#include <cstring>
#include <ctime>

#include "clnarrow_record.h"
#include "clversion_int.h"
#include "zelalloc.h"
#include "zelsys.h"

namespace {

// The tag at the head of the checks: a record counts as valid only while its four bytes, the zero
// included, equal this one.
const char kScLive[4] = {'S', 'c', 'P', 0};
const char kScFreed[4] = {'P', 'c', 'S', 0};

// The connection check comes first, so without a connection the getters report that, even for a
// bad record.
int scRecordOk(const ZE_STATECOMPRESSINFO* c) {
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : ZES_statecompress_info_ok(c);
}

// A time of 0 or less is none: a zeroed calendar time.
void scCalendar(ZE_INT64 stored, struct tm* out) {
    // Zeroed before the conversion and again if it fails, so no partly filled time reaches the
    // caller. A stored 0 gives a day of month of 0, which no real date has.
    std::memset(out, 0, sizeof *out);
    if (stored > 0 && ZES_localtime(static_cast<time_t>(stored), out) == nullptr)
        std::memset(out, 0, sizeof *out);
}

} // namespace

void ZES_initialize_statecompressinfo(ZE_STATECOMPRESSINFO* c) {
    std::memcpy(c->tag, kScLive, 4);
}

int ZES_statecompress_info_ok(const ZE_STATECOMPRESSINFO* c) {
    return c != nullptr && std::memcmp(c->tag, kScLive, 4) == 0
               ? 0
               : static_cast<int>(ZE_INVALID_STATECOMPRESS_OBJECT);
}

int ZE_statecompressinfo_create_API(ZE_STATECOMPRESSINFO** out) {
    // A null out or a failed connection check returns before *out is touched; once past them,
    // running out of memory leaves it null.
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    *out = nullptr;
    auto* c = static_cast<ZE_STATECOMPRESSINFO*>(ZES_calloc(1, sizeof(ZE_STATECOMPRESSINFO)));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_initialize_statecompressinfo(c);
    *out = c;
    return 0;
}

void ZE_statecompressinfo_free_API(ZE_STATECOMPRESSINFO* c) {
    // Only the tag is checked, not the connections, so a record can still be freed after they are
    // closed. Null is ignored.
    if (ZES_statecompress_info_ok(c) != 0)
        return;
    // Marked as freed before the memory goes back, so the block no longer carries the live tag.
    std::memcpy(c->tag, kScFreed, 4);
    ZES_free(c);
}

int ZE_statecompressinfo_duplicate_API(const ZE_STATECOMPRESSINFO* src, ZE_STATECOMPRESSINFO* tgt) {
    int rc = scRecordOk(src);
    if (rc == 0)
        rc = ZES_statecompress_info_ok(tgt);
    // The target must already be a live record, since the assignment copies every field into it,
    // tag included. Copying a record onto itself is skipped and still returns 0.
    if (rc == 0 && src != tgt)
        *tgt = *src;
    return rc;
}

int ZE_statecompressinfo_get_zel_id_API(const ZE_STATECOMPRESSINFO* c, ZE_INT64* zel_id) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    if (zel_id == nullptr)
        return ZE_INVALID_POINTER;
    *zel_id = c->engine_id;
    return 0;
}

int ZE_statecompressinfo_get_server_id_API(const ZE_STATECOMPRESSINFO* c, ZE_INT64* server_id) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    if (server_id == nullptr)
        return ZE_INVALID_POINTER;
    *server_id = c->server_id;
    return 0;
}

int ZE_statecompressinfo_get_state_counts_API(const ZE_STATECOMPRESSINFO* c, ZE_INT64* start_count,
                                              ZE_INT64* end_count) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    // Both pointers are tested before either is written, so a failure never leaves half an answer.
    if (start_count == nullptr || end_count == nullptr)
        return ZE_INVALID_POINTER;
    *start_count = c->start_count;
    *end_count = c->end_count;
    return 0;
}

int ZE_statecompressinfo_get_times_API(const ZE_STATECOMPRESSINFO* c, struct tm* start_time,
                                       struct tm* end_time) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    if (start_time == nullptr || end_time == nullptr)
        return ZE_INVALID_POINTER;
    scCalendar(c->start_time, start_time);
    scCalendar(c->end_time, end_time);
    return 0;
}

int ZE_statecompressinfo_get_statusW_API(const ZE_STATECOMPRESSINFO* c, WCHAR* status) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    if (status == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = 0;
    // Stops one short of the array's length to keep room for the terminator. "abc" gives n = 3 and
    // a 0 at index 3; the caller's buffer should hold ZE_STATECOMPRESS_STATUS_LEN characters for
    // the longest text.
    while (n + 1 < ZE_STATECOMPRESS_STATUS_LEN && c->status[n] != 0)
        ++n;
    std::memcpy(status, c->status, n * sizeof(WCHAR));
    status[n] = 0;
    return 0;
}

int ZE_statecompressinfo_used_direct_connect_API(const ZE_STATECOMPRESSINFO* c) {
    const int rc = scRecordOk(c);
    if (rc != 0)
        return rc;
    // The answer shares the return value with the error codes, so any nonzero flag is folded to 1.
    return c->direct_connect != 0 ? 1 : 0;
}

int ZE_statecompressinfo_get_status_API(const ZE_STATECOMPRESSINFO* c, CHAR* status) {
    // The wide getter fills a buffer and makes the record checks; the helper then delivers the
    // text in narrow form.
    return clnarrow::get(status, ZE_STATECOMPRESS_STATUS_LEN,
                         [&](WCHAR* wide) { return ZE_statecompressinfo_get_statusW(c, wide); });
}
