#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GIFont.h"
#include "hsGStyle.h"

typedef struct _cairo cairo_t;
class GImpulseBuffer;
struct GView;

// A font: a face of the library's font list with size, style, colour and an
// effect (glow or drop shadow), drawn through cairo and FreeType.
class GImpulseFont : public GIFont {
  public:
    GImpulseFont();
    ~GImpulseFont() override;

    bool setFont(const UChar* name, int size, int style, EEffectStyle effect) override;
    bool setFontName(const UChar* name) override;
    void setFontSize(double size) override;
    void setFontStyle(int style) override;
    void setFontEffect(EEffectStyle effect) override;
    double getFontSize() override;
    int getFontStyle() override;
    EEffectStyle getFontEffect() override;
    void setBoldness(float value) override;
    void setSkew(float value) override;
    void setXScale(float value) override;
    void setXOffset(float value) override;
    void setOutlineWidth(float value) override;
    void setUnderlineThickness(float value) override;
    void setUnderlineOffset(float value) override;
    void setFontColor(GColor& color) override;
    GColor getFontColor() override;
    void setGlowColor(GColor& color) override;
    void setGlowFrameColor(GColor& color) override;
    void setGlowFrameWidth(float width) override;
    void setGlowRadius(float radius, float width) override;
    float getGlowWidth() override;
    void setShadowColor(GColor& color) override;
    void getTextSize(const UChar* text, double* width, double* height, double* x,
                     double* y) override;
    int getFontCount() override;
    bool getFontName(int index, UChar* name) override;

    // Draws from the baseline origin (x, y), device coordinates, rotated by
    // `angle` degrees as cairo rotates (y down).
    void DrawText(GImpulseBuffer* buffer, const GView& view, double x, double y, const UChar* text,
                  double angle);
    // The same text at n device points (x, y pairs), as n calls of DrawText.
    void DrawTextCopies(GImpulseBuffer* buffer, const GView& view, const double* xy, int n,
                        const UChar* text, double angle);
    void flushCache() {}

    unsigned long fontId() const { return m_fontId; }
    const hsGStyle& style() const { return m_style; }
    const std::u16string& familyName() const { return m_familyName; }
    const std::u16string& fullName() const { return m_fullName; }
    // The paint attribute the text is drawn with: colour, flags and effect.
    hsGAttribute attribute() const;

  private:
    hsGTextFace face() const;
    void setFace(const hsGTextFace& f) { m_style.SetTextFace(&f); }
    // Sets the face, size and matrix on `cr` and appends the text (and its
    // underline) to the path at the current transformation's origin.
    bool textPath(cairo_t* cr, const std::string& utf8, bool antialias);
    double boldStroke() const;
    // Antialiased text (n copies, opaque copies whole pixels apart blended
    // as one) laid from the thread's glyph masks; false, with nothing drawn,
    // where the text is left to cairo (turned, outlined, emboldened or
    // underlined text, glyphs without kept outlines).
    bool drawMasked(GImpulseBuffer* buffer, const GView& view, const double* xy, int n,
                    const std::string& utf8, double angle);

    unsigned long m_fontId = 0;
    std::u16string m_familyName, m_fullName, m_requestedName;
    // The last text drawn without antialiasing, as pixels around the whole
    // pixel of its origin: the same text at the same fraction of a pixel
    // (a halo's offset copies) is copied, not drawn again.
    struct SharpText {
        std::string key;
        int x0 = 0, y0 = 0, w = 0, h = 0;
        std::vector<uint8_t> mask;
    } m_sharpText;
    GColor16 m_color;
    unsigned m_attrFlags = 0;
    int m_effect = 0; // the attribute's effect: 0 none, 1 glow, 2 shadow
    hsGStyle m_style;
    int m_fontStyle = 0;
    EEffectStyle m_fontEffect = ES_NONE;

    // Glow.
    GColor16 m_glowColor, m_glowFrameColor;
    float m_glowFrameWidth = 0, m_glowRadius = 0, m_glowWidth = 6.0f;
    // Drop shadow (offset and blur in units of the text size).
    GColor16 m_shadowColor;
    float m_shadowOffset = 0.125f, m_shadowBlur = 0;
    bool m_shadowSizeRelative = false;
};
