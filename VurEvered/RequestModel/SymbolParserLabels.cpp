// The label symbols of SymbolParser: text, shield, raster shield, callout
// and chart symbols, which need a label renderer (the chart any renderer).

#include <vector>

#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CalloutLabel.h"
#include "ChartLabel.h"
#include "GImage.h"
#include "IVxlCalloutMarkerSymbol.h"
#include "IVxlChartSymbol.h"
#include "IVxlChartValue.h"
#include "IVxlRasterShieldSymbol.h"
#include "IVxlShieldSymbol.h"
#include "IVxlTextSymbol.h"
#include "RasterShieldLabel.h"
#include "ShieldLabel.h"
#include "SimpleLabelRenderer.h"
#include "SymbolParser.h"
#include "TextLabel.h"
#include "ValueMapLabelRenderer.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

// An attribute counts as given only if its object exists and holds a value. The readers test this
// before every attribute read, so null attributes are never dereferenced and, with few exceptions,
// an absent attribute leaves the label's own default in place.
bool labelSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

// The label renderer's label field; false (and the kind's warning) when
// the renderer is no label renderer.
bool labelField(IOruSymbolRenderer* renderer, COruUString& field, const char* warning) {
    // Each query yields null when the renderer is not of that kind, so the two label renderer
    // kinds are tried in turn. The caller must already have ruled out a null renderer.
    if (TOruRef<SimpleLabelRenderer> s =
            oruQuery<SimpleLabelRenderer>(renderer, ORU_IID_SIMPLELABELRENDERER)) {
        s->getLabelColumn(field);
        return true;
    }
    if (TOruRef<ValueMapLabelRenderer> v =
            oruQuery<ValueMapLabelRenderer>(renderer, ORU_IID_VALUEMAPLABELRENDERER)) {
        v->getLabelColumn(field);
        return true;
    }
    // Neither kind matched, so `field` is left untouched. The callers answer false by returning
    // null, which drops the half-built label through its TOruRef.
    printMsg(2, "kellms", warning);
    return false;
}

// Converts a numeric attribute to int without ever casting a value that int cannot hold, which
// would be undefined behaviour. The fraction is cut toward zero: 2.9 gives 2 and -2.9 gives -2,
// while 3e9 gives 2147483647.
int labelWholeNumber(CVxlAttrImpl* a) {
    const double d = a->getDouble();
    // NaN is the one value that differs from itself. It has to be caught here because both range
    // tests below are false for it and it would reach the cast.
    if (!(d == d))
        return 0;
    if (d > 2147483647.0)
        return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal,
    // so negating it would not give an int constant.
    if (d < -2147483648.0)
        return -2147483647 - 1;
    return int(d);
}

// Shared by the shield and raster shield readers. Words and values pair up by index, so "full"
// gives 2. A new mode needs an entry in both arrays and a higher count in both symbolKeyword
// calls.
const char16_t* const kLabelModeWords[] = {u"numericonly", u"full"};
const int kLabelModeValues[] = {1, 2};

} // namespace

// Builds a TextLabel bound to the renderer's label field, then copies over the attributes that are
// set. A null renderer or an element of another kind returns null silently, while a renderer
// without a label field also logs a warning.
IOruMapperSymbol* SymbolParser::parseTextSymbol(Display& display, IVxlSymbol* element,
                                                IOruSymbolRenderer* renderer) {
    if (!renderer)
        return nullptr;
    TOruRef<IVxlTextSymbol> e = oruQuery<IVxlTextSymbol>(element, VXL_IID_TEXTSYMBOL);
    if (!e)
        return nullptr;
    // The TOruRef owns the new label until take() at the end, so the early return below releases
    // it.
    TOruRef<TextLabel> s(new TextLabel());
    symbolInit(display, s.get());
    COruUString field;
    if (!labelField(renderer, field, "msgMS_W_UNKNOWNRENDERERFORTEXT"))
        return nullptr;
    s->setField(field);
    if (labelSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (labelSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (labelSet(e->getFontStyle())) {
        const int st = symbolFontStyle(e->getFontStyle());
        // 0 is a valid style ("regular"), so only a negative result means an unknown word. An
        // unknown word is ignored and the label keeps its style.
        if (st >= 0)
            s->setStyle(st);
    }
    // Blockout, glow, outline and shadow have no on/off attribute of their own: giving the colour
    // is what switches the effect on, so flag and colour are set together.
    if (labelSet(e->getBlockout())) {
        s->setBlockout(true);
        s->setBlockoutColor(symbolColor(e->getBlockout()));
    }
    if (labelSet(e->getGlowing())) {
        s->setGlowing(true);
        s->setGlowColor(symbolColor(e->getGlowing()));
    }
    if (labelSet(e->getOutline())) {
        // A text symbol's outline is drawn through the label's background settings, unlike the
        // callout, whose label has separate outline and background colours.
        s->setBackground(true);
        s->setBackColor(symbolColor(e->getOutline()));
    }
    if (labelSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (labelSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (labelSet(e->getFontSize()))
        s->setSize(e->getFontSize()->getInt());
    if (labelSet(e->getInterval()))
        s->setInterval(e->getInterval()->getInt());
    if (labelSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (labelSet(e->getPrintMode())) {
        const int m = symbolPrintMode(e->getPrintMode());
        if (m >= 0)
            s->setPrintMode(m);
    }
    // take() gives the label's single reference to the caller. With get() the label would be
    // released as `s` goes out of scope.
    return s.take();
}

// Follows the same steps as the text reader but fills a ShieldLabel, which adds a shield type, a
// label mode and separate border, top, middle and bottom colours.
IOruMapperSymbol* SymbolParser::parseShieldSymbol(Display& display, IVxlSymbol* element,
                                                  IOruSymbolRenderer* renderer) {
    if (!renderer)
        return nullptr;
    TOruRef<IVxlShieldSymbol> e = oruQuery<IVxlShieldSymbol>(element, VXL_IID_SHIELDSYMBOL);
    if (!e)
        return nullptr;
    TOruRef<ShieldLabel> s(new ShieldLabel());
    symbolInit(display, s.get());
    COruUString field;
    if (!labelField(renderer, field, "msgMS_W_UNKNOWNRENDERERFORSHIELD"))
        return nullptr;
    s->setField(field);
    if (labelSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (labelSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (labelSet(e->getFontSize()))
        s->setSize(e->getFontSize()->getInt());
    if (labelSet(e->getType())) {
        static const char16_t* const words[] = {u"interstate", u"usroad", u"rect", u"oval",
                                                u"mexican"};
        // These numbers are cast straight to EShType, so they must stay in step with that enum as
        // well as with the order of the words: "rect" gives 2.
        static const int values[] = {0, 1, 2, 3, 4};
        const int t = symbolKeyword(e->getType(), words, values, 5);
        // An unknown type is reported but does not reject the symbol; the shield keeps the type it
        // was constructed with.
        if (t >= 0)
            s->setType(EShType(t));
        else
            printMsg(2, "kellms", "msgMS_W_CANNOTPARSESSYMBOL");
    }
    if (labelSet(e->getFontStyle())) {
        const int st = symbolFontStyle(e->getFontStyle());
        if (st >= 0)
            s->setFontStyle(st);
    }
    if (labelSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (labelSet(e->getLabelMode())) {
        const int m = symbolKeyword(e->getLabelMode(), kLabelModeWords, kLabelModeValues, 2);
        if (m >= 0)
            s->setLabelMode(m);
    }
    if (labelSet(e->getMinSize()))
        s->setMinSize(e->getMinSize()->getInt());
    // Unlike the other label readers, this one sets antialiasing even when the attribute is
    // absent, and then turns it on.
    s->setAntialiasing(labelSet(e->getAntialiasing()) ? e->getAntialiasing()->getBool() != 0
                                                      : true);
    if (labelSet(e->getBorderColor()))
        s->setBorderColor(symbolColor(e->getBorderColor()));
    if (labelSet(e->getTopColor()))
        s->setTopColor(symbolColor(e->getTopColor()));
    if (labelSet(e->getMiddleColor()))
        s->setMiddleColor(symbolColor(e->getMiddleColor()));
    if (labelSet(e->getBottomColor()))
        s->setBottomColor(symbolColor(e->getBottomColor()));
    if (labelSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    return s.take();
}

// Builds a shield whose body is a picture. The picture is the one mandatory attribute: without a
// readable image the whole symbol is given up, whereas other absent attributes are simply skipped.
IOruMapperSymbol* SymbolParser::parseRasterShieldSymbol(Display& display, IVxlSymbol* element,
                                                        IOruSymbolRenderer* renderer) {
    if (!renderer)
        return nullptr;
    TOruRef<IVxlRasterShieldSymbol> e =
        oruQuery<IVxlRasterShieldSymbol>(element, VXL_IID_RASTERSHIELDSYMBOL);
    if (!e)
        return nullptr;
    TOruRef<RasterShieldLabel> s(new RasterShieldLabel());
    symbolInit(display, s.get());
    COruUString field;
    if (!labelField(renderer, field, "msgMS_W_UNKNOWNRENDERERFORRSHIELD"))
        return nullptr;
    s->setField(field);
    if (labelSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (labelSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (labelSet(e->getFontSize()))
        s->setFontSize(e->getFontSize()->getInt());
    if (labelSet(e->getFontStyle())) {
        const int st = symbolFontStyle(e->getFontStyle());
        if (st >= 0)
            s->setFontStyle(st);
    }
    if (labelSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (!labelSet(e->getImage())) {
        printMsg(2, "kellms", "msgMS_W_RSSYMBOLNOIMAGEATTRIBUTE");
        return nullptr;
    }
    // loadImage returns one reference, which this TOruRef takes over. Null covers a path outside
    // the permitted image directories as well as a picture that cannot be read, so both end in the
    // same warning, with the path as its argument.
    TOruRef<GImage> image(loadImage(e->getImage()->getString()));
    if (!image) {
        Formattable path(e->getImage()->getString());
        printMsg(2, "kellms", "msgMS_W_CANNOTOPENRSSYMBOLIMAGE", &path);
        return nullptr;
    }
    s->setImage(image.get());
    if (labelSet(e->getTransparency())) {
        const double t = e->getTransparency()->getDouble();
        // Scales a 0 to 1 fraction to a byte: 0.5 gives 127, as 127.5 is cut. Values of 1 and
        // above give 255, while zero, negatives and NaN give 0, so the cast only sees numbers that
        // fit. The value goes to the picture, not to the label.
        image->setTransparencyForVisible(t >= 1 ? 255 : t > 0 ? uint8_t(t * 255) : 0);
    }
    if (labelSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (labelSet(e->getPrintMode())) {
        const int m = symbolPrintMode(e->getPrintMode());
        if (m >= 0)
            s->setPrintMode(m);
    }
    if (labelSet(e->getTextPosition())) {
        double x = 0, y = 0;
        e->getTextPosition()->getXY(x, y);
        // Each axis is checked on its own. NaN fails `x == x`, and anything at or beyond a billion
        // either way is refused before the cast, so (12.7, 2e9) becomes (12, 0).
        s->setTextPosition(x == x && x < 1e9 && x > -1e9 ? int(x) : 0,
                           y == y && y < 1e9 && y > -1e9 ? int(y) : 0);
    }
    if (labelSet(e->getLabelMode())) {
        const int m = symbolKeyword(e->getLabelMode(), kLabelModeWords, kLabelModeValues, 2);
        if (m >= 0)
            s->setLabelMode(m);
    }
    return s.take();
}

// Builds a CalloutLabel in the same way as the text reader. Outline, background and boundary
// colours are three separate settings here, and only the outline also needs a flag switched on.
IOruMapperSymbol* SymbolParser::parseCalloutSymbol(Display& display, IVxlSymbol* element,
                                                   IOruSymbolRenderer* renderer) {
    if (!renderer)
        return nullptr;
    TOruRef<IVxlCalloutMarkerSymbol> e =
        oruQuery<IVxlCalloutMarkerSymbol>(element, VXL_IID_CALLOUTMARKERSYMBOL);
    if (!e)
        return nullptr;
    TOruRef<CalloutLabel> s(new CalloutLabel());
    symbolInit(display, s.get());
    COruUString field;
    if (!labelField(renderer, field, "msgMS_W_UNKNOWNRENDERERFORCALLOUT"))
        return nullptr;
    s->setField(field);
    if (labelSet(e->getFontColor()))
        s->setFontColor(symbolColor(e->getFontColor()));
    if (labelSet(e->getFont()))
        s->setFont(e->getFont()->getString());
    if (labelSet(e->getFontStyle())) {
        const int st = symbolFontStyle(e->getFontStyle());
        if (st >= 0)
            s->setStyle(st);
    }
    if (labelSet(e->getBoundaryColor()))
        s->setBoundaryColor(symbolColor(e->getBoundaryColor()));
    if (labelSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (labelSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (labelSet(e->getOutline())) {
        s->setOutline(true);
        s->setOutlineColor(symbolColor(e->getOutline()));
    }
    if (labelSet(e->getBackColor()))
        s->setBackColor(symbolColor(e->getBackColor()));
    if (labelSet(e->getGlowing())) {
        s->setGlowing(true);
        s->setGlowingColor(symbolColor(e->getGlowing()));
    }
    if (labelSet(e->getFontSize()))
        s->setSize(e->getFontSize()->getInt());
    if (labelSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    if (labelSet(e->getInterval()))
        s->setInterval(e->getInterval()->getInt());
    return s.take();
}

// Builds a ChartLabel. The renderer only has to be non-null: no label field is read from it,
// because the chart's data comes from the element's own chart values and their lookup fields.
IOruMapperSymbol* SymbolParser::parseChartSymbol(Display& display, IVxlSymbol* element,
                                                 IOruSymbolRenderer* renderer) {
    if (!renderer)
        return nullptr;
    TOruRef<IVxlChartSymbol> e = oruQuery<IVxlChartSymbol>(element, VXL_IID_CHARTSYMBOL);
    if (!e)
        return nullptr;
    TOruRef<ChartLabel> s(new ChartLabel());
    symbolInit(display, s.get());
    if (labelSet(e->getOutline())) {
        s->setBackground(true);
        s->setBackColor(symbolColor(e->getOutline()));
    }
    if (labelSet(e->getShadow())) {
        s->set3DColor(symbolColor(e->getShadow()), true);
        s->set3D(true);
    }
    if (labelSet(e->getTransparency()))
        s->setTransparency(e->getTransparency()->getDouble());
    if (labelSet(e->getAntialiasing()))
        s->setAntialiasing(e->getAntialiasing()->getBool() != 0);
    // Any text other than "pie" gives a bar chart without a warning. With no mode attribute the
    // label keeps its default.
    if (labelSet(e->getMode()))
        s->setMode(e->getMode()->getString().isEqualTo(COruUString(u"pie")) ? CH_PIE : CH_BAR);
    // The sizes and value limits go through labelWholeNumber, so fractions are cut and oversized
    // numbers are held at the int limits.
    if (labelSet(e->getSize()))
        s->setSize(labelWholeNumber(e->getSize()));
    if (labelSet(e->getMaxSize()))
        s->setMaxSize(labelWholeNumber(e->getMaxSize()));
    if (labelSet(e->getMaxValue()))
        s->setMaxValue(labelWholeNumber(e->getMaxValue()));
    if (labelSet(e->getMinSize()))
        s->setMinSize(labelWholeNumber(e->getMinSize()));
    if (labelSet(e->getMinValue()))
        s->setMinValue(labelWholeNumber(e->getMinValue()));
    if (labelSet(e->getSizeField()))
        s->setSizeField(e->getSizeField()->getString());
    if (labelSet(e->getWidth()))
        s->setWidth(labelWholeNumber(e->getWidth()));
    TOruRef<COruObjectList> values(e->getChartValues());
    if (values && values->getCount() > 0) {
        std::vector<chartValue_t> records;
        // getNext both returns the current object and moves `pos` on, which is why the loop header
        // has no step and the `continue` below cannot stall on one entry.
        for (COruPosition* pos = values->getHeadPosition(); pos;) {
            TOruRef<IOruObject> object(values->getNext(pos));
            TOruRef<IVxlChartValue> v = oruQuery<IVxlChartValue>(object.get(), VXL_IID_CHARTVALUE);
            // Entries that are not chart values are skipped, so the records keep the list's order
            // but not necessarily its positions.
            if (!v)
                continue;
            chartValue_t r;
            // -1 stands for an absent bound or value, so an explicit -1 in the configuration
            // cannot be told apart from a missing one. A given 12.75 is stored as 12.
            r.upperBound = labelSet(v->getUpper()) ? labelWholeNumber(v->getUpper()) : -1.0;
            r.lowerBound = labelSet(v->getLower()) ? labelWholeNumber(v->getLower()) : -1.0;
            r.value = labelSet(v->getValue()) ? labelWholeNumber(v->getValue()) : -1.0;
            if (labelSet(v->getLookupField()))
                r.field = v->getLookupField()->getString();
            // A chart value without a colour is drawn in white.
            r.color = labelSet(v->getColor()) ? symbolColor(v->getColor()) : GColor(255, 255, 255);
            records.push_back(r);
        }
        // If no entry was usable, the label's chart values are left as constructed instead of
        // being set to an empty array.
        if (!records.empty())
            s->setChartValues(records.data(), int(records.size()));
    }
    return s.take();
}
