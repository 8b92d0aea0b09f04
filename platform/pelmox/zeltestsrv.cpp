// A stand-in per-connection server: reads its start-up values from its
// parent, sets up the connection socket, answers the parent, speaks the
// channel's opening exchange (release record, largest blob size, stream pool
// size unless the client speaks the 3.0 protocol) and answers the
// connection-level commands of the client core with fixed test values, until
// Shutdown.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "zelchanl.h"
#include "zelclnt.h"
#include "zelwstr.h"

namespace {

int srvListen(int type, LONG* port) {
    int fd = -1;
    if (type == 2) {
        char path[64];
        std::snprintf(path, sizeof path, "/tmp/s.%u.comm", static_cast<unsigned>(getpid()));
        unlink(path);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un un = {};
        un.sun_family = AF_UNIX;
        std::snprintf(un.sun_path, sizeof un.sun_path, "%s", path);
        mode_t old = umask(0111);
        int rc = fd < 0 ? -1 : bind(fd, reinterpret_cast<struct sockaddr*>(&un), sizeof un);
        umask(old);
        if (rc != 0)
            return -1;
        *port = 0;
    } else {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in in = {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in) != 0)
            return -1;
        socklen_t len = sizeof in;
        getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len);
        *port = ntohs(in.sin_port);
    }
    if (listen(fd, 2) != 0)
        return -1;
    return fd;
}

// Answers the commands the client core sends, with fixed test values.
int serve(ZES_CHANNEL* ch) {
    WCHAR text[4096];
    WCHAR* dynamic = nullptr;
    for (;;) {
        LONG op = 0, value = 0;
        if (CH_read_long(ch, &op) != 0)
            return -1;
        bool ok = true;
        switch (op) {
        case 23: // Shutdown
            return 0;
        case 218: // the client's release
            ok = CH_read_long(ch, &value) == 0;
            break;
        case 0: // GetConnectionError: the server's own last error
            ok = CH_write_long(ch, -51) == 0 && CH_write_long(ch, 942) == 0 &&
                 CH_write_string(ch, u"ORA-00942: from the server") == 0 &&
                 CH_write_string(ch, u"second text") == 0;
            break;
        case 1: // GetConnectionErrorString
            ok = CH_read_long(ch, &value) == 0;
            if (ok && value == -22)
                ok = CH_write_long(ch, 0) == 0 && CH_write_astring(ch, "Zeile nicht gefunden") == 0;
            else if (ok)
                ok = CH_write_long(ch, -1011) == 0;
            break;
        case 2: // GetstreamError: nothing newer
            ok = CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 43: // GetServerTime
            ok = CH_write_long(ch, static_cast<LONG>(std::time(nullptr))) == 0;
            break;
        case 280: // GetDatabaseTime
            ok = CH_write_long(ch, 0) == 0 && CH_write_int64(ch, 1000000000) == 0;
            break;
        case 125: // GetDbmsInfo
            ok =
                CH_write_long(ch, 0) == 0 && CH_write_long(ch, 1) == 0 && CH_write_long(ch, 7) == 0;
            break;
        case 167: // GetDbmsFunction
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 3) == 0 &&
                 CH_write_string(ch, u"UPPER") == 0 && CH_write_string(ch, u"NONE") == 0 &&
                 CH_write_string(ch, u"LOWER") == 0;
            break;
        case 203: // GetDbmsResKeyword
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 2) == 0 &&
                 CH_write_string(ch, u"SELECT") == 0 && CH_write_string(ch, u"TABLE") == 0;
            break;
        case 212: // GetDbUserName
            ok = CH_write_string(ch, u"DBUSER") == 0;
            break;
        case 213: // GetZeldbaName
            ok = CH_write_string(ch, u"scott") == 0;
            break;
        case 194: { // ApplicationIdsSet
            LONG count = 0;
            ok = CH_read_long(ch, &count) == 0 && count >= 0 && count < 1000;
            for (LONG i = 0; ok && i < count; ++i)
                ok = CH_read_long(ch, &value) == 0;
            ok = ok && CH_write_long(ch, 0) == 0;
            break;
        }
        case 276: // SetConnectionProperty: no answer
            ok = CH_read_dynamic_string(ch, &dynamic) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            ok = ok && CH_read_dynamic_string(ch, &dynamic) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            break;
        case 215: // DBTuneImport: the failing entry
            ok = CH_read_string(ch, text, 4096) == 0 && CH_write_long(ch, -429) == 0 &&
                 CH_write_string(ch, u"DEFAULTS") == 0 && CH_write_string(ch, u"B_STORAGE") == 0 &&
                 CH_write_string(ch, u"PCTFREE x") == 0;
            break;
        case 216: // DBTuneExport
        case 29:  // DatabaseUse
            ok = CH_read_string(ch, text, 4096) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 283: // UpdateTableStats
            ok = CH_read_dynamic_string(ch, &dynamic) == 0 && CH_write_long(ch, 0) == 0;
            std::free(dynamic);
            dynamic = nullptr;
            break;
        case 287: // IsConnectionAdmin
            ok = CH_write_long(ch, 1) == 0;
            break;
        case 28: // DatabaseList
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 3) == 0 &&
                 CH_write_dynamic_string(ch, u"userdb") == 0 &&
                 CH_write_dynamic_string(ch, u"model") == 0 &&
                 CH_write_dynamic_string(ch, u"zeladmin") == 0;
            break;
        case 248: // GetAutoCommit
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 500) == 0;
            break;
        case 37: // SetAutoCommit
            ok = CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 180: // DbmsQualifyRules: database ":" and owner "."
            ok = CH_write_long(ch, 0) == 0 && CH_write_long(ch, 0) == 0 &&
                 CH_write_string(ch, u":.") == 0;
            break;
        case 207: // ConvertBinaryLayer
            ok = CH_read_string(ch, text, 4096) == 0 && CH_read_string(ch, text, 4096) == 0 &&
                 CH_read_long(ch, &value) == 0 && CH_write_long(ch, 0) == 0;
            break;
        case 208: // ConvertBinaryTable
            ok = CH_read_string(ch, text, 4096) == 0 && CH_read_long(ch, &value) == 0 &&
                 CH_write_long(ch, 0) == 0;
            break;
        case 20:
        case 21:
        case 22:
        case 252:
        case 253:
        case 259:
            ok = CH_write_long(ch, 0) == 0;
            break;
        default:
            if (op > 288)
                return -1;
            ok = CH_write_long(ch, -88) == 0;
            break;
        }
        if (!ok || CH_flush(ch) != 0)
            return -1;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 9)
        return 2;
    int to_parent = open(argv[7], O_WRONLY);
    int from_parent = open(argv[8], O_RDONLY);
    if (to_parent < 0 || from_parent < 0)
        return 2;
    char text[4096];
    LONG type = 0, chan = 0, client_pid = 0, inherited = 0, reserved = 0, when = 0;
    WCHAR wide[512];
    if (LO_read_string(from_parent, text, sizeof text) || LO_read_long(from_parent, &type) ||
        LO_read_long(from_parent, &chan) || LO_read_string(from_parent, text, sizeof text) ||
        LO_read_long(from_parent, &client_pid) || LO_read_long(from_parent, &inherited) ||
        LO_read_nstring(from_parent, wide, 512) || LO_read_long(from_parent, &reserved) ||
        LO_read_long(from_parent, &when) || LO_read_string(from_parent, text, sizeof text) ||
        LO_read_string(from_parent, text, sizeof text) || LO_read_nstring(from_parent, wide, 512)) {
        std::fprintf(stderr, "ERROR READING PARAM\n");
        return 2;
    }
    LONG port = 0;
    int lfd = srvListen(type, &port);
    if (lfd < 0) {
        LO_write_long(to_parent, -10);
        return 2;
    }
    WCHAR user[64];
    ZES_WCharsFromAChars(user, argv[4], -1);
    if (LO_write_long(to_parent, 0) || LO_write_long(to_parent, port) ||
        LO_write_long(to_parent, 0) || LO_write_long(to_parent, getpid()) ||
        LO_write_nstring(to_parent, user))
        return 2;
    close(to_parent);
    close(from_parent);
    fd_set set;
    FD_ZERO(&set);
    FD_SET(lfd, &set);
    struct timeval tv = {10, 0};
    if (select(lfd + 1, &set, nullptr, nullptr, &tv) <= 0)
        return 11;
    int fd = accept(lfd, nullptr, nullptr);
    close(lfd);
    if (fd < 0)
        return 2;
    ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &fd, nullptr);
    // The database field of the request ("<database>;<charset>;...") picks
    // the kind of server this one poses as.
    std::string database = argv[3];
    ZE_RELEASEW rel = {};
    rel.major = 9;
    rel.minor = 2;
    rel.bug = 0;
    const char* desc = "9.2 test server";
    rel.release = 92011;
    if (database.compare(0, 6, "oracle") == 0)
        desc = "ORACLE 9.2 test server";
    else if (database.compare(0, 9, "sqlserver") == 0)
        desc = "SQL Server 9.2 test server";
    else if (database.compare(0, 3, "old") == 0)
        rel.release = 80000;
    ZES_WCharsFromAChars(rel.desc, desc, -1);
    // A client of the 3.0 protocol (its release in value 8) gets the release
    // record of that protocol (80 bytes: three longs, a 64-byte description,
    // the release number) and no pool size.
    bool three_oh = reserved == ZE_CLIENT_RELEASE_30;
    int rc = 0;
    if (three_oh) {
        unsigned char r30[80] = {};
        const LONG head[3] = {rel.major, rel.minor, rel.bug};
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b)
                r30[4 * i + b] =
                    static_cast<unsigned char>(static_cast<uint32_t>(head[i]) >> (8 * b));
        std::snprintf(reinterpret_cast<char*>(r30 + 12), 64, "%s", desc);
        for (int b = 0; b < 4; ++b)
            r30[76 + b] = static_cast<unsigned char>(static_cast<uint32_t>(rel.release) >> (8 * b));
        rc = CH_write_block(ch, r30, sizeof r30);
    } else {
        rc = CH_write_release_83(ch, &rel);
    }
    if (rc || CH_write_long(ch, 1000000) || (!three_oh && CH_write_long(ch, 6)) || CH_flush(ch))
        return 2;
    if (serve(ch) != 0)
        return 2;
    CH_destroy(ch);
    close(fd);
    return 0;
}
