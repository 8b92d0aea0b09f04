// Error recording and string pools of the Oracle database layer.

#include "dberror.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "codepage.h"
#include "cpgcnv.h"
#include "dbconn.h"
#include "dbstream.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

// Records database errors for connections and streams, and keeps the scratch text that SQL
// builders convert into. An Oracle error given to dberr or db_stream_err is logged first and then
// written into the record of the connection or stream, where it stays until another error, a copy
// or a clear replaces it. TOWSTR and TOASTR size a numbered slot through one shared growth routine
// and then convert into it, so a pointer to a slot belongs to the pool and must not be freed by
// the caller.
void dbErrClear(ZE_ERRORW* r) {
    r->zel_error = 0;
    r->ext_error = 0;
    r->err_msg1[0] = 0;
    r->err_msg2[0] = 0;
}

void dbErrFill(ZE_ERRORW* r, const DB_OCI_ERROR& e) {
    r->ext_error = e.code;
    r->zel_error = DB_ERR_DBMS;
    // The message is terminated within its width whatever the caller left.
    size_t n = 0;
    while (n < DB_OCI_ERRMSG_LEN - 1 && e.message[n])
        ++n;
    if (n > ZE_ERR_MSG1_LEN - 1)
        n = ZE_ERR_MSG1_LEN - 1;
    std::memcpy(r->err_msg1, e.message, n * sizeof(WCHAR));
    r->err_msg1[n] = 0;
    // The second message is emptied as well, so that text of an earlier error does not stay beside
    // the new one.
    r->err_msg2[0] = 0;
}

// A terminated copy of the error's text, for the log.
void dbErrLog(ZE_ERRLOG* log, const DB_OCI_ERROR& e) {
    WCHAR text[DB_OCI_ERRMSG_LEN];
    std::memcpy(text, e.message, sizeof text);
    text[DB_OCI_ERRMSG_LEN - 1] = 0;
    ZES_print_zelerr(log, 1, "ZEL_Oracle Error: %d  %U\n", static_cast<int>(e.code), text);
}

// Grows a pool of T (WCHAR or char) so that `slot` holds `n` elements.
template <typename T> int dbPoolGrow(int32_t& count, int32_t*& sizes, T**& slots, int slot, int n) {
    // Slot s lives at index s - 1. A slot below 1 or a negative size gets the same code as a
    // failed allocation, and the pool is not touched.
    if (slot < 1 || n < 0)
        return DB_ERR_NO_MEMORY;
    if (slot <= count) {
        // A slot never shrinks. realloc may move the buffer, so a pointer handed out earlier for
        // this slot can dangle after a longer request, while the buffers of other slots stay where
        // they are.
        if (sizes[slot - 1] < n) {
            T* grown = static_cast<T*>(std::realloc(slots[slot - 1], sizeof(T) * size_t(n)));
            if (!grown)
                return DB_ERR_NO_MEMORY;
            slots[slot - 1] = grown;
            sizes[slot - 1] = n;
        }
        return 0;
    }
    // An empty pool starts with at least ten slots: slot 3 gives 10 and slot 12 gives 12. Later
    // growth goes just up to the slot asked for.
    int want = slot;
    if (count == 0 && want < DB_STR_POOL_FIRST_SLOTS)
        want = DB_STR_POOL_FIRST_SLOTS;
    int32_t* newSizes = static_cast<int32_t*>(std::realloc(sizes, sizeof(int32_t) * size_t(want)));
    if (!newSizes)
        return DB_ERR_NO_MEMORY;
    // Stored back at once, because realloc has already released the old block. count is raised
    // last, so a failure in between leaves longer arrays whose extra entries are not read.
    sizes = newSizes;
    T** newSlots = static_cast<T**>(std::realloc(slots, sizeof(T*) * size_t(want)));
    if (!newSlots)
        return DB_ERR_NO_MEMORY;
    slots = newSlots;
    // The new slots share one size: a request for 1500 elements gives each of them 1500, a request
    // for 20 gives each 1024.
    int each = n > DB_STR_POOL_MIN_SLOT ? n : DB_STR_POOL_MIN_SLOT;
    for (int i = count; i < want; ++i) {
        slots[i] = static_cast<T*>(std::calloc(size_t(each), sizeof(T)));
        if (!slots[i]) {
            // Releases just the slots made in this call; those below count are still in use.
            for (int j = count; j < i; ++j)
                std::free(slots[j]);
            return DB_ERR_NO_MEMORY;
        }
        sizes[i] = each;
    }
    count = want;
    return 0;
}

template <typename T> void dbPoolFree(int32_t& count, int32_t*& sizes, T**& slots) {
    // An empty pool passes through unharmed, as free accepts null. The zeroed fields let
    // dbPoolGrow start again from nothing.
    for (int i = 0; i < count; ++i)
        std::free(slots[i]);
    std::free(slots);
    std::free(sizes);
    slots = nullptr;
    sizes = nullptr;
    count = 0;
}

// The fallback of a conversion that found no room: at most ten question
// marks, allocated once per call and never freed (as the callers expect).
template <typename T> T* dbPoolFallback(size_t n) {
    // n already counts a terminator in both callers, so even an empty text yields one question
    // mark instead of an empty string.
    if (n > 10)
        n = 10;
    T* s = static_cast<T*>(std::malloc(sizeof(T) * (n + 1)));
    if (!s)
        return nullptr;
    for (size_t i = 0; i + 1 < n + 1; ++i)
        s[i] = T('?');
    s[n] = 0;
    return s;
}

// The layer's case mapping with the connection's locale (ICU's root
// without one); a text that does not fit after mapping is left as it was.
WCHAR* dbCaseMap(_DB_ConnectionRecord* conn, WCHAR* text, int capacity, bool upper) {
    if (!text || capacity <= 0 || ZES_wstrlen(text) >= static_cast<size_t>(capacity))
        return text;
    const char* locale =
        conn && conn->server_link.client_locale ? conn->server_link.client_locale : "";
    if (upper)
        ZES_wstrToUpper(text, capacity, locale, nullptr);
    else
        ZES_wstrToLower(text, capacity, locale, nullptr);
    return text;
}

} // namespace

void db_clear_zel_error(_DB_ConnectionRecord* conn) {
    if (conn)
        dbErrClear(&conn->xerr);
}

// The copy is optional. The returned pointer is the stream's live record, which the next error or
// clear changes. A copy that is the record itself is skipped, since memcpy must not be given
// overlapping ranges.
ZE_ERRORW* DB_stream_get_xerr(_DB_StreamRecord* stream, ZE_ERRORW* copy) {
    if (!stream)
        return nullptr;
    if (copy && copy != &stream->xerr)
        std::memcpy(copy, &stream->xerr, sizeof(ZE_ERRORW));
    return &stream->xerr;
}

void DB_stream_set_xerr(_DB_StreamRecord* stream, const ZE_ERRORW* record) {
    if (stream && record && record != &stream->xerr)
        std::memcpy(&stream->xerr, record, sizeof(ZE_ERRORW));
}

void DB_stream_clear_xerr(_DB_StreamRecord* stream) {
    if (stream)
        dbErrClear(&stream->xerr);
}

void dberr(_DB_ConnectionRecord* conn, DB_OCI_ERROR error) {
    dbErrLog(conn ? conn->error_log : nullptr, error);
    if (conn)
        dbErrFill(&conn->xerr, error);
}

int dberr_append_msg(_DB_ConnectionRecord* conn, const WCHAR* text) {
    if (!conn || !text)
        return 0;
    size_t len = ZES_wstrlen(text);
    // The three extra units are the two parentheses and the terminator.
    WCHAR* piece = static_cast<WCHAR*>(std::malloc(sizeof(WCHAR) * (len + 3)));
    if (!piece)
        return DB_ERR_NO_MEMORY;
    piece[0] = u'(';
    std::memcpy(piece + 1, text, sizeof(WCHAR) * len);
    piece[len + 1] = u')';
    piece[len + 2] = 0;
    // What does not fit the first message is cut off.
    size_t have = ZES_wstrlen(conn->xerr.err_msg1);
    size_t room = ZE_ERR_MSG1_LEN - 1 - have;
    // With 508 of the 512 units in use, room is 3, so appending "abc" adds "(ab" and the closing
    // parenthesis is lost.
    size_t n = len + 2 < room ? len + 2 : room;
    std::memcpy(conn->xerr.err_msg1 + have, piece, sizeof(WCHAR) * n);
    conn->xerr.err_msg1[have + n] = 0;
    std::free(piece);
    return 0;
}

void db_stream_err(_DB_StreamRecord* stream, DB_OCI_ERROR error) {
    dbErrLog(stream && stream->conn ? stream->conn->error_log : nullptr, error);
    if (stream)
        dbErrFill(&stream->xerr, error);
}

// Replaces the stream's whole record. If the connection's record is clear, an error held by the
// stream is wiped too.
void db_copy_dberrno_to_stream(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream) {
    if (conn && stream)
        std::memcpy(&stream->xerr, &conn->xerr, sizeof(ZE_ERRORW));
}

WCHAR* UPPERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity) {
    return dbCaseMap(conn, text, capacity, true);
}

WCHAR* LOWERCASE(_DB_ConnectionRecord* conn, WCHAR* text, int capacity) {
    return dbCaseMap(conn, text, capacity, false);
}

// conn must not be null here or in S_alloc_astr_pool; TOWSTR and TOASTR test it before they call.
int S_alloc_wstr_pool(_DB_ConnectionRecord* conn, int slot, int units) {
    DB_WSTR_POOL& p = conn->wstr_pool;
    return dbPoolGrow(p.count, p.sizes, p.slots, slot, units);
}

int S_alloc_astr_pool(_DB_ConnectionRecord* conn, int slot, int bytes) {
    DB_ASTR_POOL& p = conn->astr_pool;
    return dbPoolGrow(p.count, p.sizes, p.slots, slot, bytes);
}

void S_free_wstr_pool(_DB_ConnectionRecord* conn) {
    DB_WSTR_POOL& p = conn->wstr_pool;
    dbPoolFree(p.count, p.sizes, p.slots);
}

void S_free_astr_pool(_DB_ConnectionRecord* conn) {
    DB_ASTR_POOL& p = conn->astr_pool;
    dbPoolFree(p.count, p.sizes, p.slots);
}

WCHAR* TOWSTR(_DB_ConnectionRecord* conn, const char* text, int slot) {
    if (!text)
        text = "";
    size_t n = std::strlen(text) + 1;
    // The length is checked before it is narrowed to int, and conn before its pool is reached.
    if (!conn || n > size_t(INT32_MAX) || S_alloc_wstr_pool(conn, slot, int(n)) != 0)
        return dbPoolFallback<WCHAR>(n);
    // Read after the growth, which may have moved the array of slots.
    WCHAR* out = conn->wstr_pool.slots[slot - 1];
    ZES_WCharsFromAChars(out, text, -1);
    return out;
}

// This pool is separate from the UTF-16 one, so slot 1 here and slot 1 of TOWSTR can be alive
// together.
char* TOASTR(_DB_ConnectionRecord* conn, const WCHAR* text, int slot) {
    static const WCHAR kEmpty[1] = {0};
    if (!text)
        text = kEmpty;
    size_t len = ZES_wstrlen(text);
    size_t n = 2 * len + 1;
    // A code page may need more than two bytes for one UTF-16 unit (UTF-8
    // takes three, GB18030 four): the slot holds four per unit.
    size_t room = 4 * len + 1;
    // For "abc" room is 4 * 3 + 1 = 13 bytes. The fallback is given the smaller n, 2 * 3 + 1 = 7,
    // and so returns seven question marks.
    if (!conn || room > size_t(INT32_MAX) || S_alloc_astr_pool(conn, slot, int(room)) != 0)
        return dbPoolFallback<char>(n);
    char* out = conn->astr_pool.slots[slot - 1];
    // A failed conversion leaves an empty text in the slot, unlike a failed allocation, which
    // gives question marks.
    if (ZES_fromWChars(out, text, nullptr, int(room), nullptr) != 0)
        out[0] = '\0';
    return out;
}

void db_get_string_pool_handle(_DB_ConnectionRecord* conn, SQLStringPoolNode** head) {
    if (head)
        *head = conn ? &conn->sql_strings : nullptr;
}
