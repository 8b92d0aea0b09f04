#include "AuxIntfaceFactory.h"

#if __has_include("LabeledSymbolCollectionCollection.h")
#include "LabeledSymbolCollectionCollection.h"
#define MAPSVC_HAVE_LABELED_SYMBOLS 1
#endif

ILabeledSymbolCollectionCollection* AuxIntfaceFactory::createLabeledSymbolCollectionCollection() {
#ifdef MAPSVC_HAVE_LABELED_SYMBOLS
    return new LabeledSymbolCollectionCollection();
#else
    // The labeled-symbol collections are not part of this build.
    return nullptr;
#endif
}
