#pragma once

// Turns one parsed symbol element of a request or map configuration into a
// drawing symbol: the marker, line and fill symbols of the symbol library
// and the image service's label symbols. Every symbol it returns has one
// reference and has been given the display's graphic.

#include <string>
#include <vector>

#include "COruUStringArray.h"

class COruUString;
class Display;
class GImage;
class IOruMapperSymbol;
class IOruSymbolRenderer;
class IVxlSymbol;

class SymbolParser {
  public:
    IOruMapperSymbol* parse(Display& display, IVxlSymbol* symbol, IOruSymbolRenderer* renderer,
                            int featureType);
    // 1 when `renderer` is null or a simple or value-map renderer.
    static int isNonLabelRenderer(IOruSymbolRenderer* renderer);
    // A JPEG, GIF or PNG picture from `path` (one reference), or null. Only
    // files inside the image directories are read.
    static GImage* loadImage(const COruUString& path);
    // The attribute fields the parsed symbols read (true-type markers).
    COruUStringArray& getColumns() { return m_columns; }

    // The directories symbol pictures may be read from: those of the
    // service being read (ImageDirectoryScope) and those added here for the
    // whole process. A path outside every one of them is refused, so is
    // every path while there are none.
    static void addImageDirectory(const COruUString& directory);
    static void clearImageDirectories();
    static bool isImagePathAllowed(const COruUString& path);
    // The same test; `resolved` receives the file's real path when allowed.
    static bool isImagePathAllowed(const COruUString& path, std::string& resolved);

    // The picture directories of one service, for the time a service
    // definition or a request addressed to it is read on this thread
    // (scopes nest; the innermost one counts).
    class ImageDirectoryScope {
      public:
        explicit ImageDirectoryScope(const std::vector<COruUString>& directories);
        ~ImageDirectoryScope();
        ImageDirectoryScope(const ImageDirectoryScope&) = delete;
        ImageDirectoryScope& operator=(const ImageDirectoryScope&) = delete;
        const std::vector<std::string>& directories() const { return m_dirs; }

      private:
        std::vector<std::string> m_dirs;
        ImageDirectoryScope* m_previous;
    };

  private:
    IOruMapperSymbol* parseSimpleMarkerSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseTrueTypeMarkerSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseRasterMarkerSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseSimpleLineSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseHashLineSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseSimpleFillSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseSimplePolygonSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseRasterFillSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseGradientFillSymbol(Display&, IVxlSymbol*);
    IOruMapperSymbol* parseTextMarkerSymbol(Display&, IVxlSymbol*);
    // Label symbols (SymbolParserLabels.cpp).
    IOruMapperSymbol* parseTextSymbol(Display&, IVxlSymbol*, IOruSymbolRenderer*);
    IOruMapperSymbol* parseShieldSymbol(Display&, IVxlSymbol*, IOruSymbolRenderer*);
    IOruMapperSymbol* parseRasterShieldSymbol(Display&, IVxlSymbol*, IOruSymbolRenderer*);
    IOruMapperSymbol* parseCalloutSymbol(Display&, IVxlSymbol*, IOruSymbolRenderer*);
    IOruMapperSymbol* parseChartSymbol(Display&, IVxlSymbol*, IOruSymbolRenderer*);

    COruUStringArray m_columns;
};

// Helpers shared by the symbol and label-symbol readers.
class CVxlAttrImpl;
class GColor;
GColor symbolColor(CVxlAttrImpl* attr);
// The value of a keyword attribute in a table (case ignored); -1 when the
// text is none of the table's.
int symbolKeyword(CVxlAttrImpl* attr, const char16_t* const* words, const int* values, int n);
// Font styles ("regular" 0 ... "outline" 8) and print modes; -1 for others.
int symbolFontStyle(CVxlAttrImpl* attr);
int symbolPrintMode(CVxlAttrImpl* attr);
// Gives the symbol the display's graphic.
void symbolInit(Display& display, IOruMapperSymbol* symbol);
