#pragma once

// The label symbol of ordinary map labels: the text of attribute fields (or
// a fixed text) at the place the label engine chose, optionally rotated,
// glowing, with a 3D shadow, a halo in a background colour, or on a filled
// box ("blockout").

#include <unicode/locid.h>

#include "COruUString.h"
#include "GColor.h"
#include "IOruMapLabel.h"
#include "OruObjectImpl.h"

class GIBrush;
class GIFont;

class TextLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL>,
      public COruAllocated {
  public:
    TextLabel();
    ~TextLabel() override;
    TextLabel(const TextLabel&) = delete;
    TextLabel& operator=(const TextLabel&) = delete;

    // IOruSymbol
    void init(GIGraphic* graphic) override;
    void drawLegendMark(double x, double y, GIBuffer* buffer) override {}
    void setLegendMarkSize(double width, double height) override {}
    void getPreferedLegendMarkSize(double& width, double& height) override {
        width = height = -1.0;
    }
    // IOruMapperSymbol
    void setLocale(const icu::Locale& locale) override {
        m_locale = locale;
        m_sizedFeature = nullptr;
    }
    void setScale(double factor, double second) override;
    // IOruMapLabel
    void draw(COruUString& text, IOruObject* data) override;
    IOruObject* createLabelCallbackData(IOruFeature*, double, double) override { return nullptr; }
    void setPlace(COruPlace* place) override;
    int getSize(IOruFeature* feature, double* width, double* height) override;
    int getFeatureName(IOruFeature* feature, COruUString& text) override;
    double getDistance() override;
    void setTheme(int theme) override { m_theme = theme; }
    int getTheme() override { return m_theme; }

    void setField(const COruUString& field) {
        m_field = field;
        m_sizedFeature = nullptr;
    }
    void setText(const COruUString& text) {
        m_text = text;
        m_sizedFeature = nullptr;
    }
    void setFont(const COruUString& name);
    void setStyle(int style);
    void setSize(int size);
    void setGlowing(bool on);
    void setGlowColor(const GColor& color) { m_glowColor = color; }
    void setBackground(bool on) { m_background = on; }
    void setBackColor(const GColor& color);
    void setFontColor(const GColor& color);
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setBlockout(bool on) { m_blockout = on; }
    void setBlockoutColor(const GColor& color);
    void setInterval(int interval) { m_interval = interval; }
    void setAntialiasing(bool on);
    void setTransparency(double t);
    void setPrintMode(int mode) {
        m_printMode = mode;
        m_sizedFeature = nullptr;
    }
    static void setToPrintMode(COruUString& text, int mode);

    // For tests and the legend: the colours as they stand.
    const GColor& getFontColor() const { return m_fontColor; }
    const GColor& getBackColor() const { return m_backColor; }
    const GColor& getGlowColor() const { return m_glowColor; }
    GIFont* font() const { return m_font; }
    GIBrush* brush() const { return m_brush; }

  private:
    void releaseDrawing();
    // The feature's label text (fixed, or of its fields in the print mode).
    bool featureText(IOruFeature* feature, COruUString& text) const;

    GIGraphic* m_graphic = nullptr;
    GIFont* m_font = nullptr;
    GIBrush* m_brush = nullptr;
    COruUString m_field;
    COruUString m_text;
    bool m_background = false;
    bool m_threeD = false;
    GColor m_fontColor{255, 0, 0, 0};
    GColor m_backColor{255, 255, 255, 255};
    GColor m_glowColor{255, 0, 255, 255};
    GColor m_threeDColor{96, 50, 50, 50};
    bool m_placed = false;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_angle = 0.0;
    double m_interval = 0.0;
    int m_printMode = 0;
    int m_transparency = -1;
    icu::Locale m_locale;
    double m_scale = 1.0;
    double m_size = 10.0;
    bool m_blockout = false;
    int m_theme = -1;
    // The feature last sized and its text, for the name asked for next
    // (compared by address only, never used as an object; cleared once
    // handed over and by every setting the text depends on).
    const IOruFeature* m_sizedFeature = nullptr;
    COruUString m_sizedText;
};
