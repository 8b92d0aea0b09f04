// Instance administration through the listener: no connection, a request
// frame to the instance's listener (pelmox), the code-page handshake where
// the request takes one, and the answer read from an XDR record stream. The
// status, users, counters, every kind of lock and the variables of the
// instance; its control (pause, resume, shutdown, ending a connection's
// server or all of them, starting the listener), its configuration, the
// instance list and the server configuration; the narrow forms.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cltrace.h"
#include "cpgcnv.h"
#include "xdr_chanl.h"
#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zelclnt.h"
#include "zelconfig.h"
#include "zelconn.h"
#include "zelcreate.h"
#include "zelcrypt.h"
#include "zelerror.h"
#include "zelinstanceapi.h"
#include "zelobjectlock.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelschemaapi.h"
#include "zelwstr.h"

namespace {

// The most records one answer may announce.
const LONG kRdMaxListRecords = 1 << 20;
// "No code page conversion", and "only valid for the master instance".
const int kRdNoCodepage = -1006;
const int kRdMasterOnly = -423;

// One listener exchange: the socket, the record stream on it and the
// converters the handshake chose; everything is released with it.
struct RdRoad {
    int fd = -1;
    XDR* x = nullptr;
    UConverter* ucnv = nullptr;
    ZES_CPGCNV cpg{};
    bool cpgOpen = false;
    RdRoad() { ZES_cpgcnv_initialize(&cpg); }
    RdRoad(const RdRoad&) = delete;
    RdRoad& operator=(const RdRoad&) = delete;
    ~RdRoad() {
        if (x != nullptr)
            XDR_destroy(x, 0);
        if (fd >= 0)
            close(fd);
        if (ucnv != nullptr)
            ZES_ucnv_close(ucnv);
        if (cpgOpen)
            ZES_cpgcnv_close(&cpg);
    }
};

// What an instance string addresses.
struct RdTarget {
    std::u16string instance;
    std::string schema = "zel";
    bool direct = false;
    std::string product;
};

std::string rdNarrow(const WCHAR* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return out;
}

std::u16string rdWide(const char* text) {
    std::u16string out;
    for (; text != nullptr && *text != '\0'; ++text)
        out.push_back(static_cast<unsigned char>(*text));
    return out;
}

// The instance string read: a null or empty one becomes ZELINSTANCE (or
// "ovin_zel") when defaulted, else it is refused by the parser.
int rdTarget(const WCHAR* instance, bool defaulted, RdTarget* t) {
    if (instance != nullptr && instance[0] != 0) {
        t->instance = instance;
    } else if (defaulted) {
        const char* env = ZES_getenv("ZELINSTANCE");
        t->instance = rdWide(env != nullptr && env[0] != '\0' ? env : "ovin_zel");
    }
    if (t->instance.size() > ZE_INSTANCE_LEN)
        return ZE_FILE_PATH;
    ZES_INSTANCE_PARTS parts;
    int rc = ZES_parse_instance_string(rdNarrow(t->instance.c_str()), &parts);
    if (rc != 0)
        return rc;
    t->direct = parts.direct;
    t->product = parts.product;
    if (!parts.direct && !parts.schema.empty())
        t->schema = parts.schema;
    return 0;
}

// Connect, stream and request frame (road steps 3 to 5).
int rdOpen(RdRoad* road, const WCHAR* server, const RdTarget& t, LONG request) {
    int rc = ZES_connect_to_tovren(server, t.instance.c_str(), &road->fd);
    if (rc != 0)
        return rc;
    road->x = XDR_create(&road->fd, 1024, 2048);
    if (road->x == nullptr)
        return ZE_OUT_OF_CLMEM;
    XDR_set_isclient(road->x, 1);
    if (ZES_tovren_command(road->fd, t.schema.c_str(), request) != 0)
        return ZE_NET_FAILURE;
    return 0;
}

// Sets the stream's converter to the process code page, as for a listener
// of release 91000.
int rdCodepage(RdRoad* road) {
    int rc = ZES_cpgcnv_open(&road->cpg);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
    road->cpgOpen = true;
    XDR_set_release(road->x, 91000);
    return XDR_set_converter(road->x, 1, &road->cpg, nullptr, ZES_ucnv_fromWChars,
                             ZES_ucnv_toWChars) == 0
               ? 0
               : static_cast<int>(ZE_OUT_OF_CLMEM);
}

// The code-page handshake: the listener names its text form.
int rdHandshake(RdRoad* road) {
    char text[ZE_LISTENER_BODY_ROOM + 1] = "";
    if (XDR_read_astring(road->x, text, sizeof text) != 0)
        return ZE_NET_FAILURE;
    if (std::strcmp(text, "!Tovren not running!") == 0)
        return ZE_ZEL_NOT_RUNNING;
    const char* answer = nullptr;
    if (std::strcmp(text, "UNICODE_RELEASE") == 0) {
        int code = 0;
        road->ucnv = ZES_ucnv_open("SCSU", &code);
        if (road->ucnv == nullptr)
            return ZE_OUT_OF_CLMEM;
        XDR_set_release(road->x, 92007);
        if (XDR_set_converter(road->x, 1, nullptr, road->ucnv, ZES_ucnv_fromWChars,
                              ZES_ucnv_toWChars) != 0)
            return ZE_OUT_OF_CLMEM;
        answer = "UNICODE_RELEASE";
    } else {
        int rc = rdCodepage(road);
        if (rc != 0)
            return rc;
        const char* value = text[0] != '\0' ? ZES_clntgetchar(text) : nullptr;
        answer = value != nullptr && value[0] != '\0' ? value : "none";
    }
    return XDR_write_astring(road->x, answer) == 0 ? 0 : kRdNoCodepage;
}

// The release number of the instance, from its status (a separate
// listener exchange).
int rdRelease(const WCHAR* server, const WCHAR* instance, LONG* release) {
    ZE_INSTANCE_STATUS status;
    int rc = ZE_instance_statusW(server, instance, &status);
    *release = status.release.release;
    return rc;
}

// A list of records of one kind: the count (a refusal when negative), then
// the records one by one. Out of memory, the records are still read so
// that the stream stays in step.
template <class Record> int rdList(RdRoad* road, int kind, int form, Record** list, LONG* count) {
    LONG n = 0;
    if (XDR_read_long(road->x, &n) != 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (n <= 0)
        return n;
    if (n > kRdMaxListRecords)
        return ZE_NET_FAILURE;
    auto* records = static_cast<Record*>(ZES_calloc(static_cast<size_t>(n), sizeof(Record)));
    Record scratch;
    for (LONG i = 0; i < n; ++i) {
        Record* into = records != nullptr ? &records[i] : &scratch;
        std::memset(into, 0, sizeof *into);
        if (XDR_read_records(road->x, kind, form, into, 1, nullptr, sizeof(Record), 0) != 0) {
            ZES_free(records);
            return ZE_NET_FAILURE;
        }
    }
    if (records == nullptr)
        return ZE_OUT_OF_CLMEM;
    *list = records;
    *count = n;
    return 0;
}

// One list call of the road: request, handshake where the request takes
// one, the instance's release first where its form depends on it.
template <class Record>
int rdListCall(const WCHAR* server, const WCHAR* instance, LONG request, int kind, bool handshake,
               bool release_first, Record** list, LONG* count) {
    if (count != nullptr)
        *count = 0;
    if (server == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    RdTarget t;
    int rc = rdTarget(instance, false, &t);
    if (rc != 0)
        return rc;
    LONG release = 92011;
    if (release_first && (rc = rdRelease(server, instance, &release)) != 0)
        return rc;
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, request)) != 0)
        return rc;
    if (handshake && (rc = rdHandshake(&road)) != 0)
        return rc;
    const int form = kind == ZR_INSTANCE_STATE_LOCK && release < 92004 ? 1 : 0;
    return rdList(&road, kind, form, list, count);
}

// A variable list freed: nothing for a null array or a negative count, else
// the texts up to the count or the first null one, then the array.
template <class Char> void rdFreeTexts(Char** texts, LONG count) {
    if (texts == nullptr || count < 0)
        return;
    for (LONG i = 0; i < count && texts[i] != nullptr; ++i)
        ZES_free(texts[i]);
    ZES_free(texts);
}

// A text in the process code page, widened.
int rdFromCodepage(const char* text, WCHAR* out, int capacity) {
    int rc = ZES_toWChars(out, text, nullptr, capacity, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}
int rdToCodepage(const WCHAR* text, char* out, int capacity) {
    int rc = ZES_fromWChars(out, text, nullptr, capacity, nullptr);
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

// The database product id of a product name, and its server library.
LONG rdProductId(const std::string& product) {
    if (product == "oracle" || product == "oracle9i" || product == "oracle10g")
        return 1;
    if (product == "db2")
        return 8;
    if (product == "sqlserver")
        return 5;
    if (product == "velinfo")
        return 6;
    if (product == "informix")
        return 2;
    if (product == "postgresql")
        return 11;
    return -1;
}

// The home directory of a direct-connect instance: where the server
// libraries lie, else ZELHOME, VELHOME or KELLHOME.
std::u16string rdHome() {
    std::string dir;
    if (ZES_get_tarnex_path(nullptr, &dir) == 0 && !dir.empty())
        return rdWide(dir.c_str());
    for (const char* name : {"ZELHOME", "VELHOME", "KELLHOME"})
        if (const char* v = ZES_getenv(name); v != nullptr && v[0] != '\0')
            return rdWide(v);
    return std::u16string();
}

// The master instance is that of the schema "zel" (any case).
bool rdIsMaster(const std::string& schema) {
    return schema.size() == 3 && (schema[0] | 0x20) == 'z' && (schema[1] | 0x20) == 'e' &&
           (schema[2] | 0x20) == 'l';
}

std::u16string rdTempDir() {
    const char* v = ZES_getenv("ZELTMP");
    return rdWide(v != nullptr && v[0] != '\0' ? v : "/tmp");
}

// An entry of a direct-connect instance's server library (in the install
// tree's "lib" directory, else beside the client), loaded: 0 with the
// library handle, -83 for a product without a server library, -95 without
// an install tree, -324 when the library or its entry can't be loaded.
int rdLibraryEntry(const std::string& product, const char* name, void** library, void** entry) {
    *library = nullptr;
    *entry = nullptr;
    const char* file = ZES_tarnex_library_name(product);
    if (file == nullptr)
        return ZE_INVALID_DBMS;
    std::string dir;
    int rc = ZES_get_tarnex_path(nullptr, &dir);
    if (rc != 0)
        return rc;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    std::string path = dir + "lib/" + file;
    if (ZES_executable_exist(path.c_str()) != 0)
        path = dir + file;
    ZES_TARNEX_MAIN found = nullptr;
    if (ZES_load_tarnex_dll(library, path.c_str(), name, &found) != 0 || found == nullptr) {
        if (*library != nullptr)
            dlclose(*library);
        *library = nullptr;
        return ZE_LIBRARY_LOAD;
    }
    *entry = reinterpret_cast<void*>(found);
    return 0;
}

// The release of a direct-connect instance: its server library's
// ZES_get_release entry fills the release record.
int rdLibraryRelease(const std::string& product, ZE_RELEASEW* release) {
    void *library = nullptr, *entry = nullptr;
    int rc = rdLibraryEntry(product, "ZES_get_release", &library, &entry);
    if (rc != 0)
        return rc;
    using GetRelease = int (*)(ZE_RELEASEW*);
    reinterpret_cast<GetRelease>(entry)(release);
    dlclose(library);
    return 0;
}

// The password of a control request, scrambled for the instance's release:
// UTF-8 (at most 96 bytes) above release 92006, else the client code page
// (at most 32 bytes). 0, a conversion's failure, or -13.
int rdScrambledPassword(const WCHAR* password, LONG release, std::vector<char>& out) {
    char clear[97] = "";
    int n = 0;
    int rc = release > 92006 ? ZES_wstrtoUTF8(clear, 97, password, -1, &n)
                             : rdToCodepage(password, clear, 33);
    if (rc != 0) {
        std::memset(clear, 0, sizeof clear);
        return rc;
    }
    out.assign(std::strlen(clear) + 16, '\0');
    n = ZES_string_repack(clear, release, out.data(), out.size());
    std::memset(clear, 0, sizeof clear);
    return n < 0 ? static_cast<int>(ZE_OUT_OF_CLMEM) : 0;
}

// Pause (option 2) or resume a direct-connect instance through its server
// library's ZES_set_status entry, with the administrator's password
// scrambled for the release the instance's status tells. The entry's own
// refusal (1: a password it cannot read; a database code, such as a wrong
// password) is the answer.
int S_set_status(const WCHAR* server, const WCHAR* instance, const std::string& product,
                 const WCHAR* password, LONG option) {
    ZE_INSTANCE_STATUS status;
    int rc = ZE_instance_statusW(server, instance, &status);
    if (rc != 0)
        return rc;
    void *library = nullptr, *entry = nullptr;
    if ((rc = rdLibraryEntry(product, "ZES_set_status", &library, &entry)) != 0)
        return rc;
    std::vector<char> scrambled;
    rc = rdScrambledPassword(password, status.release.release, scrambled);
    if (rc == 0) {
        using SetStatus = int (*)(const char*, int);
        rc = reinterpret_cast<SetStatus>(entry)(scrambled.data(), static_cast<int>(option));
        if (rc == 1)
            rc = ZE_INVALID_PARAM_VALUE;
    }
    std::fill(scrambled.begin(), scrambled.end(), '\0');
    dlclose(library);
    return rc;
}

// One form of the configuration read from the listener.
enum RdConfigForm { kRdConfigNewest, kRdConfig83, kRdConfig801, kRdConfig30 };
int rdConfiguration(const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_CONFIGW* config,
                    RdConfigForm form) {
    if (server == nullptr || config == nullptr)
        return ZE_INVALID_POINTER;
    RdTarget t;
    int rc = rdTarget(instance, true, &t);
    if (rc != 0)
        return rc;
    if (t.direct) {
        ZES_instance_config_local(config, rdProductId(t.product), rdHome().c_str(),
                                  rdTempDir().c_str());
        return 0;
    }
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_CONFIGURATION)) != 0 ||
        (rc = rdHandshake(&road)) != 0)
        return rc;
    switch (form) {
    case kRdConfigNewest:
        rc = XDR_read_ze_instance_config(road.x, config);
        break;
    case kRdConfig83:
        rc = XDR_read_ze_instance_config_83(road.x, config);
        break;
    case kRdConfig801:
        rc = XDR_read_ze_instance_config_801(road.x, config);
        break;
    default:
        rc = XDR_read_ze_instance_config_30(road.x, config);
        break;
    }
    return rc == 0 ? 0 : static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
}

// One attempt at the server configuration in the form of a release.
int rdServerConfig(const WCHAR* server, const WCHAR* instance, ZE_SERVERINFO info, LONG release) {
    if (server == nullptr || info == nullptr)
        return ZE_INVALID_POINTER;
    RdTarget t;
    int rc = rdTarget(instance, true, &t);
    if (rc != 0)
        return rc;
    ZES_initialize_serverinfo(info);
    if (t.direct) {
        info->dbms_id = rdProductId(t.product);
        std::u16string home = rdHome(), temp = rdTempDir();
        ZES_wstrncpy(info->home_path, home.c_str(), ZE_CONFIG_PATH_LEN - 1);
        ZES_wstrncpy(info->temp_dir, temp.c_str(), ZE_CONFIG_PATH_LEN - 1);
        return 0;
    }
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_SERVER_CONFIG)) != 0 ||
        (rc = rdHandshake(&road)) != 0)
        return rc;
    if (XDR_write_long(road.x, ZE_CLIENT_RELEASE) != 0)
        return ZE_NET_FAILURE;
    rc = release == 89001 ? XDR_read_serverInfo_TechPrv(road.x, info)
                          : XDR_read_serverInfo_ByRelease(road.x, info, release);
    return rc == 0 ? 0 : static_cast<int>(ZE_IOMGR_NOT_AVAILABLE);
}

} // namespace

// ---- Status and lists -------------------------------------------------------------------

int ZE_instance_statusW_API(const WCHAR* server, const WCHAR* instance,
                            ZE_INSTANCE_STATUS* status) {
    if (status == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(status, 0, sizeof *status);
    RdTarget t;
    int rc = rdTarget(instance, true, &t);
    if (rc != 0)
        return rc;
    if (t.direct) {
        // A direct-connect instance has no listener: the release its server
        // library tells, one connection, accepting.
        rc = rdLibraryRelease(t.product, &status->release);
        if (rc != 0)
            return rc;
        status->connections = 1;
        status->system_mode = ZE_INSTANCE_ACCEPTING;
        return 0;
    }
    if (server == nullptr)
        return ZE_INVALID_POINTER;
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_STATUS)) != 0 || (rc = rdHandshake(&road)) != 0)
        return rc;
    if (XDR_read_records(road.x, ZR_INSTANCE_STATUS, 1, status, 1, nullptr, sizeof *status, 0) !=
        0) {
        std::memset(status, 0, sizeof *status);
        return ZE_IOMGR_NOT_AVAILABLE;
    }
    return 0;
}

int ZE_instance_get_usersW_API(const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_USER** list,
                               LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_USERS, ZR_INSTANCE_USER, true, false, list, count);
}

int ZE_instance_get_statisticsW_API(const WCHAR* server, const WCHAR* instance,
                                    ZE_INSTANCE_STATS** list, LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_STATISTICS, ZR_INSTANCE_STATS, false, false, list,
                      count);
}

int ZE_instance_get_locksW_API(const WCHAR* server, const WCHAR* instance, ZE_INSTANCE_LOCK** list,
                               LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_LAYER_LOCKS, ZR_INSTANCE_LAYER_LOCK, false, false,
                      list, count);
}

int ZE_instance_get_state_locksW_API(const WCHAR* server, const WCHAR* instance,
                                     ZE_INSTANCE_STATE_LOCK** list, LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_STATE_LOCKS, ZR_INSTANCE_STATE_LOCK, false, true,
                      list, count);
}

int ZE_instance_get_table_locksW_API(const WCHAR* server, const WCHAR* instance,
                                     ZE_INSTANCE_TABLE_LOCK** list, LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_TABLE_LOCKS, ZR_INSTANCE_TABLE_LOCK, false, false,
                      list, count);
}

int ZE_instance_get_version_locksW_API(const WCHAR* server, const WCHAR* instance,
                                       ZE_INSTANCE_VERSION_LOCK** list, LONG* count) {
    return rdListCall(server, instance, ZE_ADMIN_VERSION_LOCKS, ZR_INSTANCE_VERSION_LOCK, false,
                      false, list, count);
}

int ZE_instance_get_objectlocksW_API(const WCHAR* server, const WCHAR* instance,
                                     ZE_OBJECTLOCKINFO*** list, LONG* count) {
    if (count != nullptr)
        *count = 0;
    if (server == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    RdTarget t;
    int rc = rdTarget(instance, false, &t);
    if (rc != 0)
        return rc;
    LONG release = 0;
    if ((rc = rdRelease(server, instance, &release)) != 0)
        return rc;
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_OBJECT_LOCKS)) != 0)
        return rc;
    LONG n = 0;
    if (XDR_read_long(road.x, &n) != 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (n <= 0)
        return n;
    rc = release < 92007 ? rdCodepage(&road) : rdHandshake(&road);
    if (rc != 0)
        return rc;
    rc = ZES_objectlock_fill_block(n, list, [&](ZE_OBJECTLOCKINFO* records, LONG capacity) {
        LONG got = 0;
        int r = XDR_read_records(road.x, ZR_OBJECT_LOCK, 0, records, capacity, &got,
                                 sizeof *records, 4);
        return r == 0 && got != capacity ? -1 : r;
    });
    if (rc == 0)
        *count = n;
    return rc;
}

int ZE_instance_get_variablesW_API(const WCHAR* server, const WCHAR* instance, WCHAR*** variables,
                                   LONG* count) {
    if (count != nullptr)
        *count = 0;
    if (server == nullptr || variables == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *variables = nullptr;
    RdTarget t;
    int rc = rdTarget(instance, false, &t);
    if (rc != 0)
        return rc;
    LONG release = 0;
    if ((rc = rdRelease(server, instance, &release)) != 0)
        return rc;
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_VARIABLES)) != 0 || (rc = rdHandshake(&road)) != 0)
        return rc;
    LONG n = 0;
    if (XDR_read_long(road.x, &n) != 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (n <= 0)
        return n;
    if (n > kRdMaxListRecords)
        return ZE_NET_FAILURE;
    auto** texts = static_cast<WCHAR**>(ZES_calloc(static_cast<size_t>(n) + 1, sizeof(WCHAR*)));
    for (LONG i = 0; i < n; ++i) {
        WCHAR* text = nullptr;
        rc = release >= 92007 ? XDR_read_dynamic_string(road.x, &text)
                              : XDR_read_dynamic_string_91(road.x, &text);
        if (rc != 0) {
            ZES_free(text);
            ZE_instance_free_variablesW_API(texts, i);
            return ZE_NET_FAILURE;
        }
        if (texts != nullptr)
            texts[i] = text != nullptr ? text : ZES_wstrdup(u"");
        else
            ZES_free(text);
    }
    if (texts == nullptr)
        return ZE_OUT_OF_CLMEM;
    *variables = texts;
    *count = n;
    return 0;
}

void ZE_instance_free_variablesW_API(WCHAR** variables, LONG count) {
    rdFreeTexts(variables, count);
}

// ---- Control, start, configuration ---------------------------------------------------------

int ZE_instance_controlW_API(const WCHAR* server, const WCHAR* instance, const WCHAR* password,
                             LONG option, LONG pid) {
    if (server == nullptr || password == nullptr)
        return ZE_INVALID_POINTER;
    RdTarget t;
    int rc = rdTarget(instance, true, &t);
    if (rc != 0)
        return rc;
    // The request is checked before anything goes to the listener.
    LONG request = 0;
    switch (option) {
    case ZE_INSTANCE_CONTROL_SHUTDOWN:
        if (!rdIsMaster(t.schema))
            return kRdMasterOnly;
        request = ZE_ADMIN_SHUTDOWN;
        break;
    case ZE_INSTANCE_CONTROL_PAUSE:
        request = ZE_ADMIN_PAUSE;
        break;
    case ZE_INSTANCE_CONTROL_RESUME:
        request = ZE_ADMIN_RESUME;
        break;
    case ZE_INSTANCE_CONTROL_KILL:
        if (pid == 0 || pid == -1)
            return ZE_INVALID_PARAM_VALUE;
        request = ZE_ADMIN_KILL;
        break;
    case ZE_INSTANCE_CONTROL_KILL_ALL:
        request = ZE_ADMIN_KILL_ALL;
        break;
    case ZE_INSTANCE_CONTROL_START:
        break;
    default:
        return ZE_INVALID_PARAM_VALUE;
    }
    // A direct-connect instance is paused and resumed through its server
    // library; it has no listener to shut down, end servers of or start.
    if (t.direct)
        return option == ZE_INSTANCE_CONTROL_PAUSE || option == ZE_INSTANCE_CONTROL_RESUME
                   ? S_set_status(server, instance, t.product, password, option)
                   : ZE_INVALID_PARAM_VALUE;
    LONG release = ZE_SERVER_RELEASE;
    if (option != ZE_INSTANCE_CONTROL_START && (rc = rdRelease(server, instance, &release)) != 0)
        return rc;
    if (option == ZE_INSTANCE_CONTROL_START) {
        // The password goes as UTF-8 (the code page before release 92007).
        char clear[97] = "";
        int n = 0;
        rc = release > 92006 ? ZES_wstrtoUTF8(clear, 97, password, -1, &n)
                             : rdToCodepage(password, clear, 33);
        if (rc != 0)
            return rc;
        rc = ZES_start_remote_tovren(rdNarrow(server).c_str(), rdNarrow(t.instance.c_str()).c_str(),
                                     clear);
        std::memset(clear, 0, sizeof clear);
        return rc;
    }
    std::vector<char> scrambled;
    if ((rc = rdScrambledPassword(password, release, scrambled)) != 0)
        return rc;
    RdRoad road;
    rc = rdOpen(&road, server, t, request);
    if (rc == 0 && XDR_write_dynamic_astring(road.x, scrambled.data()) != 0)
        rc = ZE_IOMGR_NOT_AVAILABLE;
    std::fill(scrambled.begin(), scrambled.end(), '\0');
    if (rc == 0 && request == ZE_ADMIN_KILL && XDR_write_long(road.x, pid) != 0)
        rc = ZE_NET_FAILURE;
    LONG answer = 0;
    if (rc == 0 && XDR_read_long(road.x, &answer) != 0)
        rc = ZE_NET_FAILURE;
    return rc != 0 ? rc : static_cast<int>(answer);
}

int ZE_instance_startW_API(const WCHAR* zelhome, const WCHAR* password) {
    if (password == nullptr)
        return ZE_INVALID_POINTER;
    char home[512] = "";
    if (zelhome != nullptr) {
        int rc = rdToCodepage(zelhome, home, sizeof home);
        if (rc != 0)
            return rc;
    }
    char service[256] = "";
    int rc =
        Etc_service_get(home[0] != '\0' ? home : ZES_getenv("ZELHOME"), service, sizeof service);
    if (rc != 0)
        return rc;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0)
        return ZE_NET_FAILURE;
    std::u16string h = rdWide(host), s = rdWide(service);
    rc = ZE_instance_controlW(h.c_str(), s.c_str(), password, ZE_INSTANCE_CONTROL_START, 0);
    if (rc == ZE_ZEL_NOT_RUNNING)
        rc = ZES_start_tovren(zelhome, password, nullptr);
    return rc;
}

int ZE_instance_configurationW_API(const WCHAR* server, const WCHAR* instance,
                                   ZE_INSTANCE_CONFIGW* config) {
    if (config != nullptr)
        std::memset(config, 0, sizeof *config);
    int rc = ZE_IOMGR_NOT_AVAILABLE;
    for (RdConfigForm form : {kRdConfigNewest, kRdConfig83, kRdConfig801, kRdConfig30}) {
        rc = rdConfiguration(server, instance, config, form);
        if (rc != ZE_IOMGR_NOT_AVAILABLE)
            break;
    }
    return rc;
}

int ZE_instance_serverconfig_get_infoW_API(const WCHAR* server, const WCHAR* instance,
                                           ZE_SERVERINFO info) {
    if (info != nullptr)
        std::memset(info, 0, sizeof *info);
    int rc = ZE_IOMGR_NOT_AVAILABLE;
    for (LONG release : {89104, 89002, 89001}) {
        rc = rdServerConfig(server, instance, info, release);
        if (rc != ZE_IOMGR_NOT_AVAILABLE)
            break;
    }
    return rc;
}

int ZE_instance_get_instance_listW_API(const WCHAR* server, const WCHAR* instance,
                                       ZE_INSTANCEINFO*** list, LONG* count) {
    if (server == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    *count = 0;
    RdTarget t;
    int rc = rdTarget(instance, true, &t);
    if (rc != 0)
        return rc;
    RdRoad road;
    if ((rc = rdOpen(&road, server, t, ZE_ADMIN_INSTANCE_LIST)) != 0 ||
        (rc = rdHandshake(&road)) != 0)
        return rc;
    LONG n = 0;
    if (XDR_read_long(road.x, &n) != 0)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (n <= 0)
        return n;
    if (n > kRdMaxListRecords)
        return ZE_NET_FAILURE;
    ZE_INSTANCEINFO** pointers = nullptr;
    if ((rc = ZES_instance_list_alloc(n, &pointers)) != 0)
        return rc;
    for (LONG i = 0; i < n; ++i) {
        if (XDR_read_records(road.x, ZR_INSTANCE, 0, pointers[i], 1, nullptr,
                             sizeof(ZE_INSTANCEINFO), 0) != 0) {
            ZE_instance_free_instance_list_API(n, pointers);
            return ZE_NET_FAILURE;
        }
        ZES_initialize_instanceinfo(pointers[i]);
    }
    *list = pointers;
    *count = n;
    return 0;
}

// ---- Narrow forms ---------------------------------------------------------------------------

namespace {

// The server and instance of a narrow call widened as invariant characters.
struct RdWide {
    std::u16string server, instance;
    const WCHAR* s = nullptr;
    const WCHAR* i = nullptr;
    RdWide(const char* server_text, const char* instance_text) {
        if (server_text != nullptr) {
            server = rdWide(server_text);
            s = server.c_str();
        }
        if (instance_text != nullptr) {
            instance = rdWide(instance_text);
            i = instance.c_str();
        }
    }
};

void rdNarrowStatus(const ZE_INSTANCE_STATUS& wide, ZE_INSTANCE_STATUSA* status) {
    std::memset(status, 0, sizeof *status);
    status->release.major = wide.release.major;
    status->release.minor = wide.release.minor;
    status->release.bug = wide.release.bug;
    status->release.release = wide.release.release;
    status->release.reserved = wide.release.reserved;
    ZES_ACharsFromWChars(status->release.desc, wide.release.desc, ZE_RELEASE_DESC_LEN - 1);
    status->connections = wide.connections;
    status->system_mode = wide.system_mode;
}

} // namespace

void ZES_instance_status_narrow(const ZE_INSTANCE_STATUS* wide, ZE_INSTANCE_STATUSA* status) {
    rdNarrowStatus(*wide, status);
}

int ZE_instance_status_API(const CHAR* server, const CHAR* instance, ZE_INSTANCE_STATUSA* status) {
    if (status == nullptr)
        return ZE_INVALID_POINTER;
    RdWide w(server, instance);
    ZE_INSTANCE_STATUS wide;
    std::memset(&wide, 0, sizeof wide);
    int rc = ZE_instance_statusW(w.s, w.i, &wide);
    if (rc != 0)
        return rc;
    rdNarrowStatus(wide, status);
    return 0;
}

int ZE_instance_get_users_API(const CHAR* server, const CHAR* instance, ZE_INSTANCE_USERA** list,
                              LONG* count) {
    if (server == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *list = nullptr;
    RdWide w(server, instance);
    ZE_INSTANCE_USER* wide = nullptr;
    int rc = ZE_instance_get_usersW(w.s, w.i, &wide, count);
    if (rc != 0 || *count == 0)
        return rc;
    return ZES_instance_users_narrow(wide, *count, nullptr, list, count);
}

namespace {

// A narrow listing whose records hold no text: the host and instance
// widened, the list passed through.
template <class List>
int rdNarrowList(const CHAR* server, const CHAR* instance, List* list, LONG* count,
                 int (*wide)(const WCHAR*, const WCHAR*, List*, LONG*)) {
    if (server == nullptr || list == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    RdWide w(server, instance);
    return wide(w.s, w.i, list, count);
}

} // namespace

int ZE_instance_get_statistics_API(const CHAR* server, const CHAR* instance,
                                   ZE_INSTANCE_STATS** list, LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_statisticsW);
}

int ZE_instance_get_locks_API(const CHAR* server, const CHAR* instance, ZE_INSTANCE_LOCK** list,
                              LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_locksW);
}

int ZE_instance_get_state_locks_API(const CHAR* server, const CHAR* instance,
                                    ZE_INSTANCE_STATE_LOCK** list, LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_state_locksW);
}

int ZE_instance_get_table_locks_API(const CHAR* server, const CHAR* instance,
                                    ZE_INSTANCE_TABLE_LOCK** list, LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_table_locksW);
}

int ZE_instance_get_version_locks_API(const CHAR* server, const CHAR* instance,
                                      ZE_INSTANCE_VERSION_LOCK** list, LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_version_locksW);
}

int ZE_instance_get_objectlocks_API(const CHAR* server, const CHAR* instance,
                                    ZE_OBJECTLOCKINFO*** list, LONG* count) {
    return rdNarrowList(server, instance, list, count, ZE_instance_get_objectlocksW);
}

int ZE_instance_get_variables_API(const CHAR* server, const CHAR* instance, CHAR*** variables,
                                  LONG* count) {
    if (server == nullptr || variables == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *variables = nullptr;
    RdWide w(server, instance);
    WCHAR** wide = nullptr;
    int rc = ZE_instance_get_variablesW(w.s, w.i, &wide, count);
    if (rc != 0 || *count == 0)
        return rc;
    auto** texts = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(*count) + 1, sizeof(CHAR*)));
    if (texts == nullptr) {
        ZE_instance_free_variablesW(wide, *count);
        *count = 0;
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < *count && rc == 0; ++i) {
        const size_t room = 4 * ZES_wstrlen(wide[i]) + 1;
        texts[i] = static_cast<CHAR*>(ZES_calloc(room, 1));
        rc = texts[i] == nullptr ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                 : rdToCodepage(wide[i], texts[i], static_cast<int>(room));
    }
    ZE_instance_free_variablesW(wide, *count);
    if (rc != 0) {
        ZE_instance_free_variables_API(texts, *count);
        *count = 0;
        return rc;
    }
    *variables = texts;
    return 0;
}

void ZE_instance_free_variables_API(CHAR** variables, LONG count) {
    rdFreeTexts(variables, count);
}

int ZE_instance_control_API(const CHAR* server, const CHAR* instance, const CHAR* password,
                            LONG option, LONG pid) {
    if (server == nullptr || password == nullptr)
        return ZE_INVALID_POINTER;
    RdWide w(server, instance);
    std::u16string p = rdWide(password);
    int rc = ZE_instance_controlW(w.s, w.i, p.c_str(), option, pid);
    std::fill(p.begin(), p.end(), u'\0');
    return rc;
}

int ZE_instance_start_API(const CHAR* zelhome, const CHAR* password) {
    if (password == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR home[512] = {0}, pw[33] = {0};
    int rc = zelhome != nullptr ? rdFromCodepage(zelhome, home, 512) : 0;
    if (rc == 0)
        rc = rdFromCodepage(password, pw, 33);
    if (rc == 0)
        rc = ZE_instance_startW(zelhome != nullptr ? home : nullptr, pw);
    std::memset(pw, 0, sizeof pw);
    return rc;
}

int ZE_instance_configuration_API(const CHAR* server, const CHAR* instance,
                                  ZE_INSTANCE_CONFIG* config) {
    if (config == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(config, 0, sizeof *config);
    RdWide w(server, instance);
    ZE_INSTANCE_CONFIGW wide;
    std::memset(&wide, 0, sizeof wide);
    int rc = ZE_instance_configurationW(w.s, w.i, &wide);
    if (rc != 0)
        return rc;
    std::memcpy(config->longs, &wide, sizeof config->longs);
    config->dbms_id = wide.dbms_id;
    config->reserved3184 = wide.reserved3184;
    config->client_count = wide.client_count;
    config->state_caching = wide.state_caching;
    config->tcp_keepalive = wide.tcp_keepalive;
    config->instance_read_only = wide.instance_read_only;
    config->default_precision = wide.default_precision;
    config->state_autolocking = wide.state_autolocking;
    rc = rdToCodepage(wide.home_path, config->home_path, ZE_INSTANCE_CONFIG_PATH_LEN);
    if (rc == 0)
        rc = rdToCodepage(wide.log_path, config->log_path, ZE_INSTANCE_CONFIG_PATH_LEN);
    if (rc == 0)
        rc = rdToCodepage(wide.tmp_path, config->tmp_path, ZE_INSTANCE_CONFIG_PATH_LEN);
    if (rc != 0)
        std::memset(config, 0, sizeof *config);
    return rc;
}

int ZE_instance_serverconfig_get_info_API(const CHAR* server, const CHAR* instance,
                                          ZE_SERVERINFO info) {
    RdWide w(server, instance);
    return ZE_instance_serverconfig_get_infoW(w.s, w.i, info);
}

int ZE_instance_get_instance_list_API(const CHAR* server, const CHAR* instance,
                                      ZE_INSTANCEINFO*** list, LONG* count) {
    if (server == nullptr)
        return ZE_INVALID_POINTER;
    RdWide w(server, instance);
    return ZE_instance_get_instance_listW(w.s, w.i, list, count);
}

int ZE_instanceinfo_get_name_API(const ZE_INSTANCEINFO* instance, CHAR* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[33] = {0};
    int rc = ZE_instanceinfo_get_nameW(instance, wide);
    return rc != 0 ? rc : rdToCodepage(wide, name, 33);
}

int ZE_serverinfo_get_tempdir_API(ZE_SERVERINFO info, CHAR* tempdir) {
    if (tempdir == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[ZE_SERVERINFO_PATH_UNITS] = {0};
    int rc = ZE_serverinfo_get_tempdirW(info, wide);
    return rc != 0 ? rc : rdToCodepage(wide, tempdir, ZE_SERVERINFO_PATH_UNITS);
}

int ZE_serverinfo_set_tempdir_API(ZE_SERVERINFO info, const CHAR* tempdir) {
    int rc = ZES_any_connections();
    if (rc != 0)
        return rc;
    if (tempdir == nullptr)
        return ZE_INVALID_POINTER;
    const size_t bytes = std::strlen(tempdir);
    if (bytes < 1 || bytes > ZE_SERVERINFO_PATH_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wide[ZE_SERVERINFO_PATH_UNITS + 1] = {0};
    rc = rdFromCodepage(tempdir, wide, ZE_SERVERINFO_PATH_UNITS + 1);
    return rc != 0 ? rc : ZE_serverinfo_set_tempdirW(info, wide);
}

int ZE_connection_is_direct_connect_API(ZE_CONNECTION connection, const CHAR* instance,
                                        BOOL* is_direct) {
    if (connection == nullptr && instance == nullptr)
        return ZE_INVALID_POINTER;
    if (instance == nullptr)
        return ZE_connection_is_direct_connectW(connection, nullptr, is_direct);
    const std::u16string wide = rdWide(instance);
    return ZE_connection_is_direct_connectW(connection, wide.c_str(), is_direct);
}

// ---- The public entries --------------------------------------------------------------------

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelinstance_road_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
