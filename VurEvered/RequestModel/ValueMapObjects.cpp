#include "ValueMapObjects.h"

#include <cmath>

#include "COruDate.h"
#include "COruVariant.h"
#include "IOruMapperSymbol.h"
#include "kellutil.h"

namespace {

double vmTolerance(double a, double b) {
    return (1.0 + (std::fabs(a) + std::fabs(b)) / 2.0) * 1e-12;
}

bool vmNaN(double a, double b) {
    return std::isnan(a) || std::isnan(b);
}

COruUString vmTrimmed(const COruUString& s) {
    COruUString t(s);
    t.trim();
    return t;
}

void vmUnsupported() {
    printMsg(2, "kellms", "msgMS_W_VALUEMAPTYPENOTSUPPORTED");
}

// The comparison of a value with a bound: -1, 0 or 1; `ok` false when the
// value's type is not supported. Floating-point types compare with the
// tolerant functions.
int vmCompare(COruVariant& value, const COruUString& bound, bool& ok) {
    ok = true;
    switch (value.type()) {
    case 1: {
        COruUString v = vmTrimmed(value.toString());
        const int c = v.compare(bound);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    case 2: {
        const short a = short(value), b = short(bound.toInt());
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case 3: {
        const long a = long(value), b = bound.toLong();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case 4: {
        const long long a = (long long)(value), b = bound.toLongLong();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case 5:
    case 6: {
        const double a = value.type() == 5 ? double(float(value)) : double(value);
        const double b = value.type() == 5 ? double(float(bound.toDouble())) : bound.toDouble();
        if (vmNaN(a, b)) {
            ok = false;
            return 0;
        }
        return eq(a, b) ? 0 : lt(a, b) ? -1 : 1;
    }
    case 10: {
        const COruDate a = COruDate(value), b(bound);
        return a == b ? 0 : a < b ? -1 : 1;
    }
    default:
        ok = false;
        vmUnsupported();
        return 0;
    }
}

} // namespace

int eq(double a, double b) {
    return !vmNaN(a, b) && std::fabs(a - b) <= vmTolerance(a, b);
}
int ne(double a, double b) {
    return !vmNaN(a, b) && std::fabs(a - b) > vmTolerance(a, b);
}
int lt(double a, double b) {
    return !vmNaN(a, b) && b - a > vmTolerance(a, b);
}
int le(double a, double b) {
    return !vmNaN(a, b) && a - b <= vmTolerance(a, b);
}
int gt(double a, double b) {
    return !vmNaN(a, b) && a - b > vmTolerance(a, b);
}
int ge(double a, double b) {
    return !vmNaN(a, b) && b - a <= vmTolerance(a, b);
}

ExactValueMapObject::ExactValueMapObject(const COruUString& value, UChar separator,
                                         IOruMapperSymbol* symbol, int method)
    : ExactValueMapObject(value, separator, value, symbol, method) {}

ExactValueMapObject::ExactValueMapObject(const COruUString& value, UChar separator,
                                         const COruUString& label, IOruMapperSymbol* symbol,
                                         int method)
    : m_symbol(oruWithRef(symbol)), m_label(label), m_method(method), m_separator(separator) {
    COruUStringArray pieces;
    if (separator)
        value.parse(separator, pieces);
    else
        pieces.add(value);
    for (int i = 0; i < pieces.getCount(); ++i) {
        COruUString p = vmTrimmed(pieces[i]);
        if (!pieces[i].isEmpty())
            m_values.add(p);
    }
}

ExactValueMapObject::ExactValueMapObject(const ExactValueMapObject& other)
    : TOruObject(other), COruAllocated(other), m_values(other.m_values),
      m_symbol(oruWithRef(other.m_symbol)), m_label(other.m_label), m_method(other.m_method),
      m_separator(other.m_separator) {}

ExactValueMapObject::~ExactValueMapObject() {
    oruRelease(m_symbol);
}

IOruObject* ExactValueMapObject::clone() const {
    return new ExactValueMapObject(*this);
}

void ExactValueMapObject::getValueAsString(COruUString& out) {
    out.remove();
    for (int i = 0; i < m_values.getCount(); ++i) {
        if (i)
            out.append(m_separator);
        out.append(m_values[i]);
    }
}

int ExactValueMapObject::isInThisValue(COruVariant& value, const COruUString& piece) {
    if (value.type() == 1) {
        COruUString v = vmTrimmed(value.toString());
        if (m_method == 0)
            return v == piece ? 1 : 0;
        if (m_method == 1)
            return !piece.isEmpty() && v.indexOf(piece) >= 0 ? 1 : 0;
        return 0;
    }
    if (value.type() == 11)
        return piece.isEqualTo(COruUString(u"true")) ? 1 : 0;
    bool ok = false;
    const int c = vmCompare(value, piece, ok);
    return ok && c == 0 ? 1 : 0;
}

int ExactValueMapObject::isInValue(COruVariant& value) {
    for (int i = 0; i < m_values.getCount(); ++i)
        if (isInThisValue(value, m_values[i]))
            return 1;
    return 0;
}

RangeValueMapObject::RangeValueMapObject(const COruUString& lower, const COruUString& upper,
                                         const COruUString& label, IOruMapperSymbol* symbol,
                                         int equality)
    : m_upper(vmTrimmed(upper)), m_lower(vmTrimmed(lower)), m_label(label), m_equality(equality),
      m_symbol(oruWithRef(symbol)) {}

RangeValueMapObject::RangeValueMapObject(const RangeValueMapObject& other)
    : TOruObject(other), COruAllocated(other), m_upper(other.m_upper), m_lower(other.m_lower),
      m_label(other.m_label), m_equality(other.m_equality), m_symbol(oruWithRef(other.m_symbol)) {}

RangeValueMapObject::~RangeValueMapObject() {
    oruRelease(m_symbol);
}

IOruObject* RangeValueMapObject::clone() const {
    return new RangeValueMapObject(*this);
}

void RangeValueMapObject::getValueAsString(COruUString& out) {
    out = m_lower;
    out.append(u" - ");
    out.append(m_upper);
}

int RangeValueMapObject::isInValue(COruVariant& value) {
    if (value.type() == 11) {
        vmUnsupported();
        return 0;
    }
    bool ok1 = false, ok2 = false;
    const int lo = vmCompare(value, m_lower, ok1); // value against lower
    if (!ok1)
        return 0;
    const int hi = vmCompare(value, m_upper, ok2);
    if (!ok2)
        return 0;
    switch (m_equality) {
    case 0:
        return lo >= 0 && hi <= 0;
    case 1:
        return lo > 0 && hi <= 0;
    case 2:
        return lo >= 0 && hi < 0;
    case 3:
        return lo > 0 && hi < 0;
    default:
        return 0;
    }
}

OtherValueMapObject::OtherValueMapObject(const COruUString& label, IOruMapperSymbol* symbol)
    : m_symbol(oruWithRef(symbol)), m_label(label.isEmpty() ? COruUString(u"Other") : label) {}

OtherValueMapObject::~OtherValueMapObject() {
    oruRelease(m_symbol);
}

IOruObject* OtherValueMapObject::clone() const {
    return new OtherValueMapObject(m_label, m_symbol);
}
