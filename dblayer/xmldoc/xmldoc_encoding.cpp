// Documents of XML columns kept as text (CLOB or NCLOB): decoded to UTF-16
// from the encoding their declaration names when stored, and encoded in it
// again when read, so that the bytes a client gets back match what their
// declaration says.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "xmldoc_encoding.h"

#include "cpgcnv.h"
#include "zel_errors.h"

namespace {

// The longest encoding name taken from a declaration (bytes, with its end).
constexpr size_t kEncodingUnits = 120;

// A converter of the code page, closed with the object.
struct Converter {
    UConverter* cnv = nullptr;
    explicit Converter(const std::string& name) {
        int code = 0;
        cnv = ZES_ucnv_open(name.c_str(), &code);
    }
    ~Converter() { ZES_ucnv_close(cnv); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

// 8-bit form of an encoding name; false when it is not plain ASCII or too
// long for the name's buffer.
bool narrowName(const std::u16string& name, std::string* out) {
    out->clear();
    if (name.size() >= kEncodingUnits)
        return false;
    for (char16_t c : name) {
        if (c == 0 || c > 0x7e)
            return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

} // namespace

std::u16string S_xml_declared_encoding(const char16_t* document, size_t units) {
    const std::u16string_view d(document != nullptr ? document : u"", document ? units : 0);
    const size_t start = d.find(u"<?xml");
    if (start == std::u16string_view::npos)
        return u"UTF-8";
    const size_t end = d.find(u"?>", start + 5);
    const size_t word = d.find(u"encoding", start + 5);
    if (end == std::u16string_view::npos || word == std::u16string_view::npos || word > end)
        return u"UTF-8";
    size_t at = d.find_first_of(u"'\"", word + 8);
    if (at == std::u16string_view::npos)
        return u"UTF-8";
    ++at;
    while (at < d.size() && d[at] == u' ')
        ++at;
    const size_t stop = d.find_first_of(u"'\" ", at);
    return std::u16string(d.substr(at, stop == std::u16string_view::npos ? stop : stop - at));
}

int S_convert_xml_to_UTF16(const unsigned char* document, LONG length,
                           const std::u16string& encoding, std::u16string* out) {
    if ((document == nullptr && length > 0) || length < 0 || out == nullptr)
        return ZE_INVALID_POINTER;
    out->clear();
    try {
        std::string name = "UTF-8";
        if (!encoding.empty() && !narrowName(encoding, &name))
            return ZE_OPEN_CODEPAGE;
        Converter c(name);
        if (c.cnv == nullptr)
            return ZE_OPEN_CODEPAGE;
        if (length == 0)
            return 0;
        // A byte gives at most two UTF-16 units.
        std::vector<char16_t> wide(size_t(length) * 2 + 1, u'\0');
        int units = 0;
        const int rc = ZES_ucnv_toWChars(c.cnv, wide.data(), static_cast<int>(wide.size()),
                                         reinterpret_cast<const char*>(document),
                                         static_cast<int>(length), &units);
        if (rc != 0)
            return rc;
        out->assign(wide.data(), size_t(units));
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}

int S_convert_xml_to_encoding(const char16_t* document, size_t units, std::string* out) {
    if ((document == nullptr && units > 0) || out == nullptr)
        return ZE_INVALID_POINTER;
    out->clear();
    try {
        std::string name;
        if (!narrowName(S_xml_declared_encoding(document, units), &name))
            return ZE_OPEN_CODEPAGE;
        Converter c(name);
        if (c.cnv == nullptr)
            return ZE_OPEN_CODEPAGE;
        if (units == 0)
            return 0;
        // A UTF-16 unit gives at most four bytes (a multi-byte code page's
        // shifts included).
        std::vector<char> bytes(units * 4 + 16, '\0');
        int made = 0;
        const int rc = ZES_ucnv_fromWChars(c.cnv, bytes.data(), static_cast<int>(bytes.size()),
                                           document, static_cast<int>(units), &made);
        if (rc != 0)
            return rc;
        out->assign(bytes.data(), size_t(made));
        return 0;
    } catch (const std::bad_alloc&) {
        return ZE_OUT_OF_SVMEM;
    }
}
