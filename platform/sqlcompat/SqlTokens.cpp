/*
 * Splits SQL text into tokens in one left-to-right pass and turns tokens back into SQL. tokenize
 * keeps blanks and comments as tokens too, so the tokens cover the input without gaps and each
 * carries the offset where it began. Token text is the raw source, except for quoted identifiers
 * and placeholders, which are stored without their quotes or colon; tokenSql puts those back. The
 * remaining functions compare or fold case one byte at a time.
 */
#include "SqlTokens.h"

#include <cctype>
#include <cstring>

namespace sqlcompat {

namespace {

// Bytes from 0x80 up count as letters, which keeps a multi-byte UTF-8 character inside one word.
// The parameter is unsigned because the ctype functions are undefined for negative char values.
bool wordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}

bool wordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

} // namespace

// Only the token's side is folded, so upperKeyword must already be in upper case. A quoted
// identifier never matches, whatever its text.
bool isWord(const Token& t, const char* upperKeyword) {
    if (t.kind != TokKind::Word || t.text.size() != std::strlen(upperKeyword))
        return false;
    for (size_t i = 0; i < t.text.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(t.text[i])) != upperKeyword[i])
            return false;
    return true;
}

std::string upperText(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string lowerText(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string tokenSql(const Token& t) {
    switch (t.kind) {
    case TokKind::Bind: {
        // A name that is not one word came quoted, and goes back so: its
        // characters stay inside the placeholder.
        bool word = !t.text.empty();
        for (char c : t.text)
            word = word && wordChar(static_cast<unsigned char>(c));
        return word ? ":" + t.text : ":\"" + t.text + "\"";
    }
    // Doubles each inner quote, undoing what tokenize folded: the stored text a"b is written as
    // "a""b".
    case TokKind::QuotedIdent: {
        std::string s = "\"";
        for (char c : t.text) {
            if (c == '"')
                s += '"';
            s += c;
        }
        return s + "\"";
    }
    default:
        return t.text;
    }
}

// On failure, out still holds the tokens read before the bad one, and error gives the offset where
// that one opened. On success error is left untouched.
bool tokenize(std::string_view sql, std::vector<Token>& out, std::string& error) {
    out.clear();
    const size_t n = sql.size();
    size_t i = 0;
    // Reads as 0 past the end, so the branches can look one or two characters ahead without a
    // bounds check, and the digit loops stop there by themselves.
    auto at = [&](size_t k) -> unsigned char {
        return k < n ? static_cast<unsigned char>(sql[k]) : 0;
    };
    while (i < n) {
        const size_t start = i;
        const unsigned char c = at(i);
        Token t{TokKind::Symbol, {}, start};
        if (std::isspace(c)) {
            while (i < n && std::isspace(at(i)))
                ++i;
            t.kind = TokKind::Space;
            t.text.assign(sql.substr(start, i - start));
        } else if (c == '-' && at(i + 1) == '-') {
            // The newline is not taken; it begins the Space token that follows.
            while (i < n && at(i) != '\n')
                ++i;
            t.kind = TokKind::Comment;
            t.text.assign(sql.substr(start, i - start));
        } else if (c == '/' && at(i + 1) == '*') {
            size_t end = sql.find("*/", i + 2);
            if (end == std::string_view::npos) {
                error = "unterminated comment at offset " + std::to_string(start);
                return false;
            }
            i = end + 2;
            t.kind = TokKind::Comment;
            // Must be tested before words, or N'abc' would split into the word N and a string. The
            // text keeps the prefix, the outer quotes and doubled quotes as written.
            t.text.assign(sql.substr(start, i - start));
        } else if (c == '\'' || ((c == 'N' || c == 'n') && at(i + 1) == '\'')) {
            i += (c == '\'') ? 1 : 2;
            bool closed = false;
            while (i < n) {
                if (at(i) == '\'') {
                    // A doubled quote is content: in 'it''s' both middle quotes are skipped and
                    // the last one closes. A backslash has no special meaning.
                    if (at(i + 1) == '\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed) {
                error = "unterminated string literal at offset " + std::to_string(start);
                return false;
            }
            t.kind = TokKind::String;
            t.text.assign(sql.substr(start, i - start));
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (at(i) == '"') {
                    if (at(i + 1) == '"') {
                        t.text += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                t.text += sql[i++];
            }
            if (!closed) {
                error = "unterminated quoted identifier at offset " + std::to_string(start);
                return false;
            }
            t.kind = TokKind::QuotedIdent;
        } else if (c == ':' && at(i + 1) != ':' && (wordChar(at(i + 1)) || at(i + 1) == '"')) {
            ++i;
            t.kind = TokKind::Bind;
            if (at(i) == '"') {
                // Unlike in a quoted identifier, the first quote ends the name; doubling is not
                // recognised here.
                size_t end = sql.find('"', i + 1);
                if (end == std::string_view::npos) {
                    error = "unterminated placeholder name at offset " + std::to_string(start);
                    return false;
                }
                t.text.assign(sql.substr(i + 1, end - i - 1));
                i = end + 1;
            } else {
                while (i < n && wordChar(at(i)))
                    ++i;
                t.text.assign(sql.substr(start + 1, i - start - 1));
            }
        } else if (c == '?') {
            ++i;
            t.kind = TokKind::Marker;
            t.text = "?";
        } else if (std::isdigit(c) || (c == '.' && std::isdigit(at(i + 1)))) {
            while (std::isdigit(at(i)))
                ++i;
            // A dot followed by another dot is left alone, so 1..10 becomes 1, .. and 10 rather
            // than 1. and .10.
            if (at(i) == '.' && at(i + 1) != '.') {
                ++i;
                while (std::isdigit(at(i)))
                    ++i;
            }
            // The exponent is taken only when a digit follows, with or without a sign: 1e-3 is one
            // number, while 1e gives the number 1 and the word e.
            if ((at(i) == 'e' || at(i) == 'E') &&
                (std::isdigit(at(i + 1)) ||
                 ((at(i + 1) == '+' || at(i + 1) == '-') && std::isdigit(at(i + 2))))) {
                i += 2;
                while (std::isdigit(at(i)))
                    ++i;
            }
            t.kind = TokKind::Number;
            t.text.assign(sql.substr(start, i - start));
        } else if (wordStart(c)) {
            while (i < n && wordChar(at(i)))
                ++i;
            t.kind = TokKind::Word;
            t.text.assign(sql.substr(start, i - start));
        } else {
            static const char* const kTwo[] = {
                ":=", "=>", "||", "<=", ">=", "<>", "!=", "..", "**", "::"};
            // A character that starts no listed pair becomes a one-byte symbol, so unknown
            // characters are passed on, not refused, and the loop always advances.
            size_t len = 1;
            for (const char* two : kTwo)
                if (c == static_cast<unsigned char>(two[0]) &&
                    at(i + 1) == static_cast<unsigned char>(two[1]))
                    len = 2;
            i += len;
            t.text.assign(sql.substr(start, len));
        }
        out.push_back(std::move(t));
    }
    return true;
}

} // namespace sqlcompat
