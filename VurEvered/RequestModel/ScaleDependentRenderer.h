/*
 * Wraps one child renderer and answers for it when the current scale lies in the band set by
 * parse. The public calls go through active, which joins the test for a child with the scale test.
 */
#pragma once

// Lets one child renderer work only while the map scale lies within a band.

#include "BaseRenderer.h"

class IVxlRenderer;
class ScaleHandler;

class ScaleDependentRenderer : public BaseRenderer {
  public:
    explicit ScaleDependentRenderer(Display& display);
    ~ScaleDependentRenderer() override;
    IOruObject* clone() const override;

    int parse(Properties* properties, IVxlRenderer* request, int type);
    // Gives the child with a reference added, or null, whatever the scale is.
    IOruSymbolRenderer* getRenderer() { return oruWithRef(m_child); }

    // Tests the band alone: it can be 1 even when there is no child to draw.
    int shouldDraw(IProperties* properties) const override { return inScale(properties); }
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override;
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override;
    void initLabelThemes(Properties* properties) override;
    int getLabelThemeCount(Properties* properties) const override;
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties* properties, COruUString& out) override;

  protected:
    bool answers(long id) const override { return id == ORU_IID_SCALEDEPENDENTRENDERER; }

  private:
    ScaleDependentRenderer(const ScaleDependentRenderer& other);
    int inScale(IProperties* properties) const;
    // The pointer is borrowed, with no reference added, so the callers use it at once and do not
    // release it.
    IOruSymbolRenderer* active(IProperties* properties) const {
        return m_child && inScale(properties) ? m_child : nullptr;
    }

    IOruSymbolRenderer* m_child = nullptr;
    ScaleHandler* m_scales = nullptr;
};
