#pragma once

// The renderer library's exported factories.

class COruObjectList;
class IOruFeature;
class IOruMapLabel;
class IOruRenderer;
class IOruRendererData;

extern "C" {
// A new renderer holding one reference for the caller.
__attribute__((visibility("default"))) IOruRenderer* CreateRenderer();
// The drawing data of one feature: the feature (reference added), the map
// symbols to draw it with (a list of IOruMapperSymbol, or null; the list is
// copied, its symbols referenced) and the label symbol that labels it (or
// null; reference added). One reference for the caller, who hands it to the
// renderer and releases it.
__attribute__((visibility("default"))) IOruRendererData*
CreateRendererData(IOruFeature* feature, COruObjectList* symbols, IOruMapLabel* label);
}
