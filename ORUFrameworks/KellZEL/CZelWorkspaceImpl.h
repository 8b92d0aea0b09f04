#pragma once

#include <string>
#include <vector>

#include "COruString.h"
#include "COruUString.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"
#include "zelerrors.h"

class COruDatasetCollectionImpl;
class CZelConnection;
class CZelLayerImpl;
class IOruCoordSys;

// An engine instance as a data-source connection (interface ids 43 and 45,
// 46 while its engine serves coverages). It takes a pooled connection at
// connect, builds the engine layers of the tables asked for by name and
// keeps them in its dataset cache for its whole life.
//
// connect(user, password) takes the engine user and password of the
// workspace element. getDatasets() lists every layer of the instance and
// returns the cache with a reference added.
//
// Reference counts: external (clients) and internal (the workspace's own
// layers); the object goes when both are 0. One workspace is used by one
// thread at a time; its pooled connection locks itself.
class CZelWorkspaceImpl : public IOruWorkspace, public COruAllocated {
  public:
    CZelWorkspaceImpl(const COruUString& name, const COruUString& server,
                      const COruUString& instance, const COruUString& database);
    CZelWorkspaceImpl(const COruUString& name, const COruUString& server,
                      const COruUString& instance, const COruUString& database,
                      const COruUString& geoIndexDirectory);
    CZelWorkspaceImpl(const CZelWorkspaceImpl&) = delete;
    CZelWorkspaceImpl& operator=(const CZelWorkspaceImpl&) = delete;

    void addRef() override { ++m_external; }
    void release() override;
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }
    int connect(const COruUString& user, const COruUString& password) override;
    void disconnect() override;
    const COruUString& getName() const override { return m_name; }
    IOruDatasetCollection* getDatasets() const override;
    IOruDataset* getDataset(const COruUString& name) override;
    void setDefaultCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getDefaultCoordSys() override;
    IOruFieldCollection* getTableFields(const COruUString& table) override;

    // The pooled connection's live handle (reconnecting when it was marked
    // broken), or null. The caller must not free it.
    ZE_CONNECTION getConnection();
    // The workspace's own stream, made on first use (the place is returned
    // in every case; it holds null when no stream could be made).
    ZE_STREAM* getStream();
    // Marks the pooled connection broken and forgets the stream and the
    // kept query streams.
    void setBrokenFlag();
    // A query stream of `table` on `connection` whose rows were all read,
    // kept for the next search of the table: its query defined again as it
    // was travels with the execution and is answered with it. Null when
    // none is kept; the caller owns what it gets.
    ZE_STREAM takeQueryStream(const std::u16string& table, ZE_CONNECTION connection);
    // Keeps a closed query stream for the table's next search (one a table,
    // at most kKeptQueryStreams in all); false when it is not kept (another
    // is kept for the table, or the connection is no longer the live one):
    // the caller frees it.
    bool keepQueryStream(const std::u16string& table, ZE_CONNECTION connection, ZE_STREAM stream);
    static constexpr size_t kKeptQueryStreams = 8;
    size_t keptQueryStreams() const { return m_queryStreams.size(); }
    const COruString& getDatabaseName() const { return m_database; }
    const COruString& getUser() const { return m_user; }
    int isZELforCoverages() const { return m_coverage; }
    int getDBMSID() const { return m_dbmsId; }
    int getMajorVersion() const { return m_majorVersion; }
    bool isConnected() const { return m_connector != nullptr; }

    CZelLayerImpl* instantiateDataset(const COruUString& table);
    void internalAddRef() { ++m_internal; }
    void internalRelease();

    void setConnectionSharing(int n) { m_sharing = n < 1 ? 1 : n; }
    void setTimeoutInterval(int seconds) { m_timeout = seconds < 1 ? 1 : seconds; }
    void setConnectionCheckInterval(int seconds) { m_checkInterval = seconds < 0 ? 0 : seconds; }
    void setCountMode(int mode) { m_countMode = mode; }
    int getCountMode() const { return m_countMode; }
    void setPreloadCache(int flag) { m_preloadCache = flag; }
    int getPreloadCache() const { return m_preloadCache; }
    const COruUString& getGeoIndexDirectory() const { return m_geoIndexDirectory; }

    // A failed engine call: logged under the call's name; a fatal status
    // marks the connection broken.
    void reportEngineError(const char* call, long code);

  private:
    ~CZelWorkspaceImpl();
    // Frees the kept query streams where their connection is still the
    // live one; forgets the others (they go with their connection).
    void dropQueryStreams();

    struct KeptQueryStream {
        std::u16string table;
        ZE_CONNECTION connection;
        ZE_STREAM stream;
    };
    std::vector<KeptQueryStream> m_queryStreams;

    COruString m_server;
    COruString m_instance;
    int m_external = 1;
    int m_internal = 0;
    CZelConnection* m_connector = nullptr;
    ZE_STREAM m_stream = nullptr;
    COruUString m_name;
    COruString m_database;
    COruString m_user;
    COruString m_password;
    COruUString m_geoIndexDirectory;
    IOruCoordSys* m_defaultCoordSys = nullptr;
    mutable COruDatasetCollectionImpl* m_cache = nullptr;
    int m_sharing = 1;
    int m_timeout = 1;
    int m_checkInterval = 10;
    int m_countMode = 1;
    int m_preloadCache = 0;
    int m_coverage = 0;
    int m_dbmsId = -1;
    int m_majorVersion = 3;
};
