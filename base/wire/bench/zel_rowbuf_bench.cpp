// Rows of features per second through the row buffer over a local socket:
// a server thread compresses Natural Earth polygons into rows and sends full
// buffers, the client receives them and rebuilds every shape. Beside it, the
// same features sent the plain way (each point as two doubles with a count
// per ring) over the same kind of socket; the ratio of the times is printed
// in the counters.
//   ORU_TEST_SOURCE_DIR=base build/release/bin/zel_rowbuf_bench
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/ShapeFixtures.h"
#include "zelchanl.h"
#include "zelshape.h"
#include "zelstrmbuf.h"

namespace {

// Times two ways of sending the same polygon features from a server thread to a client over a
// local stream socket, then prints how the two times compare. BenchData loads the features once
// and keeps each both as a compressed shape and as a flat list of doubles, at the same index in
// its two vectors. Each benchmark iteration opens a socket pair, starts a thread that sends
// kRowsPerRun features, reads them on the calling thread and joins. ZelRatioReporter picks the
// time of each benchmark out of the results while they are printed, and main divides one by the
// other.
struct BenchData {
    SG_COORDREF ref = nullptr;
    std::vector<ZE_SHAPE> shapes; // compressed once
    std::vector<std::vector<double>> plain;
    ~BenchData() {
        // The shapes go before the coordinate reference they were created with.
        for (ZE_SHAPE s : shapes)
            ZES_shape_free(s);
        SgCoordRefFree(ref);
    }
    BenchData() {
        ref = shpFixtureCoordref();
        for (const char* name : {"ne_110m_admin_1_states_provinces.shp", "ne_110m_ocean.shp"}) {
            for (const ShpFixtureRecord& r : shpFixtureRead(name)) {
                SG_SHAPE sg = shpFixtureShape(r, ref);
                // A record that gives no shape is left out before either vector grows, so shapes
                // and plain stay the same length and one index means the same feature in both.
                if (sg == nullptr)
                    continue;
                ZE_SHAPE s = nullptr;
                ZES_shape_create(ref, &s);
                ZES_shape_from_sg(sg, s);
                ZES_feature_compress(s, ZE_EFLAG_AREA);
                shapes.push_back(s);
                std::vector<double> d;
                for (const SG_POINT& p : r.points) {
                    d.push_back(p.x);
                    d.push_back(p.y);
                }
                plain.push_back(std::move(d));
                SgShapeFree(sg);
            }
        }
    }
};

BenchData& benchData() {
    // Built on the first call and shared by both benchmarks. They call this ahead of their timed
    // loops, so reading and compressing the fixtures stays out of the measured time.
    static BenchData d;
    return d;
}

// Both benchmarks send this many features per iteration, which is what makes their times
// comparable.
const int kRowsPerRun = 2000;

void BM_RowBufferFeatures(benchmark::State& state) {
    BenchData& data = benchData();
    ZE_COLUMN_DEFW defs[3] = {};
    defs[0].zel_type = ZE_INT32_TYPE;
    defs[1].zel_type = ZE_STRING_TYPE;
    defs[1].size = 32;
    defs[2].zel_type = ZE_SHAPE_TYPE;
    for (auto _ : state) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        ZES_CHANNEL* srv = CH_create(CH_KIND_SOCKET, 0, &fds[1], nullptr);
        ZES_CHANNEL* cl = CH_create(CH_KIND_SOCKET, 0, &fds[0], nullptr);
        CH_set_release(srv, 89106);
        CH_set_client_or_server(srv, 0);
        CH_set_converter(srv, nullptr);
        CH_set_release(cl, 92011);
        CH_set_client_or_server(cl, 1);
        CH_CONVERTER conv = {};
        CH_set_converter(cl, &conv);
        // The thread works on srv, data and defs by reference, so it has to be joined before the
        // channels are destroyed.
        std::thread server([&] {
            LONG flags[3] = {0, 0, ZE_EFLAG_AREA};
            LONG id = 0;
            WCHAR name[] = u"feature";
            void* values[3] = {&id, name, nullptr};
            SHORT ind[3] = {2, 2, 2};
            STREAM_ROW row = {};
            row.num_columns = 3;
            row.column_defs = defs;
            row.indicators = ind;
            row.values = values;
            row.shape_flags = flags;
            SB_BUFFER w = nullptr;
            SB_init(SB_WRITE_BUFFER, 0, 1 << 20, 0, 0, srv, &w);
            for (int i = 0; i < kRowsPerRun; ++i) {
                id = i;
                // The rows cycle through the shapes: with 50 of them, row 120 carries shape 20.
                values[2] = data.shapes[static_cast<size_t>(i) % data.shapes.size()];
                int rc = SB_put_row(&row, 0, w);
                // A full buffer did not take the row, so it is sent and emptied and the same row
                // is put again; without the second put that row would be missing from the client's
                // count.
                if (rc == SB_BUFFER_FULL) {
                    SB_send_buffer(srv, w);
                    SB_reset(w);
                    SB_put_row(&row, 0, w);
                }
            }
            // The mark has to be set before the final send, because the client leaves its loop on
            // SB_is_last and the socket stays open until after that loop.
            SB_set_last_buffer(w);
            SB_send_buffer(srv, w);
            SB_free(w);
        });
        STREAM_ROW row = {};
        LONG flags[3] = {0, 0, ZE_EFLAG_AREA};
        row.num_columns = 3;
        row.column_defs = defs;
        row.shape_flags = flags;
        ZES_allocate_row_pointers(&row, 0);
        SB_BUFFER r = nullptr;
        SB_init(SB_READ_BUFFER, 0, 1 << 20, 0, 0, cl, &r);
        long rows = 0;
        for (;;) {
            if (SB_receive_buffer(cl, r) != 0)
                break;
            // One received buffer holds many rows; a nonzero result ends this buffer, not the
            // transfer.
            while (SB_get_row(r, &row) == 0) {
                ZES_feature_uncompress(1, static_cast<ZE_SHAPE>(row.values[2]), nullptr);
                ++rows;
            }
            if (SB_is_last(r))
                break;
        }
        server.join();
        SB_free(r);
        ZES_free_row_pointers(&row);
        CH_destroy(srv);
        CH_destroy(cl);
        close(fds[0]);
        close(fds[1]);
        if (rows != kRowsPerRun)
            state.SkipWithError("rows lost");
    }
    // kIsRate divides the total by the measured time: 100 iterations are 200000 rows, and over
    // half a second that shows as 400000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRowsPerRun, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RowBufferFeatures)->Unit(benchmark::kMillisecond);

// The plain way: every point as two doubles.
void BM_PlainDoubles(benchmark::State& state) {
    BenchData& data = benchData();
    for (auto _ : state) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        std::thread server([&] {
            std::vector<char> out;
            for (int i = 0; i < kRowsPerRun; ++i) {
                const std::vector<double>& d =
                    data.plain[static_cast<size_t>(i) % data.plain.size()];
                // The count is of doubles, two for each point. A feature of 100 points sends 200
                // and then 1600 bytes, 1604 in all; the reader sizes its vector from the count
                // before reading the rest.
                uint32_t n = static_cast<uint32_t>(d.size());
                out.resize(4 + 8 * d.size());
                std::memcpy(out.data(), &n, 4);
                std::memcpy(out.data() + 4, d.data(), 8 * d.size());
                CH_writen(fds[1], out.data(), out.size());
            }
        });
        std::vector<double> in;
        for (int i = 0; i < kRowsPerRun; ++i) {
            uint32_t n = 0;
            CH_readn(fds[0], &n, 4);
            in.resize(n);
            CH_readn(fds[0], in.data(), 8 * static_cast<size_t>(n));
        }
        server.join();
        close(fds[0]);
        close(fds[1]);
    }
    state.counters["rows/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kRowsPerRun, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainDoubles)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// Keeps the time of each run beside the console output.
class ZelRatioReporter : public benchmark::ConsoleReporter {
  public:
    double rowbuf = 0, plain = 0;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Matched by a part of the benchmark function's name, so renaming a benchmark means
            // changing the text here. A later run of the same benchmark replaces the earlier time.
            if (r.benchmark_name().find("RowBuffer") != std::string::npos)
                rowbuf = r.GetAdjustedRealTime();
            else if (r.benchmark_name().find("Plain") != std::string::npos)
                plain = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ZelRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A time stays 0 when its benchmark did not run, for example when a filter left it out, and
    // then no ratio is printed. Both report in milliseconds, so the units cancel.
    if (reporter.rowbuf > 0 && reporter.plain > 0)
        std::printf("row buffer / plain doubles, time ratio: %.2f\n",
                    reporter.rowbuf / reporter.plain);
    benchmark::Shutdown();
    return 0;
}
