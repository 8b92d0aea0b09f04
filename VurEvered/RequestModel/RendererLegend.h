#pragma once

// Legend collections of the renderers: one collection of `type` (0 one
// symbol, 1 a classification) with the given entries, added to `out`.

#include <vector>

#include "COruUString.h"

class ILabeledSymbolCollectionCollection;
class IOruMapperSymbol;

struct RendererLegendEntry {
    IOruMapperSymbol* symbol;
    COruUString label;
    COruUString value;
};

void rendererAddLegend(ILabeledSymbolCollectionCollection* out, int type,
                       const std::vector<RendererLegendEntry>& entries);
