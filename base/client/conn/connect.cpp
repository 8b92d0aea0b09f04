// Connection creation through the listener or by direct connect, and freeing.
#include <errno.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zelalloc.h"
#include "zelclnt.h"
#include "zelconfig.h"
#include "zelcreate.h"
#include "zelwstr.h"

namespace {

const char kZcNoSharedMemory[] = "EM_zavvwj_pxnelx_ydkqr_fw";

struct ZcProduct {
    const char* name;
    const char* library;
};
const ZcProduct kZcProducts[] = {
    {"oracle", "libtarnexora8i92.so"},
    {"oracle9i", "libtarnexora9i92.so"},
    {"oracle10g", "libtarnexora10g92.so"},
    {"informix", "libtarnexinf92.so"},
    {"db2", "libtarnexdb292.so"},
    {"postgresql", "libtarnexpg92.so"},
    {"sqlserver", nullptr},
};

std::string zcLower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool zcIsProduct(const std::string& name) {
    for (const ZcProduct& p : kZcProducts)
        if (zcLower(name) == p.name)
            return true;
    return false;
}

// Splits "database[:schema]" (a trailing "/" dropped on each side).
int zcSplitDatabase(std::string part, bool database_when_plain, ZES_INSTANCE_PARTS* parts) {
    while (!part.empty() && part.back() == '/')
        part.pop_back();
    size_t colon = part.find(':');
    if (colon == std::string::npos) {
        if (database_when_plain && !part.empty()) {
            parts->database = part;
            parts->has_database = true;
        }
        return 0;
    }
    std::string db = part.substr(0, colon);
    std::string schema = part.substr(colon + 1);
    if (schema.find(':') != std::string::npos)
        return ZE_INVALID_PARAM_VALUE;
    while (!db.empty() && db.back() == '/')
        db.pop_back();
    if (!db.empty()) {
        parts->database = db;
        parts->has_database = true;
    }
    if (!schema.empty())
        parts->schema = schema;
    return 0;
}

void zcSplitParams(const std::string& rest, std::string* head, ZES_INSTANCE_PARTS* parts) {
    size_t semi = rest.find(';');
    *head = rest.substr(0, semi);
    while (semi != std::string::npos) {
        size_t next = rest.find(';', semi + 1);
        std::string item =
            rest.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        if (!item.empty() && parts->params.size() < ZE_MAX_INSTANCE_PARAMS)
            parts->params.push_back(item);
        semi = next;
    }
}

long zcThreadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

// Converts a narrow text from the wire into a wide message field.
void zcMessage(ZE_CONNECTION r, WCHAR* out, int capacity, const char* text) {
    if (text == nullptr || text[0] == '\0')
        return;
    int n = 0;
    if (r->server_release.release > 92006)
        ZES_wstrfromUTF8(out, capacity, text, -1, &n);
    else
        ZES_cpgcnv_toWChars(&r->converter, out, capacity, text, -1, &n);
    out[capacity - 1] = 0;
}

// A UTF-8 message from a direct server into a wide message field.
void zcMessageUtf8(WCHAR* out, int capacity, const char* text) {
    if (text == nullptr || text[0] == '\0')
        return;
    int n = 0;
    ZES_wstrfromUTF8(out, capacity, text, -1, &n);
    out[capacity - 1] = 0;
}

// A wide text in UTF-8, cut to at most limit bytes at a character boundary.
std::string zcUtf8(const std::u16string& text, size_t limit) {
    if (text.empty())
        return std::string();
    std::string out(3 * text.size() + 4, '\0');
    int n = 0;
    if (ZES_wstrtoUTF8(&out[0], static_cast<int>(out.size()), text.c_str(), -1, &n) != 0)
        return std::string();
    out.resize(std::strlen(out.c_str()));
    if (out.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
    }
    return out;
}

// Wide -> UTF-8 or the connection's code page by the server's release.
int zcNarrow(ZE_CONNECTION r, const WCHAR* text, char* out, int capacity) {
    int n = 0;
    out[0] = '\0';
    if (text == nullptr || text[0] == 0)
        return 0;
    if (r->server_release.release > 92006)
        return ZES_wstrtoUTF8(out, capacity, text, -1, &n);
    return ZES_cpgcnv_fromWChars(&r->converter, out, capacity, text, -1, &n);
}

struct ZcRequestInfo {
    int flavour;
    char sysname[ZE_REQ_NAME_LEN + 1];
    char nodename[ZE_REQ_NAME_LEN + 1];
};

int zcRequestInfo(ZcRequestInfo* info) {
    info->flavour = ZES_getenv("ZELFORCEXDR") != nullptr ? 0 : 5;
    struct utsname u;
    if (uname(&u) != 0) {
        std::perror("UNAME");
        return -1;
    }
    std::snprintf(info->sysname, sizeof info->sysname, "%s", u.sysname);
    std::snprintf(info->nodename, sizeof info->nodename, "%s", u.nodename);
    return 0;
}

// The probe and connect rounds with the listener.
int zcSendConnectionRequest(ZE_CONNECTION r, int socket, const std::string& database,
                            const std::string& schema, bool three_oh,
                            const std::string& connection_id, const ZES_INSTANCE_PARTS& parts,
                            int* answer_kind, std::string* answer_word) {
    ZcRequestInfo info;
    if (zcRequestInfo(&info) != 0)
        return -1;
    LONG release = three_oh ? ZE_CLIENT_RELEASE_30 : ZE_CLIENT_RELEASE;
    ZES_REQ4IO req = {};
    req.flavour = info.flavour;
    std::memcpy(req.sysname, info.sysname, sizeof req.sysname);
    std::memcpy(req.nodename, info.nodename, sizeof req.nodename);
    std::snprintf(req.database, sizeof req.database, "%s", database.c_str());
    req.phase = 1;
    std::snprintf(req.user, sizeof req.user, "%s", schema.c_str());
    std::snprintf(req.password, sizeof req.password, "%s",
                  info.flavour == 0 ? kZcNoSharedMemory : connection_id.c_str());
    req.release = release;
    if (ZES_send_xdr_request(socket, &req) != 0)
        return ZE_NET_FAILURE;
    ZES_OPEN_RES ans;
    int rc = ZES_retrieve_xdr_result(socket, &ans);
    if (rc != 0)
        return rc;
    if (ans.status != 0)
        return ans.status;
    r->server_release.release = ans.server_release;

    // Message 1 names the variable that holds the client's character set,
    // optionally followed by "^", a number and a word.
    std::string msg(ans.msg1);
    size_t caret = msg.find('^');
    if (caret != std::string::npos) {
        int kind = 0;
        char word[64] = "";
        if (std::sscanf(msg.c_str() + caret + 1, "%d %63s", &kind, word) >= 1) {
            *answer_kind = kind;
            *answer_word = word;
        }
        msg.resize(caret);
    }
    std::string charset;
    for (const std::string& p : parts.params) {
        if (!msg.empty() && p.size() > msg.size() &&
            strncasecmp(p.c_str(), msg.c_str(), msg.size()) == 0 &&
            p.find('=') != std::string::npos) {
            charset = p.substr(p.find('=') + 1);
            break;
        }
    }
    if (charset.empty()) {
        const char* v = ZES_clntgetchar(msg.c_str());
        if (v != nullptr)
            charset = v;
    }
    const char* lang_v = ZES_clntgetlang();
    std::string lang = lang_v != nullptr ? lang_v : "";
    std::string locale = ZES_icu_getDefaultLocaleID();
    if (locale.compare(0, 2, "tr") == 0 || locale.compare(0, 2, "az") == 0)
        ZES_set_caseoption(1);

    // The database field: database, character set, language, and from release
    // 92007 on the locale.
    std::string field = database;
    if (ans.server_release < 92007) {
        if (!charset.empty() || !lang.empty())
            field += ";" + charset;
        if (!lang.empty())
            field += ";" + lang;
    } else {
        field += ";" + charset + ";" + lang + ";" + locale;
    }
    ZES_REQ4IO conn = {};
    conn.flavour = info.flavour;
    std::memcpy(conn.sysname, info.sysname, sizeof conn.sysname);
    std::memcpy(conn.nodename, info.nodename, sizeof conn.nodename);
    conn.phase = 0;
    conn.release = release;
    if (field.size() > ZE_REQ_TEXT_LEN)
        return ZE_INVALID_PARAM_VALUE;
    std::memcpy(conn.database, field.c_str(), field.size() + 1);
    if (r->user_name[0] == 0 || (r->user_name[0] == '\\' && r->user_name[1] == 0)) {
        std::strcpy(conn.user, "null=user");
    } else {
        rc = zcNarrow(r, r->user_name, conn.user, ZE_REQ_TEXT_LEN);
        if (rc != 0)
            return rc;
    }
    char password[97];
    if (r->password[0] == 0) {
        std::strcpy(password, "null=password");
    } else {
        rc = zcNarrow(r, r->password, password, sizeof password);
        if (rc != 0)
            return rc;
    }
    int n =
        ZES_string_repack(password, r->server_release.release, conn.password, sizeof conn.password);
    std::memset(password, 0, sizeof password);
    if (n < 0)
        return n == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : n;
    rc = ZES_send_xdr_request(socket, &conn);
    std::memset(conn.password, 0, sizeof conn.password);
    return rc == 0 ? 0 : ZE_NET_FAILURE;
}

int zcConnectLocal(const std::string& path, int* out) {
    struct sockaddr_storage addr;
    socklen_t len = 0;
    if (ZES_make_unix_socket_addr(path.c_str(), &addr, &len) != 0)
        return ZE_NET_FAILURE;
    int attempts = 4;
    if (const char* v = ZES_getenv("ZELATTEMPTS"); v != nullptr && std::atoi(v) > 0)
        attempts = std::atoi(v);
    for (int i = 1; i <= attempts; ++i) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            std::perror("SOCKET");
            return ZE_NET_FAILURE;
        }
        if (connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len) == 0) {
            *out = fd;
            return 0;
        }
        int e = errno;
        close(fd);
        if ((e != ECONNREFUSED && e != ENOENT) || i == attempts)
            break;
        sleep(1);
    }
    std::perror("CLNT CAN'T CONNECT TO SRVR");
    return ZE_NET_FAILURE;
}

int zcConnectTcp(const std::string& host, int port, int* out) {
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    int gai = getaddrinfo(host.c_str(), service, &hints, &res);
    if (gai != 0) {
        if (gai == EAI_SERVICE)
            return ZE_SVC_NOT_FOUND;
        if (gai == EAI_NONAME || gai == EAI_NODATA)
            return ZE_SERVICE_NOT_FOUND;
        if (gai == EAI_SYSTEM)
            std::perror("getaddrinfo");
        return -1;
    }
    int rc = ZE_NET_FAILURE;
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next) {
        int fd;
        do {
            fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            continue;
        int c;
        do {
            c = connect(fd, a->ai_addr, a->ai_addrlen);
        } while (c != 0 && errno == EINTR);
        if (c == 0) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            *out = fd;
            rc = 0;
            break;
        }
        close(fd);
    }
    freeaddrinfo(res);
    return rc;
}

// The listener road: returns the socket of the server connection (>= 0) or
// a negative code; ans receives the listener's final answer.
int zcOpenRemote(ZE_CONNECTION r, const std::string& host, const std::string& instance,
                 const std::string& database, const std::string& schema,
                 const std::string& connection_id, const ZES_INSTANCE_PARTS& parts,
                 ZES_OPEN_RES* ans, bool* three_oh) {
    *three_oh = false;
    for (int round = 0; round < 2; ++round) {
        int fd = -1;
        int rc = S_connect_to_tovren(host.c_str(), instance.c_str(), 1, &fd);
        if (rc != 0)
            return rc;
        int kind = 0;
        std::string word;
        rc = zcSendConnectionRequest(r, fd, database, schema, *three_oh, connection_id, parts,
                                     &kind, &word);
        if (rc == ZE_IOMGR_NOT_AVAILABLE && !*three_oh) {
            close(fd);
            *three_oh = true;
            continue;
        }
        if (rc != 0) {
            close(fd);
            return rc;
        }
        if (kind == 5 && !word.empty() &&
            (r->user_name[0] == 0 || (r->user_name[0] == '\\' && r->user_name[1] == 0))) {
            ZES_OPEN_RES ignored;
            ZES_retrieve_xdr_result(fd, &ignored);
            close(fd);
            return ZE_LOGIN_NOT_ALLOWED;
        }
        rc = ZES_retrieve_xdr_result(fd, ans);
        if (rc != 0) {
            close(fd);
            return ZE_NET_FAILURE;
        }
        if (ans->status != 0) {
            close(fd);
            return ans->status;
        }
        r->server_pid = ans->server_pid;
        r->channel_kind = ans->channel_kind;
        switch (ans->connection_kind) {
        case 1:
            return fd;
        case 2: {
            close(fd);
            char path[64];
            std::snprintf(path, sizeof path, "/tmp/s.%u.comm",
                          static_cast<unsigned>(ans->server_pid));
            int s = -1;
            rc = zcConnectLocal(path, &s);
            return rc == 0 ? s : rc;
        }
        case 3: {
            close(fd);
            int s = -1;
            rc = zcConnectTcp(host, ans->port, &s);
            if (rc != 0)
                return rc;
            // The server's one-time token, when it gave one, goes first (a
            // little-endian long): a server takes only the peer that knows it.
            if (ans->listener_value2 != 0) {
                uint32_t v = static_cast<uint32_t>(ans->listener_value2);
                unsigned char token[4] = {
                    static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                    static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
                if (CH_writen(s, token, sizeof token) != static_cast<long>(sizeof token)) {
                    close(s);
                    return ZE_NET_FAILURE;
                }
            }
            return s;
        }
        default:
            // Shared memory carries no data in this system.
            close(fd);
            return ZE_NET_FAILURE;
        }
    }
    return ZE_IOMGR_NOT_AVAILABLE;
}

// Wide text (at most n units) into a narrow std::string through cnv.
int zcToNarrow(ZES_CPGCNV* cnv, const WCHAR* text, std::string* out) {
    out->clear();
    if (text == nullptr)
        return 0;
    size_t n = ZES_wstrlen(text);
    std::string buf(4 * n + 4, '\0');
    int len = 0;
    int rc = ZES_cpgcnv_fromWChars(cnv, &buf[0], static_cast<int>(buf.size()), text, -1, &len);
    if (rc != 0)
        return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
    *out = buf.c_str();
    return 0;
}

void zcFillNameConstants();

} // namespace

#define ZEL_NAME_ENTRY(name, units, text) ZEL_PUBLIC WCHAR name[units];
#include "zelnames_entries.h"
#undef ZEL_NAME_ENTRY

namespace {
void zcFillNameConstants() {
#define ZEL_NAME_ENTRY(name, units, text) ZES_WCharsFromAChars(name, text, -1);
#include "zelnames_entries.h"
#undef ZEL_NAME_ENTRY
}
} // namespace

const char* ZES_tarnex_library_name(const std::string& product) {
    for (const ZcProduct& p : kZcProducts)
        if (zcLower(product) == p.name)
            return p.library;
    return nullptr;
}

int ZES_parse_instance_string(const std::string& text, ZES_INSTANCE_PARTS* parts) {
    *parts = ZES_INSTANCE_PARTS();
    if (text.empty())
        return ZE_INVALID_PARAM_VALUE;
    if (zcLower(text.substr(0, 4)) == "zel:") {
        parts->zel_form = true;
        size_t at = 4;
        while (at < text.size() && text[at] == '/')
            ++at;
        size_t colon = text.find(':', at);
        std::string token =
            text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (token.empty())
            return ZE_INVALID_PARAM_VALUE;
        std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
        std::string head;
        if (zcIsProduct(token)) {
            if (rest.size() >= 510)
                return ZE_FILE_PATH;
            parts->direct = true;
            parts->product = zcLower(token);
            zcSplitParams(rest, &head, parts);
            return zcSplitDatabase(head, parts->product == "sqlserver", parts);
        }
        if (rest.size() >= 512)
            return ZE_FILE_PATH;
        parts->server = token;
        zcSplitParams(rest, &head, parts);
        size_t slash = head.find('/');
        if (slash != std::string::npos) {
            parts->instance = head.substr(0, slash);
            return zcSplitDatabase(head.substr(slash + 1), true, parts);
        }
        return 0;
    }
    std::string head;
    zcSplitParams(text, &head, parts);
    std::string after;
    if (zcLower(head.substr(0, 5)) == "port:") {
        parts->port_form = true;
        size_t colon = head.find(':', 5);
        if (head.size() == 5)
            return ZE_INVALID_PARAM_VALUE;
        after = colon == std::string::npos ? "" : head.substr(colon);
    } else {
        size_t colon = head.find(':');
        if (colon == 0)
            return ZE_INVALID_PARAM_VALUE;
        after = colon == std::string::npos ? "" : head.substr(colon);
    }
    return zcSplitDatabase(after, false, parts);
}

int ZES_parse_url_string(const char* text, char* product, char* server, char* instance,
                         char* database_part, int* count, char** params, int* direct, int) {
    if (text == nullptr || product == nullptr || server == nullptr || instance == nullptr ||
        database_part == nullptr || count == nullptr || params == nullptr || direct == nullptr)
        return ZE_INVALID_POINTER;
    ZES_INSTANCE_PARTS parts;
    int rc = ZES_parse_instance_string(text, &parts);
    if (rc != 0)
        return rc;
    std::string db;
    if (!parts.zel_form) {
        std::string t(text);
        size_t semi = t.find(';');
        std::string head = t.substr(0, semi);
        size_t colon = parts.port_form ? head.find(':', 5) : head.find(':');
        std::snprintf(instance, ZE_INSTANCE_LEN + 1, "%s", head.substr(0, colon).c_str());
        db = colon == std::string::npos ? "" : head.substr(colon);
    } else {
        std::snprintf(instance, ZE_INSTANCE_LEN + 1, "%s", parts.instance.c_str());
        db = parts.database + (parts.schema.empty() ? "" : ":" + parts.schema);
    }
    std::snprintf(product, ZE_NAME_LEN, "%s", parts.product.c_str());
    std::snprintf(server, ZE_NAME_LEN + 1, "%s", parts.server.c_str());
    std::snprintf(database_part, ZE_INSTANCE_LEN + 1, "%s", db.c_str());
    *direct = parts.direct ? 1 : 0;
    *count = 0;
    for (const std::string& item : parts.params) {
        char* copy = ZES_strdup(item.c_str());
        if (copy == nullptr) {
            for (int i = 0; i < *count; ++i)
                ZES_free(params[i]);
            *count = 0;
            return ZE_OUT_OF_CLMEM;
        }
        params[(*count)++] = copy;
    }
    return 0;
}

int ZES_parse_url_string_u(const WCHAR* text, WCHAR* product, WCHAR* server, WCHAR* instance,
                           WCHAR* database_part, int* count, char** params, int* direct,
                           int put_into_environment) {
    if (text == nullptr || product == nullptr || server == nullptr || instance == nullptr ||
        database_part == nullptr)
        return ZE_INVALID_POINTER;
    std::string narrow;
    ZES_CPGCNV cnv;
    if (ZES_cpgcnv_open(ZES_cpgcnv_initialize(&cnv)) != 0)
        return ZE_OPEN_CODEPAGE;
    int rc = zcToNarrow(&cnv, text, &narrow);
    std::string p(ZE_NAME_LEN, '\0'), s(ZE_NAME_LEN + 1, '\0'), i(ZE_INSTANCE_LEN + 1, '\0'),
        d(ZE_INSTANCE_LEN + 1, '\0');
    if (rc == 0)
        rc = ZES_parse_url_string(narrow.c_str(), &p[0], &s[0], &i[0], &d[0], count, params, direct,
                                  put_into_environment);
    int n = 0;
    if (rc == 0) {
        struct {
            const char* from;
            WCHAR* to;
            int room;
        } outs[] = {{p.c_str(), product, ZE_NAME_LEN},
                    {s.c_str(), server, ZE_NAME_LEN + 1},
                    {i.c_str(), instance, ZE_INSTANCE_LEN + 1},
                    {d.c_str(), database_part, ZE_INSTANCE_LEN + 1}};
        for (auto& o : outs) {
            o.to[0] = 0;
            if (rc == 0 && o.from[0] != '\0')
                rc = ZES_cpgcnv_toWChars(&cnv, o.to, o.room, o.from, -1, &n);
        }
        if (rc == ZE_INTERNAL_NOMEM)
            rc = ZE_OUT_OF_CLMEM;
    }
    ZES_cpgcnv_close(&cnv);
    return rc;
}

int ZES_is_direct_connect_url(const char* text) {
    if (text == nullptr)
        return 0;
    ZES_INSTANCE_PARTS parts;
    return ZES_parse_instance_string(text, &parts) == 0 && parts.direct ? 1 : 0;
}

int ZES_is_direct_connect_urlW(const WCHAR* text) {
    if (text == nullptr)
        return 0;
    std::string narrow;
    ZES_CPGCNV cnv;
    if (ZES_cpgcnv_open(ZES_cpgcnv_initialize(&cnv)) != 0)
        return 0;
    int rc = zcToNarrow(&cnv, text, &narrow);
    ZES_cpgcnv_close(&cnv);
    return rc == 0 ? ZES_is_direct_connect_url(narrow.c_str()) : 0;
}

int ZE_connection_createW_API(const WCHAR* server, const WCHAR* instance, const WCHAR* database,
                              const WCHAR* user, const WCHAR* password, ZE_ERRORW* error,
                              ZE_CONNECTION* connection) {
    if (server == nullptr && instance == nullptr && database == nullptr && user == nullptr &&
        password == nullptr && error != nullptr && connection != nullptr)
        return ZES_connection_make(error->zel_error, error->ext_error, connection);
    if (error == nullptr)
        return ZE_INVALID_POINTER;
    if (connection == nullptr) {
        error->zel_error = ZE_INVALID_POINTER;
        return ZE_INVALID_POINTER;
    }
    *connection = nullptr;
    if (user != nullptr && user[0] != u'"' && ZES_wstrchr(user, u' ') != nullptr)
        return ZE_LOGIN_NOT_ALLOWED;
    std::memset(error, 0, sizeof *error);
    char this_host[257] = "";
    gethostname(this_host, sizeof this_host - 1);
    zcFillNameConstants();

    ZE_CONNECTION r = static_cast<ZE_CONNECTION>(ZES_calloc(1, sizeof(_ZE_ClientRecord)));
    if (r == nullptr) {
        error->zel_error = ZE_OUT_OF_CLMEM;
        return ZE_OUT_OF_CLMEM;
    }
    int rc = S_InitHandle(r);
    if (rc != 0) {
        S_FreeHandle(r);
        return rc;
    }
    if (ZES_any_connections() != 0)
        ZES_InitCpgMutex();
    ZES_WCharsFromAChars(r->schema_name, "zel", -1);

    auto fail = [&](int code) {
        error->zel_error = code;
        S_FreeHandle(r);
        *connection = nullptr;
        return code;
    };

    std::string inst;
    bool defaulted = false;
    if (instance != nullptr && instance[0] != 0) {
        if (ZES_wstrlen(instance) > ZE_INSTANCE_LEN)
            return fail(ZE_FILE_PATH);
        rc = zcToNarrow(&r->converter, instance, &inst);
        if (rc != 0)
            return fail(rc);
    } else if (const char* env = ZES_getenv("ZELINSTANCE"); env != nullptr && env[0] != '\0') {
        inst = env;
        if (inst.size() > ZE_INSTANCE_LEN)
            return fail(ZE_FILE_PATH);
    } else {
        inst = "ovin_zel";
        defaulted = true;
    }
    ZES_INSTANCE_PARTS parts;
    rc = ZES_parse_instance_string(inst, &parts);
    if (rc != 0)
        return fail(rc);
    for (const std::string& p : parts.params) {
        char* copy = ZES_strdup(p.c_str());
        if (copy == nullptr)
            return fail(ZE_OUT_OF_CLMEM);
        r->instance_params[r->instance_param_count++] = copy;
    }

    std::string srv;
    if (!parts.server.empty()) {
        srv = parts.server;
    } else if (server != nullptr && server[0] != 0) {
        if (ZES_wstrlen(server) > ZE_NAME_LEN)
            return fail(ZE_INVALID_PARAM_VALUE);
        rc = zcToNarrow(&r->converter, server, &srv);
        if (rc != 0)
            return fail(rc);
    } else if (const char* env = ZES_getenv("ZELSERVER"); env != nullptr && env[0] != '\0') {
        srv = env;
    } else {
        srv = this_host;
    }
    if (srv.size() > ZE_NAME_LEN)
        return fail(ZE_INVALID_PARAM_VALUE);

    std::string db_arg;
    if (database != nullptr) {
        rc = zcToNarrow(&r->converter, database, &db_arg);
        if (rc != 0)
            return fail(rc);
    }
    const char* env_db = ZES_getenv("ZELDATABASE");
    std::string db;
    if (parts.product == "sqlserver" || parts.product == "postgresql") {
        db = parts.database;
        std::string more = !db_arg.empty() ? db_arg : (env_db != nullptr ? env_db : "");
        if (parts.has_database && !more.empty())
            db += "^" + more;
        if (!parts.has_database)
            db = more;
    } else if (parts.has_database) {
        db = parts.database;
    } else if (!db_arg.empty()) {
        db = db_arg;
    } else if (env_db != nullptr) {
        db = env_db;
    }
    std::string schema = parts.schema.empty() ? "zel" : parts.schema;
    if (schema.size() >= ZE_NAME_LEN)
        return fail(ZE_INVALID_PARAM_VALUE);
    int n = 0;
    ZES_cpgcnv_toWChars(&r->converter, r->schema_name, ZE_NAME_LEN, schema.c_str(), -1, &n);

    std::string inst_name;
    if (!parts.instance.empty())
        inst_name = parts.instance;
    else if (!parts.zel_form)
        inst_name = inst;
    else if (parts.direct)
        inst_name = ("zel:" + parts.product).substr(0, 31);
    else if (const char* env = ZES_getenv("ZELINSTANCE"); env != nullptr && env[0] != '\0')
        inst_name = env;
    else
        inst_name = "ovin_zel";

    // User and password: the arguments, else the environment. Reading a password
    // from the environment exposes it to anyone who can see the process's
    // environment; ZELPASSWORD is read only here, as a fall-back.
    const WCHAR* u = user;
    WCHAR env_user[ZE_NAME_LEN] = {0};
    if (u == nullptr || u[0] == 0) {
        if (const char* e = ZES_getenv("ZELUSER"); e != nullptr) {
            if (ZES_cpgcnv_toWChars(&r->converter, env_user, ZE_NAME_LEN, e, -1, &n) != 0)
                return fail(ZE_INVALID_PARAM_VALUE);
            u = env_user;
        }
    }
    if (u != nullptr) {
        if (ZES_wstrlen(u) >= ZE_NAME_LEN)
            return fail(ZE_LOGIN_NOT_ALLOWED);
        ZES_wstrcpy(r->user_name, u);
    }
    const WCHAR* pw = password;
    WCHAR env_pw[ZE_PASSWORD_LEN] = {0};
    if (pw == nullptr || pw[0] == 0) {
        if (const char* e = ZES_getenv("ZELPASSWORD"); e != nullptr) {
            if (ZES_cpgcnv_toWChars(&r->converter, env_pw, ZE_PASSWORD_LEN, e, -1, &n) != 0)
                return fail(ZE_LOGIN_NOT_ALLOWED);
            pw = env_pw;
        }
    }
    if (pw != nullptr) {
        if (ZES_wstrlen(pw) >= ZE_PASSWORD_LEN)
            return fail(ZE_LOGIN_NOT_ALLOWED);
        ZES_wstrcpy(r->password, pw);
    }
    std::memset(env_pw, 0, sizeof env_pw);
    r->login_user = r->user_name;
    r->login_password = r->password;

    char connection_id[96];
    std::snprintf(connection_id, sizeof connection_id, "%d_%ld_%lld", static_cast<int>(getpid()),
                  zcThreadId(), static_cast<long long>(std::time(nullptr)));

    bool three_oh = false;
    if (parts.direct) {
        if (ZES_tarnex_library_name(parts.product) == nullptr)
            return fail(ZE_INVALID_DBMS);
        r->direct = 1;
        r->socket = 0;
        r->server_pid = static_cast<int>(getpid());
        // The server thread's channel: a connected socket pair inside the
        // process, the client's end in the record, the server's handed to
        // the thread.
        int ends[2] = {-1, -1};
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return fail(ZE_NET_FAILURE);
        r->socket = ends[0];
        r->channel_kind = CH_KIND_SOCKET;
        r->channel = CH_create(CH_KIND_SOCKET, 0, &r->socket, nullptr);
        if (r->channel == nullptr) {
            close(ends[1]);
            return fail(ZE_OUT_OF_CLMEM);
        }
        ZES_DIRECT_START start;
        start.server_socket = ends[1];
        // Closed here unless the server thread took it over.
        struct ZcServerEnd {
            int* fd;
            ~ZcServerEnd() {
                if (*fd >= 0)
                    close(*fd);
            }
        } server_end{&start.server_socket};
        start.product = parts.product;
        start.instance = inst;
        start.zel_form = parts.zel_form;
        start.database = db;
        start.host = this_host;
        start.connection_id = connection_id;
        std::u16string wdb, wschema;
        if (!db.empty()) {
            WCHAR tmp[ZE_INSTANCE_LEN + 1];
            if (ZES_cpgcnv_toWChars(&r->converter, tmp, ZE_INSTANCE_LEN + 1, db.c_str(), -1, &n) !=
                0)
                return fail(ZE_INVALID_PARAM_VALUE);
            start.database_w = tmp;
        }
        start.schema_w = r->schema_name;
        start.database_utf8 = zcUtf8(start.database_w, 96);
        start.user_utf8 = zcUtf8(r->user_name, 96);
        std::u16string secret = r->password;
        // An Oracle password without a network alias takes the instance
        // string's database as its alias.
        if (parts.product.compare(0, 6, "oracle") == 0 && parts.has_database &&
            secret.find(u'@') == std::u16string::npos)
            secret += u"@" + start.database_w;
        start.password_utf8 = zcUtf8(secret, 128);
        std::fill(secret.begin(), secret.end(), u'\0');
        ZES_OPEN_RES ans;
        std::memset(&ans, 0, sizeof ans);
        rc = S_open_io_server_local(r, start, &ans);
        if (rc != 0) {
            error->ext_error = ans.ext_error;
            zcMessageUtf8(error->err_msg1, ZE_ERR_MSG1_LEN, ans.msg1);
            zcMessageUtf8(error->err_msg2, ZE_ERR_MSG2_LEN, ans.msg2);
            return fail(rc);
        }
    } else {
        ZES_OPEN_RES ans;
        std::memset(&ans, 0, sizeof ans);
        // The listener is that of the instance name, not of the whole
        // instance text: a server form names it after the server, and an
        // instance left to the default lets the listener's port stand in
        // when the services database lacks it.
        const std::string listener =
            defaulted ? std::string() : (parts.zel_form ? parts.instance : inst);
        int sock =
            zcOpenRemote(r, srv, listener, db, schema, connection_id, parts, &ans, &three_oh);
        if (sock < 0) {
            error->ext_error = ans.ext_error;
            zcMessage(r, error->err_msg1, ZE_ERR_MSG1_LEN, ans.msg1);
            zcMessage(r, error->err_msg2, ZE_ERR_MSG2_LEN, ans.msg2);
            return fail(sock);
        }
        error->zel_error = ans.zel_error;
        error->ext_error = ans.ext_error;
        zcMessage(r, error->err_msg1, ZE_ERR_MSG1_LEN, ans.msg1);
        zcMessage(r, error->err_msg2, ZE_ERR_MSG2_LEN, ans.msg2);
        r->socket = sock;
        int kind = r->channel_kind;
        r->channel = CH_create(kind, three_oh ? 1 : 0, &r->socket, nullptr);
        if (r->channel == nullptr)
            return fail(ZE_OUT_OF_CLMEM);
    }

    if (CH_read_release_83(r->channel, &r->server_release) != 0) {
        std::fprintf(stderr, "Error Reading Release Info %d\n", ZE_NET_FAILURE);
        return fail(ZE_NET_FAILURE);
    }
    CH_set_release(r->channel, r->server_release.release);
    CH_set_client_or_server(r->channel, 1);
    CH_CONVERTER conv = {&r->converter, ZES_cpgcnv_open, ZES_cpgcnv_close, ZES_cpgcnv_toWChars,
                         ZES_cpgcnv_fromWChars};
    rc = CH_set_converter(r->channel, &conv);
    if (rc != 0) {
        std::fprintf(stderr, "Error opening codepage converter %d\n", rc);
        return fail(rc);
    }
    std::snprintf(r->server_name, sizeof r->server_name, "%s", srv.c_str());
    std::snprintf(r->instance_name, sizeof r->instance_name, "%s", inst_name.c_str());
    if (CH_read_long(r->channel, &r->max_blob_size) != 0) {
        std::fprintf(stderr, "Error Reading max_blob_size %d\n", ZE_NET_FAILURE);
        return fail(ZE_NET_FAILURE);
    }
    if (!three_oh && CH_read_long(r->channel, &r->stream_pool_size) != 0) {
        std::fprintf(stderr, "Error Reading pool_size %d\n", ZE_NET_FAILURE);
        return fail(ZE_NET_FAILURE);
    }
    // The 3.0 protocol has no opcode for announcing the client's release.
    if (!three_oh && r->server_release.release > 81199) {
        if (CH_write_command(r->channel, ZEL_CMD_TellServerClientRelease) != 0 ||
            CH_write_long(r->channel, ZE_CLIENT_RELEASE) != 0 || CH_flush(r->channel) != 0)
            return fail(ZE_NET_FAILURE);
    }
    rc = S_AddConnection(r);
    if (rc != 0)
        return fail(rc);
    *connection = r;
    return 0;
}

int ZE_connection_create_API(const CHAR* server, const CHAR* instance, const CHAR* database,
                             const CHAR* user, const CHAR* password, ZE_ERROR* error,
                             ZE_CONNECTION* connection) {
    bool none = ZES_any_connections() != 0;
    if (none)
        ZES_InitCpgMutex();
    auto widen = [](const char* in, std::u16string* out) -> const WCHAR* {
        if (in == nullptr)
            return nullptr;
        out->assign(in, in + std::strlen(in));
        for (char16_t& c : *out)
            c = static_cast<char16_t>(static_cast<unsigned char>(c));
        return out->c_str();
    };
    std::u16string s, i, p;
    WCHAR d[ZE_NAME_LEN + 1] = {0}, u[ZE_NAME_LEN + 1] = {0};
    int rc = 0;
    if (database != nullptr &&
        (rc = ZES_toWChars(d, database, nullptr, ZE_NAME_LEN + 1, nullptr)) != 0)
        return rc;
    if (user != nullptr && (rc = ZES_toWChars(u, user, nullptr, ZE_NAME_LEN + 1, nullptr)) != 0)
        return rc;
    ZE_ERRORW* werr =
        error != nullptr ? static_cast<ZE_ERRORW*>(ZES_calloc(1, sizeof(ZE_ERRORW))) : nullptr;
    if (error != nullptr && werr == nullptr)
        return ZE_OUT_OF_CLMEM;
    if (werr != nullptr && server == nullptr && instance == nullptr && database == nullptr &&
        user == nullptr && password == nullptr) {
        // An unconnected record: the check values travel in the error record.
        werr->zel_error = error->zel_error;
        werr->ext_error = error->ext_error;
    }
    if (error != nullptr)
        std::memset(error, 0, sizeof *error);
    rc = ZE_connection_createW(widen(server, &s), widen(instance, &i), database ? d : nullptr,
                               user ? u : nullptr, widen(password, &p), werr, connection);
    std::fill(p.begin(), p.end(), u'\0');
    if (error != nullptr) {
        error->zel_error = werr->zel_error;
        error->ext_error = werr->ext_error;
        ZES_fromWChars(error->err_msg1, werr->err_msg1, nullptr, ZE_ERR_MSG1_LEN, nullptr);
        ZES_fromWChars(error->err_msg2, werr->err_msg2, nullptr, ZE_ERR_MSG2_LEN, nullptr);
        ZES_free(werr);
    }
    if (rc != 0 && ZES_any_connections() != 0)
        ZES_FreeCpgMutex();
    return rc;
}

int ZE_connection_free_API(ZE_CONNECTION r) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    if (r->channel != nullptr) {
        CH_write_command(r->channel, ZEL_CMD_Shutdown);
        CH_flush(r->channel);
    }
    S_RemoveConnection(r);
    ZES_concurrency_unlock(r);
    S_FreeHandle(r);
    struct timespec half = {0, 500000000};
    nanosleep(&half, nullptr);
    return 0;
}
