// Host, service, user and group lookups, local time and the administrator
// defaults.
#include <arpa/inet.h>
#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelsys.h"
#include "zelwstr.h"

namespace {

// Storage behind the results of both host lookups. The hostent's pointers lead into buffer, so a
// result is good only until the same thread makes its next lookup by name or by address, and it
// mustn't be freed or handed to a thread that may outlive this one.
struct ZesHostSlot {
    struct hostent entry;
    std::vector<char> buffer = std::vector<char>(8192);
};
thread_local ZesHostSlot t_zesHost;

// setgrent, getgrent_r and endgrent share one read position for the whole process, so a scan must
// finish before another starts.
std::mutex g_zesGroupMutex;

// Accepts decimal text from 1 to 65535 with nothing before or after it. "80" passes; "0", "+80", "
// 80", "80a" and "65536" fail, and *value is then left alone.
bool zesPositiveNumber(const char* s, long* value) {
    if (s == nullptr || !std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    long n = std::strtol(s, &end, 10);
    if (errno != 0 || *end != '\0' || n <= 0 || n > 65535)
        return false;
    *value = n;
    return true;
}

// An entry made of a name, a port and a protocol inside the caller's buffer.
struct servent* zesMakeServent(const char* name, long port, const char* protocol,
                               struct servent* entry, char* buffer, size_t size) {
    size_t nlen = std::strlen(name) + 1, plen = std::strlen(protocol) + 1;
    // Room for a one-element alias table holding just its null end mark, followed by the two
    // strings. For "5000" and "tcp" with 8-byte pointers that is 8 + 5 + 4 = 17 bytes, and the
    // check asks for 25 to leave space for alignment.
    size_t need = sizeof(char*) + nlen + plen;
    if (buffer == nullptr || size < need + alignof(char*))
        return nullptr;
    // Moves the table up to a pointer boundary. An address with remainder 3 by 8 gets a pad of 5,
    // and one already aligned gets 0 because of the outer remainder.
    size_t pad =
        (alignof(char*) - reinterpret_cast<uintptr_t>(buffer) % alignof(char*)) % alignof(char*);
    char** aliases = reinterpret_cast<char**>(buffer + pad);
    aliases[0] = nullptr;
    char* text = buffer + pad + sizeof(char*);
    std::memcpy(text, name, nlen);
    std::memcpy(text + nlen, protocol, plen);
    entry->s_name = text;
    entry->s_aliases = aliases;
    // s_port holds the port in network byte order, as the system's own entries do.
    entry->s_port = static_cast<int>(htons(static_cast<uint16_t>(port)));
    entry->s_proto = text + nlen;
    return entry;
}

// Widens byte by byte with no code page conversion, so a byte above 127 becomes the unit of the
// same value. The capacity counts units including the terminator, and nothing is written when the
// text doesn't fit.
int zesCopyWide(WCHAR* out, size_t capacity, const char* text) {
    size_t n = std::strlen(text);
    if (out == nullptr || capacity == 0)
        return ZE_INVALID_POINTER;
    if (n >= capacity)
        return ZE_STRING_TOO_SMALL;
    for (size_t i = 0; i <= n; ++i)
        out[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    return 0;
}

} // namespace

struct hostent* ZES_GetHostByName(const char* name) {
    if (name == nullptr)
        return nullptr;
    ZesHostSlot& slot = t_zesHost;
    for (;;) {
        struct hostent* result = nullptr;
        int err = 0;
        int rc = gethostbyname_r(name, &slot.entry, slot.buffer.data(), slot.buffer.size(), &result,
                                 &err);
        // ERANGE means the buffer was too small. It doubles from 8192 bytes up to 1 MiB, and
        // because the slot stays with the thread, later lookups start at the size already reached.
        // Resizing may move the buffer, so the next pass fetches its address and size again.
        if (rc == ERANGE && slot.buffer.size() < (1u << 20)) {
            slot.buffer.resize(slot.buffer.size() * 2);
            continue;
        }
        // A lookup can return 0 and still find nothing; result is then null, which is also what
        // the caller gets for an error.
        return rc == 0 ? result : nullptr;
    }
}

struct hostent* ZES_GetHostByAddr(const struct in_addr* address) {
    if (address == nullptr)
        return nullptr;
    ZesHostSlot& slot = t_zesHost;
    for (;;) {
        struct hostent* result = nullptr;
        int err = 0;
        int rc = gethostbyaddr_r(address, sizeof *address, AF_INET, &slot.entry, slot.buffer.data(),
                                 slot.buffer.size(), &result, &err);
        if (rc == ERANGE && slot.buffer.size() < (1u << 20)) {
            slot.buffer.resize(slot.buffer.size() * 2);
            continue;
        }
        return rc == 0 ? result : nullptr;
    }
}

// Tries the services database by name, then by number, and finally builds an entry itself, so a
// valid port number works even when no service is registered for it. The entry points into the
// caller's buffer, which must live as long as the entry is used.
struct servent* ZES_GetServByName(const char* name, const char* protocol, struct servent* entry,
                                  char* buffer, size_t size) {
    if (name == nullptr || entry == nullptr || buffer == nullptr)
        return nullptr;
    const char* proto = protocol != nullptr ? protocol : "tcp";
    long port = 0;
    // The "port:" prefix skips the database altogether: "port:5000" gives an entry named "5000"
    // with that port, even if the database has a service there.
    if (strncasecmp(name, "port:", 5) == 0) {
        if (!zesPositiveNumber(name + 5, &port))
            return nullptr;
        return zesMakeServent(name + 5, port, proto, entry, buffer, size);
    }
    struct servent* result = nullptr;
    if (getservbyname_r(name, proto, entry, buffer, size, &result) == 0 && result != nullptr)
        return result;
    if (!zesPositiveNumber(name, &port))
        return nullptr;
    if (getservbyport_r(static_cast<int>(htons(static_cast<uint16_t>(port))), proto, entry, buffer,
                        size, &result) == 0 &&
        result != nullptr)
        return result;
    return zesMakeServent(name, port, proto, entry, buffer, size);
}

struct servent* ZES_GetServByPort(const char* port, const char* protocol, struct servent* entry,
                                  char* buffer, size_t size) {
    // Unlike ZES_GetServByName, a port without a registered service yields null; no entry is made
    // up.
    long n = 0;
    if (entry == nullptr || buffer == nullptr || !zesPositiveNumber(port, &n))
        return nullptr;
    struct servent* result = nullptr;
    if (getservbyport_r(static_cast<int>(htons(static_cast<uint16_t>(n))),
                        protocol != nullptr ? protocol : "tcp", entry, buffer, size, &result) == 0)
        return result;
    return nullptr;
}

int ZES_GetUserName(char* name, size_t capacity) {
    if (name == nullptr || capacity == 0)
        return ZE_INVALID_POINTER;
    struct passwd pw, *result = nullptr;
    std::vector<char> buf(16384);
    // Looks up the effective user, which differs from the real one in a set-user-ID program.
    if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr)
        return ZE_LOGIN_NOT_ALLOWED;
    if (std::strlen(pw.pw_name) >= capacity)
        return ZE_STRING_TOO_SMALL;
    std::strcpy(name, pw.pw_name);
    return 0;
}

int ZES_GetUserUIDnGID(const char* name, uid_t* uid, gid_t* gid) {
    if (name == nullptr || uid == nullptr || gid == nullptr)
        return ZE_INVALID_POINTER;
    struct passwd pw, *result = nullptr;
    std::vector<char> buf(16384);
    if (getpwnam_r(name, &pw, buf.data(), buf.size(), &result) != 0 || result == nullptr)
        return ZE_LOGIN_NOT_ALLOWED;
    *uid = pw.pw_uid;
    *gid = pw.pw_gid;
    return 0;
}

// True when the real user owns the file or directory at path. A null path or a failed stat counts
// as no, so 0 doesn't tell a missing path from a foreign owner.
int ZES_AreWeZELAdmin(const char* path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) != 0)
        return 0;
    return st.st_uid == getuid() ? 1 : 0;
}

// Releases what ZES_GetUserGroups hands out: each string is its own allocation, and so is the
// table.
void ZES_FreeGroups(int count, char** list) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        ZES_free(list[i]);
    ZES_free(list);
}

int ZES_GetUserGroups(const char* user, int* count, char*** list) {
    if (user == nullptr || count == nullptr || list == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *list = nullptr;
    // The lower-case form is used for the account lookup and for the member comparison, so a
    // member listed with capitals in the group database doesn't match.
    std::string name(user);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct passwd pw, *pwr = nullptr;
    std::vector<char> buf(16384);
    if (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &pwr) != 0 || pwr == nullptr)
        return ZE_LOGIN_NOT_ALLOWED;
    std::vector<std::string> names;
    {
        // The primary group comes from the account entry, and its member list often leaves the
        // user out, so it is looked up by id and placed first.
        struct group gr, *grr = nullptr;
        std::vector<char> gbuf(65536);
        if (getgrgid_r(pw.pw_gid, &gr, gbuf.data(), gbuf.size(), &grr) != 0 || grr == nullptr) {
            std::fprintf(stderr, "**Error getting primary /etc/group entry for %s.\n",
                         name.c_str());
            return -365;
        }
        names.push_back(gr.gr_name);
    }
    {
        std::lock_guard<std::mutex> lock(g_zesGroupMutex);
        setgrent();
        struct group gr, *grr = nullptr;
        std::vector<char> gbuf(65536);
        while (getgrent_r(&gr, gbuf.data(), gbuf.size(), &grr) == 0 && grr != nullptr) {
            // Adds each group that lists the user as a member. The primary group isn't filtered
            // out, so it appears twice if it also names the user.
            for (char** m = gr.gr_mem; m != nullptr && *m != nullptr; ++m)
                if (name == *m) {
                    names.push_back(gr.gr_name);
                    break;
                }
        }
        endgrent();
    }
    char** out = static_cast<char**>(ZES_calloc(names.size(), sizeof(char*)));
    if (out == nullptr)
        return ZE_OUT_OF_CLMEM;
    for (size_t i = 0; i < names.size(); ++i) {
        out[i] = static_cast<char*>(ZES_calloc(1, ZES_GROUP_NAME_LEN + 1));
        if (out[i] == nullptr) {
            // Only the first i strings exist at this point, so i is the count to free. The
            // caller's *count and *list still hold 0 and null.
            ZES_FreeGroups(static_cast<int>(i), out);
            return ZE_OUT_OF_CLMEM;
        }
        // Names longer than ZES_GROUP_NAME_LEN are cut to that length.
        std::snprintf(out[i], ZES_GROUP_NAME_LEN + 1, "%s", names[i].c_str());
    }
    *count = static_cast<int>(names.size());
    *list = out;
    return 0;
}

struct tm* ZES_localtime(time_t seconds, struct tm* out) {
    if (out == nullptr)
        return nullptr;
    return localtime_r(&seconds, out);
}

int ZES_GetServOS_info(char* a, size_t a_size, char* b, size_t b_size) {
    if (a != nullptr && a_size > 0)
        std::snprintf(a, a_size, "%s", "To be implemented.");
    if (b != nullptr && b_size > 0)
        std::snprintf(b, b_size, "%s", "To be implemented.");
    return 0;
}

int ZES_GetAdmnDatabase(_ZE_ClientRecord*, int enabled, const char* dbms, WCHAR* database,
                        size_t capacity) {
    if (!enabled || dbms == nullptr || dbms[0] == '\0')
        return -1;
    const char* name = "zel";
    // SQLSERVER always gets "zel". For the others ZEL_DATABASE replaces it whenever the variable
    // is set, even to an empty value.
    if (strcasecmp(dbms, "SQLSERVER") != 0) {
        const char* env = ZES_getenv("ZEL_DATABASE");
        if (env != nullptr)
            name = env;
    }
    return zesCopyWide(database, capacity, name);
}

int ZES_GetAdmnUser(_ZE_ClientRecord*, int enabled, int enabled2, WCHAR* user, size_t capacity) {
    if (!enabled || !enabled2)
        return -1;
    return zesCopyWide(user, capacity, "zel");
}

// source is input as well as output: the caller must pass a terminated string, possibly empty. For
// POSTGRESQL with enabled set, PGHOST replaces what was there; otherwise the caller's text stands.
// Success means that source is not empty at the end.
int ZES_GetAdmnDatasource(_ZE_ClientRecord*, int enabled, const char* dbms, WCHAR* source,
                          size_t capacity) {
    if (source == nullptr || capacity == 0)
        return -1;
    if (enabled && dbms != nullptr && strcasecmp(dbms, "POSTGRESQL") == 0) {
        const char* host = ZES_getenv("PGHOST");
        if (host != nullptr && zesCopyWide(source, capacity, host) != 0)
            return -1;
    }
    return source[0] != 0 ? 0 : -1;
}
