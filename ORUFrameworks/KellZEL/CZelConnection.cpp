/*
 * Pools engine connections so that callers asking for the same server, instance, database, user,
 * password and sharing limit can share one. A request runs under the pool mutex: it looks for a
 * matching list entry, checks or reconnects it, or makes a new one, and hands it out with one
 * reference for the caller to release. An entry whose connect failed stays listed as a marker
 * until its check interval has passed. The pool mutex guards the list, while each connection has
 * one mutex for its share count and another for its handle and timer state.
 */
#include "CZelConnection.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unicode/fmtable.h>

#include "kellutil.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"
#include "zelstreamapi.h"

CZelConnectDispenser g_ConnectDispenser;

namespace {

// The engine's concurrency policy under which calls of several threads on
// one connection wait for each other.
const LONG kZelLockPolicy = 3;

void zelConnLog(const char* key, const COruString* arg = nullptr) {
    if (arg) {
        Formattable a(COruUString(static_cast<const char*>(*arg)));
        printMsg(ORU_LEVEL_INFO1, "kellzel", key, &a);
    } else {
        printMsg(ORU_LEVEL_INFO1, "kellzel", key);
    }
}

void zelConnWarn(bool warning, const COruString& server, const COruString& instance) {
    Formattable s(COruUString(static_cast<const char*>(server)));
    Formattable i(COruUString(static_cast<const char*>(instance)));
    if (warning)
        sendWarning("kellzel", "msgCNCTERROR", &s, &i);
    else
        sendMsg("kellzel", "msgCNCTERROR", &s, &i);
}

// Converts UTF-8 to the UTF-16 the wide engine calls take. The length counts UTF-16 units, not
// bytes: a two-byte "é" gives 1.
std::u16string zelWide(const COruString& text) {
    COruUString u;
    u.setUTF8String(static_cast<const char*>(text));
    return std::u16string(u.getBuffer() ? u.getBuffer() : u"", static_cast<size_t>(u.length()));
}

} // namespace

// ---- the connection -----------------------------------------------------------------

CZelConnection::CZelConnection(CZelConnectList* list, int sharingLimit, int connectTimeout,
                               int checkInterval)
    : m_sharingLimit(sharingLimit), m_list(list), m_connectTimeout(connectTimeout),
      m_checkInterval(checkInterval) {}

CZelConnection::~CZelConnection() {
    if (m_handle)
        ZE_connection_free(m_handle);
    // Handles given up by setBrokenFlag() are freed here and not earlier, since getConnection()
    // returns bare handles that another holder may still be using.
    for (ZE_CONNECTION old : m_retired)
        ZE_connection_free(old);
    // The password is not left in freed memory.
    char* p = m_password;
    if (p)
        std::memset(p, 0, static_cast<size_t>(m_password.length()));
}

void CZelConnection::addRef() {
    OruMutexLock lock(m_countMutex);
    ++m_shareCount;
}

void CZelConnection::release() {
    int left;
    {
        // The lock ends with this block because the mutex is a member: it must be unlocked before
        // "delete this" destroys it.
        OruMutexLock lock(m_countMutex);
        left = --m_shareCount;
    }
    if (left != 0)
        return;
    {
        // drop() calls release() with this mutex already held by the same thread, so the mutex has
        // to allow relocking. An entry the pool has already unlinked skips the removal.
        OruMutexLock pool(CZelConnectDispenser::mutex());
        if (m_linked && m_list)
            m_list->remove(this);
    }
    delete this;
}

int CZelConnection::getNumShared() {
    OruMutexLock lock(m_countMutex);
    return m_shareCount;
}

bool CZelConnection::isConnected() {
    OruMutexLock lock(m_stateMutex);
    return m_connected != 0;
}

bool CZelConnection::isCCIntervalExceeded() {
    OruMutexLock lock(m_stateMutex);
    m_checkTimer.stop();
    // Strictly greater, matching the "<=" in getConnection(): at exactly the interval, both still
    // count it as not passed.
    return m_checkTimer.getElapsedSeconds() > m_checkInterval;
}

bool CZelConnection::isEqual(const COruString& server, const COruString& instance,
                             const COruString& database, const COruString& user,
                             const COruString& password) const {
    // The password is part of the identity, so the same user with a different password never gets
    // this connection.
    return m_server == server && m_instance == instance && m_database == database &&
           m_user == user && m_password == password;
}

bool CZelConnection::isEqual(ZE_CONNECTION handle) {
    OruMutexLock lock(m_stateMutex);
    return handle && handle == m_handle;
}

void CZelConnection::setBrokenFlag() {
    {
        // Clearing the flag and the handle together makes the next getConnection() try to
        // reconnect instead of returning the lost handle. The old handle is set aside, not freed.
        OruMutexLock lock(m_stateMutex);
        m_connected = 0;
        if (m_handle)
            m_retired.push_back(m_handle);
        m_handle = nullptr;
    }
    zelConnWarn(false, m_server, m_instance);
}

void CZelConnection::printErrorMsg() {
    std::string who = std::string("ZEL server ") + static_cast<const char*>(m_server) +
                      ", instance = " + static_cast<const char*>(m_instance) +
                      ", user = " + static_cast<const char*>(m_user);
    COruUString uwho;
    uwho.setUTF8String(who.c_str());
    Formattable a(uwho);
    printMsg(ORU_LEVEL_ERROR, "kellzel", "msgCNCTFAIL", &a);
    printMsg(ORU_LEVEL_ERROR, m_lastError);
}

// Returns the live handle, or tries to connect when there is none; null means failure or that it
// is too early to retry. A non-null stream also serves as the liveness test, because creating it
// needs a working connection. Without one, a connected entry is returned unchecked.
ZE_CONNECTION CZelConnection::getConnection(ZE_STREAM* stream, int logging) {
    // Locked by hand because the mutex is released before setBrokenFlag(), which takes it itself,
    // and before the logging calls. Each return path must unlock it.
    m_stateMutex.lock();
    if (m_connected) {
        ZE_CONNECTION handle = m_handle;
        if (stream && ZE_stream_create(handle, stream) != 0) {
            if (stream)
                *stream = nullptr;
            m_stateMutex.unlock();
            setBrokenFlag();
            return nullptr;
        }
        m_stateMutex.unlock();
        return handle;
    }
    if (!m_timerRunning) {
        m_checkTimer.start();
        m_timerRunning = 1;
        zelConnLog("msgCONNCHECKTIMERSTART");
    } else if (m_checkMode == 1) {
        // Limits reconnects outside create(), which sets m_checkMode to 0 to get past this. With
        // an interval of 30, a call 10 seconds after the last failure returns null without
        // contacting the server, and one after 31 seconds tries again.
        m_checkTimer.stop();
        if (m_checkTimer.getElapsedSeconds() <= m_checkInterval) {
            m_stateMutex.unlock();
            zelConnLog("msgCONNCHECKTIMENOTMET");
            return nullptr;
        }
        m_timerRunning = 0;
        zelConnLog("msgCONNCHECKTIMEMET");
    }
    ZE_CONNECTION handle = attemptLocked(stream, logging);
    m_stateMutex.unlock();
    if (!handle && logging)
        zelConnWarn(true, m_server, m_instance);
    return handle;
}

// Makes one connect attempt. The caller must hold m_stateMutex, since the handle, flags, timer and
// last error are all changed here.
ZE_CONNECTION CZelConnection::attemptLocked(ZE_STREAM* stream, int logging) {
    if (logging)
        zelConnLog("msgCNCTTRY", &m_server);
    const std::u16string server = zelWide(m_server), instance = zelWide(m_instance),
                         database = zelWide(m_database), user = zelWide(m_user);
    std::u16string password = zelWide(m_password);
    ZE_ERRORW error{};
    ZE_CONNECTION handle = nullptr;
    int rc = ZE_connection_createW(server.c_str(), instance.c_str(),
                                   database.empty() ? nullptr : database.c_str(), user.c_str(),
                                   password.c_str(), &error, &handle);
    std::fill(password.begin(), password.end(), u'\0');
    // A connection whose stream cannot be created counts as a failed attempt: the new handle is
    // freed, and the stream's error code goes through the failure path below.
    if (rc == 0 && stream) {
        rc = ZE_stream_create(handle, stream);
        if (rc != 0) {
            *stream = nullptr;
            ZE_connection_free(handle);
            handle = nullptr;
        }
    }
    if (rc == 0) {
        // With the timer marked as not running, the first call after a later loss tries at once
        // instead of waiting out the interval.
        m_timerRunning = 0;
        if (m_sharingLimit > 1)
            ZE_connection_set_concurrency(handle, kZelLockPolicy);
        m_handle = handle;
        m_connected = 1;
        if (logging)
            zelConnLog("msgCNCTSCESS", &m_server);
        return handle;
    }
    // Each failure restarts the interval, so it is measured from the latest attempt and not from
    // the first.
    m_checkTimer.start();
    m_timerRunning = 1;
    zelConnLog("msgCONNCHECKTIMERESET");
    Formattable code(static_cast<int32_t>(rc));
    m_lastError.remove();
    if (!getMsg(m_lastError, "kellzel", "msgZELCONNECTIONERROR", &code) || m_lastError.isEmpty())
        m_lastError = COruUString(("Engine connection error " + std::to_string(rc) + ": ").c_str());
    m_lastError.append(zelErrorText(rc));
    // Terminates the text in case the engine filled the whole buffer, before it is read as a
    // string.
    error.err_msg2[ZE_ERR_MSG2_LEN - 1] = 0;
    if (error.err_msg2[0]) {
        m_lastError.append(u" [");
        m_lastError.append(COruUString(error.err_msg2));
        m_lastError.append(u"]");
    }
    if (logging)
        printErrorMsg();
    m_connected = 0;
    return nullptr;
}

// Reads m_handle, so it is called with m_stateMutex held, after a successful connect.
void CZelConnection::readServerFacts() {
    ZE_RELEASEW release{};
    if (ZE_connection_get_releaseW(m_handle, &release) == 0) {
        release.desc[ZE_RELEASE_DESC_LEN - 1] = 0;
        if (COruUString(release.desc).indexOf(COruUString("VelInfo")) >= 0)
            m_coverage = 1;
        m_majorVersion = release.major;
    }
    LONG dbms = -1, properties = 0;
    if (ZE_connection_get_dbms_info(m_handle, &dbms, &properties) == 0)
        m_dbmsId = dbms;
    // The cast sends negative ids the same way as large ones: -1 becomes 4294967295 and is
    // replaced by 6, as is 11, while 10 is kept.
    if (m_coverage && static_cast<unsigned>(m_dbmsId) > 10)
        m_dbmsId = 6;
}

// Repeats attempts until one succeeds or m_connectTimeout has passed. A failed call clears
// m_retryEnabled, so the next create() on this object makes a single attempt; a success sets it
// again.
bool CZelConnection::create(const COruString& server, const COruString& instance,
                            const COruString& database, const COruString& user,
                            const COruString& password, ZE_STREAM* stream) {
    m_server = server;
    m_instance = instance;
    m_database = database;
    m_user = user;
    m_password = password;
    zelConnLog("msgCNCTTRY", &m_server);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    OruTimer local;
    local.start();
    {
        OruMutexLock lock(m_stateMutex);
        m_checkMode = 0;
    }
    for (;;) {
        // Logging is off for the single attempts; the last error is reported once, after the loop
        // gives up.
        if (getConnection(stream, 0)) {
            {
                OruMutexLock lock(m_stateMutex);
                m_checkMode = 1;
                m_retryEnabled = 1;
                readServerFacts();
            }
            zelConnLog("msgCONNTIMEOUTENABLED");
            zelConnLog("msgCNCTSCESS", &m_server);
            return true;
        }
        local.stop();
        if (!m_retryEnabled || local.getElapsedSeconds() > m_connectTimeout)
            break;
        // Where RAND_MAX is 2147483647 the random part is 0 to 600, so the pause is 1000 to 1600.
        OruTimer::sleep(1000 + std::rand() / 3579139);
    }
    printErrorMsg();
    zelConnWarn(true, m_server, m_instance);
    zelConnLog("msgCONNTIMEOUTDISABLED");
    OruMutexLock lock(m_stateMutex);
    m_retryEnabled = 0;
    m_checkMode = 1;
    return false;
}

// ---- the list ---------------------------------------------------------------------

void CZelConnectList::add(CZelConnection* c) {
    // The links live in the connection itself, so it can be in one list at a time.
    c->m_prev = m_tail;
    c->m_next = nullptr;
    if (m_tail)
        m_tail->m_next = c;
    else
        m_head = c;
    m_tail = c;
    c->m_linked = true;
}

void CZelConnectList::remove(CZelConnection* c) {
    // Guards against a second removal. An unlinked entry has null links, so going on would set
    // both m_head and m_tail to null and lose the whole list.
    if (!c->m_linked)
        return;
    if (c->m_prev)
        c->m_prev->m_next = c->m_next;
    else
        m_head = c->m_next;
    if (c->m_next)
        c->m_next->m_prev = c->m_prev;
    else
        m_tail = c->m_prev;
    c->m_prev = c->m_next = nullptr;
    c->m_linked = false;
}

CZelConnection* CZelConnectList::find(const COruString& server, const COruString& instance,
                                      const COruString& database, const COruString& user,
                                      const COruString& password, int sharingLimit) {
    for (CZelConnection* c = m_head; c; c = c->m_next) {
        if (!c->isEqual(server, instance, database, user, password) ||
            c->getSharingLimit() != sharingLimit)
            continue;
        // With a limit of 3, an entry shared by 2 is returned and one shared by 3 is passed over,
        // so several entries may have the same identity. A marker never handed out matches
        // whatever its count.
        if (!c->wasHandedOut() || c->getNumShared() < sharingLimit)
            return c;
    }
    return nullptr;
}

CZelConnection* CZelConnectList::find(ZE_CONNECTION handle) {
    for (CZelConnection* c = m_head; c; c = c->m_next)
        if (c->isEqual(handle))
            return c;
    return nullptr;
}

// ---- the pool ---------------------------------------------------------------------

OruMutex& CZelConnectDispenser::mutex() {
    // Made on first use and never destroyed: connections released while the
    // library unloads still lock it.
    static OruMutex* m = new OruMutex;
    return *m;
}

CZelConnectDispenser::~CZelConnectDispenser() {
    OruMutexLock lock(mutex());
    // Connections still in use are just unlinked; their holders' last release() then deletes them
    // without touching this list.
    while (CZelConnection* c = m_list.head()) {
        m_list.remove(c);
        if (!c->wasHandedOut())
            c->release();
    }
}

int CZelConnectDispenser::size() {
    OruMutexLock lock(mutex());
    int n = 0;
    for (CZelConnection* c = m_list.head(); c; c = c->m_next)
        ++n;
    return n;
}

// Expects the pool mutex to be held. A connection that has been handed out lives on with its
// holders, but no new request can find it.
void CZelConnectDispenser::drop(CZelConnection* c) {
    m_list.remove(c);
    // An entry never handed out belongs to the pool alone.
    if (!c->wasHandedOut())
        c->release();
}

// The first caller takes over the count the entry was created with, and later callers add one, so
// each hand-out is matched by one release().
CZelConnection* CZelConnectDispenser::handOut(CZelConnection* c) {
    if (c->wasHandedOut())
        c->addRef();
    else
        c->setHandedOut();
    return c;
}

CZelConnection*
CZelConnectDispenser::getConnector(const COruString& server, const COruString& instance,
                                   const COruString& database, const COruString& user,
                                   const COruString& password, int sharingLimit, int connectTimeout,
                                   int checkInterval, ZE_STREAM* stream) {
    // Held to the end, including while create() retries, so other requests wait until this one has
    // connected or failed.
    OruMutexLock lock(mutex());
    CZelConnection* result = nullptr;
    CZelConnection* found = m_list.find(server, instance, database, user, password, sharingLimit);
    bool fresh = true;
    if (found && found->isConnected()) {
        // On failure the entry has been marked broken. It is dropped, and because fresh is still
        // true a new connection is made below.
        if (found->getConnection(stream, 0)) {
            zelConnLog("msgCNCTSHARED", &server);
            return handOut(found);
        }
        drop(found);
    } else if (found) {
        if (found->isCCIntervalExceeded()) {
            drop(found);
        } else {
            // Within the interval the marker itself is tried again, and no second entry is added
            // for the same identity.
            fresh = false;
            if (found->create(server, instance, database, user, password, stream))
                result = handOut(found);
        }
    }
    if (fresh) {
        auto* c = new CZelConnection(&m_list, sharingLimit, connectTimeout, checkInterval);
        if (c) {
            // Listed before connecting, so that after a failure it stays behind as the marker
            // later requests find.
            m_list.add(c);
            if (c->create(server, instance, database, user, password, stream))
                result = handOut(c);
        }
    }
    // Failed markers whose interval has passed go.
    for (CZelConnection* c = m_list.head(); c;) {
        // Read first, because drop() may delete c and clears its links in any case.
        CZelConnection* next = c->m_next;
        if (c != result && !c->isConnected() && c->isCCIntervalExceeded())
            drop(c);
        c = next;
    }
    return result;
}
