#pragma once

#include <vector>

#include "COruString.h"
#include "COruUString.h"
#include "OruMutex.h"
#include "OruObjectImpl.h"
#include "OruTimer.h"
#include "zelerrors.h"

class CZelConnectList;

// One pooled engine connection: the handle of the engine client with the
// five strings it was made from (server, instance, database, user,
// password: the pool's key), shared by up to `sharing limit` workspaces.
// A connection marked broken reconnects on its next use, at most once per
// check interval after a failed attempt.
//
// Threads: the state (handle, flags, timer) is guarded by the state mutex,
// the share count by the count mutex; the pool's mutex comes first, then
// the state mutex, then the count mutex.
class CZelConnection : public COruAllocated {
  public:
    CZelConnection(CZelConnectList* list, int sharingLimit, int connectTimeout, int checkInterval);
    ~CZelConnection();
    CZelConnection(const CZelConnection&) = delete;
    CZelConnection& operator=(const CZelConnection&) = delete;

    void addRef();
    void release();

    // Stores the key and connects, retrying for up to the connect timeout
    // on the first call (a later call on a connection whose last create
    // failed makes one attempt). With `stream`, a stream is made too.
    bool create(const COruString& server, const COruString& instance, const COruString& database,
                const COruString& user, const COruString& password, ZE_STREAM* stream);
    // The live handle, reconnecting when needed (never inside the check
    // interval after a failed attempt); with `stream`, a new stream on it.
    // Null when there is none.
    ZE_CONNECTION getConnection(ZE_STREAM* stream, int logging);
    bool isConnected();
    bool isCCIntervalExceeded();
    // Marks the connection lost: the next getConnection reconnects. The old
    // handle stays valid (streams of other holders may still point into
    // it) and is freed with the connection.
    void setBrokenFlag();
    bool isEqual(const COruString& server, const COruString& instance, const COruString& database,
                 const COruString& user, const COruString& password) const;
    bool isEqual(ZE_CONNECTION handle);

    int getMajorVersion() const { return m_majorVersion; }
    int getDBMSID() const { return m_dbmsId; }
    int isZELforCoverages() const { return m_coverage; }
    int getNumShared();
    int getSharingLimit() const { return m_sharingLimit; }
    bool wasHandedOut() const { return m_handedOut; }
    void setHandedOut() { m_handedOut = true; }
    // Logs who the connection is for (never the password) and the last
    // error.
    void printErrorMsg();
    const COruString& getServer() const { return m_server; }
    const COruString& getInstance() const { return m_instance; }

    CZelConnection* m_prev = nullptr;
    CZelConnection* m_next = nullptr;
    // Whether the pool list still holds the connection.
    bool m_linked = false;

  private:
    ZE_CONNECTION attemptLocked(ZE_STREAM* stream, int logging);
    void readServerFacts();

    int m_sharingLimit;
    bool m_handedOut = false;
    int m_shareCount = 1;
    CZelConnectList* m_list;
    COruString m_server, m_instance, m_database, m_user, m_password;
    OruMutex m_countMutex;
    OruMutex m_stateMutex;
    ZE_CONNECTION m_handle = nullptr;
    // Handles of earlier connections, lost; freed with the connection.
    std::vector<ZE_CONNECTION> m_retired;
    int m_connected = 0;
    int m_coverage = 0;
    int m_dbmsId = -1;
    int m_majorVersion = 3;
    int m_connectTimeout;
    int m_checkInterval;
    OruTimer m_checkTimer;
    int m_timerRunning = 0;
    int m_retryEnabled = 1;
    int m_checkMode = 1;
    COruUString m_lastError;
};

// The pool's list of connections (links live in the connections).
class CZelConnectList {
  public:
    void add(CZelConnection* c);
    void remove(CZelConnection* c);
    // The first connection usable for the key at that sharing limit: never
    // handed out, or shared by fewer holders than the limit.
    CZelConnection* find(const COruString& server, const COruString& instance,
                         const COruString& database, const COruString& user,
                         const COruString& password, int sharingLimit);
    CZelConnection* find(ZE_CONNECTION handle);
    CZelConnection* head() const { return m_head; }

  private:
    CZelConnection* m_head = nullptr;
    CZelConnection* m_tail = nullptr;
};

// The process-wide pool of engine connections.
class CZelConnectDispenser {
  public:
    CZelConnectDispenser() = default;
    ~CZelConnectDispenser();

    // A connection for the key (one reference for the caller), or null when
    // none could be made (the reason is logged and sent as a warning).
    // With `stream`, a new stream on it is stored there.
    CZelConnection* getConnector(const COruString& server, const COruString& instance,
                                 const COruString& database, const COruString& user,
                                 const COruString& password, int sharingLimit, int connectTimeout,
                                 int checkInterval, ZE_STREAM* stream);
    // The number of connections in the list (tests).
    int size();

    static OruMutex& mutex();

  private:
    void drop(CZelConnection* c);
    CZelConnection* handOut(CZelConnection* c);

    CZelConnectList m_list;
};

extern CZelConnectDispenser g_ConnectDispenser;
