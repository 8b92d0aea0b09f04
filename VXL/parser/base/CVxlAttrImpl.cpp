#include "CVxlAttrImpl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <unicode/uchar.h>

#include "CFormatter.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "VxlEscape.h"

CVxlAttrImpl::CVxlAttrImpl() {
    m_value.d = 0.0;
}

CVxlAttrImpl::CVxlAttrImpl(CFormatter* formatter) : CVxlAttrImpl() {
    setFormatter(formatter);
}

CVxlAttrImpl::~CVxlAttrImpl() {
    oruRelease(m_pFormatter);
}

void CVxlAttrImpl::setFormatter(CFormatter* formatter) {
    oruReplace(m_pFormatter, formatter);
}

bool CVxlAttrImpl::readNumber(COruUString& text, double& value) {
    return m_pFormatter && m_pFormatter->str2double(text, value) == 1;
}

// Splits the text at commas (empty pieces dropped) and reads the first
// `need` pieces as numbers.
bool CVxlAttrImpl::parsePieces(int need, double* out) {
    COruUStringArray pieces;
    m_text.parse(u',', pieces);
    if (pieces.getCount() < need)
        return false;
    for (int i = 0; i < need; ++i) {
        COruUString piece(pieces[i]);
        if (!readNumber(piece, out[i]))
            return false;
    }
    return true;
}

namespace {
// A double converted toward zero into an int, pinned to the int range.
int32_t truncToInt(double d) {
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(d);
}
} // namespace

void CVxlAttrImpl::set(const UChar* text, AttrType type, bool escape) {
    if (!text || !m_pFormatter)
        return;
    m_text = text;
    m_text.setFormatter(m_pFormatter);
    if (escape)
        vxlEscape(m_text);
    m_type = type;
    if (static_cast<int>(type) > 7)
        return;
    switch (type) {
    case NONE:
        return;
    case BOOL:
        if (m_text.caseCompare(icu::UnicodeString(u"true"), U_FOLD_CASE_DEFAULT) == 0)
            m_value.i = 1;
        else if (m_text.caseCompare(icu::UnicodeString(u"false"), U_FOLD_CASE_DEFAULT) == 0)
            m_value.i = 0;
        else
            m_type = NONE;
        return;
    case STRING:
        if (m_text.isEmpty())
            m_type = NONE;
        return;
    case INT: {
        double d = 0;
        if (m_text.isEmpty() || !readNumber(m_text, d)) {
            m_type = NONE;
            return;
        }
        m_value.i = truncToInt(d);
        return;
    }
    case UCHAR:
        if (m_text.isEmpty()) {
            m_type = NONE;
            return;
        }
        m_value.i = 0;
        m_value.c = m_text.charAt(0);
        m_text.truncate(1);
        return;
    case DOUBLE: {
        double d = 0;
        if (m_text.isEmpty() || !readNumber(m_text, d)) {
            m_type = NONE;
            return;
        }
        m_value.d = d;
        return;
    }
    case COLOR: {
        if (m_text.isEmpty()) {
            m_type = NONE;
            return;
        }
        m_value.d = 0.0;
        double rgb[3] = {0, 0, 0};
        if (!parsePieces(3, rgb)) {
            m_type = NONE;
            return;
        }
        for (int k = 0; k < 3; ++k) {
            // Toward zero, held to 0..255 (a value out of range never wraps).
            int32_t v = truncToInt(rgb[k]);
            m_value.rgb[k] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
        return;
    }
    case XY: {
        if (m_text.isEmpty()) {
            m_type = NONE;
            return;
        }
        double xy[2] = {0, 0};
        if (!parsePieces(2, xy)) {
            m_type = NONE;
            return;
        }
        m_value.d = xy[0];
        m_y = xy[1];
        return;
    }
    }
}

void CVxlAttrImpl::set(COruUString& s) {
    m_text = s;
    m_type = STRING;
}

void CVxlAttrImpl::set(COruString& s) {
    m_text = static_cast<const char*>(s);
    m_type = STRING;
}

void CVxlAttrImpl::set(UChar& c) {
    m_value.i = 0;
    m_value.c = c;
    m_text = COruUString(c);
    m_type = UCHAR;
}

void CVxlAttrImpl::set(int i) {
    m_value.i = i;
    m_text.remove();
    if (m_pFormatter)
        m_pFormatter->double2str(static_cast<double>(i), m_text);
    m_type = INT;
}

void CVxlAttrImpl::set(double d) {
    m_value.d = d;
    m_text.remove();
    if (m_pFormatter)
        m_pFormatter->double2str(d, m_text);
    m_type = DOUBLE;
}

void CVxlAttrImpl::set(bool b) {
    m_value.i = b ? 1 : 0;
    m_text = b ? u"true" : u"false";
    m_type = BOOL;
}

int CVxlAttrImpl::getInt() {
    switch (m_type) {
    case INT:
        return m_value.i;
    case DOUBLE:
        return truncToInt(m_value.d);
    case UCHAR:
        return m_value.c;
    case STRING: {
        char* narrow = m_text.getCharBuffer_internal(nullptr, 0);
        if (!narrow)
            return 0;
        long v = std::strtol(narrow, nullptr, 10);
        delete[] narrow;
        if (v > 2147483647L)
            return 2147483647;
        if (v < -2147483647L - 1)
            return -2147483647 - 1;
        return static_cast<int>(v);
    }
    default:
        return 0;
    }
}

UChar CVxlAttrImpl::getUChar() {
    if (m_type == UCHAR)
        return m_value.c;
    if (m_type == INT)
        return static_cast<UChar>(m_value.i & 0xFFFF);
    return 0;
}

double CVxlAttrImpl::getDouble() {
    switch (m_type) {
    case DOUBLE:
        return m_value.d;
    case INT:
        return m_value.i;
    case UCHAR:
        return m_value.c;
    default:
        return 0.0;
    }
}

void CVxlAttrImpl::getColor(unsigned char& r, unsigned char& g, unsigned char& b) {
    r = m_value.rgb[0];
    g = m_value.rgb[1];
    b = m_value.rgb[2];
}

void CVxlAttrImpl::getXY(double& x, double& y) {
    x = m_value.d;
    y = m_y;
}

COruUString& CVxlAttrImpl::toString(CFormatter* formatter) {
    if (m_type == DOUBLE) {
        CFormatter* f = formatter ? formatter : m_pFormatter;
        if (f) {
            m_text.remove();
            f->double2str(m_value.d, m_text);
        }
    }
    return m_text;
}

void CVxlAttrImpl::addPrefix(COruUString& prefix) {
    if (m_type != STRING)
        return;
    COruUStringArray pieces;
    m_text.parse(u' ', pieces);
    COruUString out;
    for (int i = 0; i < pieces.getCount(); ++i) {
        const COruUString& piece = pieces[i];
        if (piece.isEmpty())
            continue;
        if (!out.isEmpty())
            out.append(u' ');
        // Qualified names and system names (#ALL#, #SHAPE#) stay as they are.
        if (piece.indexOf(u'.') < 0 && piece.charAt(0) != u'#') {
            out.append(prefix);
            out.append(u'.');
        }
        out.append(piece);
    }
    m_text.setTo(out);
}

void CVxlAttrImpl::removePrefix() {
    if (m_type != STRING)
        return;
    // Word by word: each blank-separated name loses everything up to and
    // including its own last '.', so "T.A T.B" becomes "A B".
    icu::UnicodeString out;
    int32_t n = m_text.length();
    int32_t i = 0;
    while (i < n) {
        if (m_text.charAt(i) == u' ') {
            out.append(u' ');
            ++i;
            continue;
        }
        int32_t end = i;
        int32_t dot = -1;
        while (end < n && m_text.charAt(end) != u' ') {
            if (m_text.charAt(end) == u'.')
                dot = end;
            ++end;
        }
        int32_t from = dot >= 0 ? dot + 1 : i;
        out.append(m_text, from, end - from);
        i = end;
    }
    m_text.setTo(out);
}

CVxlAttrImpl& CVxlAttrImpl::operator=(const CVxlAttr* other) {
    const CVxlAttrImpl* o = dynamic_cast<const CVxlAttrImpl*>(other);
    if (!o || o == this)
        return *this;
    m_type = o->m_type;
    m_value = o->m_value;
    m_y = o->m_y;
    m_text.setTo(o->m_text);
    return *this;
}

int CVxlAttrImpl::isEqualTo(CVxlAttrImpl* other) {
    if (!other || other->m_type != m_type)
        return 0;
    switch (m_type) {
    case STRING:
        return m_text == other->m_text ? 1 : 0;
    case BOOL:
    case INT:
        return m_value.i == other->m_value.i ? 1 : 0;
    case UCHAR:
        return m_value.c == other->m_value.c ? 1 : 0;
    case DOUBLE:
        return m_value.d == other->m_value.d ? 1 : 0;
    case COLOR:
        return (m_value.rgb[0] == other->m_value.rgb[0] &&
                m_value.rgb[1] == other->m_value.rgb[1] && m_value.rgb[2] == other->m_value.rgb[2])
                   ? 1
                   : 0;
    case XY:
        return (m_value.d == other->m_value.d && m_y == other->m_y) ? 1 : 0;
    default:
        return 1;
    }
}
