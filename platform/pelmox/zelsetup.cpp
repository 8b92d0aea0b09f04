// zelsetup: installs an engine instance into an empty schema of a database,
// as the administration program of an installation does.
//
//   zelsetup [-p oracle|db2] [-o owner] [-u user] [-d database] <home>
//
// -p db2 installs a DB2 instance: zelsetup then runs zelsetupdb2 beside it
// (the same program on the DB2 layer) with the other arguments.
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
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "zelsetup_install.h"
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
    std::fprintf(stderr,
                 "usage: zelsetup [-p oracle|db2] [-o owner] [-u user] [-d database] <home>\n"
                 "       (the password in ZELPASSWORD)\n");
    return 2;
}

// The same install on the DB2 layer: zelsetupdb2 from this program's
// directory, with the arguments but the product's.
int runDb2Setup(int argc, char** argv, int product_at) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = '\0';
    std::string program(self);
    program = program.substr(0, program.rfind('/') + 1) + "zelsetupdb2";
    std::vector<char*> args = {const_cast<char*>(program.c_str())};
    for (int i = 1; i < argc; ++i)
        if (i != product_at && i != product_at + 1)
            args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::perror("zelsetup: zelsetupdb2");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const char* owner = "ZEL";
    const char* user = "zel";
    const char* database = "zel";
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
        if (std::strcmp(argv[arg], "-p") == 0) {
            if (std::strcmp(argv[arg + 1], "db2") == 0 && !zelsetupIsDb2())
                return runDb2Setup(argc, argv, arg);
            if (std::strcmp(argv[arg + 1], "db2") != 0 && std::strcmp(argv[arg + 1], "oracle") != 0)
                return usage();
        } else if (std::strcmp(argv[arg], "-o") == 0)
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
    const int rc = zelsetupInstall(w_database.c_str(), w_owner.c_str(), w_user.c_str(),
                                   password.c_str(), home.c_str());
    std::fill(password.begin(), password.end(), u'\0');
    if (rc != 0) {
        std::fprintf(stderr, "zelsetup: the install failed (%d); see %s/etc\n", rc, argv[arg]);
        return 1;
    }
    return 0;
}
