#pragma once

// Test kit of the request model in process: requests parsed by the real
// parser, a display whose renderer and label engine record what the model
// hands them, in-memory cursors and features, and the messages the model
// logs (catalogue keys with their arguments).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruUString.h"
#include "ILabelEngine.h"
#include "IOruCursor.h"
#include "IOruRenderer.h"
#include "IOruRendererData.h"
#include "OruObjectImpl.h"

class CRendererDataImpl;
class Display;
class GIGraphic;
class GImage;
class IOruFeature;
class IOruFeatureGeometry;
class IOruMapLabel;
class IOruRow;
class IVxlDocument;
class IVxlProperties;
class IVxlRenderer;
class IVxlSymbol;
class Output;

namespace modeltest {

// One message the model logged.
struct Logged {
    int level = 0;
    std::string key; // the catalogue key, or the ready text
    std::vector<std::string> args;
};

// What the display's renderer was handed.
struct DrawnFeature {
    TOruRef<IOruFeature> feature;
    std::vector<TOruRef<IOruObject>> symbols;
    TOruRef<IOruMapLabel> label;
    std::string codePage;
    int featureType = -1; // the type set before the feature
};
struct DrawnImage {
    TOruRef<GImage> image; // a copy of the pixels as they were drawn
    double x = 0, y = 0, width = 0, height = 0;
    bool transparent = false;
};

class RecordingRenderer : public TOruObject<IOruRenderer>, public COruAllocated {
  public:
    void setExtent(double x, double y, double width, double height) override;
    void setLabelEngine(ILabelEngine*) override {}
    void setGraphic(GIGraphic* graphic) override;
    GIGraphic* getGraphic() override;
    int drawImage(GImage* image, double x, double y, double width, double height, int mode,
                  bool transparent) override;
    void setFeatureType(int type) override;
    int drawFeature(IOruRendererData* data) override;
    void flushFeatures() override { ++flushes; }
    int beginDraw() override { return 1; }
    int endDraw() override { return 1; }

    // drawFeature answers 0 (refused) while this is false.
    bool accept = true;
    // drawFeature holds the drawing data of every n-th feature (0: none), as
    // the renderer does for a labelled one.
    int keepEvery = 0;
    std::vector<TOruRef<IOruRendererData>> kept;
    std::vector<int> featureTypes;
    std::vector<DrawnFeature> features;
    std::vector<DrawnImage> images;
    std::vector<std::vector<double>> extents;
    int flushes = 0;
    TOruRef<GIGraphic> graphic;

  private:
    int m_type = -1;
};

class RecordingEngine : public ILabelEngine {
  public:
    struct Theme {
        char kind = 0; // 'p', 'l', 'a'
        int featureWeight = 0, labelWeight = 0;
        double bufferRatio = 0;
        bool hasPriorities = false;
        std::vector<int> priorities;
        std::vector<double> angles;
        int howMany = 0, position = 0;
        std::vector<int> matrix;
    };
    void Init(double, double, double, double) override {}
    int createPointTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                         const int* priorities, int angleCount, const double* angles) override;
    int createLineTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                        HowManyLabelsEnum howMany, LabelPositionEnum position,
                        const int* endPriorities) override;
    int createAreaTheme(WeightEnum featureWeight, WeightEnum labelWeight, double bufferRatio,
                        HowManyLabelsEnum howMany) override;
    void setThemes(int count) override { themeCount = count; }
    void addData(IOruRendererData*) override {}
    void Process() override {}
    void clear() override {}
    void setProtectedBox(double, double, double, double) override {}

    int themeCount = 0;
    std::vector<Theme> themes;
};

// A cursor over rows given in advance; null entries come out as null rows.
// `nullTail` more null rows follow the given ones while hasMore stays true
// (a broken data source), -1 for ever.
class MemCursor : public TOruObject<IOruCursor>, public COruAllocated {
  public:
    explicit MemCursor(std::vector<IOruRow*> rows, int nullTail = 0);
    IOruRow* next() override;
    int hasMore() override;
    void reset() override { m_at = 0; }
    void getCodePage(COruUString& codePage) override { codePage = m_codePage; }
    int isValid() override { return 1; }
    void getError(COruUString& text) override { text.remove(); }

    int nextCalls = 0;

  private:
    std::vector<TOruRef<IOruRow>> m_rows;
    size_t m_at = 0;
    int m_nullTail;
    COruUString m_codePage{u"ISO-8859-1"};
};

// A feature with text fields (name, value pairs) and a geometry (reference
// added; may be null). One reference for the caller.
IOruFeature* makeFeature(const std::vector<std::pair<std::string, std::string>>& fields,
                         IOruFeatureGeometry* geometry = nullptr);
// The same with one double field.
IOruFeature* makeDoubleFeature(const std::string& name, double value);
// Geometries (one reference for the caller).
IOruFeatureGeometry* makePoint(double x, double y);
IOruFeatureGeometry* makePolygon(const std::vector<std::pair<double, double>>& ring);

// Image files for symbol pictures: every pixel of the colour (r, g, b, a);
// false when the file cannot be written.
bool writePng(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b,
              uint8_t a = 255);
bool writeJpeg(const std::string& path, int width, int height, uint8_t r, uint8_t g, uint8_t b);

// Messages since the fixture began.
const std::vector<Logged>& logged();
void clearLogged();
int countLogged(const std::string& key);

// A request wrapped in VELXML/REQUEST/GET_IMAGE.
std::string getImage(const std::string& inner);

class ModelTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The parsed document (kept for the test), or null with the parser's
    // message added to the test's failures.
    IVxlDocument* parse(const std::string& velxml);
    // The PROPERTIES element of a GET_IMAGE holding `inner`.
    TOruRef<IVxlProperties> properties(const std::string& inner);
    // The renderer element of a LAYERDEF.
    TOruRef<IVxlRenderer> renderer(const std::string& rendererXml);
    // The symbol of a SIMPLERENDERER.
    TOruRef<IVxlSymbol> symbol(const std::string& symbolXml);

    TOruRef<Output> output;
    TOruRef<Display> display;
    TOruRef<RecordingRenderer> drawn;
    TOruRef<RecordingEngine> engine;

  private:
    std::vector<TOruRef<IVxlDocument>> m_documents;
};

} // namespace modeltest
