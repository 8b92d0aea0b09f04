#include "dbfwhere.h"

#include <cstring>
#include <vector>

const SqlKeyword g_SqlKeywords[] = {
    {"BETWEEN", ">="},       {"IN", "="},         {"NOT IN", "<>"},      {"OR", ".OR."},
    {"AND", ".AND."},        {"NOT", ".NOT."},    {"TRUE", ".T."},       {"FALSE", ".F."},
    {"CurDate", "DATE"},     {"CurTime", "TIME"}, {"DayOfMonth", "DAY"}, {"RTrim", "TRIM"},
    {"SubString", "SUBSTR"}, {"Ucase", "UPPER"},  {"#ID#", "RECNO()"},   {"LK", "LIKE"},
    {"like", "LIKE"},        {"lk", "LIKE"},
};
const size_t g_SqlKeywordCount = sizeof g_SqlKeywords / sizeof g_SqlKeywords[0];

namespace {

enum Row {
    ROW_BETWEEN = 0,
    ROW_IN = 1,
    ROW_NOT_IN = 2,
    ROW_OR = 3,
    ROW_AND = 4,
    ROW_NOT = 5,
    ROW_LK = 15,
    ROW_LK2 = 17,
};

// Letters, digits, '#', '$', '@', '_' and bytes from 127 up (and a few
// punctuation bytes) continue a name.
bool isNameChar(unsigned char c) {
    return !(c <= 34 || (c >= 37 && c <= 47) || (c >= 58 && c <= 63));
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Length of the text matched by `word` at `p` (a blank of the word matches
// a run of blanks), or 0.
size_t matchWord(const char* in, size_t n, size_t p, const char* word) {
    size_t q = p;
    for (const char* w = word; *w; ++w) {
        if (*w == ' ') {
            if (q >= n || in[q] != ' ')
                return 0;
            while (q < n && in[q] == ' ')
                ++q;
            continue;
        }
        if (q >= n || upper(in[q]) != upper(*w))
            return 0;
        ++q;
    }
    if (q < n && isNameChar(static_cast<unsigned char>(in[q])))
        return 0;
    return q - p;
}

size_t skipBlanks(const char* in, size_t n, size_t p) {
    while (p < n && in[p] == ' ')
        ++p;
    return p;
}

// Position after the SQL literal starting at `p` (a quote), or `p` when it is
// not closed. `content` gets its text with '' read as one quote.
size_t scanLiteral(const char* in, size_t n, size_t p, std::string* content) {
    for (size_t j = p + 1; j < n; ++j) {
        if (in[j] != '\'') {
            if (content)
                content->push_back(in[j]);
            continue;
        }
        if (j + 1 < n && in[j + 1] == '\'') {
            if (content)
                content->push_back('\'');
            ++j;
            continue;
        }
        return j + 1;
    }
    return p;
}

// Position after the ')' matching the '(' just before `p`, skipping SQL
// literals; `n` when there is none.
size_t matchingParen(const char* in, size_t n, size_t p) {
    int depth = 1;
    for (size_t j = p; j < n; ++j) {
        if (in[j] == '\'') {
            size_t e = scanLiteral(in, n, j, nullptr);
            if (e != j)
                j = e - 1;
            continue;
        }
        if (in[j] == '(')
            ++depth;
        else if (in[j] == ')' && --depth == 0)
            return j + 1;
    }
    return n;
}

// An xBase string holding `text`: quote characters are joined in with CHR().
void writeString(const std::string& text, std::string& out) {
    out += '"';
    for (char c : text) {
        if (c == '\'')
            out += "\"+CHR(39)+\"";
        else if (c == '"')
            out += "\"+CHR(34)+\"";
        else
            out += c;
    }
    out += '"';
}

} // namespace

void balanceParentheses(std::string& text) {
    // Parentheses inside xBase strings do not count.
    long open = 0, close = 0;
    bool inString = false;
    for (char c : text) {
        if (c == '"')
            inString = !inString;
        else if (!inString && c == '(')
            ++open;
        else if (!inString && c == ')')
            ++close;
    }
    inString = false;
    for (size_t i = 0; i < text.size() && open > close; ++i) {
        if (text[i] == '"')
            inString = !inString;
        else if (!inString && text[i] == '(') {
            text[i] = ' ';
            --open;
        }
    }
    // Walking backwards, a quote count from the end tells whether a position
    // lies inside a string only when the quotes are paired; when they are not,
    // the forward state is used.
    if (close > open) {
        std::vector<bool> outside(text.size(), true);
        inString = false;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"')
                inString = !inString;
            else
                outside[i] = !inString;
        }
        for (size_t i = text.size(); i-- > 0 && close > open;) {
            if (text[i] == ')' && outside[i]) {
                text[i] = ' ';
                --close;
            }
        }
    }
}

bool sqlToXbaseExpression(const char* in, std::string& out) {
    out.clear();
    if (!in)
        return true;
    const size_t n = std::strlen(in);
    size_t segStart = 0;  // where the current comparison's left side begins
    std::string pending;  // written at each comma of an IN list, or after BETWEEN's AND
    size_t inListEnd = 0; // input position after the IN list's ')'
    int inListDepth = 0;  // parenthesis depth inside the IN list
    bool inList = false;
    bool between = false;
    bool notBetween = false;  // NOT seen before BETWEEN
    bool rangeWanted = false; // the BETWEEN under way is negated
    bool rangeOpen = false;   // ".NOT.(" written, its ')' still due
    int rangeDepth = 0;
    int depth = 0; // open parentheses of the input
    bool wordsNext = false;
    size_t i = 0;

    auto tooLong = [&]() { return out.size() > kMaxXbaseExpressionLength; };

    while (i < n) {
        if (tooLong()) {
            out.clear();
            return false;
        }
        const char c = in[i];
        bool held = false;
        size_t wordAt = i;
        if (wordsNext) {
            wordsNext = false; // right after an IN list's '(' words count too
        } else {
            if (c == ',') {
                if (inList && i >= inListEnd)
                    inList = false;
                if (inList && depth == inListDepth)
                    out += pending;
                else
                    out += ',';
                ++i;
                continue;
            }
            if (c == '\'') {
                std::string content;
                const size_t end = scanLiteral(in, n, i, &content);
                if (end == i) {
                    out += '"'; // not closed: the rest goes on unchanged
                    ++i;
                } else {
                    writeString(content, out);
                    i = end;
                }
                continue;
            }
            if (c == '.') {
                if (i + 1 < n && in[i + 1] >= '0' && in[i + 1] <= '9')
                    out += '.';
                else
                    out += "->";
                ++i;
                continue;
            }

            held = i == 0 && c != ' ' && c != '(';
            if (!held) {
                if (c == ')') {
                    if (rangeOpen && depth == rangeDepth) {
                        out += ')';
                        rangeOpen = false;
                    }
                    if (depth > 0)
                        --depth;
                } else if (c == '(') {
                    ++depth;
                }
                out += c;
                ++i;
                wordAt = i;
                if (c != ' ' && c != '(' && c != ')')
                    continue;
            }
        }

        // The word table at wordAt.
        size_t row = g_SqlKeywordCount, len = 0, listOpen = 0;
        for (size_t r = 0; r < g_SqlKeywordCount; ++r) {
            len = matchWord(in, n, wordAt, g_SqlKeywords[r].sql);
            if (len == 0)
                continue;
            if (r == ROW_IN || r == ROW_NOT_IN) {
                // An IN list follows in parentheses, or this is no IN.
                listOpen = skipBlanks(in, n, wordAt + len);
                if (listOpen >= n || in[listOpen] != '(')
                    continue;
            }
            row = r;
            break;
        }
        if (row == g_SqlKeywordCount) {
            if (held) {
                out += c;
                ++i;
            }
            continue;
        }
        i = wordAt + len;

        const bool closesRange = row <= ROW_NOT || (row >= ROW_LK && row <= ROW_LK2);
        if (rangeOpen && closesRange && depth == rangeDepth) {
            out += ')';
            rangeOpen = false;
        }

        const char* replacement = g_SqlKeywords[row].xbase;
        switch (row) {
        case ROW_BETWEEN:
            pending = out.substr(segStart) + "<=";
            balanceParentheses(pending);
            between = true;
            if (notBetween) {
                // x NOT BETWEEN a AND b: .NOT.(x >= a .AND. x <= b)
                out.insert(segStart, ".NOT.(");
                notBetween = false;
                rangeWanted = true;
            }
            out += replacement;
            break;
        case ROW_IN:
        case ROW_NOT_IN: {
            i = listOpen + 1;
            inListEnd = matchingParen(in, n, i);
            pending =
                std::string(row == ROW_IN ? ".OR." : ".AND.") + out.substr(segStart) + replacement;
            balanceParentheses(pending);
            inList = true;
            out.insert(segStart, "(");
            ++depth; // the inserted '(' stands for the list's own
            inListDepth = depth;
            // Over the blank before the word, when there is one.
            if (out.size() > segStart + 1 && out.back() == ' ')
                out.pop_back();
            out += replacement;
            wordsNext = true;
            break;
        }
        case ROW_NOT:
            if (matchWord(in, n, skipBlanks(in, n, i), g_SqlKeywords[ROW_BETWEEN].sql) != 0) {
                notBetween = true; // written with the BETWEEN
                break;
            }
            out += replacement;
            segStart = out.size();
            break;
        case ROW_OR:
        case ROW_AND:
            out += replacement;
            segStart = out.size();
            if (row == ROW_AND && between) {
                out += pending;
                between = false;
                if (rangeWanted) {
                    rangeWanted = false;
                    rangeOpen = true;
                    rangeDepth = depth;
                }
            }
            break;
        default:
            out += replacement;
            break;
        }
    }
    if (rangeOpen)
        out += ')';
    if (tooLong()) {
        out.clear();
        return false;
    }
    return true;
}
