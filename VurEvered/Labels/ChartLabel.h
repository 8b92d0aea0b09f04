#pragma once

// The label symbol of charts: attribute values of a feature drawn as a small
// bar or pie chart that the label engine places like a label. The chart's
// size is fixed, read from a size field, or interpolated from the sum of
// the charted values. A feature whose chart would draw nothing (no value
// above zero in sum, no size) is not placed, so it keeps no room.

#include "COruUString.h"
#include "GColor.h"
#include "IOruMapLabel.h"
#include "OruObjectImpl.h"

class GIBrush;
class GIPen;

enum EChMode : int { CH_BAR = 0, CH_PIE = 1 };

// One charted value: a fixed value or a field, optionally filtered by both
// bounds, and its fill colour. -1.0 means "not given".
struct chartValue_t {
    double upperBound = -1.0;
    double lowerBound = -1.0;
    double value = -1.0;
    COruUString field;
    GColor color;
};

// The per-feature object of a chart: the size the engine was given (map
// units) and the feature (one reference).
class ChartLabelCallbackData : public TOruObject<IOruObject>, public COruAllocated {
  public:
    ChartLabelCallbackData(IOruFeature* feature, double width, double height);
    ~ChartLabelCallbackData() override;
    ChartLabelCallbackData(const ChartLabelCallbackData&) = delete;
    ChartLabelCallbackData& operator=(const ChartLabelCallbackData&) = delete;
    double m_height;
    double m_width;
    IOruFeature* m_feature;
};

class ChartLabel
    : public TOruObject<IOruMapLabel, ORU_IID_SYMBOL, ORU_IID_MAPPERSYMBOL, ORU_IID_MAPLABEL>,
      public COruAllocated {
  public:
    ChartLabel();
    ~ChartLabel() override;
    ChartLabel(const ChartLabel&) = delete;
    ChartLabel& operator=(const ChartLabel&) = delete;

    void init(GIGraphic* graphic) override;
    void drawLegendMark(double, double, GIBuffer*) override {}
    void setLegendMarkSize(double, double) override {}
    void getPreferedLegendMarkSize(double& width, double& height) override {
        width = height = -1.0;
    }
    void setScale(double factor, double) override { m_scale = factor; }
    void draw(COruUString& text, IOruObject* data) override;
    IOruObject* createLabelCallbackData(IOruFeature* feature, double width, double height) override;
    void setPlace(COruPlace* place) override;
    int getSize(IOruFeature* feature, double* width, double* height) override;
    int getFeatureName(IOruFeature* feature, COruUString& text) override;
    double getDistance() override { return 0.0; }
    void setTheme(int theme) override { m_theme = theme; }
    int getTheme() override { return m_theme; }

    void setBackground(bool on) { m_background = on; }
    void setBackColor(const GColor& color);
    void set3D(bool on) { m_threeD = on; }
    void set3DColor(const GColor& color, bool defaultAlpha);
    void setTransparency(double t);
    void setAntialiasing(bool on);
    void setMode(EChMode mode) { m_mode = mode; }
    void setMinSize(double v) { m_minSize = v; }
    void setMinValue(double v) { m_minValue = v; }
    void setMaxSize(double v) { m_maxSize = v; }
    void setMaxValue(double v) { m_maxValue = v; }
    void setSize(double v) { m_size = v; }
    void setWidth(double v) { m_width = v; }
    void setSizeField(const COruUString& field) { m_sizeField = field; }
    // Copies `count` definitions; ignored for none.
    void setChartValues(const chartValue_t* values, int count);

    // The chart value of definition i for the feature (-1: left out), the
    // sum and the maximum of the values charted.
    double getChartValue(IOruFeature* feature, int i) const;
    void getSumAndMax(IOruFeature* feature, double& sum, double& max) const;
    // A number field of the feature: 0.0 without a row, -1.0 when absent
    // or not a number (a text field is reported).
    static double getFieldAsDouble(IOruFeature* feature, const COruUString& name);

    GIPen* pen() const { return m_pen; }
    GIBrush* brush() const { return m_brush; }
    GIBrush* shadowBrush() const { return m_shadowBrush; }

  private:
    void drawBars(IOruFeature* feature, double x, double y, double w, double h);
    void drawPie(IOruFeature* feature, double x, double y, double w, double h);
    void setFill(const GColor& color);

    GIGraphic* m_graphic = nullptr;
    GIPen* m_pen = nullptr;
    GIBrush* m_brush = nullptr;
    GIBrush* m_shadowBrush = nullptr;
    bool m_background = false;
    bool m_threeD = false;
    GColor m_backColor{255, 255, 255, 255};
    bool m_placed = false;
    double m_x = 0.0;
    double m_y = 0.0;
    EChMode m_mode = CH_PIE;
    double m_minSize = -1.0;
    double m_minValue = -1.0;
    double m_maxSize = -1.0;
    double m_maxValue = -1.0;
    double m_size = -1.0;
    double m_width = -1.0;
    int m_transparency = -1;
    int m_theme = -1;
    double m_scale = 1.0;
    chartValue_t* m_values = nullptr;
    int m_valueCount = 0;
    COruUString m_sizeField;
};
