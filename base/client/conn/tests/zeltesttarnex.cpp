// A stand-in server library for the direct-connect start-up exchange: its
// entry reads the twelve start-up values, writes what it received into
// "received.txt" of the home directory it was given, and answers by the user
// name: "dbfail" a database error, "refused" -9, anyone else success with the
// name upper-cased; after a success it speaks the channel's opening exchange
// and answers the client core's commands on the socket it was handed, until
// Shutdown.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "zelcreate.h"
#include "zeltestserve.h"
#include "zelwstr.h"

namespace {

std::string zttNarrow(const WCHAR* w) {
    std::string out;
    for (; w != nullptr && *w != 0; ++w)
        out += static_cast<char>(*w);
    return out;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* S_tarnex_main(void* arg) {
    ZES_TARNEX_ARGS* a = static_cast<ZES_TARNEX_ARGS*>(arg);
    if (a == nullptr || a->argc != ZES_TARNEX_ARGC)
        return nullptr;
    // The client frees the argument once it has read the answer: everything
    // needed later is taken now.
    int sock = a->server_socket;
    std::string database_text = a->argv[3] != nullptr ? a->argv[3] : "";
    int rd = open(a->argv[8], O_RDONLY | O_CLOEXEC);
    int wr = open(a->argv[7], O_WRONLY | O_CLOEXEC);
    if (rd < 0 || wr < 0) {
        if (sock >= 0)
            close(sock);
        return nullptr;
    }
    char password[256], home[1024], sysname[256], node[256];
    LONG type = 0, channel = 0, pid = 0, inherited = 0, reserved = 0, when = 0;
    WCHAR database[128], schema[128];
    if (LO_read_string(rd, password, sizeof password) || LO_read_long(rd, &type) ||
        LO_read_long(rd, &channel) || LO_read_string(rd, home, sizeof home) ||
        LO_read_long(rd, &pid) || LO_read_long(rd, &inherited) ||
        LO_read_nstring(rd, database, 128) || LO_read_long(rd, &reserved) ||
        LO_read_long(rd, &when) || LO_read_string(rd, sysname, sizeof sysname) ||
        LO_read_string(rd, node, sizeof node) || LO_read_nstring(rd, schema, 128)) {
        LO_write_long(wr, -10);
        close(rd);
        close(wr);
        if (sock >= 0)
            close(sock);
        return nullptr;
    }
    std::string user = a->argv[4] != nullptr ? a->argv[4] : "";
    std::string record = std::string(home) + "/received.txt";
    if (FILE* f = std::fopen(record.c_str(), "w")) {
        std::fprintf(f, "password=%s\ntype=%d\nchannel=%d\nhome=%s\npid=%d\ninherited=%d\n",
                     password, type, channel, home, pid, inherited);
        std::fprintf(f, "database=%s\nreserved=%d\nwhen=%d\nsysname=%s\nnode=%s\nschema=%s\n",
                     zttNarrow(database).c_str(), reserved, when, sysname, node,
                     zttNarrow(schema).c_str());
        for (int i = 0; i < a->argc; ++i)
            std::fprintf(f, "argv%d=%s\n", i, a->argv[i] != nullptr ? a->argv[i] : "(null)");
        std::fclose(f);
    }
    if (user == "dbfail") {
        LO_write_long(wr, -51);
        LO_write_long(wr, 942);
        LO_write_string(wr, "ORA-00942: table or view does not exist");
        LO_write_string(wr, "second text");
    } else if (user == "refused") {
        LO_write_long(wr, -9);
    } else {
        // Success: the status, two ports, the server's process id and the
        // user name as the server sees it.
        WCHAR upper[64] = {0};
        for (size_t i = 0; i < user.size() && i < 63; ++i)
            upper[i] = static_cast<WCHAR>(std::toupper(static_cast<unsigned char>(user[i])));
        LO_write_long(wr, 0);
        LO_write_long(wr, 0);
        LO_write_long(wr, 0);
        LO_write_long(wr, static_cast<LONG>(getpid()));
        LO_write_nstring(wr, upper);
        close(rd);
        close(wr);
        // "mute" answers and then never speaks on the channel.
        if (sock >= 0 && user != "mute") {
            ZES_CHANNEL* ch = CH_create(CH_KIND_SOCKET, 0, &sock, nullptr);
            if (ch != nullptr && ZelTestOpening(ch, database_text.c_str(), false) == 0)
                ZelTestServeCommands(ch);
            CH_destroy(ch);
        }
        if (sock >= 0)
            close(sock);
        return nullptr;
    }
    close(rd);
    close(wr);
    if (sock >= 0)
        close(sock);
    return nullptr;
}
