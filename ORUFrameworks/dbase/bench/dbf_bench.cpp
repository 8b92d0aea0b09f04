// Walks of a real .dbf: every record with its values, and a filtered walk
// through the code-page-aware text hooks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "CDbfTable.h"
#include "COruVariant.h"

namespace {

COruUString dataDir() {
    const char* d = std::getenv("ORU_SHARED_DATA");
    std::string s = std::string(d ? d : "../shared/data") + "/tiger-pelias";
    return COruUString(s.c_str());
}

void walk(benchmark::State& state, const char* subfields, const char* where, bool read) {
    CDbfTable table;
    table.setCodePage(COruUString("UTF-8"));
    if (table.open(dataDir(), COruUString("tl_2024_30059_addrfeat"), COruUString(""),
                   COruUString(subfields), COruUString(where), COruUString(""), false,
                   false) != 0) {
        state.SkipWithError("the table did not open (set ORU_SHARED_DATA)");
        return;
    }
    COruVariantCollection* values = new COruVariantCollection(32);
    int64_t rows = 0;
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

} // namespace

BENCHMARK(BM_ReadAllValues);
BENCHMARK(BM_FilterLike);
BENCHMARK_MAIN();
