// Throughput of the library's own buffered streams against stdio streams:
// sequential writes and reads of a 4 MiB file in records of a given size.
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "kellstreamio.h"

namespace {

// 4194304 bytes; the record sizes 1, 64 and 4096 and the 65536-byte block divide it evenly, so the
// loops end exactly at this size.
constexpr size_t kFileSize = 4 << 20;

// The process number keeps two runs at the same time apart. Benchmarks of one process share the
// path in turn, and each removes the file when done.
std::string benchPath() {
    return "/tmp/oru_stream_bench_" + std::to_string(getpid());
}

void writeFile(benchmark::State& state, bool own) {
    const size_t record = static_cast<size_t>(state.range(0));
    std::vector<char> buf(record, 'x');
    const std::string path = benchPath();
    for (auto _ : state) {
        // Chosen before the open, so that f comes from the implementation being timed.
        veloru_useOrufileRtns(own ? 1 : 0, 1);
        OruFile* f = veloru_fopen(path.c_str(), "wb");
        for (size_t done = 0; done < kFileSize; done += record)
            veloru_fwrite(buf.data(), 1, record, f);
        // Closing is timed too, because buffered bytes may reach the file only then.
        veloru_fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    std::remove(path.c_str());
}

void readFile(benchmark::State& state, bool own) {
    const size_t record = static_cast<size_t>(state.range(0));
    std::vector<char> buf(record);
    const std::string path = benchPath();
    {
        std::vector<char> block(65536, 'y');
        // The input is written through plain stdio and outside the timed loop, so both variants
        // read the same bytes.
        FILE* f = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; done < kFileSize; done += block.size())
            std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        veloru_useOrufileRtns(own ? 1 : 0, 1);
        OruFile* f = veloru_fopen(path.c_str(), "rb");
        // The loop ends when a read returns 0 at the end of the file; the data itself is not
        // looked at.
        while (veloru_fread(buf.data(), 1, record, f) > 0) {
        }
        veloru_fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    std::remove(path.c_str());
}

void readLines(benchmark::State& state, bool own) {
    const std::string path = benchPath();
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; done < kFileSize; done += 64)
            std::fputs("a line of sixty-three characters, as a text file might hold..\n", f);
        std::fclose(f);
    }
    // Longer than any line written above, so one call returns a whole line.
    char line[256];
    for (auto _ : state) {
        veloru_useOrufileRtns(own ? 1 : 0, 1);
        OruFile* f = veloru_fopen(path.c_str(), "rb");
        while (veloru_fgets(line, sizeof line, f)) {
        }
        veloru_fclose(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
    std::remove(path.c_str());
}

// These wrappers fix the choice of streams, so each variant gets its own name in the results.
void BM_OwnWrite(benchmark::State& s) {
    writeFile(s, true);
}
void BM_StdioWrite(benchmark::State& s) {
    writeFile(s, false);
}
void BM_OwnRead(benchmark::State& s) {
    readFile(s, true);
}
void BM_StdioRead(benchmark::State& s) {
    readFile(s, false);
}
void BM_OwnGets(benchmark::State& s) {
    readLines(s, true);
}
void BM_StdioGets(benchmark::State& s) {
    readLines(s, false);
}

} // namespace

// With 1-byte records a pass makes 4194304 calls and the cost per call dominates; with 4096 it
// makes 1024, and copying weighs more.
BENCHMARK(BM_OwnWrite)->Arg(1)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdioWrite)->Arg(1)->Arg(64)->Arg(4096);
BENCHMARK(BM_OwnRead)->Arg(1)->Arg(64)->Arg(4096);
BENCHMARK(BM_StdioRead)->Arg(1)->Arg(64)->Arg(4096);
// No record size here, as readLines does not read state.range.
BENCHMARK(BM_OwnGets);
BENCHMARK(BM_StdioGets);

BENCHMARK_MAIN();
