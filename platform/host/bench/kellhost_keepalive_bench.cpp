// Time per request through the real kellhost over loopback, on one
// kept-alive connection against a new connection per request: a VelXML
// request whose headers and body go out in one write, the same request
// written in two (headers, then body, as many HTTP clients write it), the
// same request through cpp-httplib's client, and a 64 KiB file of the output
// directory. The host runs the tests' own component with one worker.
//
//   kellhost_keepalive_bench [requests]
//
// `requests` (default 200, at most 5000) is the number of requests of each
// run; every answer is checked. For each case it prints the mean time per
// request both ways and their ratio (kept-alive / new connection): a kept
// connection saves the connection's set-up, so the ratio is below 1 unless
// something holds kept connections back.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <httplib.h>

#include "HostTestKit.h"

namespace {

void defaultEnv(const char* name, const char* value) {
    if (!std::getenv(name))
        setenv(name, value, 0);
}

using Clock = std::chrono::steady_clock;

// Mean milliseconds per request of `requests` calls of `one`; -1 when one
// failed.
double timeRequests(int requests, const std::function<bool()>& one) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < requests; ++i)
        if (!one())
            return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / requests;
}

bool answerHolds(const hosttest::Answer& a, const std::string& part) {
    return a.status == 200 && a.body.find(part) != std::string::npos;
}

} // namespace

int main(int argc, char** argv) {
    defaultEnv("KELLHOST", KELLHOST_BENCH_KELLHOST);
    const int requests = argc > 1 ? std::atoi(argv[1]) : 200;
    if (requests < 1 || requests > 5000) {
        std::fprintf(stderr, "usage: kellhost_keepalive_bench [requests (1 to 5000)]\n");
        return 2;
    }
    hosttest::TempDir dir;
    mkdir(dir.file("install").c_str(), 0750);
    mkdir(dir.file("install/bin").c_str(), 0750);
    mkdir(dir.file("output").c_str(), 0750);
    const std::string file(64 * 1024, 'k');
    dir.write("output/bench.png", file);
    dir.write("host.xml", hosttest::configText(KELLHOST_BENCH_COMPONENT, 1,
                                               "  <HTTP port=\"0\" keepalive=\"60\" />\n", ""));
    hosttest::HostProcess host;
    if (!host.start(dir.file("host.xml"), dir.path())) {
        std::fprintf(stderr, "kellhost did not start: %s\n", host.errors().c_str());
        return 1;
    }
    const int port = host.port();
    const std::string echo = hosttest::velxml("<REQUEST><ECHO/></REQUEST>");
    const std::string echoed = "component=\"TestServer\"";

    // One request on `connection`: `split` writes headers and body apart.
    auto velxmlOn = [&](hosttest::HostConnection& connection, bool split, bool close) {
        return connection.send("POST", "/velxml", echo, split, close) &&
               answerHolds(connection.receive(), echoed);
    };
    auto fileOn = [&](hosttest::HostConnection& connection, bool close) {
        if (!connection.send("GET", "/output/bench.png", "", false, close))
            return false;
        hosttest::Answer a = connection.receive();
        return a.status == 200 && a.body == file;
    };
    struct Case {
        const char* name;
        std::function<double()> kept;
        std::function<double()> fresh;
    };
    const Case cases[] = {
        {"VelXML, one write",
         [&] {
             hosttest::HostConnection c(port);
             return timeRequests(requests, [&] { return velxmlOn(c, false, false); });
         },
         [&] {
             return timeRequests(requests, [&] {
                 hosttest::HostConnection c(port);
                 return velxmlOn(c, false, true);
             });
         }},
        {"VelXML, headers and body apart",
         [&] {
             hosttest::HostConnection c(port);
             return timeRequests(requests, [&] { return velxmlOn(c, true, false); });
         },
         [&] {
             return timeRequests(requests, [&] {
                 hosttest::HostConnection c(port);
                 return velxmlOn(c, true, true);
             });
         }},
        {"VelXML, cpp-httplib client",
         [&] {
             httplib::Client client("127.0.0.1", port);
             client.set_keep_alive(true);
             return timeRequests(requests, [&] {
                 auto res = client.Post("/velxml", echo, "text/xml");
                 return res && res->status == 200 && res->body.find(echoed) != std::string::npos;
             });
         },
         [&] {
             return timeRequests(requests, [&] {
                 httplib::Client client("127.0.0.1", port);
                 auto res = client.Post("/velxml", echo, "text/xml");
                 return res && res->status == 200 && res->body.find(echoed) != std::string::npos;
             });
         }},
        {"64 KiB output file",
         [&] {
             hosttest::HostConnection c(port);
             return timeRequests(requests, [&] { return fileOn(c, false); });
         },
         [&] {
             return timeRequests(requests, [&] {
                 hosttest::HostConnection c(port);
                 return fileOn(c, true);
             });
         }},
    };
    // The component and the host warm up before the first run.
    {
        hosttest::HostConnection c(port);
        timeRequests(50, [&] { return velxmlOn(c, false, false); });
    }
    std::printf("%d requests per run; milliseconds per request\n", requests);
    std::printf("%-32s %12s %12s %8s\n", "case", "kept-alive", "new conn.", "ratio");
    int failed = 0;
    for (const Case& c : cases) {
        const double kept = c.kept();
        const double fresh = c.fresh();
        if (kept < 0 || fresh < 0) {
            std::printf("%-32s a request failed\n", c.name);
            ++failed;
            continue;
        }
        std::printf("%-32s %12.3f %12.3f %8.2f\n", c.name, kept, fresh, kept / fresh);
    }
    if (host.stop() != 0) {
        std::fprintf(stderr, "kellhost did not stop cleanly: %s\n", host.errors().c_str());
        return 1;
    }
    return failed == 0 ? 0 : 1;
}
