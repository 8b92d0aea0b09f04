#pragma once

// The classification shared by the value-map renderer and the value-map
// label renderer: the EXACT and RANGE entries in document order, the OTHER
// entry, the dictionary of exact values, and the choice of a feature's
// entry by its lookup field.

#include "COruUString.h"
#include "RendererCollection.h"

class COruObjectDictionary;
class COruObjectList;
class COruUStringArray;
class Display;
class IOruFeature;
class IOruMapperSymbol;
class IOruSymbolRenderer;
class IVxlOther;
class OtherValueMapObject;
class SymbolParser;

struct ValueMapKeys {
    const char* exactError;
    const char* rangeError;
    const char* otherError;
    bool readExactLabel;       // the value-map renderer reads EXACT labels
    COruUStringArray* columns; // where symbol fields are merged, or null
};

class ValueMapClassifier {
  public:
    ValueMapClassifier();
    ~ValueMapClassifier();
    ValueMapClassifier(const ValueMapClassifier& other); // shares the entries
    ValueMapClassifier& operator=(const ValueMapClassifier&) = delete;

    // Reads the lists; false when OTHER's symbol fails.
    bool parse(Display& display, SymbolParser& parser, IOruSymbolRenderer* renderer, int type,
               COruObjectList* exacts, COruObjectList* ranges, IVxlOther* other, UChar separator,
               const ValueMapKeys& keys);
    // The feature's symbol with a reference added, or null; `missing` is
    // set when the feature has no lookup field.
    IOruMapperSymbol* choose(IOruFeature* feature, bool& missing);

    COruUString lookupField;
    ValueMapObjectCollection* entries = nullptr;
    OtherValueMapObject* other = nullptr;
    int useDictionary = 1;
    COruObjectDictionary* dictionary = nullptr;
};
