#pragma once

// What every renderer of the image service shares: the symbol parser, the
// two label-theme parsers (the layer's feature type and shield labels), the
// parser of child renderers, the last feature count, the feature type, the
// display and the separators; and the drawing loop the renderers follow.

#include <functional>

#include "IOruSymbolRenderer.h"
#include "LabelParser.h"
#include "OruObjectImpl.h"
#include "RendererParser.h"
#include "SymbolParser.h"

class Display;

// Consecutive null rows after which a drawing loop gives the cursor up.
extern const int kRendererNullRowLimit;

class BaseRenderer : public TOruRefCounted<IOruSymbolRenderer>, public COruAllocated {
  public:
    explicit BaseRenderer(Display& display);
    ~BaseRenderer() override;
    BaseRenderer(const BaseRenderer& other);
    BaseRenderer& operator=(const BaseRenderer& other);

    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    int shouldDraw(IProperties*) const override { return 1; }
    int getLastFeatureCount() const override { return m_lastCount; }
    void resetLastFeatureCount() override { m_lastCount = -1; }
    void setCSeparator(unsigned short c) { m_cSeparator = c; }
    void setTSeparator(unsigned short c) { m_tSeparator = c; }
    int getFeatureType() const { return m_featureType; }
    SymbolParser& symbolParser() { return m_symbolParser; }

  protected:
    // The ids the concrete class answers besides 24, 1003 and 1004.
    virtual bool answers(long id) const = 0;
    // The drawing loop: each row answering interface 35 gets its symbol
    // list and label symbol from `choose` (false: not handed over), goes to
    // the renderer object, and counts when drawn.
    using Chooser = std::function<bool(IOruFeature*, COruObjectList*&, IOruMapLabel*&)>;
    void drawLoop(Properties* properties, IOruCursor* cursor, int limit, const Chooser& choose,
                  const char* countKey);

    SymbolParser m_symbolParser;
    LabelParser m_layerLabels;
    LabelParser m_shieldLabels;
    RendererParser m_childParser;
    int m_lastCount = -1;
    int m_featureType = 1;
    Display* m_display = nullptr;
    unsigned short m_cSeparator = 0;
    unsigned short m_tSeparator = 0;

  private:
};
