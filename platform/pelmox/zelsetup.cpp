// zelsetup: installs an engine instance into an empty schema of a database,
// as the administration program of an installation does.
//
//   zelsetup [-o owner] [-u user] [-d database] <home>
//
// The instance's owner (default ZEL) gets the system tables, the storage
// keywords, the configuration rows and the check of the stored packages,
// through the database layer's install (ADM_install_release); the session is
// opened as the user (default zel, the owner's login) with the password of
// ZELPASSWORD (never an argument, which other users could read). The
// database is reached as every server reaches it: libpq's defaults, or the
// connect alias of TWO_TASK. <home> is the engine home whose etc directory
// takes the error log and may hold dbtune.zel. Exit status 0 once
// installed, else 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbsetup.h"
#include "zelwstr.h"

namespace {

std::u16string wide(const char* text) {
    std::u16string out(std::strlen(text) * 2 + 1, u'\0');
    int n = 0;
    if (ZES_wstrfromUTF8(&out[0], static_cast<int>(out.size()), text, -1, &n) != 0)
        return std::u16string();
    out.resize(ZES_wstrlen(out.c_str()));
    return out;
}

int usage() {
    std::fprintf(stderr, "usage: zelsetup [-o owner] [-u user] [-d database] <home>\n"
                         "       (the password in ZELPASSWORD)\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* owner = "ZEL";
    const char* user = "zel";
    const char* database = "zel";
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        if (std::strcmp(argv[arg], "-o") == 0)
            owner = argv[arg + 1];
        else if (std::strcmp(argv[arg], "-u") == 0)
            user = argv[arg + 1];
        else if (std::strcmp(argv[arg], "-d") == 0)
            database = argv[arg + 1];
        else
            return usage();
    }
    if (argc - arg != 1)
        return usage();
    const char* secret = std::getenv("ZELPASSWORD");
    if (secret == nullptr || secret[0] == '\0') {
        std::fprintf(stderr, "zelsetup: ZELPASSWORD holds no password\n");
        return 2;
    }
    std::u16string password = wide(secret), home = wide(argv[arg]), w_owner = wide(owner),
                   w_user = wide(user), w_database = wide(database);
    DB_SETUP_REQUEST request{};
    request.service = u"";
    request.database = w_database.c_str();
    request.dbms = "oracle10g";
    request.connect = u"";
    request.owner = w_owner.c_str();
    request.user = w_user.c_str();
    request.password = password.c_str();
    request.zelhome = home.c_str();
    request.operation = DB_SETUP_INSTALL;
    int rc = DB_velzel_setup(request);
    std::fill(password.begin(), password.end(), u'\0');
    if (rc != 0) {
        std::fprintf(stderr, "zelsetup: the install failed (%d); see %s/etc\n", rc, argv[arg]);
        return 1;
    }
    return 0;
}
