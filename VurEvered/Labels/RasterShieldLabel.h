/*
 * Declares a label that owns counted references to its graphic, font, picture and shadow, plus the
 * plain settings that drawing reads. The place and the legend size are stored by one call and used
 * by a later one, so the order of calls matters.
 */
#pragma once

// The label symbol of route numbers on a shield picture: the image at its
// own size (times the scale), an optional shadow made from the image's own
// shape, and the text centred on it or at a given text position.

#include "COruUString.h"
#include "GColor.h"
#include "IOruMapLabel.h"
#include "OruObjectImpl.h"

class GIFont;
class GImage;

class RasterShieldLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL>,
      public COruAllocated {
  public:
    RasterShieldLabel();
    ~RasterShieldLabel() override;
    // Copying is ruled out because the destructor releases the four held pointers; a memberwise
    // copy would release them twice.
    RasterShieldLabel(const RasterShieldLabel&) = delete;
    RasterShieldLabel& operator=(const RasterShieldLabel&) = delete;

    void init(GIGraphic* graphic) override;
    void drawLegendMark(double x, double y, GIBuffer* buffer) override;
    void setLegendMarkSize(double width, double height) override;
    void getPreferedLegendMarkSize(double& width, double& height) override;
    void setScale(double factor, double second) override;
    void draw(COruUString& text, IOruObject* data) override;
    // No callback data is made, and draw() ignores its second argument.
    IOruObject* createLabelCallbackData(IOruFeature*, double, double) override { return nullptr; }
    void setPlace(COruPlace* place) override;
    int getSize(IOruFeature* feature, double* width, double* height) override;
    int getFeatureName(IOruFeature* feature, COruUString& text) override;
    double getDistance() override { return 0.0; }
    void setTheme(int theme) override { m_theme = theme; }
    int getTheme() override { return m_theme; }

    // Holds the shield picture and makes its shadow; null keeps both.
    void setImage(GImage* image);
    void set3DColor(const GColor& color, bool defaultAlpha);
    void set3D(bool on) { m_threeD = on; }
    void setFont(const COruUString& name);
    void setFontStyle(int style);
    void setFontColor(const GColor& color);
    void setFontSize(int size);
    void setAntialiasing(bool on) { m_antialiasing = on; }
    void setTextPosition(int x, int y) {
        m_textX = x;
        m_textY = y;
    }
    void setField(const COruUString& field) { m_field = field; }
    void setLabelMode(int mode) { m_labelMode = mode; }
    void setPrintMode(int mode) { m_printMode = mode; }

    // Both accessors return the held pointer without adding a reference, so the caller must not
    // release it.
    GImage* shadowImage() const { return m_shadowImage; }
    GIFont* font() const { return m_font; }

  private:
    void recolourShadow();
    void drawThis(double x, double y, const COruUString& text, bool legend, double w, double h);

    GIGraphic* m_graphic = nullptr;
    GIFont* m_font = nullptr;
    GImage* m_image = nullptr;
    GImage* m_shadowImage = nullptr;
    bool m_antialiasing = false;
    // Set by setPlace() and cleared by the next draw().
    bool m_placed = false;
    double m_x = 0.0;
    double m_y = 0.0;
    // A negative x centres the text in both directions; y is then not looked at.
    int m_textX = -1;
    int m_textY = -1;
    // In buffer units once set; a negative width means the picture's own size.
    double m_legendWidth = -1.0;
    double m_legendHeight = -1.0;
    double m_scale = 1.0;
    // The font size before scaling.
    double m_size = 12.0;
    int m_labelMode = 1;
    int m_printMode = 0;
    COruUString m_field;
    bool m_threeD = false;
    // Alpha comes first: 96, then 50 for red, green and blue.
    GColor m_shadowColor{96, 50, 50, 50};
    int m_theme = -1;
};
