/*
 * Turns a parsed GET_FEATURES request into the working state the answer is written from, and
 * supplies the error text and number format that go with it. The main reading method works in a
 * fixed order: workspaces, layer id, switches, layer, query, coordinate systems, buffer and
 * picture size. Later steps lean on earlier ones: a layer defined by the request is built on the
 * chosen workspaces, and the query takes its map units from the layer. A failure with a message
 * stores its text in the object, where the caller collects it once.
 */
#include "FSRequest.h"

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>

#include "COruObjectList.h"
#include "COruString.h"
#include "CVxlAttrImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "CVxlLayer.h"
#include "CVxlProperties.h"
#include "CVxlSpatialQuery.h"
#include "CVxlWorkspaces.h"
#include "FSService.h"
#include "IOruCoordSys.h"
#include "IOruServerController.h"
#include "IVxlFeatureSize.h"
#include "IVxlGetFeatures.h"
#include "IVxlLayer.h"
#include "IVxlQuery.h"
#include "VxlEscape.h"
#include "kellthread.h"
#include "kellutil.h"

// The caller owns the result and deletes it. ICU reports failure through the status code, so a
// half-made format is deleted here and null returned.
icu::NumberFormat* fsCreateNumberFormat(const icu::Locale* locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::NumberFormat* format = locale ? icu::NumberFormat::createInstance(*locale, status)
                                       : icu::NumberFormat::createInstance(status);
    if (U_FAILURE(status)) {
        delete format;
        return nullptr;
    }
    if (format) {
        // With ICU's usual decimal defaults, 1234567.123456 would come out in an English locale as
        // 1,234,567.123; these two settings keep the digits and leave out the separators.
        format->setGroupingUsed(false);
        format->setMaximumFractionDigits(25);
    }
    return format;
}

// Only the service gains a reference; the status pointer is stored as it is, so the status has to
// outlive this object.
FSRequest::FSRequest(FSService* service, IOruComponentStatus* status, int removeWhiteSpace)
    : m_service(oruWithRef(service)), m_status(status), m_removeWhiteSpace(removeWhiteSpace) {}

// The locale and number format are plain heap objects owned here and are deleted; the others are
// reference counted. m_status is left alone because no reference was taken on it.
FSRequest::~FSRequest() {
    delete m_locale;
    delete m_numberFormat;
    oruRelease(m_query);
    oruRelease(m_buffer);
    oruRelease(m_layer);
    oruRelease(m_targetLayer);
    oruRelease(m_workspaces);
    oruRelease(m_service);
}

void FSRequest::setOutputLocale(const COruUString& language, const COruUString& country,
                                const COruUString& variant) {
    delete m_locale;
    delete m_numberFormat;
    // The cached format belongs to the previous locale. Clearing the pointer makes numberFormat()
    // build a new one instead of returning the deleted object.
    m_numberFormat = nullptr;
    m_locale = new icu::Locale(language.toUTF8().c_str(), country.toUTF8().c_str(),
                               variant.toUTF8().c_str());
}

// The format is made on first use and stays owned by this object. A null result is not remembered,
// so the next call tries again.
icu::NumberFormat* FSRequest::numberFormat() {
    if (!m_numberFormat)
        m_numberFormat = fsCreateNumberFormat(m_locale);
    return m_numberFormat;
}

void FSRequest::setSeparators(const COruUString& coordinateSeparator,
                              const COruUString& tupleSeparator) {
    m_cSeparator = coordinateSeparator;
    m_tSeparator = tupleSeparator;
}

void FSRequest::setQSFeatureLimit(int limit) {
    // Both 0 and -5 become -1, while 1 stays 1.
    m_qsFeatureLimit = limit < 1 ? -1 : limit;
}

// The text moves to a second member so that a reference can be returned while m_error is emptied.
// A second call without a new failure yields an empty text and overwrites what the first reference
// shows.
COruUString& FSRequest::getError() {
    m_returnedError = m_error;
    m_error.remove();
    return m_returnedError;
}

bool FSRequest::fail(const char* key, const COruUString* first, const COruUString* second) {
    // Layer names and ids are kept escaped for XML; messages carry their
    // text (the answer escapes it once).
    COruUString firstText(first ? *first : COruUString());
    COruUString secondText(second ? *second : COruUString());
    // Only the local copies are unescaped; the caller's strings, such as m_layerId, keep their
    // escaped form.
    vxlUnescape(firstText);
    vxlUnescape(secondText);
    Formattable a(firstText);
    Formattable b(secondText);
    m_error.remove();
    // An argument the caller did not give is passed as null, not as an empty text.
    getMsg(m_error, "kellfs", key, first ? &a : nullptr, second ? &b : nullptr);
    printMsg(ORU_LEVEL_ERROR, m_error);
    return false;
}

CVxlLayer* FSRequest::createVxlLayer(IVxlLayer* layer) {
    if (!layer || !m_service)
        return nullptr;
    TOruRef<CVxlProperties> properties(m_service->getProperties());
    TOruRef<CVxlLayer> node(
        new CVxlLayer(m_workspaces, properties.get(), m_service->getLayerArray(), 96.0));
    if (!node)
        return nullptr;
    // On success the reference passes to the caller; on failure the node is released when this
    // method returns, after its id has served the log message.
    if (node->read(layer))
        return node.take();
    Formattable id(node->getUniqueID());
    printMsg(ORU_LEVEL_ERROR, "kellfs", "msgLRNOTFND", &id);
    fsReportBadLayer(node.get(), layer);
    return nullptr;
}

namespace {

// Gives the query's coordinate-system node the service's datum
// transformation when both name the same system apart from it.
void fsAlignDatum(CVxlCoordSys* query, CVxlCoordSys* service) {
    if (!query || !service)
        return;
    TOruRef<IOruCoordSys> mine(query->getOruCoordSys());
    TOruRef<IOruCoordSys> theirs(service->getOruCoordSys());
    // When either node yields no system, or the systems do not match, the query keeps its own
    // datum settings.
    if (!mine || !theirs || !mine->isEqualCoordSys(theirs.get()))
        return;
    int id = -1;
    // A positive numeric id wins. With an id of 0 or -1 the textual form is copied instead.
    if (service->getDatumID(id) && id > 0) {
        query->setDatumID(id);
    } else {
        COruUString text;
        service->getDatumString(text);
        query->setDatumString(text);
    }
}

// True when the two nodes make two coordinate systems that differ.
bool fsSystemsDiffer(IOruCoordSys* layer, CVxlCoordSys* node) {
    if (!layer || !node)
        return false;
    TOruRef<IOruCoordSys> other(node->getOruCoordSys());
    // A node that yields no system counts as not different, so no default tolerance is taken on
    // its account.
    return other && !layer->isEqual(other.get());
}

// An absent attribute leaves `out` untouched, which is how the defaults in the class survive:
// without a geometry attribute, m_geometry stays true.
bool fsAttrBool(CVxlAttrImpl* attr, bool& out) {
    if (!attr || !attr->isSet())
        return false;
    out = attr->getBool() != 0;
    return true;
}

} // namespace

bool FSRequest::read(IVxlGetFeatures* request) {
    if (!request || !m_service)
        return false;
    const bool dynamic = m_service->getDynamicFeature() != 0;
    COruUString host;
    getCompName(host);

    // 1. Workspaces.
    oruRelease(m_workspaces);
    {
        TOruRef<CVxlWorkspaces> serviceWorkspaces(m_service->getWorkspaces());
        TOruRef<COruObjectList> list(request->getWorkspaces());
        if (list && list->getCount() > 0 && dynamic) {
            TOruRef<IOruServerController> controller(m_service->getServerController());
            TOruRef<CVxlWorkspaces> mine(new CVxlWorkspaces(controller.get()));
            if (!mine)
                return false;
            mine->read(list.get());
            // This check has to come before the merge below, while `mine` holds only the request's
            // own workspaces.
            if (serviceWorkspaces && !serviceWorkspaces->allowsRequestWorkspaces(mine.get(), true))
                return fail("msgCANNOTADDWKSPC");
            // The request's workspaces come first: a name the request gives
            // finds its own workspace before a service workspace.
            mine->add(serviceWorkspaces.get());
            m_workspaces = mine.take();
        } else {
            // Request workspaces do not make the request fail here: the message is logged and the
            // service's workspaces are used alone.
            if (list && list->getCount() > 0)
                printMsg(ORU_LEVEL_ERROR, "kellfs", "msgCANNOTADDWKSPC");
            m_workspaces = serviceWorkspaces.take();
        }
    }

    // 2. The layer's id.
    TOruRef<IVxlLayer> parsedLayer(request->getLayer());
    if (!parsedLayer)
        return false;
    if (CVxlAttrImpl* id = parsedLayer->getID(); id && id->isSet()) {
        m_layerId = id->getString();
    } else {
        // A name cannot stand in for the missing id; it is fetched only so that the error can
        // mention it.
        CVxlAttrImpl* name = parsedLayer->getName();
        m_layerId = name && name->isSet() ? name->getString() : COruUString();
        return fail("msgIDNOTFND", &m_layerId);
    }

    // 3. Switches.
    if (CVxlAttrImpl* a = request->getFeatureLimit(); a && a->isSet())
        m_featureLimit = a->getInt();
    if (CVxlAttrImpl* a = request->getBeginRecord(); a && a->isSet())
        m_beginRecord = a->getInt();
    if (CVxlAttrImpl* a = request->getOutputMode(); a && a->isSet())
        m_outputMode = a->getString();
    fsAttrBool(request->getGeometry(), m_geometry);
    fsAttrBool(request->getAttributes(), m_attributes);
    fsAttrBool(request->getEnvelope(), m_envelope);
    fsAttrBool(request->getGlobalEnvelope(), m_globalEnvelope);
    fsAttrBool(request->getCompact(), m_compact);
    fsAttrBool(request->getCheckESC(), m_checkEsc);
    fsAttrBool(request->getSkipFeatures(), m_skipFeatures);
    fsAttrBool(request->getUseServiceDatum(), m_useServiceDatum);

    // 4. The layer.
    oruRelease(m_layer);
    m_layer = m_service->getLayer(m_layerId);
    if (!m_layer) {
        if (!dynamic)
            return fail("msgLRNOTFND", &m_layerId);
        // Only a dynamic service may fall back to a layer defined in the request, and only after
        // the lookup by id found nothing.
        m_layer = createVxlLayer(parsedLayer.get());
        if (!m_layer)
            return fail("msgBADLAYER_GENERALFAILURE", &m_layerId, &host);
    }
    parsedLayer.reset();

    // 5. The query.
    TOruRef<IVxlQuery> parsedQuery(request->getQuery());
    if (!parsedQuery)
        return false;
    oruRelease(m_query);
    m_query = new CVxlSpatialQuery(m_layer->getMapUnits());
    if (!m_query)
        return false;
    if (!m_query->read(parsedQuery.get())) {
        oruRelease(m_query);
        return fail("msgVXLQRERR", &m_layerId);
    }
    // A limit in the query overrides the request's own: with 500 on the request and 20 on the
    // query the result is 20, while -1 on the query leaves 500.
    if (m_query->getFeatureLimit() >= 0)
        m_featureLimit = m_query->getFeatureLimit();

    // 6. Coordinate systems and densify tolerances.
    if (TOruRef<CVxlProperties> properties{m_service->getProperties()}) {
        TOruRef<CVxlCoordSys> serviceFeature(properties->getFeatureCoordSys());
        TOruRef<CVxlCoordSys> serviceFilter(properties->getFilterCoordSys());
        {
            // The query's own system takes precedence and the service's only fills a gap. Datum
            // alignment therefore concerns only a system the query brought itself.
            TOruRef<CVxlCoordSys> mine(m_query->getFeatureCoordSys());
            if (!mine)
                m_query->setFeatureCoordSys(serviceFeature.get());
            else if (m_useServiceDatum)
                fsAlignDatum(mine.get(), serviceFeature.get());
        }
        {
            TOruRef<CVxlCoordSys> mine(m_query->getFilterCoordSys());
            if (!mine)
                m_query->setFilterCoordSys(serviceFilter.get());
            else if (m_useServiceDatum)
                fsAlignDatum(mine.get(), serviceFilter.get());
        }
        TOruRef<IOruCoordSys> layerSystem(m_layer->getOruCoordSys());
        // A negative tolerance means none was given. The test follows the defaulting above, so it
        // compares the layer with the system finally in force; if they are equal, the tolerance
        // stays negative.
        if (m_query->getDensifyTolerance() < 0) {
            TOruRef<CVxlCoordSys> feature(m_query->getFeatureCoordSys());
            if (fsSystemsDiffer(layerSystem.get(), feature.get()))
                m_query->setDensifyTolerance(m_layer->getDensifyTolerance());
        }
        // Unlike the feature tolerance, this default comes from the service's properties, not from
        // the layer.
        if (m_query->getFilterDensifyTolerance() < 0) {
            TOruRef<CVxlCoordSys> filter(m_query->getFilterCoordSys());
            if (fsSystemsDiffer(layerSystem.get(), filter.get()))
                m_query->setFilterDensifyTolerance(properties->getFilterDensifyTolerance());
        }
    }

    // 7. The buffer and its target layer.
    oruRelease(m_buffer);
    // Released before the buffer is examined, so a request without a buffer or target id does not
    // keep an earlier target layer.
    oruRelease(m_targetLayer);
    m_buffer = m_query->getBuffer();
    if (m_buffer) {
        COruUString* target = m_buffer->getTargetLayerUniqueID();
        if (target && !target->isEmpty()) {
            m_targetLayer = m_service->getLayer(*target);
            if (!m_targetLayer) {
                if (!dynamic)
                    return fail("msgLRNOTFND", target);
                // The target layer follows the same fallback as the main layer, with the
                // definition taken from the buffer.
                if (TOruRef<IVxlLayer> parsed{m_buffer->getVxlTargetLayer()})
                    m_targetLayer = createVxlLayer(parsed.get());
                if (!m_targetLayer)
                    return fail("msgBADLAYER_GENERALFAILURE", target, &host);
            }
        }
    }

    // 8. The client's picture.
    if (TOruRef<IVxlFeatureSize> size{request->getFeatureSize()}) {
        // A size element that lacks a value gives 0 for width or height, whereas a missing element
        // gives -1. An element with only a width of 400 yields 400, 0 and a DPI of -1.0.
        m_featureWidth =
            size->getWidth() && size->getWidth()->isSet() ? size->getWidth()->getInt() : 0;
        m_featureHeight =
            size->getHeight() && size->getHeight()->isSet() ? size->getHeight()->getInt() : 0;
        m_featureDPI =
            size->getDPI() && size->getDPI()->isSet() ? size->getDPI()->getDouble() : -1.0;
    } else {
        m_featureWidth = -1;
        m_featureHeight = -1;
    }
    // Clears any message left by an earlier failure, so getError() returns an empty text after a
    // successful read.
    m_error.remove();
    return true;
}
