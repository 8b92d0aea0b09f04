#include "CVxlDataset.h"

#include <unicode/fmtable.h>

#include "COruEnvelopeImpl.h"
#include "COruObjectList.h"
#include "COruPartitionedFeatureClass.h"
#include "COruQueryImpl.h"
#include "CVxlAttrImpl.h"
#include "CVxlFeatureClassView.h"
#include "CVxlLayer.h"
#include "CVxlWorkspace.h"
#include "CVxlWorkspaces.h"
#include "IOruCursor.h"
#include "IOruDataset.h"
#include "IOruFeatureClass.h"
#include "IOruFeatureClassCollection.h"
#include "IOruFeatureDataset.h"
#include "IVxlDataset.h"
#include "IVxlEnvelope.h"
#include "IVxlPartition.h"
#include "VxlEscape.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

const char kDatasetBundle[] = "kellvxl";

COruUString datasetAttrText(CVxlAttrImpl* attr) {
    return attr ? COruUString(attr->getString()) : COruUString();
}

void logError(const char* key, const COruUString* a = nullptr, const COruUString* b = nullptr) {
    Formattable fa(a ? *a : COruUString());
    Formattable fb(b ? *b : COruUString());
    printMsg(ORU_LEVEL_ERROR, kDatasetBundle, key, a ? &fa : nullptr, b ? &fb : nullptr);
}

// A copy of `shared` that belongs to one layer alone. A class that can copy
// itself gives a copy reading the same data; a copy may open its data only on
// its first search, so it is searched once here to answer like the shared
// class from the start. A class that cannot copy itself (or whose copy does
// not answer like it) is wrapped in a view of its own, which applies the
// layer's system to its searches.
IOruFeatureClass* privateCopy(IOruFeatureClass* shared) {
    TOruRef<IOruObject> copy(shared->clone());
    if (auto fc = oruQuery<IOruFeatureClass>(copy.get(), ORU_IID_FEATURECLASS)) {
        TOruRef<COruQueryImpl> query(
            new COruQueryImpl(COruUString("#ID#"), COruUString(), COruUString()));
        if (query) {
            // Searched only so that the copy opens its data now.
            TOruRef<IOruCursor> opened(fc->search(query.get()));
        }
        if (fc->getFeatureType() == shared->getFeatureType() &&
            fc->getFieldCount() == shared->getFieldCount())
            return fc.take();
    }
    return new CVxlFeatureClassView(shared, nullptr);
}

} // namespace

CVxlDataset::CVxlDataset(CVxlWorkspaces* workspaces) : CVxlDataset(workspaces, nullptr) {}

CVxlDataset::CVxlDataset(CVxlWorkspaces* workspaces, GenPtrArray<CVxlLayer*>* layers)
    : m_workspaces(oruWithRef(workspaces)), m_layers(layers) {}

CVxlDataset::~CVxlDataset() {
    oruRelease(m_featureClass);
    oruRelease(m_fromLayer);
    oruRelease(m_workspace);
    oruRelease(m_workspaces);
}

bool CVxlDataset::fail(int code) {
    m_error = code;
    return false;
}

OruFeatureType CVxlDataset::typeCodeOf(const COruUString& typeText) {
    if (typeText.isEqualTo(COruUString("polygon")))
        return ORU_FEATURE_AREA;
    if (typeText.isEqualTo(COruUString("line")))
        return ORU_FEATURE_LINE;
    if (typeText.isEqualTo(COruUString("point")))
        return ORU_FEATURE_POINT;
    return ORU_FEATURE_UNKNOWN;
}

bool CVxlDataset::readFromLayer(const COruUString& fromLayer) {
    // A layer keeps its id and name with their XML entities, the attribute
    // naming it comes as plain text: compared in the layer's form, so that an
    // id such as "R&D" can be named too.
    COruUString wanted(fromLayer);
    vxlEscape(wanted);
    CVxlLayer* source = nullptr;
    for (int i = 0; i < m_layers->getCount(); ++i) {
        CVxlLayer* layer = m_layers->get(i);
        if (layer && layer->getUniqueID().isEqualTo(wanted)) {
            source = layer;
            break;
        }
    }
    TOruRef<CVxlDataset> dataset(source ? source->getDataset() : nullptr);
    if (!dataset) {
        // A layer that failed to bind its own dataset gives nothing to share.
        logError("msgNOFRMLYER", &fromLayer);
        return fail(kNoFromLayer);
    }
    oruReplace(m_fromLayer, source);
    m_name = dataset->m_name;
    m_typeText = dataset->m_typeText;
    m_typeCode = dataset->m_typeCode;
    oruReplace(m_workspaces, dataset->m_workspaces);
    oruReplace(m_workspace, dataset->m_workspace);
    oruReplace(m_featureClass, dataset->m_featureClass);
    m_ownsFeatureClass = false; // the source layer's class, shared
    m_text = dataset->m_text;
    return true;
}

bool CVxlDataset::read(IVxlObject* element) {
    m_error = kSuccess;
    if (!m_workspaces) {
        printMsg(ORU_LEVEL_ERROR, kDatasetBundle, "msgNOWSLIST");
        return fail(kWorkspaceNotFound);
    }
    auto ds = oruQuery<IVxlDataset>(element, VXL_IID_DATASET);
    if (!ds) {
        logError("msgCNTCRTDTST", &m_name);
        return fail(kDatasetNotFound);
    }

    CVxlAttrImpl* fromLayer = ds->getFromLayer();
    if (fromLayer && fromLayer->isSet() && m_layers) {
        return readFromLayer(COruUString(fromLayer->getString()));
    }

    m_text.remove();
    ds->toString(m_text, nullptr);
    m_name = datasetAttrText(ds->getName());
    m_typeText = datasetAttrText(ds->getType());
    m_typeCode = typeCodeOf(m_typeText);

    // The workspace is looked up by name in the service's list only.
    COruUString workspaceName = datasetAttrText(ds->getWorkspace());
    TOruRef<CVxlWorkspace> workspace(m_workspaces->getWorkspace(workspaceName));
    if (!workspace) {
        logError("msgWSNOTFND", &workspaceName, &m_name);
        return fail(kWorkspaceNotFound);
    }
    oruReplace(m_workspace, workspace.get());
    if (!m_workspace->connect())
        return fail(kConnectFailed);

    TOruRef<COruObjectList> partitions(ds->getPartitions());
    if (!partitions || partitions->isEmpty()) {
        TOruRef<IOruDataset> dataset(m_workspace->getOruDataset(m_name));
        TOruRef<IOruFeatureClass> fc(dataset ? getOruFeatureClass() : nullptr);
        if (!fc || fc->getFeatureType() != m_typeCode) {
            logError("msgCNTCRTDTST", &m_name);
            return fail(kDatasetNotFound);
        }
        return true;
    }

    TOruRef<COruPartitionedFeatureClass> partitioned(
        new COruPartitionedFeatureClass(m_name, m_typeCode));
    if (!partitioned) {
        logError("msgCNTCRTDTST", &m_name);
        return fail(kDatasetNotFound);
    }
    for (COruPosition* pos = partitions->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(partitions->getNext(pos));
        auto partition = oruQuery<IVxlPartition>(o.get(), VXL_IID_PARTITION);
        COruUString partitionName =
            partition ? datasetAttrText(partition->getName()) : COruUString();
        TOruRef<IOruDataset> dataset(partition ? m_workspace->getOruDataset(partitionName)
                                               : nullptr);
        TOruRef<IVxlEnvelope> envelope(dataset ? partition->getEnvelope() : nullptr);
        TOruRef<COruEnvelopeImpl> extent(envelope ? envelope->getOruEnvelope() : nullptr);
        // A partition that cannot be added (no data, not a feature class, no
        // envelope) would leave the class silently incomplete: it fails the
        // dataset as a missing one does.
        if (!dataset || !extent || partitioned->addPartition(dataset.get(), extent.get()) != 1) {
            logError("msgNOPRTDTST", &partitionName);
            return fail(kDatasetNotFound);
        }
    }
    oruRelease(m_featureClass);
    m_featureClass = partitioned.take();
    m_ownsFeatureClass = true;
    return true;
}

void CVxlDataset::toString(COruUString& out) {
    out.append(m_text);
}

CVxlWorkspace* CVxlDataset::getVxlWorkspace() {
    return oruWithRef(m_workspace);
}

CVxlWorkspaces* CVxlDataset::getVxlWorkspaces() {
    return oruWithRef(m_workspaces);
}

CVxlLayer* CVxlDataset::getFromLayerLayer() {
    return oruWithRef(m_fromLayer);
}

IOruDataset* CVxlDataset::getOruDataset() {
    if (m_featureClass)
        return static_cast<IOruDataset*>(m_featureClass->queryInterface(ORU_IID_DATASET));
    return m_workspace ? m_workspace->getOruDataset(m_name) : nullptr;
}

IOruFeatureClass* CVxlDataset::getOruFeatureClass() {
    TOruRef<IOruDataset> dataset(getOruDataset());
    if (!dataset)
        return nullptr;
    if (auto fd = oruQuery<IOruFeatureDataset>(dataset.get(), ORU_IID_FEATUREDATASET)) {
        TOruRef<IOruFeatureClassCollection> classes(fd->getFeatureClasses(m_typeCode));
        return classes && classes->getCount() > 0 ? classes->get(0) : nullptr;
    }
    return oruQuery<IOruFeatureClass>(dataset.get(), ORU_IID_FEATURECLASS).take();
}

IOruFeatureClassCollection* CVxlDataset::getOruFeatureClassCollection() {
    TOruRef<IOruDataset> dataset(getOruDataset());
    auto fd = oruQuery<IOruFeatureDataset>(dataset.get(), ORU_IID_FEATUREDATASET);
    return fd ? fd->getFeatureClasses(m_typeCode) : nullptr;
}

bool CVxlDataset::getInfo(COruUString& out, IOruCoordSys* coordSys, COruObjectList* joinTables,
                          icu::NumberFormat* format, bool withEnvelope, bool withFields,
                          const COruUString* subfields) {
    if (!m_featureClass) {
        if (!m_workspace)
            return false;
        return m_workspace->getDatasetInfo(m_name, out, m_typeCode, joinTables, format, coordSys,
                                           withEnvelope, withFields, subfields);
    }
    return CVxlWorkspace::getFeatureClassInfo(out, m_featureClass, m_featureClass->getFeatureType(),
                                              joinTables, format, coordSys, withEnvelope,
                                              withFields, subfields);
}

bool CVxlDataset::setLayerCoordSys(IOruCoordSys* coordSys) {
    if (!coordSys)
        return false;
    if (m_featureClass && m_ownsFeatureClass) {
        m_featureClass->setCoordSys(coordSys);
        return true;
    }
    TOruRef<IOruFeatureClass> shared(getOruFeatureClass());
    if (!shared)
        return false;
    IOruFeatureClass* own = privateCopy(shared.get());
    if (!own)
        return false;
    own->setCoordSys(coordSys);
    oruRelease(m_featureClass);
    m_featureClass = own;
    m_ownsFeatureClass = true;
    return true;
}
