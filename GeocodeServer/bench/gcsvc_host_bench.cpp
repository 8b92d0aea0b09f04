// Geocoding throughput through the real kellhost: the geocoding service
// loaded from its built library with 8 workers, a service over the census
// streets of Meagher County indexed by the real kellindxb, and clients that
// post GET_GEOCODE requests over loopback HTTP (a connection per request,
// as a plain HTTP client makes them). The same number of requests is
// answered by one client, then by 8 clients at once, in three alternate
// rounds; the program prints the best rate of each side and their ratio
// (8 clients / 1 client).
//
//   kellgcsvc_host_bench [requests]
//
// `requests` (default 2000, at most 20000) is the number of requests of each
// run; every answer is checked to hold a GCCOUNT. Beside the rates it
// prints the processor time the host used per second of each run (in
// cores): on a machine that others load, a ratio below the worker count
// with the host using fewer cores than the clients could give it shows
// the processors taken, not the service waiting on itself.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <httplib.h>

#include "GcTestKit.h"
#include "HostTestKit.h"

namespace {

void defaultEnv(const char* name, const char* value) {
    if (!std::getenv(name))
        setenv(name, value, 0);
}

struct Run {
    double seconds = 0;
    double hostCores = 0; // host processor seconds per second
    int answered = 0;
    int failed = 0;
};

// The process id of this program's kellhost child, or -1.
long hostChild() {
    long found = -1;
    DIR* dir = opendir("/proc");
    if (!dir)
        return -1;
    while (struct dirent* e = readdir(dir)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (!end || *end || pid <= 0)
            continue;
        std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(in, line);
        size_t close = line.rfind(')');
        if (close == std::string::npos || line.find("(kellhost)") == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid == static_cast<long>(getpid()))
            found = pid;
    }
    closedir(dir);
    return found;
}

// User and system processor seconds of a process so far.
double processSeconds(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::strtod(field.c_str(), nullptr);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// `total` requests shared by `clients` threads, each taking the next one.
Run runClients(int port, long host, const std::vector<std::string>& requests, int clients,
               int total) {
    const double hostBefore = processSeconds(host);
    std::atomic<int> next{0};
    std::atomic<int> answered{0}, failed{0};
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(false);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            for (int i = next++; i < total; i = next++) {
                const std::string& body = requests[static_cast<size_t>(i) % requests.size()];
                auto res = client.Post("/velxml?ServiceName=streets", body, "text/xml");
                if (res && res->status == 200 &&
                    res->body.find("<GCCOUNT count=") != std::string::npos)
                    ++answered;
                else
                    ++failed;
            }
        });
    for (std::thread& t : threads)
        t.join();
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.hostCores = (processSeconds(host) - hostBefore) / run.seconds;
    run.answered = answered;
    run.failed = failed;
    return run;
}

} // namespace

int main(int argc, char** argv) {
    defaultEnv("KELLHOST", KELLGCSVC_BENCH_KELLHOST);
    defaultEnv("KELLINDXB", KELLGCSVC_BENCH_KELLINDXB);
    defaultEnv("GCSVC_LIBRARY", KELLGCSVC_BENCH_LIBRARY);
    defaultEnv("GCSVC_RULES", KELLGCSVC_BENCH_RULES);
    defaultEnv("KELLINS_FIXTURES", KELLGCSVC_BENCH_FIXTURES);
    defaultEnv("ORU_TEST_SOURCE_DIR", KELLGCSVC_BENCH_SOURCE);
    int total = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (total < 8 || total > 20000) {
        std::fprintf(stderr, "usage: %s [requests, 8 to 20000]\n", argv[0]);
        return 2;
    }
    const int workers = 8;

    hosttest::TempDir dir;
    if (!gctest::copyStyles(dir.file("install/ext/GeocodeServer/Styles"))) {
        std::fprintf(stderr, "the styles could not be copied\n");
        return 1;
    }
    std::string log;
    if (!gctest::buildIndexes(dir.file("idx"), log)) {
        std::fprintf(stderr, "kellindxb failed:\n%s\n", log.c_str());
        return 1;
    }
    dir.write("host.xml", "<KELLHOST>\n  <HTTP port=\"0\" threads=\"16\" />\n"
                          "  <ADMIN port=\"0\" />\n"
                          "  <PATHS install=\"install/bin\" output=\"output\" "
                          "services=\"services\" />\n"
                          "  <LOG file=\"kellhost.log\" levels=\"1\" />\n"
                          "  <COMPONENT name=\"GeocodeServer\" library=\"" +
                              hosttest::env("GCSVC_LIBRARY") + "\" workers=\"" +
                              std::to_string(workers) + "\" />\n</KELLHOST>\n");
    hosttest::HostProcess host;
    if (!host.start(dir.file("host.xml"), dir.path())) {
        std::fprintf(stderr, "kellhost did not start: %s\n", host.errors().c_str());
        return 1;
    }
    hosttest::Answer added = host.post(
        "/admin",
        gctest::serviceCommand("ADDSERVICE", "streets",
                               gctest::censusMap(dir.file("idx"), gctest::streetsLayer("streets"))),
        {}, host.adminPort());
    if (added.status != 200 || added.body.find("<OK />") == std::string::npos) {
        std::fprintf(stderr, "the service was not added: %s\n", added.body.c_str());
        return 1;
    }

    // Addresses of the county's streets, with and without a zone, one
    // intersection and one street that is not there.
    const char* const streets[][2] = {
        {"250 Main St", "59053"},      {"150 1st St", "59053"}, {"1050 Birky Rd", "59645"},
        {"151 Sunset Ln", ""},         {"120 main street", ""}, {"301 E Crawford St", "59645"},
        {"450 SW Folsom St", "59645"}, {"150 1st Ave SE", ""},  {"205 E Hampton St", "59645"},
        {"150 Merino Ave", "59053"},   {"410 E Grove St", ""},  {"99 Nowhere Blvd", "59645"},
    };
    std::vector<std::string> requests;
    for (const auto& s : streets)
        requests.push_back(gctest::geocodeRequest("streets", s[0], s[1]));
    requests.push_back(gctest::velxml(
        "<REQUEST><GET_GEOCODE><LAYER id=\"streets\" /><ADDRESS><GCTAG id=\"STREET\" "
        "value=\"Main St\" /><GCTAG id=\"CROSSSTREET\" value=\"Railroad Ave\" /><GCTAG "
        "id=\"ZONE\" value=\"\" /></ADDRESS></GET_GEOCODE></REQUEST>"));

    const long child = hostChild();
    // Every worker compiles its matching engine on its first request.
    runClients(host.port(), child, requests, workers,
               workers * 2 * static_cast<int>(requests.size()));

    // Alternate rounds; the best round of each side counts.
    Run one, eight;
    for (int round = 0; round < 3; ++round) {
        Run a = runClients(host.port(), child, requests, 1, total);
        Run b = runClients(host.port(), child, requests, workers, total);
        if (a.failed || b.failed) {
            one.failed += a.failed;
            eight.failed += b.failed;
        }
        if (one.answered == 0 || a.answered / a.seconds > one.answered / one.seconds)
            one = Run{a.seconds, a.hostCores, a.answered, one.failed};
        if (eight.answered == 0 || b.answered / b.seconds > eight.answered / eight.seconds)
            eight = Run{b.seconds, b.hostCores, b.answered, eight.failed};
    }
    host.stop();
    if (one.failed || eight.failed) {
        std::fprintf(stderr, "requests failed: %d with 1 client, %d with %d\n", one.failed,
                     eight.failed, workers);
        return 1;
    }
    const double rate1 = one.answered / one.seconds, rate8 = eight.answered / eight.seconds;
    std::printf("geocoding through kellhost (%d workers, %u cores), %d requests a run, best of 3\n",
                workers, std::thread::hardware_concurrency(), total);
    std::printf("  1 client : %8.1f requests/s (%.2f s, host on %.2f cores)\n", rate1, one.seconds,
                one.hostCores);
    std::printf("  %d clients: %8.1f requests/s (%.2f s, host on %.2f cores)\n", workers, rate8,
                eight.seconds, eight.hostCores);
    std::printf("  ratio %d clients / 1 client: %.2f\n", workers, rate8 / rate1);
    return 0;
}
