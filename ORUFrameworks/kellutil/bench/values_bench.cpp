/*
 * Times small value types at typical work: setting and reading dates, turning numbers into text,
 * counting and walking bit sets, and converting date literals in a query clause. Inputs are built
 * before the timed loops. Results go to DoNotOptimize so that the compiler cannot drop the work.
 */
#include <benchmark/benchmark.h>

#include "COruBitSet.h"
#include "COruDate.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "OruDateConverter.h"

namespace {

// Building dates from row fields (the fast calendar path).
void BM_DateSet(benchmark::State& state) {
    COruDate date;
    int day = 1;
    for (auto _ : state) {
        date.set(2004, 3, day, 12, 30, 15);
        // Runs from 1 to 28 and back to 1, days that exist in each month, so the argument changes
        // from pass to pass.
        day = day % 28 + 1;
        benchmark::DoNotOptimize(date.getTime());
    }
}
BENCHMARK(BM_DateSet);

// Dates outside the fast range go through ICU's calendar.
void BM_DateSetThroughCalendar(benchmark::State& state) {
    COruDate date;
    for (auto _ : state) {
        date.set(1500, 3, 1, 12, 30, 15);
        benchmark::DoNotOptimize(date.getTime());
    }
}
BENCHMARK(BM_DateSetThroughCalendar);

void BM_DateGet(benchmark::State& state) {
    COruDate date(2004, 3, 1, 12, 30, 15);
    int y, mo, d, h, mi, s;
    for (auto _ : state) {
        date.get(&y, &mo, &d, &h, &mi, &s);
        // The sum uses all six outputs, so none of them can be optimized away.
        benchmark::DoNotOptimize(y + mo + d + h + mi + s);
    }
}
BENCHMARK(BM_DateGet);

// Label engines write one value per feature.
void BM_VariantToStringDouble(benchmark::State& state) {
    COruVariant v(1234.5678);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(BM_VariantToStringDouble);

void BM_VariantToStringLong(benchmark::State& state) {
    COruVariant v(1234567L);
    for (auto _ : state)
        benchmark::DoNotOptimize(v.toString());
}
BENCHMARK(BM_VariantToStringLong);

void BM_BitSetCount(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    COruBitSet b(size);
    for (int i = 0; i < size; i += 3)
        b.Set(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.Count(size - 1));
    // The rate counts all bits of the set, not just the third of them that are set.
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(BM_BitSetCount)->Arg(1 << 10)->Arg(1 << 20);

// Walking a sparse selection.
void BM_BitSetNextSet(benchmark::State& state) {
    const int size = 1 << 20;
    COruBitSet b(size);
    // An odd step puts the set bits at varying places within a word; 256 of them are set, from 0
    // to 1045245.
    for (int i = 0; i < size; i += 4099)
        b.Set(i);
    for (auto _ : state) {
        int n = 0;
        // Starting from -1 lets bit 0 be found, and a negative result ends the walk.
        for (int i = b.GetNextSet(-1); i >= 0; i = b.GetNextSet(i))
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_BitSetNextSet);

void BM_DateConvertClause(benchmark::State& state) {
    // Holds a date literal, a timestamp literal and, last, braces inside a quoted string that are
    // plain text.
    COruUString clause("D >= {d '2004-01-01'} AND D < {ts '2004-02-01 12:30:00'} AND NAME = '{x}'",
                       static_cast<const char*>(nullptr));
    COruUString out;
    for (auto _ : state) {
        // Made anew in each pass, so its construction is part of the time.
        OruDateConverter c;
        benchmark::DoNotOptimize(c.convert(out, clause, 1));
    }
}
BENCHMARK(BM_DateConvertClause);

} // namespace
BENCHMARK_MAIN();
