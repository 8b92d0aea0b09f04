#pragma once

// The engine instance of the data source's tests: a database of the test
// cluster made for this program (scripts/pg-test-cluster.sh), the instance
// installed into it with zelsetup, and the listener serving it on a free
// loopback port, all made once per program and removed at its end. Without
// the cluster the tests that need it are skipped (failed under CI=true).
// Data reaches the instance as a program loads it: through the engine
// client's insert streams.

#include <string>
#include <sys/types.h>
#include <vector>

#include <gtest/gtest.h>

struct _ZE_ClientRecord;
typedef _ZE_ClientRecord* ZE_CONNECTION;

namespace zeltest {

class Instance {
  public:
    // The program's instance, made on first use.
    static Instance& get();

    bool ok() const { return m_ok; }
    const std::string& why() const { return m_why; }
    // The listener's port and the instance name a workspace gives for it.
    const std::string& port() const { return m_port; }
    std::string instanceName() const { return "port:" + m_port; }
    // The password of the engine user zel (from the cluster's env).
    std::string password() const;
    // A connection of the user zel, or null.
    ZE_CONNECTION connect() const;
    // Rows of a query as the cluster's superuser, columns joined by "|".
    std::vector<std::string> rows(const std::string& sql) const;
    // Runs a statement as the cluster's superuser, in the instance's
    // database or in the one named; false (and a test failure) when it
    // fails.
    bool run(const std::string& sql, const std::string& database = "") const;
    // The directory of the cluster's socket.
    const std::string& socket() const { return m_socket; }
    // Ends every server process the listener started (a lost connection).
    int killServers() const;
    const std::string& home() const { return m_home; }

    ~Instance();

  private:
    Instance();
    bool make();

    bool m_ok = false;
    std::string m_why;
    std::string m_socket, m_database, m_home, m_port;
    pid_t m_listener = -1;
};

// The text as an XML attribute value.
std::string xmlEscape(const std::string& s);

// The street segments of the county's address features as the loader
// reads them from the shapefile: attributes and line parts.
struct Street {
    long record = 0; // from 1
    std::string fullname, zipl, mtfcc;
    std::vector<std::vector<std::pair<double, double>>> parts;
};
// The streets of shared data (tiger-pelias/tl_2024_30059_addrfeat).
const std::vector<Street>& streets();
std::string streetsDirectory();

// Loads the streets into table `table` (columns ID, FULLNAME, ZIPL,
// ROAD_MTFCC and the spatial column SHAPE, layer in NAD83) through insert
// streams, replacing an earlier table of that name. ID is the record number;
// with `rowId` it is registered as the table's row-id column (maintained by
// the user), as an administrator registers it.
void loadStreets(const char16_t* table, bool rowId = true);

} // namespace zeltest

// In a test body: the instance, or a skip (a failure under CI).
#define ZEL_NEED_INSTANCE()                                                                        \
    do {                                                                                           \
        if (!zeltest::Instance::get().ok()) {                                                      \
            const char* ci = std::getenv("CI");                                                    \
            if (ci && std::string(ci) == "true")                                                   \
                FAIL() << zeltest::Instance::get().why();                                          \
            GTEST_SKIP() << zeltest::Instance::get().why();                                        \
        }                                                                                          \
    } while (0)
