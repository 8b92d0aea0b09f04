/*
 * Measures how fast a multipoint is read from a COORDS text and how fast a polygon is written back
 * as text. Both benchmarks build their XML in memory, and parse it once and set up the context
 * outside the timed loop. Reading makes and releases a new object in each pass, while writing
 * reads its polygon once and repeats only toString. Items are counted in points, so the reported
 * rate is points per second.
 */
#include <string>

#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "CContext.h"
#include "CFormatter.h"
#include "COruUString.h"
#include "CVxlMultipoint.h"
#include "CVxlPolygon.h"

namespace {

// A parsed document kept for the whole run.
struct Doc {
    explicit Doc(const std::string& xml) {
        xercesc::XMLPlatformUtils::Initialize();
        parser = new xercesc::XercesDOMParser();
        parser->setLoadExternalDTD(false);
        // The source reads the bytes of `xml` in place, so the string has to live until parse()
        // returns.
        xercesc::MemBufInputSource src(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                       "bench");
        parser->parse(src);
    }
    // The parser owns the document, so elements from root() die with it; it must be deleted before
    // Terminate() shuts the library down.
    ~Doc() {
        delete parser;
        xercesc::XMLPlatformUtils::Terminate();
    }
    xercesc::DOMElement* root() { return parser->getDocument()->getDocumentElement(); }
    xercesc::XercesDOMParser* parser;
};

// For 2 points the text is "0.25 0.5;1.25 2.5;", with a separator after the last pair too.
std::string coordsText(int points) {
    std::string text;
    for (int i = 0; i < points; ++i)
        text += std::to_string(i) + ".25 " + std::to_string(i * 2) + ".5;";
    return text;
}

void BM_MultipointCoords(benchmark::State& state) {
    Doc doc("<MULTIPOINT><COORDS>" + coordsText(static_cast<int>(state.range(0))) +
            "</COORDS></MULTIPOINT>");
    CFormatter* formatter = new CFormatter();
    CContext context(formatter);
    formatter->release();
    context.setVxlVersion(u"1.1", 3);
    for (auto _ : state) {
        CVxlMultipoint* m = new CVxlMultipoint(&context);
        benchmark::DoNotOptimize(m->read(doc.root()));
        m->release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MultipointCoords)->Arg(1000)->Arg(100000);

void BM_PolygonWrite(benchmark::State& state) {
    Doc doc("<POLYGON><RING><COORDS>" + coordsText(static_cast<int>(state.range(0))) +
            "</COORDS></RING></POLYGON>");
    CFormatter* formatter = new CFormatter();
    CContext context(formatter);
    formatter->release();
    context.setVxlVersion(u"1.1", 3);
    CVxlPolygon* p = new CVxlPolygon(&context);
    p->read(doc.root());
    for (auto _ : state) {
        // A new string in each pass keeps the text from piling up over the iterations.
        COruUString out;
        p->toString(out, nullptr);
        benchmark::DoNotOptimize(out.length());
    }
    p->release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PolygonWrite)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
