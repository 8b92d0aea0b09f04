// libFuzzer harness for the checks of the texts a client puts into a query
// statement (where and by clauses, tables, columns, plain names). The input
// is UTF-16 (little-endian pairs). A where clause the check accepts must
// read to the project's SQL tokenizer, inside the parentheses the statement
// gives it, as one closed condition: no statement end, no comment, and only
// the statement's own closing parenthesis closes the group.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SqlTokens.h"
#include "dbspat_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        text += c;
    }
    db_check_by_clause(text.c_str());
    db_check_query_table(text.c_str());
    db_check_query_column(text.c_str());
    db_check_query_name(text.c_str(), 3);
    if (db_check_user_clause(text.c_str()) != 0)
        return 0;
    // The tokenizer reads 8-bit text: units above 0x7f stand as letters.
    std::string narrow = "(";
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : 'x';
    narrow += ")";
    std::vector<sqlcompat::Token> tokens;
    std::string error;
    if (!sqlcompat::tokenize(narrow, tokens, error))
        std::abort();
    int depth = 0;
    for (size_t t = 0; t < tokens.size(); ++t) {
        const sqlcompat::Token& k = tokens[t];
        if (k.kind == sqlcompat::TokKind::Comment)
            std::abort();
        if (k.kind != sqlcompat::TokKind::Symbol)
            continue;
        if (k.text == ";")
            std::abort();
        if (k.text == "(")
            ++depth;
        if (k.text == ")" && --depth == 0 && t + 1 != tokens.size())
            std::abort();
    }
    if (depth != 0)
        std::abort();
    return 0;
}
