#include "VMDataframe.h"

#include "VMAcetateConvertor.h"

#include <unicode/fmtable.h>

#include <cstdio>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "FSStream.h"
#include "IOruServerOutputStream.h"
#include "IVxlDraw.h"
#include "IVxlDrawSeparateLayer.h"
#include "IVxlGetFeatures.h"
#include "IVxlGetImage.h"
#include "IVxlGetRasterInfo.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlLayer.h"
#include "IVxlProperties.h"
#include "IVxlQuery.h"
#include "VMConvert.h"
#include "VMLayer.h"
#include "VMLayerCollection.h"
#include "VMProperties.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellfilertns.h"
#include "kellutil.h"

namespace {
const char kFrameFile[] = "./Src/VMDataframe";

// The image a map or legend is exported as: the request's size,
// resolution, format and output folder.
void describeImage(VMProperties* p, IImageDisplay* display, IImageType* type,
                   IImageDescription* image, IVurEveredInit* init) {
    display->put_Height(p->imageHeight);
    display->put_Width(p->imageWidth);
    display->put_DeviceResolution(double(p->dpi));
    CComBSTR directory;
    ustr2cbstr(p->outputDirectory, directory);
    vmOk(init->put_PhysicalOutputDirectory(directory));
    int format = OruConvertORUStringToImageFormat(p->outputType);
    type->put_Format(format < 0 ? 1 : format);
    type->put_ReturnType(0);
    image->putref_Type(type);
    image->putref_Display(display);
}
} // namespace

VMDataframe::VMDataframe(VMContext* parent) : VMContext(parent) {
    featureSpatialReference.Release();
    filterSpatialReference.Release();
}

VMDataframe::~VMDataframe() {
    if (layers)
        layers->release();
    if (properties)
        properties->release();
}

bool VMDataframe::init(IVurEveredInfo* info) {
    if (!info)
        return false;
    CComPtr<IMapDescription> description;
    vmOk(info->get_DefaultMapDescription(&description));
    mapName.Empty();
    vmOk(info->get_Name(&mapName));
    CComPtr<IVurEveredObjects> objects;
    if (SUCCEEDED(
            vurEvered->QueryInterface(IID_IVurEveredObjects, reinterpret_cast<void**>(&objects)))) {
        map.Release();
        vmOk(objects->get_Map(mapName, &map));
    }
    long units = 0;
    vmOk(info->get_MapUnits(&units));
    mapUnits = int(units);
    // Without its map or description the frame cannot serve.
    if (!map || !description)
        return false;
    properties = new VMProperties(this, false);
    if (!properties->init())
        return false;
    vmOk(description->get_SpatialReference(&featureSpatialReference));
    vmOk(description->get_SpatialReference(&filterSpatialReference));
    layers = new VMLayerCollection(this);
    return layers->init();
}

COruUString& VMDataframe::getName() {
    if (m_name.isEmpty())
        cbstr2ustr(mapName, m_name);
    return m_name;
}

int VMDataframe::getInfo(IVxlGetServiceInfo* request, IOruServerOutputStream* out,
                         CFormatter* formatter, bool writeElement, bool isDefault) {
    if (writeElement) {
        COruUString n(getName());
        n.Escape();
        std::string head = "<DATAFRAMEINFO name=\"" + n.toUTF8() + "\"";
        if (isDefault)
            head += " default=\"true\"";
        head += ">\r\n";
        out->write(head.c_str());
    }
    COruUString text;
    properties->getInfo(text, formatter);
    out->write(text.toUTF8().c_str());
    auto flag = [](CVxlAttrImpl* a, bool d) { return a && a->isSet() ? a->getBool() != 0 : d; };
    bool envelope = flag(request->getEnvelope(), true);
    bool fields = flag(request->getFields(), true);
    int dpi = request->getDPI() && request->getDPI()->isSet() ? request->getDPI()->getInt() : 96;
    bool toc = flag(request->getTOC(), false);
    bool relative = flag(request->getRelativeScale(), false);
    COruUString tocType = request->getTOCType() && request->getTOCType()->isSet()
                              ? request->getTOCType()->getString()
                              : COruUString(u"jpg");
    layers->getInfo(out, formatter, envelope, fields, relative, dpi, toc, tocType);
    if (writeElement)
        out->write("</DATAFRAMEINFO>\r\n");
    return 1;
}

bool VMDataframe::getRasterInfo(IVxlGetRasterInfo* request, IOruServerOutputStream* out,
                                CFormatter* formatter) {
    COruUString id = request->getLayerID() && request->getLayerID()->isSet()
                         ? request->getLayerID()->getString()
                         : COruUString();
    TOruRef<VMLayer> layer(layers->findById(id));
    if (!layer) {
        Formattable arg(id);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgLAYERNOTFOUND", &arg);
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, out);
        return false;
    }
    CComPtr<IPoint> point;
    point.Attach(createObject<IPoint>(CLSID_Point, IID_IPoint));
    if (!point) {
        logNullPointer(kFrameFile, 300);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgLAYERNOTFOUND");
        sendError(message, out);
        return false;
    }
    double x = request->getX() && request->getX()->isSet() ? request->getX()->getDouble() : 0;
    double y = request->getY() && request->getY()->isSet() ? request->getY()->getDouble() : 0;
    vmOk(point->PutCoords(x, y));
    if (TOruRef<IVxlCoordSys> cs{request->getCoordSys()}) {
        CComPtr<ISpatialReference> r;
        r.Attach(createSpReference(cs.get()));
        if (r)
            point->putref_SpatialReference(r);
    }
    return layer->getRasterInfo(point, out, formatter);
}

void vmPublishFile(VMProperties* p, const COruUString& engineFile, int kind, COruUString& file,
                   COruUString& url) {
    auto make = [&]() {
        if (kind == 1)
            p->createOutputFileName_Legend(file, url);
        else if (kind == 2)
            p->createOutputFileName_Layout(file, url);
        else
            p->createOutputFileName_Map(file, url);
    };
    make();
    if (veloru_renameFile(engineFile, file) == 0)
        return;
    if (kind == 1)
        p->legendFileName.remove();
    else
        p->outputFileName.remove();
    make();
    if (veloru_renameFile(engineFile, file) != 0)
        file = engineFile;
}

bool VMDataframe::getImage(IVxlGetImage* request, IOruServerOutputStream* out,
                           CFormatter* formatter) {
    TOruRef<IVxlProperties> requestProperties(request->getProperties());
    TOruRef<VMProperties> copy(properties->cloneProperties());
    copy->modifyFrom_VXLProperties(requestProperties.get());
    CComPtr<IVurEveredInfo> info;
    CComPtr<IMapDescription> description;
    if (vmOk(vurEvered->GetServerInfo(mapName, &info)) && info)
        vmOk(info->get_DefaultMapDescription(&description));
    if (!description) {
        logNullPointer(kFrameFile, 420);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgEXPORTMAPIMAGEFAILED");
        sendError(message, out);
        return false;
    }
    if (OruConvertORUStringToImageFormat(copy->outputType) < 0) {
        Formattable arg(copy->outputType);
        printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgUNSUPIMGFORMAT", &arg);
        copy->outputType = "jpg";
    }
    bool autoresize = request->getAutoResize() && request->getAutoResize()->isSet() &&
                      request->getAutoResize()->getBool();
    bool strict = false;
    if (request->getShow() && request->getShow()->isSet()) {
        COruUStringArray words;
        request->getShow()->getString().parse(u' ', words);
        strict = words.find(COruUString(u"strict")) >= 0;
    }
    if (!checkImageSizes(pixelLimit, copy->imageWidth, copy->imageHeight, autoresize, resized)) {
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgIMGTOOBIG");
        printMsg(ORU_LEVEL_ERROR, message);
        sendError(message, out);
        return false;
    }
    CComPtr<IVurEveredInit2> init2;
    if (vurEveredInit && SUCCEEDED(vurEveredInit->QueryInterface(
                             IID_IVurEveredInit2, reinterpret_cast<void**>(&init2)))) {
        init2->put_MaxImageHeight(copy->imageHeight);
        init2->put_MaxImageWidth(copy->imageWidth);
    }
    if (requestProperties) {
        if (TOruRef<IVxlDraw> draw{requestProperties->getDraw()}) {
            TOruRef<COruObjectList> separate(draw->getSeparateLayers());
            for (COruPosition* pos = separate ? separate->getHeadPosition() : nullptr; pos;) {
                TOruRef<IOruObject> o(separate->getNext(pos));
                auto* sl = dynamic_cast<IVxlDrawSeparateLayer*>(o.get());
                if (!sl)
                    continue;
                int w = sl->getWidth() && sl->getWidth()->isSet() ? int(sl->getWidth()->getDouble())
                                                                  : 0;
                int h = sl->getHeight() && sl->getHeight()->isSet()
                            ? int(sl->getHeight()->getDouble())
                            : 0;
                if (copy->imageWidth < w || copy->imageHeight < h) {
                    Formattable arg(sl->getId() && sl->getId()->isSet() ? sl->getId()->getString()
                                                                        : COruUString());
                    printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgVMS_W_SEPARATELAYERTRUNCATED",
                             &arg);
                }
            }
        }
    }
    removeUnUsedLayers(request);
    COruUString response(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                         u"version=\"1.1\">\r\n<RESPONSE>\r\n<IMAGE>\r\n");
    TOruRef<COruObjectList> requestLayers(request->getLayers());
    TOruRef<VMLayerCollection> layersCopy(layers->cloneCollection());
    bool ok = layersCopy->modifyFrom_Layers(requestLayers.get());
    if (ok)
        ok = layersCopy->modifyFrom_LayerList(requestProperties.get(), false, strict);
    if (ok) {
        CComPtr<ILayerDescriptions> descriptions;
        descriptions.Attach(layersCopy->getLayerDescriptions(description));
        if (copy->filterSpatialReference && copy->extent)
            copy->extent->putref_SpatialReference(copy->filterCoordSys);
        // The display of the map shows the request's image while it is
        // drawn; its four settings are put back afterwards.
        CComPtr<IActiveView> view;
        CComPtr<IScreenDisplay> screen;
        CComPtr<IDisplayTransformation> display;
        if (!map || FAILED(map->QueryInterface(IID_IActiveView, reinterpret_cast<void**>(&view))))
            logNullPointer(kFrameFile, 470);
        else if (vmOk(view->get_ScreenDisplay(&screen)) && screen)
            vmOk(screen->get_DisplayTransformation(&display));
        tagRECT savedFrame{0, 0, 0, 0};
        CComPtr<IEnvelope> savedBounds;
        double savedDpi = 96;
        CComPtr<ISpatialReference> savedReference;
        if (display) {
            vmOk(display->get_DeviceFrame(&savedFrame));
            vmOk(display->get_VisibleBounds(&savedBounds));
            vmOk(display->get_Resolution(&savedDpi));
            vmOk(display->get_SpatialReference(&savedReference));
            tagRECT frame{0, 0, copy->imageWidth, copy->imageHeight};
            vmOk(display->put_DeviceFrame(&frame));
            vmOk(display->put_Resolution(double(copy->dpi)));
            vmOk(display->putref_SpatialReference(featureSpatialReference));
            if (copy->extent)
                vmOk(display->put_VisibleBounds(copy->extent));
        }
        if (copy->drawMap) {
            ok = generateMap(copy.get(), layersCopy.get(), descriptions, description,
                             requestLayers.get(), response, formatter);
        } else {
            printEnvelope(copy->extent, response, formatter, false);
            ok = generateLegend(copy.get(), layersCopy.get(), descriptions, description, response);
        }
        layersCopy->clearSelectionAndDefinition(nullptr);
        if (display) {
            vmOk(display->put_VisibleBounds(savedBounds));
            vmOk(display->put_DeviceFrame(&savedFrame));
            vmOk(display->put_Resolution(savedDpi));
            vmOk(display->putref_SpatialReference(savedReference));
        }
    }
    if (ok) {
        response += "</IMAGE>\r\n</RESPONSE>\r\n</VELXML>\r\n";
        out->write(response.toUTF8().c_str());
        return out->finish() == 1;
    }
    COruUString message = error ? *error : COruUString();
    printMsg(ORU_LEVEL_ERROR, message);
    sendError(message, out);
    return false;
}

bool VMDataframe::generateMap(VMProperties* p, VMLayerCollection* layersCopy,
                              ILayerDescriptions* layerDescriptions, IMapDescription* description,
                              COruObjectList* requestLayers, COruUString& response,
                              CFormatter* formatter) {
    CComPtr<IMapDescription2> description2;
    if (FAILED(description->QueryInterface(IID_IMapDescription2,
                                           reinterpret_cast<void**>(&description2))))
        logNullPointer(kFrameFile, 520);
    if (p->filterCoordSys && p->extent)
        p->extent->putref_SpatialReference(p->filterCoordSys);
    if (p->featureCoordSys)
        vmOk(description->putref_SpatialReference(p->featureCoordSys));
    CComPtr<IMapExtent> mapExtent;
    mapExtent.Attach(createObject<IMapExtent>(CLSID_MapExtent, IID_IMapExtent));
    if (!mapExtent) {
        logNullPointer(kFrameFile, 530);
        return false;
    }
    mapExtent->putref_Extent(p->extent);
    vmOk(description->putref_MapArea(mapExtent));
    CComPtr<IImageDisplay> display;
    display.Attach(createObject<IImageDisplay>(CLSID_ImageDisplay, IID_IImageDisplay));
    CComPtr<IImageDescription> image;
    image.Attach(createObject<IImageDescription>(CLSID_ImageDescription, IID_IImageDescription));
    CComPtr<IImageType> type;
    type.Attach(createObject<IImageType>(CLSID_ImageType, IID_IImageType));
    if (!display || !image || !type) {
        logNullPointer(kFrameFile, 545);
        return false;
    }
    describeImage(p, display, type, image, static_cast<IVurEveredInit*>(vurEveredInit));
    if (p->backgroundColor && description2) {
        CComPtr<ISimpleFillSymbol> fill;
        fill.Attach(createObject<ISimpleFillSymbol>(CLSID_SimpleFillSymbol, IID_ISimpleFillSymbol));
        if (fill) {
            fill->putref_Color(p->backgroundColor);
            description2->putref_BackgroundSymbol(fill);
        }
    }
    if (p->transparentColor)
        description->putref_TransparentColor(p->transparentColor);
    (void)layersCopy;
    (void)layerDescriptions;
    // The request's acetate layers, converted while the view shows the
    // request's extent.
    CComPtr<IActiveView> view;
    if (!map || FAILED(map->QueryInterface(IID_IActiveView, reinterpret_cast<void**>(&view))))
        logNullPointer(kFrameFile, 580);
    CComPtr<IEnvelope> savedExtent;
    if (view) {
        CComPtr<IEnvelope> current;
        CComPtr<IClone> clone, copy;
        if (vmOk(view->get_Extent(&current)) && current &&
            SUCCEEDED(current->QueryInterface(IID_IClone, reinterpret_cast<void**>(&clone))) &&
            vmOk(clone->Clone(&copy)))
            copy->QueryInterface(IID_IEnvelope, reinterpret_cast<void**>(&savedExtent));
        if (p->extent)
            vmOk(view->put_Extent(p->extent));
    }
    VMAcetateConvertor acetate(this);
    acetate.setImageSize(p->imageWidth, p->imageHeight, p->dpi);
    acetate.setFeatureCSys(p->featureCoordSys);
    bool converted = acetate.convert(requestLayers);
    if (view && savedExtent)
        vmOk(view->put_Extent(savedExtent));
    if (!converted)
        return false;
    CComPtr<IMapDescriptorAdmin> admin;
    if (FAILED(
            description->QueryInterface(IID_IMapDescriptorAdmin, reinterpret_cast<void**>(&admin))))
        logNullPointer(kFrameFile, 600);
    CComPtr<IGraphicElements> graphics;
    graphics.Attach(createObject<IGraphicElements>(CLSID_GraphicElements, IID_IGraphicElements));
    if (!graphics)
        logNullPointer(kFrameFile, 605);
    TOruRef<COruObjectList> custom(acetate.getCustomGraphics());
    for (COruPosition* pos = custom->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(custom->getNext(pos));
        auto* g = dynamic_cast<VMCustomGraphic*>(o.get());
        CComPtr<IElement> element;
        if (g)
            element.Attach(g->getElement());
        if (!element)
            continue;
        if (g->getUType() == 1) {
            CComPtr<IGraphicElement> ge;
            if (graphics && SUCCEEDED(element->QueryInterface(IID_IGraphicElement,
                                                              reinterpret_cast<void**>(&ge))))
                vmOk(graphics->Add(ge));
        } else if (admin) {
            vmOk(admin->AddElement(element));
        }
    }
    if (description2 && graphics)
        vmOk(description2->putref_CustomGraphics(graphics));
    TOruRef<COruObjectList> surrounds(acetate.getSurrounds());
    for (COruPosition* pos = surrounds->getHeadPosition(); admin && pos;) {
        TOruRef<IOruObject> o(surrounds->getNext(pos));
        auto* placed = dynamic_cast<VMSurround*>(o.get());
        CComPtr<IMapSurround> surround;
        if (placed)
            surround.Attach(placed->getSurround());
        if (surround)
            vmOk(admin->AddSurround(surround, long(placed->getX()),
                                    long(p->imageHeight) - long(placed->getY()),
                                    placed->getPosition()));
    }
    CComPtr<IImageResult> result;
    HRESULT hr = vurEvered->ExportMapImage(description, image, &result);
    if (admin) {
        admin->ClearElements();
        admin->ClearSurrounds();
    }
    if (description2)
        description2->putref_CustomGraphics(nullptr);
    if (FAILED(hr) || !result) {
        printExtendedErrorInfo(vurEvered);
        COruUString message;
        getMsg(message, VMS_BUNDLE,
               hr == E_ABORT ? "msgEXPORTMAPIMAGEABORTED" : "msgEXPORTMAPIMAGEFAILED");
        setError(message);
        return false;
    }
    CComPtr<IEnvelope> drawn;
    vmOk(result->get_Extent(&drawn));
    printEnvelope(drawn, response, formatter, false);
    CComBSTR engineFile;
    vmOk(result->get_URL(&engineFile));
    COruUString engine, file, url;
    cbstr2ustr(engineFile, engine);
    vmPublishFile(p, engine, 0, file, url);
    response += COruUString(u"<OUTPUT url=\"") + url + "\"";
    if (allowResponsePath && *allowResponsePath)
        response += COruUString(u" file=\"") + file + "\"";
    if (resized) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " width=\"%d\" height=\"%d\"", p->imageWidth,
                      p->imageHeight);
        response += buf;
    }
    response += "/>\r\n";
    if (p->hasLegend)
        generateLegend(p, layersCopy, layerDescriptions, description, response);
    return true;
}

bool VMDataframe::generateLegend(VMProperties* p, VMLayerCollection*, ILayerDescriptions*,
                                 IMapDescription* description, COruUString& response) {
    if (!p->hasLegend)
        return true;
    CComPtr<IVurEveredLayout> layout;
    if (FAILED(
            vurEvered->QueryInterface(IID_IVurEveredLayout, reinterpret_cast<void**>(&layout))) ||
        !description) {
        logNullPointer(kFrameFile, 700);
        return false;
    }
    if (p->filterCoordSys && p->extent)
        p->extent->putref_SpatialReference(p->filterCoordSys);
    if (p->featureCoordSys)
        description->putref_SpatialReference(p->featureCoordSys);
    CComPtr<IMapExtent> mapExtent;
    mapExtent.Attach(createObject<IMapExtent>(CLSID_MapExtent, IID_IMapExtent));
    CComPtr<IImageDisplay> display;
    display.Attach(createObject<IImageDisplay>(CLSID_ImageDisplay, IID_IImageDisplay));
    CComPtr<IImageDescription> image;
    image.Attach(createObject<IImageDescription>(CLSID_ImageDescription, IID_IImageDescription));
    CComPtr<IImageType> type;
    type.Attach(createObject<IImageType>(CLSID_ImageType, IID_IImageType));
    if (!mapExtent || !display || !image || !type) {
        logNullPointer(kFrameFile, 715);
        return false;
    }
    mapExtent->putref_Extent(p->extent);
    description->putref_MapArea(mapExtent);
    describeImage(p, display, type, image, static_cast<IVurEveredInit*>(vurEveredInit));
    CComPtr<IImageResult> result;
    HRESULT hr = layout->ExportLegend(p->legend, description, p->legendWidth, p->legendHeight,
                                      p->legendBackground, image, &result);
    if (FAILED(hr) || !result) {
        logHresult(hr);
        return false;
    }
    CComBSTR engineFile;
    vmOk(result->get_URL(&engineFile));
    COruUString engine, file, url;
    cbstr2ustr(engineFile, engine);
    vmPublishFile(p, engine, 1, file, url);
    response += COruUString(u"<LEGEND url=\"") + url + "\"";
    if (allowResponsePath && *allowResponsePath)
        response += COruUString(u" file=\"") + file + "\" ";
    response += "/>\r\n";
    return true;
}

bool VMDataframe::getFeatures(IVxlGetFeatures* request, IOruServerOutputStream* out,
                              CFormatter* formatter, COruUString& coordSeparator,
                              COruUString& tupleSeparator, int featureLimit, int geometryMode) {
    auto flag = [](CVxlAttrImpl* a, bool d) { return a && a->isSet() ? a->getBool() != 0 : d; };
    int limit = featureLimit;
    if (request->getFeatureLimit() && request->getFeatureLimit()->isSet()) {
        limit = request->getFeatureLimit()->getInt();
        if (featureLimit > 0 && featureLimit < limit)
            limit = featureLimit;
    }
    int beginRecord = request->getBeginRecord() && request->getBeginRecord()->isSet()
                          ? request->getBeginRecord()->getInt()
                          : 0;
    COruUString mode = request->getOutputMode() && request->getOutputMode()->isSet()
                           ? request->getOutputMode()->getString()
                           : COruUString(u"binary");
    bool geometry = flag(request->getGeometry(), true);
    bool attributes = flag(request->getAttributes(), true);
    bool envelope = flag(request->getEnvelope(), false);
    bool globalEnvelope = flag(request->getGlobalEnvelope(), false);
    bool compact = flag(request->getCompact(), false);
    bool checkEsc = flag(request->getCheckESC(), false);
    bool skip = flag(request->getSkipFeatures(), false);
    TOruRef<IVxlLayer> requestLayer(request->getLayer());
    COruUString id = requestLayer && requestLayer->getID() && requestLayer->getID()->isSet()
                         ? requestLayer->getID()->getString()
                         : COruUString();
    TOruRef<VMLayer> layer(layers->findById(id));
    if (!layer) {
        Formattable arg(id);
        COruUString message;
        getMsg(message, VMS_BUNDLE, "msgLAYERNOTFOUND", &arg);
        sendError(message, out);
        return false;
    }
    TOruRef<IVxlQuery> query(request->getQuery());
    double accuracy = 0;
    if (query && query->getAccuracy() && query->getAccuracy()->isSet())
        accuracy = query->getAccuracy()->getDouble();
    if (accuracy < 1e-16)
        accuracy = 1e-16;
    if (query && query->getFeatureLimit() && query->getFeatureLimit()->isSet()) {
        limit = query->getFeatureLimit()->getInt();
        if (featureLimit > 0 && featureLimit < limit)
            limit = featureLimit;
    }
    VMSubfieldsFilter subfields;
    CComPtr<ILayer> object;
    object.Attach(layer->getVOLayer());
    ICursor* cursor = nullptr;
    IGeometry* shape = nullptr;
    bool ok = layer->queryFeatures(object, query.get(), cursor, shape, subfields, envelope);
    CComPtr<ICursor> cursorHolder;
    cursorHolder.Attach(cursor);
    CComPtr<IGeometry> shapeHolder;
    shapeHolder.Attach(shape);
    if (!ok) {
        COruUString message = error ? *error : COruUString();
        sendError(message, out);
        return false;
    }
    const bool xml = mode.isEqualTo(COruUString(u"xml")) || mode.isEqualTo(COruUString(u"newxml"));
    bool sendGeometry = geometry && (xml ? geometryMode != 2 : geometryMode == 0);
    FSStream stream(status);
    stream.setFlags(sendGeometry, attributes, envelope, compact, checkEsc, skip, globalEnvelope);
    stream.setLimits(limit, beginRecord);
    stream.setFormatter(formatter);
    stream.setSeparators(coordSeparator, tupleSeparator);
    stream.setNewFieldsFormat(mode.isEqualTo(COruUString(u"newxml")));
    stream.setAccuracy(accuracy);
    stream.setFieldsFilter(&subfields);
    CComPtr<ILayerFields> fields;
    if (object)
        object->QueryInterface(IID_ILayerFields, reinterpret_cast<void**>(&fields));
    if (!xml) {
        if (cursorHolder)
            stream.sendBin(cursorHolder, out);
        else {
            COruUString message;
            getMsg(message, VMS_BUNDLE, "msgNOBINBUFFER");
            sendError(message, out);
        }
    } else if (cursorHolder) {
        stream.sendXML(cursorHolder, fields, out);
    } else {
        stream.sendXML(shapeHolder.get(), out);
    }
    return true;
}
