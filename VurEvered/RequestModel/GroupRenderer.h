/*
 * Declares a renderer that is filled once by parse and then answers the renderer interface by
 * asking its children. Cloning goes through the private copy constructor.
 */
#pragma once

// Combines child renderers: a feature is drawn with the symbols of every
// child and labelled by the first label renderer among them.

#include "BaseRenderer.h"
#include "RendererCollection.h"

class IVxlRenderer;

class GroupRenderer : public BaseRenderer {
  public:
    explicit GroupRenderer(Display& display);
    ~GroupRenderer() override;
    IOruObject* clone() const override;

    // Returns 0 when `request` is not a group renderer, otherwise 1, even if no child could be
    // built.
    int parse(Properties* properties, IVxlRenderer* request, int type);
    // The caller receives a reference of its own and must release it.
    RendererCollection* getRendererCollection() { return oruWithRef(m_children); }

    int shouldDraw(IProperties* properties) const override;
    void getSymbolCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override;
    void getLabelCollection(IProperties*, ILabeledSymbolCollectionCollection*) const override;
    void initLabelThemes(Properties* properties) override;
    int getLabelThemeCount(Properties* properties) const override;
    void Draw(Properties* properties, IOruCursor* cursor, int limit) override;
    void getSymbol(Properties*, COruObjectList* symbols, IOruMapLabel** label,
                   IOruFeature* feature) override;
    void getColumns(Properties* properties, COruUString& out) override;

  protected:
    bool answers(long id) const override { return id == ORU_IID_GROUPRENDERER; }

  private:
    GroupRenderer(const GroupRenderer& other);
    // Set by both constructors and released by the destructor; clones point to the same
    // collection.
    RendererCollection* m_children = nullptr;
};
