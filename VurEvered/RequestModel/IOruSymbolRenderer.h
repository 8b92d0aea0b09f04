#pragma once

// The renderer interface every layer draws its features through.
//
// Virtual operations in slot order after those of IOruObject: shouldDraw,
// getSymbolCollection, getLabelCollection, initLabelThemes, Draw,
// getSymbol, getColumns, getLabelThemeCount, getLastFeatureCount,
// resetLastFeatureCount. Separately built code depends on this order.

#include "IOruObject.h"

class COruObjectList;
class COruUString;
class ILabeledSymbolCollectionCollection;
class IOruCursor;
class IOruFeature;
class IOruMapLabel;
class IProperties;
class Properties;

enum {
    ORU_IID_RENDERER_BASE = 1004,
    ORU_IID_SIMPLELABELRENDERER = 1005,
    ORU_IID_SCALEDEPENDENTRENDERER = 1007,
    ORU_IID_SIMPLERENDERER = 1008,
    ORU_IID_GROUPRENDERER = 1009,
    ORU_IID_VALUEMAPRENDERER = 1010,
    ORU_IID_VALUEMAPLABELRENDERER = 1011,
    ORU_IID_VALUEMAPOBJECT = 1012,
    ORU_IID_RENDERERCOLLECTION = 1016,
    ORU_IID_VALUEMAPOBJECTCOLLECTION = 1017,
    ORU_IID_EXACTVALUEMAPOBJECT = 1023,
    ORU_IID_OTHERVALUEMAPOBJECT = 1024,
    ORU_IID_RANGEVALUEMAPOBJECT = 1025,
    ORU_IID_RASTERRENDERER = 1029,
};

class ISymbolRenderer : public IOruObject {
  public:
    // 1 when the renderer draws at the request's current scale.
    virtual int shouldDraw(IProperties* properties) const = 0;
    // Legend entries of the feature symbols and of the label symbols.
    virtual void getSymbolCollection(IProperties* properties,
                                     ILabeledSymbolCollectionCollection* out) const = 0;
    virtual void getLabelCollection(IProperties* properties,
                                    ILabeledSymbolCollectionCollection* out) const = 0;
    // Creates the label themes and gives the label symbols their themes.
    virtual void initLabelThemes(Properties* properties) = 0;
    // Draws every feature of the cursor (at most `limit` when above 0).
    virtual void Draw(Properties* properties, IOruCursor* cursor, int limit) = 0;
    // Adds the feature's symbols to the list; sets the label symbol when
    // none is set yet.
    virtual void getSymbol(Properties* properties, COruObjectList* symbols, IOruMapLabel** label,
                           IOruFeature* feature) = 0;
};

class IOruSymbolRenderer : public ISymbolRenderer {
  public:
    // The attribute fields the layer must fetch, separated by blanks.
    virtual void getColumns(Properties* properties, COruUString& out);
    // How many label themes initLabelThemes creates.
    virtual int getLabelThemeCount(Properties* properties) const { return 0; }
    // Features drawn by the last Draw; -1 when none ran.
    virtual int getLastFeatureCount() const = 0;
    virtual void resetLastFeatureCount() = 0;
};
