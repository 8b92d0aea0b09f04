// Reading a call trace back: calls counted, then filled with their names,
// clocks, elapsed seconds and remarks; files written by the trace itself
// and made by hand.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../coordref/tests/CrTestSupport.h"
#include "ZelTestDir.h"
#include "cltrace.h"
#include "cltrace_read.h"
#include "zelcoordref.h"

namespace {

std::u32string rdText(const char32_t* text) {
    return std::u32string(text);
}
std::u32string rdWide(const std::string& text) {
    return std::u32string(text.begin(), text.end());
}

// The clock the reader gives a time line's seconds with the trace off:
// hour:minute:second and the fraction.
std::u32string rdClock(long long seconds, const char* fraction) {
    const time_t when = static_cast<time_t>(seconds);
    struct tm t = {};
    localtime_r(&when, &t);
    return rdWide(std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" +
                  std::to_string(t.tm_sec) + fraction);
}

// Counts the calls of a file, then fills that many records.
std::vector<ZES_TRACE_APIDATA> rdRead(const std::string& path, int* rc = nullptr) {
    LONG count = -1;
    EXPECT_EQ(ZES_tracefile_read(path.c_str(), nullptr, &count), 0);
    std::vector<ZES_TRACE_APIDATA> records(static_cast<size_t>(count) + 1);
    ZES_TRACEFILE_REQUEST ask = {{0, 0, 0}, records.data(), 1, count};
    ZES_TRACEFILE_REQUEST* p = &ask;
    LONG filled = -1;
    const int r = ZES_tracefile_read(path.c_str(), &p, &filled);
    if (rc != nullptr)
        *rc = r;
    EXPECT_EQ(filled, count);
    records.resize(static_cast<size_t>(filled));
    return records;
}

} // namespace

// A trace the library wrote in the default mode: one record per call with
// its name and two clocks, the elapsed time their difference.
TEST(TraceFileReader, ReadsTheCallsOfATraceBackWithTheirTimes) {
    ZelTestDir dir;
    crtest::CrOpenConnection open;
    ASSERT_EQ(ZE_trace_on(dir.file("calls").c_str(), nullptr), 0);
    const std::string path = ZES_Trace.path;
    ZE_COORDREF r = nullptr;
    ASSERT_EQ(ZE_coordref_create(&r), 0);
    EXPECT_EQ(ZE_coordref_set_xy(r, 1, 2, 1000), 0);
    ZE_coordref_free(r);
    ASSERT_EQ(ZE_trace_off(), 0);

    const std::vector<ZES_TRACE_APIDATA> calls = rdRead(path);
    ASSERT_EQ(calls.size(), 3u);
    const char* names[] = {"ZE_coordref_create", "ZE_coordref_set_xy", "ZE_coordref_free"};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(rdText(calls[i].function), rdWide(names[i]));
        // hour:minute:second.fff, each clock from a time line of the file.
        for (const char32_t* clock : {calls[i].start_time, calls[i].end_time}) {
            const std::u32string c = rdText(clock);
            EXPECT_EQ(std::count(c.begin(), c.end(), U':'), 2) << names[i];
            ASSERT_NE(c.find(U'.'), std::u32string::npos);
            EXPECT_EQ(c.size() - c.find(U'.'), 4u);
        }
        EXPECT_GE(calls[i].elapsed, 0.0f);
        EXPECT_LT(calls[i].elapsed, 60.0f);
        EXPECT_EQ(calls[i].remark[0], 0u);
    }
}

// Files made by hand: remarks (first word, any case, kept for later calls),
// a trace without time lines, a header on the last line, and the cases of
// a path or request that cannot be read.
TEST(TraceFileReader, RemarksMissingTimesAndBrokenFilesAreReadAsTheyStand) {
    ZelTestDir dir;
    const std::string path = dir.file("made.001");
    std::ofstream(path) << "~~remark:  batch two\n"
                           "\n~~Function: ZE_table_create\n"
                           "\n~~Time in Sec:1182996330.123\n"
                           "Input Value:            LONG mask 5\n"
                           "Return:                 0 \n"
                           "\n~~Time in Sec:1182996330.127\n"
                           "\n~~Function: ZE_table_delete\n"
                           "Return:                 -37 \n"
                           "~~REMARK: after\n"
                           "\n~~Function: \n"
                           "Return:                 0 \n"
                           "\n~~Function: ZE_stream_fetch\n"
                           "\n~~Time in Sec:1182996331.500\n"
                           "\n~~Function: ZE_never_ended\n";
    const std::vector<ZES_TRACE_APIDATA> calls = rdRead(path);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(rdText(calls[0].function), U"ZE_table_create");
    EXPECT_EQ(rdText(calls[0].start_time), rdClock(1182996330, ".123"));
    EXPECT_EQ(rdText(calls[0].end_time), rdClock(1182996330, ".127"));
    EXPECT_NEAR(calls[0].elapsed, 0.004, 1e-3);
    EXPECT_EQ(rdText(calls[0].remark), U"batch");
    // No time lines: the name and the remark alone.
    EXPECT_EQ(rdText(calls[1].function), U"ZE_table_delete");
    EXPECT_EQ(calls[1].start_time[0], 0u);
    EXPECT_EQ(calls[1].end_time[0], 0u);
    EXPECT_EQ(calls[1].elapsed, 0.0f);
    EXPECT_EQ(rdText(calls[1].remark), U"after");
    // One time line: a start and no end, no elapsed time.
    EXPECT_EQ(rdText(calls[2].function), U"ZE_stream_fetch");
    EXPECT_EQ(rdText(calls[2].start_time), rdClock(1182996331, ".500"));
    EXPECT_EQ(calls[2].end_time[0], 0u);
    EXPECT_EQ(rdText(calls[2].remark), U"after");

    // A request that asks for fewer records than the file holds gets those
    // and a refusal, never more.
    std::vector<ZES_TRACE_APIDATA> two(3);
    ZES_TRACEFILE_REQUEST ask = {{0, 0, 0}, two.data(), 1, 2};
    ZES_TRACEFILE_REQUEST* p = &ask;
    LONG count = -1;
    EXPECT_EQ(ZES_tracefile_read(path.c_str(), &p, &count), -66);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[2].function[0], 0u);
    // A count-only request; a fill without records.
    ask.fill = 0;
    EXPECT_EQ(ZES_tracefile_read(path.c_str(), &p, &count), 0);
    EXPECT_EQ(count, 3);
    ZES_TRACEFILE_REQUEST none = {{0, 0, 0}, nullptr, 1, 4};
    p = &none;
    EXPECT_EQ(ZES_tracefile_read(path.c_str(), &p, &count), -66);
    EXPECT_EQ(count, 0);

    // Paths: empty, null, missing; an empty file.
    EXPECT_EQ(ZES_tracefile_read("", nullptr, &count), -66);
    EXPECT_EQ(ZES_tracefile_read(nullptr, nullptr, &count), -66);
    EXPECT_EQ(ZES_tracefile_read(dir.file("missing").c_str(), nullptr, &count), -79);
    EXPECT_EQ(count, 0);
    const std::string empty = dir.file("empty.001");
    std::ofstream(empty) << "";
    EXPECT_EQ(ZES_tracefile_read(empty.c_str(), nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    // A header longer than a line is read in pieces: the name is cut to
    // its room.
    const std::string long_name = dir.file("long.001");
    std::ofstream(long_name) << "\n~~Function: ZE_" << std::string(700, 'x') << "\nReturn: 0\n";
    const std::vector<ZES_TRACE_APIDATA> cut = rdRead(long_name);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(rdText(cut[0].function), U"ZE_" + std::u32string(60, U'x'));
}
