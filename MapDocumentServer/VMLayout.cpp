/*
 * Describes the page of the open map document once at start-up and exports it as an image or
 * vector file on request. VMLayout::init stores the page size and the opening LAYOUTINFO text;
 * getInfo completes that text, and getLayout takes its proportions from the stored envelope, so
 * init has to run first. An export settles the image type and size, replaces the map descriptions
 * of the frames the request names, sets the page extent, runs the engine and writes the answer.
 * The page belongs to the engine and outlives the request, so its old frame descriptions are kept
 * aside and put back on leaving. Along the way the context's mapName, map and mapUnits are
 * switched to the frame being handled.
 */
#include "VMLayout.h"

#include <unicode/fmtable.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "IOruServerOutputStream.h"
#include "IVxlCoordSys.h"
#include "IVxlDataframe.h"
#include "IVxlEnvelope.h"
#include "IVxlGetLayout.h"
#include "IVxlLayerList.h"
#include "IVxlProperties.h"
#include "IVxlScale.h"
#include "ScaleHandler.h"
#include "VMDataframe.h"
#include "VMLayerCollection.h"
#include "VMProperties.h"
#include "VMUtil.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {
const char kLayoutFile[] = "./Src/VMLayout";

// Logs the message, sends it to the client and returns false, so that a caller can leave with
// "return layoutError(...)". The optional arg fills the message's placeholder; with a null arg,
// getMsg gets no argument at all.
bool layoutError(const char* key, IOruServerOutputStream* out, const COruUString* arg = nullptr) {
    Formattable a(arg ? *arg : COruUString());
    COruUString message;
    getMsg(message, VMS_BUNDLE, key, arg ? &a : nullptr);
    printMsg(ORU_LEVEL_ERROR, message);
    sendError(message, out);
    return false;
}
} // namespace

// Returns true even when the document offers no layout or page, so a missing layout doesn't stop
// the service. In that case m_pageEnvelope stays null, which getLayout later sees as a page of
// size 0 and answers with an error.
bool VMLayout::init() {
    CComPtr<IVurEveredLayout> layout;
    CComPtr<IPage> page;
    if (!vurEvered || FAILED(vurEvered->QueryInterface(IID_IVurEveredLayout,
                                                       reinterpret_cast<void**>(&layout)))) {
        logNullPointer(kLayoutFile, 80);
        return true;
    }
    vmOk(layout->get_Page(&page));
    if (!page)
        return true;
    long units = 0;
    vmOk(page->get_Units(&units));
    m_pageUnits = int(units);
    COruUString name;
    // Unit 1 gets its name here and not from unitsVel2Str, so the text always says "inches" for
    // it.
    if (m_pageUnits == 1)
        name = "inches";
    else
        unitsVel2Str(m_pageUnits, name);
    // The element is left open on purpose: getInfo adds the page envelope and the closing tag for
    // each request.
    m_layoutInfo = COruUString(u"<LAYOUTINFO pageunits=\"") + name + "\">\r\n";
    double w = 0, h = 0;
    vmOk(page->QuerySize(&w, &h));
    // Attach takes over the reference createObject returns without adding another one. The page is
    // stored as a rectangle from 0,0 to its width and height, in page units.
    m_pageEnvelope.Attach(createObject<IEnvelope>(CLSID_Envelope, IID_IEnvelope));
    if (m_pageEnvelope)
        m_pageEnvelope->PutCoords(0, 0, w, h);
    return true;
}

bool VMLayout::getInfo(IVxlGetServiceInfo*, IOruServerOutputStream* out, CFormatter* formatter) {
    // Works on a copy, because the envelope is added with the formatter of this request and the
    // stored text has to stay as init left it.
    COruUString text = m_layoutInfo;
    printEnvelope(m_pageEnvelope, text, formatter, false);
    text += "</LAYOUTINFO>\r\n";
    return out->write(text.toUTF8().c_str()) != 0;
}

// Answers one layout request. Until the export has succeeded, a failure is sent through
// layoutError, and no part of the normal response has been written by then: the response text is
// collected in a string and written in one go at the end.
bool VMLayout::getLayout(IVxlGetLayout* request, IOruServerOutputStream* out,
                         CFormatter* formatter) {
    TOruRef<VMProperties> p(new VMProperties(this, true));
    // VMProperties starts with a default image size and resolution. Setting them to -1 makes a
    // value the request left out recognisable further down, where a negative number means "not
    // given".
    p->imageWidth = p->imageHeight = p->dpi = -1;
    TOruRef<IVxlProperties> requestProperties(request->getProperties());
    if (requestProperties)
        p->modifyFrom_VXLProperties(requestProperties.get());
    // A negative format means the image type is unknown. The request is then not refused but
    // answered as jpg, and raster stays true. For a known type, raster tells pixel images from
    // vector files, which have no pixel size.
    int format = OruConvertORUStringToImageFormat(p->outputType);
    bool raster = true;
    if (format < 0) {
        Formattable arg(p->outputType);
        printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgUNSUPIMGFORMAT", &arg);
        p->outputType = "jpg";
        format = 1;
    } else {
        raster = !isImageFormatVector(format);
    }
    double w = 0, h = 0;
    if (m_pageEnvelope) {
        m_pageEnvelope->get_Width(&w);
        m_pageEnvelope->get_Height(&h);
    }
    // Written as !(w > 0) so that a NaN is refused as well as zero and negative sizes. It also
    // covers the missing page envelope, where w and h are still 0, and it keeps the division h / w
    // below valid.
    if (!(w > 0) || !(h > 0))
        return layoutError("msgLAYOUTEXPORTFAILED", out);
    const double wInches = ScaleHandler::convert(w, unitsVel2Oru(m_pageUnits), 2);
    const double hInches = ScaleHandler::convert(h, unitsVel2Oru(m_pageUnits), 2);
    int width = p->imageWidth, height = p->imageHeight, dpi = p->dpi;
    if (raster) {
        const double ratio = h / w;
        // One missing side is enough to drop both, and the size then comes from the page at 96
        // pixels per inch: a page of 8.5 by 11 inches becomes 816 by 1056 pixels.
        if (width < 0 || height < 0) {
            printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgNOWH");
            width = int(wInches * 96);
            height = int(hInches * 96);
        } else {
            // Keeps roughly the number of pixels asked for but gives them the proportions of the
            // page. With 400 by 300 pixels and a page of 8.5 by 11 inches, ratio is 1.294, s is
            // the square root of 120000 / 1.294, about 304.5, and the image becomes 304 by 394.
            // The height is computed from s before rounding, so the rounding of the width doesn't
            // add to its error.
            double s = std::sqrt(double(width) * double(height) / ratio);
            width = int(s);
            height = int(s * ratio);
        }
        bool autoresize = request->getAutoResize() && request->getAutoResize()->isSet() &&
                          request->getAutoResize()->getBool();
        if (!checkImageSizes(pixelLimit, width, height, autoresize, m_resized))
            return layoutError("msgIMGTOOBIG", out);
        // The engine's own maximum is set to the size of this image, after the service's pixel
        // limit has been checked. An engine without IVurEveredInit2 keeps its own maximum.
        CComPtr<IVurEveredInit2> init2;
        if (vurEveredInit && SUCCEEDED(vurEveredInit->QueryInterface(
                                 IID_IVurEveredInit2, reinterpret_cast<void**>(&init2)))) {
            init2->put_MaxImageHeight(height);
            init2->put_MaxImageWidth(width);
        }
        // For pixel images the resolution follows from the size, and a dpi given in the request is
        // not used: 304 pixels over 8.5 inches give 35. Vector output takes the dpi of the
        // request, or 96 without one.
        dpi = wInches > 0 ? int(double(width) / wInches) : 96;
    } else if (dpi < 0) {
        printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgNODPI");
        dpi = 96;
    }
    CComPtr<IVurEveredLayout> layout;
    CComPtr<IPage> page;
    if (FAILED(
            vurEvered->QueryInterface(IID_IVurEveredLayout, reinterpret_cast<void**>(&layout))) ||
        !vmOk(layout->get_Page(&page)) || !page)
        return layoutError("msgLAYOUTEXPORTFAILED", out);
    // The page's own frames, put back after the export: a request's changes
    // to its data frames never reach the next request.
    std::vector<CComPtr<IMapDescription>> saved;
    long frameCount = 0;
    page->get_FrameCount(&frameCount);
    for (long i = 0; i < frameCount; ++i) {
        // The entry is added before the call, so that saved[i] belongs to frame i even when the
        // call fails. Such an entry stays null, and Restore skips it.
        saved.emplace_back();
        page->get_FrameMapDescription(i, &saved.back());
    }
    // The destructor does the work, so the frames are put back on the early error returns in the
    // loop below too. restore is declared after page and saved and is therefore destroyed before
    // them, while both are still valid.
    struct Restore {
        IPage* page;
        std::vector<CComPtr<IMapDescription>>& saved;
        ~Restore() {
            for (size_t i = 0; i < saved.size(); ++i)
                if (saved[i])
                    page->putref_FrameMapDescription(long(i), saved[i]);
        }
    } restore{page, saved};
    TOruRef<COruObjectList> frames(request->getDataframes());
    for (COruPosition* pos = frames ? frames->getHeadPosition() : nullptr; pos;) {
        // getNext moves pos forward before anything is tested, so the continue below can't loop on
        // the same entry. Entries that aren't data frames or carry no id are passed over without a
        // message.
        TOruRef<IOruObject> o(frames->getNext(pos));
        TOruRef<IVxlDataframe> frame = oruQuery<IVxlDataframe>(o.get(), VXL_IID_DATAFRAME);
        if (!frame || !frame->getID() || !frame->getID()->isSet())
            continue;
        COruUString id = frame->getID()->getString();
        CComBSTR bid;
        ustr2cbstr(id, bid);
        CComPtr<IVurEveredInfo> info;
        CComPtr<IMapDescription> description;
        // An id the engine doesn't know ends the whole request with an error naming that id.
        // Frames already changed by earlier entries are put back by Restore.
        if (SUCCEEDED(vurEvered->GetServerInfo(bid, &info)) && info)
            info->get_DefaultMapDescription(&description);
        if (!description)
            return layoutError("msgDFNOTFOUND", out, &id);
        // mapName and map still hold the values of the previous frame. They are emptied first
        // because the engine writes through their address, and the old string or reference would
        // otherwise be lost without being freed.
        mapName.Empty();
        info->get_Name(&mapName);
        CComPtr<IVurEveredObjects> objects;
        map.Release();
        if (SUCCEEDED(vurEvered->QueryInterface(IID_IVurEveredObjects,
                                                reinterpret_cast<void**>(&objects))))
            objects->get_Map(mapName, &map);
        long units = 0;
        info->get_MapUnits(&units);
        mapUnits = int(units);
        CComPtr<ISpatialReference> mapReference;
        if (map)
            map->get_SpatialReference(&mapReference);
        // Each coordinate system is looked for in three places: the frame's own element wins, then
        // the one in the request's properties, then that of the map. The result may still be null,
        // for instance without a map, so filter and feature are tested before most uses.
        CComPtr<ISpatialReference> filter = p->filterCoordSys ? p->filterCoordSys : mapReference;
        CComPtr<ISpatialReference> feature = p->featureCoordSys ? p->featureCoordSys : mapReference;
        if (TOruRef<IVxlCoordSys> c{frame->getFilterCoordSys()})
            filter.Attach(createSpReference(c.get()));
        if (TOruRef<IVxlCoordSys> c{frame->getFeatureCoordSys()})
            feature.Attach(createSpReference(c.get()));
        description->putref_SpatialReference(feature);
        TOruRef<IVxlEnvelope> env(frame->getEnvelope());
        TOruRef<IVxlScale> scale(frame->getScale());
        // An envelope takes precedence over a scale. With neither of them, the description keeps
        // the area it came with.
        if (env) {
            CComPtr<IEnvelope> e;
            e.Attach(envelopeVxl2Vel(env.get()));
            if (e) {
                if (filter)
                    e->putref_SpatialReference(filter);
                CComPtr<IMapExtent> extent;
                extent.Attach(createObject<IMapExtent>(CLSID_MapExtent, IID_IMapExtent));
                if (extent) {
                    extent->putref_Extent(e);
                    description->putref_MapArea(extent);
                }
            }
        } else if (scale && scale->getRF() && scale->getRF()->isSet() &&
                   scale->getRF()->getDouble() > 0) {
            // Reached only with a positive scale. A coordinate the request leaves out counts as 0.
            CComPtr<IPoint> center;
            center.Attach(createObject<IPoint>(CLSID_Point, IID_IPoint));
            CComPtr<ICenterAndScale> cs;
            cs.Attach(createObject<ICenterAndScale>(CLSID_CenterAndScale, IID_ICenterAndScale));
            if (center && cs) {
                double x = scale->getX() && scale->getX()->isSet() ? scale->getX()->getDouble() : 0;
                double y = scale->getY() && scale->getY()->isSet() ? scale->getY()->getDouble() : 0;
                center->PutCoords(x, y);
                // The point is given in the filter coordinate system but the description works in
                // the feature one, so it is labelled with the first and then projected into the
                // second. Without the label, Project would not know what to convert from.
                if (filter)
                    center->putref_SpatialReference(filter);
                if (feature)
                    center->Project(feature);
                cs->putref_Center(center);
                cs->put_MapScale(scale->getRF()->getDouble());
                description->putref_MapArea(cs);
            }
        }
        if (TOruRef<IVxlLayerList> list{frame->getLayerList()}) {
            // The collection is created with this object as its context, so mapName has to hold
            // the frame's id before that. If the collection can't be set up or changed, the
            // description keeps its own layers.
            ustr2cbstr(id, mapName);
            TOruRef<VMLayerCollection> collection(new VMLayerCollection(this));
            if (collection->init() && collection->modifyFrom_LayerList(list.get(), true, false)) {
                CComPtr<ILayerDescriptions> d;
                d.Attach(collection->getLayerDescriptions(description));
                if (d)
                    description->putref_LayerDescriptions(d);
            }
        }
        // The description reaches the page only now, once area, coordinate system and layers are
        // in it. Frames are matched by the name in their current description, and each one that
        // carries the id gets the new description.
        long count = 0;
        page->get_FrameCount(&count);
        for (long i = 0; i < count; ++i) {
            CComPtr<IMapDescription> current;
            page->get_FrameMapDescription(i, &current);
            CComBSTR currentName;
            if (current)
                current->get_Name(&currentName);
            COruUString n;
            cbstr2ustr(currentName, n);
            if (n == id)
                page->putref_FrameMapDescription(i, description);
        }
    }
    // The old extent is fetched before it is replaced. An envelope in the request's properties
    // selects part of the page; otherwise the whole page is exported.
    CComPtr<IEnvelope> savedExtent;
    page->get_Extent(&savedExtent);
    page->putref_Extent(p->extent ? p->extent : m_pageEnvelope);
    CComPtr<IImageType> type;
    type.Attach(createObject<IImageType>(CLSID_ImageType, IID_IImageType));
    CComPtr<IImageDisplay> display;
    display.Attach(createObject<IImageDisplay>(CLSID_ImageDisplay, IID_IImageDisplay));
    CComPtr<IImageDescription> image;
    image.Attach(createObject<IImageDescription>(CLSID_ImageDescription, IID_IImageDescription));
    if (!type || !display || !image)
        return layoutError("msgLAYOUTEXPORTFAILED", out);
    type->put_Format(format);
    type->put_ReturnType(0);
    // Vector output gets a resolution but no pixel size, and a pixel size below 1 isn't passed on
    // either.
    if (raster && width >= 1 && height >= 1) {
        display->put_Height(height);
        display->put_Width(width);
    }
    display->put_DeviceResolution(dpi);
    CComBSTR directory;
    ustr2cbstr(p->outputDirectory, directory);
    vurEveredInit->put_PhysicalOutputDirectory(directory);
    image->putref_Type(type);
    image->putref_Display(display);
    CComPtr<IImageResult> result;
    HRESULT hr = layout->ExportLayout(page, image, &result);
    // Put back before the result is looked at, so a failed export leaves the page extent as it was
    // too.
    if (savedExtent)
        page->putref_Extent(savedExtent);
    if (FAILED(hr) || !result) {
        printExtendedErrorInfo(vurEvered);
        return layoutError("msgLAYOUTEXPORTFAILED", out);
    }
    COruUString response(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VELXML "
                         u"version=\"1.1\">\r\n<RESPONSE>\r\n<LAYOUT>\r\n");
    CComPtr<IEnvelope> exported;
    result->get_Extent(&exported);
    printEnvelope(exported, response, formatter, false);
    CComBSTR engineFile;
    result->get_URL(&engineFile);
    COruUString engine, file, url;
    cbstr2ustr(engineFile, engine);
    // Fills file and url from the path the engine reports, using the output settings in p.
    vmPublishFile(p.get(), engine, 2, file, url);
    response += COruUString(u"<OUTPUT url=\"") + url + "\"";
    // The path on the server is told only when the service's switch allows it. allowResponsePath
    // points to that switch, so both the pointer and its value are tested.
    if (allowResponsePath && *allowResponsePath)
        response += COruUString(u" file=\"") + file + "\"";
    // The size reported is the one computed above, which can differ from the one the request asked
    // for.
    if (raster) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " width=\"%d\" height=\"%d\"", width, height);
        response += buf;
    }
    response += "/>\r\n</LAYOUT>\r\n</RESPONSE>\r\n</VELXML>\r\n";
    out->write(response.toUTF8().c_str());
    return out->finish() == 1;
}
