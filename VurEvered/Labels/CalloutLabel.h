#pragma once

// The label symbol of callouts: the text inside a filled, outlined box with
// a pointed tail reaching back to the feature's anchor (a point feature's
// first point, a polygon's centroid), optionally with a drop shadow and a
// haloed text. Features of other kinds get no callout: their label is not
// placed at all, so it keeps no room from other labels.

#include <unicode/locid.h>

#include "COruUString.h"
#include "GColor.h"
#include "GPoint.h"
#include "IOruMapLabel.h"
#include "OruObjectImpl.h"

class GIBrush;
class GIFont;
class GIPen;

// The per-feature object of a callout: the label size the engine was given
// (map units) and the anchor in buffer pixels.
class CalloutLabelCallbackData : public TOruObject<IOruObject>, public COruAllocated {
  public:
    CalloutLabelCallbackData(double width, double height) : m_height(height), m_width(width) {}
    double m_height;
    double m_width;
    GPoint m_anchor{0.0, 0.0};
};

class CalloutLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL>,
      public COruAllocated {
  public:
    CalloutLabel();
    ~CalloutLabel() override;
    CalloutLabel(const CalloutLabel&) = delete;
    CalloutLabel& operator=(const CalloutLabel&) = delete;

    void init(GIGraphic* graphic) override;
    void drawLegendMark(double, double, GIBuffer*) override {}
    void setLegendMarkSize(double, double) override {}
    void getPreferedLegendMarkSize(double& width, double& height) override {
        width = height = -1.0;
    }
    void setLocale(const icu::Locale& locale) override { m_locale = locale; }
    void setScale(double factor, double second) override;
    void draw(COruUString& text, IOruObject* data) override;
    IOruObject* createLabelCallbackData(IOruFeature* feature, double width, double height) override;
    void setPlace(COruPlace* place) override;
    int getSize(IOruFeature* feature, double* width, double* height) override;
    int getFeatureName(IOruFeature* feature, COruUString& text) override;
    double getDistance() override;
    void setTheme(int theme) override { m_theme = theme; }
    int getTheme() override { return m_theme; }

    void setField(const COruUString& field) { m_field = field; }
    void setText(const COruUString& text) { m_text = text; }
    void setFont(const COruUString& name);
    void setStyle(int style);
    void setSize(int size);
    void setGlowing(bool on);
    void setGlowingColor(const GColor& color);
    void setFontColor(const GColor& color);
    void setBackColor(const GColor& color);
    void setBoundaryColor(const GColor& color);
    void setOutlineColor(const GColor& color);
    void setOutline(bool on) { m_outline = on; }
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setInterval(int interval) { m_interval = interval; }
    void setAntialiasing(bool on);
    void setTransparency(double t);

    // Which edge of the box the tail leaves from (1 to 8), for a box given
    // by its left, right, top and bottom (buffer pixels, y up).
    static int areaIndex(double l, double r, double t, double b, const GPoint& anchor);
    // The seven points of the callout polygon: the anchor, the tail's feet
    // and the box corners between them.
    static void calloutPolygon(int index, double l, double r, double t, double b,
                               const GPoint& anchor, GPoint out[7]);

    GIPen* pen() const { return m_pen; }
    GIBrush* brush() const { return m_brush; }
    GIBrush* shadowBrush() const { return m_shadowBrush; }
    GIFont* font() const { return m_font; }

  private:
    void releaseDrawing();
    // The feature's anchor in map units; false (reported once) when the
    // feature is neither a multipoint nor a polygon.
    bool anchorOf(IOruFeature* feature, double& x, double& y);

    GIGraphic* m_graphic = nullptr;
    GIFont* m_font = nullptr;
    GIPen* m_pen = nullptr;
    GIBrush* m_brush = nullptr;
    GIBrush* m_shadowBrush = nullptr;
    COruUString m_field;
    COruUString m_text;
    bool m_threeD = false;
    bool m_outline = false;
    GColor m_outlineColor{255, 255, 255, 255};
    bool m_placed = false;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_scale = 1.0;
    double m_size = 10.0;
    icu::Locale m_locale;
    double m_interval = 0.0;
    int m_transparency = -1;
    int m_theme = -1;
    bool m_unsupportedReported = false;
};
