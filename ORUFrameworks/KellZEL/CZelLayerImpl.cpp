/*
 * Presents one layer of the engine as a dataset. init must run first: it takes a hold on the
 * workspace, builds the table and the feature classes, and reads the coordinate system through a
 * coordinate reference. The extent is read on first request and kept, and engine calls find the
 * layer by the table's name and the spatial column. Two reference counts decide the lifetime,
 * because the table points back at the layer that owns it.
 */
#include "CZelLayerImpl.h"

#include "COruCoordSys.h"
#include "COruEnvelopeImpl.h"
#include "COruFeatureClassCollectionImpl.h"
#include "CZelFeatureClassImpl.h"
#include "CZelTableImpl.h"
#include "CZelWorkspaceImpl.h"
#include "IOruCursor.h"
#include "kellutil.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelrecords.h"

CZelLayerImpl::~CZelLayerImpl() {
    oruRelease(m_table);
    oruRelease(m_classes);
    oruRelease(m_extent);
    oruRelease(m_coordSys);
    if (m_coordRef)
        ZE_coordref_free(static_cast<ZE_COORDREF>(m_coordRef));
    // The workspace is null when init never ran. Otherwise this gives back the hold init took,
    // after the members obtained through it have been released.
    if (m_workspace)
        m_workspace->internalRelease();
}

// With one feature class and no other user, the internal count goes from 2 to 3, the table and the
// class bring it down to 1, and the closing internalRelease reaches 0 and deletes the layer.
// Nothing may touch a member after that call.
void CZelLayerImpl::release() {
    if (--m_external > 0)
        return;
    // Held internally while this runs: the table's and the classes' releases
    // come back here.
    ++m_internal;
    oruRelease(m_table);
    oruRelease(m_classes);
    internalRelease();
}

void CZelLayerImpl::internalRelease() {
    // Both counts are tested, since a table or feature class may go while clients still hold the
    // layer.
    if (--m_internal == 0 && m_external <= 0)
        delete this;
}

IOruObject* CZelLayerImpl::queryInterface(long id) {
    if (id == ORU_IID_DATASET || id == ORU_IID_FEATUREDATASET || id == 16 || id == ORU_IID_OBJECT ||
        id == 36) {
        // The caller gets an external reference of its own and must release it; a null answer adds
        // none.
        addRef();
        return this;
    }
    return nullptr;
}

const COruUString& CZelLayerImpl::getName() const {
    // A static empty name lets the method return a reference even while the layer has no table.
    static const COruUString none;
    return m_table ? m_table->getName() : none;
}

bool CZelLayerImpl::init(CZelWorkspaceImpl* workspace, const COruUString& table,
                         const COruUString& column, ZE_LAYERINFO description,
                         const COruUString& geoIndexDirectory) {
    m_geoIndexDirectory = geoIndexDirectory;
    m_hasSpatialIndex = ZE_layerinfo_has_spatial_index(description) ? 1 : 0;
    m_workspace = workspace;
    m_workspace->internalAddRef();
    m_spatialColumn = column;
    // The full name must be ready before the table is made: on engines up to major version 7 the
    // table's constructor copies it as its row id column.
    if (!workspace->isZELforCoverages()) {
        m_shapeFieldName = table;
        m_shapeFieldName.append(u'.');
    }
    m_shapeFieldName.append(column);
    m_table = new CZelTableImpl(this, table, workspace);
    if (!m_table)
        return false;
    LONG mask = 0;
    const int rc = ZE_layerinfo_get_shape_types(description, &mask);
    if (rc != 0) {
        workspace->reportEngineError("ZE_layerinfo_get_shape_types", rc);
        return false;
    }
    m_shapeTypes = mask;
    const OruFeatureType order[] = {ORU_FEATURE_POINT, ORU_FEATURE_LINE, ORU_FEATURE_AREA};
    const bool has[] = {(mask & ZE_MASK_POINT) != 0,
                        (mask & (ZE_MASK_LINE | ZE_MASK_SIMPLE_LINE)) != 0,
                        (mask & ZE_MASK_AREA) != 0};
    m_classes = new COruFeatureClassCollectionImpl(0);
    if (!m_classes)
        return false;
    // Kinds the mask lacks leave no gap, so a position is not a kind: a layer of points and areas
    // has the point class at 0 and the area class at 1.
    for (int i = 0; i < 3; ++i) {
        if (!has[i])
            continue;
        TOruRef<CZelFeatureClassImpl> fc(
            new CZelFeatureClassImpl(this, order[i], m_geoIndexDirectory));
        if (fc)
            m_classes->add(fc.get());
    }
    auto* cs = new COruCoordSys();
    m_coordSys = cs;
    // This needs m_table, whose name the engine is asked about. A failure here does not fail init;
    // the layer then keeps a coordinate system that was never filled.
    if (ZE_COORDREF ref = static_cast<ZE_COORDREF>(createCoordRef())) {
        pe_object* pe = nullptr;
        if (cs && ZE_coordref_get_coordsys(ref, &pe) == 0 && pe)
            cs->setPECoordSys(pe, nullptr, -1);
        ZE_coordref_free(ref);
    }
    return true;
}

void* CZelLayerImpl::createCoordRef() {
    if (m_coordRef) {
        // Each map's cursor asks for it twice: a copy of the one read
        // saves the engine a description of the layer each time.
        ZE_COORDREF copy = nullptr;
        if (ZE_coordref_create(&copy) != 0)
            return nullptr;
        if (ZE_coordref_duplicate(static_cast<ZE_COORDREF>(m_coordRef), copy) != 0) {
            ZE_coordref_free(copy);
            return nullptr;
        }
        return copy;
    }
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    if (!connection)
        return nullptr;
    ZE_LAYERINFO info = nullptr;
    if (ZE_layerinfo_create(nullptr, &info) != 0)
        return nullptr;
    ZE_COORDREF ref = nullptr;
    int rc =
        ZE_layer_get_infoW(connection, getName().getBuffer(), m_spatialColumn.getBuffer(), info);
    // Names the call being tried, so that a failure is reported under the right one; once rc is
    // not 0 the later steps are skipped.
    const char* step = "ZE_layer_get_info";
    if (rc == 0) {
        step = "ZE_coordref_create";
        rc = ZE_coordref_create(&ref);
    }
    if (rc == 0) {
        step = "ZE_layerinfo_get_coordref";
        rc = ZE_layerinfo_get_coordref(info, ref);
    }
    ZE_layerinfo_free(info);
    if (rc != 0) {
        if (isZELErrorFatal(rc))
            m_workspace->reportEngineError(step, rc);
        if (ref)
            ZE_coordref_free(ref);
        return nullptr;
    }
    // Failing to keep a copy is no error: the caller still gets ref, and the next call asks the
    // engine again.
    ZE_COORDREF kept = nullptr;
    if (ZE_coordref_create(&kept) == 0) {
        if (ZE_coordref_duplicate(ref, kept) == 0)
            m_coordRef = kept;
        else
            ZE_coordref_free(kept);
    }
    return ref;
}

IOruEnvelope* CZelLayerImpl::getExtent() {
    if (m_extent)
        return oruWithRef(m_extent);
    ZE_CONNECTION connection = m_workspace ? m_workspace->getConnection() : nullptr;
    if (!connection)
        return nullptr;
    ZE_LAYERINFO info = nullptr;
    int rc = ZE_layerinfo_create(nullptr, &info);
    if (rc == 0)
        rc = ZE_layer_get_infoW(connection, getName().getBuffer(), m_spatialColumn.getBuffer(),
                                info);
    if (rc != 0) {
        if (info)
            ZE_layerinfo_free(info);
        m_workspace->reportEngineError("ZE_layer_get_info", rc);
        return nullptr;
    }
    // These wide bounds stay, and are kept as the extent, when the engine's envelope cannot be
    // read or is inverted, such as minx 1 with maxx 0.
    auto* e = new COruEnvelopeImpl(-1e10, -1e10, 1e10, 1e10);
    ZE_ENVELOPE box{0, 0, 0, 0};
    rc = ZE_layerinfo_get_envelope(info, &box);
    if (rc == 0) {
        if (e && box.minx <= box.maxx && box.miny <= box.maxy)
            e->set(box.minx, box.miny, box.maxx, box.maxy);
    } else {
        m_workspace->reportEngineError("ZE_layerinfo_get_envelope", rc);
    }
    ZE_layerinfo_free(info);
    m_extent = e;
    return oruWithRef(m_extent);
}

IOruCoordSys* CZelLayerImpl::getCoordSys() {
    return oruWithRef(m_coordSys);
}

// A null is ignored, so the system already set stays.
void CZelLayerImpl::setCoordSys(IOruCoordSys* coordSys) {
    if (coordSys)
        oruReplace(m_coordSys, coordSys);
}

IOruFeatureClassCollection* CZelLayerImpl::getFeatureClasses() {
    return oruWithRef(static_cast<IOruFeatureClassCollection*>(m_classes));
}

// Builds a new collection for the caller on each call, empty when no class has the type.
IOruFeatureClassCollection* CZelLayerImpl::getFeatureClasses(OruFeatureType type) {
    auto* out = new COruFeatureClassCollectionImpl(1);
    if (!out || !m_classes)
        return out;
    int k = 0;
    for (int i = 0; i < m_classes->getCount(); ++i) {
        TOruRef<IOruFeatureClass> fc(m_classes->get(i));
        if (fc && fc->getFeatureType() == type)
            out->set(k++, fc.get());
    }
    return out;
}

CZelTableImpl* CZelLayerImpl::getTable() {
    return oruWithRef(m_table);
}
