// kellhost: the host process of the map server's service components.
//
//   kellhost --config FILE [--port-file FILE]
//       serves HTTP until SIGINT or SIGTERM; with --port-file the ports
//       really bound are written there ("PORT ADMINPORT").
//   kellhost --config FILE [--service NAME] [--component NAME] [--admin] REQUEST
//       answers one request (a file, or "-" for standard input) and writes
//       the VelXML response to standard output. --admin lets the request be
//       an administration command (ADDSERVICE, CHANGESERVICE, REMOVESERVICE).
//   kellhost --hash-password
//       reads a password (one line) from standard input and prints its salted
//       hash for a USER element's passwordhash.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <sstream>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "HostApp.h"
#include "HostAuth.h"
#include "HostHttp.h"
#include "HostLog.h"

namespace {

// Returns nothing, so callers write `return kellhostUsage(), 2`: the comma operator prints the
// text and then yields the exit code.
void kellhostUsage() {
    std::fprintf(stderr,
                 "usage: kellhost --config FILE [--port-file FILE]\n"
                 "       kellhost --config FILE [--service NAME] [--component NAME] [--admin] "
                 "REQUEST|-\n"
                 "       kellhost --hash-password < PASSWORD\n");
}

// Reads one line from standard input (without echo on a terminal) and
// prints its hash.
int kellhostHashPassword() {
    // `saved` is only meaningful when `terminal` is true. With a pipe or a file as input, no
    // terminal setting is touched and no prompt appears.
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        // The prompt goes to stderr, which leaves stdout holding the hash alone.
        std::fputs("password: ", stderr);
    }
    std::string password;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    // Echo is restored before any return below, because the terminal keeps its settings after the
    // process ends.
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // getline removes only the '\n', so input with CRLF line ends would otherwise hash "secret\r"
    // instead of "secret".
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (!read || password.empty()) {
        std::fputs("kellhost: no password on standard input\n", stderr);
        return 1;
    }
    std::string error;
    const std::string hash = HostAuth::hashPassword(password, error);
    // The plain text is wiped before the hash is checked, so success and failure both pass here.
    // Indexing [0] relies on the empty case having returned above.
    explicit_bzero(&password[0], password.size());
    if (hash.empty()) {
        std::fprintf(stderr, "kellhost: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", hash.c_str());
    return 0;
}

// Reads the whole request into `out`, at most `limit` bytes; a request of exactly `limit` bytes is
// accepted. On false `error` is set, and `out` may hold the part read so far.
bool kellhostReadRequest(const std::string& path, std::size_t limit, std::string& out,
                         std::string& error) {
    std::istream* in = &std::cin;
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) {
            error = "cannot open " + path;
            return false;
        }
        in = &file;
    }
    char buffer[65536];
    out.clear();
    // A short read sets the stream's fail state but still delivers bytes, hence gcount: 70000
    // bytes arrive as 65536 and then 4464, and the loop ends after the second.
    while (*in) {
        in->read(buffer, sizeof buffer);
        std::streamsize n = in->gcount();
        if (n <= 0)
            break;
        // Checked before appending, so `out` never grows past the limit however long the input is.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            error =
                "the request is larger than the host accepts (" + std::to_string(limit) + " bytes)";
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

// Exit codes: 0 for success, 1 for a failure while running or an answer whose status is not 200, 2
// for a wrong command line.
int main(int argc, char** argv) {
    std::string config, portFile, service, component, request;
    bool admin = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the following argument as it stands and advances `i` past it; false when the
        // option is the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (a == "--config") {
            if (!value(config))
                return kellhostUsage(), 2;
        } else if (a == "--port-file") {
            if (!value(portFile))
                return kellhostUsage(), 2;
        } else if (a == "--service") {
            if (!value(service))
                return kellhostUsage(), 2;
        } else if (a == "--component") {
            if (!value(component))
                return kellhostUsage(), 2;
        } else if (a == "--admin") {
            admin = true;
        } else if (a == "--hash-password") {
            return argc == 2 ? kellhostHashPassword() : (kellhostUsage(), 2);
        } else if (a == "--help" || a == "-h") {
            kellhostUsage();
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "kellhost: unknown option %s\n", a.c_str());
            return kellhostUsage(), 2;
        } else if (request.empty()) {
            request = a;
        } else {
            return kellhostUsage(), 2;
        }
    }
    if (config.empty())
        return kellhostUsage(), 2;

    // The signals that stop the server are taken by one thread only.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so blocking has to come before the
    // host starts any. With a request on the command line the signals keep their usual effect.
    if (request.empty())
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    HostApp app;
    std::string error;
    if (!app.start(config, error)) {
        std::fprintf(stderr, "kellhost: %s\n", error.c_str());
        return 1;
    }

    if (!request.empty()) {
        std::string body;
        // The size limit comes from the configuration, so the request is read only after the
        // start. A read failure still gives the caller a response on stdout.
        if (!kellhostReadRequest(request, app.config().maxRequestBytes, body, error)) {
            std::fputs(HostApp::errorResponse(error).c_str(), stdout);
            return 1;
        }
        HostAnswer answer = app.handle(body, service, component, admin, nullptr);
        std::fwrite(answer.body.data(), 1, answer.body.size(), stdout);
        std::fflush(stdout);
        return answer.status == 200 ? 0 : 1;
    }

    HostHttp http(app);
    if (!http.start(error)) {
        std::fprintf(stderr, "kellhost: %s\n", error.c_str());
        return 1;
    }
    app.log().line(
        0, "listening on http://" + app.config().httpAddress + ":" + std::to_string(http.port()) +
               (http.adminPort() >= 0
                    ? ", administration on http://127.0.0.1:" + std::to_string(http.adminPort())
                    : std::string()));
    if (!portFile.empty()) {
        // The ports go to a temporary file that is then renamed, so a process waiting for
        // `portFile` never sees it half written. Closing first flushes the text, which lets the
        // check of `out` catch a failed write.
        std::string temp = portFile + ".tmp";
        std::ofstream out(temp);
        out << http.port() << " " << http.adminPort() << "\n";
        out.close();
        if (!out || std::rename(temp.c_str(), portFile.c_str()) != 0) {
            std::fprintf(stderr, "kellhost: cannot write %s\n", portFile.c_str());
            http.stop();
            return 1;
        }
    }
    int signal = 0;
    // sigwait needs the signals blocked, as done above; one that arrived during start-up stayed
    // pending and is taken here at once.
    sigwait(&stopSignals, &signal);
    app.log().line(0, std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    // The HTTP side works on `app`, so it stops first.
    http.stop();
    app.stop();
    return 0;
}
