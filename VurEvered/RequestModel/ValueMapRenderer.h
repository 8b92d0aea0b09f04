/*
 * Keeps the state of one value-map request: the classifier with its entries, the extra columns to
 * fetch and whether the missing field was reported. parse fills it, and drawing, symbol lookup and
 * the legend then read it.
 */
#pragma once

// Classifies features by the value of a lookup field and draws each with
// the symbol of the first entry its value falls into.

#include "BaseRenderer.h"
#include "COruUStringArray.h"
#include "ValueMapClassifier.h"

class IVxlRenderer;

class ValueMapRenderer : public BaseRenderer {
  public:
    explicit ValueMapRenderer(Display& display) : BaseRenderer(display) {}
    IOruObject* clone() const override;

    int parse(IVxlRenderer* request, int type);
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection* out) const override;
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override {}
    void initLabelThemes(Properties*) override {}
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties*, COruUString& out) override;
    // The reference points into this renderer and must not outlive it.
    const ValueMapClassifier& classifier() const { return m_map; }

  protected:
    bool answers(long id) const override { return id == ORU_IID_VALUEMAPRENDERER; }

  private:
    ValueMapRenderer(const ValueMapRenderer& other);
    void warnMissing();

    ValueMapClassifier m_map;
    // Set by the first warning and not cleared by parse, so reusing a renderer for another request
    // does not bring the warning back.
    int m_lookupWarned = 0;
    COruUStringArray m_columns;
};
