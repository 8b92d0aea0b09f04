// zellayer: loads a shapefile into a new layer of an engine instance and
// searches, describes, lists and deletes layers, through the engine
// client's public calls only.
//
//   zellayer [connection] load <shapefile> <table> [load options]
//   zellayer [connection] search <table> <minx> <miny> <maxx> <maxy> [search options]
//   zellayer [connection] describe <table>
//   zellayer [connection] list
//   zellayer [connection] delete <table>
//
// The functions below do the work of each command and write what a user
// reads to `out`, and every failure to `err`: the program's main calls run(),
// tests call the commands directly on a connection of their own.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct _ZE_ClientRecord;

namespace zellayer {

typedef _ZE_ClientRecord* Connection;

// Exit statuses: done, a failure, a command line that cannot be used.
enum { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2 };

// Where and as whom to connect. The password is never an argument: it is
// ZELPASSWORD's, or the first line of a file that only its owner may read.
struct ConnectOptions {
    std::string server = "localhost"; // the listener's machine
    std::string instance;             // "port:5151", "5151", or host:port
    std::string database;             // empty: the instance's
    std::string user = "zel";
    std::string passwordFile; // empty: ZELPASSWORD
};

// The password of options: false with `error` set when there is none or the
// file may be read by others.
bool resolvePassword(const ConnectOptions& options, std::string& password, std::string& error);

// A connection, or null with the reason written to err.
Connection connect(const ConnectOptions& options, std::ostream& err);
void disconnect(Connection c);

struct LoadOptions {
    std::string shapefile; // the .shp (or its path without extension)
    std::string table;     // the new business table
    std::string spatialColumn = "SHAPE";
    std::string idColumn = "OBJECTID"; // registered as the table's row id
    long batch = 1000;                 // rows per commit
    std::string keyword;               // storage keyword (empty: the instance's default)
    // A record whose shape the engine's shape library refuses (a ring that
    // crosses itself, ...) stops the load; with invalidAsNil it is loaded
    // without a shape and reported.
    bool invalidAsNil = false;
};

// What a load did.
struct LoadResult {
    long records = 0;          // records of the shapefile
    long rows = 0;             // rows committed
    long nil = 0;              // rows whose record held no shape
    std::vector<long> refused; // records loaded without their refused shape
    double grid[3] = {0, 0, 0};
};

// Creates the table and its layer and loads every record. On any failure
// nothing stays behind (the table and layer go again) and EXIT_FAILED is
// returned, the failed record named in err.
int load(Connection c, const LoadOptions& options, LoadResult& result, std::ostream& out,
         std::ostream& err);

struct SearchOptions {
    std::string table;
    std::string spatialColumn = "SHAPE";
    std::string idColumn = "OBJECTID"; // printed first
    double box[4] = {0, 0, 0, 0};      // minx, miny, maxx, maxy
    std::string where;                 // optional clause on the table's columns
    std::vector<std::string> columns;
    // The spatial relation: "envelope" (the features' envelopes meet the
    // box) or "intersect" (the features meet it).
    std::string method = "envelope";
};

// Prints one line per feature found: the row id, then the chosen columns,
// separated by tabs. `ids` gets the row ids when not null.
int search(Connection c, const SearchOptions& options, std::ostream& out, std::ostream& err,
           std::vector<long>* ids = nullptr);

int describe(Connection c, const std::string& table, const std::string& spatialColumn,
             std::ostream& out, std::ostream& err);
int list(Connection c, std::ostream& out, std::ostream& err);
// Deletes the layer and its table.
int remove(Connection c, const std::string& table, const std::string& spatialColumn,
           std::ostream& out, std::ostream& err);
// Finishes a load that did not end: the layer leaves load-only mode and its
// spatial index is built (a layer in normal mode already stays as it is).
int finish(Connection c, const std::string& table, const std::string& spatialColumn,
           std::ostream& out, std::ostream& err);

// The whole program: arguments (argv[0] the program) to an exit status.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace zellayer
