/*
 * Holds the settings for stroking shapes and drawing text, and turns the text settings into a
 * cairo font setup. GetTextContext does that setup; MeasureText runs it on a throwaway surface,
 * and GetUnderline builds on MeasureText. CopyInto and Read both store through the setters, so the
 * strike key is reset and each style owns its own text face. Every constructor raises a
 * process-wide count that the destructor lowers, and the scalers are registered while that count
 * is above zero.
 */
#include "hsGStyle.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include <cairo.h>

#include "COruUString.h"
#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFaceCache.h"
#include "hsGFontList.h"
#include "kellutil.h"

namespace {

// The style module's own lock around the style count and the scaler registry.
OruMutex& styleMutex() {
    static OruMutex* m = new OruMutex(); // lives until exit: styles may die late
    return *m;
}

// The live styles. Styles are made and dropped for every pen, brush and
// font of every map on every thread: the count moves without the lock while
// it stays above zero; reaching or leaving zero (registering the scalers or
// not) happens under the lock alone.
std::atomic<int> gStyleT2KCount{0};
// Counts the moves from zero to one live style, not the styles themselves; guarded by styleMutex
// like the flag below.
int gRegistrations = 0;
bool gScalersRegistered = false;

// Moves the count by one when it stays at `floor` or above; false when it
// would not.
bool moveCountAbove(int step, int floor) {
    int c = gStyleT2KCount.load(std::memory_order_relaxed);
    // A failed exchange reloads c, so both conditions are tested again on the fresh value. With
    // floor 1, a step of +1 needs a count of at least 1 and a step of -1 at least 2, so this path
    // never touches zero.
    while (c + step >= floor && c >= floor)
        if (gStyleT2KCount.compare_exchange_weak(c, c + step, std::memory_order_acq_rel,
                                                 std::memory_order_relaxed))
            return true;
    return false;
}

void hsGStyle_IncStyleCount() {
    if (moveCountAbove(1, 1))
        return;
    OruMutexLock lock(styleMutex());
    // Another thread may have raised the count while this one waited for the lock, so the value
    // returned by fetch_add, not the earlier test, tells who registers.
    if (gStyleT2KCount.fetch_add(1, std::memory_order_acq_rel) == 0) {
        gScalersRegistered = true;
        ++gRegistrations;
    }
}

void hsGStyle_DecStyleCount() {
    if (moveCountAbove(-1, 1))
        return;
    OruMutexLock lock(styleMutex());
    // If the count was 1 and another thread raised it to 2 without the lock, fetch_sub returns 2
    // here and the scalers stay registered.
    if (gStyleT2KCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        gScalersRegistered = false;
}

void putBE32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

void putFloat(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    // Copies the bit pattern, so the value survives the stream exactly: 1.0f is written as 3F 80
    // 00 00.
    std::memcpy(&v, &f, 4);
    putBE32(out, v);
}

bool getBE32(const uint8_t* d, size_t len, size_t& pos, uint32_t& v) {
    // The length is tested first because len - 4 would wrap for a shorter buffer. On failure
    // neither pos nor v changes.
    if (len < 4 || pos > len - 4)
        return false;
    v = (uint32_t(d[pos]) << 24) | (uint32_t(d[pos + 1]) << 16) | (uint32_t(d[pos + 2]) << 8) |
        d[pos + 3];
    pos += 4;
    return true;
}

bool getFloat(const uint8_t* d, size_t len, size_t& pos, float& f) {
    uint32_t v;
    if (!getBE32(d, len, pos, v))
        return false;
    std::memcpy(&f, &v, 4);
    return true;
}

bool getByte(const uint8_t* d, size_t len, size_t& pos, uint8_t& b) {
    if (pos >= len)
        return false;
    b = d[pos++];
    return true;
}

} // namespace

hsGStyle::hsGStyle() {
    hsGStyle_IncStyleCount();
}

// Delegating to the default constructor counts the new style and gives it a null m_face before
// CopyInto fills it.
hsGStyle::hsGStyle(const hsGStyle& other) : hsGStyle() {
    other.CopyInto(*this);
}

hsGStyle& hsGStyle::operator=(const hsGStyle& other) {
    if (this != &other)
        other.CopyInto(*this);
    return *this;
}

hsGStyle::~hsGStyle() {
    delete m_face;
    hsGStyle_DecStyleCount();
}

// Scaler tag and strike key belong to the previous font, so both are reset even when the id is the
// same.
void hsGStyle::SetFontID(unsigned long id) {
    m_fontId = id;
    m_scalerTag = 0;
    m_strikeKey = kRebuildStrike;
}

void hsGStyle::SetTextSize(float size) {
    m_textSize = size;
    m_strikeKey = kRebuildStrike;
}

// Butt caps and miter joins add no bit. A closed path with round caps and bevel joins gives 1 + 8
// + 4 = 13.
unsigned hsGStyle::GetScanStrokerFlags() const {
    unsigned f = (m_flags & kClosed) ? 1 : 0;
    if (m_capType == kRoundCap)
        f |= 8;
    else if (m_capType == kSquareCap)
        f |= 16;
    if (m_joinType == kRoundJoin)
        f |= 2;
    else if (m_joinType == kBevelJoin)
        f |= 4;
    return f;
}

bool hsGStyle::GetTextFace(hsGTextFace* out) const {
    if (!m_face)
        return false;
    if (out)
        *out = *m_face;
    return true;
}

// Stores a copy and reuses the existing block if there is one; the caller keeps ownership of
// `face`.
bool hsGStyle::SetTextFace(const hsGTextFace* face) {
    if (!face) {
        delete m_face;
        m_face = nullptr;
        return true;
    }
    if (!m_face) {
        m_face = new hsGTextFace();
        if (!m_face)
            return false;
    }
    *m_face = *face;
    m_strikeKey = kRebuildStrike;
    return true;
}

bool hsGStyle::GetTextContext(const double* matrix, const hsGAttribute* attribute,
                              cairo_t* cr) const {
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes; the upper
    // limit also stops infinity.
    if (!cr || !m_fontId || !(m_textSize > 0) || m_textSize > 1e5f)
        return false;
    const float xScale = m_face ? m_face->xScale : 1.0f;
    const float skew = m_face ? m_face->skew : 0.0f;
    if (!std::isfinite(xScale) || xScale == 0 || !std::isfinite(skew))
        return false;
    cairo_font_face_t* face = hsGFaceCache::Get(m_fontId);
    if (!face)
        return false;
    cairo_set_font_face(cr, face);
    cairo_matrix_t m;
    // With size 12, xScale 0.5 and skew 0.25 the matrix is xx 6, yx 0, xy 3, yy 12.
    cairo_matrix_init(&m, double(m_textSize) * xScale, 0, double(skew) * m_textSize, m_textSize, 0,
                      0);
    if (matrix) {
        cairo_matrix_t d;
        cairo_matrix_init(&d, matrix[0], matrix[1], matrix[2], matrix[3], 0, 0);
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(matrix[i]))
                return false;
        // The order matters: cairo applies the first operand first, so glyphs are scaled and
        // skewed before the drawing matrix acts. The result may share storage with an operand.
        cairo_matrix_multiply(&m, &m, &d);
    }
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* opt = cairo_font_options_create();
    cairo_font_options_set_antialias(
        opt, attribute && attribute->antialias() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    // Without hinting of outlines or metrics, advances are not rounded to whole pixels and scale
    // with the text size.
    cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, opt);
    cairo_font_options_destroy(opt);
    // A cairo context keeps its first error, so this one test covers the calls above.
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Takes no lock itself, so the font lock that GetTextContext asks of its caller must be held by
// the caller here too.
float hsGStyle::MeasureText(int length, const UChar* text, const hsGAttribute* attribute,
                            float* ascent, float* descent) const {
    if (ascent)
        *ascent = 0;
    if (descent)
        *descent = 0;
    if (!m_fontId || !(m_textSize > 0) || m_textSize > 1e5f)
        return 0;
    // The surface is never drawn on; cairo just needs a context to measure with.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    float advance = 0;
    // The advance runs along the baseline: the skew does not change it.
    if (GetTextContext(nullptr, attribute, cr)) {
        // Null or empty text leaves the string empty: the advance is 0, but ascent and descent are
        // still those of the font.
        std::string utf8;
        if (text && length > 0)
            utf8 = COruUString(text, length).toUTF8();
        cairo_text_extents_t te;
        cairo_text_extents(cr, utf8.c_str(), &te);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        if (ascent)
            *ascent = float(fe.ascent);
        if (descent)
            *descent = float(fe.descent);
        advance = float(te.x_advance);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return advance;
}

bool hsGStyle::GetUnderline(int length, const UChar* text, const hsGAttribute* attribute,
                            const hsGDrawTextParam*, float rect[4]) const {
    if (!m_face || !(m_face->underlineThickness > 0) || !rect)
        return false;
    rect[0] = 0;
    rect[1] = m_face->underlineOffset * m_textSize;
    rect[2] = MeasureText(length, text, attribute, nullptr, nullptr);
    rect[3] = (m_face->underlineOffset + m_face->underlineThickness) * m_textSize;
    return true;
}

void hsGStyle::CopyInto(hsGStyle& other) const {
    other.m_width = m_width;
    other.m_miterLimit = m_miterLimit;
    other.m_flags = m_flags;
    other.m_capType = m_capType;
    other.m_joinType = m_joinType;
    // The setters discard the target's scaler tag and strike key, and SetTextFace copies the face,
    // or drops the target's when this style has none, so the two styles never share one.
    other.SetFontID(m_fontId);
    other.SetTextSize(m_textSize);
    other.SetTextFace(m_face);
}

hsGStyle* hsGStyle::Copy() const {
    hsGStyle* s = new hsGStyle();
    if (s)
        CopyInto(*s);
    return s;
}

// A record takes 17 bytes plus two per name unit, and 40 more with a text face. Field order and
// widths must stay in step with Read.
void hsGStyle::Write(std::vector<uint8_t>& out) const {
    putFloat(out, m_width);
    putFloat(out, m_miterLimit);
    // Only the low eight flag bits are stored, which is enough for the flags declared in the
    // class, the highest being 0x80.
    out.push_back(uint8_t(m_flags & 0xFF));
    out.push_back(uint8_t(m_capType));
    out.push_back(uint8_t(m_joinType));
    UChar name[hsGFontList::kNameUnits] = {0};
    // The font is stored by its full name, not its id; Read looks the name up again. Without a
    // font the length is 0.
    int n = m_fontId ? hsGFontList::GetName(m_fontId, hsGFontList::kFullName, name) : 0;
    if (n > 255)
        n = 255;
    out.push_back(uint8_t(n));
    for (int i = 0; i < n; ++i) {
        out.push_back(uint8_t(name[i] & 0xFF));
        out.push_back(uint8_t(name[i] >> 8));
    }
    putFloat(out, m_textSize);
    if (m_face) {
        out.push_back(1);
        putBE32(out, m_face->flags);
        for (float f :
             {m_face->boldness, m_face->skew, m_face->xScale, m_face->xOffset, m_face->outlineWidth,
              m_face->underlineThickness, m_face->underlineOffset, m_face->blurA, m_face->blurB})
            putFloat(out, f);
    } else {
        out.push_back(0);
    }
}

bool hsGStyle::Read(const uint8_t* d, size_t len, size_t& posInOut) {
    // Works on a local position and local values; members and posInOut are written only after the
    // whole record has been accepted.
    size_t pos = posInOut;
    float width, miter, size;
    uint8_t flags, cap, join, n, hasFace;
    if (!d || !getFloat(d, len, pos, width) || !getFloat(d, len, pos, miter) ||
        !getByte(d, len, pos, flags) || !getByte(d, len, pos, cap) || !getByte(d, len, pos, join) ||
        !getByte(d, len, pos, n))
        return false;
    // Names longer than a name buffer are refused rather than cut: a cut
    // name would find another face.
    if (n >= hsGFontList::kNameUnits || size_t(n) * 2 > len - pos)
        return false;
    UChar name[hsGFontList::kNameUnits] = {0};
    for (int i = 0; i < n; ++i) {
        // Low byte first, unlike the numbers: bytes 41 01 give 0x0141.
        name[i] = UChar(d[pos] | (d[pos + 1] << 8));
        pos += 2;
    }
    if (!getFloat(d, len, pos, size) || !getByte(d, len, pos, hasFace))
        return false;
    hsGTextFace face;
    if (hasFace == 1) {
        if (!getBE32(d, len, pos, face.flags))
            return false;
        for (float* f :
             {&face.boldness, &face.skew, &face.xScale, &face.xOffset, &face.outlineWidth,
              &face.underlineThickness, &face.underlineOffset, &face.blurA, &face.blurB})
            if (!getFloat(d, len, pos, *f))
                return false;
    } else if (hasFace != 0) {
        return false;
    }
    m_width = width;
    m_miterLimit = miter;
    m_flags = flags;
    m_capType = cap;
    m_joinType = join;
    // An empty name means no font and gives id 0 without a search.
    SetFontID(n ? hsGFontList::Find(hsGFontList::kFullName, name, hsGFontList::kAnyStyle, 1) : 0);
    SetTextSize(size);
    SetTextFace(hasFace == 1 ? &face : nullptr);
    posInOut = pos;
    return true;
}

int hsGStyle::LiveCount() {
    // A snapshot: other threads may change the count before the caller uses it.
    return gStyleT2KCount.load(std::memory_order_acquire);
}

bool hsGStyle::ScalerRegistered(const char tag[4]) {
    // The tag is compared as four raw bytes and needs no terminator. The lock keeps the flag from
    // changing during the test.
    OruMutexLock lock(styleMutex());
    return gScalersRegistered && (!std::memcmp(tag, "T2K ", 4) || !std::memcmp(tag, "Algo", 4) ||
                                  !std::memcmp(tag, "Blur", 4));
}

int hsGStyle::Registrations() {
    OruMutexLock lock(styleMutex());
    return gRegistrations;
}
