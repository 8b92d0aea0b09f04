// Walks of a real .dbf: every record with its values, and a filtered walk
// through the code-page-aware text hooks. Searches of a large table with and
// without its attribute index (each opens the table, as a cursor does, and
// walks the rows of its where clause); the times of both and their ratio are
// printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "CDbfTable.h"
#include "COruVariant.h"
#include "XbTable.h"

namespace {

// Without the environment variable the path is relative, so the benchmarks then depend on the
// directory they are started from.
COruUString dataDir() {
    const char* d = std::getenv("ORU_SHARED_DATA");
    std::string s = std::string(d ? d : "../shared/data") + "/tiger-pelias";
    return COruUString(s.c_str());
}

// Opens the table once, outside the timed loop, so only the walk over the rows is measured. With
// `read` false the values are left alone and the cost is that of moving and filtering.
void walk(benchmark::State& state, const char* subfields, const char* where, bool read) {
    CDbfTable table;
    table.setCodePage(COruUString("UTF-8"));
    if (table.open(dataDir(), COruUString("tl_2024_30059_addrfeat"), COruUString(""),
                   COruUString(subfields), COruUString(where), COruUString(""), false,
                   false) != 0) {
        state.SkipWithError("the table did not open (set ORU_SHARED_DATA)");
        return;
    }
    // One collection is filled again for each record, so the loop does not measure making
    // collections.
    COruVariantCollection* values = new COruVariantCollection(32);
    int64_t rows = 0;
    // Each iteration starts again at top(), so `rows` adds up over all iterations; kIsRate then
    // divides that sum by the elapsed time.
    for (auto _ : state) {
        for (int rc = table.top(); rc == 0; rc = table.skip()) {
            if (read)
                table.readValues(values);
            ++rows;
        }
    }
    values->release();
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}

void BM_ReadAllValues(benchmark::State& state) {
    walk(state, "#ALL#", "", true);
}
void BM_FilterLike(benchmark::State& state) {
    walk(state, "FULLNAME", "FULLNAME like '%Creek%' OR ZIPL = '59053'", false);
}

// The TIGER address table repeated to 200,000 records, in a directory of its
// own (the shared data stays untouched), with its attribute index made.
struct BigTable {
    // Stays empty until the directory exists; the destructor takes that as its sign that there is
    // something to remove.
    std::string dir;
    // Set by the last step alone. An early return leaves it false, and the destructor still
    // removes what was made so far.
    bool ok = false;
    BigTable() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/dbfbenchXXXXXX";
        if (!mkdtemp(tmpl))
            return;
        dir = tmpl;
        const char* d = std::getenv("ORU_SHARED_DATA");
        const std::string from =
            std::string(d ? d : "../shared/data") + "/tiger-pelias/tl_2024_30059_addrfeat.dbf";
        xb::XbTable in;
        // An empty source is refused here because the record count is the divisor in the copy
        // loop.
        if (in.open(from) != xb::XB_OK || in.recordCount() == 0)
            return;
        xb::XbTableWriter out;
        if (out.create(dir + "/big.dbf", in.fields(), in.languageDriver()) != xb::XB_OK)
            return;
        std::vector<std::string> values(in.fields().size());
        for (uint32_t n = 0; n < 200000; ++n) {
            // Record numbers start at 1. With 3 source records, n = 0, 1, 2, 3 reads records 1, 2,
            // 3, 1.
            if (in.go(n % in.recordCount() + 1) != xb::XB_OK)
                return;
            for (size_t f = 0; f < values.size(); ++f)
                values[f] = in.fieldString(static_cast<int>(f));
            if (out.append(values) != xb::XB_OK)
                return;
        }
        // The writer is closed before CDbfTable opens the same file, and a failure at that point
        // counts as a failed copy.
        if (out.close() != xb::XB_OK)
            return;
        CDbfTable t;
        t.setCodePage(COruUString("UTF-8"));
        // The last argument is the one search() passes as `indexed`. A table that opens but has no
        // index still leaves ok false.
        ok = t.open(COruUString(dir.c_str()), COruUString("big"), COruUString(""),
                    COruUString("TLID"), COruUString(""), COruUString(""), false, true) == 0 &&
             t.hasAttributeIndex();
    }
    ~BigTable() {
        // The files go first because rmdir removes only an empty directory.
        if (!dir.empty()) {
            ::unlink((dir + "/big.dbf").c_str());
            ::unlink((dir + "/big.aax").c_str());
            ::rmdir(dir.c_str());
        }
    }
};

// Built at the first call and shared by all searches, so the 200,000 records are copied once per
// run; the files are removed when the process exits.
BigTable& bigTable() {
    static BigTable table;
    return table;
}

// Opens the large table and walks the rows of `where`: the row count, or -1.
long search(const char* where, bool indexed) {
    BigTable& big = bigTable();
    CDbfTable table;
    table.setCodePage(COruUString("UTF-8"));
    if (!big.ok || table.open(COruUString(big.dir.c_str()), COruUString("big"), COruUString(""),
                              COruUString("TLID FULLNAME"), COruUString(where), COruUString(""),
                              false, indexed) != 0)
        return -1;
    long rows = 0;
    for (int rc = table.top(); rc == 0; rc = table.skip())
        ++rows;
    return rows;
}

// The benchmarks pick a clause by position, through the DenseRange(0, 3) calls at the end. A fifth
// clause needs those ranges widened, while printIndexRatios finds it by itself.
const char* const kIndexedClauses[] = {
    "ZIPL = '59053'",
    "FULLNAME = 'Bonanza Creek Rd'",
    "TLID BETWEEN 166000000 AND 170000000",
    "ZIPL IN ('59642','59086') AND TLID > 100000000",
};

void BM_Search(benchmark::State& state, int clause, bool indexed) {
    const char* where = kIndexedClauses[clause];
    long rows = 0;
    for (auto _ : state) {
        rows = search(where, indexed);
        if (rows < 0) {
            state.SkipWithError("the large table could not be made (set ORU_SHARED_DATA)");
            return;
        }
    }
    // The count of the last search, not a sum, so scan and indexed runs of one clause can be
    // compared directly.
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_SearchScan(benchmark::State& state) {
    BM_Search(state, static_cast<int>(state.range(0)), false);
}
void BM_SearchIndexed(benchmark::State& state) {
    BM_Search(state, static_cast<int>(state.range(0)), true);
}

// Best of five searches, in milliseconds.
double bestTime(const char* where, bool indexed) {
    // Larger than any real time, so the first search always replaces it.
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        search(where, indexed);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void printIndexRatios() {
    if (!bigTable().ok) {
        std::printf("attribute index: the large table could not be made\n");
        return;
    }
    std::printf("\nattribute index, 200000 records (best of 5, open and walk):\n");
    for (const char* where : kIndexedClauses) {
        const long rows = search(where, true);
        // Both ways must find the same number of rows; if they do not, the line is marked DIFFER,
        // since the ratio would then compare different work.
        const bool same = rows == search(where, false);
        const double scan = bestTime(where, false), indexed = bestTime(where, true);
        std::printf("  %-48s rows %6ld%s  scan %8.2f ms  indexed %7.2f ms  scan/indexed %6.1fx\n",
                    where, rows, same ? "" : " (DIFFER)", scan, indexed,
                    indexed > 0 ? scan / indexed : 0.0);
    }
}

} // namespace

BENCHMARK(BM_ReadAllValues);
BENCHMARK(BM_FilterLike);
BENCHMARK(BM_SearchScan)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexed)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmark filter was given, and builds the large table itself if no benchmark
    // has done so.
    printIndexRatios();
    benchmark::Shutdown();
    return 0;
}
