// The system tables of an instance against the test cluster: created into an
// empty schema in their order and found again on a second run, the catalogue
// columns as the database describes them back, the release window, the id
// sequences, STATE_LINEAGES derived from a state tree and the STATES table of
// an older release brought up to date.

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DbTestEnv.h"
#include "dbconn.h"
#include "dbinstance_io.h"
#include "dbsetup_tables.h"
#include "zelerrlog.h"
#include "zelwstr.h"

namespace {

std::u16string W16(const std::string& s) {
    return oradrv::toUtf16(s);
}

// A superuser connection on the program's test database.
struct SetupAdmin {
    PGconn* c = nullptr;
    // A NULL connection argument aside, a failed connect is not tested here. It surfaces at the
    // first exec or rows call, whose expectation prints the connection's message.
    SetupAdmin() {
        c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                     oratest::PgTestDb::get().database.c_str());
        // The empty processor swallows server notices, such as the ones DROP ... IF EXISTS raises
        // for an object that is not there. libpq would otherwise print them to stderr among the
        // test output.
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
    }
    ~SetupAdmin() { PQfinish(c); }
    // Runs one statement outside a transaction block, so the server commits it at once and the
    // layer's own session can see it. A failure is recorded without ending the test, and the
    // result lets the caller stop. A SELECT counts as success too.
    bool exec(const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        EXPECT_TRUE(ok) << sql << ": " << PQerrorMessage(c);
        PQclear(r);
        return ok;
    }
    // Rows of a query, each row its fields joined by "|".
    std::vector<std::string> rows(const std::string& sql) {
        // A failed query records a failure and gives an empty vector, since an error result has no
        // tuples. PQgetvalue returns an empty string for NULL, so a NULL field shows as nothing
        // between two bars: (1, NULL, 'x') becomes "1||x".
        std::vector<std::string> out;
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string row;
            for (int k = 0; k < PQnfields(r); ++k)
                row += (k ? "|" : "") + std::string(PQgetvalue(r, i, k));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }
    // A table made here belongs to the instance owner, as its own would.
    void own(const std::string& table, const std::string& role) {
        exec("ALTER TABLE " + table + " OWNER TO " + role);
    }
    std::string one(const std::string& sql) {
        auto r = rows(sql);
        return r.empty() ? std::string("<none>") : r[0];
    }
};

// An instance owner of its own: a role with a schema of its name, dropped
// with everything it owns at the end of the test.
struct SetupOwner {
    // The role name doubles as the schema name. It is used unquoted in SQL, so tags are kept in
    // lower case to match what the server stores. The process id keeps two runs of the program on
    // one cluster apart.
    std::string role, password;
    _DB_ConnectionRecord* conn = nullptr;
    // Stays false on an early return from the constructor, which cannot report failure itself.
    // NEED_OWNER turns it into a failed assertion in the test body.
    bool ok = false;

    explicit SetupOwner(const std::string& tag) {
        role = "inst_" + tag + "_" + std::to_string(static_cast<long>(getpid()));
        password = dbtest::randomPassword();
        if (password.empty())
            return;
        SetupAdmin a;
        // Holds for this session alone and has to come before CREATE ROLE on the same connection,
        // because that statement carries the password in clear text and would otherwise go into a
        // server log that records statements.
        a.exec("SET log_statement = 'none'");
        // A role of this name can remain from a run that ended without its destructors and had the
        // same process id. Without this step CREATE ROLE would then fail.
        drop(a);
        if (!a.exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'") ||
            !a.exec("CREATE SCHEMA " + role + " AUTHORIZATION " + role))
            return;
        // The administration entries' session, on this program's database.
        std::u16string u = W16(role), p = W16(password);
        // The factory is process-wide state, not a property of the connection. It is put in place
        // for this one open and cleared straight after, before the result is looked at, so that a
        // later open does not pick it up.
        db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
        int rc = DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &conn,
                                         nullptr);
        db_oci_set_session_factory(nullptr);
        EXPECT_EQ(rc, 0);
        ok = rc == 0;
    }
    // The layer's session is closed before the drop. A transaction still open in it would hold
    // locks on the schema's tables, and DROP SCHEMA from the admin session would wait for them.
    ~SetupOwner() {
        DB_instance_close(conn);
        SetupAdmin a;
        drop(a);
    }
    void drop(SetupAdmin& a) {
        // The results are discarded instead of going through exec, because DROP OWNED BY has no IF
        // EXISTS form and fails when the role is not there, as on the constructor's first call.
        // The order matters: PostgreSQL refuses to drop a role that still owns objects or holds
        // privileges, so the schema and the remaining grants go first.
        PQclear(PQexec(a.c, ("DROP SCHEMA IF EXISTS " + role + " CASCADE").c_str()));
        PQclear(PQexec(a.c, ("DROP OWNED BY " + role).c_str()));
        PQclear(PQexec(a.c, ("DROP ROLE IF EXISTS " + role).c_str()));
    }
    _DB_ConnectionRecord* get() { return conn; }
    // Ends the layer session's transaction, so that its locks do not hold up
    // the changes the test makes from outside.
    void settle() { db_transaction_commit(conn); }
    // "<schema>.<name>" for the admin's queries.
    std::string q(const std::string& name) const { return role + "." + name; }
};

namespace {

// A private engine home with an empty lib directory, set as ZELHOME for the
// test's life.
struct ScratchHome {
    std::string dir;
    std::string old;
    // Tells a ZELHOME that was unset from one set to an empty string, so the destructor can bring
    // back exactly the state it found.
    bool had = false;
    ScratchHome() {
        // mkdtemp writes the final name into its argument, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/zelhome_XXXXXX";
        if (char* d = mkdtemp(tmpl))
            dir = d;
        std::string lib = dir + "/lib";
        mkdir(lib.c_str(), 0700);
        if (const char* h = std::getenv("ZELHOME")) {
            had = true;
            old = h;
        }
        // Changes the environment of the whole process. Code that reads ZELHOME sees this
        // directory until the destructor runs, so the object must outlive the calls it is meant
        // for.
        setenv("ZELHOME", dir.c_str(), 1);
    }
    ~ScratchHome() {
        if (had)
            setenv("ZELHOME", old.c_str(), 1);
        else
            unsetenv("ZELHOME");
        std::string cmd = "rm -rf '" + dir + "'";
        if (!dir.empty() && std::system(cmd.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }
    // The messages written to a log opened with openLog.
    std::string logText() const {
        std::string text;
        FILE* f = std::fopen((dir + "/etc/setup.log").c_str(), "rb");
        if (!f)
            return text;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        return text;
    }
    // The connection's error log, in this home's etc directory.
    void openLog(_DB_ConnectionRecord* conn, ZE_ERRLOG* log) {
        mkdir((dir + "/etc").c_str(), 0700);
        *log = ZE_ERRLOG{};
        ZES_errlog_open_io(log, dir.c_str(), "setup.log", "w");
        conn->error_log = log;
    }
    // Puts a script into the lib directory and returns its full path. Binary mode keeps the text
    // byte for byte, which matters for scripts whose line ends and terminator are under test.
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir + "/lib/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }
};

} // namespace

// A macro and not a function, because ASSERT_TRUE leaves by returning from the function it stands
// in. Only inside the test body does that end the test.
#define NEED_OWNER(o)                                                                              \
    ORA_NEED_PG();                                                                                 \
    ASSERT_TRUE((o).ok) << "the instance owner could not be made"

// The tables of the instance in the order they were made.
std::vector<std::string> tablesInCreationOrder(SetupAdmin& a, const std::string& schema) {
    // Creation order is read from the oids, which the server hands out from a rising counter. A
    // table that is dropped and made again gets a higher oid and moves to the end, so comparing
    // two of these lists also shows a rebuild. The relkind filter leaves out indexes, sequences
    // and views.
    return a.rows("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE n.nspname = '" +
                  schema + "' AND c.relkind = 'r' ORDER BY c.oid");
}

// Takes a value for good: a sequence does not go back, not even on rollback. Later expectations in
// the same test must count the earlier calls. An empty or failed result reads as 0, which no
// expectation here asks for.
int64_t nextval(SetupAdmin& a, const std::string& seq) {
    return std::atoll(a.one("SELECT nextval('" + seq + "')").c_str());
}

} // namespace

TEST(SystemTables, EmptySchemaGetsEveryTableInOrderThenASecondRunFindsThem) {
    SetupOwner o("order");
    NEED_OWNER(o);
    ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0);

    SetupAdmin a;
    std::vector<std::string> expected = {"version",
                                         "spatial_references",
                                         "geometry_columns",
                                         "layers",
                                         "metadata",
                                         "raster_columns",
                                         "table_registry",
                                         "column_registry",
                                         "states",
                                         "versions",
                                         "mvtables_modified",
                                         "state_lineages",
                                         "locators",
                                         "zel_xml_indexes",
                                         "zel_xml_index_tags",
                                         "zel_xml_columns",
                                         "zel_archives",
                                         "layer_locks",
                                         "state_locks",
                                         "table_locks",
                                         "object_locks",
                                         "process_information",
                                         "zel_tables_modified",
                                         "lineages_modified"};
    std::vector<std::string> tables = tablesInCreationOrder(a, o.role);
    // The column registry and the archives come from their own creators;
    // compare the order of the tables made here.
    std::vector<std::string> ours;
    // Walks the real tables in creation order and keeps the expected names. A missing table
    // shortens the list and a swapped pair changes it, while further tables in the schema do not
    // matter.
    for (const std::string& t : tables)
        for (const std::string& e : expected)
            if (t == e)
                ours.push_back(t);
    EXPECT_EQ(ours, expected);

    DB_InstanceRelease r{};
    ASSERT_EQ(DB_instance_get_release(o.get(), &r), 0);
    EXPECT_EQ(r.major, 9);
    EXPECT_EQ(r.minor, 2);
    EXPECT_EQ(r.bugfix, 0);
    EXPECT_EQ(r.release, 92011);
    EXPECT_EQ(r.lowest_server_release, 92005);
    EXPECT_EQ(oradrv::toUtf8(r.description), " for Oracle10g Build 1173 Thu May 31 12:02:22  2007");

    // The owner is stored in upper case, as Oracle names are, while the role is lower case in
    // PostgreSQL, hence upper(). The base state 0 is its own parent, names its own lineage and is
    // already closed.
    EXPECT_EQ(a.rows("SELECT state_id, parent_state_id, lineage_name, owner = upper('" + o.role +
                     "'), closing_time IS NOT NULL FROM " + o.q("states")),
              std::vector<std::string>{"0|0|0|t|t"});
    EXPECT_EQ(a.rows("SELECT name, version_id, status, state_id, description, parent_name IS "
                     "NULL FROM " +
                     o.q("versions")),
              std::vector<std::string>{"DEFAULT|1|1|0|Instance default version.|t"});
    EXPECT_EQ(a.rows("SELECT lineage_name, lineage_id FROM " + o.q("state_lineages")),
              std::vector<std::string>{"0|0"});
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("zel_tables_modified")), "7");
    // The sequences start at 1 on an empty instance.
    EXPECT_EQ(nextval(a, o.q("state_id_generator_nc")), 1);
    EXPECT_EQ(nextval(a, o.q("layer_id_generator")), 1);
    // The DEFAULT version has id 1: its generator starts above it.
    EXPECT_EQ(nextval(a, o.q("version_id_generator")), 2);
    EXPECT_EQ(nextval(a, o.q("xml_column_id_generator")), 1);
    // There is no table called instances in this schema after the set-up. The schema filter is
    // needed because pg_class covers the whole database.
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_class WHERE relname = 'instances' AND "
                    "relnamespace = '" +
                    o.role + "'::regnamespace"),
              "0");
    // Zero is the answer for "found"; a missing piece gives a negative code, for example -1 or -37
    // in the sequence test further down.
    EXPECT_EQ(DB_instance_system_tables_exists(o.get()), 0);
    EXPECT_EQ(DB_instance_shared_memory_exists(o.get()), 0);

    // Again: everything is found, nothing duplicated, no sequence made anew.
    ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0);
    // Equal lists mean that no table was added and none was dropped and made again, since a new
    // oid would have moved its name.
    EXPECT_EQ(tablesInCreationOrder(a, o.role), tables);
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("states")), "1");
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("versions")), "1");
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("state_lineages")), "1");
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("version")), "1");
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("zel_tables_modified")), "7");
    // The value 1 was taken before the second run, so 2 shows that the sequence itself survived.
    // One made anew over the still empty layers table would give 1 again.
    EXPECT_EQ(nextval(a, o.q("layer_id_generator")), 2);
    EXPECT_EQ(nextval(a, o.q("state_id_generator_nc")), 2);
}

TEST(SystemTables, CatalogueColumnsDescribeBackAsCreated) {
    SetupOwner o("describe");
    NEED_OWNER(o);
    ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0);

    // type: the Oracle type code (1 character, 2 number, 12 date); precision
    // and scale for numbers (INTEGER 38/0, FLOAT(64) 64/-127); national
    // characters have form 2.
    struct Col {
        const char* table;
        const char* column;
        int type, precision, scale, nullable, form;
    };
    // Names are in upper case because the describe call reports them in Oracle's form and the
    // comparison below is exact. The precision and scale of non-number rows and the form of
    // non-character rows are fillers that the checks skip.
    const Col cases[] = {
        {"VERSION", "MAJOR", 2, 38, 0, 0, 0},
        {"VERSION", "DESCRIPTION", 1, 0, 0, 0, 2},
        {"VERSION", "ZELSVR_REL_LOW", 2, 38, 0, 0, 0},
        {"SPATIAL_REFERENCES", "SRID", 2, 38, 0, 0, 0},
        {"SPATIAL_REFERENCES", "DESCRIPTION", 1, 0, 0, 1, 2},
        {"SPATIAL_REFERENCES", "FALSEX", 2, 64, -127, 0, 0},
        {"SPATIAL_REFERENCES", "XYCLUSTER_TOL", 2, 64, -127, 1, 0},
        {"SPATIAL_REFERENCES", "SRTEXT", 1, 0, 0, 0, 1},
        {"GEOMETRY_COLUMNS", "F_TABLE_CATALOG", 1, 0, 0, 1, 2},
        {"GEOMETRY_COLUMNS", "F_TABLE_NAME", 1, 0, 0, 0, 2},
        {"LAYERS", "LAYER_MASK", 2, 38, 0, 0, 0},
        {"LAYERS", "MINZ", 2, 64, -127, 1, 0},
        {"LAYERS", "SECONDARY_SRID", 2, 38, 0, 1, 0},
        {"METADATA", "CREATION_DATE", 12, 0, 0, 0, 0},
        {"RASTER_COLUMNS", "SRID", 2, 38, 0, 1, 0},
        {"TABLE_REGISTRY", "IMV_VIEW_NAME", 1, 0, 0, 1, 2},
        {"LOCATORS", "TYPE", 2, 38, 0, 0, 0},
        {"STATES", "CLOSING_TIME", 12, 0, 0, 1, 0},
        {"STATES", "LINEAGE_NAME", 2, 38, 0, 0, 0},
        {"VERSIONS", "PARENT_VERSION_ID", 2, 38, 0, 1, 0},
        {"VERSIONS", "CREATION_TIME", 12, 0, 0, 0, 0},
        {"MVTABLES_MODIFIED", "REGISTRATION_ID", 2, 38, 0, 0, 0},
        {"STATE_LINEAGES", "LINEAGE_ID", 2, 38, 0, 0, 0},
        {"ZEL_XML_COLUMNS", "XFLAGS", 2, 38, 0, 1, 0},
        {"ZEL_XML_INDEX_TAGS", "TAG_NAME", 1, 0, 0, 0, 2},
        {"PROCESS_INFORMATION", "XDR_NEEDED", 1, 0, 0, 0, 1},
    };
    std::map<std::string, std::vector<DB_COLUMN_PARAMS>> described;
    for (const Col& c : cases) {
        // Several cases share a table, so each table is described once and kept under its name.
        // The array comes from the layer and is freed with std::free after its elements were
        // copied into the vector.
        if (!described.count(c.table)) {
            DB_COLUMN_PARAMS* cols = nullptr;
            int count = 0;
            std::u16string t = W16(c.table);
            ASSERT_EQ(db_oci_describe_all_columns(o.get(), o.get()->instance_owner, t.c_str(),
                                                  &cols, &count),
                      0)
                << c.table;
            described[c.table].assign(cols, cols + count);
            std::free(cols);
        }
        // Without this flag a missing column would pass unnoticed, since the checks sit inside the
        // branch for a matching name.
        bool found = false;
        for (const DB_COLUMN_PARAMS& p : described[c.table]) {
            if (oradrv::toUtf8(p.name) != c.column)
                continue;
            found = true;
            EXPECT_EQ(p.type, c.type) << c.table << "." << c.column;
            // Precision and scale tell an INTEGER (38/0) from a FLOAT(64) (64/-127), though both
            // carry type code 2. For the other types the two fields are left unchecked.
            if (c.type == 2) {
                EXPECT_EQ(p.precision, c.precision) << c.table << "." << c.column;
                EXPECT_EQ(p.scale, c.scale) << c.table << "." << c.column;
            }
            EXPECT_EQ(p.nullable, c.nullable) << c.table << "." << c.column;
            if (c.type == 1) {
                EXPECT_EQ(p.charset_form, c.form) << c.table << "." << c.column;
            }
        }
        EXPECT_TRUE(found) << c.table << "." << c.column;
    }
    // Column counts of the catalogue tables.
    const std::pair<const char*, size_t> counts[] = {
        {"VERSION", 6},  {"SPATIAL_REFERENCES", 16}, {"GEOMETRY_COLUMNS", 12}, {"LAYERS", 27},
        {"METADATA", 9}, {"RASTER_COLUMNS", 12},     {"TABLE_REGISTRY", 10},   {"LOCATORS", 6},
        {"STATES", 6},   {"VERSIONS", 10},           {"STATE_LINEAGES", 2}};
    // The cases above sample a few columns of a table. The totals catch a column that is missing
    // or extra but not in that sample.
    for (const auto& c : counts) {
        DB_COLUMN_PARAMS* cols = nullptr;
        int count = 0;
        std::u16string t = W16(c.first);
        ASSERT_EQ(
            db_oci_describe_all_columns(o.get(), o.get()->instance_owner, t.c_str(), &cols, &count),
            0);
        std::free(cols);
        EXPECT_EQ(static_cast<size_t>(count), c.second) << c.first;
    }
}

TEST(SystemTables, ReleaseOutsideTheWindowIsRefusedBeforeAnyTable) {
    struct Case {
        int release;
        int expected;
    } cases[] = {{91000, -88}, {100000, -88}, {92005, 0}, {99999, 0}};
    for (const Case& c : cases) {
        // A fresh schema for each case, because the release planted below has to be in place
        // before the set-up runs for the first time.
        SetupOwner o("window" + std::to_string(c.release));
        NEED_OWNER(o);
        ScratchHome home;
        ZE_ERRLOG log;
        home.openLog(o.get(), &log);
        DB_InstanceRelease r{};
        r.major = 9;
        r.minor = 1;
        r.release = c.release;
        r.lowest_server_release = 90000;
        ZES_wstrcpy(r.description, u"an older instance");
        // Plants the VERSION table with the case's release. The second call must answer -89 and so
        // leave the planted row in force; the system table run that follows then judges that row
        // instead of writing its own.
        ASSERT_EQ(DB_instance_release_table_create(o.get(), &r, nullptr), 0);
        EXPECT_EQ(DB_instance_release_table_create(o.get(), &r, nullptr), -89);
        EXPECT_EQ(DB_instance_system_tables_create(o.get(), nullptr), c.expected) << c.release;
        SetupAdmin a;
        size_t made = tablesInCreationOrder(a, o.role).size();
        ZES_errlog_close(&log);
        // The log object ends with this pass of the loop before the owner's connection is closed,
        // so the pointer to it must go first.
        o.get()->error_log = nullptr;
        // The message is built from major, minor and bugfix, which are 9, 1 and 0 in every case,
        // and not from the release number. The next check works both ways: the text must be there
        // on a refusal and absent otherwise.
        bool refused = home.logText().find("Previous ZEL Server Release 9.1.0 is not compatible "
                                           "with the current Release 9.2.0.") != std::string::npos;
        EXPECT_EQ(refused, c.expected != 0) << c.release;
        // One table means the planted VERSION alone, so the run stopped before it created
        // anything. An accepted release goes on to make the rest.
        if (c.expected != 0)
            EXPECT_EQ(made, 1u) << c.release;
        else
            EXPECT_GT(made, 20u) << c.release;
    }
}

TEST(SystemTables, ReleaseReadsOlderAndEmptyVersionTables) {
    SetupOwner o("release");
    NEED_OWNER(o);
    DB_InstanceRelease r{};
    // Three answers are told apart here: -88 without a VERSION table, Oracle's "no data found"
    // code 1403 for a table without a row, and 0 once a row exists.
    EXPECT_EQ(DB_instance_get_release(o.get(), &r), -88);
    SetupAdmin a;
    // An older VERSION has five columns and lacks ZELSVR_REL_LOW. Reading it must still succeed
    // and report lowest_server_release as 0.
    a.exec("CREATE TABLE " + o.q("version") +
           " (major numeric(38,0) NOT NULL, minor numeric(38,0) NOT NULL, bugfix numeric(38,0) "
           "NOT NULL, description nvarchar2(96) NOT NULL, release numeric(38,0) NOT NULL)");
    a.own(o.q("version"), o.role);
    EXPECT_EQ(DB_instance_get_release(o.get(), &r), 1403);
    a.exec("INSERT INTO " + o.q("version") + " VALUES (8, 1, 2, 'old', 81200)");
    ASSERT_EQ(DB_instance_get_release(o.get(), &r), 0);
    EXPECT_EQ(r.release, 81200);
    EXPECT_EQ(r.lowest_server_release, 0);
    EXPECT_EQ(oradrv::toUtf8(r.description), "old");
}

TEST(SystemTables, LayersChecksAndUpgradesTheirColumns) {
    SetupOwner o("layers");
    NEED_OWNER(o);
    EXPECT_EQ(DB_instance_layers_table_exists(o.get()), -78);
    SetupAdmin a;
    ASSERT_EQ(DB_instance_spatial_ref_table_create(o.get(), nullptr), 0);
    a.exec("CREATE TABLE " + o.q("layers") +
           " (layer_id integer, owner varchar(32), table_name varchar(160), spatial_column "
           "varchar(32), eflags integer, layer_mask integer)");
    a.own(o.q("layers"), o.role);
    a.exec("INSERT INTO " + o.q("layers") + " VALUES (1, 'A', 'T', 'S', 0, 0)");
    // Layer 2 keeps its extents in its feature table F2; layer 3 has neither
    // Z nor M.
    std::string owner = o.role;
    // The layers rows name their owner in upper case, as the instance stores it. With the
    // lower-case role name, layers 2 to 4 would not belong to the instance owner in that form.
    for (auto& ch : owner)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Layers 2 and 4 carry the 0x01000000 bit in eflags and layer 3 does not. After the upgrade
    // just those two have extents taken from a feature table, which is named F plus the layer id.
    a.exec("INSERT INTO " + o.q("layers") + " VALUES (2, '" + owner + "', 'T2', 'S', " +
           std::to_string(0x01000000) + ", 0), (3, '" + owner + "', 'T3', 'S', 0, 0)");
    a.exec("CREATE TABLE " + o.q("f2") +
           " (eminz float8, emaxz float8, min_measure float8, max_measure float8)");
    // The extremes are spread over both rows, so copying a single row would show. Z gives min(1,
    // -2) = -2 and max(5, 3) = 5; the measures give min(10, 11) = 10 and max(20, 30) = 30.
    a.exec("INSERT INTO " + o.q("f2") + " VALUES (1, 5, 10, 20), (-2, 3, 11, 30)");
    a.own(o.q("f2"), o.role);
    // A table name with a quote in it is matched as a literal.
    a.exec("INSERT INTO " + o.q("layers") + " VALUES (4, '" + owner + "', 'T''4', 'S', " +
           std::to_string(0x01000000) + ", 0)");
    a.exec("CREATE TABLE " + o.q("f4") +
           " (eminz float8, emaxz float8, min_measure float8, max_measure float8)");
    a.exec("INSERT INTO " + o.q("f4") + " VALUES (7, 8, 9, 10)");
    a.own(o.q("f4"), o.role);
    // Without base_layer_id, the Z/M extents and secondary_srid.
    EXPECT_EQ(DB_instance_layers_table_exists(o.get()), -341);
    // The check leaves its findings in column_upgrade_flags on the connection, and the upgrade
    // call works from them and clears them. The check therefore has to run before the upgrade.
    EXPECT_EQ(o.get()->column_upgrade_flags, DB_UPGRADE_LAYERS_ZM | DB_UPGRADE_SECONDARY_SRID);
    // base_layer_id has no flag: the check itself has already added it, with 0 in the existing
    // row. Another session reads it here, so the change must be committed by then.
    EXPECT_EQ(a.one("SELECT base_layer_id FROM " + o.q("layers")), "0");
    EXPECT_EQ(DB_instance_layers_upgrade_columns(o.get()), 0);
    EXPECT_EQ(o.get()->column_upgrade_flags, 0);
    EXPECT_EQ(DB_instance_layers_table_exists(o.get()), 0);
    // Layer 2 has the merged extents of its two rows and layer 4 copies its single row. Layers 1
    // and 3 keep NULL, which shows as empty fields, and secondary_srid is NULL throughout.
    EXPECT_EQ(a.rows("SELECT layer_id, minz, maxz, minm, maxm, secondary_srid IS NULL FROM " +
                     o.q("layers") + " ORDER BY 1"),
              (std::vector<std::string>{"1|||||t", "2|-2|5|10|30|t", "3|||||t", "4|7|8|9|10|t"}));

    // A table without layer_mask needs the schema upgrade.
    o.settle();
    a.exec("ALTER TABLE " + o.q("layers") + " DROP COLUMN layer_mask");
    EXPECT_EQ(DB_instance_layers_table_exists(o.get()), -38);

    // SPATIAL_REFERENCES without the cluster tolerances.
    o.settle();
    a.exec("ALTER TABLE " + o.q("spatial_references") +
           " DROP COLUMN xycluster_tol, DROP COLUMN zcluster_tol, DROP COLUMN mcluster_tol");
    // A missing tolerance gives the same -38 as a missing layer_mask, but here a flag is set as
    // well, and the table's own upgrade can add the columns.
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(o.get()), -38);
    EXPECT_EQ(o.get()->column_upgrade_flags, DB_UPGRADE_SREF_CLUSTER_TOL);
    EXPECT_EQ(DB_instance_spatial_ref_table_upgrade(o.get()), 0);
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(o.get()), 0);

    // An upgrade whose statement fails says so.
    o.settle();
    // One of the three tolerance columns is dropped this time and the other two stay. The check
    // answers -38 as before, yet the upgrade is expected to fail, and its code must reach the
    // caller. The settle after it ends the failed transaction.
    a.exec("ALTER TABLE " + o.q("spatial_references") + " DROP COLUMN xycluster_tol");
    EXPECT_EQ(DB_instance_spatial_ref_table_exists(o.get()), -38);
    EXPECT_NE(DB_instance_spatial_ref_table_upgrade(o.get()), 0);
    o.settle();
}

TEST(SystemTables, OldMetadataAndLocatorTablesMoveIntoTheNewOnes) {
    SetupOwner o("migrate");
    NEED_OWNER(o);
    SetupAdmin a;
    // The old table calls its text column value, where the new METADATA has prop_value, so the
    // move has to map columns by meaning and not copy them by name.
    a.exec("CREATE TABLE " + o.q("zelmetadata") +
           " (record_id integer, object_name text, object_owner text, object_type integer, "
           "class_name text, property text, value text, description text, creation_date "
           "timestamp)");
    a.exec("INSERT INTO " + o.q("zelmetadata") +
           " VALUES (5, 'T', 'A', 1, NULL, 'p', 'v', NULL, now())");
    a.own(o.q("zelmetadata"), o.role);
    // The check does the move itself: it answers 0 although no METADATA table existed before, the
    // row turns up there with its record_id kept, and the old table is gone.
    EXPECT_EQ(DB_instance_metadata_table_exists(o.get(), nullptr), 0);
    EXPECT_EQ(a.one("SELECT record_id, property, prop_value FROM " + o.q("metadata")), "5|p|v");
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_class WHERE relname = 'zelmetadata'"), "0");
    // Nothing was made here for the locators to move from, so their check reports the table
    // missing with -37.
    EXPECT_EQ(DB_instance_zellocators_table_exists(o.get(), nullptr), -37);
}

TEST(SharedMemory, SequencesStartAboveTheStoredIdsAndTheCheckFindsThemMissing) {
    SetupOwner o("sequences");
    NEED_OWNER(o);
    ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0);
    o.settle();
    SetupAdmin a;
    // The layers inserted below use srid 1, so its row goes in first.
    a.exec("INSERT INTO " + o.q("spatial_references") +
           " (srid, falsex, falsey, xyunits, falsez, zunits, falsem, munits, object_flags, "
           "srtext) VALUES (1, 0, 0, 1, 0, 1, 0, 1, 0, 'x')");
    // Seven layers with ids 1 to 7. The generator made anew further down must read the highest
    // stored id and start at 7 + 1 = 8; starting at 1 would hand out ids already in use.
    for (int id = 1; id <= 7; ++id)
        a.exec("INSERT INTO " + o.q("layers") +
               " (layer_id, owner, table_name, spatial_column, eflags, layer_mask, gsize1, gsize2, "
               "gsize3, minx, miny, maxx, maxy, cdate, srid, base_layer_id) VALUES (" +
               std::to_string(id) + ", 'A', 'T" + std::to_string(id) +
               "', 'S', 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0)");
    // The two sequences dropped in this test give different codes: -1 for the layer generator and
    // -37 for the locator generator below. Callers see zero or nonzero, but the values differ.
    a.exec("DROP SEQUENCE " + o.q("layer_id_generator"));
    EXPECT_EQ(DB_instance_shared_memory_exists(o.get()), -1);
    o.settle();
    ASSERT_EQ(DB_instance_shared_memory_create(o.get(), nullptr), 0);
    EXPECT_EQ(nextval(a, o.q("layer_id_generator")), 8);
    EXPECT_EQ(DB_instance_shared_memory_exists(o.get()), 0);
    o.settle();
    a.exec("DROP SEQUENCE " + o.q("locator_id_generator"));
    EXPECT_EQ(DB_instance_shared_memory_exists(o.get()), -37);
    o.settle();

    // A ZEL_TABLES_MODIFIED of an older release, with five rows, is made
    // again with all seven; an index that exists does not fail the set-up.
    o.settle();
    // Takes two of the seven rows away, which leaves the five of the older layout. The same create
    // call also has to bring back the dropped locator generator, which starts at 1 because no
    // locator is stored.
    a.exec("DELETE FROM " + o.q("zel_tables_modified") +
           " WHERE table_name IN ('HISTORICAL_ARCHIVES', 'ZEL_ARCHIVES')");
    ASSERT_EQ(DB_instance_shared_memory_create(o.get(), nullptr), 0);
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("zel_tables_modified")), "7");
    EXPECT_EQ(nextval(a, o.q("locator_id_generator")), 1);
    o.settle();

    // Lock rows left by a connection that is gone are purged by the set-up.
    a.exec("INSERT INTO " + o.q("layer_locks") +
           " (zel_id, layer_id, autolock, lock_type) VALUES "
           "(4242, 1, 'N', 'E')");
    ASSERT_EQ(DB_instance_shared_memory_create(o.get(), nullptr), 0);
    o.settle();
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("layer_locks")), "0");

    // PROCESS_INFORMATION without its later columns is upgraded.
    o.settle();
    a.exec("ALTER TABLE " + o.q("process_information") +
           " DROP COLUMN sysname, DROP COLUMN nodename, DROP COLUMN xdr_needed");
    // The check adds the missing columns on its own and still answers 0; no create or upgrade call
    // stands between the DROP COLUMN and the query below.
    EXPECT_EQ(DB_instance_shared_memory_exists(o.get()), 0);
    EXPECT_EQ(a.one("SELECT count(*) FROM information_schema.columns WHERE table_schema = '" +
                    o.role +
                    "' AND table_name = 'process_information' AND column_name = "
                    "'xdr_needed'"),
              "1");
}

namespace {

// A STATES table of an older release: the encoded lineage columns, no
// lineage_name, and the given (state, parent) pairs.
void oldStates(SetupAdmin& a, const SetupOwner& o, const std::vector<std::pair<int, int>>& states) {
    a.exec("CREATE TABLE " + o.q("states") +
           " (state_id numeric(38,0) NOT NULL, owner nvarchar2(32) NOT NULL, creation_time "
           "oracle.date NOT NULL, closing_time oracle.date, parent_state_id numeric(38,0) NOT "
           "NULL, lineage oracompat.long_raw, lineage_length numeric(38,0) NOT NULL, "
           "CONSTRAINT states_pk PRIMARY KEY (state_id))");
    a.own(o.q("states"), o.role);
    std::string values;
    for (const auto& s : states)
        values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(s.first) +
                  ", 'A', sysdate(), NULL, " + std::to_string(s.second) + ", NULL, 0)";
    a.exec("INSERT INTO " + o.q("states") + " VALUES " + values);
}

} // namespace

TEST(StateLineages, DerivedFromTheTreeAndStatesUpgraded) {
    SetupOwner o("lineages");
    NEED_OWNER(o);
    SetupAdmin a;
    // 0 - 1 - 2 and 0 - 3.
    oldStates(a, o, {{0, 0}, {1, 0}, {2, 1}, {3, 0}});
    // The STATES table alone is there, so the lineage check says -37 and the create call has to
    // build everything it needs from it.
    EXPECT_EQ(DB_instance_lineages_table_exists(o.get(), nullptr), -37);
    ASSERT_EQ(DB_instance_lineages_table_create(o.get(), nullptr, 0, 0), 0);
    // Each leaf gives its id to a lineage, with one row for each state on the path to 0. Leaf 2
    // yields 2, 1 and 0; leaf 3 yields 3 and 0; the row 0|0 is the base's own. State 1 is no leaf
    // and gets no lineage.
    EXPECT_EQ(
        a.rows("SELECT lineage_name, lineage_id FROM " + o.q("state_lineages") + " ORDER BY 1, 2"),
        (std::vector<std::string>{"0|0", "2|0", "2|1", "2|2", "3|0", "3|3"}));
    // A state takes the lineage of a leaf below it: state 1 lies on the path to 2, so its
    // lineage_name is 2. The base keeps 0.
    EXPECT_EQ(a.rows("SELECT state_id, lineage_name FROM " + o.q("states") + " ORDER BY 1"),
              (std::vector<std::string>{"0|0", "1|2", "2|2", "3|3"}));
    // lineage_name can become NOT NULL only after all existing rows were filled. lineage_length
    // loses the constraint in the same call, so a new state can be inserted without the old
    // encoded columns.
    EXPECT_EQ(a.one("SELECT attnotnull FROM pg_attribute WHERE attrelid = '" + o.q("states") +
                    "'::regclass AND attname = 'lineage_name'"),
              "t");
    EXPECT_EQ(a.one("SELECT attnotnull FROM pg_attribute WHERE attrelid = '" + o.q("states") +
                    "'::regclass AND attname = 'lineage_length'"),
              "f");
    EXPECT_EQ(DB_instance_states_constraint_exists(o.get()), 0);
    EXPECT_EQ(nextval(a, o.q("state_id_generator_nc")), 4);

    // The old encoded lineage columns go.
    ASSERT_EQ(DB_instance_states_table_upgrade(o.get(), nullptr), 0);
    // PostgreSQL keeps a dropped column in pg_attribute as a marked entry, and system columns have
    // negative numbers. Both are filtered out to leave the live columns in order.
    EXPECT_EQ(a.rows("SELECT attname FROM pg_attribute WHERE attrelid = '" + o.q("states") +
                     "'::regclass AND attnum > 0 AND NOT attisdropped ORDER BY attnum"),
              (std::vector<std::string>{"state_id", "owner", "creation_time", "closing_time",
                                        "parent_state_id", "lineage_name"}));
    // With the old columns already gone, a repeated upgrade has nothing to drop and must still
    // answer 0.
    EXPECT_EQ(DB_instance_states_table_upgrade(o.get(), nullptr), 0);

    // The check finds the table, its base row and its index.
    EXPECT_EQ(DB_instance_lineages_table_exists(o.get(), nullptr), 0);
    o.settle();
    // Removes the base row and an index. The check is expected to put both back and answer 0, so
    // it repairs as well as looks; the second call runs over the repaired table.
    a.exec("DELETE FROM " + o.q("state_lineages") + " WHERE lineage_name = 0");
    a.exec("DROP INDEX " + o.q("lineage_id_idx2"));
    EXPECT_EQ(DB_instance_lineages_table_exists(o.get(), nullptr), 0);
    EXPECT_EQ(DB_instance_lineages_table_exists(o.get(), nullptr), 0);
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("state_lineages") + " WHERE lineage_name = 0"),
              "1");
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_indexes WHERE schemaname = '" + o.role +
                    "' AND indexname = 'lineage_id_idx2'"),
              "1");
    EXPECT_EQ(DB_instance_lineages_convert_iot_table(o.get(), nullptr), 0);
}

TEST(StateLineages, ManyRowsGoInBatchesAndAreCommitted) {
    SetupOwner o("batches");
    NEED_OWNER(o);
    SetupAdmin a;
    // A chain 0 - 1 - ... - 598 has 599 rows for its leaf and the base row.
    std::vector<std::pair<int, int>> chain = {{0, 0}};
    // Each state has the one before it as parent, so 598 is the sole leaf and its path runs
    // through the whole table.
    for (int s = 1; s < 599; ++s)
        chain.push_back({s, s - 1});
    oldStates(a, o, chain);
    ASSERT_EQ(DB_instance_lineages_table_create(o.get(), nullptr, 0, 0), 0);
    // Lineage 598 has the ids 598 down to 0, which makes 599 rows, and the base row 0|0 brings the
    // count to 600. Its id 0 occurs twice, hence 599 distinct ids. The admin session reads this
    // without a settle, so the rows must have been committed by the call.
    EXPECT_EQ(a.one("SELECT count(*), count(DISTINCT lineage_id), min(lineage_name), "
                    "max(lineage_name) FROM " +
                    o.q("state_lineages")),
              "600|599|0|598");
    // States 1 to 598 share the leaf's lineage; state 0 keeps its own, so 598 of the 599 rows
    // match.
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("states") + " WHERE lineage_name = 598"), "598");
}

TEST(StateLineages, AStateWithoutItsParentHangsFromTheBase) {
    SetupOwner o("orphan");
    NEED_OWNER(o);
    SetupAdmin a;
    // State 5 names a parent 4 that has no row. Its path goes straight from 5 to 0, and no row is
    // made for 4. State 1 is an ordinary leaf beside it for comparison.
    oldStates(a, o, {{0, 0}, {1, 0}, {5, 4}});
    ASSERT_EQ(DB_instance_lineages_table_create(o.get(), nullptr, 0, 0), 0);
    EXPECT_EQ(
        a.rows("SELECT lineage_name, lineage_id FROM " + o.q("state_lineages") + " ORDER BY 1, 2"),
        (std::vector<std::string>{"0|0", "1|0", "1|1", "5|0", "5|5"}));
}

TEST(VersioningTables, VersionsWithoutIdsGetThem) {
    SetupOwner o("versions");
    NEED_OWNER(o);
    SetupAdmin a;
    // This older table links a version to its parent by name and owner and has neither version_id
    // nor parent_version_id.
    a.exec("CREATE TABLE " + o.q("versions") +
           " (name nvarchar2(64) NOT NULL, owner nvarchar2(32) NOT NULL, status numeric(38,0), "
           "state_id numeric(38,0), description nvarchar2(65), parent_name nvarchar2(64), "
           "parent_owner nvarchar2(32), creation_time oracle.date, CONSTRAINT versions_uk UNIQUE "
           "(name, owner))");
    a.own(o.q("versions"), o.role);
    a.exec("INSERT INTO " + o.q("versions") +
           " VALUES ('DEFAULT', 'A', 1, 0, NULL, NULL, NULL, sysdate()), ('child', 'A', 1, 0, "
           "NULL, 'DEFAULT', 'A', sysdate())");
    // The check adds and fills the id columns. DEFAULT gets 1 and the child 2, and the child's
    // parent name and owner are resolved to parent id 1. DEFAULT has no parent, so its field stays
    // empty.
    ASSERT_EQ(DB_instance_versions_table_exists(o.get(), nullptr), 0);
    EXPECT_EQ(a.rows("SELECT name, version_id, parent_version_id FROM " + o.q("versions") +
                     " ORDER BY version_id"),
              (std::vector<std::string>{"DEFAULT|1|", "child|2|1"}));
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_constraint WHERE conname = 'versions_uk2' AND "
                    "conrelid = '" +
                    o.q("versions") + "'::regclass"),
              "1");
    // The second call meets the ids and the added constraint in place and must accept them.
    EXPECT_EQ(DB_instance_versions_table_exists(o.get(), nullptr), 0);
}

TEST(StoredPackages, CheckReadsEachPackagesReleaseAndMarksTheLaterOnes) {
    SetupOwner o("packages");
    NEED_OWNER(o);
    o.get()->own_process = 1;
    // With 0 as the last argument the call answers 0 and leaves install_flags untouched; the
    // checks below that find a package missing pass 1.
    EXPECT_EQ(DB_instance_stored_procedures_exists(o.get(), 0), 0);
    EXPECT_EQ(o.get()->install_flags, 0);

    // The template serves every package at its release; metadata_util (the
    // second) is taken away for the rest of this test.
    SetupAdmin a;
    ASSERT_TRUE(a.exec("ALTER SCHEMA metadata_util RENAME TO metadata_util_away"));
    // The schema belongs to the whole test database and not to this owner, so the new name must
    // not outlast the test. A destructor also runs when an ASSERT returns early, and it runs
    // before the admin connection it uses is closed, because it is declared later.
    struct Back {
        SetupAdmin& a;
        ~Back() { a.exec("ALTER SCHEMA metadata_util_away RENAME TO metadata_util"); }
    } back{a};
    EXPECT_EQ(S_package_get_release(o.get(), "zel_util"), 1023);
    // A package that cannot be found reads as release 0, which is not an error.
    EXPECT_EQ(S_package_get_release(o.get(), "no_such_util"), 0);
    // Answers 1 when packages have to be installed. The call also fills the per-package state that
    // S_package_list_state returns below, so it must come first.
    ASSERT_EQ(DB_instance_stored_procedures_exists(o.get(), 1), 1);
    EXPECT_TRUE(o.get()->install_flags & DB_INSTALL_PACKAGES);
    EXPECT_EQ(o.get()->install_flags & (DB_INSTALL_STGEOM_CREATE | DB_INSTALL_STGEOM_UPGRADE), 0);
    EXPECT_EQ(o.get()->privileges_checked, 1);
    struct Expect {
        const char* name;
        uint16_t found;
        int recompile;
    } cases[] = {{"zel_util", 1023, 0},
                 {"metadata_util", 0, 0},
                 {"registry_util", 1014, 1},
                 {"dbtune_util", 1005, 1},
                 {"svr_config_util", 1001, 1}};
    for (const Expect& c : cases) {
        uint16_t found = 0;
        int recompile = 0;
        ASSERT_EQ(S_package_list_state(c.name, &found, &recompile), 0) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(recompile, c.recompile) << c.name;
    }

    // Loading needs the script files: without them the load stops at the
    // first missing package with -79.
    ScratchHome home;
    ZE_ERRLOG log;
    home.openLog(o.get(), &log);
    EXPECT_EQ(DB_instance_stored_procedures_create(o.get(), nullptr), -79);
    ZES_errlog_close(&log);
    o.get()->error_log = nullptr;
    // The failed load leaves the install flag set, so the connection still knows that packages are
    // wanting.
    EXPECT_TRUE(o.get()->install_flags & DB_INSTALL_PACKAGES);
    EXPECT_NE(home.logText().find("Unable to load package metadata_util, file " + home.dir +
                                  "/lib/metadata_util.sps not found or badly formatted."),
              std::string::npos)
        << home.logText();
}

TEST(StoredPackages, ScriptFilesRunWithTheOwnerAndWithoutTheirTerminator) {
    SetupOwner o("scripts");
    NEED_OWNER(o);
    ScratchHome home;
    SetupAdmin a;
    // "&1." gives way to the owner: "&1..t" names the owner's table t.
    std::string one = home.write("one.sps", "CREATE TABLE &1..script_one (a INTEGER)\n/\n");
    EXPECT_EQ(S_execute_sql_file(o.get(), one.c_str()), 0);
    // A "/" inside the statement stays.
    std::string two =
        home.write("two.sps", "CREATE TABLE &1..script_two (a INTEGER CHECK (a / 2 < 5))");
    EXPECT_EQ(S_execute_sql_file(o.get(), two.c_str()), 0);
    o.settle();
    EXPECT_EQ(a.rows("SELECT relname FROM pg_class WHERE relnamespace = '" + o.role +
                     "'::regnamespace AND relkind = 'r' ORDER BY relname"),
              (std::vector<std::string>{"script_one", "script_two"}));
    EXPECT_EQ(S_execute_sql_file(o.get(), (home.dir + "/lib/missing.sps").c_str()), -79);
    // A script the database cannot run gives the statement layer's code.
    std::string bad = home.write("bad.sps", "CREATE TABLE &1..script_one (a INTEGER)\n/\n");
    EXPECT_LT(S_execute_sql_file(o.get(), bad.c_str()), 0);
}

TEST(SystemTables, AFailedCreationStopsTheRunAndTheNextRunGoesOn) {
    SetupOwner o("resume");
    NEED_OWNER(o);
    SetupAdmin a;
    // An object holding the name of GEOMETRY_COLUMNS' key makes its creation
    // fail.
    a.exec("CREATE TABLE " + o.q("geocol_pk") + " (a integer)");
    a.own(o.q("geocol_pk"), o.role);
    EXPECT_EQ(DB_instance_system_tables_create(o.get(), nullptr), -1);
    o.settle();
    // The table made by hand comes first by oid. The two tables made before the failure stay,
    // GEOMETRY_COLUMNS left nothing behind, and nothing after it was tried.
    EXPECT_EQ(tablesInCreationOrder(a, o.role),
              (std::vector<std::string>{"geocol_pk", "version", "spatial_references"}));
    a.exec("DROP TABLE " + o.q("geocol_pk"));
    ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0);
    o.settle();
    // With the obstacle gone, the second run keeps the first two tables at their places and adds
    // the third after them. A VERSION row count of 1 shows that the release was not entered twice.
    std::vector<std::string> tables = tablesInCreationOrder(a, o.role);
    ASSERT_GE(tables.size(), 3u);
    EXPECT_EQ(tables[0], "version");
    EXPECT_EQ(tables[1], "spatial_references");
    EXPECT_EQ(tables[2], "geometry_columns");
    EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("version")), "1");
}

TEST(SystemTables, XmlTablesFoundAgainGetAMissingFlagsColumn) {
    SetupOwner o("xml");
    NEED_OWNER(o);
    ASSERT_EQ(DB_instance_registry_table_create(o.get(), nullptr), 0);
    EXPECT_EQ(DB_instance_xmltags_table_exists(o.get()), -37);
    ASSERT_EQ(DB_instance_xml_tables_create(o.get(), nullptr), 0);
    EXPECT_EQ(DB_instance_xmltags_table_exists(o.get()), 0);
    o.settle();
    SetupAdmin a;
    a.exec("ALTER TABLE " + o.q("zel_xml_columns") + " DROP COLUMN xflags");
    // The creation over existing tables makes nothing new, adds the column
    // and grants again.
    ASSERT_EQ(DB_instance_xml_tables_create(o.get(), nullptr), 0);
    o.settle();
    EXPECT_EQ(a.one("SELECT count(*) FROM information_schema.columns WHERE table_schema = '" +
                    o.role + "' AND table_name = 'zel_xml_columns' AND column_name = 'xflags'"),
              "1");
    // No tag is stored, so the generator is still at its start after two creation calls. The index
    // count below shows that the second call neither lost nor doubled the two indexes.
    EXPECT_EQ(nextval(a, o.q("xml_tag_id_generator")), 1);
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_indexes WHERE schemaname = '" + o.role +
                    "' AND indexname LIKE 'xml_indextags_ix%'"),
              "2");
}

TEST(StoredPackages, BuiltinPackagePrivilegesRefuseTheCheck) {
    // The administrator needs DBMS_PIPE and DBMS_LOCK, also from stored code.
    struct Case {
        // Part of the statement's text; the fake session answers a statement containing it with
        // the Oracle error given next, so these cases need no owner in the cluster.
        const char* failing; // the statement that fails
        // Error 6550, a PL/SQL compile error, means the package cannot be executed at all. Error
        // 1031 on the test procedure means the privilege comes through a role, which Oracle does
        // not apply inside stored code with definer's rights. Another error, here 942, gives the
        // general message and -51.
        int32_t ora;
        int expected;
        const char* message;
    } cases[] = {
        {"DBMS_PIPE.maxwait; END", 6550, -25,
         "No execute privilege for required Oracle builtin package DBMS_PIPE.\n"},
        {"DBMS_LOCK.maxwait; END", 6550, -25,
         "No execute privilege for required Oracle builtin package DBMS_LOCK.\n"},
        {"CREATE OR REPLACE PROCEDURE", 1031, -25,
         "Execute privilege for required Oracle builtin package DBMS_PIPE must be directly "
         "granted for the ZEL DBA user, granting them a ROLE with execute access is "
         "insufficient.\n"},
        {"DBMS_PIPE.maxwait; END", 942, -51,
         "ERROR in testing builtin package execute "
         "privileges.\nError: -51\n"},
    };
    for (const Case& c : cases) {
        dbtest::LayerConn conn;
        oradrv::FakeRule rule;
        rule.contains = c.failing;
        rule.oraError = c.ora;
        dbtest::connectFake(conn, {rule});
        ZES_wstrcpy(conn->instance_owner, u"ZEL");
        ZES_wstrcpy(conn->admin_login, u"ZEL");
        ZES_wstrcpy(conn->session_user, u"ZEL");
        ScratchHome home;
        ZE_ERRLOG log;
        home.openLog(conn.get(), &log);
        EXPECT_EQ(DB_instance_stored_procedures_exists(conn.get(), 1), c.expected) << c.failing;
        ZES_errlog_close(&log);
        conn->error_log = nullptr;
        EXPECT_NE(home.logText().find(c.message), std::string::npos) << home.logText();
        // A refused check does not count as done. In the test on the real cluster a check that
        // passes sets this field to 1.
        EXPECT_EQ(conn->privileges_checked, 0);
    }
}

TEST(VersioningTables, VersionsWithShortNamesAreRebuilt) {
    SetupOwner o("versions80");
    NEED_OWNER(o);
    SetupAdmin a;
    // The name column is varchar2(32) here, not nvarchar2(64) as in the other older table of this
    // file. That is what makes the check rebuild the table instead of just adding columns.
    a.exec("CREATE TABLE " + o.q("versions") +
           " (name varchar2(32) NOT NULL, owner nvarchar2(32) NOT NULL, status numeric(38,0), "
           "state_id numeric(38,0), description nvarchar2(65), parent_name nvarchar2(64), "
           "parent_owner nvarchar2(32), creation_time oracle.date, CONSTRAINT versions_uk UNIQUE "
           "(name, owner))");
    a.own(o.q("versions"), o.role);
    a.exec("INSERT INTO " + o.q("versions") +
           " VALUES ('DEFAULT', 'A', 1, 0, 'base', NULL, NULL, sysdate()), ('child', 'A', 0, 3, "
           "NULL, 'DEFAULT', 'A', sysdate())");
    ASSERT_EQ(DB_instance_versions_table_exists(o.get(), nullptr), 0);
    o.settle();
    // The rows must survive the rebuild with their own status and state, such as 0 and 3 for the
    // child, and get ids as in the plain upgrade. The helper table used on the way must be gone
    // afterwards.
    EXPECT_EQ(a.rows("SELECT name, owner, version_id, status, state_id, parent_version_id FROM " +
                     o.q("versions") + " ORDER BY version_id"),
              (std::vector<std::string>{"DEFAULT|A|1|1|0|", "child|A|2|0|3|1"}));
    EXPECT_EQ(a.one("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" +
                    o.q("versions") + "'::regclass AND attname = 'name'"),
              "nvarchar2(64)");
    EXPECT_EQ(a.one("SELECT count(*) FROM pg_class WHERE relname = 'versions_80_temp'"), "0");
}

TEST(SystemTables, AStatementFailingAnywhereLeavesAnInstanceTheNextRunCompletes) {
    ORA_NEED_PG();
    // Statements of the set-up fail in turn (the open's own statements
    // counted too; the 8th and 9th are the VERSION row and its grant, then
    // every 41st); whatever the run reports, a second run on a sound session
    // completes the instance with its rows.
    std::vector<unsigned> failing = {8, 9};
    // Adds 30, 71, 112, 153, 194 and 235, so with 8 and 9 the loop makes eight passes.
    for (unsigned nth = 30; nth < 240; nth += 41)
        failing.push_back(nth);
    for (unsigned nth : failing) {
        // The owner's own session is opened here, before the faulty factory is set, and so stays
        // sound. It carries out the second run below.
        SetupOwner o("fault" + std::to_string(nth));
        ASSERT_TRUE(o.ok);
        _DB_ConnectionRecord* faulty = nullptr;
        std::u16string u = W16(o.role), p = W16(o.password);
        // Wraps an ordinary session so that its nth execute fails. The count begins with the
        // session, which is why statements of the open are part of it.
        db_oci_set_session_factory([nth] {
            return oradrv::makeFaultSession(
                oradrv::makePgSession(oratest::pgOptions()),
                {oradrv::FaultPlan{oradrv::FaultKind::Execute, nth, 600}});
        });
        int rc = DB_instance_open_as_dba(nullptr, u.c_str(), nullptr, p.c_str(), nullptr, &faulty,
                                         nullptr);
        db_oci_set_session_factory(nullptr);
        // The open itself can fail when the fault falls into it, and the set-up is then skipped.
        // The set-up's result is dropped on purpose: whether the fault is reported depends on the
        // statement hit, and the test is about the state left behind.
        if (rc == 0)
            DB_instance_system_tables_create(faulty, nullptr);
        // Ends the faulty session before the second run, so that locks of an unfinished
        // transaction cannot hold it up.
        DB_instance_close(faulty);
        ASSERT_EQ(DB_instance_system_tables_create(o.get(), nullptr), 0) << nth;
        o.settle();
        SetupAdmin a;
        // 24 is the number of tables in the first test's list. The row counts after it must be
        // exact: too few would mean that a half-made table was taken as complete, too many that
        // its rows were entered twice.
        EXPECT_GE(tablesInCreationOrder(a, o.role).size(), 24u) << nth;
        EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("version")), "1") << nth;
        EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("zel_tables_modified")), "7") << nth;
        EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("states")), "1") << nth;
        EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("versions")), "1") << nth;
        EXPECT_EQ(a.one("SELECT count(*) FROM " + o.q("state_lineages")), "1") << nth;
    }
}
