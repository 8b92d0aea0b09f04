// Strings and the hash dictionary on their hot paths.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "CFormatter.h"
#include "COruObjectDictionary.h"
#include "COruUString.h"
#include "COruUStringArray.h"

namespace {

// The least that can be stored in the dictionary; its content plays no part in the timings.
class Item : public TOruObject<IOruObject> {};

// n counts pieces, not characters: 2 gives "layer_0,layer_1," with a closing comma, and 4 gives 32
// characters.
COruUString makeText(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "layer_" + std::to_string(i) + ",";
    return COruUString(s.c_str(), "UTF-8");
}

void BM_GetCharBufferDefault(benchmark::State& state) {
    COruUString s = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.getCharBuffer());
        // Paired with the get in each pass, so the release is part of the measured time.
        s.releaseCharBuffer();
    }
    // length() counts UTF-16 units, which for this ASCII text equals the number of characters
    // converted.
    state.SetBytesProcessed(state.iterations() * s.length());
}
BENCHMARK(BM_GetCharBufferDefault)->Arg(4)->Arg(64)->Arg(1024);

// Same text and sizes as the default conversion, so the two can be compared directly.
void BM_GetUTF8EncodedBuffer(benchmark::State& state) {
    COruUString s = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.getUTF8EncodedBuffer());
        s.releaseCharBuffer();
    }
    state.SetBytesProcessed(state.iterations() * s.length());
}
BENCHMARK(BM_GetUTF8EncodedBuffer)->Arg(4)->Arg(64)->Arg(1024);

void BM_GetCharBufferCodePage(benchmark::State& state) {
    COruUString s = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The code page goes in by name on each call, so finding it counts in the time.
        benchmark::DoNotOptimize(s.getCharBuffer("ISO-8859-1"));
        s.releaseCharBuffer();
    }
    state.SetBytesProcessed(state.iterations() * s.length());
}
BENCHMARK(BM_GetCharBufferCodePage)->Arg(4)->Arg(64);

void BM_ParseSeparator(benchmark::State& state) {
    COruUString s = makeText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed in each pass, so the array's own allocations are timed too.
        COruUStringArray out;
        s.parse(u',', out);
        benchmark::DoNotOptimize(out.getCount());
    }
}
BENCHMARK(BM_ParseSeparator)->Arg(8)->Arg(256);

void BM_ParseCoordinates(benchmark::State& state) {
    // The COORDS form: x and y separated by blanks, pairs by semicolons.
    std::string text;
    // to_string writes six decimals, so i = 1 adds "0.500000 0.250000;" and 256 pairs hold 512
    // numbers.
    for (int i = 0; i < state.range(0); ++i)
        text += std::to_string(i * 0.5) + " " + std::to_string(i * 0.25) + ";";
    COruUString s(text.c_str());
    COruUString seps(" ;");
    for (auto _ : state) {
        COruUStringArray out;
        s.parse(seps, out);
        benchmark::DoNotOptimize(out.getCount());
    }
}
BENCHMARK(BM_ParseCoordinates)->Arg(256);

void BM_ToDoubleFormatter(benchmark::State& state) {
    CFormatter* f = new CFormatter;
    // Seventeen significant digits, as many as a double needs for an exact round trip, make this a
    // long input.
    COruUString s("-122.41941550000001");
    s.setFormatter(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.toDouble());
    f->release();
}
BENCHMARK(BM_ToDoubleFormatter);

void BM_IsEqualToAscii(benchmark::State& state) {
    // Same letters and length, different only in case, so a length check cannot settle the
    // comparison.
    COruUString a("FeatureClassLayer"), b("featureclasslayer");
    for (auto _ : state)
        benchmark::DoNotOptimize(a.isEqualTo(b));
}
BENCHMARK(BM_IsEqualToAscii);

// The keys share a long prefix and differ in the closing number, so comparing two of them has to
// read past "service_".
std::vector<COruUString> keys(int n) {
    std::vector<COruUString> v;
    v.reserve(n);
    for (int i = 0; i < n; ++i)
        v.emplace_back(("service_" + std::to_string(i)).c_str());
    return v;
}

void BM_DictionaryInsert(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<COruUString> k = keys(n);
    // One item serves all keys, which keeps object creation out of the loop.
    Item* item = new Item;
    for (auto _ : state) {
        // A new dictionary in each pass makes each insert meet an absent key; building and
        // releasing it are timed as well. The key counts lie below and above the 2048 given here.
        COruObjectDictionary* d = new COruObjectDictionary(2048);
        for (const COruUString& key : k)
            d->insert(key, item);
        d->release();
    }
    item->release();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DictionaryInsert)->Arg(128)->Arg(4096);

void BM_DictionarySearch(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<COruUString> k = keys(n);
    Item* item = new Item;
    COruObjectDictionary* d = new COruObjectDictionary(2048);
    for (const COruUString& key : k)
        d->insert(key, item);
    size_t i = 0;
    for (auto _ : state) {
        // Keys are taken in insertion order and start again after the last, so each search looks
        // for a key that was inserted.
        IOruObject* o = d->search(k[i++ % k.size()]);
        benchmark::DoNotOptimize(o);
        // The reference that search hands out is given back in each pass.
        o->release();
    }
    d->release();
    item->release();
}
BENCHMARK(BM_DictionarySearch)->Arg(128)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
