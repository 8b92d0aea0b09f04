/*
 * Times the object collection, the where clause check and the field list merge. Inputs are built
 * outside the timed loops, and DoNotOptimize keeps the unused results from being optimized away.
 */
#include <benchmark/benchmark.h>

#include "COruObjectCollectionImpl.h"
#include "COruUString.h"
#include "querymerge.h"

namespace {

class Item : public TOruObject<IOruObject> {};

void BM_CollectionAddAndRead(benchmark::State& state) {
    // The benchmark keeps its own reference to the item, so the item outlives each collection
    // released in the loop.
    Item* item = new Item;
    for (auto _ : state) {
        COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
        for (int i = 0; i < state.range(0); ++i)
            c->add(item);
        for (int i = 0; i < state.range(0); ++i) {
            IOruObject* o = c->getObject(i);
            benchmark::DoNotOptimize(o);
            o->release();
        }
        c->release();
    }
    item->release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Two sizes, 16 and 4096, show how the cost grows with the number of entries.
BENCHMARK(BM_CollectionAddAndRead)->Arg(16)->Arg(4096);

void BM_WhereClauseCheck(benchmark::State& state) {
    // The clause is balanced, so the scan runs to its end instead of stopping early.
    COruUString clause("(STATE_NAME = 'New York' OR STATE_NAME = 'O''Hare') AND POP > 1000 "
                       "AND D > {d '2004-01-31'}");
    for (auto _ : state)
        benchmark::DoNotOptimize(isBalancedWhereClause(clause));
}
BENCHMARK(BM_WhereClauseCheck);

void BM_MergeSubfields(benchmark::State& state) {
    COruUString a("NAME AREA POP STATE CITY ZIP #SHAPE# #ID#");
    COruUString b("zip city name #id#");
    for (auto _ : state)
        benchmark::DoNotOptimize(mergeSubfields(a, b));
}
BENCHMARK(BM_MergeSubfields);

} // namespace

BENCHMARK_MAIN();
