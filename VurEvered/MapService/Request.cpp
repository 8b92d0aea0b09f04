/*
 * Turns a parsed document into the state that later processing works from, and also serves as the
 * stored form of a service. parse picks the kind of request and passes it on: a service definition
 * goes through parseMap and an image request through parseImage, and both end in merge, which
 * combines properties, workspaces and layers. A registered service is itself a Request, and image
 * requests read its layers, units, limits and output settings. After parsing, addRequest fills
 * what the request left open from the service. The display's output and the resources' workspace
 * list are shared state, set for a parse and then put back or cleared.
 */
#include "Request.h"

#include <cmath>

#include <unicode/fmtable.h>

#include "AcetateLayer.h"
#include "COruObjectDictionary.h"
#include "COruObjectList.h"
#include "COruString.h"
#include "COruUStringArray.h"
#include "CVxlAttrImpl.h"
#include "CVxlProperties.h"
#include "CVxlServiceCommand.h"
#include "CVxlServiceShell.h"
#include "CVxlWorkspaces.h"
#include "Display.h"
#include "Extent.h"
#include "FeatureClassLayer.h"
#include "GeoImageLayer.h"
#include "GetRasterInfo.h"
#include "ILegendRenderer.h"
#include "IOruCoordSys.h"
#include "IOruServerController.h"
#include "IVxlConfig.h"
#include "IVxlDataset.h"
#include "IVxlDocument.h"
#include "IVxlEnvironment.h"
#include "IVxlGetImage.h"
#include "IVxlGetRasterInfo.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlImage.h"
#include "IVxlLayer.h"
#include "IVxlLayerList.h"
#include "IVxlMap.h"
#include "IVxlProperties.h"
#include "IVxlScreen.h"
#include "IVxlWorkspace.h"
#include "LayerCollection.h"
#include "Properties.h"
#include "ResourceDispenser.h"
#include "SymbolParser.h"
#include "VxlIds.h"
#include "kellutil.h"

// Display and resources get an added reference because the caller keeps its own; the objects
// created here already come with the one that the destructor releases.
Request::Request(Display* display, ResourceDispenser* resources)
    : m_imageWorkspaces(new COruObjectDictionary(2048)), m_properties(new Properties()),
      m_layers(new LayerCollection()), m_resources(oruWithRef(resources)),
      m_display(oruWithRef(display)) {}

// A shallow copy: layers, properties and workspaces are shared by reference, so a change through
// one request is seen through the other. The number format is cloned because it has no reference
// count and each destructor deletes its own.
Request::Request(const Request& other)
    : TOruObject(other), m_imageWorkspaces(oruWithRef(other.m_imageWorkspaces)),
      m_workspaces(oruWithRef(other.m_workspaces)), m_properties(oruWithRef(other.m_properties)),
      m_layers(oruWithRef(other.m_layers)), m_resources(oruWithRef(other.m_resources)),
      m_display(oruWithRef(other.m_display)), m_pixelLimit(other.m_pixelLimit),
      m_kind(other.m_kind), m_serviceLayersFirst(other.m_serviceLayersFirst),
      m_dynamic(other.m_dynamic), m_infoRenderer(other.m_infoRenderer),
      m_infoExtensions(other.m_infoExtensions), m_infoEnvelope(other.m_infoEnvelope),
      m_infoFields(other.m_infoFields), m_infoAcetates(other.m_infoAcetates),
      m_infoRelativeScale(other.m_infoRelativeScale), m_showLayers(other.m_showLayers),
      m_strict(other.m_strict), m_useServiceDatum(other.m_useServiceDatum),
      m_returnScale(other.m_returnScale), m_rasterInfo(oruWithRef(other.m_rasterInfo)),
      m_imageDirectories(other.m_imageDirectories), m_screenDPI(other.m_screenDPI),
      m_baseDPI(other.m_baseDPI), m_autoResize(other.m_autoResize),
      m_format(other.m_format ? other.m_format->clone() : nullptr),
      m_allowResponsePath(other.m_allowResponsePath),
      m_imageFeatureLimit(other.m_imageFeatureLimit) {}

Request::~Request() {
    oruRelease(m_imageWorkspaces);
    oruRelease(m_layers);
    oruRelease(m_properties);
    oruRelease(m_display);
    oruRelease(m_resources);
    oruRelease(m_environment);
    oruRelease(m_workspaces);
    oruRelease(m_rasterInfo);
    delete m_format;
}

void Request::setLocale(const COruUString& language, const COruUString& country,
                        const COruUString& variant) {
    m_language = language;
    m_country = country;
    m_variant = variant;
    // The old format goes first, since makeNumberFormat keeps the existing one on failure; a
    // failed creation then leaves null and not a format of the previous locale.
    delete m_format;
    m_format = nullptr;
    makeNumberFormat();
}

icu::Locale Request::locale() const {
    return icu::Locale(m_language.toUTF8().c_str(), m_country.toUTF8().c_str(),
                       m_variant.toUTF8().c_str());
}

void Request::makeNumberFormat() {
    UErrorCode status = U_ZERO_ERROR;
    icu::NumberFormat* format = icu::NumberFormat::createInstance(locale(), status);
    if (U_FAILURE(status) || !format) {
        delete format;
        return;
    }
    // Coordinates must keep their digits: 1234567.12345 would otherwise come out in an English
    // locale as "1,234,567.123", with separators and ICU's default of three decimals.
    format->setGroupingUsed(false);
    format->setMaximumFractionDigits(25);
    delete m_format;
    m_format = format;
}

// Returns an added reference that the caller must release; getLayerCollection does the same.
Properties* Request::getProperties() {
    return oruWithRef(m_properties);
}

LayerCollection* Request::getLayerCollection() {
    return oruWithRef(m_layers);
}

void Request::setError(const char* key, const COruUString* arg) {
    if (arg) {
        Formattable a(*arg);
        getMsg(m_error, "kellms", key, &a);
    } else {
        getMsg(m_error, "kellms", key);
    }
    // Without a catalogue text the key itself becomes the error, so a failure does not end with an
    // empty message.
    if (m_error.isEmpty())
        m_error = key;
}

// Returns 1 when the request was read and 0 otherwise, mostly with the reason in m_error; a null
// document gives 0 and an empty error. `services` may be null, and then no service is found.
int Request::parse(IVxlDocument* document, COruUString& serviceName, CVxlServiceShell* services) {
    m_error.remove();
    if (!document)
        return 0;
    CVxlAttrImpl* cs = document->getCSeparator();
    CVxlAttrImpl* ts = document->getTSeparator();
    // 0 stands for a separator the document did not set. Both are read before the dispatch because
    // merge and createLayer pass them on to properties and layers.
    m_cSeparator = cs && cs->isSet() ? cs->getUChar() : 0;
    m_tSeparator = ts && ts->isSet() ? ts->getUChar() : 0;

    TOruRef<Request> service;
    // The reference is held until parse returns, so the service outlives the reading even if its
    // name is removed from the shell meanwhile.
    if (services)
        service = services->find<Request>(serviceName);

    int type = document->getType();
    const char* key = nullptr;
    switch (type) {
    case VXL_IID_ADDSERVICE:
        key = "msgMS_I1_ADDSERVICE";
        break;
    case VXL_IID_REMOVESERVICE:
        key = "msgMS_I1_REMOVESERVICE";
        break;
    case VXL_IID_CHANGESERVICE:
        key = "msgMS_I1_CHANGESERVICE";
        break;
    case VXL_IID_GETSERVICEINFO:
        key = "msgMS_I1_GETSERVICEINFO";
        break;
    case VXL_IID_GETIMAGE:
        key = "msgMS_I1_GETIMAGE";
        break;
    case VXL_IID_GETRASTERINFO:
        key = "msgMS_I1_GETRASTERINFO";
        break;
    default:
        break;
    }
    if (key) {
        Formattable name(serviceName);
        printMsg(16, "kellms", key, &name);
    }
    switch (type) {
    case VXL_IID_ADDSERVICE:
    case VXL_IID_REMOVESERVICE:
    case VXL_IID_CHANGESERVICE:
        m_kind = kAdministration;
        return parseServiceCommand(document, services);
    case VXL_IID_GETSERVICEINFO:
        m_kind = kServiceInfo;
        return parseServiceInfo(document);
    case VXL_IID_GETIMAGE:
        m_kind = kImage;
        return parseImage(document, service.get());
    case VXL_IID_GETRASTERINFO:
        m_kind = kRasterInfo;
        return parseRasterInfo(document, service.get());
    default:
        printMsg(1, "kellms", "msgMS_E_INCORRECTVXL");
        if (m_error.isEmpty())
            setError("msgMS_E_INCORRECTVXL");
        return 0;
    }
}

int Request::parseServiceCommand(IVxlDocument* document, CVxlServiceShell* services) {
    if (!services)
        return 0;
    CVxlServiceCommand command;
    if (!command.read(document))
        return command.isRemove() ? 1 : 0;
    // The request itself becomes the service; one that cannot be read leaves
    // the old service of its name.
    const CVxlServiceShell::Outcome outcome = services->administer(command, [&]() -> IOruObject* {
        // The added reference lets this request live on as the service after its caller lets go of
        // it. Null reports that the definition could not be read.
        return readServiceDefinition(command.name, command.config.get(), command.image.get())
                   ? oruWithRef<IOruObject>(this)
                   : nullptr;
    });
    // Removing a name that is not registered is done as well.
    return outcome == CVxlServiceShell::kDone || command.isRemove() ? 1 : 0;
}

// Reads the screen's DPI, then the image settings, then the map, so the properties already have
// the DPI when the map is parsed. On false, m_error holds the reason.
bool Request::readServiceDefinition(const COruUString& name, IVxlConfig* config, IVxlImage* image) {
    IVxlEnvironment* environment = config->getEnvironment();
    if (environment) {
        // Takes over the reference that getEnvironment returned, after dropping the one from an
        // earlier reading.
        oruRelease(m_environment);
        m_environment = environment;
        TOruRef<IVxlScreen> screen(environment->getScreen());
        if (screen && screen->getDPI()->isSet()) {
            double dpi = screen->getDPI()->getDouble();
            // Written as a negation so that NaN is refused as well as values below 1, such as 0.5.
            if (!(dpi >= 1.0)) {
                setError("msgMS_SCREEN_BADDPI");
                return false;
            }
            m_screenDPI = dpi;
            m_properties->setDPI(dpi);
        }
    }
    TOruRef<IVxlMap> map(config->getMap());
    if (image) {
        if (image->getURL()->isSet())
            m_outputUrl = image->getURL()->getString();
        if (image->getPath()->isSet())
            m_outputDir = image->getPath()->getString();
        if (image->getPixelCount()->isSet()) {
            double count = image->getPixelCount()->getDouble();
            // Converting a double outside the range of int is undefined, so the range is checked
            // first: 1000000.7 becomes 1000000, while 3000000000 becomes the largest int.
            m_pixelLimit = std::isfinite(count) && count < 2147483647.0 && count > -2147483648.0
                               ? static_cast<int>(count)
                               : 2147483647;
        }
        if (image->getType()->isSet())
            m_imageType = image->getType()->getString();
    }
    if (map) {
        // The service's output settings start from nothing and are kept with
        // the service, so that they reach its requests and nothing else.
        TOruRef<Output> output(m_display->getOutput());
        // The output belongs to the display, so its present settings are kept aside while parseMap
        // writes the service's settings into it.
        Output::State before;
        if (output) {
            before = output->saveState();
            output->restoreState(Output::blankState());
        }
        int ok = parseMap(map.get(), nullptr, nullptr);
        // Comes before the test of `ok`, so the display gets its former output settings back after
        // a failed map too.
        if (output) {
            m_outputState = output->saveState();
            output->restoreState(before);
        }
        if (!ok) {
            // `b` takes the parser's text before m_error is overwritten with the longer message
            // that contains it.
            Formattable a(name), b(m_error);
            printMsg(1, "kellms", "msgMS_SRVCNTCR", &a, &b);
            COruUString text;
            getMsg(text, "kellms", "msgMS_SRVCNTCR", &a, &b);
            m_error = text.isEmpty() ? COruUString(u"msgMS_SRVCNTCR") : text;
            return false;
        }
    } else {
        // A definition without a map is accepted and gets blank output settings.
        m_outputState = Output::blankState();
    }
    return true;
}

int Request::parseMap(IVxlMap* map, Request* service, COruObjectDictionary*) {
    if (map->getDynamic()->isSet())
        m_dynamic = map->getDynamic()->getBool() ? 1 : 0;
    TOruRef<IVxlProperties> properties(map->getProperties());
    TOruRef<COruObjectList> workspaces(map->getWorkspaces());
    TOruRef<COruObjectList> layers(map->getLayers());
    // Only a definition collects picture directories, and it must do so before the scope below
    // takes them up.
    if (!service)
        readImageDirectories(workspaces.get());
    // The scope has to stay alive until merge has returned, because symbols are read while merge
    // parses the layers.
    SymbolParser::ImageDirectoryScope pictures(service ? service->m_imageDirectories
                                                       : m_imageDirectories);
    return merge(properties.get(), workspaces.get(), layers.get(), service);
}

void Request::readImageDirectories(COruObjectList* workspaces) {
    // Clearing first keeps directories of an earlier definition from staying usable. Objects that
    // are not workspaces, and workspaces without a directory, are skipped below.
    m_imageDirectories.clear();
    for (COruPosition* pos = workspaces ? workspaces->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(workspaces->getNext(pos));
        TOruRef<IVxlWorkspace> ws = oruQuery<IVxlWorkspace>(object.get(), VXL_IID_WORKSPACE);
        CVxlAttrImpl* dir = ws ? ws->getDirectory() : nullptr;
        if (dir && dir->isSet() && !dir->getString().isEmpty())
            m_imageDirectories.push_back(dir->getString());
    }
}

void Request::readWorkspaces(COruObjectList* workspaces) {
    TOruRef<IOruServerController> controller(m_resources->getController());
    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(controller.get()));
    if (workspaces)
        list->read(workspaces);
    // An image request comes here with the service's list in m_workspaces. That list is added to
    // the new one and not the other way round, so the request's workspaces do not enter the list
    // shared with the service. A definition has none yet and keeps the new list.
    if (m_workspaces) {
        list->add(m_workspaces);
    } else {
        m_workspaces = oruWithRef(list.get());
    }
    // The layers parsed next find their workspaces through the resources; merge sets this back to
    // null before it returns.
    m_resources->setWorkspaces(list.get());
}

// Returns a new layer whose reference the caller takes, or null after a warning for an unknown
// type. An empty type means a feature class layer.
IMapLayer* Request::createLayer(const COruUString& type) {
    if (type.isEmpty() || type.isEqualTo(COruUString(u"featureclass"))) {
        FeatureClassLayer* layer = new FeatureClassLayer();
        layer->setCSeparator(m_cSeparator);
        layer->setTSeparator(m_tSeparator);
        return layer;
    }
    if (type.isEqualTo(COruUString(u"acetate"))) {
        AcetateLayer* layer = new AcetateLayer();
        if (layer)
            layer->setNumberFormat(m_format);
        return layer;
    }
    if (type.isEqualTo(COruUString(u"image")))
        return new GeoImageLayer();
    Formattable t(type);
    printMsg(2, "kellms", "msgMS_W_LAYERTYPENOTAVAILABLE", &t);
    return nullptr;
}

// Order matters: properties are parsed first because layers are given them, workspaces must be set
// before layers look for their data, and layer definitions come last, when the collection holds
// both the service's and the request's layers. A null `service` means that a service is being
// defined. Returns 0 with m_error set on failure.
int Request::merge(IVxlProperties* properties, COruObjectList* workspaces, COruObjectList* layers,
                   Request* service) {
    m_error.remove();
    if (service)
        m_layers->setVxlLayerList(service->m_layers->getVxlLayerList());
    if (properties) {
        TOruRef<IVxlLayerList> list(properties->getLayerList());
        // The attribute asks for the request's layers first, so its value is inverted here.
        if (list && list->getDynamicFirst()->isSet())
            m_serviceLayersFirst = list->getDynamicFirst()->getBool() ? 0 : 1;
    }
    if (service && m_serviceLayersFirst == 1) {
        // Index 0 is left out, in line with the test further down that takes a count of 1 as no
        // layers. With a count of 4, layers 1 to 3 are added.
        for (int i = 1; i < service->m_layers->getCount(); ++i) {
            TOruRef<IMapLayer> layer(service->m_layers->get(i));
            if (layer)
                m_layers->add(*layer.get());
        }
    }
    m_properties->setCSeparator(m_cSeparator);
    m_properties->setTSeparator(m_tSeparator);
    if (service) {
        // The service's units are in place before the request's properties are parsed, and serve
        // as the starting value.
        int units = service->m_properties->getMapUnits();
        m_properties->setMapUnits(units);
        m_properties->setServiceUnits(units);
    }
    if (properties && !m_properties->parse(*m_display, properties, 1, service == nullptr)) {
        m_error = m_properties->getErrorText();
        return 0;
    }
    if (service) {
        // Units of 0 after parsing count as not given, so the service's are used again, and the
        // VXL properties are kept in step with them.
        if (m_properties->getMapUnits() == 0) {
            int units = service->m_properties->getMapUnits();
            m_properties->setMapUnits(units);
            TOruRef<CVxlProperties> vxl(m_properties->getVxlProperties());
            if (vxl)
                vxl->setMapUnits(units);
        }
        m_properties->setImageGeneralization(service->m_properties->getImageGeneralization());
    } else {
        m_properties->setServiceUnits(m_properties->getMapUnits());
    }
    if (workspaces) {
        // Workspaces are accepted for a definition, for a service marked dynamic, or when the list
        // is empty. Otherwise the error is logged and the request goes on with the service's own
        // workspaces.
        if (workspaces->getCount() == 0 || !service || service->m_dynamic) {
            readWorkspaces(workspaces);
        } else {
            printMsg(1, "kellms", "msgMS_E_CANNOTADDWKSPC");
            readWorkspaces(nullptr);
        }
    } else {
        // Still needed without new workspaces: the call hands the service's list to the resources
        // for the layers below.
        readWorkspaces(nullptr);
    }
    if (layers) {
        for (COruPosition* pos = layers->getHeadPosition(); pos;) {
            TOruRef<IOruObject> object(layers->getNext(pos));
            TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
            if (!element)
                continue;
            // A service that is not dynamic accepts a layer without a dataset, such as an acetate
            // layer, or one whose dataset refers to an existing layer. Others are logged and
            // skipped, and the request continues.
            if (service && !service->m_dynamic) {
                TOruRef<IVxlDataset> dataset(element->getDataset());
                if (dataset && !dataset->getFromLayer()->isSet()) {
                    printMsg(1, "kellms", "msgMS_E_CANNOTADDLAYER");
                    continue;
                }
            }
            CVxlAttrImpl* typeAttr = element->getType();
            COruUString type =
                typeAttr && typeAttr->isSet() ? typeAttr->getString() : COruUString();
            TOruRef<IMapLayer> layer(createLayer(type));
            if (!layer)
                continue;
            // A layer that fails to parse is left out without failing the whole request.
            if (layer->parse(*m_display, m_imageWorkspaces, *m_resources, m_properties, *m_layers,
                             element.get()))
                m_layers->add(*layer.get());
        }
    }
    // Applies to definitions only, since a request may add no layers of its own. From here on,
    // each return must first clear the workspaces set by readWorkspaces.
    if (!service && m_layers->getCount() <= 1) {
        setError("msgMS_NOLAYER");
        m_resources->setWorkspaces(nullptr);
        return 0;
    }
    if (properties) {
        // Service layers B and C with request layer A end up as A, B, C here; the earlier loop
        // gives B, C, A.
        if (service && m_serviceLayersFirst == 0) {
            for (int i = 1; i < service->m_layers->getCount(); ++i) {
                TOruRef<IMapLayer> layer(service->m_layers->get(i));
                if (layer)
                    m_layers->add(*layer.get());
            }
        }
        if (!m_properties->parseLayerDefs(*m_display, properties, m_layers, m_strict)) {
            m_error = m_properties->getErrorText();
            m_resources->setWorkspaces(nullptr);
            return 0;
        }
    }
    m_resources->setWorkspaces(nullptr);
    return 1;
}

// Sets the output to the service's settings, merges the request into the service and then checks
// size and image type, both of which depend on the merged properties. Returns 0 when the request
// cannot be carried out.
int Request::parseImage(IVxlDocument* document, Request* service) {
    TOruRef<IVxlGetImage> image = oruQuery<IVxlGetImage>(document, VXL_IID_GETIMAGE);
    if (!image)
        return 0;
    // A map of a service that is not registered is not read: its layers
    // would be read as a service definition and fail on their own, hiding
    // the real reason. Processing answers that the service is unknown.
    if (!service)
        return 1;
    TOruRef<Output> output(m_display->getOutput());
    // The output starts from the service's own settings: nothing a previous
    // request set reaches this one.
    if (output) {
        if (service) {
            output->restoreState(service->m_outputState);
        } else {
            output->restoreState(Output::blankState());
        }
    }
    // m_outputState was saved around parseMap and does not contain the directory, URL and type
    // from the definition's image settings, so these are laid over it. This precedes merge, so the
    // request's own properties are read after them.
    if (service && output &&
        (!service->m_outputDir.isEmpty() || !service->m_outputUrl.isEmpty() ||
         !service->m_imageType.isEmpty())) {
        if (!service->m_outputDir.isEmpty())
            output->setDir(service->m_outputDir);
        if (!service->m_outputUrl.isEmpty())
            output->setBaseUrl(service->m_outputUrl);
        if (!service->m_imageType.isEmpty())
            output->setType(service->m_imageType);
        m_outputDir = service->m_outputDir;
        m_outputUrl = service->m_outputUrl;
        m_imageType = service->m_imageType;
    }
    // Must precede merge, where readWorkspaces adds this list to the request's own.
    if (service)
        oruReplace(m_workspaces, service->m_workspaces);

    CVxlAttrImpl* show = image->getShow();
    if (show && show->isSet()) {
        COruUStringArray tokens;
        show->getString().parse(static_cast<UChar>(u' '), tokens);
        // "layers strict" sets both flags, in either order; unknown words are ignored. The strict
        // flag is passed to parseLayerDefs, so it has to be known before merge.
        for (int i = 0; i < tokens.getCount(); ++i) {
            if (tokens[i].isEqualTo(COruUString(u"layers")))
                m_showLayers = 1;
            else if (tokens[i].isEqualTo(COruUString(u"strict")))
                m_strict = 1;
        }
    }
    if (image->getAutoResize()->isSet())
        m_autoResize = image->getAutoResize()->getBool() ? 1 : 0;
    if (image->getUseServiceDatum()->isSet())
        m_useServiceDatum = image->getUseServiceDatum()->getBool() ? 1 : 0;
    if (image->getReturnScale()->isSet())
        m_returnScale = image->getReturnScale()->getBool() ? 1 : 0;

    TOruRef<IVxlProperties> properties(image->getProperties());
    TOruRef<COruObjectList> workspaces(image->getWorkspaces());
    TOruRef<COruObjectList> layers(image->getLayers());
    // Pictures of the request's symbols come from the service's own
    // directories, never from a workspace the request names.
    static const std::vector<COruUString> kNone;
    SymbolParser::ImageDirectoryScope pictures(service ? service->m_imageDirectories : kNone);
    int ok = merge(properties.get(), workspaces.get(), layers.get(), service);

    if (ok && service) {
        m_baseDPI = service->m_baseDPI;
        int width = m_properties->getPrintWidth();
        int height = m_properties->getPrintHeight();
        // Multiplied as doubles because 50000 by 50000 is 2500000000, more than an int holds.
        double pixels = static_cast<double>(width) * height;
        if (pixels < 1.0 || pixels > service->m_pixelLimit) {
            // An image without pixels cannot be resized: its aspect is unknown.
            // Nor can one so narrow that a side would shrink below a pixel.
            double a = width >= 1 && height >= 1 ? static_cast<double>(height) / width : 0.0;
            // With the height equal to a * w, the area is a * w * w, so this width meets the limit
            // exactly. For 4000 by 2000 and a limit of 2000000, a is 0.5, w is 2000 and h is 1000.
            double w =
                a > 0.0 && service->m_pixelLimit >= 1 ? std::sqrt(service->m_pixelLimit / a) : 0.0;
            double h = a * w;
            // A strip of 100000 by 1 with a limit of 100 would get a height of about 0.03, so it
            // is refused even when resizing is allowed. Empty images arrive here with w at 0 and
            // are refused too.
            if (m_autoResize && w >= 1.0 && h >= 1.0) {
                // Cutting the fraction off keeps the area from rising above the limit again.
                int newWidth = static_cast<int>(w);
                int newHeight = static_cast<int>(h);
                if (m_properties->isPrintSizesSet()) {
                    m_properties->setPrintSizes(newWidth, newHeight);
                } else {
                    // The DPI shrinks by the same factor as the width, so the image covers the
                    // same physical size: 96 DPI at 4000 pixels becomes 48 at 2000. When print
                    // sizes were set, only those change.
                    double dpi = m_properties->getDPI() * w / width;
                    m_screenDPI = dpi;
                    m_properties->setDPI(dpi);
                    m_properties->setAllSizes(newWidth, newHeight);
                }
            } else {
                if (m_error.isEmpty())
                    setError("msgMS_E_IMGTOOBIG");
                sendMsg("kellms", "msgMS_E_IMGTOOBIG");
                ok = 0;
            }
        }
    }
    // Done after merge, so the type compared is the one left by the request's own settings. A
    // forbidden type does not fail the request: it is replaced by the service's type with a
    // warning. In "png, gif" the trim lets " gif" match.
    if (ok && service && !m_forbiddenTypes.isEmpty() && output) {
        COruUStringArray types;
        m_forbiddenTypes.parse(static_cast<UChar>(u','), types);
        COruUString current = output->getType();
        for (int i = 0; i < types.getCount(); ++i) {
            COruUString entry = types[i];
            entry.trim();
            if (!entry.isEmpty() && current.isEqualTo(entry)) {
                Formattable a(current), b(service->m_imageType);
                printMsg(2, "kellms", "msgMS_W_FORBIDDENOUTPUTTYPE", &a, &b);
                output->setType(service->m_imageType);
                m_imageType = service->m_imageType;
                break;
            }
        }
    }
    return ok;
}

int Request::parseServiceInfo(IVxlDocument* document) {
    TOruRef<IVxlGetServiceInfo> info =
        oruQuery<IVxlGetServiceInfo>(document, VXL_IID_GETSERVICEINFO);
    if (!info)
        return 0;
    struct Flag {
        CVxlAttrImpl* attr;
        int* value;
    } flags[] = {
        {info->getRenderer(), &m_infoRenderer}, {info->getExtensions(), &m_infoExtensions},
        {info->getFields(), &m_infoFields},     {info->getEnvelope(), &m_infoEnvelope},
        {info->getAcetates(), &m_infoAcetates}, {info->getRelativeScale(), &m_infoRelativeScale}};
    // Attributes that are not set leave their flag at the value it had.
    for (const Flag& f : flags)
        if (f.attr && f.attr->isSet())
            *f.value = f.attr->getBool() ? 1 : 0;
    CVxlAttrImpl* dpi = info->getDPI();
    if (dpi && dpi->isSet()) {
        double value = dpi->getDouble();
        // NaN fails this test as well.
        if (!(value >= 1.0)) {
            setError("msgMS_GETINFO_BADDPI");
            return 0;
        }
        m_screenDPI = value;
    } else {
        // Marks that no DPI was asked for; it cannot be confused with a given one, which is at
        // least 1.
        m_screenDPI = -1.0;
    }
    return 1;
}

// Needs a registered service, whose units and workspaces it takes over before the raster query is
// read.
int Request::parseRasterInfo(IVxlDocument* document, Request* service) {
    if (service)
        oruReplace(m_workspaces, service->m_workspaces);
    m_error.remove();
    if (!service) {
        // Said plainly rather than with an empty message.
        setError("msgMS_E_UNKNOWNSERVICE", nullptr);
        return 0;
    }
    TOruRef<IVxlGetRasterInfo> element =
        oruQuery<IVxlGetRasterInfo>(document, VXL_IID_GETRASTERINFO);
    m_properties->setCSeparator(m_cSeparator);
    m_properties->setTSeparator(m_tSeparator);
    m_properties->setMapUnits(service->m_properties->getMapUnits());
    // Drops the object of an earlier parse, which would leak if it were simply overwritten. The
    // new one is kept even when init fails, and the destructor releases it.
    oruRelease(m_rasterInfo);
    m_rasterInfo = new GetRasterInfo();
    int ok = m_rasterInfo->init(element.get(), service);
    if (!ok)
        m_error = m_rasterInfo->getErrorText();
    return ok;
}

// Fills the gaps of a parsed request from its service, so that what the request set itself takes
// precedence. The output method is the exception: it is taken from the service regardless. Call it
// after parsing, because it relies on the request's print sizes and coordinate systems.
void Request::addRequest(Request& service) {
    Properties* mine = m_properties;
    Properties* theirs = service.m_properties;
    mine->setOutputMethod(theirs->getOutputMethod());
    if (theirs->hasBackground() && !mine->hasBackground())
        mine->setBackgroundColor(theirs->getBackgroundColor());
    if (theirs->hasTransparency() && !mine->hasTransparency())
        mine->setTransColor(theirs->getTransColor());
    TOruRef<Extent> extent(mine->getExtent());
    if (!extent) {
        TOruRef<Extent> serviceExtent(theirs->getExtent());
        if (serviceExtent) {
            // reAspect alters the extent to suit this image's shape, so it works on a copy; the
            // service's own extent has to stay as it is for other requests.
            TOruRef<Extent> copy(serviceExtent->cloneExtent());
            copy->reAspect(mine->getPrintWidth(), mine->getPrintHeight());
            mine->setExtent(copy.get());
        }
    }
    bool changed = false;
    // Takes the service's datum only when the request asked for it and both systems compare equal.
    // An id of 1 or more identifies the datum; otherwise its text form is copied.
    auto datum = [&](IOruCoordSys* request, IOruCoordSys* serviceSystem) {
        if (m_useServiceDatum && request->isEqual(serviceSystem)) {
            int id = 0;
            serviceSystem->getDatumID(id);
            if (id >= 1) {
                request->setDatumID(id);
            } else {
                COruString text;
                serviceSystem->getDatumString(text);
                request->setDatumString(text);
            }
            changed = true;
        }
    };
    {
        TOruRef<IOruCoordSys> r(mine->getFeatureCoordSys());
        TOruRef<IOruCoordSys> s(theirs->getFeatureCoordSys());
        // A missing system is taken from the service; when both exist, only the datum may change.
        // The filter system below follows the same rule.
        if (!r && s) {
            mine->setFeatureCoordSys(s.get());
            changed = true;
        } else if (r && s) {
            datum(r.get(), s.get());
        }
    }
    // Zero or less counts as not set, on either side.
    if (mine->getFilterDensify() <= 0.0 && theirs->getFilterDensify() > 0.0)
        mine->setFilterDensify(theirs->getFilterDensify());
    {
        TOruRef<IOruCoordSys> r(mine->getFilterCoordSys());
        TOruRef<IOruCoordSys> s(theirs->getFilterCoordSys());
        if (!r && s) {
            mine->setFilterCoordSys(s.get());
            changed = true;
        } else if (r && s) {
            datum(r.get(), s.get());
        }
    }
    // Runs once, after both coordinate systems are final, so that derived values do not mix old
    // and new ones.
    if (changed)
        mine->reCalc();
    TOruRef<ILegendRenderer> legend(mine->getLegend());
    TOruRef<ILegendRenderer> serviceLegend(theirs->getLegend());
    // A request's own legend takes over the service's settings; a request without one is given the
    // service's legend object itself. Without a service legend nothing changes.
    if (legend && serviceLegend)
        legend->setSettings(serviceLegend.get());
    else if (!legend && serviceLegend)
        mine->setLegend(serviceLegend.get());
}
