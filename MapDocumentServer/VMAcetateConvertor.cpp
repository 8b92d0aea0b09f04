// The acetate objects of a map-image request as engine elements and map
// surrounds.

#include "VMAcetateConvertor.h"

#include <cmath>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IOruGeometry.h"
#include "IOruMultiPoint.h"
#include "IOruPoint.h"
#include "IOruPolygon.h"
#include "IOruPolyline.h"
#include "IVxlAcetateLine.h"
#include "IVxlAcetateNorthArrow.h"
#include "IVxlAcetateObject.h"
#include "IVxlAcetatePoint.h"
#include "IVxlAcetatePolygon.h"
#include "IVxlAcetateScaleBar.h"
#include "IVxlAcetateText.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "IVxlCoordSys.h"
#include "IVxlLayer.h"
#include "IVxlSymbol.h"
#include "ScaleHandler.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

const char* const kAcetateFile = "./Src/VMAcetateConvertor";

bool attrSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

} // namespace

VMAcetateConvertor::VMAcetateConvertor(VMContext* context)
    : VMContext(context), m_graphics(new COruObjectList()), m_surrounds(new COruObjectList()) {}

VMAcetateConvertor::~VMAcetateConvertor() {
    m_graphics->release();
    m_surrounds->release();
}

void VMAcetateConvertor::setImageSize(int width, int height, int dpi) {
    m_width = width;
    m_height = height;
    m_dpi = dpi;
    m_transform.init(map, width, height, 0);
    m_geometry.setTransformation(&m_transform);
}

COruObjectList* VMAcetateConvertor::getCustomGraphics() {
    m_graphics->addRef();
    return m_graphics;
}

COruObjectList* VMAcetateConvertor::getSurrounds() {
    m_surrounds->addRef();
    return m_surrounds;
}

bool VMAcetateConvertor::convert(COruObjectList* layers) {
    m_graphics->removeAll();
    m_surrounds->removeAll();
    for (COruPosition* pos = layers ? layers->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> o(layers->getNext(pos));
        TOruRef<IVxlLayer> layer = oruQuery<IVxlLayer>(o.get(), VXL_IID_LAYER);
        if (!layer || !layer->getType() || !layer->getType()->isSet() ||
            !layer->getType()->getString().isEqualTo(COruUString(u"acetate")))
            continue;
        TOruRef<COruObjectList> objects(layer->getObjects());
        for (COruPosition* op = objects ? objects->getHeadPosition() : nullptr; op;) {
            TOruRef<IOruObject> item(objects->getNext(op));
            TOruRef<IVxlAcetateObject> object =
                oruQuery<IVxlAcetateObject>(item.get(), VXL_IID_ACETATEOBJECT);
            if (!object)
                continue;
            bool ok;
            switch (object->getObjectType()) {
            case VXL_IID_ACETATESCALEBAR:
                ok = processScaleBar(object.get(), 513);
                break;
            case VXL_IID_ACETATENORTHARROW:
                ok = processNorthArrow(object.get(), 513);
                break;
            default:
                ok = object2element(object.get(), 513);
            }
            if (!ok)
                return false;
        }
    }
    return true;
}

void VMAcetateConvertor::noGeometry() {
    COruUString text;
    getMsg(text, VMS_BUNDLE, "msgNOGEOMFORACETATEOBJECT");
    setError(text);
}

bool VMAcetateConvertor::object2element(IVxlAcetateObject* object,
                                        VMGraphicObjectAlignment alignment) {
    m_geometry.setGeometrySpRef(m_featureReference);
    int units = attrSet(object->getUnits()) &&
                        object->getUnits()->getString().isEqualTo(COruUString(u"database"))
                    ? 1
                    : 0;
    if (units == 1) {
        if (TOruRef<IVxlCoordSys> cs{object->getCoordSys()}) {
            CComPtr<ISpatialReference> own;
            own.Attach(createSpReference(cs.get()));
            if (own)
                m_geometry.setGeometrySpRef(own);
        }
    }
    TOruRef<IVxlObject> child(object->getObject());
    IOruObject* c = child.get();
    switch (object->getObjectType()) {
    case VXL_IID_ACETATEPOINT:
        return processPoint(dynamic_cast<IVxlAcetatePoint*>(c), units, alignment);
    case VXL_IID_ACETATELINE:
        return processLine(dynamic_cast<IVxlAcetateLine*>(c), units, alignment);
    case VXL_IID_ACETATEPOLYGON:
        return processPolygon(dynamic_cast<IVxlAcetatePolygon*>(c), units, alignment);
    case VXL_IID_ACETATETEXT:
        return processText(dynamic_cast<IVxlAcetateText*>(c), units, alignment);
    default:
        printMsg(ORU_LEVEL_ERROR, VMS_BUNDLE, "msgUNKNACETATEOBJECT");
        return false;
    }
}

IGeometry* VMAcetateConvertor::geometryOf(IOruGeometry* geometry, int units,
                                          VMGraphicObjectAlignment alignment) {
    IGeometry* g = units == 1 ? m_geometry.convertGeometry(geometry, false)
                              : m_geometry.alignGeometry(geometry, alignment);
    if (!g)
        logNullPointer(kAcetateFile, 300);
    return g;
}

bool VMAcetateConvertor::addElement(IUnknown* element, int units,
                                    VMGraphicObjectAlignment alignment) {
    CComPtr<IElementProperties3> props;
    if (SUCCEEDED(
            element->QueryInterface(IID_IElementProperties3, reinterpret_cast<void**>(&props))))
        vmOk(props->put_AnchorPoint(VMTransform::convertORUAlignmentToVelMap(alignment)));
    CComPtr<IElement> e;
    if (FAILED(element->QueryInterface(IID_IElement, reinterpret_cast<void**>(&e))))
        return false;
    TOruRef<VMCustomGraphic> graphic(new VMCustomGraphic());
    graphic->setElement(e);
    graphic->setUType(units);
    m_graphics->add(graphic.get());
    return true;
}

// The request symbol as an engine symbol of the interface the element
// takes (null when it converts to none or is of another kind).
template <class T> CComPtr<T> symbolAs(VMContext* context, IVxlSymbol* vxlSymbol, REFIID iid) {
    VMSymbolConvertor symbols(context);
    double transparency = 1.0;
    CComPtr<ISymbol> symbol;
    symbol.Attach(symbols.convertSymbol(vxlSymbol, transparency));
    CComPtr<T> out;
    if (symbol)
        symbol->QueryInterface(iid, reinterpret_cast<void**>(&out));
    return out;
}

bool VMAcetateConvertor::processPoint(IVxlAcetatePoint* point, int units,
                                      VMGraphicObjectAlignment alignment) {
    TOruRef<IOruMultiPoint> points(point ? point->getPoint() : nullptr);
    if (!points) {
        noGeometry();
        return false;
    }
    TOruRef<IVxlSymbol> vxlSymbol(point->getSymbol());
    CComPtr<IMarkerSymbol> marker =
        symbolAs<IMarkerSymbol>(this, vxlSymbol.get(), IID_IMarkerSymbol);
    if (!marker)
        return false;
    CComPtr<IGeometry> geometry;
    geometry.Attach(geometryOf(points.get(), units, alignment));
    if (!geometry)
        return true;
    // Every point of the multipoint is a marker element of its own.
    std::vector<double> xy;
    CComPtr<IPoint> single;
    CComPtr<IPointCollection> collection;
    if (SUCCEEDED(geometry->QueryInterface(IID_IPoint, reinterpret_cast<void**>(&single)))) {
        xy.resize(2);
        single->get_X(&xy[0]);
        single->get_Y(&xy[1]);
    } else if (SUCCEEDED(geometry->QueryInterface(IID_IPointCollection,
                                                  reinterpret_cast<void**>(&collection)))) {
        long parts = 0, n = 0;
        collection->get_PartCount(&parts);
        for (long p = 0; p < parts; ++p) {
            collection->get_PartPointCount(p, &n);
            size_t at = xy.size();
            xy.resize(at + size_t(2 * n));
            collection->QueryPartPoints(p, n, xy.data() + at);
        }
    }
    CComPtr<ISpatialReference> reference;
    geometry->get_SpatialReference(&reference);
    for (size_t i = 0; i + 1 < xy.size(); i += 2) {
        CComPtr<IMarkerElement> element;
        element.Attach(createObject<IMarkerElement>(CLSID_MarkerElement, IID_IMarkerElement));
        CComPtr<IPoint> p;
        p.Attach(createObject<IPoint>(CLSID_Point, IID_IPoint));
        CComPtr<IElementGeometry> shape;
        if (!element || !p ||
            FAILED(
                element->QueryInterface(IID_IElementGeometry, reinterpret_cast<void**>(&shape)))) {
            logNullPointer(kAcetateFile, 350);
            return false;
        }
        p->PutCoords(xy[i], xy[i + 1]);
        if (reference)
            p->putref_SpatialReference(reference);
        vmOk(shape->putref_Geometry(p));
        vmOk(element->putref_Symbol(marker));
        if (!addElement(element, units, alignment))
            return false;
    }
    return true;
}

bool VMAcetateConvertor::processLine(IVxlAcetateLine* line, int units,
                                     VMGraphicObjectAlignment alignment) {
    TOruRef<IOruPolyline> polyline(line ? line->getLine() : nullptr);
    if (!polyline) {
        noGeometry();
        return false;
    }
    TOruRef<IVxlSymbol> vxlSymbol(line->getSymbol());
    CComPtr<ILineSymbol> lineSymbol = symbolAs<ILineSymbol>(this, vxlSymbol.get(), IID_ILineSymbol);
    if (!lineSymbol)
        return false;
    CComPtr<ILineElement> element;
    element.Attach(createObject<ILineElement>(CLSID_LineElement, IID_ILineElement));
    CComPtr<IElementGeometry> shape;
    if (!element ||
        FAILED(element->QueryInterface(IID_IElementGeometry, reinterpret_cast<void**>(&shape)))) {
        logNullPointer(kAcetateFile, 400);
        return false;
    }
    vmOk(element->putref_Symbol(lineSymbol));
    CComPtr<IGeometry> geometry;
    geometry.Attach(geometryOf(polyline.get(), units, alignment));
    vmOk(shape->putref_Geometry(geometry));
    return addElement(element, units, alignment);
}

bool VMAcetateConvertor::processPolygon(IVxlAcetatePolygon* polygon, int units,
                                        VMGraphicObjectAlignment alignment) {
    TOruRef<IOruPolygon> shapeIn(polygon ? polygon->getPolygon() : nullptr);
    if (!shapeIn) {
        noGeometry();
        return false;
    }
    TOruRef<IVxlSymbol> vxlSymbol(polygon->getSymbol());
    CComPtr<IFillSymbol> fill = symbolAs<IFillSymbol>(this, vxlSymbol.get(), IID_IFillSymbol);
    if (!fill)
        return false;
    CComPtr<IFillShapeElement> element;
    element.Attach(createObject<IFillShapeElement>(CLSID_PolygonElement, IID_IFillShapeElement));
    CComPtr<IElementGeometry> shape;
    if (!element ||
        FAILED(element->QueryInterface(IID_IElementGeometry, reinterpret_cast<void**>(&shape)))) {
        logNullPointer(kAcetateFile, 450);
        return false;
    }
    CComPtr<IGeometry> geometry;
    geometry.Attach(geometryOf(shapeIn.get(), units, alignment));
    vmOk(shape->putref_Geometry(geometry));
    vmOk(element->putref_Symbol(fill));
    return addElement(element, units, alignment);
}

bool VMAcetateConvertor::processText(IVxlAcetateText* text, int units,
                                     VMGraphicObjectAlignment alignment) {
    TOruRef<IOruMultiPoint> points(text ? text->getPoint() : nullptr);
    TOruRef<IOruPoint> first(points && points->getCount() > 0 ? points->getPoint(0) : nullptr);
    if (!first) {
        noGeometry();
        return false;
    }
    TOruRef<IVxlAcetateTextMarkerSymbol> vxlSymbol(text->getSymbol());
    CComPtr<ITextSymbol> textSymbol = symbolAs<ITextSymbol>(this, vxlSymbol.get(), IID_ITextSymbol);
    if (!textSymbol)
        return false;
    CComPtr<ITextElement> element;
    element.Attach(createObject<ITextElement>(CLSID_TextElement, IID_ITextElement));
    CComPtr<IElementGeometry> shape;
    if (!element ||
        FAILED(element->QueryInterface(IID_IElementGeometry, reinterpret_cast<void**>(&shape)))) {
        logNullPointer(kAcetateFile, 500);
        return false;
    }
    if (attrSet(text->getLabel())) {
        CComBSTR label;
        ustr2cbstr(text->getLabel()->getString(), label);
        vmOk(element->put_Text(label));
    }
    CComPtr<IGeometry> geometry;
    geometry.Attach(geometryOf(points.get(), units, alignment));
    vmOk(shape->putref_Geometry(geometry));
    vmOk(element->putref_Symbol(textSymbol));
    return addElement(element, units, alignment);
}

VMSurround* VMAcetateConvertor::placeSurround(IVxlAcetateObject* object, IOruMultiPoint* point,
                                              VMGraphicObjectAlignment alignment) {
    TOruRef<IOruPoint> first(point && point->getCount() > 0 ? point->getPoint(0) : nullptr);
    if (!first) {
        noGeometry();
        return nullptr;
    }
    double x = first->getX(), y = first->getY();
    VMTransform transform;
    transform.init(map, m_width, m_height, 0);
    CVxlAttrImpl* units = object->getUnits();
    if (attrSet(units) && units->getString().isEqualTo(COruUString(u"database")))
        transform.convert(x, y);
    else if (attrSet(units) && units->getString().isEqualTo(COruUString(u"pixel")))
        transform.align(x, y, alignment);
    auto* surround = new VMSurround();
    surround->setXY(x, y);
    surround->setPosition(VMTransform::convertORUAlignmentToVelMap(alignment));
    return surround;
}

bool VMAcetateConvertor::processScaleBar(IVxlAcetateObject* object,
                                         VMGraphicObjectAlignment alignment) {
    TOruRef<IVxlObject> child(object->getObject());
    auto* bar = dynamic_cast<IVxlAcetateScaleBar*>(child.get());
    TOruRef<IOruMultiPoint> point(bar ? bar->getPoint() : nullptr);
    TOruRef<VMSurround> surround(placeSurround(object, point.get(), alignment));
    if (!surround)
        return false;
    int screenLength = attrSet(bar->getScreenLength()) ? bar->getScreenLength()->getInt() : 130;
    int barWidth = attrSet(bar->getBarWidth()) ? bar->getBarWidth()->getInt() : 5;
    CComPtr<IScaleBar> scaleBar;
    scaleBar.Attach(createObject<IScaleBar>(CLSID_AlternatingScaleBar, IID_IScaleBar));
    if (!scaleBar) {
        logNullPointer(kAcetateFile, 600);
        return false;
    }
    CComPtr<IColor> barColor;
    barColor.Attach(createColor(bar->getBarColor(), 255, 162, 115, 1.0));
    vmOk(scaleBar->putref_BarColor(barColor));
    vmOk(scaleBar->put_BarHeight(barWidth));
    vmOk(scaleBar->put_Divisions(2));
    vmOk(scaleBar->put_Subdivisions(1));
    vmOk(scaleBar->put_LabelGap(3.0));
    vmOk(scaleBar->put_UnitLabelGap(2.0));
    vmOk(scaleBar->put_LabelPosition(0));
    CComPtr<ITextSymbol> label;
    vmOk(scaleBar->get_LabelSymbol(&label));
    if (label) {
        VMSymbolConvertor fonts(this);
        CComPtr<IFontDisp> font;
        font.Attach(
            fonts.createFontDisp(bar->getFont(), bar->getStyle(), bar->getFontSize(), 10, false));
        if (font)
            vmOk(label->putref_Font(font));
        CComPtr<IColor> fontColor;
        fontColor.Attach(createColor(bar->getFontColor(), 0, 0, 0, 1.0));
        vmOk(label->putref_Color(fontColor));
        vmOk(label->put_Size(attrSet(bar->getFontSize()) ? bar->getFontSize()->getInt() : 10));
        vmOk(scaleBar->putref_LabelSymbol(label));
        vmOk(scaleBar->putref_UnitLabelSymbol(label));
    }
    vmOk(scaleBar->put_LabelFrequency(0));
    vmOk(scaleBar->put_DivisionsBeforeZero(1));
    vmOk(scaleBar->put_ResizeHint(1));
    int scaleUnits = 5;
    if (attrSet(bar->getScaleUnits()))
        if (int u = unitsStr2Vel(bar->getScaleUnits()->getString()))
            scaleUnits = u;
    vmOk(scaleBar->put_Units(scaleUnits));
    // The division: the map distance of the screen length in scale units.
    double x1 = 0, y1 = 0, x2 = screenLength, y2 = 0;
    m_transform.convert(x1, y1, 1);
    m_transform.convert(x2, y2, 1);
    double d = std::fabs(x2 - x1);
    int from = unitsVel2Oru(mapUnits), to = unitsVel2Oru(scaleUnits);
    if (from == 1) // geographic maps: degrees along the equator
        d = ScaleHandler::convert(d * 111319.490793, 11, to);
    else if (from && to && from != to)
        d = ScaleHandler::convert(d, from, to);
    double division = d >= 1 ? std::floor(d + 0.5) : std::floor(d * 10000) / 10000;
    vmOk(scaleBar->put_Division(division));
    CComPtr<IMapSurround> mapSurround;
    if (FAILED(scaleBar->QueryInterface(IID_IMapSurround, reinterpret_cast<void**>(&mapSurround))))
        return false;
    surround->setSurround(mapSurround);
    m_surrounds->add(surround.get());
    return true;
}

bool VMAcetateConvertor::processNorthArrow(IVxlAcetateObject* object,
                                           VMGraphicObjectAlignment alignment) {
    TOruRef<IVxlObject> child(object->getObject());
    auto* arrow = dynamic_cast<IVxlAcetateNorthArrow*>(child.get());
    TOruRef<IOruMultiPoint> point(arrow ? arrow->getPoint() : nullptr);
    TOruRef<VMSurround> surround(placeSurround(object, point.get(), alignment));
    if (!surround)
        return false;
    CComPtr<IMarkerNorthArrow> north;
    north.Attach(createObject<IMarkerNorthArrow>(CLSID_MarkerNorthArrow, IID_IMarkerNorthArrow));
    if (!north) {
        logNullPointer(kAcetateFile, 700);
        return false;
    }
    if (attrSet(arrow->getType())) {
        static const long glyphs[] = {173, 173, 167, 177, 176, 178, 182, 180, 179};
        int type = arrow->getType()->getInt();
        CComPtr<IMarkerSymbol> marker;
        vmOk(north->get_MarkerSymbol(&marker));
        CComPtr<ICharacterMarkerSymbol> character;
        if (marker && SUCCEEDED(marker->QueryInterface(IID_ICharacterMarkerSymbol,
                                                       reinterpret_cast<void**>(&character)))) {
            vmOk(character->put_CharacterIndex(glyphs[type >= 2 && type <= 8 ? type : 1]));
            vmOk(north->putref_MarkerSymbol(marker));
        }
    }
    CComPtr<INorthArrow> plain;
    if (SUCCEEDED(north->QueryInterface(IID_INorthArrow, reinterpret_cast<void**>(&plain)))) {
        if (attrSet(arrow->getAngle()))
            vmOk(plain->put_Angle(-arrow->getAngle()->getDouble()));
        int size = attrSet(arrow->getSize()) ? arrow->getSize()->getInt() : 30;
        vmOk(plain->put_Size(72.0 / double(m_dpi > 0 ? m_dpi : 96) * size));
    }
    CComPtr<IMapSurround> mapSurround;
    if (FAILED(north->QueryInterface(IID_IMapSurround, reinterpret_cast<void**>(&mapSurround))))
        return false;
    surround->setSurround(mapSurround);
    m_surrounds->add(surround.get());
    return true;
}
