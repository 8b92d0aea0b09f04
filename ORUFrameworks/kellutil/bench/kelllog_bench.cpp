// Log line formatting: every message of the process goes through it.
#include <memory>

#include <benchmark/benchmark.h>
#include <unicode/smpdtfmt.h>

#include "COruUString.h"
#include "kelllog.h"

namespace {

// The log type is set once before the loop, so just the formatting of a line is timed.
// veloru_logSetType gets typeTemplate while it is still empty and must run before
// veloru_logFormatLine uses it.
void formatLine(benchmark::State& state, const char* type) {
    UErrorCode st = U_ZERO_ERROR;
    // Creating an ICU date format is costly, so both are made outside the loop and lent to it.
    std::unique_ptr<icu::DateFormat> df(
        new icu::SimpleDateFormat(icu::UnicodeString(u"yyyy-MM-dd"), st));
    std::unique_ptr<icu::DateFormat> tf(
        new icu::SimpleDateFormat(icu::UnicodeString(u"HH:mm:ss"), st));
    COruUString lineTemplate("[%d %t][%p %h %l] %m", static_cast<const char*>(nullptr));
    COruUString typeName(type, static_cast<const char*>(nullptr)), typeTemplate, extension;
    veloru_logSetType(typeName, lineTemplate, typeTemplate, extension);
    // Quotes and angle brackets have a meaning in CSV and XML, so the message is not plain text
    // for those types.
    COruUString message("Layer \"roads\" drew 12345 features in 0.25 s <ok>",
                        static_cast<const char*>(nullptr));
    COruUString line;
    for (auto _ : state) {
        veloru_logFormatLine(line, 16, typeTemplate, message, nullptr, df.get(), tf.get());
        benchmark::DoNotOptimize(line.length());
    }
}

void BM_LogLineDefault(benchmark::State& state) {
    formatLine(state, "");
}
void BM_LogLineXml1(benchmark::State& state) {
    formatLine(state, "xml1");
}
void BM_LogLineCsv(benchmark::State& state) {
    formatLine(state, "csv");
}

BENCHMARK(BM_LogLineDefault);
BENCHMARK(BM_LogLineXml1);
BENCHMARK(BM_LogLineCsv);

} // namespace

BENCHMARK_MAIN();
