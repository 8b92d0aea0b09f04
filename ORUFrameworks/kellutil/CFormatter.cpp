/*
 * Reads and writes numbers through an ICU number format, or through strtod and snprintf when ICU
 * supplies none. The constructors and init all end in setup, which takes ownership of the format
 * passed to it and gives it the common grouping and fraction settings. The integer readers go
 * through str2double and then truncateInto, so they accept and refuse the same text as the double
 * reader.
 */
#include "CFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

#include "COruUString.h"
#include "kellutil.h"

namespace {

std::string narrow(const COruUString& s) {
    std::string out;
    // The buffer belongs to this function once returned and is released after the copy; a null one
    // gives an empty string.
    char* p = s.getCharBuffer_internal(nullptr, 0);
    if (p) {
        out = p;
        delete[] p;
    }
    return out;
}

// Truncation toward zero, pinned to the range of T; NaN is refused.
template <class T> int truncateInto(double d, T& value) {
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    // T must be a signed type. -lo is a power of two and exact as a double, whereas the maximum of
    // a 64-bit type is not, so the upper test uses >= -lo. For a 32-bit int, 2147483647.9
    // truncates to 2147483647 and is cast, while 3e9 is pinned to 2147483647.
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min()); // -2^(bits-1)
    if (d >= -lo)
        value = std::numeric_limits<T>::max();
    else if (d <= lo)
        value = std::numeric_limits<T>::min();
    else
        value = static_cast<T>(d);
    return 1;
}

} // namespace

CFormatter::CFormatter() {
    UErrorCode status = U_ZERO_ERROR;
    setup(NumberFormat::createInstance(status), status);
}

CFormatter::CFormatter(NumberFormat* format) {
    UErrorCode status = U_ZERO_ERROR;
    if (format)
        setup(format->clone(), status);
    else
        setup(NumberFormat::createInstance(status), status);
}

CFormatter::CFormatter(COruUString& language, COruUString& country, COruUString& variant) {
    makeForLocale(language, country, variant);
}

CFormatter::~CFormatter() {
    delete m_pLocale;
    delete m_pFormat;
}

void CFormatter::init(COruUString& language, COruUString& country, COruUString& variant) {
    delete m_pLocale;
    // Both pointers are nulled before the rebuild, so an exception in makeForLocale cannot leave
    // the destructor an object that is already deleted.
    m_pLocale = nullptr;
    delete m_pFormat;
    m_pFormat = nullptr;
    makeForLocale(language, country, variant);
}

void CFormatter::makeForLocale(COruUString& language, COruUString& country, COruUString& variant) {
    std::string lang = narrow(language), ctry = narrow(country), var = narrow(variant);
    m_pLocale = new icu::Locale(lang.c_str(), ctry.c_str(), var.c_str());
    UErrorCode status = U_ZERO_ERROR;
    setup(NumberFormat::createInstance(*m_pLocale, status), status);
}

void CFormatter::setup(NumberFormat* format, UErrorCode status) {
    if (U_FAILURE(status) || !format) {
        delete format;
        format = nullptr;
        // Fall back on the root locale's format before giving up on ICU.
        UErrorCode rootStatus = U_ZERO_ERROR;
        format = NumberFormat::createInstance(icu::Locale::getRoot(), rootStatus);
        if (U_FAILURE(rootStatus)) {
            delete format;
            format = nullptr;
        }
        printFmt(ORU_LEVEL_ERROR, "CFormatter: no number format for the locale (%s)%s",
                 u_errorName(status),
                 format ? "; the root locale's format is used"
                        : "; plain C-locale numbers are used");
    }
    m_pFormat = format;
    if (m_pFormat) {
        // Clones and the fallback format pass through here too, so grouping or fraction limits set
        // by the caller on its own format do not carry over.
        m_pFormat->setGroupingUsed(false);
        m_pFormat->setMaximumFractionDigits(15);
    }
}

int CFormatter::str2double(COruUString& text, double& value) {
    text.trim();
    if (text.isEmpty())
        return 0;
    double d = 0.0;
    if (!m_pFormat) {
        std::string s = narrow(text);
        char* end = nullptr;
        d = std::strtod(s.c_str(), &end);
        // strtod leaves end at the start when it finds no number; "12abc" moves it past the 12 and
        // is accepted as 12.
        if (end == s.c_str())
            return 0;
    } else {
        icu::Formattable result;
        UErrorCode status = U_ZERO_ERROR;
        m_pFormat->parse(text, result, status);
        if (U_FAILURE(status))
            return 0;
        switch (result.getType()) {
        case icu::Formattable::kDouble:
            d = result.getDouble();
            break;
        case icu::Formattable::kLong:
            d = static_cast<double>(result.getLong());
            break;
        case icu::Formattable::kInt64:
            // Integers beyond 32 bits come out as 64-bit values; they read as doubles.
            d = static_cast<double>(result.getInt64());
            break;
        default:
            return 0;
        }
    }
    // ICU reads "NaN" and the infinity sign, strtod "nan" and "inf", and a
    // number beyond the double range comes out infinite: none of them is a
    // number a caller can use.
    if (!std::isfinite(d))
        return 0;
    value = d;
    return 1;
}

int CFormatter::str2int(COruUString& text, int& value) {
    double d = 0.0;
    if (!str2double(text, d))
        return 0;
    return truncateInto(d, value);
}

int CFormatter::str2long(COruUString& text, long& value) {
    double d = 0.0;
    if (!str2double(text, d))
        return 0;
    return truncateInto(d, value);
}

// The number passes through a double, which holds every integer only up to 2^53: 9007199254740993
// comes back as 9007199254740992.
int CFormatter::str2longlong(COruUString& text, long long& value) {
    double d = 0.0;
    if (!str2double(text, d))
        return 0;
    return truncateInto(d, value);
}

void CFormatter::double2str(double value, COruUString& out) {
    // ICU's format appends to the string it is given, so the old text has to go first.
    out.remove();
    if (m_pFormat) {
        m_pFormat->format(value, out);
        return;
    }
    // The largest double takes 309 digits before the point; with sign, point, 15 decimals and
    // terminator that is 327 characters, so nothing is cut off.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.15f", value);
    // Trailing fraction zeros (and a bare point) go, as the number format does.
    if (std::strchr(buf, '.')) {
        // 2.5 is printed as "2.500000000000000" and cut to "2.5", and 3 first becomes "3." and
        // then "3". The test for a point keeps text such as "inf" out of the trimming.
        char* e = buf + std::strlen(buf);
        while (e > buf && e[-1] == '0')
            *--e = 0;
        if (e > buf && e[-1] == '.')
            e[-1] = 0;
    }
    out = buf;
}
