// zelinfo: connects to an engine instance as a client does and prints what
// the server says of itself and of the instance.
//
//   zelinfo [-u user] [-d database] <server> <instance>
//
// <server> is the machine of the listener (this machine's name for its local
// socket, localhost for loopback TCP), <instance> the listener's service
// ("port:5151" or "5151"); the user defaults to zel, the password is
// ZELPASSWORD's (never an argument). Exit status 0 when connected, else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zelconninfo.h"
#include "zelcreate.h"
#include "zelerror.h"

int main(int argc, char** argv) {
    const char* user = "zel";
    // The instance's database: none for an Oracle instance, the data source
    // of a DB2 one.
    const char* database = nullptr;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        if (std::strcmp(argv[arg], "-u") == 0)
            user = argv[arg + 1];
        else if (std::strcmp(argv[arg], "-d") == 0)
            database = argv[arg + 1];
        else
            break;
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: zelinfo [-u user] [-d database] <server> <instance>\n"
                             "       (the password in ZELPASSWORD)\n");
        return 2;
    }
    ZE_ERROR err;
    std::memset(&err, 0, sizeof err);
    ZE_CONNECTION c = nullptr;
    // A null password: the client library takes ZELPASSWORD.
    int rc = ZE_connection_create(argv[arg], argv[arg + 1], database, user, nullptr, &err, &c);
    if (rc != 0) {
        char text[512] = "";
        ZE_error_get_string(rc, text);
        std::fprintf(stderr, "zelinfo: cannot connect (%d %s; database %d %s)\n", rc, text,
                     static_cast<int>(err.ext_error), err.err_msg1);
        return 1;
    }
    ZE_RELEASE rel;
    std::memset(&rel, 0, sizeof rel);
    LONG dbms = 0, props = 0;
    CHAR name[ZE_NAME_LEN + 1] = "", admin_name[ZE_NAME_LEN + 1] = "",
                            instance[ZE_INSTANCE_LEN + 1] = "";
    BOOL admin = 0;
    if ((rc = ZE_connection_get_release(c, &rel)) == 0 &&
        (rc = ZE_connection_get_dbms_info(c, &dbms, &props)) == 0 &&
        (rc = ZE_connection_get_user_name(c, name)) == 0 &&
        (rc = ZE_connection_get_zeldba_name(c, admin_name)) == 0 &&
        (rc = ZE_connection_get_instance_name(c, instance)) == 0 &&
        (rc = ZE_connection_is_admin(c, &admin)) == 0) {
        int server_time = ZE_connection_get_server_time(c);
        std::time_t t = server_time;
        char when[64] = "";
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&t));
        std::printf("server release:         %d.%d.%d (%d) %s\n", static_cast<int>(rel.major),
                    static_cast<int>(rel.minor), static_cast<int>(rel.bug),
                    static_cast<int>(rel.release), rel.desc);
        std::printf("instance:               %s\n", instance);
        std::printf("database kind:          %d (properties 0x%x)\n", static_cast<int>(dbms),
                    static_cast<unsigned>(props));
        std::printf("connected user:         %s%s\n", name,
                    admin ? " (the instance's administrator)" : "");
        std::printf("instance administrator: %s\n", admin_name);
        std::printf("server time:            %s\n", server_time > 0 ? when : "unknown");
    } else {
        std::fprintf(stderr, "zelinfo: the server refused a question (%d)\n", rc);
    }
    int freed = ZE_connection_free(c);
    return rc == 0 && freed == 0 ? 0 : 1;
}
