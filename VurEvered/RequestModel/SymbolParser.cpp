/*
 * Turns the symbol elements of a request into mapper symbols. parse looks at the element's kind
 * and passes it to one reader; marker, line and fill kinds are refused for renderers that make
 * labels. A reader creates the symbol, binds it to the display's graphic and copies the attributes
 * that are set, so an unset attribute leaves the symbol's own default. Field names that a marker
 * needs per feature collect in m_columns for the renderer to request. Pictures go through
 * loadImage, which reads a file only if its real path lies in a directory registered for the
 * process or for the current thread's scope.
 */
#include "SymbolParser.h"

#include <climits>
#include <cstdlib>
#include <mutex>

#include <unicode/fmtable.h>

#include "CVxlAttrImpl.h"
#include "Display.h"
#include "GIFImage.h"
#include "GIGraphic.h"
#include "GImage.h"
#include "GradientFillSymbol.h"
#include "HashLineSymbol.h"
#include "IOruSymbolRenderer.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "IVxlGradientFillSymbol.h"
#include "IVxlHashLineSymbol.h"
#include "IVxlRasterFillSymbol.h"
#include "IVxlRasterMarkerSymbol.h"
#include "IVxlSimpleFillSymbol.h"
#include "IVxlSimpleLineSymbol.h"
#include "IVxlSimpleMarkerSymbol.h"
#include "IVxlSimplePolygonSymbol.h"
#include "IVxlTrueTypeMarkerSymbol.h"
#include "JPGImage.h"
#include "RasterFillSymbol.h"
#include "RasterMarkerSymbol.h"
#include "SimpleFillSymbol.h"
#include "SimpleLineSymbol.h"
#include "SimpleMarkerSymbol.h"
#include "SimplePolygonSymbol.h"
#include "TextMarkerSymbol.h"
#include "TrueTypeMarkerSymbol.h"
#include "VxlIds.h"
#include "kellispng.h"
#include "kellstreamio.h"
#include "kellutil.h"

GColor symbolColor(CVxlAttrImpl* attr) {
    // The parts start at 0, so the colour is black if getColor writes nothing.
    unsigned char r = 0, g = 0, b = 0;
    attr->getColor(r, g, b);
    return GColor(r, g, b);
}

// Looks a word up in two parallel arrays: words[i] stands for values[i], and both need at least n
// entries. The values used here are all 0 or more, so -1 can only mean that no word matched. The
// same word may have another value in another table: "cross" is 3 for a simple marker but 2 for a
// fill.
int symbolKeyword(CVxlAttrImpl* attr, const char16_t* const* words, const int* values, int n) {
    for (int i = 0; i < n; ++i)
        if (attr->getString().isEqualTo(COruUString(words[i])))
            return values[i];
    return -1;
}

int symbolFontStyle(CVxlAttrImpl* attr) {
    static const char16_t* const words[] = {u"regular",    u"bold",      u"italic",
                                            u"bolditalic", u"underline", u"outline"};
    // The values are not simply the positions: "outline" is at position 5 but gives 8. A new word
    // therefore needs its value at the same place in this array.
    static const int values[] = {0, 1, 2, 3, 4, 8};
    return symbolKeyword(attr, words, values, 6);
}

// Gives -1 for an unknown word, like the font style lookup; the text marker reader then leaves the
// print mode as it was.
int symbolPrintMode(CVxlAttrImpl* attr) {
    static const char16_t* const words[] = {u"none", u"allupper", u"alllower", u"titlecaps"};
    static const int values[] = {0, 1, 2, 3};
    return symbolKeyword(attr, words, values, 4);
}

// The readers call this right after construction and before any setter. The reference on the
// graphic is held just for the length of the call.
void symbolInit(Display& display, IOruMapperSymbol* symbol) {
    TOruRef<GIGraphic> graphic(display.getGraphic());
    symbol->init(graphic.get());
}

namespace {

// Shared by simple lines and polygon boundaries, so a new line type shows up in both. The readers
// pass the table length as a plain 6, which must grow together with the two arrays.
const char16_t* const kLineTypeWords[] = {u"solid",    u"dash",         u"dot",
                                          u"dash_dot", u"dash_dot_dot", u"dash_dot_dot_dot"};
const int kLineTypeValues[] = {0, 1, 2, 3, 4, 5};
const char16_t* const kCapWords[] = {u"butt", u"round", u"square"};
const int kCapValues[] = {0, 1, 2};
const char16_t* const kJoinWords[] = {u"round", u"miter", u"bevel"};
const int kJoinValues[] = {0, 1, 2};
// Shared by simple fills and polygon fills, which both pass a length of 10.
const char16_t* const kFillWords[] = {u"solid",     u"bdiagonal",  u"cross",    u"diagcross",
                                      u"fdiagonal", u"horizontal", u"vertical", u"lightgray",
                                      u"gray",      u"darkgray"};
const int kFillValues[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

void symbolWarn(const char* key, const COruUString* argument = nullptr) {
    if (argument) {
        // The message receives a pointer to this local value, so it must live until printMsg has
        // returned.
        Formattable a(*argument);
        printMsg(2, "kellms", key, &a);
    } else {
        printMsg(2, "kellms", key);
    }
}

// True for an attribute that exists and was given in the request. The readers test this before
// they take a value, which is how an attribute left out differs from one given as 0 or false.
bool symbolSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

// Reads a pair of numbers as whole units. The limits matter because converting a double outside
// the int range is undefined in C++. So (12.9, -3.7) becomes (12, -3), and 1e12 becomes INT_MAX.
void symbolXY(CVxlAttrImpl* a, int& x, int& y) {
    double dx = 0, dy = 0;
    a->getXY(dx, dy);
    auto clampInt = [](double v) {
        // NaN is the one value that differs from itself; it becomes 0 here, since both range tests
        // below would let it through to the conversion.
        if (!(v == v))
            return 0;
        if (v > INT_MAX)
            return INT_MAX;
        if (v < INT_MIN)
            return INT_MIN;
        return int(v); // truncated toward zero
    };
    x = clampInt(dx);
    y = clampInt(dy);
}

// Alpha of a symbol picture's transparency attribute.
uint8_t symbolAlpha(double t) {
    // Written as a negated test so that NaN, like zero and negative values, gives 0.
    if (!(t > 0))
        return 0;
    if (t >= 1)
        return 255;
    // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 gives 127. The tests above keep the
    // product between 0 and 255, so it fits the byte.
    return uint8_t(t * 255);
}

// A static inside a function is built at its first use, so directories can be registered even
// while other static objects are still being set up.
std::mutex& imageDirsMutex() {
    static std::mutex m;
    return m;
}

// The list for the whole process. Each user in this code locks imageDirsMutex before touching it,
// and must hold the lock for as long as it walks the list, because addImageDirectory may move the
// elements.
std::vector<std::string>& imageDirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

} // namespace

namespace {

// The directory's real path ending in '/', or empty when it does not exist.
std::string symbolRealDirectory(const COruUString& directory) {
    if (directory.isEmpty())
        return std::string();
    char resolved[PATH_MAX];
    // realpath follows links, removes "." and ".." and fails for a path that does not exist. A
    // directory must therefore exist when it is registered; one created later is not picked up.
    if (!realpath(directory.toUTF8().c_str(), resolved))
        return std::string();
    std::string dir(resolved);
    // The closing slash lets a plain prefix comparison stop at a whole directory name. The root
    // directory already ends in one and gets no second.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// The innermost open scope of this thread, or null. Being per thread, the directories of one
// request do not apply to requests served by other threads.
thread_local SymbolParser::ImageDirectoryScope* t_imageScope = nullptr;

} // namespace

// Opens a set of picture directories for the current thread until the object is destroyed. Scopes
// nest as a stack through m_previous, so they must end on the thread that made them and in reverse
// order. While an inner scope is open, the path test asks that scope and not the outer one.
SymbolParser::ImageDirectoryScope::ImageDirectoryScope(const std::vector<COruUString>& directories)
    : m_previous(t_imageScope) {
    for (const COruUString& d : directories) {
        // Directories that cannot be resolved are left out without a message.
        std::string dir = symbolRealDirectory(d);
        if (!dir.empty())
            m_dirs.push_back(dir);
    }
    // Set last, when the directory list is complete.
    t_imageScope = this;
}

SymbolParser::ImageDirectoryScope::~ImageDirectoryScope() {
    // Brings back the outer scope, or null when this was the outermost.
    t_imageScope = m_previous;
}

void SymbolParser::addImageDirectory(const COruUString& directory) {
    // Resolved before the lock is taken, so the file system work does not hold up other threads.
    std::string dir = symbolRealDirectory(directory);
    if (dir.empty())
        return;
    std::lock_guard<std::mutex> lock(imageDirsMutex());
    for (const std::string& d : imageDirs())
        if (d == dir)
            return;
    imageDirs().push_back(dir);
}

// Empties the process list; open scopes keep their own directories.
void SymbolParser::clearImageDirectories() {
    std::lock_guard<std::mutex> lock(imageDirsMutex());
    imageDirs().clear();
}

// For callers that need the answer without the resolved path.
bool SymbolParser::isImagePathAllowed(const COruUString& path) {
    std::string resolved;
    return isImagePathAllowed(path, resolved);
}

// Resolves the path first and then compares, so links and ".." are followed before the test and
// not after it. A file that does not exist is refused, because realpath fails for it. resolvedOut
// is written only when the answer is true, and it is the path to open.
bool SymbolParser::isImagePathAllowed(const COruUString& path, std::string& resolvedOut) {
    char resolved[PATH_MAX];
    if (path.isEmpty() || !realpath(path.toUTF8().c_str(), resolved))
        return false;
    const std::string file(resolved);
    auto inside = [&file](const std::string& d) {
        // The directory ends in a slash: with "/data/img/" the file "/data/img/a.png" matches,
        // while "/data/img2/a.png" differs at the tenth character. The size test demands at least
        // one character after the slash.
        return file.size() > d.size() && file.compare(0, d.size(), d) == 0;
    };
    bool allowed = false;
    // No lock is needed here, since the scope belongs to this thread.
    if (t_imageScope)
        for (const std::string& d : t_imageScope->directories())
            allowed = allowed || inside(d);
    if (!allowed) {
        // The shared list is consulted, and its lock taken, only when the scope did not already
        // allow the file.
        std::lock_guard<std::mutex> lock(imageDirsMutex());
        for (const std::string& d : imageDirs())
            allowed = allowed || inside(d);
    }
    if (allowed)
        resolvedOut = file;
    return allowed;
}

// Gives the picture with a reference for the caller, or null when the path is refused, the kind is
// not known or the reading fails. The name is tested for JPG, then GIF, then PNG, in all lower or
// all upper case; ".Jpg" matches none of them and gives null.
GImage* SymbolParser::loadImage(const COruUString& path) {
    // The path names a file of the server: only the service's directories
    // may be read, whatever the request says. The file read is the one
    // the test found (its real path), the kind comes from the text given.
    std::string realPath;
    if (!isImagePathAllowed(path, realPath))
        return nullptr;
    COruUString real;
    real.setUTF8String(realPath.c_str());
    auto contains = [&path](const char16_t* text) { return path.indexOf(text) >= 0; };
    if (contains(u".jpg") || contains(u".JPG")) {
        JPGImage reader(real);
        return reader.GetImage();
    }
    if (contains(u".gif") || contains(u".GIF")) {
        GIFImage reader(real);
        GImage* image = reader.GetImage();
        if (image && reader.hasTransparency()) {
            uint8_t r = 0, g = 0, b = 0;
            // A GIF marks transparency by palette index, while the image call works by colour, so
            // the index is first turned into its colour. If the index has no colour, the picture
            // stays as it was read.
            if (reader.getColor(reader.getTransparentIndex(), r, g, b))
                image->setTransparencyForColor(0, r, g, b);
        }
        return image;
    }
    if (contains(u".png") || contains(u".PNG")) {
        OruFile* file = veloru_fopen(realPath.c_str(), "rb");
        if (!file)
            return nullptr;
        int width = 0, height = 0;
        TOruRef<GImage> image;
        // The size must be known and positive before the image is created, as it decides how much
        // memory the rows below need.
        if (retrievePNGinfo(file, &width, &height, nullptr, nullptr) && width > 0 && height > 0) {
            image.reset(new GImage(width, height));
            unsigned char* pixels = nullptr;
            if (image && image->getImage() && retrievePNGdata(file, &pixels, 0, 0, width, height) &&
                pixels) {
                // Copied row by row because a row of the image may take more bytes than the packed
                // row of the decoder. With a width of 3 the source rows start at 0, 12 and 24,
                // while the target rows start at multiples of getBytesPerRow.
                for (int row = 0; row < height; ++row)
                    std::memcpy(image->getImage() + size_t(row) * image->getBytesPerRow(),
                                pixels + size_t(row) * width * 4, size_t(width) * 4);
            } else {
                // Drops the image created above, so the caller gets null and not a picture with
                // unset pixels.
                image.reset();
            }
            // Freed after success and failure alike, since a failed read may still have left a
            // buffer.
            if (pixels)
                oruDelete(pixels);
        }
        veloru_fclose(file);
        return image.take();
    }
    return nullptr;
}

// Answers 1 for simple and value-map renderers and also for null, so a symbol parsed without any
// renderer may be of any drawing kind. Every other renderer gets 0.
int SymbolParser::isNonLabelRenderer(IOruSymbolRenderer* renderer) {
    if (!renderer)
        return 1;
    return oruAnswers(renderer, ORU_IID_SIMPLERENDERER) ||
                   oruAnswers(renderer, ORU_IID_VALUEMAPRENDERER)
               ? 1
               : 0;
}

// The kinds in the first switch are read for any renderer. The others are drawing symbols and need
// a renderer that passes isNonLabelRenderer. The result carries the creation reference, which the
// caller must release; null means an absent, unknown, refused or unreadable symbol.
IOruMapperSymbol* SymbolParser::parse(Display& display, IVxlSymbol* symbol,
                                      IOruSymbolRenderer* renderer, int) {
    if (!symbol)
        return nullptr;
    const int type = symbol->getSymbolType();
    switch (type) {
    case VXL_IID_CALLOUTMARKERSYMBOL:
        return parseCalloutSymbol(display, symbol, renderer);
    case VXL_IID_RASTERSHIELDSYMBOL:
        return parseRasterShieldSymbol(display, symbol, renderer);
    case VXL_IID_TEXTSYMBOL:
        return parseTextSymbol(display, symbol, renderer);
    case VXL_IID_SHIELDSYMBOL:
        return parseShieldSymbol(display, symbol, renderer);
    case VXL_IID_CHARTSYMBOL:
        return parseChartSymbol(display, symbol, renderer);
    default:
        break;
    }
    // The reader is chosen before the renderer is tested, so an unknown kind is reported whatever
    // the renderer is.
    IOruMapperSymbol* (SymbolParser::*reader)(Display&, IVxlSymbol*) = nullptr;
    switch (type) {
    case VXL_IID_SIMPLEMARKERSYMBOL:
        reader = &SymbolParser::parseSimpleMarkerSymbol;
        break;
    case VXL_IID_TRUETYPEMARKERSYMBOL:
        reader = &SymbolParser::parseTrueTypeMarkerSymbol;
        break;
    case VXL_IID_RASTERMARKERSYMBOL:
        reader = &SymbolParser::parseRasterMarkerSymbol;
        break;
    case VXL_IID_SIMPLELINESYMBOL:
        reader = &SymbolParser::parseSimpleLineSymbol;
        break;
    case VXL_IID_HASHLINESYMBOL:
        reader = &SymbolParser::parseHashLineSymbol;
        break;
    case VXL_IID_SIMPLEFILLSYMBOL:
        reader = &SymbolParser::parseSimpleFillSymbol;
        break;
    case VXL_IID_SIMPLEPOLYGONSYMBOL:
        reader = &SymbolParser::parseSimplePolygonSymbol;
        break;
    case VXL_IID_RASTERFILLSYMBOL:
        reader = &SymbolParser::parseRasterFillSymbol;
        break;
    case VXL_IID_GRADIENTFILLSYMBOL:
        reader = &SymbolParser::parseGradientFillSymbol;
        break;
    case VXL_IID_ACETATETEXTMARKERSYMBOL:
        reader = &SymbolParser::parseTextMarkerSymbol;
        break;
    default:
        printMsg(2, "kellms", "msgMS_W_UNKNOWNSYMBOL");
        return nullptr;
    }
    // Refused without a message here: a simple label renderer with a marker symbol gets null, and
    // its own parse then prints the error and returns 0.
    if (!isNonLabelRenderer(renderer))
        return nullptr;
    return (this->*reader)(display, symbol);
}

// Shows the pattern of the readers below: query the element for its own interface, create and bind
// the symbol, then copy what is set. The type query comes before the creation, so an early return
// has nothing to release.
IOruMapperSymbol* SymbolParser::parseSimpleMarkerSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlSimpleMarkerSymbol> e =
        oruQuery<IVxlSimpleMarkerSymbol>(element, VXL_IID_SIMPLEMARKERSYMBOL);
    if (!e)
        return nullptr;
    SimpleMarkerSymbol* s = new SimpleMarkerSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getColor()))
        s->setColor(symbolColor(e->getColor()));
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getType())) {
        static const char16_t* const words[] = {u"circle", u"square", u"triangle", u"cross",
                                                u"star"};
        static const int values[] = {0, 1, 2, 3, 4};
        const int t = symbolKeyword(e->getType(), words, values, 5);
        // An unknown word gives a warning but not a failure; the symbol keeps its default type and
        // the remaining attributes are still read.
        if (t >= 0)
            s->setType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESMSYMBOL");
    }
    if (symbolSet(e->getWidth()))
        s->setSize(e->getWidth()->getInt());
    // The attribute holds just a colour, and its presence is what turns the shadow on.
    if (symbolSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getOutline())) {
        // As with the shadow, giving an outline colour also switches the outline on.
        s->setOutline(true);
        s->setOutlineColor(symbolColor(e->getOutline()));
    }
    if (symbolSet(e->getUseCentroid()))
        s->setUseCentroid(e->getUseCentroid()->getBool() ? 1 : 0);
    return s;
}

// Reads a marker drawn as a font character. Its angle and its character can each be a constant or
// come from a field of the feature; a field name is also put in m_columns, because the renderer
// has to ask for that column or the value would not be in the row.
IOruMapperSymbol* SymbolParser::parseTrueTypeMarkerSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlTrueTypeMarkerSymbol> e =
        oruQuery<IVxlTrueTypeMarkerSymbol>(element, VXL_IID_TRUETYPEMARKERSYMBOL);
    if (!e)
        return nullptr;
    TrueTypeMarkerSymbol* s = new TrueTypeMarkerSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (symbolSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (symbolSet(e->getOutline())) {
        // The outline attribute is stored as the background switch and colour of the symbol.
        s->setBackground(true);
        s->setBackColor(symbolColor(e->getOutline()));
    }
    if (symbolSet(e->getGlowing())) {
        s->setGlowing(true);
        s->setGlowColor(symbolColor(e->getGlowing()));
    }
    if (symbolSet(e->getFontStyle())) {
        const int style = symbolFontStyle(e->getFontStyle());
        // An unknown style word leaves the default without a warning, unlike the type words of the
        // other symbols.
        if (style >= 0)
            s->setStyle(style);
    }
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getShadow())) {
        s->set3D(true);
        s->set3DColor(symbolColor(e->getShadow()), true);
    }
    if (symbolSet(e->getFontSize()))
        s->setSize(e->getFontSize()->getInt());
    if (symbolSet(e->getRotateMethod())) {
        const COruUString& m = e->getRotateMethod()->getString();
        // Every text other than the two words tested gives 1, an empty or misspelt one included,
        // and no warning is printed.
        s->setRotateMethod(m.isEqualTo(COruUString(u"ARITHMETIC"))       ? 0
                           : m.isEqualTo(COruUString(u"MOD_ARITHMETIC")) ? 2
                                                                         : 1);
    }
    // A constant angle wins over a field. If both are given, the field is ignored and its column
    // is not requested.
    if (symbolSet(e->getAngle())) {
        s->setAngle(e->getAngle()->getDouble());
    } else if (symbolSet(e->getAngleField())) {
        s->setAngleField(e->getAngleField()->getString());
        m_columns.add(e->getAngleField()->getString());
    }
    // The same rule as for the angle: a constant character wins, and the field adds its column
    // only when it is used.
    if (symbolSet(e->getCharacter())) {
        s->setCharacter(e->getCharacter()->getInt());
    } else if (symbolSet(e->getCharacterField())) {
        s->setCharacterField(e->getCharacterField()->getString());
        m_columns.add(e->getCharacterField()->getString());
    }
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getUseCentroid()))
        s->setUseCentroid(e->getUseCentroid()->getBool() ? 1 : 0);
    if (symbolSet(e->getHotSpot())) {
        int x = 0, y = 0;
        // The hot spot is stored in whole units, so 7.8 becomes 7.
        symbolXY(e->getHotSpot(), x, y);
        s->setHotSpot(x, y);
    }
    return s;
}

// Reads a marker drawn from a picture file. The picture is required: without the attribute, or
// when loadImage gives null, a warning is printed and no symbol results. Both tests come before
// the symbol is created, so the early returns leave nothing behind.
IOruMapperSymbol* SymbolParser::parseRasterMarkerSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlRasterMarkerSymbol> e =
        oruQuery<IVxlRasterMarkerSymbol>(element, VXL_IID_RASTERMARKERSYMBOL);
    if (!e)
        return nullptr;
    if (!symbolSet(e->getImage())) {
        symbolWarn("msgMS_W_RMSYMBOLNOIMAGEATTRIBUTE");
        return nullptr;
    }
    TOruRef<GImage> image(loadImage(e->getImage()->getString()));
    if (!image) {
        // The message names the path as the request wrote it, not the resolved one.
        symbolWarn("msgMS_W_CANNOTOPENRMSYMBOLIMAGE", &e->getImage()->getString());
        return nullptr;
    }
    RasterMarkerSymbol* s = new RasterMarkerSymbol();
    symbolInit(display, s);
    s->setImage(image.get());
    // Here the value goes to the picture as an alpha byte, where the other kinds pass the fraction
    // to the symbol: 0.25 becomes 63.
    if (symbolSet(e->getTransparency()))
        image->setTransparencyForVisible(symbolAlpha(e->getTransparency()->getDouble()));
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getShadow())) {
        s->set3D(true);
        s->set3DColor(symbolColor(e->getShadow()), true);
    }
    if (symbolSet(e->getSize())) {
        int x = 0, y = 0;
        // Width and height are cut to whole numbers, so a side below 1 becomes 0.
        symbolXY(e->getSize(), x, y);
        s->setSize(x, y);
    }
    if (symbolSet(e->getHotSpot())) {
        int x = 0, y = 0;
        symbolXY(e->getHotSpot(), x, y);
        s->setHotSpot(x, y);
    }
    if (symbolSet(e->getUseCentroid()))
        s->setUseCentroid(e->getUseCentroid()->getBool() ? 1 : 0);
    return s;
}

IOruMapperSymbol* SymbolParser::parseSimpleLineSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlSimpleLineSymbol> e =
        oruQuery<IVxlSimpleLineSymbol>(element, VXL_IID_SIMPLELINESYMBOL);
    if (!e)
        return nullptr;
    SimpleLineSymbol* s = new SimpleLineSymbol();
    symbolInit(display, s);
    // Starts as "solid", value 0 of the line table, so a line with a missing or unknown type is
    // still drawn solid.
    s->setType(0);
    if (symbolSet(e->getWidth()))
        s->setWidth(e->getWidth()->getInt());
    if (symbolSet(e->getColor()))
        s->setColor(symbolColor(e->getColor()));
    if (symbolSet(e->getType())) {
        const int t = symbolKeyword(e->getType(), kLineTypeWords, kLineTypeValues, 6);
        if (t >= 0)
            s->setType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESLSYMBOL");
    }
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getCapType())) {
        // Type, cap and join are looked up separately, each with its own warning; one bad word
        // does not affect the other two.
        const int t = symbolKeyword(e->getCapType(), kCapWords, kCapValues, 3);
        if (t >= 0)
            s->setCapType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESLSYMBOLCAP");
    }
    if (symbolSet(e->getJoinType())) {
        const int t = symbolKeyword(e->getJoinType(), kJoinWords, kJoinValues, 3);
        if (t >= 0)
            s->setJoinType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESLSYMBOLJOINT");
    }
    return s;
}

// Reads a line with cross ticks. The element has a single colour, and its type decides whether
// that is the foreground or the background colour of the symbol.
IOruMapperSymbol* SymbolParser::parseHashLineSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlHashLineSymbol> e = oruQuery<IVxlHashLineSymbol>(element, VXL_IID_HASHLINESYMBOL);
    if (!e)
        return nullptr;
    HashLineSymbol* s = new HashLineSymbol();
    symbolInit(display, s);
    // Type 1 is the foreground kind, which also applies when the request gives no type.
    s->setType(1);
    bool foreground = true;
    if (symbolSet(e->getType())) {
        const COruUString& t = e->getType()->getString();
        foreground = t.isEmpty() || t.isEqualTo(COruUString(u"foreground"));
        if (t.isEqualTo(COruUString(u"background")))
            s->setType(0);
        else if (t.isEqualTo(COruUString(u"foreground")))
            s->setType(1);
        else
            symbolWarn("msgMS_W_CANNOTPARSEHLSYMBOL");
    }
    // Has to follow the type, as the foreground flag found there selects the setter.
    if (symbolSet(e->getColor())) {
        if (foreground)
            s->setForeColor(symbolColor(e->getColor()));
        else
            s->setBackColor(symbolColor(e->getColor()));
    }
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getInterval()))
        s->setInterval(e->getInterval()->getInt());
    if (symbolSet(e->getWidth()))
        s->setWidth(e->getWidth()->getInt());
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getLineThickness()))
        s->setLineThickness(e->getLineThickness()->getInt());
    if (symbolSet(e->getTickThickness()))
        s->setTickThickness(e->getTickThickness()->getInt());
    return s;
}

IOruMapperSymbol* SymbolParser::parseSimpleFillSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlSimpleFillSymbol> e =
        oruQuery<IVxlSimpleFillSymbol>(element, VXL_IID_SIMPLEFILLSYMBOL);
    if (!e)
        return nullptr;
    SimpleFillSymbol* s = new SimpleFillSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getColor()))
        s->setColor(symbolColor(e->getColor()));
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getInterval()))
        s->setInterval(e->getInterval()->getInt());
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getType())) {
        // The type words are the ones polygon fills use: "lightgray" gives 7. An unknown word
        // warns and keeps the default fill.
        const int t = symbolKeyword(e->getType(), kFillWords, kFillValues, 10);
        if (t >= 0)
            s->setType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESFSYMBOL");
    }
    return s;
}

// Reads a fill and its boundary into one symbol. The two parts have separate colours, types and
// transparencies, and use the same word tables as simple fills and simple lines, so a word means
// the same in both places.
IOruMapperSymbol* SymbolParser::parseSimplePolygonSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlSimplePolygonSymbol> e =
        oruQuery<IVxlSimplePolygonSymbol>(element, VXL_IID_SIMPLEPOLYGONSYMBOL);
    if (!e)
        return nullptr;
    SimplePolygonSymbol* s = new SimplePolygonSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getFillColor()))
        s->setFillColor(symbolColor(e->getFillColor()));
    if (symbolSet(e->getFillType())) {
        const int t = symbolKeyword(e->getFillType(), kFillWords, kFillValues, 10);
        if (t >= 0)
            s->setFillType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESPSYMBOLFILL");
    }
    if (symbolSet(e->getFillInterval()))
        s->setFillInterval(e->getFillInterval()->getInt());
    // The second argument tells which transparency is set: 1 for the fill, 2 for the boundary and
    // 3 for the general attribute of the element.
    if (symbolSet(e->getFillTransparency()))
        s->setTransparency(e->getFillTransparency()->getDouble(), 1);
    if (symbolSet(e->getBoundaryWidth()))
        s->setBoundaryWidth(e->getBoundaryWidth()->getInt());
    if (symbolSet(e->getBoundaryColor()))
        s->setBoundaryColor(symbolColor(e->getBoundaryColor()));
    if (symbolSet(e->getBoundaryType())) {
        const int t = symbolKeyword(e->getBoundaryType(), kLineTypeWords, kLineTypeValues, 6);
        if (t >= 0)
            s->setBoundaryType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESPSYMBOLBNDRY");
    }
    if (symbolSet(e->getBoundaryCapType())) {
        const int t = symbolKeyword(e->getBoundaryCapType(), kCapWords, kCapValues, 3);
        if (t >= 0)
            s->setBoundaryCapType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESPSYMBOLBNDRYCAP");
    }
    if (symbolSet(e->getBoundaryJoinType())) {
        const int t = symbolKeyword(e->getBoundaryJoinType(), kJoinWords, kJoinValues, 3);
        if (t >= 0)
            s->setBoundaryJoinType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSESPSYMBOLBNDRYJOINT");
    }
    if (symbolSet(e->getBoundaryTransparency()))
        s->setTransparency(e->getBoundaryTransparency()->getDouble(), 2);
    // Comes after the values for the fill and the boundary; keep this order, so that the general
    // value remains the last one the symbol receives.
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble(), 3);
    // The switch is independent of the boundary attributes above: they are stored even when the
    // boundary is turned off.
    if (symbolSet(e->getBoundary()))
        s->setWithBoundary(e->getBoundary()->getBool() != 0);
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    return s;
}

IOruMapperSymbol* SymbolParser::parseGradientFillSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlGradientFillSymbol> e =
        oruQuery<IVxlGradientFillSymbol>(element, VXL_IID_GRADIENTFILLSYMBOL);
    if (!e)
        return nullptr;
    GradientFillSymbol* s = new GradientFillSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getStartColor()))
        s->setStartColor(symbolColor(e->getStartColor()));
    if (symbolSet(e->getFinishColor()))
        s->setFinishColor(symbolColor(e->getFinishColor()));
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getType())) {
        // This kind has its own table: "horizontal" is 2 here but 5 in the fill table, so the two
        // must not be exchanged.
        static const char16_t* const words[] = {u"bdiagonal", u"fdiagonal", u"horizontal",
                                                u"vertical"};
        static const int values[] = {0, 1, 2, 3};
        const int t = symbolKeyword(e->getType(), words, values, 4);
        if (t >= 0)
            s->setType(t);
        else
            symbolWarn("msgMS_W_CANNOTPARSEGFSYMBOL");
    }
    return s;
}

// Follows the raster marker: the picture is required and is loaded before the symbol is created,
// and the transparency goes to the picture as an alpha byte. There is no size or hot spot to read.
IOruMapperSymbol* SymbolParser::parseRasterFillSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlRasterFillSymbol> e =
        oruQuery<IVxlRasterFillSymbol>(element, VXL_IID_RASTERFILLSYMBOL);
    if (!e)
        return nullptr;
    if (!symbolSet(e->getImage())) {
        symbolWarn("msgMS_W_RFSYMBOLNOIMAGEATTRIBUTE");
        return nullptr;
    }
    TOruRef<GImage> image(loadImage(e->getImage()->getString()));
    if (!image) {
        symbolWarn("msgMS_W_CANNOTOPENRFSYMBOLIMAGE", &e->getImage()->getString());
        return nullptr;
    }
    RasterFillSymbol* s = new RasterFillSymbol();
    symbolInit(display, s);
    s->setImage(image.get());
    if (symbolSet(e->getTransparency()))
        image->setTransparencyForVisible(symbolAlpha(e->getTransparency()->getDouble()));
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    return s;
}

// Reads a text marker. It has no attributes taken from fields, so it adds nothing to m_columns.
// Unknown words for style, print mode and alignment are passed over without a warning, and the
// symbol keeps its defaults.
IOruMapperSymbol* SymbolParser::parseTextMarkerSymbol(Display& display, IVxlSymbol* element) {
    TOruRef<IVxlAcetateTextMarkerSymbol> e =
        oruQuery<IVxlAcetateTextMarkerSymbol>(element, VXL_IID_ACETATETEXTMARKERSYMBOL);
    if (!e)
        return nullptr;
    TextMarkerSymbol* s = new TextMarkerSymbol();
    symbolInit(display, s);
    if (symbolSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (symbolSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (symbolSet(e->getFontStyle())) {
        const int style = symbolFontStyle(e->getFontStyle());
        if (style >= 0)
            s->setStyle(style);
    }
    if (symbolSet(e->getBlockout())) {
        // Blockout, outline, glow and shadow are each given as a colour alone, so each block sets
        // a switch together with the colour; setting just the colour would leave the effect's
        // switch at its default.
        s->setBlockout(true);
        s->setBlockoutColor(symbolColor(e->getBlockout()));
    }
    if (symbolSet(e->getOutline())) {
        s->setBackground(true);
        s->setBackColor(symbolColor(e->getOutline()));
    }
    if (symbolSet(e->getGlowing())) {
        s->setGlowing(true);
        s->setGlowColor(symbolColor(e->getGlowing()));
    }
    if (symbolSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (symbolSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (symbolSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (symbolSet(e->getInterval()))
        s->setInterval(e->getInterval()->getInt());
    if (symbolSet(e->getFontSize()))
        s->setSize(e->getFontSize()->getInt());
    if (symbolSet(e->getOverlap()))
        s->setOverlap(e->getOverlap()->getBool() != 0);
    if (symbolSet(e->getPrintMode())) {
        const int m = symbolPrintMode(e->getPrintMode());
        if (m >= 0)
            s->setPrintMode(m);
    }
    if (symbolSet(e->getHAlignment())) {
        // Each direction has its own words; "center" is 1 in both, but "left" is no vertical word
        // and would leave that alignment unchanged.
        static const char16_t* const words[] = {u"left", u"center", u"right"};
        static const int values[] = {0, 1, 2};
        const int a = symbolKeyword(e->getHAlignment(), words, values, 3);
        if (a >= 0)
            s->setHAlignment(a);
    }
    if (symbolSet(e->getVAlignment())) {
        static const char16_t* const words[] = {u"top", u"center", u"bottom"};
        static const int values[] = {0, 1, 2};
        const int a = symbolKeyword(e->getVAlignment(), words, values, 3);
        if (a >= 0)
            s->setVAlignment(a);
    }
    if (symbolSet(e->getAngle()))
        s->setAngle(e->getAngle()->getDouble());
    return s;
}
