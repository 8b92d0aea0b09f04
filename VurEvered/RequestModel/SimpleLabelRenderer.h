/*
 * Labels all features of a layer with the one symbol it owns. parse fills the symbol and the field
 * names, and the label calls then work from them; the symbol legend stays empty because the entry
 * goes to the label legend.
 */
#pragma once

// Labels every feature of a layer with one label symbol.

#include "BaseRenderer.h"
#include "COruUString.h"

class IOruMapperSymbol;
class IVxlRenderer;

class SimpleLabelRenderer : public BaseRenderer {
  public:
    explicit SimpleLabelRenderer(Display& display) : BaseRenderer(display) {}
    ~SimpleLabelRenderer() override;
    IOruObject* clone() const override;

    int parse(IVxlRenderer* request, int type);
    // The field text as the request gave it, commas included; getColumns gives the same names
    // separated by spaces.
    void getLabelColumn(COruUString& out) const { out = m_field; }
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override {}
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection* out) const override;
    void initLabelThemes(Properties* properties) override;
    // One symbol needs one theme, which initLabelThemes creates.
    int getLabelThemeCount(Properties*) const override { return 1; }
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties*, COruUString& out) override { out = m_columns; }
    // Adds a reference for the caller; null before a symbol is set.
    IOruMapperSymbol* getSymbol() { return oruWithRef(m_symbol); }
    void setSymbol(IOruMapperSymbol* symbol) { oruReplace(m_symbol, symbol); }

  protected:
    bool answers(long id) const override { return id == ORU_IID_SIMPLELABELRENDERER; }

  private:
    SimpleLabelRenderer(const SimpleLabelRenderer& other);
    IOruMapLabel* label() const;

    IOruMapperSymbol* m_symbol = nullptr;
    COruUString m_field;
    COruUString m_columns;
};
