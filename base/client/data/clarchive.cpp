// History archives: descriptions in client memory, and the archives the
// server makes, removes and describes (commands ArchiveCreate,
// ArchiveDelete, ArchiveGetByArchivingTable, ArchiveGetByHistoryTable) and
// the archiving of a range of states (StateArchiveTables).
#include <cstring>
#include <ctime>

#include "zelalloc.h"
#include "zelarchiveapi.h"
#include "zelchanl.h"
#include "zelcommands.h"
#include "zelconncall.h"
#include "zeldatawire.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

// Every description starts with one of these tags. S_archive_info_ok accepts a record when all
// four bytes match kArLive, the closing zero included, so code that overwrites a whole record must
// put the tag back.
const char kArLive[4] = {'A', 'r', 'C', 0};
const char kArFreed[4] = {'c', 'R', 'a', 0};

enum {
    // The slots count their terminator, so the longest text is one unit shorter than its slot.
    // These values are also the index of a slot's last unit.
    kArTableChars = ZE_ARCHIVE_TABLE_UNITS - 1,   // 225
    kArColumnChars = ZE_ARCHIVE_COLUMN_UNITS - 1, // 31
    kArFirstRelease = 92004,
    kArBadState = -181, // "Invalid state ID"
};

// A record call's checks: an open connection, then a live description.
int arRecordOk(const _ZE_ArchiveInfo* a) {
    // The connection check comes first, so with none open its code is returned even for a null
    // description.
    const int rc = ZES_any_connections();
    return rc != 0 ? rc : S_archive_info_ok(a);
}

// The length of a text, stopping past max (enough to refuse it).
size_t arLength(const WCHAR* text, size_t max) {
    size_t n = 0;
    // The bound is inclusive so that too long can be told from just fitting: with max 31, a text
    // of 31 characters gives 31 and one of 40 stops at 32. At most max + 1 units are read.
    while (n <= max && text[n] != 0)
        ++n;
    return n;
}

// -65 for a null text, -66 for one of no characters or more than max.
int arText(const WCHAR* text, size_t max) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const size_t n = arLength(text, max);
    // A result of max + 1 from arLength means the text is too long, whatever its real length.
    return n == 0 || n > max ? static_cast<int>(ZE_INVALID_PARAM_VALUE) : 0;
}

// A slot's text into a caller's buffer of the slot's size.
template <size_t N> void arGet(WCHAR* out, const WCHAR (&slot)[N]) {
    size_t n = 0;
    // Stopping at N - 1 keeps room for the terminator even if the slot has none. Units of the
    // caller's buffer past the terminator are not written.
    while (n + 1 < N && slot[n] != 0)
        ++n;
    std::memcpy(out, slot, n * sizeof(WCHAR));
    out[n] = 0;
}

// The text must have passed arText with a limit of N - 1. For a longer one arLength returns N, and
// the copy would fill the slot and leave no terminator.
template <size_t N> void arSet(WCHAR (&slot)[N], const WCHAR* text) {
    // Clearing the whole slot removes the tail of a longer former text and supplies the new
    // terminator.
    std::memset(slot, 0, sizeof slot);
    const size_t n = arLength(text, N - 1);
    std::memcpy(slot, text, n * sizeof(WCHAR));
}

// Archives need a server of release 92004 or later.
int arServer(ZE_CONNECTION r) {
    // Tested before sending, so an older server never receives an archive command from these
    // calls.
    return r->server_release.release >= kArFirstRelease ? 0
                                                        : static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
}

// The opcode, the arguments write puts (true when every write went), the
// status, then read on a status of 0: the connection's return of it all.
// check runs with the connection taken, before anything is sent.
template <class Check, class Write, class Read>
int arCall(ZE_CONNECTION r, LONG opcode, Check check, Write write, Read read) {
    return ZES_connection_call(r, opcode, check, write, [&](ZES_CHANNEL* ch, int status) {
        // On a failing status read is not called, so the caller's output stays as it was.
        return status != 0 ? status : read(ch);
    });
}

// Shared by both lookups, which differ just in the opcode and in which table the name means. The
// caller's description is replaced in one assignment after the whole reply has been read, so a
// refused or broken call leaves its former contents.
int arGetInfo(ZE_CONNECTION r, LONG opcode, const WCHAR* table, _ZE_ArchiveInfo* archive) {
    return arCall(
        r, opcode,
        [&] {
            // The description is checked before the name, and the server's release last. The first
            // failure decides the code.
            int rc = S_archive_info_ok(archive);
            if (rc == 0)
                rc = arText(table, kArTableChars);
            return rc != 0 ? rc : arServer(r);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, table) == 0; },
        [&](ZES_CHANNEL* ch) {
            // The record keeps its tag; the texts end inside their slots.
            _ZE_ArchiveInfo got;
            std::memset(&got, 0, sizeof got);
            if (CH_read_archive(ch, &got) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            // The assignment below copies the tag too. Without this line the caller's description
            // would stop counting as live, and ZE_archiveinfo_free would then leave its memory
            // allocated.
            std::memcpy(got.tag, kArLive, 4);
            // The texts came from the channel, so the last unit of each slot is forced to zero.
            // Later reads of a slot then end inside it.
            got.archiving_table[kArTableChars] = got.history_table[kArTableChars] = 0;
            got.from_date_name[kArColumnChars] = got.to_date_name[kArColumnChars] = 0;
            got.rowid_column[kArColumnChars] = 0;
            *archive = got;
            return 0;
        });
}

} // namespace

int S_archive_info_ok(const _ZE_ArchiveInfo* a) {
    // The null test must stay first, since the comparison reads the record.
    return a != nullptr && std::memcmp(a->tag, kArLive, 4) == 0
               ? 0
               : static_cast<int>(ZE_ARCHIVEINFO_NOT_INIT);
}

void S_initialize_archive(_ZE_ArchiveInfo* a) {
    // The tag is part of the record, so it has to be written after the clearing. A new description
    // has empty texts and a start time of 0.
    std::memset(a, 0, sizeof *a);
    std::memcpy(a->tag, kArLive, 4);
}

// ---- Descriptions --------------------------------------------------------------------

int ZE_archiveinfo_create_API(ZE_ARCHIVEINFO* out) {
    const int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    // The caller owns the record and gives it back through ZE_archiveinfo_free. On failure *out is
    // not touched.
    auto* a = static_cast<_ZE_ArchiveInfo*>(ZES_malloc(sizeof(_ZE_ArchiveInfo)));
    if (a == nullptr)
        return ZE_OUT_OF_CLMEM;
    S_initialize_archive(a);
    *out = a;
    return 0;
}

// Unlike the other description calls this one needs no open connection, so a description can be
// released after the last one has closed. Null is ignored, because S_archive_info_ok refuses it.
void ZE_archiveinfo_free_API(ZE_ARCHIVEINFO a) {
    // Only a live description: one freed already is left alone.
    if (S_archive_info_ok(a) != 0)
        return;
    std::memcpy(a->tag, kArFreed, 4);
    ZES_free(a);
}

int ZE_archiveinfo_get_archiving_tableW_API(ZE_ARCHIVEINFO a, WCHAR* archiving_table) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (archiving_table == nullptr)
        return ZE_INVALID_POINTER;
    // No size is passed: the caller's buffer must hold ZE_ARCHIVE_TABLE_UNITS units, 225
    // characters and the terminator.
    arGet(archiving_table, a->archiving_table);
    return 0;
}

// A refused text leaves the stored name unchanged. An empty text is refused, so a name once set
// can be replaced here but not cleared.
int ZE_archiveinfo_set_archiving_tableW_API(ZE_ARCHIVEINFO a, const WCHAR* archiving_table) {
    int rc = arRecordOk(a);
    if (rc == 0)
        rc = arText(archiving_table, kArTableChars);
    if (rc == 0)
        arSet(a->archiving_table, archiving_table);
    return rc;
}

int ZE_archiveinfo_get_history_tableW_API(ZE_ARCHIVEINFO a, WCHAR* history_table) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (history_table == nullptr)
        return ZE_INVALID_POINTER;
    arGet(history_table, a->history_table);
    return 0;
}

// A name of 225 characters is stored; one of 226 gives ZE_INVALID_PARAM_VALUE and is not cut
// short.
int ZE_archiveinfo_set_history_tableW_API(ZE_ARCHIVEINFO a, const WCHAR* history_table) {
    int rc = arRecordOk(a);
    if (rc == 0)
        rc = arText(history_table, kArTableChars);
    if (rc == 0)
        arSet(a->history_table, history_table);
    return rc;
}

int ZE_archiveinfo_get_date_columnsW_API(ZE_ARCHIVEINFO a, WCHAR* from_date_name,
                                         WCHAR* to_date_name) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    // Both pointers are tested before either buffer is written, so a null one never leaves the
    // other filled.
    if (from_date_name == nullptr || to_date_name == nullptr)
        return ZE_INVALID_POINTER;
    arGet(from_date_name, a->from_date_name);
    arGet(to_date_name, a->to_date_name);
    return 0;
}

int ZE_archiveinfo_set_date_columnsW_API(ZE_ARCHIVEINFO a, const WCHAR* from_date_name,
                                         const WCHAR* to_date_name) {
    int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (from_date_name == nullptr || to_date_name == nullptr)
        return ZE_INVALID_POINTER;
    // Both are checked before either is stored.
    if ((rc = arText(from_date_name, kArColumnChars)) != 0 ||
        (rc = arText(to_date_name, kArColumnChars)) != 0)
        return rc;
    // Nothing can fail from here on, so the two names change together or not at all.
    arSet(a->from_date_name, from_date_name);
    arSet(a->to_date_name, to_date_name);
    return 0;
}

int ZE_archiveinfo_get_rowid_columnW_API(ZE_ARCHIVEINFO a, WCHAR* rowid_column) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (rowid_column == nullptr)
        return ZE_INVALID_POINTER;
    arGet(rowid_column, a->rowid_column);
    return 0;
}

int ZE_archiveinfo_set_rowid_columnW_API(ZE_ARCHIVEINFO a, const WCHAR* rowid_column) {
    int rc = arRecordOk(a);
    if (rc == 0)
        rc = arText(rowid_column, kArColumnChars);
    if (rc == 0)
        arSet(a->rowid_column, rowid_column);
    return rc;
}

// The start time is kept as seconds since the epoch and handed out as local time. A description
// whose start time was never set holds 0 and so gives the epoch.
int ZE_archiveinfo_get_start_time_API(ZE_ARCHIVEINFO a, struct tm* start_time) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (start_time == nullptr)
        return ZE_INVALID_POINTER;
    struct tm local;
    std::memset(&local, 0, sizeof local);
    ZES_localtime(static_cast<time_t>(a->start_time), &local);
    *start_time = local;
    return 0;
}

int ZE_archiveinfo_set_start_time_API(ZE_ARCHIVEINFO a, const struct tm* start_time) {
    const int rc = arRecordOk(a);
    if (rc != 0)
        return rc;
    if (start_time == nullptr)
        return ZE_INVALID_POINTER;
    // mktime normalises the structure it is given (32 January becomes 1 February), so it works on
    // a copy and the caller's stays as it was.
    struct tm local = *start_time;
    // The caller's daylight saving flag is ignored; -1 makes mktime work it out for that date.
    local.tm_isdst = -1;
    const time_t seconds = std::mktime(&local);
    // mktime reports failure as -1, so the one second before the epoch is refused as well.
    if (seconds == static_cast<time_t>(-1))
        return ZE_INVALID_PARAM_VALUE;
    a->start_time = static_cast<ZE_INT64>(seconds);
    return 0;
}

// ---- Archives on the server ----------------------------------------------------------------

int ZE_archive_create_API(ZE_CONNECTION r, ZE_ARCHIVEINFO a) {
    return arCall(
        r, ZEL_CMD_ArchiveCreate,
        [&] {
            // Just the record's tag is checked here. The names and the start time are sent as they
            // stand, even when empty or 0.
            const int rc = S_archive_info_ok(a);
            return rc != 0 ? rc : arServer(r);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_archive(ch, a) == 0; },
        [](ZES_CHANNEL*) { return 0; });
}

int ZE_archive_deleteW_API(ZE_CONNECTION r, const WCHAR* archiving_table) {
    return arCall(
        r, ZEL_CMD_ArchiveDelete,
        [&] {
            const int rc = arText(archiving_table, kArTableChars);
            return rc != 0 ? rc : arServer(r);
        },
        [&](ZES_CHANNEL* ch) { return CH_write_string(ch, archiving_table) == 0; },
        [](ZES_CHANNEL*) { return 0; });
}

int ZE_archive_get_info_by_archiving_tableW_API(ZE_CONNECTION r, const WCHAR* archiving_table,
                                                ZE_ARCHIVEINFO a) {
    return arGetInfo(r, ZEL_CMD_ArchiveGetByArchivingTable, archiving_table, a);
}

int ZE_archive_get_info_by_history_tableW_API(ZE_CONNECTION r, const WCHAR* history_table,
                                              ZE_ARCHIVEINFO a) {
    return arGetInfo(r, ZEL_CMD_ArchiveGetByHistoryTable, history_table, a);
}

int ZE_state_archive_tables64_API(ZE_CONNECTION r, ZE_INT64 low, ZE_INT64 high,
                                  struct tm* archive_time) {
    return arCall(
        r, ZEL_CMD_StateArchiveTables,
        [&] {
            // Negative ids are tested before the order of the range: low -1 with high -5 gives
            // -181, while low 7 with high 3 gives ZE_INVALID_PARAM_VALUE. Equal ids are accepted.
            if (low < 0 || high < 0)
                return static_cast<int>(kArBadState);
            if (low > high)
                return static_cast<int>(ZE_INVALID_PARAM_VALUE);
            if (archive_time == nullptr)
                return static_cast<int>(ZE_INVALID_POINTER);
            return arServer(r);
        },
        [&](ZES_CHANNEL* ch) {
            // The low state goes first, and a failed write stops the second.
            return CH_write_int64(ch, low) == 0 && CH_write_int64(ch, high) == 0;
        },
        [&](ZES_CHANNEL* ch) {
            ZE_INT64 when = 0;
            // After a status of 0 the server sends one 64-bit time in seconds. It must be read
            // even though the caller wants local time, and *archive_time is set after that has
            // worked.
            if (CH_read_int64(ch, &when) != 0)
                return static_cast<int>(ZE_NET_FAILURE);
            struct tm local;
            std::memset(&local, 0, sizeof local);
            ZES_localtime(static_cast<time_t>(when), &local);
            *archive_time = local;
            return 0;
        });
}
