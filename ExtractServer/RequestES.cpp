#include "RequestES.h"

#include <unicode/fmtable.h>

#include "COruObjectDictionary.h"
#include "COruObjectList.h"
#include "CVxlAttrImpl.h"
#include "CVxlDataset.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlServiceCommand.h"
#include "CVxlServiceShell.h"
#include "CVxlWorkspaces.h"
#include "ExtentES.h"
#include "IOruComponentStatus.h"
#include "IOruCoordSys.h"
#include "IOruServerController.h"
#include "IVxlConfig.h"
#include "IVxlDataset.h"
#include "IVxlDocument.h"
#include "IVxlEnvironment.h"
#include "IVxlGetExtract.h"
#include "IVxlGetServiceInfo.h"
#include "IVxlLayer.h"
#include "IVxlMap.h"
#include "IVxlOutput.h"
#include "IVxlProperties.h"
#include "IVxlScreen.h"
#include "IVxlZip.h"
#include "LayerCollectionES.h"
#include "LayerES.h"
#include "PropertiesES.h"
#include "VxlIds.h"
#include "ZipOutput.h"
#include "kellthread.h"
#include "kellutil.h"

namespace {

bool requestAttrSet(CVxlAttrImpl* a) {
    return a && a->isSet();
}

} // namespace

RequestES::RequestES(IOruServerController* controller, ZipOutput* output,
                     IOruComponentStatus* status)
    : m_properties(new PropertiesES()), m_layers(new LayerCollectionES()),
      m_output(oruWithRef(output)), m_controller(oruWithRef(controller)) {
    if (m_properties)
        m_properties->setComponentStatus(status);
}

RequestES::RequestES(const RequestES& other)
    : TOruObject(other), COruAllocated(), m_properties(oruWithRef(other.m_properties)),
      m_layers(oruWithRef(other.m_layers)), m_output(oruWithRef(other.m_output)),
      m_baseUrl(other.m_baseUrl), m_outputPath(other.m_outputPath), m_kind(other.m_kind),
      m_controller(oruWithRef(other.m_controller)), m_dynamic(other.m_dynamic), m_dpi(other.m_dpi) {
}

RequestES& RequestES::operator=(const RequestES& other) {
    if (this == &other)
        return *this;
    oruReplace(m_properties, other.m_properties);
    oruReplace(m_layers, other.m_layers);
    oruReplace(m_output, other.m_output);
    oruReplace(m_controller, other.m_controller);
    oruReplace(m_environment, other.m_environment);
    m_baseUrl = other.m_baseUrl;
    m_outputPath = other.m_outputPath;
    m_kind = other.m_kind;
    m_dynamic = other.m_dynamic;
    m_dpi = other.m_dpi;
    m_allowResponsePath = other.m_allowResponsePath;
    m_sizeLimit = other.m_sizeLimit;
    return *this;
}

RequestES::~RequestES() {
    oruRelease(m_dynamicWorkspaces);
    oruRelease(m_layers);
    oruRelease(m_properties);
    oruRelease(m_output);
    oruRelease(m_controller);
    oruRelease(m_environment);
}

PropertiesES* RequestES::getProperties() {
    return oruWithRef(m_properties);
}

LayerCollectionES* RequestES::getLayerCollection() {
    return oruWithRef(m_layers);
}

COruObjectList* RequestES::getWorkspaces() {
    return oruWithRef(m_dynamicWorkspaces);
}

void RequestES::setLocale(const COruUString& language, const COruUString& country,
                          const COruUString& variant) {
    m_language = language;
    m_country = country;
    m_variant = variant;
}

void RequestES::setCapabilities(const COruUString& capabilities,
                                const COruUString& forbiddenTypes) {
    m_capabilities = capabilities;
    m_forbiddenTypes = forbiddenTypes;
}

void RequestES::setError(const char* key, const COruUString* argument) {
    Formattable a(argument ? *argument : COruUString());
    printMsg(ORU_LEVEL_ERROR, "kelles", key, argument ? &a : nullptr);
    m_error.remove();
    getMsg(m_error, "kelles", key, argument ? &a : nullptr);
    if (m_error.isEmpty())
        m_error = COruUString(key);
}

int RequestES::parse(IVxlDocument* document, COruUString& serviceName, CVxlServiceShell* services) {
    if (!document)
        return 0;
    CVxlAttrImpl* cs = document->getCSeparator();
    CVxlAttrImpl* ts = document->getTSeparator();
    m_cSeparator = requestAttrSet(cs) ? cs->getUChar() : 0;
    m_tSeparator = requestAttrSet(ts) ? ts->getUChar() : 0;
    TOruRef<RequestES> service;
    if (services)
        service = services->find<RequestES>(serviceName);
    switch (document->getType()) {
    case VXL_IID_ADDSERVICE:
    case VXL_IID_REMOVESERVICE:
    case VXL_IID_CHANGESERVICE:
        m_kind = kAdministration;
        return serviceParser(document, services);
    case VXL_IID_GETSERVICEINFO: {
        m_kind = kServiceInfo;
        TOruRef<IVxlGetServiceInfo> info =
            oruQuery<IVxlGetServiceInfo>(document, VXL_IID_GETSERVICEINFO);
        if (info)
            parseServiceInfo(info.get());
        return 1;
    }
    case VXL_IID_GETEXTRACT: {
        m_kind = kExtract;
        TOruRef<IVxlGetExtract> extract = oruQuery<IVxlGetExtract>(document, VXL_IID_GETEXTRACT);
        // A request for a service that does not exist is answered as such;
        // nothing of it is read (its workspaces are not even connected).
        if (extract && service)
            parseGetExtract(extract.get(), service.get(), services->services());
        return 1;
    }
    default:
        printMsg(ORU_LEVEL_ERROR, "kelles", "msgVXLNOTRECOGNIZED");
        return 0;
    }
}

int RequestES::serviceParser(IVxlDocument* document, CVxlServiceShell* services) {
    CVxlServiceCommand command;
    if (!services || !command.read(document))
        return 0;
    IVxlConfig* config = command.config.get();
    if (config) {
        if (IVxlEnvironment* environment = config->getEnvironment()) {
            oruRelease(m_environment);
            m_environment = environment;
            TOruRef<IVxlScreen> screen(environment->getScreen());
            if (screen && requestAttrSet(screen->getDPI())) {
                const double dpi = screen->getDPI()->getDouble();
                if (dpi > 0.0)
                    m_dpi = dpi;
            }
        }
        if (IVxlZip* zip = command.zip.get()) {
            if (requestAttrSet(zip->getURL()))
                m_baseUrl = zip->getURL()->getString();
            if (requestAttrSet(zip->getPath()))
                m_outputPath = zip->getPath()->getString();
        }
    }
    // Removing a name that is not defined is done as well. The request
    // itself becomes the service, also when its map could not be read whole;
    // only a table that cannot take it fails the command.
    const CVxlServiceShell::Outcome outcome = services->administer(command, [&]() -> IOruObject* {
        TOruRef<IVxlMap> map(config->getMap());
        if (map)
            parseMap(map.get(), services->services());
        return oruWithRef<IOruObject>(this);
    });
    return outcome == CVxlServiceShell::kDone ? 1 : 0;
}

int RequestES::parseMap(IVxlMap* map, COruObjectDictionary* services) {
    TOruRef<COruObjectList> workspaces(map->getWorkspaces());
    TOruRef<IVxlProperties> properties(map->getProperties());
    TOruRef<COruObjectList> layers(map->getLayers());
    const int result =
        parseVxl(workspaces.get(), properties.get(), layers.get(), nullptr, services);
    if (requestAttrSet(map->getDynamic()))
        m_dynamic = map->getDynamic()->getBool() ? 1 : 0;
    if (m_dynamic)
        oruReplace(m_dynamicWorkspaces, workspaces.get());
    return result;
}

int RequestES::parseGetExtract(IVxlGetExtract* extract, RequestES* service,
                               COruObjectDictionary* services) {
    TOruRef<COruObjectList> workspaces(extract->getWorkspaces());
    if (service && service->m_dynamic && service->m_dynamicWorkspaces) {
        TOruRef<COruObjectList> merged(new COruObjectList());
        if (merged) {
            for (COruObjectList* list : {workspaces.get(), service->m_dynamicWorkspaces}) {
                for (COruPosition* pos = list ? list->getHeadPosition() : nullptr; pos;) {
                    TOruRef<IOruObject> w(list->getNext(pos));
                    if (w)
                        merged->add(w.get());
                }
            }
            workspaces = std::move(merged);
        }
    }
    if (requestAttrSet(extract->getClip()))
        m_properties->setClip(extract->getClip()->getBool());
    TOruRef<IVxlProperties> properties(extract->getProperties());
    TOruRef<COruObjectList> layers(extract->getLayers());
    return parseVxl(workspaces.get(), properties.get(), layers.get(), service, services);
}

int RequestES::parseVxl(COruObjectList* workspaces, IVxlProperties* properties,
                        COruObjectList* layers, RequestES* service, COruObjectDictionary*) {
    COruUString machine;
    getCompName(machine);
    TOruRef<CVxlProperties> vxlProperties;
    if (properties) {
        m_properties->parse(properties);
        if (!m_parseErrorKey)
            m_parseErrorKey = m_properties->getErrorKey();
        parseOutput(properties, service == nullptr);
        vxlProperties.reset(m_properties->getVxlProperties());
    }
    // The layers of a request without properties take the service's.
    if (!vxlProperties && service)
        vxlProperties.reset(service->m_properties->getVxlProperties());
    if (!vxlProperties)
        vxlProperties.reset(new CVxlProperties());

    TOruRef<CVxlWorkspaces> list(new CVxlWorkspaces(m_controller));
    if (list && workspaces) {
        if (workspaces->getCount() == 0 || !service || service->m_dynamic) {
            list->read(workspaces);
        } else {
            // A service that is not dynamic reads only its own workspaces.
            printMsg(ORU_LEVEL_ERROR, "kelles", "msgCANNOTADDWKSPC");
            TOruRef<COruObjectList> none(new COruObjectList());
            list->read(none.get());
        }
    }
    for (COruPosition* pos = layers ? layers->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(layers->getNext(pos));
        TOruRef<IVxlLayer> element = oruQuery<IVxlLayer>(object.get(), VXL_IID_LAYER);
        if (!element)
            continue;
        bool cannotAdd = false;
        if (service && !service->m_dynamic) {
            TOruRef<IVxlDataset> dataset(element->getDataset());
            if (dataset && !requestAttrSet(dataset->getFromLayer()))
                cannotAdd = true;
        }
        CVxlAttrImpl* type = element->getType();
        if (!requestAttrSet(type) || !type->getString().isEqualTo(COruUString(u"featureclass")))
            continue;
        const COruUString unnamed;
        COruUString uniqueId = requestAttrSet(element->getID()) ? element->getID()->getString()
                               : requestAttrSet(element->getName())
                                   ? element->getName()->getString()
                                   : unnamed;
        if (cannotAdd) {
            Formattable a(uniqueId);
            printMsg(ORU_LEVEL_ERROR, "kelles", "msgCANNOTADDLAYER", &a);
            continue;
        }
        TOruRef<CVxlLayer> layer(
            service ? new CVxlLayer(list.get(), vxlProperties.get(),
                                    service->m_layers->getVxlLayerList(), m_properties->getDPI())
                    : new CVxlLayer(list.get(), vxlProperties.get(), nullptr, 96.0));
        if (!layer)
            continue;
        if (layer->read(element.get())) {
            TOruRef<LayerES> bound(new LayerES());
            if (bound && bound->parse(layer.get(), element.get()) == 1)
                m_layers->add(*bound.get());
            continue;
        }
        Formattable id(layer->getUniqueID()), where(machine);
        printMsg(ORU_LEVEL_ERROR, "kelles", "msgLAYERNOTFOUND", &id);
        switch (layer->getErrorCode()) {
        case CVxlDataset::kConnectFailed:
            sendWarning("kelles", "msgBADLAYER_NOCONNECTION", &id, &where);
            break;
        case CVxlDataset::kDatasetNotFound: {
            TOruRef<IVxlDataset> dataset(element->getDataset());
            COruUString name = dataset && requestAttrSet(dataset->getName())
                                   ? dataset->getName()->getString()
                                   : COruUString(u"[unknown]");
            Formattable d(name);
            sendWarning("kelles", "msgBADLAYER_NODATASET", &id, &d, &where);
            break;
        }
        default:
            sendWarning("kelles", "msgBADLAYER_GENERALFAILURE", &id, &where);
            break;
        }
    }
    return 1;
}

int RequestES::parseOutput(IVxlProperties* properties, bool fromService) {
    TOruRef<IVxlOutput> output(properties->getOutput());
    if (!output)
        return 1;
    if (fromService) {
        // The service's own configuration places its archives.
        if (requestAttrSet(output->getPath()))
            m_outputPath = output->getPath()->getString();
        if (requestAttrSet(output->getBaseURL()))
            m_baseUrl = output->getBaseURL()->getString();
        return 1;
    }
    // A request names its archive at most (when the host lets it): the
    // archive stays in the service's directory.
    if (requestAttrSet(output->getName()))
        m_requestName = output->getName()->getString();
    if (requestAttrSet(output->getURL()))
        m_requestUrl = output->getURL()->getString();
    if (requestAttrSet(output->getPath()) || requestAttrSet(output->getBaseURL()))
        printMsg(ORU_LEVEL_WARNING, "kelles", "msgOUTPUTPATHIGNORED");
    return 1;
}

int RequestES::parseServiceInfo(IVxlGetServiceInfo* info) {
    struct Flag {
        CVxlAttrImpl* attr;
        int* value;
    } flags[] = {{info->getRenderer(), &m_renderer},
                 {info->getExtensions(), &m_extensions},
                 {info->getFields(), &m_fields},
                 {info->getEnvelope(), &m_envelope}};
    for (const Flag& f : flags)
        if (requestAttrSet(f.attr))
            *f.value = f.attr->getBool() ? 1 : 0;
    m_dpi = requestAttrSet(info->getDPI()) ? info->getDPI()->getDouble() : -1.0;
    return 1;
}

void RequestES::addRequest(RequestES& service) {
    // The archive goes where the service puts its archives.
    m_output->beginRequest();
    m_outputPath = service.m_outputPath;
    m_baseUrl = service.m_baseUrl;
    if (!m_outputPath.isEmpty())
        m_output->setDir(m_outputPath);
    if (!m_baseUrl.isEmpty())
        m_output->setBaseUrl(m_baseUrl);
    if (!m_requestName.isEmpty())
        m_output->setName(m_requestName);
    if (!m_requestUrl.isEmpty())
        m_output->setUrl(m_requestUrl);

    TOruRef<LayerCollectionES> merged(new LayerCollectionES());
    if (merged) {
        for (LayerCollectionES* from : {service.m_layers, m_layers}) {
            for (int i = 0; i < from->getCount(); ++i) {
                TOruRef<IOruExtractLayer> layer(from->get(i));
                if (layer)
                    merged->add(*layer.get());
            }
        }
        oruReplace(m_layers, merged.get());
    }
    PropertiesES* mine = m_properties;
    PropertiesES* theirs = service.m_properties;
    TOruRef<ExtentES> extent(mine->getExtent());
    if (!extent) {
        TOruRef<ExtentES> serviceExtent(theirs->getExtent());
        mine->setExtent(serviceExtent.get());
    }
    TOruRef<IOruCoordSys> feature(mine->getFeatureCoordSys());
    if (!feature) {
        TOruRef<IOruCoordSys> serviceFeature(theirs->getFeatureCoordSys());
        mine->setFeatureCoordSys(serviceFeature.get());
    }
    TOruRef<IOruCoordSys> filter(mine->getFilterCoordSys());
    if (!filter) {
        TOruRef<IOruCoordSys> serviceFilter(theirs->getFilterCoordSys());
        mine->setFilterCoordSys(serviceFilter.get());
    }
    // Scale limits are measured in the service's units unless the request
    // gives its own.
    if (mine->getMapUnits() == 0)
        mine->setMapUnits(theirs->getMapUnits());
}
