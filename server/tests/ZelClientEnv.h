// What the client-level tests of the engine share: the listener run in the
// foreground with an engine home whose bin directory is the build tree's,
// connections made through it as a user makes them, and reads of the
// instance's rows as the cluster's superuser.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "SvLoopServer.h"
#include "SvTestInstance.h"
#include "ZelDb2NotYet.h"
#include "ZelTestListener.h"
#include "ZelTestProduct.h"
#include "zelconn.h"
#include "zelcreate.h"
#include "zelcrypt.h"
#include "zelerror.h"
#include "zelrecords.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"

extern char** environ;

// The opening of a test on the product's instance: the cluster (without it
// a skip, or a failure under CI), the installed instance, and no process row
// left by an earlier test's servers (all ended).
#define ZEL_PRODUCT_NEED_INSTANCE(product)                                                         \
    do {                                                                                           \
        if ((product) == zelproduct::Product::Db2)                                                 \
            svtest::markOracleServerTest(false);                                                   \
        if ((product) == zelproduct::Product::Oracle) {                                            \
            ORA_NEED_PG();                                                                         \
            svtest::installOnce();                                                                 \
            ASSERT_FALSE(HasFatalFailure());                                                       \
            ASSERT_TRUE(zelclient::raw("DELETE FROM zel.process_information"));                    \
            break;                                                                                 \
        }                                                                                          \
        if (const char* why_ = zelproduct::db2NotYet(                                              \
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name(),        \
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))                  \
            GTEST_SKIP() << "not yet on DB2: " << why_;                                            \
        zelproduct::Db2Instance& db2_ = zelproduct::Db2Instance::get();                            \
        if (!db2_.ok) {                                                                            \
            if (oratest::underCi())                                                                \
                FAIL() << db2_.why;                                                                \
            GTEST_SKIP() << db2_.why;                                                              \
        }                                                                                          \
        ASSERT_EQ(db2_.rows("DELETE FROM zel.process_information RETURNING 1").find("<error"),     \
                  std::string::npos);                                                              \
    } while (0)

// The opening of a test through the listener on the product of the run.
#define ZEL_CLIENT_NEED_INSTANCE() ZEL_PRODUCT_NEED_INSTANCE(zelproduct::current())

namespace zelclient {

using namespace insttest;
using Clock = std::chrono::steady_clock;

// Whether the kit's reads and statements go to the DB2 instance's database:
// on a DB2 run, except in a test of the Oracle build's own server (which
// works on the program's test database, SvLoopServer.h).
inline bool kitOnDb2() {
    return zelproduct::onDb2() && !svtest::onOracleServerTest();
}

// The superuser's connection to the database of the run's instance.
inline PGconn* instanceAdmin() {
    if (kitOnDb2()) {
        // A statement a server's open transaction blocks fails after a
        // while instead of holding the test up.
        const zelproduct::Db2Instance& db = zelproduct::Db2Instance::get();
        const char* keys[] = {"host", "dbname", "user", "options", nullptr};
        const char* vals[] = {db.host.c_str(), db.database.c_str(), "postgres",
                              "-c lock_timeout=20000", nullptr};
        return PQconnectdbParams(keys, vals, 0);
    }
    return oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                    oratest::PgTestDb::get().database.c_str());
}

// The superuser's session in the instance's database, kept by the process
// that opened it (a new backend costs the cluster more than most statements
// the kit runs): the kit's statements run on it one at a time, and each
// leaves it as a new session (no transaction open, its settings and
// prepared statements discarded). A test's child process opens one of its
// own and leaves its parent's alone.
struct KeptAdminSession {
    std::mutex m;
    PGconn* c = nullptr;
    pid_t owner = 0;
    bool onDb2 = false; // the database it reaches (kitOnDb2 when opened)
    bool closesAtExit = false;
};

inline KeptAdminSession& keptAdminSession() {
    static KeptAdminSession* s = new KeptAdminSession; // the exit handler below uses it
    return *s;
}

// fn(PGconn*) on the kept session; its result.
template <class Fn> inline auto withInstanceAdmin(Fn fn) {
    KeptAdminSession& s = keptAdminSession();
    std::lock_guard<std::mutex> hold(s.m);
    if (s.owner != getpid())
        s.c = nullptr; // the parent's session, copied by fork
    // A test of the Oracle build's server on a DB2 run reads another
    // database than the tests around it.
    if (s.c != nullptr && (PQstatus(s.c) != CONNECTION_OK || s.onDb2 != kitOnDb2())) {
        PQfinish(s.c);
        s.c = nullptr;
    }
    if (s.c == nullptr) {
        s.c = instanceAdmin();
        s.owner = getpid();
        s.onDb2 = kitOnDb2();
        PQsetNoticeProcessor(
            s.c, [](void*, const char*) {}, nullptr);
        // Closed before the handlers registered earlier drop the database.
        if (!s.closesAtExit) {
            s.closesAtExit = true;
            std::atexit([] {
                KeptAdminSession& k = keptAdminSession();
                if (k.c != nullptr && k.owner == getpid())
                    PQfinish(k.c);
                k.c = nullptr;
            });
        }
    }
    auto result = fn(s.c);
    if (PQstatus(s.c) == CONNECTION_OK) {
        if (PQtransactionStatus(s.c) != PQTRANS_IDLE)
            PQclear(PQexec(s.c, "ROLLBACK"));
        PQclear(PQexec(s.c, "DISCARD ALL"));
    }
    return result;
}

// The rows of a query as text, one string per row, columns joined by "|",
// read as the cluster's superuser in the instance's database.
inline std::vector<std::string> rows(const std::string& sql) {
    return withInstanceAdmin([&](PGconn* c) {
        std::vector<std::string> out;
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
        } else {
            for (int i = 0; i < PQntuples(r); ++i) {
                std::string row;
                for (int j = 0; j < PQnfields(r); ++j)
                    row += (j ? "|" : "") + std::string(PQgetvalue(r, i, j));
                out.push_back(row);
            }
        }
        PQclear(r);
        return out;
    });
}

// The first row of a query as rows() gives it; "<no row>" (and a test
// failure) when the query gives none.
inline std::string value(const std::string& sql) {
    const std::vector<std::string> r = rows(sql);
    if (r.empty()) {
        ADD_FAILURE() << sql << ": no row";
        return "<no row>";
    }
    return r[0];
}

// A statement run as the cluster's superuser in the instance's database;
// false (and a test failure) when it fails. On Oracle the layer's sessions
// of the process end their transactions first.
inline bool raw(const std::string& sql) {
    if (!kitOnDb2())
        insttest::settle();
    return withInstanceAdmin([&](PGconn* c) {
        PGresult* r = PQexec(c, sql.c_str());
        const bool ok =
            PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        if (!ok)
            ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        return ok;
    });
}

// The first value of a query's first row as text ("" for no row, "NULL"
// for a null), read in the instance's database.
inline std::string one(const char* sql) {
    if (!kitOnDb2())
        return insttest::one(sql);
    return withInstanceAdmin([&](PGconn* c) {
        PGresult* r = PQexec(c, sql);
        std::string out;
        if (PQresultStatus(r) != PGRES_TUPLES_OK)
            out = "<" + std::string(PQerrorMessage(c)) + ">";
        else if (PQntuples(r) > 0 && PQnfields(r) > 0)
            out = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
        PQclear(r);
        return out;
    });
}

// The statement that registers a table of the instance's owner that a test
// made with SQL, with the next free registration id, `rowid` as its row-id
// column and the registry flags given (on DB2 the row names its database
// as well).
inline std::string registryInsert(const std::string& table, const std::string& rowid, int flags) {
    const bool db2 = kitOnDb2();
    return std::string("INSERT INTO zel.table_registry (registration_id, ") +
           (db2 ? "database_name, " : "") +
           "table_name, owner, rowid_column, object_flags, registration_date, minimum_id) "
           "SELECT coalesce(max(registration_id), 0) + 1, " +
           (db2 ? "upper(current_database()), " : "") + "'" + table + "', 'ZEL', '" + rowid +
           "', " + std::to_string(flags) + ", 1, 1 FROM zel.table_registry";
}

// True when the run's instance could be made (its tests are not skipped).
inline bool instanceOk() {
    return kitOnDb2() ? zelproduct::Db2Instance::get().ok : oratest::PgTestDb::get().ok;
}

// The rows of a query as one text, ";" between rows ("" for none), read as
// the cluster's superuser.
inline std::string joinedRows(const std::string& sql) {
    std::string out;
    for (const std::string& row : rows(sql))
        out += (out.empty() ? "" : ";") + row;
    return out;
}

// Makes a registered test table multiversioned (on 1) or single again (on
// 0), with ID as the engine's row-id column; *reg is made on first use.
inline int setMultiversion(ZE_CONNECTION c, ZE_REGINFO** reg, const WCHAR* registered, LONG on) {
    if (*reg == nullptr && ZE_reginfo_create(reg) != 0)
        return -1;
    int rc = ZE_registration_get_infoW(c, registered, *reg);
    if (rc == 0)
        rc = ZE_reginfo_set_rowid_columnW(*reg, u"ID", ZE_REGINFO_ROWID_BY_ENGINE);
    if (rc == 0)
        rc = ZE_reginfo_set_multiversion(*reg, on);
    return rc == 0 ? ZE_registration_alter(c, *reg) : rc;
}

// Deletes a test table, made single again first when it is multiversioned.
inline void deleteVersionedTable(ZE_CONNECTION c, ZE_REGINFO** reg, const WCHAR* registered,
                                 const WCHAR* table) {
    if (*reg == nullptr && ZE_reginfo_create(reg) != 0)
        return;
    if (ZE_registration_get_infoW(c, registered, *reg) == 0 &&
        ZE_reginfo_is_multiversion(*reg) != 0)
        setMultiversion(c, reg, registered, 0);
    ZE_table_deleteW(c, table);
}

// The server ids of the instance's process rows.
inline std::vector<std::string> processRows() {
    return rows("SELECT server_id FROM zel.process_information ORDER BY server_id");
}

inline bool contains(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x == s)
            return true;
    return false;
}

// The text of a file of /proc, as much of it as could be read: a process
// that ends while it is read leaves the rest unread (a stream's read would
// throw there).
inline std::string procText(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    return text;
}

// True while process pid lives (a zombie counts as ended).
inline bool alive(pid_t pid) {
    if (kill(pid, 0) != 0)
        return false;
    const std::string text = procText("/proc/" + std::to_string(pid) + "/stat");
    if (text.empty())
        return kill(pid, 0) == 0;
    size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// Waits (at most 20 seconds) until cond holds; its last value.
template <class Cond> inline bool eventually(Cond cond) {
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!cond()) {
        if (Clock::now() > until)
            return cond();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in in;
    std::memset(&in, 0, sizeof in);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<struct sockaddr*>(&in), sizeof in);
    socklen_t len = sizeof in;
    getsockname(fd, reinterpret_cast<struct sockaddr*>(&in), &len);
    close(fd);
    return ntohs(in.sin_port);
}

// A column definition as a program fills it: no row-id column.
inline ZE_COLUMN_DEFW columnDef(const char16_t* name, LONG type, LONG size = 0, SHORT digits = 0,
                                BOOL nulls = 1) {
    ZE_COLUMN_DEFW c = svtest::column(name, type, size, digits, nulls);
    c.row_id_type = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE;
    return c;
}

inline std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A login of its own for one test, as the database administrator of the
// run's product makes one, removed with what it made: on Oracle a role with
// the session privilege; on DB2 a user whose schema exists (DB2 makes it
// implicitly at the user's first table; the database under it does not).
struct AnotherUser {
    std::string name;
    std::string password = dbtest::randomPassword();
    bool ok = false;
    explicit AnotherUser(const std::string& prefix)
        : name(prefix + std::to_string(static_cast<long>(getpid()))) {
        remove();
        if (password.empty())
            return;
        std::string sql = "SET log_statement = 'none'; CREATE ROLE " + name + " LOGIN PASSWORD '" +
                          password + "'";
        if (kitOnDb2())
            sql += "; CREATE SCHEMA " + name + " AUTHORIZATION " + name;
        else
            sql += "; INSERT INTO oracompat.sys_privs VALUES (upper('" + name +
                   "'), 'CREATE SESSION') ON CONFLICT DO NOTHING";
        ok = raw(sql);
    }
    AnotherUser(const AnotherUser&) = delete;
    AnotherUser& operator=(const AnotherUser&) = delete;
    ~AnotherUser() { remove(); }
    std::u16string user() const { return wide(name); }
    std::u16string secret() const { return wide(password); }
    void remove() {
        if (!rows("SELECT 1 FROM pg_roles WHERE rolname = '" + name + "'").empty())
            raw("DROP OWNED BY " + name + " CASCADE; DROP ROLE " + name);
        if (!kitOnDb2())
            raw("DELETE FROM oracompat.sys_privs WHERE grantee = upper('" + name + "')");
    }
};

inline std::string thisHost() {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    return host;
}

// Whether an environment entry holds a secret by its name (as the listener
// judges it: a password, a secret, a token or a credential).
inline bool secretEntry(const char* entry) {
    std::string name(entry, std::strcspn(entry, "="));
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL"})
        if (name.find(word) != std::string::npos)
            return true;
    return false;
}

// An environment entry as a listener of the product passes it to its
// servers. A DB2 server's ODBC driver keeps allocations that the leak check
// at the server's exit finds and the suppressions name by the driver's
// module; matching a report against them symbolises its first frame, and
// the first symbolisation of a process reads the debug information of every
// library it has loaded (about 0.2 processor seconds a server, most of a
// short test's cost). A DB2 listener's servers therefore report without
// symbols (module and offset, which the module suppressions match); their
// checks, and every other process's reports, stay as they are.
inline std::string serverSanitizerEntry(const char* entry, const std::string& product) {
    if (product != "db2" || std::strncmp(entry, "ASAN_OPTIONS=", 13) != 0)
        return entry;
    std::string e = entry;
    if (e.find("symbolize=") == std::string::npos)
        e += e.size() > 13 ? ":symbolize=0" : "symbolize=0";
    return e;
}

// The engine home of a listener: etc for the error logs, bin the build
// tree's programs. The listener runs in the foreground on a free loopback
// port with the test database as its servers' database, and is stopped at
// the end.
class ListenerRun {
  public:
    // database: the servers' database, the program's test database unless
    // named. product: the instance's database product, "oracle" or "db2"
    // (whose server program the listener starts; a DB2 server opens the
    // database of ZEL_DATABASE through the data sources of ODBCINI, both of
    // this process's environment).
    // adminPassword: the instance administrator's password, handed to the
    // listener on its input as its starter does (none when empty).
    explicit ListenerRun(const std::string& database = std::string(),
                         const std::string& product = zelproduct::productName(
                             kitOnDb2() ? zelproduct::Product::Db2 : zelproduct::Product::Oracle),
                         const std::u16string& adminPassword = std::u16string())
        : product_(product) {
        bin_ = home_.path + "/bin";
        if (symlink(TARNEX_BIN_DIR, bin_.c_str()) != 0)
            ADD_FAILURE() << "no bin link";
        // The servers reach the program's database on the cluster's socket
        // (and no connect alias of the environment leads them elsewhere).
        // The listener gets none of the test's secrets (the passwords of the
        // cluster's roles): it would drop them by starting itself again.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "PGDATABASE=", 11) != 0 && std::strncmp(*e, "PGHOST=", 7) != 0 &&
                std::strncmp(*e, "TWO_TASK=", 9) != 0 && !secretEntry(*e))
                env.push_back(serverSanitizerEntry(*e, product_));
        if (product_ != "db2" || !database.empty()) {
            env.push_back("PGDATABASE=" +
                          (database.empty() ? oratest::PgTestDb::get().database : database));
            env.push_back("PGHOST=" + oratest::PgTestDb::get().host);
        }
        std::vector<const char*> envp;
        for (const std::string& e : env)
            envp.push_back(e.c_str());
        envp.push_back(nullptr);
        const std::string program = bin_ + "/pelmox";
        // A port found free may be taken before the listener binds it (that
        // listener then ends at once): another port is tried. The socket
        // file of the port is left alone: it may be another program's
        // listener's (a stale one the listener replaces itself).
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = std::to_string(freeLoopbackPort());
            const std::string sock = "/tmp/s." + port_ + ".tovren";
            int frame[2] = {-1, -1};
            if (!adminPassword.empty() && pipe(frame) != 0)
                ADD_FAILURE() << "no pipe";
            const pid_t parent = getpid();
            // The signal follows the thread that forks: only the main thread's
            // children take it (a worker's may end before the program).
            const bool main_thread = gettid() == parent;
            const char* argv[] = {
                program.c_str(),    "-f",          "-t",   "10", "-p", product_.c_str(),
                home_.path.c_str(), port_.c_str(), nullptr};
            pid_ = startChild(program.c_str(), argv, envp.data(), frame[0], frame[1],
                              main_thread ? parent : 0);
            if (frame[0] >= 0) {
                close(frame[0]);
                std::string clear;
                for (char16_t c : adminPassword)
                    clear.push_back(static_cast<char>(c));
                char scrambled[256] = "";
                const int32_t n =
                    ZES_string_repack(clear.c_str(), 92011, scrambled, sizeof scrambled);
                if (n <= 0 || write(frame[1], &n, 4) != 4 || write(frame[1], scrambled, n) != n)
                    ADD_FAILURE() << "the password did not reach the listener";
                close(frame[1]);
            }
            // A listener that could not bind its port ends at once, and the
            // socket file of that port is then another program's listener's:
            // this one counts as started when it holds the socket itself.
            if (zeltest::listenerServes(pid_, sock))
                return;
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        ADD_FAILURE() << "the listener did not start";
    }
    ~ListenerRun() {
        // A failed test shows what the servers wrote to their error logs.
        if (::testing::Test::HasFailure()) {
            std::string cmd = "cat " + home_.path + "/etc/*.log 1>&2";
            if (std::system(cmd.c_str()) != 0) {
            }
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        // Servers of this home that a failed test left running.
        for (pid_t p : servers())
            kill(p, SIGKILL);
        unlink(bin_.c_str());
    }
    const std::string& port() const { return port_; }
    const std::string& home() const { return home_.path; }
    pid_t pid() const { return pid_; }

    // The server processes started from this home (their program path names
    // it), living ones only.
    std::vector<pid_t> servers() const {
        std::vector<pid_t> out;
        const std::string program = bin_ + (product_ == "db2" ? "/tarnexdb2" : "/tarnex");
        DIR* d = opendir("/proc");
        if (d == nullptr)
            return out;
        while (struct dirent* e = readdir(d)) {
            char* end = nullptr;
            long pid = std::strtol(e->d_name, &end, 10);
            if (pid <= 0 || *end != '\0')
                continue;
            const std::string cmdline = procText(std::string("/proc/") + e->d_name + "/cmdline");
            const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
            if (argv0 == program && alive(static_cast<pid_t>(pid)))
                out.push_back(static_cast<pid_t>(pid));
        }
        closedir(d);
        return out;
    }

  private:
    // Starts program with argv and envp, its input from `in` (or
    // /dev/null when below 0), the pipe end `unused` closed; with a parent
    // the child ends with that process. The child shares this process's
    // memory until it has started the program (a copy of the test
    // program's address space, which the sanitizers make large, would cost
    // more than the start itself): it makes system calls only, and lives in
    // a frame of its own, so that nothing of the caller's is live across
    // the vfork.
    static __attribute__((noinline)) pid_t startChild(const char* program, const char* const* argv,
                                                      const char* const* envp, int in, int unused,
                                                      pid_t parent) {
        const pid_t pid = vfork();
        if (pid != 0)
            return pid;
        // The listener ends with the test program however that ends: a
        // crash, an abort or a kill (a time limit's) runs no destructor,
        // and a listener left behind would keep the program's output open.
        if (parent != 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
        }
        dup2(in >= 0 ? in : open("/dev/null", O_RDONLY), 0);
        if (unused >= 0)
            close(unused);
        execve(program, const_cast<char* const*>(argv), const_cast<char* const*>(envp));
        _exit(127);
    }
    TempHome home_;
    std::string product_;
    std::string bin_, port_;
    pid_t pid_ = -1;
};

// Over loopback TCP, or over the listener's and the server's local sockets.
enum class Road { Tcp, Local };

struct Connected {
    int rc = 0;
    ZE_ERRORW err{};
    ZE_CONNECTION c = nullptr;
};

// schema: the owner of the instance's system tables (a project instance's),
// named after the port as the client names it; none for the engine owner's.
inline Connected connectThrough(const ListenerRun& l, Road road, const char16_t* user,
                                const std::u16string& password,
                                const std::string& schema = std::string()) {
    Connected r;
    std::u16string host = road == Road::Tcp ? u"localhost" : wide(thisHost());
    std::u16string instance = road == Road::Tcp ? wide("port:" + l.port()) : wide(l.port());
    if (!schema.empty())
        instance += wide(":" + schema);
    r.rc = ZE_connection_createW(host.c_str(), instance.c_str(), nullptr, user, password.c_str(),
                                 &r.err, &r.c);
    return r;
}

} // namespace zelclient
