#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <unicode/umachine.h>

#include "OruObjectImpl.h"
#include "hsGAttribute.h"
#include "hsGDrawTextParam.h"
#include "hsGTextFace.h"

typedef struct _cairo cairo_t;

// The style record of pens, brushes and fonts: stroke width, caps, joins and
// fill rule for shapes; font, text size and text face for text.
//
// The module keeps a process-wide count of live styles under its own mutex;
// while any style lives the three glyph scalers ("T2K ", "Algo", "Blur") are
// registered.
class hsGStyle : public COruAllocated {
  public:
    enum {
        kStroke = 1,
        kWinding = 2,
        kClosed = 4,
        kFontStyle = 0x10,
        kSweepLines = 0x20,
        kLinearWidths = 0x40,
        kFrameLines = 0x80
    };
    enum { kButtCap = 0, kRoundCap = 1, kSquareCap = 2 };
    enum { kMiterJoin = 0, kRoundJoin = 1, kBevelJoin = 2 };
    enum { kRebuildStrike = 12345 };

    hsGStyle();
    hsGStyle(const hsGStyle& other);
    hsGStyle& operator=(const hsGStyle& other);
    ~hsGStyle();

    void SetWidth(float w) { m_width = w; }
    float GetWidth() const { return m_width; }
    void SetMiterLimit(float m) { m_miterLimit = m; }
    float GetMiterLimit() const { return m_miterLimit; }
    void SetFlags(unsigned long f) { m_flags = f; }
    unsigned long GetFlags() const { return m_flags; }
    void SetCapType(int c) { m_capType = c; }
    int GetCapType() const { return m_capType; }
    void SetJoinType(int j) { m_joinType = j; }
    int GetJoinType() const { return m_joinType; }
    void SetFontID(unsigned long id);
    unsigned long GetFontID() const { return m_fontId; }
    void SetTextSize(float size);
    float GetTextSize() const { return m_textSize; }
    uint32_t GetScalerTag() const { return m_scalerTag; }
    uint32_t GetStrikeKey() const { return m_strikeKey; }

    // Flags for the stroker: 1 closed; 8 round or 16 square caps; 2 round or
    // 4 bevel joins.
    unsigned GetScanStrokerFlags() const;

    bool GetTextFace(hsGTextFace* out) const;
    const hsGTextFace* TextFace() const { return m_face; }
    // Copies the face in; null removes it. False when memory ran out.
    bool SetTextFace(const hsGTextFace* face);

    // The advance of `length` units of UTF-16 text in pixels (the sum of the
    // glyph advances) drawn with the attribute (null: the plain attribute),
    // with the line's ascent and descent; 0 without a face.
    float MeasureText(int length, const UChar* text, const hsGAttribute* attribute, float* ascent,
                      float* descent) const;
    // The underline box (left, top, right, bottom) relative to the baseline,
    // y downwards, of the run drawn with the attribute: false without a face
    // or with no underline thickness. param may be null.
    bool GetUnderline(int length, const UChar* text, const hsGAttribute* attribute,
                      const hsGDrawTextParam* param, float rect[4]) const;
    // Makes cr ready to draw text of this style with the attribute: the
    // face, the text matrix (text size times the horizontal scale across,
    // the text size down, skewed by the face's skew) combined with the
    // drawing matrix (xx, yx, xy, yy, x0, y0; its translation is not used;
    // null: identity), and antialiasing when the attribute asks for it.
    // False without a face or with a size or face that cannot be drawn. The
    // caller holds the library's font lock.
    bool GetTextContext(const double* matrix, const hsGAttribute* attribute, cairo_t* cr) const;

    void CopyInto(hsGStyle& other) const;
    hsGStyle* Copy() const;

    // Stream form: 32-bit values and floats big-endian; name units
    // little-endian. Read answers false for a truncated or malformed record
    // (the style is then unchanged).
    void Write(std::vector<uint8_t>& out) const;
    bool Read(const uint8_t* data, size_t length, size_t& pos);

    // Live styles and scaler registrations of the process.
    static int LiveCount();
    static bool ScalerRegistered(const char tag[4]);
    static int Registrations();

  private:
    unsigned long m_flags = 0;
    float m_width = 0.0f;
    float m_miterLimit = 2.0f;
    int m_capType = kButtCap;
    int m_joinType = kMiterJoin;
    unsigned long m_fontId = 0;
    float m_textSize = 12.0f;
    hsGTextFace* m_face = nullptr;
    // The glyph-strike descriptor: five records of 4, 4, 48, 12 and 12
    // bytes, each with an 8-byte header. Every style has its own, held in
    // the style (pens, brushes and fonts are made for every feature drawn,
    // and the descriptor was one allocation more for each of their styles).
    alignas(8) [[maybe_unused]] unsigned char m_descriptor[(8 + 4) + (8 + 4) + (8 + 48) + (8 + 12) +
                                                           (8 + 12)] = {};
    uint32_t m_scalerTag = 0;
    uint32_t m_strikeKey = kRebuildStrike;
};
