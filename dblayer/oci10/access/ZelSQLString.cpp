/*
 * Builds SQL text by passing narrow and UTF-16 pieces to the C string builder in text_, which
 * keeps the buffer and its counts. Appends go through must, which turns a non-zero status into a
 * thrown int, and the add overloads return the object so that calls can be chained.
 */
#include "ZelSQLString.h"
#include "dbenv_flags.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zeldb_codes.h"

namespace {

void must(int rc) {
    if (rc != 0)
        throw int(rc);
}

} // namespace

// The pretty setting is read once here, so a later change does not affect a text already begun.
ZelSQLString::ZelSQLString(bool external) : external_(external), text_{} {
    text_.growable = 1;
    text_.pretty = db_env_pretty_sql() ? 1 : 0;
    text_.unchecked = 0;
}

ZelSQLString::~ZelSQLString() {
    if (!external_)
        std::free(text_.text);
}

ZelSQLString::ZelSQLString(ZelSQLString&& other) noexcept
    : external_(other.external_), text_(other.text_) {
    // Both objects hold the same buffer at this point; emptying the source makes its destructor
    // free null, so the buffer is freed once.
    other.text_.text = nullptr;
    other.text_.used = other.text_.capacity = 0;
}

// The arguments must end with a null pointer, or the loop reads past them. All pieces must be of
// the first one's character type; a null first piece adds just the line end.
void ZelSQLString::addline(const char* piece, ...) {
    va_list pieces;
    va_start(pieces, piece);
    int rc = 0;
    for (const char* p = piece; p != nullptr && rc == 0; p = va_arg(pieces, const char*))
        rc = db_SQLstring_concat(&text_, p);
    // Must run before must can throw, because the argument list has to be closed in this function.
    // Pieces appended before a failure stay in the text.
    va_end(pieces);
    must(rc);
    must(db_SQLstring_eol(&text_));
}

void ZelSQLString::addline(const WCHAR* piece, ...) {
    va_list pieces;
    va_start(pieces, piece);
    int rc = 0;
    for (const WCHAR* p = piece; p != nullptr && rc == 0; p = va_arg(pieces, const WCHAR*))
        rc = db_SQLstring_concatW(&text_, p);
    va_end(pieces);
    must(rc);
    must(db_SQLstring_eol(&text_));
}

// As in the other overloads, a throw midway keeps the earlier pieces.
void ZelSQLString::concat(const char* a, const WCHAR* b) {
    add(a).add(b);
}
void ZelSQLString::concat(const char* a, const WCHAR* b, const char* c) {
    add(a).add(b).add(c);
}
void ZelSQLString::concat(const WCHAR* a, const char* b, const WCHAR* c) {
    add(a).add(b).add(c);
}
void ZelSQLString::concat(const char* a, const WCHAR* b, const char* c, const WCHAR* d) {
    add(a).add(b).add(c).add(d);
}
void ZelSQLString::concat(const WCHAR* a, const char* b, const WCHAR* c, const char* d) {
    add(a).add(b).add(c).add(d);
}
void ZelSQLString::concat(const char* a, const WCHAR* b, const char* c, const WCHAR* d,
                          const char* e) {
    add(a).add(b).add(c).add(d).add(e);
}

ZelSQLString& ZelSQLString::add(const char* piece) {
    must(db_SQLstring_concat(&text_, piece));
    return *this;
}

ZelSQLString& ZelSQLString::add(const WCHAR* piece) {
    must(db_SQLstring_concatW(&text_, piece));
    return *this;
}

ZelSQLString& ZelSQLString::add(int value) {
    return add(std::to_string(value).c_str());
}

ZelSQLString& ZelSQLString::line() {
    must(db_SQLstring_eol(&text_));
    return *this;
}

// Points into the live buffer, so fetch it again after an append, which may move the text.
const WCHAR* ZelSQLString::c_str() const {
    return text_.text != nullptr ? text_.text : u"";
}

// Despite the name, the object keeps its own text and can go on growing.
WCHAR* ZelSQLString::release() const {
    // used counts bytes: 10 means 5 units, and 12 bytes are allocated to fit the terminator. An
    // empty text still gives a valid one-unit string.
    const size_t units = text_.text != nullptr ? text_.used / sizeof(WCHAR) : 0;
    auto* out = static_cast<WCHAR*>(std::malloc((units + 1) * sizeof(WCHAR)));
    if (out == nullptr)
        throw int(DB_ERR_NO_MEMORY);
    if (units > 0)
        std::memcpy(out, text_.text, units * sizeof(WCHAR));
    out[units] = 0;
    return out;
}
