// Reading and filtering records of the largest bundled table.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "XbExpr.h"
#include "XbTable.h"

namespace {

std::string table() {
    // The fallback path is relative, so it depends on the directory the benchmark is started from.
    const char* d = std::getenv("ORU_SHARED_DATA");
    return std::string(d ? d : "../shared/data") + "/tiger-pelias/tl_2024_30059_addrfeat.dbf";
}

void BM_ReadAll(benchmark::State& state) {
    xb::XbTable t;
    if (t.open(table()) != xb::XB_OK) {
        state.SkipWithError("table not found: set ORU_SHARED_DATA");
        return;
    }
    int64_t records = 0;
    for (auto _ : state) {
        // Each pass starts again at record 1 and stops at the first result other than XB_OK, so a
        // read error ends it just as the end of the table does.
        for (int rc = t.top(); rc == xb::XB_OK; rc = t.skip()) {
            benchmark::DoNotOptimize(t.fieldNumber(0));
            ++records;
        }
    }
    // `records` adds up over all passes, and kIsRate divides it by the measured time.
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAll);

void BM_Filter(benchmark::State& state) {
    xb::XbTable t;
    if (t.open(table()) != xb::XB_OK) {
        state.SkipWithError("table not found: set ORU_SHARED_DATA");
        return;
    }
    // Parsed once, outside the timed loop. The expression refers to `t`, so each skip() changes
    // the record that isTrue() sees.
    auto e = xb::XbExpr::parse("FULLNAME LIKE \"%Rd\" .AND. TLID > 1000", {&t});
    int64_t records = 0;
    for (auto _ : state) {
        for (int rc = t.top(); rc == xb::XB_OK; rc = t.skip()) {
            benchmark::DoNotOptimize(e->isTrue());
            ++records;
        }
    }
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Filter);

} // namespace

BENCHMARK_MAIN();
