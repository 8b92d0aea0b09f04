/*
 * Collects the drawing settings of one data frame and turns them into service information text and
 * output file names. The constructor takes the defaults from the service context, init adds what
 * the engine knows about the frame, and modifyFrom_VXLProperties lays a request over that,
 * changing only what the request names. For a single request, cloneProperties makes an object that
 * can be changed without touching the original. A legend is special, since it also lives in the
 * context's map: dropLegend takes it out again, at the latest when the object is destroyed.
 */
#include "VMProperties.h"

#include <unicode/fmtable.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CVxlAttrImpl.h"
#include "IVxlBackground.h"
#include "IVxlDraw.h"
#include "IVxlEnvelope.h"
#include "IVxlImageSize.h"
#include "IVxlLegend.h"
#include "IVxlOutput.h"
#include "IVxlProperties.h"
#include "VMUtil.h"
#include "kellutil.h"

// Image type, URL and folder come from the service settings in the context, and the legend starts
// with the same folder and URL as the image. The layout flag decides which list of forbidden image
// types readOutput consults.
VMProperties::VMProperties(VMContext* creator, bool layout)
    : VMContext(creator), outputType(imageType), outputBaseUrl(outputUrl),
      outputDirectory(outputPath), legendBaseUrl(outputUrl), legendDirectory(outputPath),
      forLayout(layout) {}

// Reads the data frame that mapName in the context names, so mapName has to be set before. It
// returns true even when the engine has no such frame; the members then keep their defaults and
// propertiesText stays empty.
bool VMProperties::init() {
    CComPtr<IVurEveredInfo> info;
    if (!vurEvered || !vmOk(vurEvered->GetServerInfo(mapName, &info)) || !info)
        return true;
    vmOk(info->get_Extent(&extent));
    CComPtr<IMapDescription> description;
    vmOk(info->get_DefaultMapDescription(&description));
    if (description) {
        vmOk(description->get_SpatialReference(&featureCoordSys));
        // Both pointers share one object here. A request later replaces a pointer and doesn't
        // change the object, so setting one coordinate system leaves the other alone.
        filterCoordSys = featureCoordSys;
    }
    propertiesText = "<PROPERTIES>\r\n";
    CComPtr<IOVINSpatialReference> text;
    if (featureCoordSys && SUCCEEDED(featureCoordSys->QueryInterface(
                               IID_IOVINSpatialReference, reinterpret_cast<void**>(&text)))) {
        long length = 0;
        text->get_ExportLength(&length);
        CComBSTR exported;
        vmOk(text->Export(&exported));
        long id = 0;
        CComPtr<ISpatialReferenceInfo> refInfo;
        if (SUCCEEDED(featureCoordSys->QueryInterface(IID_ISpatialReferenceInfo,
                                                      reinterpret_cast<void**>(&refInfo))))
            refInfo->get_FactoryCode(&id);
        else
            logNullPointer("./Src/VMProperties", 60);
        IID guid;
        // An export that parses as a GUID is an identifier and not the text of a coordinate
        // system. No coordinate system elements are written for it; the client and the log get a
        // warning naming the frame.
        if (exported.m_str && SUCCEEDED(IIDFromString(exported.m_str, &guid))) {
            COruUString name;
            cbstr2ustr(mapName, name);
            Formattable arg(name);
            sendWarning(VMS_BUNDLE, "msgSPREFUNDEFINED", &arg);
            printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgSPREFUNDEFINED", &arg);
        } else {
            COruUString cs;
            cbstr2ustr(exported, cs);
            // Coordinate system text contains quotation marks, which would end the XML attribute
            // too early if they weren't escaped.
            cs.Escape();
            COruUString idPart;
            // The piece begins by closing the string attribute and leaves its own value open, so
            // the same closing quote fits with and without an id. With id 4326 the result is
            // string="..." id="4326"/>, and with id 0 it is just string="..."/>.
            if (id != 0) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "\" id=\"%ld", id);
                idPart = buf;
            }
            propertiesText += COruUString(u"<FEATURECOORDSYS string=\"") + cs + idPart +
                              "\"/>\r\n<FILTERCOORDSYS string=\"" + cs + idPart + "\"/>\r\n";
        }
    }
    // Units of 0 count as not known, and the element is left out.
    if (mapUnits != 0) {
        COruUString units;
        propertiesText +=
            COruUString(u"<MAPUNITS units=\"") + unitsVel2Str(mapUnits, units) + "\"/>\r\n";
    }
    CComPtr<IColor> background;
    // Compares with S_OK and not with SUCCEEDED, so a success code that means "nothing there" also
    // counts as no background.
    if (info->get_BackgroundColor(&background) == S_OK && background) {
        long r = 0, g = 0, b = 0;
        background->get_Red(&r);
        background->get_Green(&g);
        background->get_Blue(&b);
        char buf[96];
        // The tag stays open here, because the transparent colour, when the frame has one, is
        // added as a second attribute. It is written only together with a background colour.
        std::snprintf(buf, sizeof buf, "<BACKGROUND color=\"%ld,%ld,%ld\"", r, g, b);
        propertiesText += buf;
        CComPtr<IColor> trans;
        if (description && SUCCEEDED(description->get_TransparentColor(&trans)) && trans) {
            trans->get_Red(&r);
            trans->get_Green(&g);
            trans->get_Blue(&b);
            std::snprintf(buf, sizeof buf, " transcolor=\"%ld,%ld,%ld\"", r, g, b);
            propertiesText += buf;
        }
        propertiesText += "/>\r\n";
    }
    return true;
}

// Appends to the caller's text. The opening part was made by init, while the extent is printed at
// each call, with the formatter of that request.
bool VMProperties::getInfo(COruUString& text, CFormatter* formatter) {
    text += propertiesText;
    printEnvelope(extent, text, formatter, true);
    text += "</PROPERTIES>\r\n";
    return true;
}

// Applies the elements the request contains, one by one; a missing element leaves its members as
// they were, and a null request changes nothing. Relative values aren't supported: each given
// value replaces the old one.
bool VMProperties::modifyFrom_VXLProperties(IVxlProperties* p) {
    if (!p)
        return true;
    if (TOruRef<IVxlOutput> output{p->getOutput()})
        readOutput(output.get());
    if (TOruRef<IVxlLegend> legendElement{p->getLegend()}) {
        // The map makes the legend (none for display="false"); it goes from
        // the map again when the request is answered.
        dropLegend();
        legend.Attach(createLegend(legendElement.get(), map, legendWidth, legendHeight));
        hasLegend = legend != nullptr;
        legendBackground.Attach(
            createColor(legendElement->getBackgroundColor(), 255, 255, 255, 1.0));
    }
    // Attach stores whatever createSpReference returns, so a null result clears the old coordinate
    // system instead of keeping it.
    if (TOruRef<IVxlCoordSys> cs{p->getFeatureCoordSys()})
        featureCoordSys.Attach(createSpReference(cs.get()));
    if (TOruRef<IVxlCoordSys> cs{p->getFilterCoordSys()})
        filterCoordSys.Attach(createSpReference(cs.get()));
    if (TOruRef<IVxlImageSize> size{p->getImageSize()})
        readImageSize(size.get());
    else if (hasLegend)
        printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgINCMPLGND");
    if (TOruRef<IVxlDraw> draw{p->getDraw()}) {
        if (draw->getMap() && draw->getMap()->isSet())
            drawMap = draw->getMap()->getBool() != 0;
    }
    if (TOruRef<IVxlEnvelope> env{p->getEnvelope()}) {
        extent.Attach(envelopeVxl2Vel(env.get()));
        // A new envelope starts with reaspect on again, even if an earlier one had switched it
        // off. Only its own attribute can turn it off.
        reaspect = true;
        if (env->getReaspect() && env->getReaspect()->isSet())
            reaspect = env->getReaspect()->getBool() != 0;
    }
    if (TOruRef<IVxlBackground> bg{p->getBackground()}) {
        // Both colours are replaced together, so a new background doesn't inherit the transparent
        // colour of an earlier one.
        backgroundColor.Attach(createColor(bg->getColor()));
        transparentColor.Attach(createColor(bg->getTransColor()));
    }
    return true;
}

// Reads type, names, folders and URLs of the output. What is refused leaves the earlier value in
// place, so the request goes on with the service's settings.
void VMProperties::readOutput(IVxlOutput* output) {
    if (!output)
        return;
    if (CVxlAttrImpl* type = output->getType(); type && type->isSet()) {
        // Layouts and data frame images have separate lists of forbidden types. A null list
        // forbids nothing. For a type on the list, the warning names both the refused type and the
        // one kept.
        COruUStringArray* forbidden = forLayout ? forbiddenLayoutTypes : forbiddenImageTypes;
        if (forbidden && forbidden->find(type->getString()) >= 0) {
            Formattable a(type->getString()), b(outputType);
            printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgNOTALLOWEDIMGFRMT", &a, &b);
        } else {
            outputType = type->getString();
        }
    }
    // Takes the string by value, so the attribute in the request isn't changed.
    auto slashes = [](COruUString s) {
        s.findAndReplace(COruUString(u"\\"), COruUString(u"/"));
        return s;
    };
    // Files and folders a request names are used only inside the service's
    // output folder: a request never places a file anywhere else.
    auto inside = [&](const COruUString& path, bool isFile) {
        char root[PATH_MAX], resolved[PATH_MAX];
        if (!realpath(outputPath.toUTF8().c_str(), root))
            return false;
        std::string p = path.toUTF8();
        std::string folder = p;
        if (isFile) {
            // For a file only its folder is resolved, since realpath fails on a file that doesn't
            // exist yet. A last part of ".." is refused separately: in "/srv/out/.." the folder
            // part is inside, but the whole path names the parent.
            size_t slash = p.rfind('/');
            folder = slash == std::string::npos ? "." : p.substr(0, slash);
            if (slash != std::string::npos && p.substr(slash + 1) == "..")
                return false;
        }
        if (folder.empty() || folder[0] != '/' || !realpath(folder.c_str(), resolved))
            return false;
        std::string r = resolved, base = root;
        // The slash after base matters: with base "/srv/out", the folder "/srv/out/a" matches,
        // while "/srv/out2" would pass a plain prefix comparison but doesn't pass this one.
        bool ok = r == base || r.rfind(base + "/", 0) == 0;
        if (!ok) {
            Formattable arg(path);
            printMsg(ORU_LEVEL_WARNING, VMS_BUNDLE, "msgOUTPUTOUTSIDE", &arg);
        }
        return ok;
    };
    if (CVxlAttrImpl* a = output->getURL(); a && a->isSet())
        outputFileUrl = a->getString();
    if (CVxlAttrImpl* a = output->getName();
        a && a->isSet() && inside(slashes(a->getString()), true))
        outputFileName = slashes(a->getString());
    if (CVxlAttrImpl* a = output->getBaseURL(); a && a->isSet())
        outputBaseUrl = a->getString();
    if (CVxlAttrImpl* a = output->getPath();
        a && a->isSet() && inside(slashes(a->getString()), false))
        outputDirectory = slashes(a->getString());
    if (CVxlAttrImpl* a = output->getLegendURL(); a && a->isSet())
        legendFileUrl = a->getString();
    if (CVxlAttrImpl* a = output->getLegendName(); a && a->isSet() && inside(a->getString(), true))
        legendFileName = a->getString();
    if (CVxlAttrImpl* a = output->getLegendBaseURL(); a && a->isSet())
        legendBaseUrl = a->getString();
    if (CVxlAttrImpl* a = output->getLegendPath(); a && a->isSet() && inside(a->getString(), false))
        legendDirectory = a->getString();
}

// Each value is taken on its own and as it stands, negative numbers included. VMLayout::getLayout
// reads a negative size or resolution as one that wasn't given.
void VMProperties::readImageSize(IVxlImageSize* size) {
    if (!size)
        return;
    if (CVxlAttrImpl* a = size->getHeight(); a && a->isSet())
        imageHeight = a->getInt();
    if (CVxlAttrImpl* a = size->getWidth(); a && a->isSet())
        imageWidth = a->getInt();
    if (CVxlAttrImpl* a = size->getDPI(); a && a->isSet())
        dpi = a->getInt();
}

// Produces the path of an output file and the URL that belongs to it, shared by map and legend.
void VMProperties::makeName(const COruUString& name, const COruUString& fileUrl,
                            const COruUString& directory, const COruUString& baseUrl,
                            COruUString& file, COruUString& url) {
    // A name from the request is used unchanged: no extension is added, and the URL is the one the
    // request gave, which may be empty.
    if (!name.isEmpty()) {
        file = name;
        url = fileUrl;
        return;
    }
    COruUString unique = getUniqueString();
    // File and URL end in the same unique name, so the extension has to be on it before either is
    // built. With the name "img1", type png24 and base URL "/output", the URL is
    // "/output/img1.png"; a base URL that already ends in a slash gives the same.
    addCorrectImageFileExtention(unique);
    file = directory;
    file.addFile(unique);
    url = baseUrl;
    if (!url.endsWith(COruUString(u"/")))
        url += "/";
    url += unique;
}

void VMProperties::createOutputFileName_Map(COruUString& file, COruUString& url) {
    makeName(outputFileName, outputFileUrl, outputDirectory, outputBaseUrl, file, url);
}
void VMProperties::createOutputFileName_Legend(COruUString& file, COruUString& url) {
    makeName(legendFileName, legendFileUrl, legendDirectory, legendBaseUrl, file, url);
}
// A layout is the main picture of its request and uses the map's name settings.
void VMProperties::createOutputFileName_Layout(COruUString& file, COruUString& url) {
    createOutputFileName_Map(file, url);
}

// Turns the image type into a file extension: png8 and png24 both become .png, jpeg becomes .jpg,
// and other types are used as they are, such as gif for .gif.
void VMProperties::addCorrectImageFileExtention(COruUString& name) {
    if (outputType.isEqualTo(COruUString(u"png8")) || outputType.isEqualTo(COruUString(u"png24")))
        name += ".png";
    else if (outputType.isEqualTo(COruUString(u"jpeg")))
        name += ".jpg";
    else
        name += COruUString(u".") + outputType;
}

// Can be called repeatedly: without a legend it does nothing. The map has to be the one the legend
// was made in, as the surround is deleted through it.
void VMProperties::dropLegend() {
    if (!legend)
        return;
    // The surround is another interface of the legend object, so it is fetched and deleted from
    // the map while the legend is still held.
    CComPtr<IMapSurround> surround;
    if (map &&
        SUCCEEDED(legend->QueryInterface(IID_IMapSurround, reinterpret_cast<void**>(&surround))))
        vmOk(map->DeleteMapSurround(surround));
    legend.Release();
    hasLegend = false;
}

// Returns a new object that belongs to the caller. The legend and hasLegend are left out on
// purpose: the destructor takes the legend off the map, and a copied pointer would make the copy
// remove the original's legend. propertiesText isn't copied either, so a copy is for drawing and
// not for getInfo.
VMProperties* VMProperties::cloneProperties() {
    auto* c = new VMProperties(this, false);
    c->legendWidth = legendWidth;
    c->legendHeight = legendHeight;
    c->legendBackground = legendBackground;
    c->backgroundColor = backgroundColor;
    c->transparentColor = transparentColor;
    c->outputType = outputType;
    c->outputFileUrl = outputFileUrl;
    c->outputFileName = outputFileName;
    c->outputBaseUrl = outputBaseUrl;
    c->outputDirectory = outputDirectory;
    c->legendFileUrl = legendFileUrl;
    c->legendFileName = legendFileName;
    c->legendBaseUrl = legendBaseUrl;
    c->legendDirectory = legendDirectory;
    c->featureCoordSys = featureCoordSys;
    c->filterCoordSys = filterCoordSys;
    c->imageHeight = imageHeight;
    c->imageWidth = imageWidth;
    c->dpi = dpi;
    c->drawMap = drawMap;
    // The extent is a copy: a request that changes it changes only its own.
    if (extent) {
        // Colours and coordinate systems can be shared, since this class replaces them as a whole.
        // The envelope is built anew from its four coordinates, and only its spatial reference is
        // shared with the original.
        double v[4];
        extent->QueryCoords(&v[0], &v[1], &v[2], &v[3]);
        c->extent.Attach(createObject<IEnvelope>(CLSID_Envelope, IID_IEnvelope));
        if (c->extent) {
            c->extent->PutCoords(v[0], v[1], v[2], v[3]);
            CComPtr<ISpatialReference> r;
            extent->get_SpatialReference(&r);
            c->extent->putref_SpatialReference(r);
        }
    }
    c->reaspect = reaspect;
    return c;
}
