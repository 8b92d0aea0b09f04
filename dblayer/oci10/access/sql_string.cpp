// Pooled SQL strings.
#include "sql_string.h"
#include "dbenv_flags.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dbconn.h"
#include "zelerror.h"

namespace {

size_t sqlsPieceLength(const char* piece) {
    return std::strlen(piece);
}
size_t sqlsPieceLength(const WCHAR* piece) {
    size_t n = 0;
    while (piece[n] != 0)
        ++n;
    return n;
}

// Makes room for n more units (terminator not counted) under the growth
// rules: 0, -12 or -250.
int sqlsReserve(SQLStringBuilder* s, size_t n) {
    if (s->unchecked)
        return 0;
    const uint64_t need = static_cast<uint64_t>(s->used) + 2u * n;
    if (need < s->capacity)
        return 0;
    if (!s->growable)
        return DB_SQLSTRING_TOO_LONG;
    // The next multiple of the step above the text and its terminator.
    const uint64_t grown = (need + DB_SQLSTRING_STEP + 1) / DB_SQLSTRING_STEP * DB_SQLSTRING_STEP;
    if (grown > UINT32_MAX)
        return ZE_OUT_OF_SVMEM;
    void* p = std::realloc(s->text, static_cast<size_t>(grown));
    if (p == nullptr)
        return ZE_OUT_OF_SVMEM;
    WCHAR* text = static_cast<WCHAR*>(p);
    if (s->text == nullptr || s->capacity == 0)
        text[0] = 0;
    s->text = text;
    s->capacity = static_cast<uint32_t>(grown);
    return 0;
}

template <typename Char> int sqlsAppend(SQLStringBuilder* s, const Char* piece) {
    if (s == nullptr)
        return ZE_INVALID_POINTER;
    if (piece == nullptr || piece[0] == 0)
        return 0;
    const size_t n = sqlsPieceLength(piece);
    const int rc = sqlsReserve(s, n);
    if (rc != 0)
        return rc;
    WCHAR* at = s->text + s->used / 2;
    for (size_t i = 0; i < n; ++i)
        at[i] = static_cast<WCHAR>(static_cast<std::make_unsigned_t<Char>>(piece[i]));
    at[n] = 0;
    s->used += static_cast<uint32_t>(2 * n);
    return 0;
}

template <typename Char> int sqlsAddline(SQLStringBuilder* s, const Char* piece, va_list ap) {
    for (const Char* p = piece; p != nullptr; p = va_arg(ap, const Char*)) {
        const int rc = sqlsAppend(s, p);
        if (rc != 0)
            return rc;
    }
    return db_SQLstring_eol(s);
}

void sqlsReset(SQLStringBuilder* s) {
    s->text = nullptr;
    s->used = 0;
    s->capacity = 0;
    s->growable = 1;
    s->pretty = db_env_pretty_sql() ? 1 : 0;
    s->unchecked = 0;
}

} // namespace

void db_SQLstring_init_fixed(SQLStringBuilder* string, WCHAR* buffer, uint32_t capacity_bytes) {
    if (string == nullptr)
        return;
    sqlsReset(string);
    string->text = buffer;
    string->capacity = buffer != nullptr ? capacity_bytes : 0;
    string->growable = 0;
    if (buffer != nullptr && capacity_bytes >= 2)
        buffer[0] = 0;
}

int db_SQLstring_concat(SQLStringBuilder* string, const char* piece) {
    return sqlsAppend(string, piece);
}

int db_SQLstring_concatW(SQLStringBuilder* string, const WCHAR* piece) {
    return sqlsAppend(string, piece);
}

int db_SQLstring_eol(SQLStringBuilder* string) {
    if (string == nullptr)
        return ZE_INVALID_POINTER;
    return string->pretty ? sqlsAppend(string, "\n") : 0;
}

int db_SQLstring_addline(SQLStringBuilder* string, const char* piece, ...) {
    va_list ap;
    va_start(ap, piece);
    const int rc = sqlsAddline(string, piece, ap);
    va_end(ap);
    return rc;
}

int db_SQLstring_addlineW(SQLStringBuilder* string, const WCHAR* piece, ...) {
    va_list ap;
    va_start(ap, piece);
    const int rc = sqlsAddline(string, piece, ap);
    va_end(ap);
    return rc;
}

int db_SQLstring_pool_get(SQLStringPoolNode* head, SQLStringBuilder** out) {
    if (head == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    for (SQLStringPoolNode* node = head; node != nullptr; node = node->next) {
        if (node->in_use)
            continue;
        node->in_use = 1;
        if (node->string.capacity == 0)
            sqlsReset(&node->string);
        *out = &node->string;
        return 0;
    }
    auto* node = static_cast<SQLStringPoolNode*>(std::calloc(1, sizeof(SQLStringPoolNode)));
    if (node == nullptr)
        return ZE_OUT_OF_SVMEM;
    sqlsReset(&node->string);
    node->in_use = 1;
    node->next = head->next;
    head->next = node;
    *out = &node->string;
    return 0;
}

void db_SQLstring_pool_release(SQLStringPoolNode* head, SQLStringBuilder* string) {
    if (string == nullptr)
        return;
    for (SQLStringPoolNode* node = head; node != nullptr; node = node->next) {
        if (&node->string != string)
            continue;
        node->in_use = 0;
        if (string->text != nullptr && string->capacity > 0)
            string->text[0] = 0;
        string->used = 0;
        return;
    }
}

void db_SQLstring_pool_free(SQLStringPoolNode* head) {
    if (head == nullptr)
        return;
    if (head->string.growable)
        std::free(head->string.text);
    SQLStringPoolNode* node = head->next;
    while (node != nullptr) {
        SQLStringPoolNode* next = node->next;
        if (node->string.growable)
            std::free(node->string.text);
        std::free(node);
        node = next;
    }
    std::memset(head, 0, sizeof *head);
}

int db_get_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder** out) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    return db_SQLstring_pool_get(&conn->sql_strings, out);
}

void db_release_SQLstring(_DB_ConnectionRecord* conn, SQLStringBuilder* string) {
    if (conn != nullptr)
        db_SQLstring_pool_release(&conn->sql_strings, string);
}

int db_free_SQLstring_pool(_DB_ConnectionRecord* conn) {
    if (conn != nullptr)
        db_SQLstring_pool_free(&conn->sql_strings);
    return 0;
}
