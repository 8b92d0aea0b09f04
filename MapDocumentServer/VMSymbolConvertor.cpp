// The request's symbols as engine symbols of their kind: markers, lines,
// hash lines, fills with their patterns, pictures, gradients and texts.

#include <algorithm>
#include <cmath>

#include "CVxlAttrImpl.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "IVxlGradientFillSymbol.h"
#include "IVxlHashLineSymbol.h"
#include "IVxlRasterFillSymbol.h"
#include "IVxlRasterMarkerSymbol.h"
#include "IVxlSimpleLineSymbol.h"
#include "IVxlSimpleMarkerSymbol.h"
#include "IVxlSimplePolygonSymbol.h"
#include "IVxlSymbol.h"
#include "IVxlTrueTypeMarkerSymbol.h"
#include "OruObjectImpl.h"
#include "VMConvert.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// Source name handed to logNullPointer. The number beside it, passed through make or given
// directly, tells the log entries apart, so a new creation needs a number of its own.
const char* const kSymbolFile = "./Src/VMSymbolConvertor";

// An attribute may be a null pointer or an object without a value, and both count as absent. The
// converters rely on this test before they read a value, and use their default when it fails.
bool isSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

// An absent attribute matches no word, so a chain of these tests falls through to its default
// without a separate null check.
bool is(CVxlAttrImpl* a, const char16_t* word) {
    return isSet(a) && a->getString().isEqualTo(COruUString(word));
}

// The symbol's ISymbol (null when it has none); the local reference goes.
template <class T> ISymbol* asSymbol(CComPtr<T>& object) {
    // QueryInterface adds a reference for the result, so the symbol outlives the smart pointer it
    // came from and the caller has to release it. A null object or a refused interface gives null.
    ISymbol* symbol = nullptr;
    if (object)
        object->QueryInterface(IID_ISymbol, reinterpret_cast<void**>(&symbol));
    return symbol;
}

// Attach takes over the reference from createObject without adding another; plain assignment would
// leave one too many. A failed creation is logged here but still returned as an empty pointer, so
// callers have to test it before use.
template <class T> CComPtr<T> make(REFCLSID clsid, REFIID iid, int line) {
    CComPtr<T> out;
    out.Attach(createObject<T>(clsid, iid));
    if (!out)
        logNullPointer(kSymbolFile, line);
    return out;
}

// Gives a second interface of the same COM object, with its own reference. Values set through
// either pointer land on the one object. The result is empty for a null object or an unsupported
// interface.
template <class T, class U> CComPtr<T> as(U* object, REFIID iid) {
    CComPtr<T> out;
    if (object)
        object->QueryInterface(iid, reinterpret_cast<void**>(&out));
    return out;
}

// Reports a word of the request that is not known. It does not stop the conversion: the caller
// goes on with the default it has already chosen.
void warn(const char* key) {
    printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, key);
}

} // namespace

// Picks the converter by the symbol's own type number. The caller owns the returned symbol and
// must accept null. The converters first set transparency to 1.0 and then overwrite it if they
// read one from the request; for a null symbol or an unknown type it keeps the value the caller
// passed in.
ISymbol* VMSymbolConvertor::convertSymbol(IVxlSymbol* symbol, double& transparency) {
    if (!symbol)
        return nullptr;
    int type = symbol->getSymbolType();
    // The typed reference stays in scope until the converter has returned, because o is just a
    // bare pointer taken from it. If the object is not of the expected class, dynamic_cast gives
    // null and the converter answers null.
    TOruRef<IOruObject> typed(symbol->queryInterface(type));
    IOruObject* o = typed.get();
    switch (type) {
    case VXL_IID_SIMPLEMARKERSYMBOL:
        return convertSimpleMarkerSymbol(dynamic_cast<IVxlSimpleMarkerSymbol*>(o), transparency);
    case VXL_IID_TRUETYPEMARKERSYMBOL:
        return convertTrueTypeMarkerSymbol(dynamic_cast<IVxlTrueTypeMarkerSymbol*>(o),
                                           transparency);
    case VXL_IID_RASTERMARKERSYMBOL:
        return convertRasterMarkerSymbol(dynamic_cast<IVxlRasterMarkerSymbol*>(o), transparency);
    case VXL_IID_SIMPLELINESYMBOL:
        return convertSimpleLineSymbol(dynamic_cast<IVxlSimpleLineSymbol*>(o), transparency);
    case VXL_IID_HASHLINESYMBOL:
        return convertHashLineSymbol(dynamic_cast<IVxlHashLineSymbol*>(o), transparency);
    case VXL_IID_SIMPLEPOLYGONSYMBOL:
        return convertSimplePolygonSymbol(dynamic_cast<IVxlSimplePolygonSymbol*>(o), transparency);
    case VXL_IID_RASTERFILLSYMBOL:
        return convertRasterFillSymbol(dynamic_cast<IVxlRasterFillSymbol*>(o), transparency);
    case VXL_IID_GRADIENTFILLSYMBOL:
        return convertGradientFillSymbol(dynamic_cast<IVxlGradientFillSymbol*>(o), transparency);
    case VXL_IID_ACETATETEXTMARKERSYMBOL:
        return convertTextSymbol(dynamic_cast<IVxlAcetateTextMarkerSymbol*>(o), transparency);
    default:
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgUNKNSYMBOL");
        return nullptr;
    }
}

// Works with two pointers. The style and outline go to simple, while colour and size go to marker,
// which is first the same object and is switched to a character marker for a triangle or star.
// What marker points to at the end is returned.
ISymbol* VMSymbolConvertor::convertSimpleMarkerSymbol(IVxlSimpleMarkerSymbol* s,
                                                      double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto simple = make<ISimpleMarkerSymbol>(CLSID_SimpleMarkerSymbol, IID_ISimpleMarkerSymbol, 60);
    CComPtr<IMarkerSymbol> marker = as<IMarkerSymbol>(simple.get(), IID_IMarkerSymbol);
    // Style 0 stays for an unset type and for a word not tested below; no warning is logged for
    // it.
    long style = 0;
    if (is(s->getType(), u"square"))
        style = 1;
    else if (is(s->getType(), u"cross"))
        style = 2;
    else if (is(s->getType(), u"triangle") || is(s->getType(), u"star")) {
        auto character = make<ICharacterMarkerSymbol>(CLSID_CharacterMarkerSymbol,
                                                      IID_ICharacterMarkerSymbol, 70);
        // If the character marker cannot be created, marker still points to the simple symbol with
        // style 0, so the request gets a symbol all the same.
        if (character) {
            // A triangle takes character 35 and a star 94. No font is set here, so both indexes
            // depend on the font a new character marker starts with.
            vmOk(character->put_CharacterIndex(is(s->getType(), u"triangle") ? 35 : 94));
            marker = as<IMarkerSymbol>(character.get(), IID_IMarkerSymbol);
        }
    }
    if (simple)
        vmOk(simple->put_Style(style));
    CComPtr<IColor> color;
    color.Attach(createColor(s->getColor(), s->getTransparency(), 0, 0, 0, 1.0));
    if (marker)
        vmOk(marker->putref_Color(color));
    // Has to come before the outline, whose colour is built from this number; read later, the
    // outline would get 1.0 whatever the request says.
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    if (isSet(s->getOutline()) && simple) {
        unsigned char r, g, b;
        s->getOutline()->getColor(r, g, b);
        CComPtr<IRgbColor> outline;
        outline.Attach(createRGBColor(r, g, b, transparency));
        vmOk(simple->put_Outline(VARIANT_TRUE));
        vmOk(simple->putref_OutlineColor(outline));
    }
    int width = isSet(s->getWidth()) ? s->getWidth()->getInt() : 3;
    if (marker)
        vmOk(marker->put_Size(doScale(width)));
    return asSymbol(marker);
}

// Turns one character of a font into a marker. The character is the one required attribute; font,
// style, size, colour and angle may be left out.
ISymbol* VMSymbolConvertor::convertTrueTypeMarkerSymbol(IVxlTrueTypeMarkerSymbol* s,
                                                        double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto marker =
        make<ICharacterMarkerSymbol>(CLSID_CharacterMarkerSymbol, IID_ICharacterMarkerSymbol, 110);
    // There is no sensible default character, so the request's symbol is refused with an error in
    // the log. The marker created above is released by its smart pointer.
    if (!isSet(s->getCharacter())) {
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgTTMSNOCHARSET");
        return nullptr;
    }
    if (!marker)
        return nullptr;
    // Both pointers are the same object: index and font are set through marker, colour, size and
    // angle through m. Returning marker therefore carries all of them.
    CComPtr<IMarkerSymbol> m = as<IMarkerSymbol>(marker.get(), IID_IMarkerSymbol);
    vmOk(marker->put_CharacterIndex(s->getCharacter()->getInt()));
    CComPtr<IFontDisp> font;
    // The size attribute is passed as null, so the font is made at the scaled default of 12. The
    // size from the request is applied further down with put_Size.
    font.Attach(createFontDisp(s->getFont(), s->getFontStyle(), nullptr, 12, true));
    if (font)
        vmOk(marker->putref_Font(font));
    CComPtr<IColor> color;
    color.Attach(createColor(s->getFontColor(), s->getTransparency(), 0, 0, 0, 1.0));
    vmOk(m->putref_Color(color));
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    vmOk(m->put_Size(doScale(isSet(s->getFontSize()) ? s->getFontSize()->getDouble() : 12)));
    if (isSet(s->getAngle()))
        vmOk(m->put_Angle(s->getAngle()->getDouble()));
    return asSymbol(marker);
}

// Builds a marker from an image file. Without a loadable picture the result is null, and
// pictureOfImage has already set the error text.
ISymbol* VMSymbolConvertor::convertRasterMarkerSymbol(IVxlRasterMarkerSymbol* s,
                                                      double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto marker =
        make<IPictureMarkerSymbol>(CLSID_PictureMarkerSymbol, IID_IPictureMarkerSymbol, 150);
    CComPtr<IPictureDisp> picture;
    picture.Attach(pictureOfImage(s->getImage()));
    if (!picture || !marker)
        return nullptr;
    vmOk(marker->putref_Picture(picture));
    // The size of the request; without one (or with a side not above 0)
    // the marker is the engine's default square.
    int w = 0, h = 0;
    // Both sides must be above 0 to be taken, and the cast cuts off fractions. A size of 0.5 by 20
    // passes this test but becomes 0 by 20, which the check below turns into 12 by 12.
    if (isSet(s->getSize())) {
        double x = 0, y = 0;
        s->getSize()->getXY(x, y);
        if (x > 0 && y > 0)
            w = int(x), h = int(y);
    }
    if (w <= 0 || h <= 0)
        w = h = 12;
    CComPtr<IMarkerSymbol> m = as<IMarkerSymbol>(marker.get(), IID_IMarkerSymbol);
    // The marker has a single size, so the longer side is used: 16 by 24 gives doScale(24).
    vmOk(m->put_Size(doScale(std::max(w, h))));
    if (isSet(s->getHotSpot())) {
        double hx = 0, hy = 0;
        s->getHotSpot()->getXY(hx, hy);
        // The offset is the distance from the hot spot to the middle of the image. For 16 by 24, a
        // hot spot at 8,12 gives 0,0 and one at 0,0 gives 8,12. It uses the sides settled above,
        // including the 12 by 12 default.
        vmOk(m->put_XOffset(w * 0.5 - hx));
        vmOk(m->put_YOffset(h * 0.5 - hy));
    }
    return asSymbol(marker);
}

ISymbol* VMSymbolConvertor::convertSimpleLineSymbol(IVxlSimpleLineSymbol* s, double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    CComPtr<ILineSymbol> line;
    // Attach takes the reference createLineSymbol hands out; asSymbol then adds the one that goes
    // to the caller.
    line.Attach(createLineSymbol(s->getColor(), s->getTransparency(), s->getWidth(), s->getType(),
                                 s->getCapType(), s->getJoinType()));
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    return asSymbol(line);
}

// Shared by line symbols and polygon boundaries. Attributes may be null or unset. The caller gets
// an owned reference and must expect null if the line cannot be created.
ILineSymbol* VMSymbolConvertor::createLineSymbol(CVxlAttrImpl* colorAttr, CVxlAttrImpl* alpha,
                                                 CVxlAttrImpl* width, CVxlAttrImpl* type,
                                                 CVxlAttrImpl* captype, CVxlAttrImpl* jointype) {
    auto line = make<ICartographicLineSymbol>(CLSID_CartographicLineSymbol,
                                              IID_ICartographicLineSymbol, 210);
    if (!line)
        return nullptr;
    CComPtr<ILineSymbol> l = as<ILineSymbol>(line.get(), IID_ILineSymbol);
    CComPtr<IColor> color;
    color.Attach(createColor(colorAttr, alpha, 0, 0, 0, 1.0));
    vmOk(l->putref_Color(color));
    // Cap 0 serves for butt, for an unset cap and, after a warning, for an unknown word.
    long cap = 0;
    if (is(captype, u"round"))
        cap = 1;
    else if (is(captype, u"square"))
        cap = 2;
    else if (isSet(captype) && !is(captype, u"butt"))
        warn("msgUNKNWNCAPTYPE");
    vmOk(line->put_Cap(cap));
    // Join 1 serves for round, for an unset join and, after a warning, for an unknown word. An
    // unset cap thus acts as butt, but an unset join acts as round.
    long join = 1;
    if (is(jointype, u"miter"))
        join = 0;
    else if (is(jointype, u"bevel"))
        join = 2;
    else if (isSet(jointype) && !is(jointype, u"round"))
        warn("msgUNKNWNJOINTYPE");
    vmOk(line->put_Join(join));
    // Without a width in the request the new symbol's own width is read back, so that the default
    // goes through doScale just like a given width.
    double w = 0;
    if (isSet(width))
        w = width->getDouble();
    else
        vmOk(l->get_Width(&w));
    vmOk(l->put_Width(doScale(w)));
    // An unset type counts as solid, and a solid line gets no template at all.
    if (isSet(type) && !is(type, u"solid")) {
        auto pattern = make<ITemplate>(CLSID_Template, IID_ITemplate, 240);
        if (pattern) {
            // Empties the new template first, so that the line pattern consists of just the
            // elements added below.
            vmOk(pattern->ClearPatternElements());
            vmOk(pattern->put_Interval(1.0));
            // A positive dots value means one dash followed by that many dots. The two negative
            // values mark the plain patterns of dashes alone or dots alone.
            static const struct {
                const char16_t* name;
                int dots;
            } types[] = {{u"dash", -1},
                         {u"dot", -2},
                         {u"dash_dot", 1},
                         {u"dash_dot_dot", 2},
                         {u"dash_dot_dot_dot", 3}};
            bool known = false;
            for (const auto& t : types) {
                if (!is(type, t.name))
                    continue;
                known = true;
                if (t.dots == -1)
                    vmOk(pattern->AddPatternElement(3, 3));
                else if (t.dots == -2)
                    vmOk(pattern->AddPatternElement(1, 1));
                else {
                    // Elements are a mark and the gap after it, in units of the interval. For
                    // dash_dot_dot this adds 3,1 and then 1,1 twice: 3 on, 1 off, 1 on, 1 off, 1
                    // on, 1 off, repeating after 8 units.
                    vmOk(pattern->AddPatternElement(3, 1));
                    for (int i = 0; i < t.dots; ++i)
                        vmOk(pattern->AddPatternElement(1, 1));
                }
            }
            if (!known)
                warn("msgUNKNWNLINETYPE");
            CComPtr<ILineProperties> props = as<ILineProperties>(line.get(), IID_ILineProperties);
            if (props)
                vmOk(props->putref_Template(pattern));
        }
    }
    // Detach passes the reference on without releasing it. Returning the bare pointer instead
    // would let the smart pointer drop its reference on the way out.
    return l.Detach();
}

// Combines two layers of one colour: a plain line along the path and a hash line with the ticks
// across it. Width goes to the hash line, tick thickness to its inner tick symbol and line
// thickness to the plain line.
ISymbol* VMSymbolConvertor::convertHashLineSymbol(IVxlHashLineSymbol* s, double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    int width = isSet(s->getWidth()) ? s->getWidth()->getInt() : 6;
    double interval = isSet(s->getInterval()) ? s->getInterval()->getDouble() : 8;
    double lineThickness = isSet(s->getLineThickness()) ? s->getLineThickness()->getDouble() : 1;
    double tickThickness = isSet(s->getTickThickness()) ? s->getTickThickness()->getDouble() : 1;
    CComPtr<IColor> color;
    color.Attach(createColor(s->getColor(), s->getTransparency(), 0, 0, 0, 1.0));
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    auto simple = make<ILineSymbol>(CLSID_SimpleLineSymbol, IID_ILineSymbol, 300);
    if (simple) {
        vmOk(simple->put_Width(doScale(lineThickness)));
        vmOk(simple->putref_Color(color));
    }
    // An unset type counts as foreground and gets the ticks. Another word ends here with the plain
    // line alone, so width, interval and tick thickness have no effect.
    if (isSet(s->getType()) && !is(s->getType(), u"foreground"))
        return asSymbol(simple);
    auto hash = make<IHashLineSymbol>(CLSID_HashLineSymbol, IID_IHashLineSymbol, 310);
    auto pattern = make<ITemplate>(CLSID_Template, IID_ITemplate, 311);
    auto multi =
        make<IMultiLayerLineSymbol>(CLSID_MultiLayerLineSymbol, IID_IMultiLayerLineSymbol, 312);
    if (!hash || !pattern || !multi)
        return nullptr;
    CComPtr<ILineSymbol> tick;
    // The tick symbol is fetched, given its thickness and handed back with putref_HashSymbol, so
    // the change holds whether the getter gives the inner object or a copy.
    vmOk(hash->get_HashSymbol(&tick));
    vmOk(pattern->ClearPatternElements());
    // One element of 1,1 is counted in interval units, so the tick spacing follows put_Interval
    // alone; the default request value is 8, set as doScale(8).
    vmOk(pattern->AddPatternElement(1.0, 1.0));
    vmOk(pattern->put_Interval(doScale(interval)));
    CComPtr<ILineSymbol> hashLine = as<ILineSymbol>(hash.get(), IID_ILineSymbol);
    if (tick)
        vmOk(tick->put_Width(doScale(tickThickness)));
    vmOk(hashLine->put_Width(doScale(width)));
    vmOk(hash->putref_HashSymbol(tick));
    if (CComPtr<ILineProperties> props = as<ILineProperties>(hash.get(), IID_ILineProperties))
        vmOk(props->putref_Template(pattern));
    vmOk(hashLine->putref_Color(color));
    vmOk(multi->AddLayer(hashLine));
    vmOk(multi->AddLayer(simple));
    CComPtr<ILineSymbol> all = as<ILineSymbol>(multi.get(), IID_ILineSymbol);
    if (all)
        vmOk(all->putref_Color(color));
    return asSymbol(multi);
}

// Three transparencies are kept apart: the general one goes back to the caller, the fill's own
// goes into the fill colour, and the boundary's goes into the outline.
ISymbol* VMSymbolConvertor::convertSimplePolygonSymbol(IVxlSimplePolygonSymbol* s,
                                                       double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    COruUString fillType =
        isSet(s->getFillType()) ? s->getFillType()->getString() : COruUString(u"solid");
    int interval = isSet(s->getFillInterval()) ? s->getFillInterval()->getInt() : 6;
    CComPtr<IFillSymbol> fill;
    // The interval is scaled here, once; createFillFromStyle uses it as given and must not scale
    // it again.
    fill.Attach(createFillFromStyle(fillType, doScale(interval)));
    if (!fill) {
        logNullPointer(kSymbolFile, 360);
        return nullptr;
    }
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    CComPtr<IColor> color;
    color.Attach(createColor(s->getFillColor(), s->getFillTransparency(), 0, 200, 0, 1.0));
    vmOk(fill->putref_Color(color));
    // A missing boundary attribute means the outline is drawn; it takes an explicit false to leave
    // it out.
    if (!isSet(s->getBoundary()) || s->getBoundary()->getBool()) {
        CComPtr<ILineSymbol> outline;
        outline.Attach(createLineSymbol(s->getBoundaryColor(), s->getBoundaryTransparency(),
                                        s->getBoundaryWidth(), s->getBoundaryType(),
                                        s->getBoundaryCapType(), s->getBoundaryJoinType()));
        vmOk(fill->putref_Outline(outline));
    } else {
        // The outline is cleared explicitly, since a new fill symbol can come with one of its own.
        vmOk(fill->putref_Outline(nullptr));
    }
    return asSymbol(fill);
}

// Maps a style word to a line fill, two crossed line fills, a gray bitmap fill or a solid fill.
// The interval matters just for the line patterns. The caller owns the result and sets colour and
// outline on it afterwards.
IFillSymbol* VMSymbolConvertor::createFillFromStyle(const COruUString& style, double interval) {
    auto lineFill = [&](double angle) {
        auto f = make<ILineFillSymbol>(CLSID_LineFillSymbol, IID_ILineFillSymbol, 400);
        if (f) {
            vmOk(f->put_Angle(angle));
            vmOk(f->put_Separation(interval));
        }
        return f;
    };
    // Puts two line fills on top of each other: 0 and 90 degrees for cross, 45 and 135 for
    // diagcross. A layer that cannot be created is left out and the rest is still returned.
    auto crossed = [&](double a, double b) -> IFillSymbol* {
        auto multi =
            make<IMultiLayerFillSymbol>(CLSID_MultiLayerFillSymbol, IID_IMultiLayerFillSymbol, 410);
        if (!multi)
            return nullptr;
        for (double angle : {a, b}) {
            CComPtr<ILineFillSymbol> layer = lineFill(angle);
            CComPtr<IFillSymbol> f = as<IFillSymbol>(layer.get(), IID_IFillSymbol);
            if (f) {
                // The layers carry no outline, so the boundary the caller later sets on the whole
                // fill is not doubled by theirs.
                vmOk(f->putref_Outline(nullptr));
                vmOk(multi->AddLayer(f));
            }
        }
        // Leaves the layer colours unlocked, so that the colour the caller puts on the whole fill
        // can reach the lines in both layers.
        if (CComPtr<ILayerColorLock> lock = as<ILayerColorLock>(multi.get(), IID_ILayerColorLock))
            vmOk(lock->put_LayerColorLock(0));
        return as<IFillSymbol>(multi.get(), IID_IFillSymbol).Detach();
    };
    static const struct {
        const char16_t* name;
        double angle;
    } lines[] = {{u"bdiagonal", 135}, {u"fdiagonal", 45}, {u"horizontal", 0}, {u"vertical", 90}};
    for (const auto& l : lines)
        if (style.isEqualTo(COruUString(l.name))) {
            // A failed creation passes through as and Detach as null, which
            // convertSimplePolygonSymbol turns into a null symbol.
            CComPtr<ILineFillSymbol> f = lineFill(l.angle);
            return as<IFillSymbol>(f.get(), IID_IFillSymbol).Detach();
        }
    if (style.isEqualTo(COruUString(u"cross")))
        return crossed(0, 90);
    if (style.isEqualTo(COruUString(u"diagcross")))
        return crossed(45, 135);
    if (style.isEqualTo(COruUString(u"lightgray")))
        return createGrayFill(103);
    if (style.isEqualTo(COruUString(u"gray")))
        return createGrayFill(101);
    if (style.isEqualTo(COruUString(u"darkgray")))
        return createGrayFill(102);
    // An unknown word is reported and then drawn as solid, so a misspelt style does not lose the
    // polygon.
    if (!style.isEqualTo(COruUString(u"solid")))
        warn("msgUNKNWNFILLTYPE");
    return createObject<IFillSymbol>(CLSID_SimpleFillSymbol, IID_IFillSymbol);
}

// Makes a picture fill from a bitmap resource. The picture is optional: if it cannot be had, the
// fill is returned without one being set, and null means that the fill itself could not be
// created.
IFillSymbol* VMSymbolConvertor::createGrayFill(long resourceId) {
    HANDLE bitmap =
        LoadImageA(nullptr, MAKEINTRESOURCEA(resourceId), IMAGE_BITMAP, 0, 0, LR_MONOCHROME);
    CComPtr<IPictureDisp> picture;
    if (bitmap) {
        PICTDESC d{sizeof(PICTDESC), 1, bitmap};
        // The third argument makes the picture the owner of the bitmap, which it deletes when it
        // is released. The handle is therefore deleted here just when no picture was made; doing
        // so after success would free it twice.
        if (!vmOk(OleCreatePictureIndirect(&d, IID_IPictureDisp, 1,
                                           reinterpret_cast<void**>(&picture))))
            DeleteObject(bitmap);
    }
    auto fill = make<IPictureFillSymbol>(CLSID_PictureFillSymbol, IID_IPictureFillSymbol, 470);
    if (!fill)
        return nullptr;
    if (picture)
        vmOk(fill->putref_Picture(picture));
    return as<IFillSymbol>(fill.get(), IID_IFillSymbol).Detach();
}

// Needs both the picture and the fill symbol. No transparency is read from the request, so the
// caller gets 1.0 back.
ISymbol* VMSymbolConvertor::convertRasterFillSymbol(IVxlRasterFillSymbol* s, double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto fill = make<IPictureFillSymbol>(CLSID_PictureFillSymbol, IID_IPictureFillSymbol, 500);
    CComPtr<IPictureDisp> picture;
    picture.Attach(pictureOfImage(s->getImage()));
    if (!picture || !fill)
        return nullptr;
    vmOk(fill->putref_Picture(picture));
    return asSymbol(fill);
}

ISymbol* VMSymbolConvertor::convertGradientFillSymbol(IVxlGradientFillSymbol* s,
                                                      double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto gradient =
        make<IGradientFillSymbol>(CLSID_GradientFillSymbol, IID_IGradientFillSymbol, 530);
    if (!gradient)
        return nullptr;
    vmOk(gradient->put_Style(0));
    // 135 degrees serves for an unset type and for a word not tested below, with no warning. The
    // three tested words give the same angles as the line fills in createFillFromStyle.
    double angle = 135;
    if (is(s->getType(), u"fdiagonal"))
        angle = 45;
    else if (is(s->getType(), u"horizontal"))
        angle = 0;
    else if (is(s->getType(), u"vertical"))
        angle = 90;
    vmOk(gradient->put_GradientAngle(angle));
    auto ramp =
        make<IAlgorithmicColorRamp>(CLSID_AlgorithmicColorRamp, IID_IAlgorithmicColorRamp, 545);
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    // The two colours are made without a transparency attribute; the request's value goes back
    // through the parameter alone. If the ramp cannot be created, the gradient keeps the ramp it
    // came with.
    if (ramp) {
        vmOk(ramp->put_Algorithm(1));
        CComPtr<IColor> start, finish;
        start.Attach(createColor(s->getStartColor(), nullptr, 255, 0, 0, 1.0));
        finish.Attach(createColor(s->getFinishColor(), nullptr, 0, 255, 0, 1.0));
        vmOk(ramp->putref_FromColor(start));
        vmOk(ramp->putref_ToColor(finish));
        vmOk(gradient->putref_ColorRamp(ramp));
    }
    // A high number of steps keeps the colour bands narrow, so the change from start to finish
    // looks smooth.
    vmOk(gradient->put_IntervalCount(1000));
    return asSymbol(gradient);
}

// Builds the text's look but not its wording: font, colour, size, angle and alignment on the text
// symbol, then outline, shadow and blockout through its further interfaces.
ISymbol* VMSymbolConvertor::convertTextSymbol(IVxlAcetateTextMarkerSymbol* s,
                                              double& transparency) {
    transparency = 1.0;
    if (!s)
        return nullptr;
    auto text = make<ITextSymbol>(CLSID_TextSymbol, IID_ITextSymbol, 580);
    if (!text)
        return nullptr;
    CComPtr<IFontDisp> font;
    font.Attach(createFontDisp(s->getFont(), s->getFontStyle(), nullptr, 12, true));
    if (font)
        vmOk(text->putref_Font(font));
    if (isSet(s->getTransparency()))
        transparency = s->getTransparency()->getDouble();
    CComPtr<IColor> color;
    color.Attach(createColor(s->getFontColor(), s->getTransparency(), 0, 0, 0, 1.0));
    vmOk(text->putref_Color(color));
    // Set after the font, so this size is the last word and not the 12 the font was made with.
    // Without a font size in the request it is doScale(10).
    vmOk(text->put_Size(doScale(isSet(s->getFontSize()) ? s->getFontSize()->getDouble() : 10)));
    if (isSet(s->getAngle()))
        vmOk(text->put_Angle(s->getAngle()->getDouble()));
    // The engine value is 2 for left and 1 for center; right, an unset attribute or another word
    // gives 0.
    vmOk(text->put_HorizontalAlignment(is(s->getHAlignment(), u"left")     ? 2
                                       : is(s->getHAlignment(), u"center") ? 1
                                                                           : 0));
    // Bottom gives 0 and center 1. Top, an unset attribute or another word gives 3, not 2.
    vmOk(text->put_VerticalAlignment(is(s->getVAlignment(), u"bottom")   ? 0
                                     : is(s->getVAlignment(), u"center") ? 1
                                                                         : 3));
    // Outline and shadow need this second interface of the same text symbol. If it is not offered
    // they are skipped and the plain text is still returned.
    CComPtr<IFormattedTextSymbol> formatted =
        as<IFormattedTextSymbol>(text.get(), IID_IFormattedTextSymbol);
    if (isSet(s->getOutline()) && formatted) {
        CComPtr<IColor> outlineColor;
        outlineColor.Attach(createColor(s->getOutline(), s->getTransparency(), 0, 0, 0, 1.0));
        // An outlined text is drawn as filled shapes: the fill keeps the text colour and its
        // border line takes the outline colour. Both parts are needed, otherwise the text stays as
        // it is.
        auto fill = make<IFillSymbol>(CLSID_SimpleFillSymbol, IID_IFillSymbol, 620);
        auto line = make<ILineSymbol>(CLSID_SimpleLineSymbol, IID_ILineSymbol, 621);
        if (fill && line) {
            vmOk(fill->putref_Color(color));
            vmOk(line->putref_Color(outlineColor));
            vmOk(fill->putref_Outline(line));
            vmOk(formatted->putref_FillSymbol(fill));
        }
    }
    if (isSet(s->getShadow()) && formatted) {
        CComPtr<IColor> shadow;
        shadow.Attach(createColor(s->getShadow(), s->getTransparency(), 0, 0, 0, 1.0));
        vmOk(formatted->putref_ShadowColor(shadow));
        vmOk(formatted->put_ShadowXOffset(doScale(2)));
        vmOk(formatted->put_ShadowYOffset(-2));
    }
    if (isSet(s->getBlockout())) {
        CComPtr<IColor> blockout;
        blockout.Attach(createColor(s->getBlockout(), s->getTransparency(), 0, 0, 0, 1.0));
        setTextBlockoutColor(blockout, text);
    }
    return asSymbol(text);
}

// Puts a filled box behind the text by giving it a callout as its background. The background
// belongs to the text symbol, so this can run after its other properties are set. A null colour or
// text leaves everything unchanged.
void VMSymbolConvertor::setTextBlockoutColor(IColor* color, ITextSymbol* text) {
    if (!color || !text)
        return;
    auto callout = make<IBalloonCallout>(CLSID_BalloonCallout, IID_IBalloonCallout, 660);
    if (!callout)
        return;
    vmOk(callout->put_LeaderTolerance(922337203685477.0));
    // Without an anchor point there is nothing for a leader to point to; the callout serves just
    // as a box.
    vmOk(callout->putref_AnchorPoint(nullptr));
    vmOk(callout->put_Style(0));
    auto box = make<IFillSymbol>(CLSID_SimpleFillSymbol, IID_IFillSymbol, 670);
    if (box) {
        vmOk(box->putref_Color(color));
        vmOk(box->putref_Outline(nullptr));
        vmOk(callout->putref_Symbol(box));
    }
    // The margins widen the box by doScale(2) on all four sides. If the interface is missing this
    // is logged and the box is still used.
    CComPtr<ITextMargins> margins = as<ITextMargins>(callout.get(), IID_ITextMargins);
    if (!margins)
        logNullPointer(kSymbolFile, 680);
    else
        vmOk(margins->PutMargins(doScale(2), doScale(2), doScale(2), doScale(2)));
    CComPtr<ITextBackground> background = as<ITextBackground>(callout.get(), IID_ITextBackground);
    CComPtr<IFormattedTextSymbol> formatted =
        as<IFormattedTextSymbol>(text, IID_IFormattedTextSymbol);
    if (!background)
        logNullPointer(kSymbolFile, 690);
    else if (formatted)
        vmOk(formatted->putref_Background(background));
}

// Fills in Arial, normal and the default size for what the request leaves out. Scaling ends in a
// whole number with the fraction cut off, so a scaled 16.8 becomes 16.
IFontDisp* VMSymbolConvertor::createFontDisp(CVxlAttrImpl* font, CVxlAttrImpl* style,
                                             CVxlAttrImpl* size, int defaultSize, bool scale) {
    COruUString face = isSet(font) ? font->getString() : COruUString(u"Arial");
    int points = isSet(size) ? size->getInt() : defaultSize;
    COruUString fontStyle = isSet(style) ? style->getString() : COruUString(u"normal");
    if (scale)
        points = int(doScale(points));
    // The leading colons are needed: inside the class the plain name finds this method, which
    // hides the free function that makes the font.
    return ::createFontDisp(face, fontStyle, points);
}

// The image attribute is taken as a file path. Both ways to fail, no image or an unreadable one,
// leave an error text behind, so callers just return null. The caller owns the picture.
IPictureDisp* VMSymbolConvertor::pictureOfImage(CVxlAttrImpl* image) {
    if (!isSet(image)) {
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgNOFILEURLFOUND");
        setError(text);
        return nullptr;
    }
    return loadPictureFromFile(image->getString());
}

IPictureDisp* VMSymbolConvertor::loadPictureFromFile(const COruUString& path) {
    auto picture = make<IRasterPicture>(CLSID_BasicRasterPicture, IID_IRasterPicture, 740);
    CComBSTR file;
    ustr2cbstr(path, file);
    IPictureDisp* out = nullptr;
    // The tests run in this order so that a picture object that could not be created is not
    // called. A load that reports success but gives no picture counts as failed too.
    if (!picture || !vmOk(picture->LoadPicture(file, &out)) || !out) {
        Formattable arg(path);
        COruUString text;
        getMsg(text, VMS_BUNDLE, "msgLOADPICTUREERROR", &arg);
        setError(text);
        return nullptr;
    }
    return out;
}

// Fetches the image into the system's download cache and loads the cached copy as a file. The
// download is synchronous, so the calling thread waits for it.
IPictureDisp* VMSymbolConvertor::loadPictureFromURL(const COruUString& url) {
    char name[4097] = {0};
    std::string text = url.toUTF8();
    if (FAILED(URLDownloadToCacheFileA(nullptr, text.c_str(), name, sizeof name, 0, nullptr))) {
        Formattable arg(url);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgBADURL", &arg);
        setError(message);
        return nullptr;
    }
    COruUString file(name, nullptr);
    IPictureDisp* picture = loadPictureFromFile(file);
    // loadPictureFromFile has already set an error that names the cache file. It is replaced by
    // one with the address from the request, which is what the requester can recognise.
    if (!picture) {
        Formattable arg(url);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgLOADPICTUREERROR", &arg);
        setError(message);
    }
    return picture;
}
