/*
 * Assembles SQL text in a UTF-16 buffer whose size is kept in bytes. Each append first has its
 * room reserved, which for an owning builder may move the text, then writes behind `used` and sets
 * the terminator again. Line functions chain such appends and finish with the optional line feed.
 * A builder must be zeroed, reset or initialised before its first use, because reset and free read
 * `growable` to decide whether the text is theirs to release.
 */
#include "sql_string.h"
#include "dbenv_flags.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "zelconfig.h"
#include "zelwstr.h"

namespace {

// Room for `extra` more units (terminator included): 0, -12 or -250.
int db2_sql_reserve(SQLStringBuilder* s, size_t extra_units) {
    const size_t need = s->used + (extra_units + 1) * sizeof(WCHAR);
    if (need <= s->capacity && s->text)
        return 0;
    if (!s->growable)
        return s->unchecked && s->text ? 0 : DB_SQLSTRING_TOO_LONG;
    // Leaves a whole step of headroom, so the rounded-up capacity still fits its 32-bit field.
    if (need > UINT32_MAX - DB_SQLSTRING_STEP)
        return -12;
    size_t cap = s->capacity;
    // With 2000 bytes used and 100 more units, need is 2000 + 101 * 2 = 2202, so a capacity of
    // 2048 becomes 4096.
    while (cap < need)
        cap += DB_SQLSTRING_STEP;
    // On failure realloc keeps the old block, and the builder is still untouched here.
    WCHAR* grown = static_cast<WCHAR*>(std::realloc(s->text, cap));
    if (!grown)
        return -12;
    if (!s->text)
        grown[0] = 0;
    s->text = grown;
    s->capacity = static_cast<uint32_t>(cap);
    return 0;
}

// The piece must not lie in the builder's own text, which the reserve may move.
int db2_sql_append(SQLStringBuilder* s, const WCHAR* piece, size_t n) {
    if (n == 0)
        return 0;
    int rc = db2_sql_reserve(s, n);
    if (rc != 0)
        return rc;
    WCHAR* end = s->text + s->used / sizeof(WCHAR);
    std::memcpy(end, piece, n * sizeof(WCHAR));
    end[n] = 0;
    s->used += static_cast<uint32_t>(n * sizeof(WCHAR));
    return 0;
}

int db2_sql_append_a(SQLStringBuilder* s, const char* piece) {
    if (!piece || !*piece)
        return 0;
    const size_t n = std::strlen(piece);
    int rc = db2_sql_reserve(s, n);
    if (rc != 0)
        return rc;
    WCHAR* end = s->text + s->used / sizeof(WCHAR);
    // Widening through unsigned char turns byte 0xE9 into 0x00E9; a signed char would extend to
    // 0xFFE9.
    for (size_t i = 0; i < n; ++i)
        end[i] = static_cast<unsigned char>(piece[i]);
    end[n] = 0;
    s->used += static_cast<uint32_t>(n * sizeof(WCHAR));
    return 0;
}

int db2_sql_eol(SQLStringBuilder* s) {
    return s->pretty ? db2_sql_append_a(s, "\n") : 0;
}

} // namespace

void db_SQLstring_reset(SQLStringBuilder* string) {
    if (string->growable)
        std::free(string->text);
    string->text = nullptr;
    string->used = 0;
    string->capacity = 0;
    string->growable = 1;
    string->unchecked = 0;
    string->pretty = db_env_pretty_sql() ? 1 : 0;
}

void db_SQLstring_free(SQLStringBuilder* string) {
    if (string->growable)
        std::free(string->text);
    // With `growable` now 0, a second free releases nothing.
    std::memset(string, 0, sizeof *string);
}

void db_SQLstring_init_fixed(SQLStringBuilder* string, WCHAR* buffer, uint32_t capacity_bytes) {
    std::memset(string, 0, sizeof *string);
    string->text = buffer;
    string->capacity = capacity_bytes;
    if (buffer && capacity_bytes >= sizeof(WCHAR))
        buffer[0] = 0;
    string->pretty = db_env_pretty_sql() ? 1 : 0;
}

int db_SQLstring_concat(SQLStringBuilder* string, const char* piece) {
    return db2_sql_append_a(string, piece);
}

int db_SQLstring_concatW(SQLStringBuilder* string, const WCHAR* piece) {
    return piece ? db2_sql_append(string, piece, ZES_wstrlen(piece)) : 0;
}

// Pieces appended before a failing one stay in the text.
int db_SQLstring_addline(SQLStringBuilder* string, const char* piece, ...) {
    va_list ap;
    va_start(ap, piece);
    int rc = 0;
    for (const char* p = piece; p && rc == 0; p = va_arg(ap, const char*))
        rc = db2_sql_append_a(string, p);
    va_end(ap);
    return rc != 0 ? rc : db2_sql_eol(string);
}

int db_SQLstring_addlineW(SQLStringBuilder* string, const WCHAR* piece, ...) {
    va_list ap;
    va_start(ap, piece);
    int rc = 0;
    for (const WCHAR* p = piece; p && rc == 0; p = va_arg(ap, const WCHAR*))
        rc = db2_sql_append(string, p, ZES_wstrlen(p));
    va_end(ap);
    return rc != 0 ? rc : db2_sql_eol(string);
}
