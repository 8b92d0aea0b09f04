/*
 * Holds one symbol that serves every feature of a layer. The symbol comes from parse or setSymbol,
 * and the drawing, legend and feature calls all read that same pointer; without it they add
 * nothing.
 */
#pragma once

// Draws every feature of a layer with one symbol.

#include "BaseRenderer.h"

class IOruMapperSymbol;
class IVxlRenderer;

class SimpleRenderer : public BaseRenderer {
  public:
    explicit SimpleRenderer(Display& display) : BaseRenderer(display) {}
    ~SimpleRenderer() override;
    IOruObject* clone() const override;

    int parse(IVxlRenderer* request, int type);
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection* out) const override;
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override {}
    void initLabelThemes(Properties*) override {}
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties*, COruUString& out) override;
    // Gives the symbol with a reference added, unlike the overload above, which adds it to a list
    // for a feature.
    IOruMapperSymbol* getSymbol();
    void setSymbol(IOruMapperSymbol* symbol);

  protected:
    bool answers(long id) const override { return id == ORU_IID_SIMPLERENDERER; }

  private:
    SimpleRenderer(const SimpleRenderer& other);
    IOruMapperSymbol* m_symbol = nullptr;
};
