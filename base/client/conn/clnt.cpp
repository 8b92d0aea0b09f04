// The listener client.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelclnt.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelwstr.h"

extern char** environ;

namespace {

int zcAttempts() {
    const char* v = ZES_getenv("ZELATTEMPTS");
    if (v == nullptr)
        return 4;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    return (end != v && n > 0 && n < 1000) ? static_cast<int>(n) : 4;
}

bool zcPositiveNumber(const char* s) {
    if (s == nullptr || !*s)
        return false;
    char* end = nullptr;
    long n = std::strtol(s, &end, 10);
    return end != s && n > 0;
}

int zcWriteFrame(int socket, const char* body, u_int length) {
    char head[4];
    XDR x;
    xdrmem_create(&x, head, sizeof head, XDR_ENCODE);
    int32_t n = static_cast<int32_t>(length);
    bool ok = xdr_int32_t(&x, &n);
    xdr_destroy(&x);
    if (!ok || CH_writen(socket, head, 4) != 4)
        return -1;
    return CH_writen(socket, body, length) == static_cast<long>(length) ? 0 : -1;
}

} // namespace

int ZES_send_xdr_request(int socket, ZES_REQ4IO* request) {
    char body[ZE_LISTENER_BODY_ROOM];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    bool ok = xdr_req4io(&x, request) != 0;
    u_int length = xdr_getpos(&x);
    xdr_destroy(&x);
    // A request that does not fit its frame is not sent at all.
    if (!ok)
        return ZE_INVALID_PARAM_VALUE;
    zcWriteFrame(socket, body, length);
    return 0;
}

int ZES_send_asvxdr_request(int socket, ZES_REQASVIO* record) {
    if (record == nullptr)
        return ZE_INVALID_POINTER;
    char body[ZE_LISTENER_BODY_ROOM * 3];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    bool ok = xdr_reqasvio(&x, record) != 0;
    u_int length = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return ZE_INVALID_PARAM_VALUE;
    return zcWriteFrame(socket, body, length) == 0 ? 0 : ZE_NET_FAILURE;
}

int ZES_send_asv_command(int socket, const char* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(text) > ZE_LISTENER_BODY_ROOM)
        return ZE_INVALID_PARAM_VALUE;
    char body[ZE_LISTENER_BODY_ROOM + 8];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    char* p = const_cast<char*>(text);
    bool ok = xdr_string(&x, &p, ZE_LISTENER_BODY_ROOM) != 0;
    u_int length = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok)
        return ZE_INVALID_PARAM_VALUE;
    return zcWriteFrame(socket, body, length) == 0 ? 0 : ZE_NET_FAILURE;
}

int ZES_retrieve_xdr_result(int socket, ZES_OPEN_RES* answer) {
    char head[4];
    if (CH_readn(socket, head, 4) != 4)
        return ZE_NET_FAILURE;
    XDR x;
    xdrmem_create(&x, head, sizeof head, XDR_DECODE);
    int32_t length = 0;
    xdr_int32_t(&x, &length);
    xdr_destroy(&x);
    if (length == 1)
        return ZE_IOMGR_NOT_AVAILABLE;
    if (length < 0 || length > ZE_LISTENER_ANSWER_MAX)
        return -1;
    char body[ZE_LISTENER_ANSWER_MAX];
    if (CH_readn(socket, body, static_cast<size_t>(length)) != length)
        return ZE_NET_FAILURE;
    std::memset(answer, 0, sizeof *answer);
    xdrmem_create(&x, body, static_cast<u_int>(length), XDR_DECODE);
    bool ok = xdr_open_res(&x, answer) != 0;
    xdr_destroy(&x);
    if (!ok) {
        std::memset(answer, 0, sizeof *answer);
        xdrmem_create(&x, body, static_cast<u_int>(length), XDR_DECODE);
        ok = xdr_open_res_old(&x, answer) != 0;
        xdr_destroy(&x);
        if (!ok)
            return -1;
        answer->zel_error = answer->status;
        if (answer->status != ZE_DBMS_ERROR) {
            answer->ext_error = 0;
            answer->msg1[0] = answer->msg2[0] = '\0';
        }
    }
    return 0;
}

int ZES_make_unix_socket_addr(const char* path, struct sockaddr_storage* address,
                              socklen_t* length) {
    if (path == nullptr || address == nullptr || length == nullptr)
        return ZE_INVALID_POINTER;
    struct sockaddr_un* un = reinterpret_cast<struct sockaddr_un*>(address);
    std::memset(address, 0, sizeof *address);
    if (std::strlen(path) >= sizeof un->sun_path)
        return ZE_FILE_PATH;
    un->sun_family = AF_UNIX;
    std::strcpy(un->sun_path, path);
    *length =
        static_cast<socklen_t>(offsetof(struct sockaddr_un, sun_path) + std::strlen(path) + 1);
    return 0;
}

int ZES_make_inet_socket_addr(int port, const char* host, struct sockaddr_storage* address,
                              socklen_t* length) {
    if (host == nullptr || address == nullptr || length == nullptr)
        return ZE_INVALID_POINTER;
    std::memset(address, 0, sizeof *address);
    struct sockaddr_in* in = reinterpret_cast<struct sockaddr_in*>(address);
    in->sin_family = AF_INET;
    in->sin_port = htons(static_cast<uint16_t>(port));
    struct in_addr dotted;
    if (inet_pton(AF_INET, host, &dotted) == 1) {
        if (ZES_getenv("ZELNOIPTEST") == nullptr) {
            char name[NI_MAXHOST];
            struct sockaddr_in probe = *in;
            probe.sin_addr = dotted;
            if (getnameinfo(reinterpret_cast<struct sockaddr*>(&probe), sizeof probe, name,
                            sizeof name, nullptr, 0, NI_NAMEREQD) != 0)
                return ZE_SERVICE_NOT_FOUND;
        }
        in->sin_addr = dotted;
    } else {
        struct addrinfo hints = {};
        hints.ai_family = AF_INET;
        struct addrinfo* res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) != 0 || res == nullptr)
            return ZE_SERVICE_NOT_FOUND;
        in->sin_addr = reinterpret_cast<struct sockaddr_in*>(res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    }
    *length = 16;
    return 0;
}

int ZES_make_socket_inheritable(int socket) {
    int flags = fcntl(socket, F_GETFD);
    if (flags >= 0)
        fcntl(socket, F_SETFD, flags & ~FD_CLOEXEC);
    return 0;
}

void ZES_instance_service(const char* instance, char* service, size_t capacity) {
    std::string s(instance);
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
        if (s.compare(0, 5, "port:") == 0) {
            s = s.substr(5);
            size_t more = s.find(':');
            if (more != std::string::npos)
                s = s.substr(0, more);
        } else {
            s = s.substr(0, colon);
        }
    }
    if (s.size() > 4 && s.compare(s.size() - 4, 4, "/tcp") == 0 && zcPositiveNumber(s.c_str()))
        s.resize(s.size() - 4);
    std::snprintf(service, capacity, "%s", s.c_str());
}

int S_connect_to_tovren(const char* host, const char* instance, int local_allowed,
                        int* out_socket) {
    if (out_socket == nullptr)
        return ZE_INVALID_POINTER;
    *out_socket = -1;
    bool is_default = false;
    std::string inst;
    if (instance != nullptr && instance[0] != '\0') {
        inst = instance;
    } else if (const char* env = ZES_getenv("ZELINSTANCE"); env != nullptr && env[0] != '\0') {
        inst = env;
    } else {
        inst = "ovin_zel";
        is_default = true;
    }
    int attempts = zcAttempts();
    char service[256];
    ZES_instance_service(inst.c_str(), service, sizeof service);
    char this_host[256] = "";
    gethostname(this_host, sizeof this_host - 1);
    std::string target = (host != nullptr && host[0] != '\0') ? host : this_host;

    if (local_allowed && target == this_host) {
        std::string path = std::string("/tmp/s.") + service + ".tovren";
        struct stat st;
        if (stat(path.c_str(), &st) == 0) {
            struct sockaddr_storage addr;
            socklen_t len = 0;
            if (ZES_make_unix_socket_addr(path.c_str(), &addr, &len) == 0) {
                for (int attempt = 1; attempt <= attempts; ++attempt) {
                    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    if (fd < 0)
                        return -1;
                    int rc;
                    do {
                        rc = connect(fd, reinterpret_cast<struct sockaddr*>(&addr), len);
                    } while (rc != 0 && errno == EINTR);
                    if (rc == 0) {
                        *out_socket = fd;
                        return 0;
                    }
                    int e = errno;
                    close(fd);
                    if (e != ECONNREFUSED || attempt == attempts)
                        break;
                    sleep(1);
                }
            }
        }
    }

    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* res = nullptr;
    int gai = getaddrinfo(target.c_str(), service, &hints, &res);
    if ((gai == EAI_SERVICE || gai == EAI_NONAME) && is_default) {
        char port[16];
        std::snprintf(port, sizeof port, "%d", ZE_DEFAULT_PORT);
        gai = getaddrinfo(target.c_str(), port, &hints, &res);
    }
    if (gai != 0) {
        if (gai == EAI_SERVICE)
            return ZE_SVC_NOT_FOUND;
        if (gai == EAI_NONAME || gai == EAI_NODATA || gai == EAI_ADDRFAMILY) {
            // An unknown service is told apart from an unknown host.
            struct addrinfo* probe = nullptr;
            if (getaddrinfo(target.c_str(), nullptr, &hints, &probe) == 0) {
                freeaddrinfo(probe);
                return ZE_SVC_NOT_FOUND;
            }
            return ZE_SERVICE_NOT_FOUND;
        }
        if (gai == EAI_SYSTEM)
            std::perror("getaddrinfo");
        return -1;
    }
    int result = -1;
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next) {
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) {
                result = -1;
                break;
            }
            int rc;
            do {
                rc = connect(fd, a->ai_addr, a->ai_addrlen);
            } while (rc != 0 && errno == EINTR);
            if (rc == 0) {
                freeaddrinfo(res);
                *out_socket = fd;
                return 0;
            }
            int e = errno;
            close(fd);
            if (e == ETIMEDOUT) {
                result = -1;
                continue;
            }
            result = (e == ECONNREFUSED || e == ECONNRESET) ? ZE_ZEL_NOT_RUNNING : -1;
            break;
        }
    }
    freeaddrinfo(res);
    return result;
}

int ZES_connect_to_tovren(const WCHAR* host, const WCHAR* instance, int* out_socket) {
    char h[256] = "", i[1024] = "";
    if (host != nullptr) {
        if (ZES_wstrlen(host) >= sizeof h)
            return ZE_INVALID_PARAM_VALUE;
        ZES_ACharsFromWChars(h, host, -1);
    }
    if (instance != nullptr) {
        if (ZES_wstrlen(instance) >= sizeof i)
            return ZE_INVALID_PARAM_VALUE;
        ZES_ACharsFromWChars(i, instance, -1);
    }
    return S_connect_to_tovren(h, i, 1, out_socket);
}

int ZES_tovren_command(int socket, const char* schema, LONG command) {
    ZES_REQ4IO req = {};
    req.flavour = -1;
    req.phase = 1;
    std::snprintf(req.user, sizeof req.user, "%s", schema != nullptr ? schema : "");
    req.release = command == 606 ? 83001 : ZE_CLIENT_RELEASE;
    int rc = ZES_send_xdr_request(socket, &req);
    if (rc != 0)
        return rc;
    // The command code follows the request on its own, outside any frame.
    char body[4];
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_ENCODE);
    int32_t c = command;
    xdr_int32_t(&x, &c);
    xdr_destroy(&x);
    return CH_writen(socket, body, 4) == 4 ? 0 : ZE_NET_FAILURE;
}

int ZES_get_admin_command(int socket, LONG* command) {
    if (command == nullptr)
        return ZE_INVALID_POINTER;
    char body[4];
    if (CH_readn(socket, body, 4) != 4)
        return ZE_NET_FAILURE;
    XDR x;
    xdrmem_create(&x, body, sizeof body, XDR_DECODE);
    int32_t c = 0;
    xdr_int32_t(&x, &c);
    xdr_destroy(&x);
    *command = c;
    return 0;
}

int ZES_ping_tovren(const char* host, const char* instance) {
    int fd = -1;
    int rc = S_connect_to_tovren(host, instance, 1, &fd);
    if (rc != 0)
        return rc;
    rc = ZES_tovren_command(fd, "zel", 0);
    close(fd);
    return rc;
}

int ZES_start_tovrenA(const char* home, const char* password, const char* service) {
    std::string h;
    if (home != nullptr && home[0] != '\0') {
        h = home;
    } else if (const char* env = ZES_getenv("ZELHOME"); env != nullptr) {
        h = env;
    } else {
        return ZE_NO_ZELHOME;
    }
    struct stat st;
    if (stat(h.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ZE_INVALID_PATH;
    if (st.st_uid != getuid())
        return ZE_LOGIN_NOT_ALLOWED;
    std::string program = h + (h.back() == '/' ? "" : "/") + "bin/pelmox";
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ZE_NO_PELMOX;
    std::string pw = password != nullptr ? password : "";
    std::string scrambled(pw.size() + 9, '\0');
    int n = ZES_string_repack(pw.c_str(), 92011, &scrambled[0], scrambled.size());
    if (n < 0)
        return n;
    std::string svc;
    if (service != nullptr && service[0] != '\0') {
        svc = service;
        if (zcPositiveNumber(service)) {
            struct servent* se =
                getservbyport(htons(static_cast<uint16_t>(std::atoi(service))), "tcp");
            if (se != nullptr)
                svc = se->s_name;
        }
    } else {
        char first[256];
        svc = Etc_service_get(h.c_str(), first, sizeof first) == 0 ? first : "ovin_zel";
    }
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("popen");
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(h.c_str()),
                    const_cast<char*>(svc.c_str()), nullptr};
    pid_t pid = -1;
    int spawn = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawn != 0) {
        close(fds[1]);
        errno = spawn;
        std::perror("popen");
        return -1;
    }
    int rc = 0;
    int32_t length = n;
    if (CH_writen(fds[1], &length, 4) != 4) {
        std::perror("fwrite");
        std::fprintf(stderr, "Unable to send data length to tovren.\n");
        rc = -1;
    } else if (CH_writen(fds[1], scrambled.data(), static_cast<size_t>(n)) != n) {
        std::perror("fwrite");
        std::fprintf(stderr, "Unable to send data to tovren.\n");
        rc = -1;
    }
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (rc == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        rc = -1;
    return rc;
}

int ZES_start_tovren(const WCHAR* home, const WCHAR* password, const WCHAR* service) {
    char h[4 * ZE_CONFIG_PATH_LEN] = "", s[1024] = "", p[97] = "";
    int n = 0;
    if (home != nullptr && ZES_wstrlen(home) < ZE_CONFIG_PATH_LEN &&
        ZES_fromWChars(h, home, nullptr, sizeof h, &n) != 0)
        return ZE_CODEPAGE_CONVERSION;
    if (service != nullptr && ZES_wstrlen(service) < 256 &&
        ZES_fromWChars(s, service, nullptr, sizeof s, &n) != 0)
        return ZE_CODEPAGE_CONVERSION;
    if (password != nullptr) {
        int rc = ZES_wstrtoUTF8(p, sizeof p, password, -1, &n);
        if (rc != 0)
            return rc;
    }
    return ZES_start_tovrenA(home != nullptr ? h : nullptr, p, service != nullptr ? s : nullptr);
}

int ZES_TCP_listen(const char* service, ZES_LISTEN_SOCKET** sockets, int* count) {
    if (sockets == nullptr || count == nullptr)
        return ZE_INVALID_POINTER;
    *sockets = nullptr;
    *count = 0;
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    struct addrinfo* res = nullptr;
    int gai = getaddrinfo(nullptr, service, &hints, &res);
    if (gai != 0) {
        if (gai == EAI_SYSTEM) {
            std::perror("getaddrinfo");
            return -1;
        }
        return ZE_SVC_NOT_FOUND;
    }
    int n = 0;
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next)
        ++n;
    ZES_LISTEN_SOCKET* list =
        static_cast<ZES_LISTEN_SOCKET*>(ZES_calloc(static_cast<size_t>(n) + 1, sizeof *list));
    if (list == nullptr) {
        freeaddrinfo(res);
        return ZE_OUT_OF_SVMEM;
    }
    int made = 0;
    int last = -1;
    for (struct addrinfo* a = res; a != nullptr; a = a->ai_next) {
        int fd;
        do {
            fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            last = ZE_NET_FAILURE;
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (a->ai_family == AF_INET6)
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        int rc;
        do {
            rc = bind(fd, a->ai_addr, a->ai_addrlen);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0 || listen(fd, 24) != 0) {
            close(fd);
            last = ZE_NET_FAILURE;
            continue;
        }
        list[made].fd = fd;
        list[made].address_length = a->ai_addrlen;
        ++made;
    }
    freeaddrinfo(res);
    if (made == 0) {
        ZES_free(list);
        return last;
    }
    list[made].fd = -1;
    *sockets = list;
    *count = made;
    return 0;
}

void ZES_free_socket_list(ZES_LISTEN_SOCKET* sockets) {
    ZES_free(sockets);
}

struct ZES_XDRREC {
    int fd;
    XDR xdr;
};

namespace {

int zcXdrRecRead(void* handle, void* buf, int n) {
    ZES_XDRREC* s = static_cast<ZES_XDRREC*>(handle);
    for (;;) {
        ssize_t r = read(s->fd, buf, static_cast<size_t>(n));
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 ? static_cast<int>(r) : -1;
    }
}

int zcXdrRecWrite(void* handle, void* buf, int n) {
    ZES_XDRREC* s = static_cast<ZES_XDRREC*>(handle);
    long w = CH_writen(s->fd, buf, static_cast<size_t>(n));
    return w == n ? n : -1;
}

} // namespace

ZES_XDRREC* ZES_xdrrec_open(int socket, unsigned send_size, unsigned receive_size) {
    ZES_XDRREC* s = static_cast<ZES_XDRREC*>(ZES_calloc(1, sizeof(ZES_XDRREC)));
    if (s == nullptr)
        return nullptr;
    s->fd = socket;
    xdrrec_create(&s->xdr, send_size, receive_size, reinterpret_cast<char*>(s), zcXdrRecRead,
                  zcXdrRecWrite);
    return s;
}

void ZES_xdrrec_close(ZES_XDRREC* s) {
    if (s == nullptr)
        return;
    xdr_destroy(&s->xdr);
    ZES_free(s);
}

int ZES_xdrrec_write_astring(ZES_XDRREC* s, const char* text) {
    if (s == nullptr || text == nullptr)
        return -1;
    s->xdr.x_op = XDR_ENCODE;
    char* p = const_cast<char*>(text);
    if (!xdr_string(&s->xdr, &p, ZE_LISTENER_BODY_ROOM))
        return -1;
    return xdrrec_endofrecord(&s->xdr, 1) ? 0 : -1;
}

int ZES_xdrrec_write_long(ZES_XDRREC* s, LONG value) {
    if (s == nullptr)
        return -1;
    s->xdr.x_op = XDR_ENCODE;
    int32_t v = value;
    if (!xdr_int32_t(&s->xdr, &v))
        return -1;
    return xdrrec_endofrecord(&s->xdr, 1) ? 0 : -1;
}

int ZES_xdrrec_read_astring(ZES_XDRREC* s, char* text, size_t capacity) {
    if (s == nullptr || text == nullptr || capacity == 0)
        return -1;
    s->xdr.x_op = XDR_DECODE;
    if (!xdrrec_skiprecord(&s->xdr))
        return -1;
    char* p = text;
    const size_t most = ZE_LISTENER_BODY_ROOM;
    u_int room = static_cast<u_int>(capacity - 1 < most ? capacity - 1 : most);
    if (!xdr_string(&s->xdr, &p, room)) {
        text[0] = '\0';
        return -1;
    }
    return 0;
}

int ZES_xdrrec_read_long(ZES_XDRREC* s, LONG* value) {
    if (s == nullptr || value == nullptr)
        return -1;
    s->xdr.x_op = XDR_DECODE;
    if (!xdrrec_skiprecord(&s->xdr))
        return -1;
    int32_t v = 0;
    if (!xdr_int32_t(&s->xdr, &v))
        return -1;
    *value = v;
    return 0;
}

int ZES_start_remote_tovren(const char* host, const char* instance, const char* password) {
    std::string inst;
    if (instance != nullptr && instance[0] != '\0')
        inst = instance;
    else if (const char* env = ZES_getenv("ZELINSTANCE"); env != nullptr && env[0] != '\0')
        inst = env;
    else
        inst = "ovin_zel";
    char service[256];
    ZES_instance_service(inst.c_str(), service, sizeof service);
    char this_host[256] = "";
    gethostname(this_host, sizeof this_host - 1);
    std::string target = (host != nullptr && host[0] != '\0') ? host : this_host;

    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    struct addrinfo* res = nullptr;
    int gai = getaddrinfo(target.c_str(), service, &hints, &res);
    if (gai != 0) {
        if (gai == EAI_SERVICE)
            return ZE_SVC_NOT_FOUND;
        if (gai == EAI_NONAME || gai == EAI_NODATA || gai == EAI_ADDRFAMILY)
            return ZE_SERVICE_NOT_FOUND;
        if (gai == EAI_SYSTEM)
            std::perror("getaddrinfo");
        return -1;
    }
    int udp = -1;
    for (struct addrinfo* a = res; a != nullptr && udp < 0; a = a->ai_next) {
        int fd;
        do {
            fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0)
            continue;
        int rc;
        do {
            rc = connect(fd, a->ai_addr, a->ai_addrlen);
        } while (rc != 0 && errno == EINTR);
        if (rc == 0)
            udp = fd;
        else
            close(fd);
    }
    freeaddrinfo(res);
    if (udp < 0)
        return ZE_NET_FAILURE;

    int listener = -1;
    int round = 1;
    int result = ZE_ZEL_NOT_RUNNING;
    while (round <= 8) {
        int rc = S_connect_to_tovren(target.c_str(), inst.c_str(), 0, &listener);
        if (rc == 0)
            break;
        if (rc == -1) {
            close(udp);
            return -1;
        }
        static const char kGo[4] = {'G', 'o', '!', '\0'};
        if (send(udp, kGo, sizeof kGo, 0) < 0) {
            int e = errno;
            if (e == EINTR)
                continue;
            close(udp);
            if (e == ENETUNREACH || e == EHOSTUNREACH || e == ECONNREFUSED || e == ECONNRESET ||
                e == EADDRNOTAVAIL)
                return ZE_ZEL_NOT_RUNNING;
            std::perror("SEND");
            return ZE_NET_FAILURE;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(udp, &set);
        struct timeval tv = {round, 0};
        int s = select(udp + 1, &set, nullptr, nullptr, &tv);
        if (s < 0) {
            if (errno == EINTR)
                continue;
            std::perror("SELECT");
            close(udp);
            return ZE_NET_FAILURE;
        }
        if (s > 0) {
            char reply[64];
            if (recv(udp, reply, sizeof reply, 0) < 0) {
                int e = errno;
                if (e != EINTR && e != ECONNREFUSED && e != ECONNRESET && e != EHOSTUNREACH &&
                    e != ENETUNREACH) {
                    std::perror("RECV");
                    close(udp);
                    return ZE_NET_FAILURE;
                }
                if (e != EINTR) {
                    close(udp);
                    return ZE_ZEL_NOT_RUNNING;
                }
                continue;
            }
        }
        ++round;
    }
    close(udp);
    if (listener < 0)
        return result;

    ZES_XDRREC* x = ZES_xdrrec_open(listener, 256, 256);
    if (x == nullptr) {
        close(listener);
        return ZE_OUT_OF_CLMEM;
    }
    auto finish = [&](int code) {
        ZES_xdrrec_close(x);
        close(listener);
        return code;
    };
    int rc = ZES_tovren_command(listener, "zel", ZE_ADMIN_REMOTE_START);
    if (rc != 0)
        return finish(rc == ZE_OUT_OF_SVMEM ? ZE_OUT_OF_CLMEM : ZE_NET_FAILURE);
    std::string pw = password != nullptr ? password : "";
    std::string scrambled(pw.size() + 9, '\0');
    int n = ZES_string_repack(pw.c_str(), 83001, &scrambled[0], scrambled.size());
    std::fill(pw.begin(), pw.end(), '\0');
    if (n < 0)
        return finish(ZE_OUT_OF_CLMEM);
    rc = ZES_xdrrec_write_astring(x, scrambled.c_str());
    std::fill(scrambled.begin(), scrambled.end(), '\0');
    if (rc != 0)
        return finish(ZE_IOMGR_NOT_AVAILABLE);
    LONG answer = 0;
    if (ZES_xdrrec_read_long(x, &answer) == 0)
        return finish(answer);
    // No answer: a ping tells a lost listener from one that does not know
    // the command.
    finish(0);
    return ZES_ping_tovren(target.c_str(), inst.c_str()) != 0 ? ZE_NET_FAILURE
                                                              : ZE_IOMGR_NOT_AVAILABLE;
}
