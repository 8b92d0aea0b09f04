// Texts both layers make alike: see dbsqltext.h.
#include "dbsqltext.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "zelwstr.h"

namespace {

constexpr int kTextTooLong = -393; // ZES_vwsprintf: the buffer is too small
constexpr size_t kMostUnits = size_t(1) << 22;

} // namespace

void db_copy_text(WCHAR* out, size_t room, const WCHAR* in) {
    if (out == nullptr || room == 0)
        return;
    size_t n = 0;
    for (; in != nullptr && in[n] != 0 && n + 1 < room; ++n)
        out[n] = in[n];
    out[n] = 0;
}

void db_copy_text(WCHAR* out, size_t room, const std::u16string& in) {
    if (out == nullptr || room == 0)
        return;
    const size_t n = in.size() < room - 1 ? in.size() : room - 1;
    std::memcpy(out, in.data(), n * sizeof(WCHAR));
    out[n] = 0;
}

void db_copy_ascii(WCHAR* out, size_t room, const char* in) {
    if (out == nullptr || room == 0)
        return;
    size_t n = 0;
    for (; in != nullptr && in[n] != 0 && n + 1 < room; ++n)
        out[n] = static_cast<WCHAR>(static_cast<unsigned char>(in[n]));
    out[n] = 0;
}

namespace dbsql {

std::u16string sqlf(const char* format, ...) {
    std::vector<WCHAR> buf(2048);
    for (;;) {
        va_list ap;
        va_start(ap, format);
        const int n = ZES_vwsprintf(buf.data(), buf.size(), format, ap);
        va_end(ap);
        if (n >= 0)
            return std::u16string(buf.data(), static_cast<size_t>(n));
        if (n != kTextTooLong || buf.size() >= kMostUnits)
            return std::u16string();
        buf.resize(buf.size() * 4);
    }
}

std::u16string literal(const WCHAR* text) {
    std::u16string out;
    for (const WCHAR* p = text; p != nullptr && *p != 0; ++p) {
        out.push_back(*p);
        if (*p == u'\'')
            out.push_back(u'\'');
    }
    return out;
}

} // namespace dbsql
