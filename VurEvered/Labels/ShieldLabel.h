/*
 * Declares a reference-counted label symbol that is configured through its setters and then driven
 * through the IOruMapLabel calls. init hands it the graphic, getSize and getFeatureName answer for
 * a feature, and setPlace and draw follow for the chosen position. State passes between these
 * calls in members such as the graphic, the font, the place and the scale, so one object handles
 * one label at a time. Colours, sizes and the shield type have defaults, while the drawing objects
 * start as null.
 */
#pragma once

// The label symbol of route numbers in drawn road shields: interstate, US
// road, rectangle, oval and Mexican shields sized from the text. The only
// label symbol that is a shield label (its renderer gets the shield theme).

#include "COruUString.h"
#include "GColor.h"
#include "GPoint.h"
#include "IOruMapLabel.h"
#include "OruObjectImpl.h"

class GIBrush;
class GIFont;
class GIPen;

// The values are written out and the underlying type is int, so existing numbers keep their
// meaning when a new kind is added at the end.
enum EShType : int { SH_INTERSTATE = 0, SH_USROAD = 1, SH_RECT = 2, SH_OVAL = 3, SH_MEXICAN = 4 };

class ShieldLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL>,
      public COruAllocated {
  public:
    ShieldLabel();
    ~ShieldLabel() override;
    ShieldLabel(const ShieldLabel&) = delete;
    ShieldLabel& operator=(const ShieldLabel&) = delete;

    void init(GIGraphic* graphic) override;
    void drawLegendMark(double x, double y, GIBuffer* buffer) override;
    void setLegendMarkSize(double, double) override {}
    // Answers -1 for both sides, which cannot be a real size, so callers must not use the result
    // as pixels.
    void getPreferedLegendMarkSize(double& width, double& height) override {
        width = height = -1.0;
    }
    void setScale(double factor, double second) override;
    void draw(COruUString& text, IOruObject* data) override;
    // Nothing is prepared per feature; a caller gets null and must allow for it.
    IOruObject* createLabelCallbackData(IOruFeature*, double, double) override { return nullptr; }
    void setPlace(COruPlace* place) override;
    int getSize(IOruFeature* feature, double* width, double* height) override;
    int getFeatureName(IOruFeature* feature, COruUString& text) override;
    double getDistance() override { return 0.0; }
    int isShieldLabel() override { return 1; }
    void setTheme(int theme) override { m_theme = theme; }
    int getTheme() override { return m_theme; }

    void setType(EShType type);
    void setBorderColor(const GColor& color);
    void setTopColor(const GColor& color);
    void setMiddleColor(const GColor& color);
    void setBottomColor(const GColor& color);
    void setFont(const COruUString& name);
    void setFontStyle(int style);
    void setFontColor(const GColor& color);
    void setSize(int size);
    void setAntialiasing(bool on);
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setField(const COruUString& field) { m_field = field; }
    void setLabelMode(int mode) { m_labelMode = mode; }
    void setMinSize(int n);
    int getMinSize() const { return m_minSize; }
    void setTransparency(double t);

    // The shield sizes of a text (half width a, half height b, pixels).
    void getSizes(const COruUString& text, double& a, double& b);
    // The text offset factor: 0.5, or for texts starting with "1" 0.55 when
    // longer than 2 characters, else 0.7 - 0.05 x length.
    static double offsetFactor(const COruUString& text);

    // Borrowed pointers: no reference is added for the caller, and they are null until the drawing
    // objects exist.
    GIPen* borderPen() const { return m_borderPen; }
    GIPen* middlePen() const { return m_middlePen; }
    GIBrush* topBrush() const { return m_topBrush; }
    GIBrush* bottomBrush() const { return m_bottomBrush; }
    GIBrush* shadowBrush() const { return m_shadowBrush; }
    GIFont* font() const { return m_font; }

  private:
    void releaseDrawing();
    void applyColours();
    void drawThis(double x, double y, const COruUString& text);
    void fillShape(GPoint* pts, int n, bool spline, GIBrush* brush);

    GIGraphic* m_graphic = nullptr;
    GIFont* m_font = nullptr;
    GIPen* m_borderPen = nullptr;
    // These three equal the defaults of the top, bottom and middle colours below; being const,
    // they stay as they are when the setters change the others.
    const GColor m_red{255, 250, 0, 0};
    const GColor m_blue{255, 0, 0, 250};
    const GColor m_white{255, 255, 255, 255};
    GColor m_borderColor{255, 0, 0, 0};
    GColor m_topColor{255, 250, 0, 0};
    GColor m_middleColor{255, 255, 255, 255};
    GColor m_bottomColor{255, 0, 0, 250};
    GColor m_textColor{255, 0, 0, 0};
    GIBrush* m_topBrush = nullptr;
    GIBrush* m_bottomBrush = nullptr;
    GIPen* m_middlePen = nullptr;
    GIBrush* m_shadowBrush = nullptr;
    bool m_placed = false;
    double m_x = 0.0;
    double m_y = 0.0;
    double m_scale = 1.0;
    double m_size = 12.0;
    COruUString m_field;
    bool m_threeD = false;
    EShType m_type = SH_INTERSTATE;
    int m_minSize = 1;
    int m_labelMode = 1;
    // -1 lies outside the alpha range 0 to 255, so it can be told apart from a transparency that
    // was set.
    int m_transparency = -1;
    int m_theme = -1;
};
