// The server's start-up: the handshake with the parent over two pipes, the
// instance opened and checked, the shared state attached, the channel to the
// client set up and the release sent; then the command loop.
//
// One code serves both forms: a program started by the listener (main) and a
// thread of a client that connects directly (S_tarnex_main, which the client
// looks up by name). Every way out returns through S_tarnex_main with the
// status the server ends with; the program form exits with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "cpgcnv.h"
#include "svr_buf.h"
#include "svr_comm.h"
#include "svr_funcs.h"
#include "svr_info.h"
#include "svr_log.h"
#include "svr_registry.h"
#include "zelchanl.h"
#include "zelconfig.h"
#include "zelcrypt.h"
#include "zeldb.h"
#include "zelerror.h"
#include "zelschema.h"
#include "zelsock.h"
#include "zeltarnex.h"
#include "zeltransport.h"
#include "zelwstr.h"

namespace {

const char kThreadMarker[] = "This_is_a_threaded_tarnex";
const LONG kServerRelease = 92011;
// The status of a change refused by a read-only instance when the parent
// gives none.
const LONG kReadOnlyRefusal = -302;

// A stop request (SIGTERM) of the program form. The handler only marks the
// request and shuts the client's socket down (both safe in a signal
// handler): the command loop's read then fails and the server ends through
// its ordinary way out, which rolls back open work and takes its lock and
// process rows away; the status is then 0.
volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_stopSocket = -1;

extern "C" void svOnStop(int) {
    g_stopRequested = 1;
    const int fd = g_stopSocket;
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

void svInstallStopHandler() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = &svOnStop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
}

// The status of a way out: 0 when the server was told to stop.
int svEnd(int status) {
    return g_stopRequested ? SV_EXIT_SHUTDOWN : status;
}

// The process's servers (several in one client process in the thread form).
std::mutex g_listMutex;
srvr_info* Server_Connection_List_Head = nullptr;

void svChain(srvr_info* h) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    h->next = Server_Connection_List_Head;
    Server_Connection_List_Head = h;
}

void svUnchain(srvr_info* h) {
    std::lock_guard<std::mutex> lock(g_listMutex);
    for (srvr_info** p = &Server_Connection_List_Head; *p != nullptr; p = &(*p)->next) {
        if (*p == h) {
            *p = h->next;
            return;
        }
    }
}

// What one start-up owns, released on every way out.
struct SvStartup {
    srvr_info* h = nullptr;
    int toParent = -1;
    int fromParent = -1;
    // The client's address as the listener names it (empty in the thread
    // form), for the log's lines of a refused connection.
    std::string client;
    _ZE_ServerInfoRecord config;
    ZE_MSGCAT catalogue;
    SvStartup() {
        std::memset(&config, 0, sizeof config);
        std::memset(&catalogue, 0, sizeof catalogue);
    }
    ~SvStartup() {
        closePipes();
        if (h != nullptr) {
            stop_engine(h);
            svUnchain(h);
            h->messages = nullptr;
            if (h->converter != nullptr)
                ZES_svr_ucnvClose(h->converter);
            std::free(h);
        }
        free_message(&catalogue);
    }
    void closePipes() {
        if (toParent >= 0)
            close(toParent);
        if (fromParent >= 0)
            close(fromParent);
        toParent = fromParent = -1;
    }
};

// Tells the parent a code: 0, or the status 2 the server ends with.
int svTell(SvStartup& s, LONG code) {
    if (code != 0 && !s.client.empty() && s.h->errorLogOpen)
        ZES_print_zelerr(&s.h->errorLog, 0, "Connection of %U from %s refused (%d).\n",
                         s.h->userName, s.client.c_str(), static_cast<int>(code));
    if (LO_write_long(s.toParent, code) != 0) {
        ZES_print_zelerr(&s.h->errorLog, 0, "Error Writing Error Code to Parent\n");
        return SV_EXIT_STARTUP;
    }
    return 0;
}

// Sends the extended error after a code: the database's code and both texts
// in UTF-8.
int svTellExtended(SvStartup& s, const ZE_ERRORW& err) {
    char first[1024], second[8192];
    int n = 0;
    if (s.h->converter == nullptr) {
        if (ZES_wstrtoUTF8(first, sizeof first, err.err_msg1, -1, &n) != 0)
            first[0] = '\0';
        if (ZES_wstrtoUTF8(second, sizeof second, err.err_msg2, -1, &n) != 0)
            second[0] = '\0';
    } else {
        // The code-page form: the texts in the client's character set.
        if (ZES_svr_ucnvFromWChars(s.h->converter, first, 512, err.err_msg1, -1, &n) != 0)
            first[0] = '\0';
        if (ZES_svr_ucnvFromWChars(s.h->converter, second, 4096, err.err_msg2, -1, &n) != 0)
            second[0] = '\0';
    }
    if (LO_write_long(s.toParent, err.ext_error) != 0) {
        ZES_print_zelerr(&s.h->errorLog, 0, "Error Writing Extended Error to Parent\n");
        return SV_EXIT_STARTUP;
    }
    if (LO_write_string(s.toParent, first) != 0 || LO_write_string(s.toParent, second) != 0) {
        ZES_print_zelerr(&s.h->errorLog, 0, "Error Writing Error Message to Parent\n");
        return SV_EXIT_STARTUP;
    }
    return 0;
}

// A failure told to the parent, with the extended error for -51; the
// status the server ends with.
int svFail(SvStartup& s, LONG code, int status) {
    if (svTell(s, code) != 0)
        return SV_EXIT_STARTUP;
    if (code == ZE_DBMS_ERROR) {
        ZE_ERRORW err = s.h->dbConnection != nullptr ? DB_instance_get_xerr(s.h->dbConnection)
                                                     : s.h->connectionError;
        if (svTellExtended(s, err) != 0)
            return SV_EXIT_STARTUP;
    }
    return status;
}

// Tells the parent that the instance's release does not fit this server:
// -450, then -450 again with the two texts.
int svTellIncompatible(SvStartup& s, const char* first, const char* second) {
    if (svTell(s, ZE_DC_RELEASE_MISMATCH) != 0 ||
        LO_write_long(s.toParent, ZE_DC_RELEASE_MISMATCH) != 0 ||
        LO_write_string(s.toParent, first) != 0 || LO_write_string(s.toParent, second) != 0)
        return SV_EXIT_STARTUP;
    return SV_EXIT_STARTUP;
}

const char kIncompatibleText[] =
    "Incompatible VelZel direct connect driver/ database instance release. ";

// The thread form's release check: the instance's VERSION row against this
// server's release. 0, or the status the server ends with.
int svCheckRelease(SvStartup& s) {
    DB_InstanceRelease rel;
    std::memset(&rel, 0, sizeof rel);
    rel.lowest_server_release = 9999999;
    int rc = DB_instance_get_release(s.h->dbConnection, &rel);
    if (rc != 0) {
        ZE_ERRORW err = DB_instance_get_xerr(s.h->dbConnection);
        ZES_print_zelerr(&s.h->errorLog, 0,
                         "DBMS error code: %d\n%U\n%U\nERROR getting ZEL server Release. (%d).\n",
                         err.ext_error, err.err_msg1, err.err_msg2, rc);
        svTell(s, rc);
        return SV_EXIT_STARTUP;
    }
    if (rel.release >= 92005 && rel.release <= 99999 && rel.lowest_server_release <= kServerRelease)
        return 0;
    if (rel.lowest_server_release == 9999999)
        ZES_print_zelerr(&s.h->errorLog, 0,
                         "Run zelsetup* utility to install/upgrade VERSION table.\n");
    else
        ZES_print_zelerr(&s.h->errorLog, 0,
                         "Previous ZEL Server Release %d.%d.%d is not compatible with the current "
                         "Release %d.%d.%d.\n\n",
                         rel.major, rel.minor, rel.bugfix, 9, 2, 0);
    char second[200];
    std::snprintf(second, sizeof second,
                  "VelZel Direct Connect driver release -  %d;  VelZel database instance release - "
                  "%d",
                  static_cast<int>(kServerRelease), static_cast<int>(rel.release));
    return svTellIncompatible(s, kIncompatibleText, second);
}

// The stored packages: 0 current; -450 (logged) when missing or old; or the
// check's own failure.
int svCheckStoredProcedures(SvStartup& s) {
    int rc = DB_instance_stored_procedures_exists(s.h->dbConnection, 0);
    if (rc == 1 || rc == ZE_DC_RELEASE_MISMATCH) {
        ZES_print_zelerr(&s.h->errorLog, 0,
                         "Error checking the existence of stored procedures (%d). Run\n"
                         "zelsetup* utility to install/upgrade stored procedures.\n",
                         rc);
        rc = ZE_DC_RELEASE_MISMATCH;
    }
    return rc;
}

// A project instance (its system tables in a schema other than the engine
// owner's) served by a server process of its own has its stored packages
// checked too: one not yet upgraded is refused with -450. 0, or the status
// the server ends with.
int svCheckProjectInstance(SvStartup& s) {
    WCHAR schema[DB_NAME_OUT_UNITS] = {0};
    if (DB_instance_get_schema_name(s.h->dbConnection, schema) != 0 ||
        ZES_wstrcasecmp(schema, u"ZEL") == 0 || !s.h->processForm || DB_dbms_get_id() != 1)
        return 0;
    const int rc = svCheckStoredProcedures(s);
    if (rc == 0)
        return 0;
    if (rc != ZE_DC_RELEASE_MISMATCH)
        return svFail(s, rc, SV_EXIT_INSTANCE);
    const ZE_ERRORW err = DB_instance_get_xerr(s.h->dbConnection);
    char second[8192];
    int n = 0;
    if (ZES_wstrtoUTF8(second, sizeof second, err.err_msg2, -1, &n) != 0)
        second[0] = '\0';
    svTellIncompatible(s, "Current project instance has not been upgraded. ", second);
    return SV_EXIT_INSTANCE;
}

// The thread form's check of the system tables and stored packages. 0, or
// the status the server ends with.
int svCheckSystemTables(SvStartup& s) {
    int rc = DB_instance_system_tables_exists(s.h->dbConnection);
    if (rc == 1 || rc == ZE_DC_RELEASE_MISMATCH) {
        ZES_print_zelerr(&s.h->errorLog, 0,
                         "Error checking the existence of system tables. Run\nzelsetup* utility "
                         "to install/upgrade system tables (%d).\n",
                         rc);
        rc = ZE_DC_RELEASE_MISMATCH;
    }
    if (rc == 0)
        rc = svCheckStoredProcedures(s);
    if (rc == 0)
        return 0;
    if (rc == ZE_DC_RELEASE_MISMATCH) {
        char second[200];
        std::snprintf(second, sizeof second,
                      "VelZel Direct Connect driver release -  %d;  VelZel database instance "
                      "release - %d",
                      static_cast<int>(kServerRelease),
                      static_cast<int>(DB_instance_release_record(s.h->dbConnection)->release));
        svTellIncompatible(s, kIncompatibleText, second);
        return SV_EXIT_INSTANCE;
    }
    return svFail(s, rc, SV_EXIT_INSTANCE);
}

// A UTF-8 text into UTF-16 of capacity units (terminator included).
bool svWide(WCHAR* out, int capacity, const char* text) {
    int n = 0;
    return ZES_wstrfromUTF8(out, capacity, text != nullptr ? text : "", -1, &n) == 0;
}

// A text of the client's: from UTF-8, or in the code-page form through the
// client's character set.
bool svClientText(const srvr_info* h, WCHAR* out, int capacity, const char* text) {
    if (h->converter == nullptr)
        return svWide(out, capacity, text);
    int n = 0;
    return ZES_svr_ucnvToWChars(h->converter, out, capacity, text != nullptr ? text : "", -1, &n) ==
           0;
}

int svRun(ZES_TARNEX_ARGS* start) {
    if (start == nullptr || start->argc != ZES_TARNEX_ARGC || start->argv == nullptr) {
        std::fprintf(stderr, "tarnex: %d arguments, 9 expected\n",
                     start != nullptr ? start->argc : 0);
        return SV_EXIT_ARGUMENTS;
    }
    char** argv = start->argv;
    SvStartup s;
    s.h = static_cast<srvr_info*>(std::calloc(1, sizeof(srvr_info)));
    if (s.h == nullptr) {
        std::fprintf(stderr, "Unable to allocate %d bytes for a server handle!\n",
                     static_cast<int>(sizeof(srvr_info)));
        return SV_EXIT_MEMORY;
    }
    srvr_info* h = s.h;
    h->socket = -1;
    h->streamSequence = 1;
    h->modifiedTablesState = -1;
    h->acceptTimeout = 10;
    svChain(h);
    h->processForm = start->channel == nullptr ? 1 : 0;
    if (argv[6] != nullptr && std::strcmp(argv[6], kThreadMarker) == 0) {
        h->threadedMode = 1;
        h->utf8Form = 1;
        // The client's end of the channel is a socket pair inside its
        // process; the server's end is the thread's from now on.
        h->socket = start->server_socket;
    }
    if (!h->threadedMode) {
        signal(SIGINT, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
        svInstallStopHandler();
    }

    // The release record.
    h->serverRelease.major = 9;
    h->serverRelease.minor = 2;
    h->serverRelease.bug = 0;
    h->serverRelease.release = kServerRelease;
    char revText[DB_REV_TEXT_LEN] = {0}, revDate[DB_REV_TEXT_LEN] = {0},
         revBuild[DB_REV_TEXT_LEN] = {0};
    DB_dbms_get_rev(revText, revDate, revBuild);
    char description[3 * DB_REV_TEXT_LEN + 32];
    std::snprintf(description, sizeof description, "%s %s %s", revText, revBuild, revDate);
    svWide(h->serverRelease.desc, ZE_RELEASE_DESC_LEN, description);

    std::snprintf(h->instanceName, sizeof h->instanceName, "%s", argv[1] != nullptr ? argv[1] : "");
    std::snprintf(h->clientHost, sizeof h->clientHost, "%s", argv[2] != nullptr ? argv[2] : "");
    if (std::strcmp(h->instanceName, "null=instance") == 0)
        h->instanceName[0] = '\0';

    // The database text: database, character set, language and locale.
    std::string dbText = argv[3] != nullptr ? argv[3] : "";
    std::string parts[4];
    int partCount = 0;
    for (size_t from = 0; partCount < 4;) {
        size_t at = dbText.find(';', from);
        parts[partCount++] = dbText.substr(from, at == std::string::npos ? at : at - from);
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    if (partCount == 4)
        h->utf8Form = 1;
    // The client's character set (the engine's converter name), language
    // and locale (from the language, else ICU's default, when not named).
    char charset[ZES_NLS_FIELD_LEN] = {0}, language[ZES_NLS_FIELD_LEN] = {0},
         locale[ZES_NLS_FIELD_LEN] = {0};
    if (argv[3] != nullptr) {
        char nls[1024];
        std::snprintf(nls, sizeof nls, "%s", argv[3]);
        int namedLocale = 0;
        ZES_get_client_nls_info(nls, charset, language, locale, &namedLocale);
    } else {
        std::snprintf(locale, sizeof locale, "%s", ZES_icu_getDefaultLocaleID());
    }
    // Turkish and Azeri casing would change the letters of names: their
    // clients get the casing of en_US.
    if (std::strncmp(locale, "tr", 2) == 0 || std::strncmp(locale, "az", 2) == 0) {
        ZES_set_caseoption(1);
        std::snprintf(locale, sizeof locale, "%s", "en_US");
    }
    std::snprintf(h->clientLocale, sizeof h->clientLocale, "%s", locale);
    // The code-page form: the client's texts travel in its character set
    // (ICU's default when it named none).
    if (!h->utf8Form) {
        int status = 0;
        h->converter = charset[0] != '\0' ? ZES_svr_ucnvOpen(charset, &status)
                                          : ZES_ucnv_open(nullptr, &status);
        if (h->converter == nullptr || status != 0) {
            std::fprintf(stderr, "Cannot open the converter of the character set '%s'.\n", charset);
            return SV_EXIT_STARTUP;
        }
    }
    WCHAR database[SV_DATABASE_LEN];
    if (!svClientText(h, database, SV_DATABASE_LEN, parts[0].c_str())) {
        std::fprintf(stderr, "Error converting database into UTF16 encoding\n");
        return SV_EXIT_STARTUP;
    }
    const char* user = argv[4] != nullptr ? argv[4] : "";
    if (std::strcmp(user, "null=user") == 0)
        user = "";
    if (!svClientText(h, h->userName, SV_USER_NAME_LEN, user)) {
        std::fprintf(stderr, "error converting username into UTF16!\n");
        return SV_EXIT_STARTUP;
    }

    if (argv[7] == nullptr || argv[8] == nullptr ||
        LO_open_client(argv[7], argv[8], &s.toParent, &s.fromParent) != 0) {
        std::fprintf(stderr, "Unable to open local communication channels!\n");
        return SV_EXIT_STARTUP;
    }

    // The twelve start-up values.
    char password[512], home[4096], sysname[256], nodename[256];
    LONG encoding = 0, inherited = 0, readOnlyCode = 0, parentClock = 0;
    WCHAR startupDatabase[SV_DATABASE_LEN], owner[257];
    std::memset(owner, 0, sizeof owner);
    struct Read {
        const char* name;
        bool ok;
    };
    const Read reads[] = {
        {"1", LO_read_string(s.fromParent, password, sizeof password) == 0},
        {"2", LO_read_long(s.fromParent, &h->connectionType) == 0},
        {"3", LO_read_long(s.fromParent, &encoding) == 0},
        {"ZEL HOME_PATH", LO_read_string(s.fromParent, home, sizeof home) == 0},
        {"5", LO_read_long(s.fromParent, &h->clientPid) == 0},
        {"6", LO_read_long(s.fromParent, &inherited) == 0},
        {"7", LO_read_nstring(s.fromParent, startupDatabase, SV_DATABASE_LEN) == 0},
        {"8", LO_read_long(s.fromParent, &readOnlyCode) == 0},
        {"9", LO_read_long(s.fromParent, &parentClock) == 0},
        {"10", LO_read_string(s.fromParent, sysname, sizeof sysname) == 0},
        {"11", LO_read_string(s.fromParent, nodename, sizeof nodename) == 0},
        {"12", LO_read_nstring(s.fromParent, owner, 256) == 0},
    };
    for (const Read& r : reads) {
        if (!r.ok) {
            std::fprintf(stderr, "ERROR READING PARAM %s\n", r.name);
            std::memset(password, 0, sizeof password);
            return SV_EXIT_STARTUP;
        }
    }
    h->channelType = encoding == CH_KIND_XDR ? CH_KIND_XDR : CH_KIND_SOCKET;
    h->readOnlyStatus = readOnlyCode < 0 ? readOnlyCode : kReadOnlyRefusal;
    if (!svWide(h->homePath, SV_HOME_PATH_LEN, home))
        return SV_EXIT_STARTUP;

    // The password: plain in the thread form, scrambled by the client in
    // the program form; never kept longer than the open needs it.
    WCHAR widePassword[33];
    std::memset(widePassword, 0, sizeof widePassword);
    int unpacked = 0;
    char clear[512];
    std::memset(clear, 0, sizeof clear);
    if (h->threadedMode) {
        std::snprintf(clear, sizeof clear, "%s", password);
    } else {
        int n = 0;
        unpacked = ZES_string_unpack(password, kServerRelease, clear, sizeof clear, &n);
    }
    std::memset(password, 0, sizeof password);
    const bool passwordGiven = clear[0] != '\0' && std::strcmp(clear, "null=password") != 0;
    bool passwordOk = std::strcmp(clear, "null=password") == 0 || svWide(widePassword, 33, clear);
    if (std::strcmp(clear, "null=password") == 0)
        widePassword[0] = 0;
    std::memset(clear, 0, sizeof clear);

    // The error log.
    char logName[300];
    // A thread's log is named by the layer's DBMS (its name up to a '/').
    std::string dbmsName = DB_dbms_get_name() != nullptr ? DB_dbms_get_name() : "";
    dbmsName = dbmsName.substr(0, dbmsName.find('/'));
    if (dbmsName.empty())
        dbmsName = "unidentified_db";
    std::snprintf(logName, sizeof logName, h->threadedMode ? "zeldc_%s.log" : "zel_%s.log",
                  h->threadedMode ? dbmsName.c_str() : h->instanceName);
    ZES_errlog_open_io(&h->errorLog, home, logName, "a+");
    h->errorLogOpen = 1;
    std::snprintf(h->errorLog.name, sizeof h->errorLog.name, "%.31s", nodename);
    if (const char* who = h->threadedMode ? nullptr : std::getenv("ZELCLIENTADDRESS"))
        for (const char* p = who; *p != '\0' && s.client.size() < 64; ++p)
            s.client += *p >= 0x20 && *p < 0x7f ? *p : '?';

    if (unpacked < 0 || !passwordOk) {
        ZES_print_zelerr(&h->errorLog, 0, "Error reading password from pelmox(%d).\n",
                         unpacked < 0 ? unpacked : -1);
        svTell(s, unpacked < 0 ? unpacked : ZE_LOGIN_NOT_ALLOWED);
        return SV_EXIT_STARTUP;
    }

    // The instance.
    WCHAR userName[SV_USER_NAME_LEN];
    ZES_wstrcpy(userName, h->userName);
    int rc = open_instance(h, userName, widePassword, database, owner, startupDatabase);
    std::memset(widePassword, 0, sizeof widePassword);
    if (rc != 0) {
        ZES_print_zelerr(&h->errorLog, 0,
                         "Spatial Engine Connection Failed (%d).\nCannot Get Access to Instance "
                         "%s\n",
                         rc, h->instanceName);
        return svFail(s, rc, SV_EXIT_INSTANCE);
    }
    if (h->threadedMode) {
        rc = svCheckRelease(s);
        if (rc != 0)
            return rc;
    }
    rc = DB_server_config_read(h->dbConnection, h->threadedMode, &s.config);
    if (rc != 0)
        return svFail(s, rc, SV_EXIT_INSTANCE);
    h->readOnly = s.config.read_only;
    h->tlmInterval = s.config.tlm_interval;
    h->int64Types = s.config.int64_types;
    h->defaultPrecision = s.config.default_precision;
    h->largeIdBlock = s.config.large_id_block;
    h->smallIdBlock = s.config.small_id_block;
    h->stateCaching = s.config.state_caching;
    h->stateAutoLocking = s.config.state_autolocking;
    // The stream settings start from the configured sizes.
    {
        ServerConfigRecord sizes{};
        sizes.minbufsize = s.config.min_buf_size;
        sizes.maxbufsize = s.config.max_buf_size;
        sizes.minbufobjects = s.config.min_buf_objects;
        sizes.maxarraysize = s.config.max_array_size;
        sizes.attrbufsize = s.config.attr_buf_size;
        sizes.shapeptsbufsize = s.config.shape_pts_buf_size;
        sizes.streampoolsize = s.config.stream_pool_size;
        sizes.rasterbufsize = s.config.raster_buf_size;
        stream_spec_init(h, &sizes);
    }
    // The temp path: the configured one, else ZELTMP, else /tmp.
    ZES_wstrncpy(h->tempPath, s.config.temp_dir, SV_HOME_PATH_LEN - 1);
    if (validate_pathW(h->tempPath, 1) != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "WARNING: %s: Setting temp path to %s\n", "ZELTMP",
                         "/tmp");
        const char* env = std::getenv("ZELTMP");
        svWide(h->tempPath, SV_HOME_PATH_LEN, env != nullptr ? env : "/tmp");
        if (validate_pathW(h->tempPath, 1) != 0) {
            ZES_print_zelerr(&h->errorLog, 0, "ERROR: %s: Cannot Access %U\n", "ZELTMP",
                             h->tempPath);
            svTell(s, SV_TEMP_FILE_IO);
            return SV_EXIT_STARTUP;
        }
    }
    if (s.config.max_time_diff >= 0 && passwordGiven) {
        long diff = static_cast<long>(std::time(nullptr)) - static_cast<long>(parentClock);
        if (diff < 0)
            diff = -diff;
        if (diff > s.config.max_time_diff) {
            svTell(s, -99);
            return -99;
        }
    }
    if (s.config.status != 1 && std::getenv("VLB_ZEL") == nullptr) {
        svTell(s, ZE_NOT_ACCEPTING);
        return ZE_NOT_ACCEPTING;
    }
    rc = DB_instance_init(&h->dbConnection, &s.config);
    if (rc != 0)
        return svFail(s, rc, SV_EXIT_INSTANCE);
    const int dbms = DB_dbms_get_id();
    if (dbms != 1 && dbms != 2 && dbms != 5 && dbms != 8 && dbms != 11)
        return SV_EXIT_STARTUP;
    if (h->threadedMode) {
        rc = svCheckSystemTables(s);
        if (rc != 0)
            return rc;
    }
    if ((rc = svCheckProjectInstance(s)) != 0)
        return rc;
    if (init_local_shared_memory() == 1) {
        const LONG eight[8] = {s.config.max_connections, s.config.reserved4[0],
                               s.config.reserved4[1],    s.config.reserved4[2],
                               s.config.reserved4[3],    s.config.reserved4[4],
                               s.config.reserved4[5],    s.config.reserved4[6]};
        rc = init_local_memory(h, eight, sysname, nodename);
    } else
        rc = init_shared_memory(h, sysname, nodename);
    if (rc != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "Cannot Attach to Shared Memory %d\n", rc);
        return svFail(s, rc, SV_EXIT_SHARED_STATE);
    }
    // The log-file tables (made for each user at its first use otherwise).
    if (DB_log_system_tables_exist(h->dbConnection) != 0) {
        rc = DB_log_system_tables_create(h->dbConnection);
        if (rc != 0)
            return svFail(s, rc, SV_EXIT_LOG_SYSTEM);
    }
    // The owner's package entries of an instance installed before them (or
    // before a package gained a routine), made by the owner's own server;
    // the start-up goes on without them (other users' calls then fail).
    rc = DB_instance_package_entries_refresh(h->dbConnection);
    if (rc != 0) {
        ZES_print_zelerr(&h->errorLog, 0,
                         "WARNING: Unable to make the package entries of the instance owner "
                         "(%d).\n",
                         rc);
        DB_instance_clear_xerr(h->dbConnection);
    }
    WCHAR realUser[64];
    if (DB_instance_get_real_user(h->dbConnection, realUser) == 0) {
        ZES_wstrncpy(h->userName, realUser, SV_USER_NAME_LEN - 1);
        if (h->processInfo != nullptr)
            ZES_wstrncpy(h->processInfo->owner, h->userName, DB_PINFO_OWNER_UNITS - 1);
    }
    {
        const char* dbms = DB_dbms_get_name();
        std::snprintf(description, sizeof description, "%s %s(%s) %s", revText, revBuild,
                      dbms != nullptr && dbms[0] != '\0' ? dbms : "unidentified database", revDate);
        svWide(h->serverRelease.desc, ZE_RELEASE_DESC_LEN, description);
    }

    // The connection to the client, then the parent is done with.
    if (h->connectionType == 4) {
        std::fprintf(stderr, "Cannot create shared channel IO.\n");
        svTell(s, ZE_IOMGR_NOT_AVAILABLE);
        return SV_EXIT_CHANNEL_SETUP;
    }
    rc = SV_start_engine(h, s.toParent, static_cast<int>(inherited));
    if (rc != 0) {
        if (rc != ZE_NET_TIMEOUT)
            ZES_print_zelerr(&h->errorLog, 0, "ZEL SERVER CAN'T CONNECT TO CLIENT (%d).\n", rc);
        return svEnd(rc == SV_PARENT_GONE ? SV_EXIT_STARTUP : SV_EXIT_CHANNEL_SETUP);
    }
    if (!h->threadedMode)
        g_stopSocket = h->socket;
    if (g_stopRequested) {
        g_stopSocket = -1;
        return SV_EXIT_SHUTDOWN;
    }
    s.closePipes();
    h->channel = CH_create(h->channelType, 0, &h->socket, &h->errorLog);
    if (h->channel == nullptr) {
        std::fprintf(stderr, "Cannot create channel IO.\n");
        return SV_EXIT_CHANNEL_SETUP;
    }
    if (!parts[1].empty())
        CH_set_clntcharset(h->channel, parts[1].c_str());
    // Requests that come in together are answered in one write.
    SO_set_gather_answers(CH_get_socket(h->channel), 1);

    // The table registry (the database layer's callbacks may have made it
    // already), then the log-file system, whose session is this server's.
    if (h->registry == nullptr && (rc = registry_create(h, &h->registry)) != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "Can not init shared table registry (%d)\n", rc);
        return SV_EXIT_REGISTRY;
    }
    if (log_system_start(h) != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "Cannot init log file system.\n");
        return SV_EXIT_LOG_SYSTEM;
    }
    rc = DB_trans_def_commit(h->dbConnection);
    if (rc != 0)
        ZES_print_zelerr(&h->errorLog, 0, "Error %d in commiting logfile deletes, continuing.\n",
                         rc);

    // Temporary files of large values: the process's directory, made once
    // (the servers of a client process share it).
    static std::once_flag tempOnce;
    // A server of the listener names its directory in the home's records,
    // so that the listener removes it should the server be killed outright.
    std::call_once(tempOnce, [h, &home] {
        if (initialize_temporary_files(h->tempPath, &h->tempFileError) != 0)
            ZES_print_zelerr(&h->errorLog, 0, "Cannot use temp path %U (%d).\n", h->tempPath,
                             static_cast<int>(h->tempFileError));
        else if (!h->threadedMode &&
                 record_temporary_files_directory((std::string(home) + "/tmp").c_str()) != 0)
            ZES_print_zelerr(&h->errorLog, 0, "Cannot record the temp directory of %U (%d).\n",
                             h->tempPath, static_cast<int>(h->tempFileError));
    });

    // The client learns that the server is ready.
    if (CH_write_release_83(h->channel, &h->serverRelease) != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "Cannot Write Release Info %d\n", -1);
        return SV_EXIT_CHANNEL_BROKEN;
    }
    if (CH_write_long(h->channel, s.config.max_blob_size) != 0 ||
        CH_write_long(h->channel, s.config.stream_pool_size) != 0 || CH_flush(h->channel) != 0) {
        ZES_print_zelerr(&h->errorLog, 0, "Cannot Write Max Blob Size %d\n", -1);
        return SV_EXIT_CHANNEL_BROKEN;
    }

    // The localized messages of the client's language, when it named one,
    // in the code page the language names after a '.' (else the client's
    // character set).
    if (!parts[2].empty()) {
        std::string language = parts[2], territory = parts[1];
        const size_t dot = language.find('.');
        if (dot != std::string::npos) {
            territory = language.substr(dot + 1);
            language.resize(dot);
        }
        rc = read_message(home, language.c_str(), territory.c_str(), &s.catalogue, &h->errorLog);
        if (rc == 0)
            h->messages = &s.catalogue;
        else if (rc != ZE_NO_LOCALIZED_MESSAGES)
            return SV_EXIT_CATALOGUE;
    }
    std::fflush(stderr);
    rc = SV_command_loop(h);
    if (!h->threadedMode) {
        g_stopSocket = -1;
        rc = svEnd(rc);
    }
    return rc;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* S_tarnex_main(void* arg) {
    int status = svRun(static_cast<ZES_TARNEX_ARGS*>(arg));
    return reinterpret_cast<void*>(static_cast<intptr_t>(status));
}

// The program form: the listener's argument vector.
extern "C" __attribute__((visibility("default"))) int tarnex_main(int argc, char** argv) {
    ZES_TARNEX_ARGS start;
    std::memset(&start, 0, sizeof start);
    start.argc = argc;
    start.argv = argv;
    start.channel = nullptr;
    start.server_socket = -1;
    return svRun(&start);
}
