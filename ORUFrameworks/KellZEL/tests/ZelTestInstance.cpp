/*
 * Builds one engine instance per test process and removes it at exit: a database cloned from a
 * template on a local PostgreSQL cluster, a temporary home directory, an installed schema and a
 * listener child. The first call of Instance::get() runs make(), which takes these steps in order
 * and leaves the reason in m_why when one fails. The destructor goes by m_listener, m_database and
 * m_home, so it can also clear a half-made instance. connect() reaches the data through the
 * engine's client API, while rows() and run() go straight to the database as postgres.
 * loadStreets() uses both ways to fill a layer from the shapefile that streets() reads once.
 */
#include "ZelTestInstance.h"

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

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <libpq-fe.h>
#include <ogr_api.h>

#include "PgTestDb.h"
#include "ZelTestListener.h"

#include "zelcoordref.h"
#include "zelcreate.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

extern char** environ;

namespace zeltest {

namespace {

// A variable set to the empty string counts as unset, so callers need only test the result for
// being empty. The fallback must not be null, as a string is built from it.
std::string envOr(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

// Each byte becomes one UTF-16 unit without decoding, so the text must be ASCII: a two-byte UTF-8
// letter would come out as two units.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A host that starts with a slash makes libpq use the Unix socket in that directory. The
// connection comes back even when it failed, so the caller checks it, or the first statement on
// it, and must end it with PQfinish either way.
PGconn* admin(const std::string& socket, const std::string& db) {
    const char* keys[] = {"host", "dbname", "user", nullptr};
    const char* vals[] = {socket.c_str(), db.c_str(), "postgres", nullptr};
    PGconn* c = PQconnectdbParams(keys, vals, 0);
    // Notices, such as the one DROP ... IF EXISTS gives for a missing database, would otherwise be
    // printed to stderr by libpq.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    return c;
}

// `why` is written only on failure, so a success leaves an earlier text in place. Statements with
// and without a result set both count as done.
bool exec(PGconn* c, const std::string& sql, std::string& why) {
    PGresult* r = PQexec(c, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok)
        why = sql + ": " + PQerrorMessage(c);
    PQclear(r);
    return ok;
}

// The environment of the engine's programs: the program's database on the
// cluster's socket, no connect alias.
std::vector<std::string> engineEnv(const std::string& socket, const std::string& database) {
    // The inherited values are left out before the new ones are added, because getenv in the child
    // would normally find the first of two entries with one name. The compared lengths include the
    // equals sign, so PGHOSTADDR, for one, is not taken for PGHOST.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "PGDATABASE=", 11) != 0 && std::strncmp(*e, "PGHOST=", 7) != 0 &&
            std::strncmp(*e, "TWO_TASK=", 9) != 0 && std::strncmp(*e, "ZELPASSWORD=", 12) != 0)
            env.push_back(*e);
    env.push_back("PGDATABASE=" + database);
    env.push_back("PGHOST=" + socket);
    return env;
}

// Returns the child's pid, which the caller must wait for, or -1 when the fork fails. argv[0] has
// to be a path, since execve does not search PATH. A program that cannot be executed shows up as
// exit status 127.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& output) {
    // Both arrays only point into the caller's strings. They are filled before the fork because
    // the child must not allocate: another thread may have held the heap's lock at the moment of
    // the fork, and in the child nobody would release it.
    std::vector<const char*> a, e;
    for (const std::string& s : argv)
        a.push_back(s.c_str());
    a.push_back(nullptr);
    for (const std::string& s : env)
        e.push_back(s.c_str());
    e.push_back(nullptr);
    const pid_t parent = getpid();
    // The signal follows the thread that forks: only the main thread's
    // children take it (a worker's may end before the program).
    const bool main_thread = gettid() == parent;
    pid_t pid = fork();
    if (pid == 0) {
        // The listener and the install end with the test program, also when
        // that crashes or is killed and its exit handler never runs.
        if (main_thread) {
            // The request covers only a parent death that comes after it. If the parent ended
            // between fork and here, no signal would follow, and the changed parent pid is what
            // gives that away.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
        }
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        // Appending lets successive listener attempts share one log. If the file cannot be opened,
        // the child keeps the test program's own stdout and stderr.
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        execve(a[0], const_cast<char* const*>(a.data()), const_cast<char* const*>(e.data()));
        // _exit skips the exit handlers copied from the parent. With exit, a failed execve could
        // run the instance's destructor in the child and remove the database and home the parent
        // is still using.
        _exit(127);
    }
    return pid;
}

} // namespace

Instance& Instance::get() {
    // Never destroyed before the exit handler that ends it.
    static Instance* instance = [] {
        auto* i = new Instance;
        // The handler is registered even when make() failed, so the leftovers of a failed start
        // are cleared too. It calls the destructor without delete, so the storage itself stays
        // allocated.
        std::atexit([] { get().~Instance(); });
        return i;
    }();
    return *instance;
}

Instance::Instance() {
    m_ok = make();
}

// Read from the environment at each call, not kept in the object; empty when the variable is
// unset, which make() treats as a failure.
std::string Instance::password() const {
    return envOr("ORA_TEST_ZEL_PASSWORD");
}

bool Instance::make() {
    // ORU_PG_SOCKET wins over PGHOST. The value must be a socket directory whose server uses port
    // 5432, as the port is part of the socket's file name; a PGHOST that holds a machine name ends
    // at the check below.
    m_socket = envOr("ORU_PG_SOCKET", envOr("PGHOST").c_str());
    struct stat st;
    if (m_socket.empty() || stat((m_socket + "/.s.PGSQL.5432").c_str(), &st) != 0) {
        m_why = "no test cluster (scripts/pg-test-cluster.sh start; ORU_PG_SOCKET)";
        return false;
    }
    if (password().empty()) {
        m_why = "no password of the engine user (source the cluster's env)";
        return false;
    }
    // The pid keeps test programs that run at the same time apart: process 4711 uses
    // t_kellzel_4711. From here on the destructor drops this name, even if the creation fails.
    m_database = "t_kellzel_" + std::to_string(static_cast<long>(getpid()));
    PGconn* c = admin(m_socket, "postgres");
    if (PQstatus(c) != CONNECTION_OK) {
        m_why = std::string("the test cluster refuses connections: ") + PQerrorMessage(c);
        PQfinish(c);
        return false;
    }
    // A killed process with the same pid may have left its database behind. The result is not
    // checked here, because a database that is still there makes the CREATE below fail.
    exec(c, "DROP DATABASE IF EXISTS " + m_database, m_why);
    // PostgreSQL does not allow CREATE DATABASE inside a transaction block, and several statements
    // in one PQexec form one, so each goes alone.
    bool made = exec(c, "CREATE DATABASE " + m_database + " TEMPLATE zel_ora_tpl", m_why) &&
                exec(c,
                     "ALTER DATABASE " + m_database +
                         " SET search_path = \"$user\", public_synonyms, oracle, oracompat, "
                         "pg_catalog, public",
                     m_why);
    PQfinish(c);
    if (!made)
        return false;
    // A new connection is needed: a session stays on one database, and the search_path set above
    // applies only to sessions started after it.
    c = admin(m_socket, m_database);
    static const char* const kPrivileges[] = {
        "CREATE SESSION",        "CREATE TABLE",         "CREATE PROCEDURE",
        "CREATE SEQUENCE",       "CREATE TRIGGER",       "CREATE TYPE",
        "UNLIMITED TABLESPACE",  "CREATE INDEXTYPE",     "CREATE LIBRARY",
        "CREATE PUBLIC SYNONYM", "DROP PUBLIC SYNONYM",  "CREATE OPERATOR",
        "SELECT ANY TABLE",      "CREATE ANY SEQUENCE",  "SELECT ANY SEQUENCE",
        "DROP ANY SEQUENCE",     "DROP ANY TABLE",       "CREATE ANY VIEW",
        "DROP ANY VIEW",         "CREATE ANY TRIGGER",   "CREATE ANY INDEX",
        "DROP ANY INDEX",        "ALTER ANY INDEX",      "ALTER ANY TABLE",
        "ANALYZE ANY",           "CREATE ANY PROCEDURE", "DROP ANY PROCEDURE",
        "EXECUTE ANY PROCEDURE"};
    // With "$user" first in the search_path, a postgres session looks in this schema first and
    // creates its unqualified objects there.
    made = exec(c, "CREATE SCHEMA IF NOT EXISTS postgres AUTHORIZATION postgres", m_why);
    // After a failure the remaining inserts are skipped, so m_why keeps the first error.
    for (const char* p : kPrivileges)
        made = made && exec(c,
                            std::string("INSERT INTO oracompat.sys_privs VALUES ('ZEL', '") + p +
                                "') ON CONFLICT DO NOTHING",
                            m_why);
    // A second engine user, who may log in.
    made = made && exec(c,
                        "INSERT INTO oracompat.sys_privs VALUES ('ALICE', 'CREATE SESSION') ON "
                        "CONFLICT DO NOTHING",
                        m_why);
    PQfinish(c);
    if (!made)
        return false;

    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/kellzel.XXXXXX";
    if (!mkdtemp(tmpl)) {
        m_why = "no temporary directory";
        return false;
    }
    m_home = tmpl;
    mkdir((m_home + "/etc").c_str(), 0700);
    const std::string bin = envOr("KELLZEL_ENGINE_BIN");
    // The programs are reached through a link inside the home, which gives them a path unique to
    // this instance. killServers() relies on that path to tell its servers from those of other
    // instances.
    if (bin.empty() || symlink(bin.c_str(), (m_home + "/bin").c_str()) != 0) {
        m_why = "no engine programs (KELLZEL_ENGINE_BIN)";
        return false;
    }
    std::vector<std::string> env = engineEnv(m_socket, m_database);
    // Only the setup program gets the password in its environment; the listener is started later
    // with `env`, which lacks it.
    std::vector<std::string> setupEnv = env;
    setupEnv.push_back("ZELPASSWORD=" + password());
    pid_t setup = spawn({m_home + "/bin/zelsetup", m_home}, setupEnv, m_home + "/setup.log");
    int status = 0;
    waitpid(setup, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // The log is copied into m_why because the destructor deletes the home that holds it.
        std::ifstream log(m_home + "/setup.log");
        m_why = "the instance did not install: " +
                std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        return false;
    }
    // The instance's process rows are written by its stored package in the
    // caller's name on this database: the second user gets the rights the
    // package would carry.
    c = admin(m_socket, m_database);
    made =
        exec(c, "GRANT SELECT, INSERT, UPDATE, DELETE ON zel.process_information TO alice", m_why);
    PQfinish(c);
    if (!made)
        return false;
    // A port found free may be taken by another program before the listener
    // binds it: that listener ends, and another port is tried. The listener
    // counts as started when it holds its own local socket.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_port = std::to_string(freePort());
        m_listener = spawn({m_home + "/bin/pelmox", "-f", "-t", "10", m_home, m_port}, env,
                           m_home + "/listener.log");
        if (zeltest::listenerServes(m_listener, "/tmp/s." + m_port + ".tovren"))
            return true;
        kill(m_listener, SIGTERM);
        waitpid(m_listener, nullptr, 0);
        // The pid has been reaped and may be given to another process, so the destructor must not
        // signal it.
        m_listener = -1;
    }
    m_why = "the listener did not start";
    return false;
}

// The order matters. The listener ends before its servers, so it cannot start more of them, and
// both end before the drop, since PostgreSQL refuses a plain DROP DATABASE while sessions are
// open. The home goes last, as killServers() needs its path.
Instance::~Instance() {
    if (m_listener > 0) {
        kill(m_listener, SIGTERM);
        int status = 0;
        waitpid(m_listener, &status, 0);
        m_listener = -1;
        killServers();
    }
    if (!m_database.empty()) {
        oratest::PgTestDb::dropDatabase(m_socket, m_database);
        m_database.clear();
    }
    if (!m_home.empty()) {
        // rm removes the bin link itself and does not follow it, so the engine's programs stay. A
        // failed removal is ignored.
        std::string cmd = "rm -rf '" + m_home + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
        m_home.clear();
    }
}

// Returns null on any failure and drops the error details. The caller owns the connection and
// frees it with ZE_connection_free.
ZE_CONNECTION Instance::connect() const {
    ZE_ERRORW err{};
    ZE_CONNECTION c = nullptr;
    const std::u16string instance = wide(instanceName()), pw = wide(password());
    if (ZE_connection_createW(u"localhost", instance.c_str(), nullptr, u"zel", pw.c_str(), &err,
                              &c) != 0)
        return nullptr;
    return c;
}

// Columns are joined with a bar, and NULL reads the same as an empty string: the row 7, NULL, a
// becomes "7||a". A failed query records a test failure and returns no rows, so the result alone
// does not tell it from an empty answer.
std::vector<std::string> Instance::rows(const std::string& sql) const {
    std::vector<std::string> out;
    PGconn* c = admin(m_socket, m_database);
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
    PQfinish(c);
    return out;
}

// An empty `database` means the instance's own. ADD_FAILURE does not stop the test, so a caller
// that depends on the statement must look at the result.
bool Instance::run(const std::string& sql, const std::string& database) const {
    PGconn* c = admin(m_socket, database.empty() ? m_database : database);
    std::string why;
    const bool ok = exec(c, sql, why);
    PQfinish(c);
    if (!ok)
        ADD_FAILURE() << why;
    return ok;
}

// One pass over the input, so the ampersands of the inserted entities are not escaped again.
// Apostrophes stay as they are: an attribute value has to stand in double quotes.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

int Instance::killServers() const {
    // The servers this home's listener started run its bin/tarnex.
    const std::string program = m_home + "/bin/tarnex";
    int n = 0;
    DIR* d = opendir("/proc");
    if (!d)
        return 0;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Only names that are numbers to the end are processes; "self" and "meminfo" are passed
        // over.
        if (pid <= 0 || *end != '\0')
            continue;
        // The arguments in cmdline are separated by NUL bytes, so reading up to the first one
        // gives argv[0]. It is empty for kernel threads and when the process has already gone,
        // which then match nothing.
        std::ifstream cmd(std::string("/proc/") + e->d_name + "/cmdline");
        std::string argv0;
        std::getline(cmd, argv0, '\0');
        if (argv0 == program && kill(static_cast<pid_t>(pid), SIGKILL) == 0)
            ++n;
    }
    closedir(d);
    return n;
}

std::string streetsDirectory() {
    return envOr("ORU_SHARED_DATA") + "/tiger-pelias";
}

// The file is read on the first call and kept for the life of the process. If it cannot be opened
// the list is empty, and that result is kept too.
const std::vector<Street>& streets() {
    static const std::vector<Street> all = [] {
        std::vector<Street> out;
        OGRRegisterAll();
        const std::string path = streetsDirectory() + "/tl_2024_30059_addrfeat.shp";
        OGRDataSourceH ds = OGROpen(path.c_str(), 0, nullptr);
        if (!ds)
            return out;
        OGRLayerH layer = OGR_DS_GetLayer(ds, 0);
        OGR_L_ResetReading(layer);
        OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
        const int fullname = OGR_FD_GetFieldIndex(defn, "FULLNAME");
        const int zipl = OGR_FD_GetFieldIndex(defn, "ZIPL");
        const int mtfcc = OGR_FD_GetFieldIndex(defn, "ROAD_MTFCC");
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            Street s;
            // Shapefile feature ids count from 0 and record numbers from 1, so feature 0 is record
            // 1. loadStreets() stores this number as ID.
            s.record = static_cast<long>(OGR_F_GetFID(f)) + 1;
            if (OGR_F_IsFieldSetAndNotNull(f, fullname))
                s.fullname = OGR_F_GetFieldAsString(f, fullname);
            if (OGR_F_IsFieldSetAndNotNull(f, zipl))
                s.zipl = OGR_F_GetFieldAsString(f, zipl);
            if (OGR_F_IsFieldSetAndNotNull(f, mtfcc))
                s.mtfcc = OGR_F_GetFieldAsString(f, mtfcc);
            // The geometry belongs to the feature, so its points are copied before OGR_F_Destroy
            // below.
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            auto addLine = [&s](OGRGeometryH line) {
                std::vector<std::pair<double, double>> part;
                for (int i = 0; i < OGR_G_GetPointCount(line); ++i)
                    part.emplace_back(OGR_G_GetX(line, i), OGR_G_GetY(line, i));
                s.parts.push_back(part);
            };
            // A multi-part line has child geometries, one per part. A simple line has none and is
            // itself the only part; a feature without geometry gets no parts.
            if (g && OGR_G_GetGeometryCount(g) > 0)
                for (int i = 0; i < OGR_G_GetGeometryCount(g); ++i)
                    addLine(OGR_G_GetGeometryRef(g, i));
            else if (g)
                addLine(g);
            out.push_back(s);
            OGR_F_Destroy(f);
        }
        OGR_DS_Destroy(ds);
        return out;
    }();
    return all;
}

// Replaces the table and its layer on each call. A failed ASSERT returns only from this function,
// so a caller that must not go on without the data has to check for a fatal failure.
void loadStreets(const char16_t* table, bool rowId) {
    const std::vector<Street>& all = streets();
    ASSERT_EQ(all.size(), 666u);
    ZE_CONNECTION c = Instance::get().connect();
    ASSERT_NE(c, nullptr);
    // The results are ignored because on a first load neither exists.
    ZE_layer_deleteW(c, table, u"SHAPE");
    ZE_table_deleteW(c, table);
    auto column = [](const char16_t* name, LONG type, LONG size,
                     SHORT rowId = ZE_REGISTRATION_ROW_ID_COLUMN_TYPE_NONE) {
        // The zeroed struct supplies the terminator of the copied name, which must be shorter than
        // the column_name array.
        ZE_COLUMN_DEFW d{};
        std::u16string n(name);
        std::copy(n.begin(), n.end(), d.column_name);
        d.zel_type = type;
        d.size = size;
        d.nulls_allowed = 1;
        d.row_id_type = rowId;
        return d;
    };
    const ZE_COLUMN_DEFW defs[] = {
        column(u"ID", ZE_INT32_TYPE, 10), column(u"FULLNAME", ZE_STRING_TYPE, 100),
        column(u"ZIPL", ZE_STRING_TYPE, 5), column(u"ROAD_MTFCC", ZE_STRING_TYPE, 5)};
    ASSERT_EQ(ZE_table_createW(c, table, 4, defs, nullptr), 0);
    ZE_COORDREF ref = nullptr;
    ASSERT_EQ(ZE_coordref_create(&ref), 0);
    EXPECT_EQ(ZE_coordref_set_by_id(ref, 4269), 0);
    ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
    const ZE_ENVELOPE county{-111.5, 46.1, -110.2, 47.1};
    EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, u"SHAPE"), 0);
    EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
    EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
    EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 0.05, 0, 0), 0);
    EXPECT_EQ(ZE_layerinfo_set_envelope(l, &county), 0);
    ASSERT_EQ(ZE_layer_create(c, l, 0, 0), 0);
    ZE_layerinfo_free(l);
    // The layer's tables stay without statistics (autovacuum would analyse
    // them at a moment that depends on the machine's load): the database then
    // plans the engine's search alike in every run and the streets come in
    // one order, as drawings compared pixel for pixel with the shapefile's
    // need where streets of different symbols cover the same pixels.
    const std::string name(table, table + std::char_traits<char16_t>::length(table));
    // The layer's number is part of its tables' names: layer 12 has zel.f12 and zel.s12.
    const std::vector<std::string> layer =
        Instance::get().rows("SELECT layer_id FROM zel.layers WHERE table_name = '" + name + "'");
    ASSERT_EQ(layer.size(), 1u);
    for (const char* prefix : {"f", "s"})
        ASSERT_TRUE(Instance::get().run("ALTER TABLE zel." + std::string(prefix) + layer[0] +
                                        " SET (autovacuum_enabled = false)"));

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    const WCHAR* cols[] = {u"ID", u"FULLNAME", u"ZIPL", u"ROAD_MTFCC", u"SHAPE"};
    ASSERT_EQ(ZE_stream_insert_tableW(s, table, 5, cols), 0);
    ASSERT_EQ(ZE_stream_set_write_mode(s, TRUE), 0);
    for (const Street& street : all) {
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
        std::vector<ZE_POINT> pts;
        std::vector<LONG> starts;
        for (const auto& part : street.parts) {
            // Each entry is the index in `pts` where a part begins: parts of 3 and 2 points give
            // starts 0 and 3 over five points.
            starts.push_back(static_cast<LONG>(pts.size()));
            for (const auto& p : part)
                pts.push_back(ZE_POINT{p.first, p.second});
        }
        ASSERT_EQ(ZE_shape_generate_line(static_cast<LONG>(pts.size()),
                                         static_cast<LONG>(starts.size()), starts.data(),
                                         pts.data(), nullptr, nullptr, shape),
                  0);
        // These values stay in scope until after the execute below, since the stream is handed
        // pointers to them.
        LONG id = static_cast<LONG>(street.record);
        const std::u16string name = wide(street.fullname), zip = wide(street.zipl),
                             mtfcc = wide(street.mtfcc);
        ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
        // streets() leaves a missing value as an empty string; here it is passed as a null pointer
        // instead of as empty text.
        ASSERT_EQ(ZE_stream_set_stringW(s, 2, street.fullname.empty() ? nullptr : name.c_str()), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 3, street.zipl.empty() ? nullptr : zip.c_str()), 0);
        ASSERT_EQ(ZE_stream_set_stringW(s, 4, street.mtfcc.empty() ? nullptr : mtfcc.c_str()), 0);
        ASSERT_EQ(ZE_stream_set_shape(s, 5, shape), 0);
        ASSERT_EQ(ZE_stream_execute(s), 0) << "street " << street.record;
        ZE_shape_free(shape);
    }
    // Flushed and checked before the stream is freed, so an error in writing out buffered rows
    // fails the load.
    ASSERT_EQ(ZE_stream_flush_buffered_writes(s), 0);
    ASSERT_EQ(ZE_stream_free(s), 0);
    ZE_coordref_free(ref);
    ZE_connection_free(c);
    // The OR sets the lowest bit and keeps the others: flags of 4 become 5, and 5 stays 5.
    if (rowId) {
        Instance::get().run("UPDATE zel.table_registry SET rowid_column = 'ID', object_flags = "
                            "CAST(object_flags AS INTEGER) | 1 WHERE table_name = '" +
                            name + "'");
    }
}

} // namespace zeltest
