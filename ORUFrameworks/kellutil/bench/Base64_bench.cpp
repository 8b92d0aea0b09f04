/*
 * Times Base64 encoding and decoding through memory streams, at 64 bytes and 64 KiB, and the
 * reordering of one Hebrew label for display. Coders are built anew in each pass, so their setup
 * is part of the time. Byte rates count raw bytes for encoding but encoded characters for
 * decoding.
 */
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "Base64Decoder.h"
#include "Base64Encoder.h"
#include "COruUString.h"
#include "bidi.h"

namespace {

// The pattern is fixed, so runs are comparable; 131 is odd, so all 256 byte values occur before it
// repeats (7, 138, 13 and so on).
std::string sampleBytes(size_t n) {
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return bytes;
}

void BM_Base64Encode(benchmark::State& state) {
    const std::string bytes = sampleBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::ostringstream out;
        Base64Encoder enc(&out, 1);
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<unsigned int>(bytes.size()));
        enc.InputFinished();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode)->Arg(64)->Arg(64 << 10);

void BM_Base64Decode(benchmark::State& state) {
    std::ostringstream text;
    {
        // The block ends the encoder's life before text.str() is taken, since InputFinished is not
        // called here.
        Base64Encoder enc(&text, 1);
        const std::string bytes = sampleBytes(static_cast<size_t>(state.range(0)));
        enc.Put(reinterpret_cast<const unsigned char*>(bytes.data()),
                static_cast<unsigned int>(bytes.size()));
    }
    const std::string encoded = text.str();
    for (auto _ : state) {
        std::ostringstream out;
        Base64Decoder dec(out);
        dec.decodeFromString(encoded.c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(encoded.size()));
}
BENCHMARK(BM_Base64Decode)->Arg(64)->Arg(64 << 10);

void BM_BidiDisplayOrder(benchmark::State& state) {
    const COruUString label(
        u"\u05E9\u05D3\u05E8\u05D5\u05EA \u05E8\u05D5\u05D8\u05E9\u05D9\u05D9\u05DC\u05D3 12");
    COruUString out;
    for (auto _ : state) {
        // Called directly, not through correctBidiString, so the default locale does not decide
        // whether work is done.
        oruBidiToDisplayOrder(label, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_BidiDisplayOrder);

} // namespace

BENCHMARK_MAIN();
