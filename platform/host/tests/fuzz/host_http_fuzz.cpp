// libFuzzer harness of the host's HTTP front end: the bytes after the first
// are sent as they are to the main port (first byte even) or to the
// administration port (odd) of a host running in this process with the
// tests' component, and the answer is read until the host closes. Whatever
// the bytes, the host answers or closes within its limits, every answer is an
// HTTP response, no answer ever holds a file from outside the output
// directory, and the administration path is never opened on the main port
// without the token. HOST_HTTP_FUZZ_SHOW set prints every answer.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "HostApp.h"
#include "HostHttp.h"
#include "oru_test_tempdir.h"

namespace {

const char kSecret[] = "outside-the-output-directory-7f3a";

struct Host {
    HostApp app;
    HostHttp http{app};
    std::string services;
};

void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

Host* start() {
    const std::string dir = orutest::runDir("kellhost_http_fuzz_");
    mkdir((dir + "/output").c_str(), 0700);
    mkdir((dir + "/services").c_str(), 0700);
    mkdir((dir + "/install").c_str(), 0700);
    mkdir((dir + "/install/bin").c_str(), 0700);
    write(dir + "/output/map.png", "a map");
    write(dir + "/secret.txt", kSecret);
    write(dir + "/install/bin/secret.txt", kSecret);
    write(dir + "/admin.token", "fuzz-token-0123456789abcdef\n");
    chmod((dir + "/admin.token").c_str(), 0600);
    write(dir + "/host.xml",
          "<KELLHOST>\n"
          "  <HTTP port=\"0\" threads=\"2\" headertimeout=\"2\" keepalive=\"1\" "
          "maxrequestbytes=\"65536\" requesttimeout=\"5\" />\n"
          "  <ADMIN port=\"0\" tokenfile=\"admin.token\" />\n"
          "  <PATHS install=\"install/bin\" output=\"output\" services=\"services\" />\n"
          "  <LOG file=\"kellhost.log\" levels=\"1\" />\n"
          "  <COMPONENT name=\"Test\" library=\"" KELLHOST_TESTCOMPONENT "\" workers=\"2\" />\n"
          "</KELLHOST>\n");
    auto* host = new Host();
    host->services = dir + "/services";
    std::string error;
    if (!host->app.start(dir + "/host.xml", error) || !host->http.start(error)) {
        std::fprintf(stderr, "host http fuzz: the host does not start: %s\n", error.c_str());
        std::abort();
    }
    return host;
}

// The host closes a connection that stops in the middle of a request after
// 30 seconds (HostHttp.h); the harness waits longer than that before it
// calls a connection hung.
const int kHostCutShortSeconds = 30;
const int kWaitSeconds = kHostCutShortSeconds + 15;

// Sends the bytes and reads until the host closes; false when by the end of
// the wait the host has neither closed nor answered. A host that answered
// and still holds the connection is within its rights: pipelined requests
// whose last one is cut short are answered up to that one, whose end the
// host awaits until its limit.
bool exchange(int port, const uint8_t* data, size_t size, std::string& answer) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return true;
    }
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    // The end of the request is sent once the host has had time to take the
    // bytes: the event loop (edge-triggered) notices an end that arrives with
    // the bytes only when the connection's 30 seconds are out, which is the
    // host's bound for a request that stops in the middle, not a fault.
    pollfd first{fd, POLLIN, 0};
    poll(&first, 1, 20);
    shutdown(fd, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
    char buffer[65536];
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            closed = true;
        else
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return closed || !answer.empty();
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Whether the planted secret is in `text`, by a plain loop: the fuzzer is
// not shown the secret by its comparison hooks, so it does not write it into
// requests that the host then quotes.
bool holdsSecret(const std::string& text) {
    const size_t n = sizeof kSecret - 1;
    for (size_t i = 0; i + n <= text.size(); ++i) {
        size_t k = 0;
        while (k < n && text[i + k] == kSecret[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

void fail(const char* what, const uint8_t* data, size_t size, const std::string& answer) {
    std::fprintf(stderr, "host http fuzz: %s\nrequest: %.*s\nanswer: %.2000s\n", what,
                 static_cast<int>(size), reinterpret_cast<const char*>(data), answer.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Host* host = start();
    if (size < 1)
        return 0;
    const bool admin = data[0] & 1;
    std::string answer;
    if (!exchange(admin ? host->http.adminPort() : host->http.port(), data + 1, size - 1, answer))
        fail("the host neither answered nor closed", data + 1, size - 1, answer);
    static const bool show = std::getenv("HOST_HTTP_FUZZ_SHOW") != nullptr;
    if (show)
        std::fprintf(stderr, "answer: %.400s\n", answer.c_str());
    if (!answer.empty() && answer.compare(0, 7, "HTTP/1.") != 0)
        fail("the answer is not an HTTP response", data + 1, size - 1, answer);
    if (holdsSecret(answer) && !holdsSecret(std::string(reinterpret_cast<const char*>(data), size)))
        fail("a file outside the output directory was served", data + 1, size - 1, answer);
    // The test component accepts a service only through the administration
    // path, which the main port opens only with the token (never sent here).
    if (!admin && has(answer, "<OK />"))
        fail("the administration path opened without the token", data + 1, size - 1, answer);
    return 0;
}
