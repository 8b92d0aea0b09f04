#pragma once

// Chooses the label symbol of each feature by the value of a lookup field.

#include "BaseRenderer.h"
#include "ValueMapClassifier.h"

class IVxlRenderer;

class ValueMapLabelRenderer : public BaseRenderer {
  public:
    explicit ValueMapLabelRenderer(Display& display) : BaseRenderer(display) {}
    IOruObject* clone() const override;

    int parse(IVxlRenderer* request, int type);
    void getLabelColumn(COruUString& out) const { out = m_labelField; }
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override {}
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection* out) const override;
    void initLabelThemes(Properties* properties) override;
    int getLabelThemeCount(Properties*) const override { return 2; }
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties*, COruUString& out) override;

  protected:
    bool answers(long id) const override { return id == ORU_IID_VALUEMAPLABELRENDERER; }

  private:
    ValueMapLabelRenderer(const ValueMapLabelRenderer& other);

    ValueMapClassifier m_map;
    COruUString m_labelField;
    int m_lookupWarned = 0;
};
