/*
 * Ties one pooled engine connection to a cache of layers built from the engine's tables. connect()
 * takes the connection, and the dataset calls answer from the cache first and describe a table
 * through the engine when it is not there. The workspace also owns one general stream and a short
 * list of finished query streams; these live only as long as the connection, so disconnect() frees
 * them before giving it back and setBrokenFlag() merely forgets them. Two reference counts decide
 * when the object goes, because the cached layers refer back to it.
 */
#include "CZelWorkspaceImpl.h"

#include <string>

#include "COruCoordSys.h"
#include "COruDatasetCollectionImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "CZelConnection.h"
#include "CZelLayerImpl.h"
#include "CZelTableImpl.h"
#include "IOruFieldCollection.h"
#include "ZelTableColumns.h"
#include "kellutil.h"
#include "zellayerapi.h"
#include "zelrecords.h"
#include "zelschemaapi.h"

namespace {

COruString zwNarrow(const COruUString& text) {
    return COruString(text.toUTF8().c_str());
}

} // namespace

CZelWorkspaceImpl::CZelWorkspaceImpl(const COruUString& name, const COruUString& server,
                                     const COruUString& instance, const COruUString& database)
    : CZelWorkspaceImpl(name, server, instance, database, COruUString()) {}

CZelWorkspaceImpl::CZelWorkspaceImpl(const COruUString& name, const COruUString& server,
                                     const COruUString& instance, const COruUString& database,
                                     const COruUString& geoIndexDirectory)
    : m_server(zwNarrow(server)), m_instance(zwNarrow(instance)), m_name(name),
      m_database(zwNarrow(database)), m_geoIndexDirectory(geoIndexDirectory) {
    auto* cs = new COruCoordSys();
    if (cs)
        cs->setCoordSysID(4326);
    m_defaultCoordSys = cs;
    m_cache = new COruDatasetCollectionImpl(0);
}

CZelWorkspaceImpl::~CZelWorkspaceImpl() {
    disconnect();
    oruRelease(m_defaultCoordSys);
    oruRelease(m_cache);
    // Overwrites the password's characters with zeros before the string gives its memory back.
    char* p = m_password;
    if (p)
        std::fill(p, p + m_password.length(), '\0');
}

void CZelWorkspaceImpl::release() {
    if (--m_external > 0)
        return;
    // The cache's layers release their internal references on the way.
    m_external = 1;
    // The extra counts keep the object alive while the cache lets its layers go, since each layer
    // that goes calls back into internalRelease(). With two cached layers, m_internal goes 2, 3,
    // then 1 after the cache, and the last call brings it to 0 and deletes. A layer still held by
    // a client keeps the count above 0, and the workspace then goes with that layer.
    ++m_internal;
    oruRelease(m_cache);
    m_external = 0;
    internalRelease();
}

void CZelWorkspaceImpl::internalRelease() {
    if (--m_internal == 0 && m_external <= 0)
        delete this;
}

IOruObject* CZelWorkspaceImpl::queryInterface(long id) {
    // A successful query adds an external reference that the caller must release. The coverage
    // interface is refused until connect() has found an engine that serves coverages.
    if (id == ORU_IID_CURSOR || id == ORU_IID_WORKSPACE || id == ORU_IID_ZELWORKSPACE ||
        (id == ORU_IID_ZELCOVERAGEWORKSPACE && m_coverage)) {
        addRef();
        return this;
    }
    return nullptr;
}

// The sharing, timeout and check interval settings are passed on here, so their setters have no
// effect on a connection already taken. Returns 1 on success and 0 when no connector could be had.
int CZelWorkspaceImpl::connect(const COruUString& user, const COruUString& password) {
    if (m_connector)
        disconnect();
    m_user = zwNarrow(user);
    m_password = zwNarrow(password);
    m_connector =
        g_ConnectDispenser.getConnector(m_server, m_instance, m_database, m_user, m_password,
                                        m_sharing, m_timeout, m_checkInterval, nullptr);
    if (!m_connector)
        return 0;
    m_coverage = m_connector->isZELforCoverages();
    m_dbmsId = m_connector->getDBMSID();
    m_majorVersion = m_connector->getMajorVersion();
    return 1;
}

void CZelWorkspaceImpl::disconnect() {
    if (!m_connector)
        return;
    // This must come while m_connector is still set, because dropQueryStreams() asks it which
    // streams belong to the live connection.
    dropQueryStreams();
    if (m_stream && m_connector->isConnected())
        ZE_stream_free(m_stream);
    m_stream = nullptr;
    m_connector->release();
    m_connector = nullptr;
}

ZE_CONNECTION CZelWorkspaceImpl::getConnection() {
    return m_connector ? m_connector->getConnection(nullptr, 1) : nullptr;
}

// The connector writes the new stream straight into m_stream. Callers get the member's address, so
// they see null there after setBrokenFlag() or disconnect().
ZE_STREAM* CZelWorkspaceImpl::getStream() {
    if (m_connector && !m_stream && !m_connector->getConnection(&m_stream, 1))
        m_stream = nullptr;
    return &m_stream;
}

void CZelWorkspaceImpl::setBrokenFlag() {
    if (!m_connector)
        return;
    // The streams belong to the lost connection.
    m_stream = nullptr;
    m_queryStreams.clear();
    m_connector->setBrokenFlag();
}

ZE_STREAM CZelWorkspaceImpl::takeQueryStream(const std::u16string& table,
                                             ZE_CONNECTION connection) {
    for (auto k = m_queryStreams.begin(); k != m_queryStreams.end(); ++k) {
        if (k->table != table)
            continue;
        // Copied first, because erase() ends the element that k points to. The entry leaves the
        // list even when its connection does not match.
        const KeptQueryStream kept = *k;
        m_queryStreams.erase(k);
        // One kept on a connection replaced since goes with that one.
        return kept.connection == connection ? kept.stream : nullptr;
    }
    return nullptr;
}

bool CZelWorkspaceImpl::keepQueryStream(const std::u16string& table, ZE_CONNECTION connection,
                                        ZE_STREAM stream) {
    if (!stream || !m_connector || !m_connector->isEqual(connection))
        return false;
    for (const KeptQueryStream& k : m_queryStreams)
        if (k.table == table)
            return false;
    try {
        // The list is in order of arrival, so the front is the oldest: with 8 streams kept, a
        // ninth frees the first and takes the last place.
        if (m_queryStreams.size() >= kKeptQueryStreams) {
            ZE_stream_free(m_queryStreams.front().stream);
            m_queryStreams.erase(m_queryStreams.begin());
        }
        m_queryStreams.push_back({table, connection, stream});
    } catch (...) {
        // A failed insertion is reported as not kept, so the stream still has one owner, the
        // caller, who frees it.
        return false;
    }
    return true;
}

void CZelWorkspaceImpl::dropQueryStreams() {
    for (const KeptQueryStream& k : m_queryStreams)
        if (m_connector && m_connector->isEqual(k.connection))
            ZE_stream_free(k.stream);
    m_queryStreams.clear();
}

void CZelWorkspaceImpl::reportEngineError(const char* call, long code) {
    printZELError(call, code);
    if (isZELErrorFatal(code))
        setBrokenFlag();
}

void CZelWorkspaceImpl::setDefaultCoordSys(IOruCoordSys* coordSys) {
    oruReplace(m_defaultCoordSys, coordSys);
}

IOruCoordSys* CZelWorkspaceImpl::getDefaultCoordSys() {
    return oruWithRef(m_defaultCoordSys);
}

// Builds the layer on the first shape column of the table; further shape columns are not looked
// at. The caller receives the reference made by `new`, and the cache holds one of its own.
CZelLayerImpl* CZelWorkspaceImpl::instantiateDataset(const COruUString& table) {
    ZE_CONNECTION connection = getConnection();
    if (!connection)
        return nullptr;
    const ZelTableColumns columns(connection, table);
    if (columns.status() != 0) {
        reportEngineError("ZE_table_describe", columns.status());
        return nullptr;
    }
    const ZE_COLUMN_DEFW* shape = columns.firstOfType(ZE_SHAPE_TYPE);
    const COruUString column = shape ? COruUString(shape->column_name) : COruUString();
    if (column.isEmpty()) {
        printMsg(ORU_LEVEL_WARNING, "kellzel", "msgNOCLMN");
        return nullptr;
    }
    ZE_LAYERINFO info = nullptr;
    int rc = ZE_layerinfo_create(nullptr, &info);
    if (rc == 0)
        rc = ZE_layer_get_infoW(connection, table.getBuffer(), column.getBuffer(), info);
    if (rc != 0) {
        // Only a fatal status is logged and marks the connection broken; with another one the
        // caller just gets null.
        if (isZELErrorFatal(rc))
            reportEngineError("ZE_layer_get_info", rc);
        if (info)
            ZE_layerinfo_free(info);
        return nullptr;
    }
    auto* layer = new CZelLayerImpl();
    const bool ok = layer && layer->init(this, table, column, info, m_geoIndexDirectory);
    // The layer info is freed whether or not init() succeeded, so init() must take what it needs
    // from it and not keep the handle.
    ZE_layerinfo_free(info);
    if (!ok) {
        if (layer)
            layer->release();
        return nullptr;
    }
    if (m_cache)
        m_cache->add(layer);
    return layer;
}

IOruDataset* CZelWorkspaceImpl::getDataset(const COruUString& name) {
    if (!m_connector || name.isEmpty())
        return nullptr;
    // The reference that the cache's get() adds passes on to the caller.
    if (m_cache)
        if (IOruDataset* found = m_cache->get(name))
            return found;
    return instantiateDataset(name);
}

IOruDatasetCollection* CZelWorkspaceImpl::getDatasets() const {
    auto* self = const_cast<CZelWorkspaceImpl*>(this);
    ZE_CONNECTION connection = self->getConnection();
    if (!connection || !m_cache)
        return nullptr;
    ZE_LAYERINFO* list = nullptr;
    LONG count = 0;
    int rc = ZE_layer_get_info_list(connection, &list, &count);
    if (rc != 0) {
        if (isZELErrorFatal(rc))
            self->reportEngineError("ZE_layer_get_info_list", rc);
        return nullptr;
    }
    if (count <= 0) {
        if (list)
            ZE_layer_free_info_list(count, list);
        printMsg(ORU_LEVEL_WARNING, "kellzel", "msgNOCLMN");
        return nullptr;
    }
    for (LONG i = 0; i < count; ++i) {
        WCHAR table[ZE_LAYER_QUALIFIED_UNITS] = {0};
        WCHAR column[ZE_MAX_COLUMN_LEN + 1] = {0};
        rc = ZE_layerinfo_get_spatial_columnW(list[i], table, column);
        if (rc != 0) {
            // A fatal status ends the listing, as the connection is lost for the remaining layers
            // too; any other status skips just this layer.
            if (isZELErrorFatal(rc)) {
                self->reportEngineError("ZE_layerinfo_get_spatial_column", rc);
                ZE_layer_free_info_list(count, list);
                return nullptr;
            }
            continue;
        }
        const COruUString name(table);
        // Layers already cached are left alone, so repeated calls add no duplicates, and a table
        // listed with two shape columns gets one layer. The reference from get() is dropped at the
        // end of this statement.
        if (TOruRef<IOruDataset> known{m_cache->get(name)})
            continue;
        TOruRef<CZelLayerImpl> layer(new CZelLayerImpl());
        if (!layer || !layer->init(self, name, COruUString(column), list[i], m_geoIndexDirectory))
            break;
        m_cache->add(layer.get());
    }
    // The handles given to init() end here, while the layers live on in the cache.
    ZE_layer_free_info_list(count, list);
    return oruWithRef(static_cast<IOruDatasetCollection*>(m_cache));
}

IOruFieldCollection* CZelWorkspaceImpl::getTableFields(const COruUString& table) {
    if (!m_connector)
        return nullptr;
    if (m_cache) {
        if (TOruRef<IOruDataset> known{m_cache->get(table)}) {
            // The cast relies on the cache holding CZelLayerImpl objects, which is what both add()
            // calls in this class put there.
            auto* layer = static_cast<CZelLayerImpl*>(known.get());
            TOruRef<CZelTableImpl> t(layer->getTable());
            TOruRef<IOruFieldCollection> fields(t ? t->getFields() : nullptr);
            if (!fields)
                return nullptr;
            // The caller gets a new collection with copies of the fields, so changing it does not
            // touch the table's own. Row-id and shape fields are left out.
            auto* out = new COruFieldCollectionImpl(0);
            for (int i = 0; out && i < fields->getFieldCount(); ++i) {
                TOruRef<IOruField> f(fields->getField(i));
                if (!f || f->getType() == IOruField::TYPE_ROWID ||
                    f->getType() == IOruField::TYPE_SHAPE)
                    continue;
                TOruRef<COruFieldImpl> copy(
                    new COruFieldImpl(f->getName(), static_cast<long>(f->getSize()),
                                      static_cast<short>(f->getPrecision()), f->getType()));
                if (copy)
                    out->add(copy.get());
            }
            return out;
        }
    }
    COruUString rowid;
    const long rc = getRowIDColumnName(table, getConnection(), rowid, m_coverage);
    // A status that is not fatal does not stop the call: the fields can still be described without
    // a known row-id column.
    if (rc != 0 && isZELErrorFatal(rc)) {
        setBrokenFlag();
        return nullptr;
    }
    // The 1 is `omit`, which leaves the shape column out here as well.
    return CZelTableImpl::getFieldCollection(this, table, rowid, 1);
}
