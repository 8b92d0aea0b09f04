#pragma once

// Statement texts made from a format whose "%U" take UTF-16 strings and
// "%d" integers, in order (names from the catalogue and numbers only: values
// from outside are bound, never formatted in).

#include <initializer_list>
#include <string>

namespace dbtext {

struct Arg {
    const char16_t* s = nullptr;
    long long n = 0;
    Arg(const std::u16string& v) : s(v.c_str()) {}
    Arg(const char16_t* v) : s(v ? v : u"") {}
    Arg(int v) : n(v) {}
    Arg(long v) : n(v) {}
    Arg(long long v) : n(v) {}
};

inline std::u16string F(const char* f, std::initializer_list<Arg> args) {
    std::u16string out;
    auto a = args.begin();
    for (const char* p = f; *p; ++p) {
        if (p[0] == '%' && (p[1] == 'U' || p[1] == 'd') && a != args.end()) {
            if (p[1] == 'U') {
                out += a->s;
            } else {
                for (char c : std::to_string(a->n))
                    out += static_cast<char16_t>(c);
            }
            ++a;
            ++p;
        } else {
            out += static_cast<char16_t>(static_cast<unsigned char>(*p));
        }
    }
    return out;
}

} // namespace dbtext
