// The listener's answers about its instance. The listings, the status, the
// server configuration and the instance list come from the instance's
// shared state and database: the serving child logs into its own instance
// as the administrator (the schema of the request, with the password the
// listener was started with) and asks the per-connection server as any
// client does; that connection's own server is left out of what it
// answers. Without the administrator's password a listing answers -9 (its
// count), and the status and configurations are not sent. The variables
// are the listener's own settings. The control requests carry the
// administrator's password, checked against the listener's: a caller who
// does not know it is answered -25 and nothing happens.
#include "pelmox_instance.h"

#include <signal.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cpgcnv.h"
#include "pelmox_input.h"
#include "xdr_chanl.h"
#include "xdr_records_route.h"
#include "zel_instance.h"
#include "zel_objectlock.h"
#include "zel_schema.h"
#include "zelclnt.h"
#include "zelconn.h"
#include "zelerror.h"
#include "zelrecords_io.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

// "Insufficient permissions": a control request without the
// administrator's password.
const LONG kNoPermission = -25;
// Seconds a process told to end has before the answer goes out anyway.
const int kEndWaitMs = 5000;

std::u16string pxWide(const std::string& text) {
    std::u16string out;
    for (unsigned char c : text)
        out.push_back(c);
    return out;
}

// The administrator's connection to the instance, through this listener.
struct PxLogin {
    ZE_CONNECTION c = nullptr;
    int rc = ZE_LOGIN_NOT_ALLOWED;
    int ownServer = 0;
    PxLogin(const std::string& schema, const PxInstance& in) {
        if (!in.havePassword)
            return;
        char host[256] = "";
        gethostname(host, sizeof host - 1);
        const std::u16string h = pxWide(host), i = pxWide(in.service), u = pxWide(schema);
        std::u16string p = pxWide(in.password);
        ZE_ERRORW err;
        std::memset(&err, 0, sizeof err);
        rc = ZE_connection_createW(h.c_str(), i.c_str(), nullptr, u.c_str(), p.c_str(), &err, &c);
        std::fill(p.begin(), p.end(), u'\0');
        if (rc != 0)
            c = nullptr;
        else
            ownServer = c->server_pid;
    }
    PxLogin(const PxLogin&) = delete;
    PxLogin& operator=(const PxLogin&) = delete;
    ~PxLogin() {
        if (c != nullptr)
            ZE_connection_free(c);
    }
};

// The stream of one request and the converters its handshake chose.
struct PxStream {
    int fd;
    XDR* x = nullptr;
    UConverter* ucnv = nullptr;
    ZES_CPGCNV cpg{};
    bool cpgOpen = false;
    explicit PxStream(int socket) : fd(socket) {
        ZES_cpgcnv_initialize(&cpg);
        x = XDR_create(&fd, 2048, 1024);
        if (x != nullptr) {
            XDR_set_isclient(x, 0);
            XDR_set_release(x, ZE_CLIENT_RELEASE);
        }
    }
    PxStream(const PxStream&) = delete;
    PxStream& operator=(const PxStream&) = delete;
    ~PxStream() {
        if (x != nullptr)
            XDR_destroy(x, 1);
        if (ucnv != nullptr)
            ZES_ucnv_close(ucnv);
        if (cpgOpen)
            ZES_cpgcnv_close(&cpg);
    }
    // The code-page handshake: this listener offers the Unicode form; a
    // client that answers with a character set gets its code page.
    bool handshake() {
        if (XDR_write_astring(x, "UNICODE_RELEASE") != 0)
            return false;
        char answer[ZE_LISTENER_BODY_ROOM + 1] = "";
        if (XDR_read_astring(x, answer, sizeof answer) != 0)
            return false;
        if (std::strcmp(answer, "UNICODE_RELEASE") == 0) {
            int code = 0;
            ucnv = ZES_ucnv_open("SCSU", &code);
            XDR_set_release(x, 92007);
            return ucnv != nullptr && XDR_set_converter(x, 0, nullptr, ucnv, ZES_ucnv_fromWChars,
                                                        ZES_ucnv_toWChars) == 0;
        }
        if (ZES_cpgcnv_open_named(&cpg, std::strcmp(answer, "none") == 0 ? "ISO-8859-1" : answer) !=
            0)
            return false;
        cpgOpen = true;
        XDR_set_release(x, 91000);
        return XDR_set_converter(x, 0, &cpg, nullptr, ZES_ucnv_fromWChars, ZES_ucnv_toWChars) == 0;
    }
};

// A listing of count records (a refusal as the count), one record each.
template <class Record>
void pxWriteList(PxStream& s, int kind, int rc, const Record* list, LONG n) {
    if (rc != 0) {
        XDR_write_long(s.x, rc < 0 ? rc : ZE_FAILURE);
        return;
    }
    if (XDR_write_long(s.x, n) != 0)
        return;
    for (LONG i = 0; i < n; ++i)
        if (XDR_write_records(s.x, kind, 0, &list[i], 1, sizeof(Record), 0) != 0)
            return;
}

// A listing call whose answer leaves out the records of the listener's
// own server (pid tells a record's server).
template <class Record, class Pid>
auto pxWithoutOwn(int own, int (*get)(ZE_CONNECTION, Record**, LONG*), Pid pid) {
    return [own, get, pid](ZE_CONNECTION c, Record** list, LONG* n) {
        const int rc = get(c, list, n);
        LONG kept = 0;
        for (LONG i = 0; rc == 0 && i < *n; ++i)
            if (pid((*list)[i]) != own)
                (*list)[kept++] = (*list)[i];
        if (rc == 0)
            *n = kept;
        return rc;
    };
}

// One listing read from the instance and sent on.
template <class Record, class Get, class Free>
void pxListing(PxStream& s, const PxLogin& login, int kind, Get get, Free release) {
    if (login.c == nullptr) {
        XDR_write_long(s.x, login.rc);
        return;
    }
    Record* list = nullptr;
    LONG n = 0;
    int rc = get(login.c, &list, &n);
    pxWriteList(s, kind, rc, list, n);
    release(list, n);
}

// The processes of per-connection servers this listener started.
std::vector<pid_t> pxServers(const PxInstance& in, pid_t listener) {
    std::vector<pid_t> out;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::canonical(in.serverProgram, ec);
    if (ec)
        return out;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        FILE* f = std::fopen((e.path().string() + "/stat").c_str(), "r");
        if (f == nullptr)
            continue;
        char text[512] = "";
        const size_t got = std::fread(text, 1, sizeof text - 1, f);
        std::fclose(f);
        text[got] = '\0';
        const char* close = std::strrchr(text, ')');
        int ppid = 0;
        char state = 0;
        if (close == nullptr || std::sscanf(close + 1, " %c %d", &state, &ppid) != 2 ||
            ppid != listener || state == 'Z')
            continue;
        std::error_code ec2;
        if (std::filesystem::read_symlink(e.path() / "exe", ec2) == program && !ec2)
            out.push_back(static_cast<pid_t>(std::atol(name.c_str())));
    }
    return out;
}

// Tells the processes to end (their servers roll back and leave the
// shared state) and waits a while for them to go.
void pxEnd(const std::vector<pid_t>& pids) {
    for (pid_t p : pids)
        kill(p, SIGTERM);
    for (int waited = 0; waited < kEndWaitMs; waited += 50) {
        bool alive = false;
        for (pid_t p : pids) {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(p));
            FILE* f = std::fopen(path, "r");
            if (f == nullptr)
                continue;
            char text[512] = "";
            const size_t got = std::fread(text, 1, sizeof text - 1, f);
            std::fclose(f);
            text[got] = '\0';
            const char* close = std::strrchr(text, ')');
            alive = alive || (close != nullptr && close[1] == ' ' && close[2] != 'Z');
        }
        if (!alive)
            return;
        usleep(50 * 1000);
    }
}

// The configuration the listener runs with: its own limits, the instance's
// server configuration where the administrator could log in.
void pxConfiguration(const PxInstance& in, const PxLogin& login, ZE_INSTANCE_CONFIGW* c) {
    const char* tmp = std::getenv("ZELTMP");
    ZES_instance_config_local(c, in.product == "db2" ? 8 : 1, pxWide(in.home).c_str(),
                              pxWide(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp").c_str());
    c->max_connections = in.maxChildren;
    c->child_timeout = static_cast<LONG>(in.timeout);
    const std::u16string log = pxWide(in.home + "/etc");
    ZES_wstrncpy(c->log_path, log.c_str(), ZE_INSTANCE_CONFIG_PATH_LEN - 1);
    if (login.c == nullptr)
        return;
    ZE_SERVERINFO info = nullptr;
    if (ZE_serverinfo_create(&info) != 0)
        return;
    if (ZE_serverconfig_get_info(login.c, info) == 0) {
        c->min_net_block_size = info->min_buf_size;
        c->max_net_block_size = info->max_buf_size;
        c->min_net_obj_count = info->min_buf_objects;
        c->max_blob_size = info->max_blob_size;
        c->max_mem_blob = info->blob_mem;
        c->auto_commit_freq = info->autocommit;
        c->max_init_feats = info->max_initial_feats;
        c->max_distinct = info->max_distinct;
        c->max_streams = info->stream_pool_size;
        c->shape_point_buf_size = info->shape_pts_buf_size;
        c->attribute_buf_size = info->attr_buf_size;
        c->blob_buf_size = info->raster_buf_size;
        c->max_array_size = info->max_array_size;
        c->max_array_bytes = info->max_array_bytes;
        c->max_time_diff = info->max_time_diff;
        c->state_caching = info->state_caching;
        c->tcp_keepalive = info->tcp_keepalive;
        c->instance_read_only = info->read_only;
        c->default_precision = info->default_precision;
        c->state_autolocking = info->state_autolocking;
    }
    ZE_INSTANCE_STATUS status;
    std::memset(&status, 0, sizeof status);
    if (ZE_connection_get_instance_statusW(login.c, &status) == 0)
        c->client_count = status.connections - 1;
    ZE_serverinfo_free(info);
}

// The listener's settings as NAME=value texts.
std::vector<std::u16string> pxVariables(const PxInstance& in) {
    const char* tmp = std::getenv("ZELTMP");
    return {pxWide("ZELHOME=" + in.home),
            pxWide("ZELINSTANCE=" + in.service),
            pxWide(std::string("ZELTMP=") + (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp")),
            pxWide("ZELDBMS=" + in.product),
            pxWide("ZELSERVER=" + in.serverProgram),
            pxWide("MAXCONNECTIONS=" + std::to_string(in.maxChildren)),
            pxWide("TIMEOUT=" + std::to_string(in.timeout))};
}

// A control request: the password, for 603 the process id, the answer.
void pxControl(PxStream& s, LONG command, const std::string& schema, const PxInstance& in,
               pid_t listener) {
    char* scrambled = nullptr;
    if (XDR_read_dynamic_astring(s.x, &scrambled) != 0) {
        std::free(scrambled);
        return;
    }
    std::string clear;
    const bool known = scrambled != nullptr && in.havePassword &&
                       pxUnpackPassword(scrambled, ZE_SERVER_RELEASE, clear) &&
                       clear == in.password;
    std::fill(clear.begin(), clear.end(), '\0');
    if (scrambled != nullptr) {
        std::memset(scrambled, 0, std::strlen(scrambled));
        std::free(scrambled);
    }
    LONG pid = 0;
    if (command == ZE_ADMIN_KILL && XDR_read_long(s.x, &pid) != 0)
        return;
    if (!known) {
        XDR_write_long(s.x, kNoPermission);
        return;
    }
    LONG answer = 0;
    switch (command) {
    case ZE_ADMIN_PAUSE:
    case ZE_ADMIN_RESUME: {
        PxLogin login(schema, in);
        answer = login.c == nullptr
                     ? login.rc
                     : ZE_connection_instance_control(login.c, command == ZE_ADMIN_PAUSE
                                                                   ? ZE_INSTANCE_CONTROL_PAUSE
                                                                   : ZE_INSTANCE_CONTROL_RESUME);
        break;
    }
    case ZE_ADMIN_SHUTDOWN:
        XDR_write_long(s.x, 0);
        XDR_flush(s.x);
        kill(listener, SIGTERM);
        return;
    case ZE_ADMIN_KILL: {
        // Only a server of this listener, never any other process.
        const std::vector<pid_t> servers = pxServers(in, listener);
        bool ours = false;
        for (pid_t p : servers)
            ours = ours || p == pid;
        if (ours)
            pxEnd({static_cast<pid_t>(pid)});
        else
            answer = ZE_INVALID_PARAM_VALUE;
        break;
    }
    default:
        pxEnd(pxServers(in, listener));
        break;
    }
    XDR_write_long(s.x, answer);
}

} // namespace

bool pxIsInstanceRequest(LONG command) {
    return (command >= ZE_ADMIN_STATUS && command <= ZE_ADMIN_SERVER_CONFIG) ||
           command == ZE_ADMIN_INSTANCE_LIST ||
           (command >= ZE_ADMIN_PAUSE && command <= ZE_ADMIN_KILL_ALL);
}

void pxServeInstanceRequest(int fd, LONG command, const std::string& requested,
                            const PxInstance& in, pid_t listener) {
    const std::string schema = requested.empty() ? "zel" : requested;
    PxStream s(fd);
    if (s.x == nullptr)
        return;
    if (command >= ZE_ADMIN_PAUSE) {
        pxControl(s, command, schema, in, listener);
        return;
    }
    const bool handshake = command == ZE_ADMIN_STATUS || command == ZE_ADMIN_CONFIGURATION ||
                           command == ZE_ADMIN_USERS || command == ZE_ADMIN_VARIABLES ||
                           command == ZE_ADMIN_SERVER_CONFIG || command == ZE_ADMIN_INSTANCE_LIST;
    if (handshake && !s.handshake())
        return;
    if (command == ZE_ADMIN_VARIABLES) {
        const std::vector<std::u16string> vars = pxVariables(in);
        if (XDR_write_long(s.x, static_cast<LONG>(vars.size())) != 0)
            return;
        for (const std::u16string& v : vars)
            if (XDR_write_dynamic_string(s.x, v.c_str()) != 0)
                return;
        return;
    }
    PxLogin login(schema, in);
    const int own = login.ownServer;
    switch (command) {
    case ZE_ADMIN_STATUS: {
        ZE_INSTANCE_STATUS status;
        std::memset(&status, 0, sizeof status);
        if (login.c == nullptr || ZE_connection_get_instance_statusW(login.c, &status) != 0)
            return;
        --status.connections;
        XDR_write_records(s.x, ZR_INSTANCE_STATUS, 1, &status, 1, sizeof status, 0);
        break;
    }
    case ZE_ADMIN_CONFIGURATION: {
        ZE_INSTANCE_CONFIGW config;
        pxConfiguration(in, login, &config);
        XDR_write_ze_instance_config(s.x, &config);
        break;
    }
    case ZE_ADMIN_SERVER_CONFIG: {
        LONG release = 0;
        if (XDR_read_long(s.x, &release) != 0 || login.c == nullptr)
            return;
        ZE_SERVERINFO info = nullptr;
        if (ZE_serverinfo_create(&info) != 0)
            return;
        if (ZE_serverconfig_get_info(login.c, info) == 0)
            XDR_write_serverInfo_ByRelease(s.x, info, 89104);
        ZE_serverinfo_free(info);
        break;
    }
    case ZE_ADMIN_USERS:
        pxListing<ZE_INSTANCE_USER>(s, login, ZR_INSTANCE_USER,
                                    pxWithoutOwn(own, ZE_connection_get_instance_usersW,
                                                 [](const ZE_INSTANCE_USER& u) { return u.pid; }),
                                    ZE_instance_free_usersW);
        break;
    case ZE_ADMIN_STATISTICS:
        pxListing<ZE_INSTANCE_STATS>(
            s, login, ZR_INSTANCE_STATS,
            pxWithoutOwn(own, ZE_connection_get_instance_statistics,
                         [](const ZE_INSTANCE_STATS& st) { return st.values[0]; }),
            ZE_instance_free_statistics);
        break;
    case ZE_ADMIN_LAYER_LOCKS:
        pxListing<ZE_INSTANCE_LOCK>(s, login, ZR_INSTANCE_LAYER_LOCK,
                                    ZE_connection_get_instance_layerlocks, ZE_instance_free_locks);
        break;
    case ZE_ADMIN_STATE_LOCKS:
        pxListing<ZE_INSTANCE_STATE_LOCK>(s, login, ZR_INSTANCE_STATE_LOCK,
                                          ZE_connection_get_instance_statelocks,
                                          ZE_instance_free_state_locks);
        break;
    case ZE_ADMIN_TABLE_LOCKS:
        pxListing<ZE_INSTANCE_TABLE_LOCK>(s, login, ZR_INSTANCE_TABLE_LOCK,
                                          ZE_connection_get_instance_tablelocks,
                                          ZE_instance_free_table_locks);
        break;
    case ZE_ADMIN_VERSION_LOCKS:
        pxListing<ZE_INSTANCE_VERSION_LOCK>(s, login, ZR_INSTANCE_VERSION_LOCK,
                                            ZE_connection_get_instance_versionlocks,
                                            ZE_instance_free_version_locks);
        break;
    case ZE_ADMIN_OBJECT_LOCKS: {
        if (login.c == nullptr) {
            XDR_write_long(s.x, login.rc);
            return;
        }
        ZE_OBJECTLOCKINFO** list = nullptr;
        LONG n = 0;
        int rc = ZE_connection_get_instance_objectlocks(login.c, &list, &n);
        if (XDR_write_long(s.x, rc != 0 ? rc : n) == 0 && rc == 0 && n > 0 && s.handshake()) {
            std::vector<ZE_OBJECTLOCKINFO> records;
            for (LONG i = 0; i < n; ++i)
                records.push_back(*list[i]);
            XDR_write_records(s.x, ZR_OBJECT_LOCK, 0, records.data(), n, sizeof records[0], 4);
        }
        ZE_objectlock_free_list(n, list);
        break;
    }
    case ZE_ADMIN_INSTANCE_LIST: {
        if (login.c == nullptr) {
            XDR_write_long(s.x, login.rc);
            return;
        }
        ZE_INSTANCEINFO** list = nullptr;
        LONG n = 0;
        int rc = ZE_connection_get_instance_list(login.c, &list, &n);
        if (XDR_write_long(s.x, rc != 0 ? rc : n) == 0 && rc == 0)
            for (LONG i = 0; i < n; ++i)
                if (XDR_write_records(s.x, ZR_INSTANCE, 0, list[i], 1, sizeof *list[i], 0) != 0)
                    break;
        ZE_instance_free_instance_list(n, list);
        break;
    }
    default:
        break;
    }
}
