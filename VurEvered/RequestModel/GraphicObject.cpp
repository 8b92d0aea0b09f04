/*
 * Turns one acetate object of a request into a feature and a symbol, and draws them. parse reads
 * the units, alignment, scale range and coordinate system first, then hands the child element to
 * the method for its kind, which fills m_feature and m_symbol. draw checks the scale range, brings
 * the feature into map coordinates by one of three ways, and passes it with the symbol to the
 * display's renderer. setNumberFormat has to be called before parse to have an effect, since a
 * scale bar receives the format while it is parsed. The object owns one reference to each of its
 * parts.
 */
#include "GraphicObject.h"

#include <unicode/fmtable.h>

#include "COruCoordSys.h"
#include "COruFeatureImpl.h"
#include "COruMultiPointImpl.h"
#include "COruObjectList.h"
#include "COruPointCoordSysApplicator.h"
#include "CVxlAttrImpl.h"
#include "CoordSysParser.h"
#include "Display.h"
#include "GIGraphic.h"
#include "GeometryWalk.h"
#include "IOruCoordSys.h"
#include "IOruFeature.h"
#include "IOruFeatureGeometry.h"
#include "IOruMapperSymbol.h"
#include "IOruMultiPoint.h"
#include "IOruPointCollection.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IOruRenderer.h"
#include "IOruRendererData.h"
#include "IVxlAcetateLine.h"
#include "IVxlAcetateNorthArrow.h"
#include "IVxlAcetateObject.h"
#include "IVxlAcetatePoint.h"
#include "IVxlAcetatePolygon.h"
#include "IVxlAcetateScaleBar.h"
#include "IVxlAcetateText.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "IVxlCoordSys.h"
#include "IVxlSymbol.h"
#include "LayoutManager.h"
#include "NorthArrowSymbol.h"
#include "OruApplicators.h"
#include "OruRendererLib.h"
#include "Properties.h"
#include "ScaleBarSymbol.h"
#include "ScaleHandler.h"
#include "TextMarkerSymbol.h"
#include "VelMapUnits.h"
#include "VxlIds.h"
#include "bidi.h"
#include "kellutil.h"

namespace {

// Attributes may be null as well as unset; both count as not given, so the defaults stay.
bool graphicSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

struct GraphicAlignment {
    const char16_t* text;
    int value;
};

// Each value is a vertical part plus a horizontal part: top 256, bottom 512, centre 1024, and left
// 1, right 2, centre 4. So bottom_right is 512 + 2 = 514 and center is 1024 + 4 = 1028.
const GraphicAlignment kGraphicAlignments[] = {
    {u"top_left", 257},     {u"top_right", 258},     {u"bottom_left", 513},
    {u"bottom_right", 514}, {u"center_left", 1025},  {u"center_right", 1026},
    {u"top_center", 260},   {u"bottom_center", 516}, {u"center", 1028},
};

} // namespace

GraphicObject::GraphicObject() : m_scales(new ScaleHandler()) {}

GraphicObject::~GraphicObject() {
    oruRelease(m_feature);
    oruRelease(m_symbol);
    oruRelease(m_scales);
    oruRelease(m_coordSys);
    delete m_format;
}

// The clone belongs to this object, so the caller may delete its own format afterwards. A null
// format removes the kept one.
void GraphicObject::setNumberFormat(const icu::NumberFormat* format) {
    delete m_format;
    m_format = format ? format->clone() : nullptr;
}

IOruMapperSymbol* GraphicObject::getSymbol() {
    return oruWithRef(m_symbol);
}

IOruFeature* GraphicObject::getFeature() {
    return oruWithRef(m_feature);
}

IOruCoordSys* GraphicObject::getCoordSys() {
    return oruWithRef(m_coordSys);
}

// The old feature goes even when the new geometry is null or of another kind, so m_feature is null
// afterwards and the object draws nothing.
void GraphicObject::setGeometry(IOruObject* geometry) {
    TOruRef<IOruFeatureGeometry> g =
        oruQuery<IOruFeatureGeometry>(geometry, ORU_IID_FEATUREGEOMETRY);
    oruRelease(m_feature);
    if (g)
        m_feature = new COruFeatureImpl(nullptr, g.get());
}

int GraphicObject::parse(Display& display, Properties* properties, IVxlAcetateObject* object) {
    if (!object) {
        printMsg(2, "kellms", "msgMS_W_ACETATEOBJECTNOGEOMETRY");
        return 0;
    }
    // Units must be known before the child is parsed, because parseText builds its geometry
    // differently for pixels. An unknown name leaves m_units as it was, 0 on a new object.
    CVxlAttrImpl* units = object->getUnits();
    if (graphicSet(units)) {
        if (units->getString().isEqualTo(COruUString(u"database")))
            m_units = 0;
        else if (units->getString().isEqualTo(COruUString(u"pixel")))
            m_units = 1;
    }
    // Unlike the units, the alignment is reset on each parse; a name not in the table leaves the
    // default.
    m_alignment = LAYOUT_DEFAULT;
    CVxlAttrImpl* alignment = object->getAlignment();
    if (graphicSet(alignment)) {
        for (const GraphicAlignment& a : kGraphicAlignments)
            if (alignment->getString().isEqualTo(COruUString(a.text)))
                m_alignment = a.value;
    }
    COruUString lower =
        graphicSet(object->getLower()) ? object->getLower()->getString() : COruUString();
    COruUString upper =
        graphicSet(object->getUpper()) ? object->getUpper()->getString() : COruUString();
    // Without properties there is no map to measure against, so fixed values for width, units and
    // resolution stand in.
    if (properties)
        m_scales->setScales(lower, upper, properties->getScreenWidth(), properties->getMapUnits(),
                            properties->getDPI());
    else
        m_scales->setScales(lower, upper, 400, 0, 96.0);
    {
        TOruRef<IVxlCoordSys> cs(object->getCoordSys());
        if (cs) {
            TOruRef<COruCoordSys> system(new COruCoordSys());
            // A coordinate system is taken over only when it parses. Otherwise m_coordSys is
            // unchanged, and on a new object draw then takes the geometry as already being in the
            // map's coordinates.
            if (system && parseCoordSys(cs.get(), system.get()))
                oruReplace(m_coordSys, static_cast<IOruCoordSys*>(system.get()));
        }
    }
    TOruRef<IVxlObject> child(object->getObject());
    const int type = object->getObjectType();
    switch (type) {
    case VXL_IID_ACETATEPOINT:
        parsePoint(display, child.get());
        break;
    case VXL_IID_ACETATELINE:
        parseLine(display, child.get());
        break;
    case VXL_IID_ACETATEPOLYGON:
        parsePolygon(display, child.get());
        break;
    case VXL_IID_ACETATETEXT:
        parseText(display, child.get());
        break;
    case VXL_IID_ACETATESCALEBAR:
        parseScalebar(display, child.get());
        break;
    case VXL_IID_ACETATENORTHARROW:
        parseNorthArrow(display, child.get());
        break;
    default:
        // Leaves before the warning about missing geometry, so an unknown kind passes without a
        // message.
        return 1;
    }
    // An object that names no place is kept (its layer still counts it)
    // but draws nothing.
    if (!m_feature)
        printMsg(2, "kellms", "msgMS_W_ACETATEOBJECTNOGEOMETRY");
    return 1;
}

// The geometry is set even when the element has no symbol. m_symbol is replaced only when the
// element brings one, and the old reference is released first because the parser's result is
// stored over it. Lines and polygons follow the same pattern.
int GraphicObject::parsePoint(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetatePoint> point = oruQuery<IVxlAcetatePoint>(element, VXL_IID_ACETATEPOINT);
    if (!point)
        return 1;
    TOruRef<IOruMultiPoint> geometry(point->getPoint());
    setGeometry(geometry.get());
    TOruRef<IVxlSymbol> symbol(point->getSymbol());
    if (symbol) {
        oruRelease(m_symbol);
        m_symbol = m_symbolParser.parse(display, symbol.get(), nullptr, 3);
    }
    return 1;
}

int GraphicObject::parseLine(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetateLine> line = oruQuery<IVxlAcetateLine>(element, VXL_IID_ACETATELINE);
    if (!line)
        return 1;
    TOruRef<IOruPolyline> geometry(line->getLine());
    setGeometry(geometry.get());
    TOruRef<IVxlSymbol> symbol(line->getSymbol());
    if (symbol) {
        oruRelease(m_symbol);
        m_symbol = m_symbolParser.parse(display, symbol.get(), nullptr, 3);
    }
    return 1;
}

int GraphicObject::parsePolygon(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetatePolygon> polygon =
        oruQuery<IVxlAcetatePolygon>(element, VXL_IID_ACETATEPOLYGON);
    if (!polygon)
        return 1;
    TOruRef<IOruPolygon> geometry(polygon->getPolygon());
    setGeometry(geometry.get());
    TOruRef<IVxlSymbol> symbol(polygon->getSymbol());
    if (symbol) {
        oruRelease(m_symbol);
        m_symbol = m_symbolParser.parse(display, symbol.get(), nullptr, 3);
    }
    return 1;
}

// The order matters: the symbol is made first so that it can take the label, and the label is set
// before the symbol is asked for its size.
int GraphicObject::parseText(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetateText> text = oruQuery<IVxlAcetateText>(element, VXL_IID_ACETATETEXT);
    if (!text)
        return 1;
    TOruRef<IVxlAcetateTextMarkerSymbol> symbol(text->getSymbol());
    if (symbol) {
        oruRelease(m_symbol);
        m_symbol = m_symbolParser.parse(display, symbol.get(), nullptr, 1);
    }
    // Null when there is no symbol or it is of another class; the label is then dropped.
    auto* marker = dynamic_cast<TextMarkerSymbol*>(m_symbol);
    CVxlAttrImpl* label = text->getLabel();
    if (graphicSet(label)) {
        // Works on a copy, so the bidirectional correction does not change the request's own
        // attribute.
        COruUString corrected = label->getString();
        correctBidiString(corrected);
        if (marker)
            marker->setText(corrected);
    }
    TOruRef<IOruMultiPoint> point(text->getPoint());
    setGeometry(point.get());
    if (point && m_units == 1 && m_symbol) {
        // In pixels the text takes its box: its first point and the corner
        // its size reaches.
        double x = 0, y = 0;
        TOruRef<IOruPointCollection> points(point->getPoints());
        if (points && points->getCount() > 0 && points->getXY(0, &x, &y)) {
            double w = 0, h = 0, dx = 0, dy = 0;
            m_symbol->getSize(w, h, dx, dy);
            COruPt* corners = new COruPt[2];
            if (corners) {
                corners[0] = COruPt(x, y);
                // A text at (100, 50) with a size of 80 by 12 gets the corners (100, 50) and (180,
                // 62). The offsets dx and dy are not used here; draw asks for the size again and
                // hands them to the layout. If the point cannot be read, the single-point geometry
                // set above stays.
                corners[1] = COruPt(x + w, y + h);
                TOruRef<COruMultiPointImpl> box(new COruMultiPointImpl(corners, 2, 1));
                setGeometry(box.get());
            }
        }
    }
    // The box above can give one text a geometry of two points. The flag is set in map units as
    // well, for any symbol of this class.
    if (auto* smbl = dynamic_cast<SmblSymbol*>(m_symbol))
        smbl->setIgnoreMultiPoint(true);
    return 1;
}

// Builds the symbol here rather than through m_symbolParser. symbolInit runs before the
// attributes, so that given attributes have the last word, and those not given leave what it set.
// The former m_symbol is released only once the new one is complete.
int GraphicObject::parseNorthArrow(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetateNorthArrow> arrow =
        oruQuery<IVxlAcetateNorthArrow>(element, VXL_IID_ACETATENORTHARROW);
    if (!arrow)
        return 1;
    TOruRef<IOruMultiPoint> point(arrow->getPoint());
    setGeometry(point.get());
    TOruRef<NorthArrowSymbol> symbol(new NorthArrowSymbol());
    if (!symbol)
        return 1;
    symbolInit(display, symbol.get());
    // The colour of the shadow also switches the effect on; there is no separate flag for it. The
    // outline further down turns on the background in the same way.
    if (graphicSet(arrow->getShadow())) {
        symbol->set3DColor(symbolColor(arrow->getShadow()), true);
        symbol->set3D(true);
    }
    if (graphicSet(arrow->getType()))
        symbol->setType(arrow->getType()->getInt());
    if (graphicSet(arrow->getSize()))
        symbol->setSize(arrow->getSize()->getInt());
    if (graphicSet(arrow->getAngle()))
        symbol->setAngle(arrow->getAngle()->getDouble());
    if (graphicSet(arrow->getTransparency()))
        symbol->setTransparency(arrow->getTransparency()->getDouble());
    if (graphicSet(arrow->getAntialiasing()))
        symbol->setAntialiasing(arrow->getAntialiasing()->getBool());
    if (graphicSet(arrow->getOutline())) {
        symbol->setBackgroundColor(symbolColor(arrow->getOutline()));
        symbol->setBackground(true);
    }
    if (graphicSet(arrow->getOverlap()))
        symbol->setOverlap(arrow->getOverlap()->getBool());
    oruRelease(m_symbol);
    m_symbol = symbol.take();
    return 1;
}

int GraphicObject::parseScalebar(Display& display, IVxlObject* element) {
    TOruRef<IVxlAcetateScaleBar> bar =
        oruQuery<IVxlAcetateScaleBar>(element, VXL_IID_ACETATESCALEBAR);
    if (!bar)
        return 1;
    TOruRef<IOruMultiPoint> point(bar->getPoint());
    setGeometry(point.get());
    TOruRef<ScaleBarSymbol> symbol(new ScaleBarSymbol());
    if (!symbol)
        return 1;
    symbolInit(display, symbol.get());
    // m_format is still null when setNumberFormat was not called before parse.
    symbol->setNumberFormat(m_format);
    // These four are gathered first and applied after the other attributes, because the setters
    // for distance and screen length take precision and rounding along with the length.
    double distance = 0, round = 0;
    int screenLength = 0, precision = 0;
    if (graphicSet(bar->getBarWidth()))
        symbol->setBarWidth(bar->getBarWidth()->getInt());
    if (graphicSet(bar->getBarTransparency()))
        symbol->setBarTransparency(bar->getBarTransparency()->getDouble());
    if (graphicSet(bar->getTextTransparency()))
        symbol->setTextTransparency(bar->getTextTransparency()->getDouble());
    if (graphicSet(bar->getFont()))
        symbol->setFont(bar->getFont()->getString());
    if (graphicSet(bar->getStyle())) {
        const int style = symbolFontStyle(bar->getStyle());
        // A negative code means that the style gave nothing usable, and the symbol keeps its own.
        if (style >= 0)
            symbol->setStyle(style);
    }
    if (graphicSet(bar->getAntialiasing()))
        symbol->setAntialiasing(bar->getAntialiasing()->getBool());
    // Any other mode name is passed over without a message and leaves the symbol's mode alone.
    if (graphicSet(bar->getMode()) &&
        bar->getMode()->getString().isEqualTo(COruUString(u"geodesic")))
        symbol->setMode(1);
    if (graphicSet(bar->getFontColor()))
        symbol->setFontColor(symbolColor(bar->getFontColor()));
    if (graphicSet(bar->getBarColor()))
        symbol->setBarColor(symbolColor(bar->getBarColor()));
    if (graphicSet(bar->getMapUnits())) {
        COruUString name = bar->getMapUnits()->getString();
        int code = veloru_getUnitFromName(name);
        // The lookup gives 0 for a name it does not know. The request goes on with a warning and
        // decimal degrees; unknown scale units fall back to miles in the same way.
        if (code == 0) {
            Formattable arg(name);
            printMsg(2, "kellms", "msgMS_W_SCALEBARUNKNOWNMAPUNITS", &arg);
            code = ORU_UNIT_DECIMAL_DEGREES;
        }
        symbol->setMapUnits(code);
    }
    if (graphicSet(bar->getScaleUnits())) {
        COruUString name = bar->getScaleUnits()->getString();
        int code = veloru_getUnitFromName(name);
        if (code == 0) {
            Formattable arg(name);
            printMsg(2, "kellms", "msgMS_W_SCALEBARUNKNOWNSCALEUNITS", &arg);
            code = ORU_UNIT_MILES;
        }
        symbol->setScaleUnits(code);
    }
    if (graphicSet(bar->getDistance()))
        distance = bar->getDistance()->getDouble();
    if (graphicSet(bar->getScreenLength()))
        screenLength = bar->getScreenLength()->getInt();
    if (graphicSet(bar->getPrecision()))
        precision = bar->getPrecision()->getInt();
    if (graphicSet(bar->getRound()))
        round = bar->getRound()->getDouble();
    if (graphicSet(bar->getOverlap()))
        symbol->setOverlap(bar->getOverlap()->getBool());
    if (graphicSet(bar->getOutline())) {
        symbol->setBackground(true);
        symbol->setBackColor(symbolColor(bar->getOutline()));
    }
    if (graphicSet(bar->getFontSize()))
        symbol->setSize(bar->getFontSize()->getInt());
    // Zero stands for not given, so an explicit 0 has no effect either. When both lengths are
    // given both setters run, the screen length last. A distance of 5 with precision 1 becomes
    // setDistance(5, 1).
    if (distance != 0)
        symbol->setDistance(distance, precision);
    if (screenLength != 0)
        symbol->setScreenLength(screenLength, round, precision);
    // Has to follow the last setter, so that the symbol takes in all the values set above.
    symbol->applyChanges();
    oruRelease(m_symbol);
    m_symbol = symbol.take();
    return 1;
}

int GraphicObject::isInScale(Properties* properties) {
    // Without properties there is no scale to compare, and the object counts as visible.
    if (!properties)
        return 1;
    return m_scales->isInScale(properties->getPixelSize(), properties->getScreenWidth(),
                               properties->getMapUnits(), properties->getDPI())
               ? 1
               : 0;
}

// Never passes on the null that geometryWalkFeature gives for a feature without geometry: the
// caller gets an empty feature instead, as it does when the display has no graphic. The lambda may
// capture the local by reference because the walk ends before this method returns.
IOruFeature* GraphicObject::convertFeature(Display& display, IOruFeature* feature) {
    TOruRef<GIGraphic> graphic(display.getGraphic());
    IOruFeature* converted = nullptr;
    if (graphic)
        converted =
            geometryWalkFeature(feature, [&graphic](COruPt& p) { graphic->Buffer2Map(p.x, p.y); });
    return converted ? converted : new COruFeatureImpl();
}

IOruFeature* GraphicObject::projectFeature(IOruCoordSys* from, Properties* properties,
                                           IOruFeature* feature) {
    TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
    // No source system gives an empty feature rather than unprojected coordinates, which would be
    // drawn at a wrong place.
    if (!geometry || !from)
        return new COruFeatureImpl();
    TOruRef<IOruCoordSys> to(properties ? properties->getFeatureCoordSys() : nullptr);
    // When the map names no feature system, a newly built default one is the target.
    if (!to)
        to.reset(new COruCoordSys());
    COruPointCoordSysApplicator applicator(*from, *to.get());
    TOruRef<IOruGeometry> carried(FilterGeometryApplicator(geometry.get(), applicator));
    TOruRef<IOruFeatureGeometry> result =
        oruQuery<IOruFeatureGeometry>(carried.get(), ORU_IID_FEATUREGEOMETRY);
    return result ? new COruFeatureImpl(nullptr, result.get()) : new COruFeatureImpl();
}

// The units decide first: pixels win over a coordinate system, which is then not looked at.
// Otherwise the geometry is projected from its own system, or used as it stands when it has none.
// Each way ends with `feature` holding one reference of its own.
void GraphicObject::draw(Display& display, Properties* properties) {
    if (!isInScale(properties))
        return;
    TOruRef<COruObjectList> symbols(new COruObjectList());
    // An object in map units may have no symbol; it then goes on with an empty list, while one in
    // pixels stops below because its size is needed.
    if (symbols && m_symbol)
        symbols->add(m_symbol);
    TOruRef<IOruRenderer> renderer(display.getRenderer());
    if (!renderer)
        return;
    TOruRef<IOruFeature> feature;
    if (m_units == 1) {
        if (!m_symbol || !m_feature)
            return;
        double w = 0, h = 0, dx = 0, dy = 0;
        m_symbol->getSize(w, h, dx, dy);
        const double layoutW = properties ? properties->getLayerImageWidth() : 0.0;
        const double layoutH = properties ? properties->getLayerImageHeight() : 0.0;
        CLayoutManager layout(m_alignment, layoutW, layoutH);
        // Alignment works in layout pixels with the symbol's size, so it has to come before
        // convertFeature turns the points into map coordinates. Both steps return new features, so
        // m_feature keeps its pixel coordinates and the object can be drawn again.
        TOruRef<IOruFeature> aligned(layout.alignFeature(w, h, dx, dy, m_feature));
        if (!aligned)
            return;
        feature.reset(convertFeature(display, aligned.get()));
    } else if (m_coordSys) {
        feature.reset(projectFeature(m_coordSys, properties, m_feature));
    } else {
        // `feature` releases what it holds at the end, so m_feature is given with an added
        // reference; without it the object would lose its own.
        feature.reset(oruWithRef(m_feature));
    }
    // Nothing to draw without a place (an object without geometry, or one
    // whose geometry left the map's coordinate system).
    TOruRef<IOruFeatureGeometry> geometry(feature ? feature->getGeometry() : nullptr);
    // Catches the empty features that convertFeature and projectFeature return in place of null.
    if (!geometry)
        return;
    TOruRef<IOruRendererData> data(CreateRendererData(feature.get(), symbols.get(), nullptr));
    if (data)
        renderer->drawFeature(data.get());
}
