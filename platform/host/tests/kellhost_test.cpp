// The host run for real: kellhost started on loopback in a temporary
// directory with the tests' own component, driven over HTTP and from the
// command line.

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "HostTestKit.h"

using namespace hosttest;

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::string kEcho = velxml("<REQUEST><ECHO/></REQUEST>");

// A connection to the host's `port` from the loopback address `source`
// (127.x.y.z: every one is a client address of its own), or -1.
int connectFrom(const std::string& source, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the host closed the connection within `waitMs` (it sent nothing
// before closing; `got` keeps whatever it sent).
bool closedByHost(int fd, int waitMs, std::string* got = nullptr) {
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    if (poll(&p, 1, waitMs) <= 0)
        return false;
    char buffer[4096];
    for (int i = 0; i < 64; ++i) {
        ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (got)
                got->append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return false;
}

// A whole request written on `fd` and the answer read until the host closes
// or the answer's body is in (at most 10 s).
std::string exchangeOn(int fd, const std::string& body) {
    std::string request = "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body;
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return "";
    std::string answer;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    return answer;
}

// The resident memory of a process in KiB (-1 when unknown).
long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The number of descriptors a process has open (-1 when unknown).
int openFiles(pid_t pid) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir)
        return -1;
    int count = 0;
    while (struct dirent* e = readdir(dir))
        count += e->d_name[0] == '.' ? 0 : 1;
    closedir(dir);
    return count;
}

// The test opens more sockets than the usual soft limit.
void raiseFileLimit(rlim_t wanted) {
    struct rlimit files;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < wanted) {
        files.rlim_cur = std::min(wanted, files.rlim_max);
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
};

class KellHost : public ::testing::Test {
  protected:
    void SetUp() override {
        library = env("KELLHOST_TESTCOMPONENT");
        ASSERT_FALSE(env("KELLHOST").empty());
        ASSERT_FALSE(library.empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
    }
    // Writes the configuration and starts the host.
    bool startHost(int workers = 1, const std::string& hostExtra = "",
                   const std::string& componentExtra = "") {
        dir.write("host.xml", configText(library, workers,
                                         "  <HTTP port=\"0\" maxrequestbytes=\"4096\" />\n"
                                         "  <ADMIN port=\"0\" />\n" +
                                             hostExtra,
                                         componentExtra));
        return host.start(dir.file("host.xml"), dir.path());
    }
    Answer admin(const std::string& body, const std::string& query = "") {
        return host.post("/admin" + query, body, {}, host.adminPort());
    }

    TempDir dir;
    std::string library;
    HostProcess host;
};

TEST_F(KellHost, AnswersOverHttpWithTheHostContract) {
    ASSERT_TRUE(startHost(1, "  <CAPABILITIES>forbidden=none</CAPABILITIES>\n",
                          "    <SETTING name=\"Custom\" value=\"a&amp;b\" />\n"))
        << host.errors();
    Answer a = host.post("/velxml?ServiceName=world", kEcho);
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(contains(a.body, "component=\"TestServer\"")) << a.body;
    EXPECT_TRUE(contains(a.body, "service=\"world\"")) << a.body;
    EXPECT_TRUE(contains(a.body, "install=\"" + dir.file("install/bin") + "\"")) << a.body;
    EXPECT_TRUE(contains(a.body, "capabilities=\"forbidden=none\"")) << a.body;
    // Requests may not name output files unless the configuration says so.
    EXPECT_TRUE(contains(a.body, "AllowRequestOutput=\"false\"")) << a.body;
    EXPECT_FALSE(contains(a.body, "AllowResponsePath=")) << a.body;
    EXPECT_TRUE(contains(a.body, "Custom=\"a&b\"")) << a.body;
    EXPECT_EQ(host.stop(), 0);
}

// A request wakes the worker that went idle last, not every waiting one:
// requests sent one after another are answered by at most two workers (the
// last one, or the one before it while the last is still on its way back),
// while requests at the same time still spread over the workers.
TEST_F(KellHost, RequestsInTurnAreAnsweredByTheWorkerIdleLast) {
    ASSERT_TRUE(startHost(4)) << host.errors();
    auto threadOf = [](const Answer& a) {
        auto at = a.body.find("thread=\"");
        return at == std::string::npos ? std::string()
                                       : a.body.substr(at, a.body.find('"', at + 8) - at);
    };
    std::set<std::string> inTurn;
    for (int i = 0; i < 30; ++i) {
        Answer a = host.post("/velxml?ServiceName=world", kEcho);
        ASSERT_EQ(a.status, 200) << a.body;
        inTurn.insert(threadOf(a));
    }
    EXPECT_LE(inTurn.size(), 2u);
    EXPECT_FALSE(inTurn.count(std::string()));

    std::set<std::string> together;
    for (int round = 0; round < 20 && together.size() < 4; ++round) {
        std::vector<std::thread> clients;
        std::vector<Answer> answers(4);
        for (int k = 0; k < 4; ++k)
            clients.emplace_back([&, k] {
                answers[static_cast<std::size_t>(k)] = host.post(
                    "/velxml?ServiceName=world", velxml("<REQUEST><PAUSE/><ECHO/></REQUEST>"));
            });
        for (auto& t : clients)
            t.join();
        for (const Answer& a : answers)
            together.insert(threadOf(a));
    }
    EXPECT_EQ(together.size(), 4u);
    EXPECT_EQ(host.stop(), 0);
}

TEST_F(KellHost, AdministrationOnlyOnTheAdministrationPath) {
    ASSERT_TRUE(startHost()) << host.errors();
    std::string add = addService("world", "<CONFIG/>");
    Answer refused = host.post("/velxml?ServiceName=world", add);
    EXPECT_EQ(refused.status, 403);
    EXPECT_TRUE(contains(refused.body, "<ERROR machine=")) << refused.body;
    EXPECT_FALSE(dir.exists("services/TestServer/world.xml"));
    // The main port has no administration path without a token.
    EXPECT_EQ(host.post("/admin", add).status, 404);
    // And the administration path takes nothing else.
    EXPECT_EQ(admin(kEcho).status, 400);

    Answer ok = admin(add);
    EXPECT_EQ(ok.status, 200);
    EXPECT_TRUE(contains(ok.body, "<OK />")) << ok.body;
    EXPECT_TRUE(dir.exists("services/TestServer/world.xml"));
    EXPECT_TRUE(
        contains(host.post("/velxml?ServiceName=world", kEcho).body, "services=\"world;\""));
}

TEST_F(KellHost, ServicesSurviveARestartOnEveryWorker) {
    ASSERT_TRUE(startHost(2)) << host.errors();
    ASSERT_TRUE(contains(admin(addService("world", "<CONFIG/>")).body, "<OK />"));
    ASSERT_TRUE(contains(admin(addService("lakes", "<CONFIG/>")).body, "<OK />"));
    std::string change =
        velxml("<ADMIN><CHANGESERVICE name=\"lakes\"><CONFIG/></CHANGESERVICE></ADMIN>");
    ASSERT_TRUE(contains(admin(change).body, "<OK />"));
    // A change is kept as the definition it now is.
    std::string kept = dir.read("services/TestServer/lakes.xml");
    EXPECT_TRUE(contains(kept, "ADDSERVICE")) << kept;
    EXPECT_FALSE(contains(kept, "CHANGESERVICE")) << kept;
    // Definitions hold the services' passwords: only the host's user reads
    // them, and one an earlier host left open is closed when it is read.
    auto mode = [&](const std::string& name) {
        struct stat st;
        return stat(dir.file(name).c_str(), &st) == 0 ? (st.st_mode & 07777) : 01;
    };
    EXPECT_EQ(mode("services/TestServer/lakes.xml"), 0600u);
    EXPECT_EQ(mode("services/TestServer/world.xml"), 0600u);
    EXPECT_EQ(mode("services/TestServer") & 077, 0u);
    ASSERT_EQ(host.stop(), 0);
    ASSERT_EQ(chmod(dir.file("services/TestServer/world.xml").c_str(), 0644), 0);

    ASSERT_TRUE(startHost(2)) << host.errors();
    // Both workers hold both services: ask until both threads answered.
    std::set<std::string> threads;
    for (int i = 0; i < 40 && threads.size() < 2; ++i) {
        std::vector<std::thread> clients;
        std::vector<Answer> answers(4);
        for (int k = 0; k < 4; ++k)
            clients.emplace_back([&, k] {
                answers[static_cast<std::size_t>(k)] =
                    host.post("/velxml?ServiceName=world", velxml("<REQUEST><PAUSE/><ECHO/>"
                                                                  "</REQUEST>"));
            });
        for (auto& t : clients)
            t.join();
        for (const Answer& a : answers) {
            ASSERT_TRUE(contains(a.body, "services=\"lakes;world;\"")) << a.body;
            auto at = a.body.find("thread=\"");
            threads.insert(a.body.substr(at, a.body.find('"', at + 8) - at));
        }
    }
    EXPECT_EQ(threads.size(), 2u);
    EXPECT_EQ(mode("services/TestServer/world.xml"), 0600u);

    Answer removed = admin(velxml("<ADMIN><REMOVESERVICE name=\"world\"/></ADMIN>"));
    EXPECT_TRUE(contains(removed.body, "<OK />")) << removed.body;
    EXPECT_FALSE(dir.exists("services/TestServer/world.xml"));
    EXPECT_TRUE(dir.exists("services/TestServer/lakes.xml"));
}

TEST_F(KellHost, RefusedAndUnsafeServicesAreNotKept) {
    ASSERT_TRUE(startHost()) << host.errors();
    Answer refused = admin(addService("refused1", "<CONFIG/>"));
    EXPECT_TRUE(contains(refused.body, "<ERROR>refused</ERROR>")) << refused.body;
    EXPECT_FALSE(dir.exists("services/TestServer/refused1.xml"));
    for (const char* name : {"../escape", "a/b", ".hidden", ""}) {
        Answer a = admin(addService(name, "<CONFIG/>"));
        EXPECT_EQ(a.status, 400) << name;
        EXPECT_TRUE(contains(a.body, "<ERROR machine=")) << a.body;
    }
    EXPECT_FALSE(dir.exists("escape.xml"));
    EXPECT_FALSE(dir.exists("services/escape.xml"));
    // A service of a component that is not configured.
    EXPECT_EQ(admin(addService("x", "<CONFIG/>"), "?Component=Nothing").status, 404);
}

TEST_F(KellHost, TokenOpensTheAdministrationPathOnTheMainPort) {
    dir.write("token", "0123456789abcdef0123\n");
    chmod(dir.file("token").c_str(), 0644);
    std::string extra = "  <ADMIN tokenfile=\"token\" />\n";
    dir.write("host.xml", configText(library, 1, "  <HTTP port=\"0\" />\n" + extra, ""));
    // A token others can read is refused.
    EXPECT_FALSE(host.start(dir.file("host.xml"), dir.path()));
    EXPECT_TRUE(contains(host.errors(), "0600")) << host.errors();

    chmod(dir.file("token").c_str(), 0600);
    ASSERT_TRUE(host.start(dir.file("host.xml"), dir.path())) << host.errors();
    std::string add = addService("world", "<CONFIG/>");
    EXPECT_EQ(host.post("/admin", add).status, 403);
    EXPECT_EQ(host.post("/admin", add, {{"X-Kell-Admin-Token", "0123456789abcdef0124"}}).status,
              403);
    Answer ok = host.post("/admin", add, {{"X-Kell-Admin-Token", "0123456789abcdef0123"}});
    EXPECT_TRUE(contains(ok.body, "<OK />")) << ok.body;
    EXPECT_TRUE(dir.exists("services/TestServer/world.xml"));
}

TEST_F(KellHost, BadRequestsGetVelXmlErrors) {
    ASSERT_TRUE(startHost()) << host.errors();
    struct Case {
        const char* what;
        std::string body;
        int status;
    } cases[] = {
        {"not XML", "this is not XML", 400},
        {"truncated", "<VELXML><REQUEST><ECHO", 400},
        {"an internal entity", "<!DOCTYPE VELXML [<!ENTITY a \"<ADMIN/>\">]><VELXML>&a;</VELXML>",
         400},
        {"an external entity",
         "<!DOCTYPE VELXML [<!ENTITY a SYSTEM \"file:///etc/passwd\">]><VELXML>&a;</VELXML>", 400},
        {"too large", velxml("<REQUEST>" + std::string(5000, ' ') + "</REQUEST>"), 413},
        {"no answer", velxml("<REQUEST><SILENT/></REQUEST>"), 500},
    };
    for (const Case& c : cases) {
        Answer a = host.post("/velxml", c.body);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_TRUE(contains(a.body, "<VELXML version=\"1.1\">")) << c.what << ": " << a.body;
        EXPECT_TRUE(contains(a.body, "<ERROR machine=")) << c.what << ": " << a.body;
        EXPECT_FALSE(contains(a.body, "root:")) << c.what;
    }
    // The host still serves.
    EXPECT_EQ(host.post("/velxml", kEcho).status, 200);
}

TEST_F(KellHost, RequestsRunningPastTheirTimeAreInterrupted) {
    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" requesttimeout=\"1\" />\n")) << host.errors();
    Answer a = host.post("/velxml", velxml("<REQUEST><SLEEP/></REQUEST>"));
    EXPECT_TRUE(contains(a.body, "<INTERRUPTED />")) << a.body;
}

TEST_F(KellHost, AClientThatGoesAwayInterruptsItsRequest) {
    ASSERT_TRUE(startHost()) << host.errors();
    {
        httplib::Client client("127.0.0.1", host.port());
        client.set_read_timeout(1, 0);
        auto res = client.Post("/velxml", velxml("<REQUEST><SLEEP/></REQUEST>"), "text/xml");
        EXPECT_FALSE(res);
    }
    // The one worker is free again once the host noticed, and the component
    // saw the interruption.
    Answer a = host.post("/velxml", kEcho);
    EXPECT_TRUE(contains(a.body, "interrupts=\"1\"")) << a.body;
}

TEST_F(KellHost, OutputFilesAreServedFromTheOutputDirectoryOnly) {
    ASSERT_TRUE(startHost()) << host.errors();
    dir.write("output/map_1.png", "PNGDATA");
    dir.write("secret.txt", "secret");
    symlink(dir.file("secret.txt").c_str(), dir.file("output/link.png").c_str());
    dir.write("output/.hidden", "hidden");
    Answer a = host.get("/output/map_1.png");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "PNGDATA");
    for (const char* path :
         {"/output/../secret.txt", "/output/%2e%2e%2fsecret.txt", "/output/link.png",
          "/output/.hidden", "/output/missing.png", "/output/", "/secret.txt"}) {
        Answer b = host.get(path);
        EXPECT_EQ(b.status, 404) << path;
        EXPECT_FALSE(contains(b.body, "secret")) << path;
    }
}

// One kept-alive connection serves requests of every kind in turn: VelXML
// answers, files of the output directory (a small one and one sent in many
// pieces), refusals of missing files and paths, a request over the size
// limit, and requests whose headers and body come in separate writes; each
// answer is whole and the host keeps the connection open until the client
// asks it to close.
TEST_F(KellHost, AKeptAliveConnectionServesRequestsInTurn) {
    ASSERT_TRUE(startHost()) << host.errors();
    dir.write("output/map_1.png", "PNGDATA");
    std::string large(300000, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919u) >> 3);
    dir.write("output/large.png", large);
    const std::string tooLarge =
        velxml("<REQUEST><ECHO/></REQUEST><!--" + std::string(5000, 'x') + "-->");
    struct Case {
        const char* method;
        const char* path;
        std::string body;
        bool split;
        int status;
        std::string expected; // the whole body, or a part of it after '~'
    };
    const std::vector<Case> cases = {
        {"POST", "/velxml", kEcho, false, 200, "~component=\"TestServer\""},
        {"GET", "/output/map_1.png", "", false, 200, "PNGDATA"},
        {"POST", "/velxml", kEcho, true, 200, "~component=\"TestServer\""},
        {"GET", "/output/missing.png", "", false, 404, ""},
        {"GET", "/output/large.png", "", false, 200, large},
        {"POST", "/velxml", tooLarge, true, 413, "~larger than the host accepts"},
        {"POST", "/velxml", kEcho, true, 200, "~component=\"TestServer\""},
        {"POST", "/nowhere", kEcho, false, 404, ""},
        {"GET", "/output/../host.xml", "", false, 404, ""},
        {"POST", "/velxml", "<VELXML", false, 400, "~<ERROR"},
        {"GET", "/output/map_1.png", "", false, 200, "PNGDATA"},
        {"POST", "/velxml", kEcho, false, 200, "~component=\"TestServer\""},
    };
    HostConnection connection(host.port());
    ASSERT_TRUE(connection.isOpen());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string what = std::to_string(i) + ": " + c.method + " " + c.path;
        ASSERT_TRUE(connection.send(c.method, c.path, c.body, c.split)) << what;
        Answer a = connection.receive();
        ASSERT_EQ(a.status, c.status) << what << "\n" << a.headers;
        if (!c.expected.empty() && c.expected[0] == '~')
            EXPECT_TRUE(contains(a.body, c.expected.substr(1))) << what << "\n" << a.body;
        else
            EXPECT_TRUE(a.body == c.expected) << what << ": " << a.body.size() << " bytes";
        EXPECT_FALSE(contains(a.headers, "Connection: close")) << what << "\n" << a.headers;
        EXPECT_FALSE(connection.closedByHost(0)) << what;
    }
    // The client's last request says it closes: the host answers and closes.
    ASSERT_TRUE(connection.send("POST", "/velxml", kEcho, false, true));
    Answer last = connection.receive();
    EXPECT_EQ(last.status, 200);
    EXPECT_TRUE(contains(last.body, "component=\"TestServer\"")) << last.body;
    EXPECT_TRUE(connection.closedByHost(5000));
    EXPECT_EQ(host.stop(), 0) << host.errors();
    EXPECT_FALSE(contains(host.errors(), "Sanitizer")) << host.errors();
}

// Answers are written in the room an earlier answer left behind and sent
// from it: a small answer after a large one carries its own bytes and its
// own length only, on one kept-alive connection and on fresh ones.
TEST_F(KellHost, AnAnswerInTheRoomOfALargerOneIsExact) {
    ASSERT_TRUE(startHost(1)) << host.errors();
    const std::string big = velxml("<REQUEST><BIG/></REQUEST>");
    const auto lengthOf = [](const Answer& a) -> long long {
        std::string lower = a.headers;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t at = lower.find("content-length:");
        return at == std::string::npos ? -1 : std::atoll(lower.c_str() + at + 15);
    };
    // The first answer of the only worker is written in fresh room.
    const Answer first = host.post("/velxml", kEcho);
    ASSERT_EQ(first.status, 200);
    ASSERT_TRUE(contains(first.body, "component=\"TestServer\"")) << first.body;
    const Answer large = host.post("/velxml", big);
    ASSERT_EQ(large.status, 200);
    ASSERT_GT(large.body.size(), 3u * 1024u * 1024u);
    HostConnection connection(host.port());
    ASSERT_TRUE(connection.isOpen());
    for (int round = 0; round < 3; ++round) {
        const std::string what = "round " + std::to_string(round);
        ASSERT_TRUE(connection.send("POST", "/velxml", big)) << what;
        const Answer b = connection.receive();
        ASSERT_EQ(b.status, 200) << what;
        EXPECT_TRUE(b.body == large.body) << what << ": " << b.body.size() << " bytes";
        EXPECT_EQ(lengthOf(b), static_cast<long long>(large.body.size())) << what;
        ASSERT_TRUE(connection.send("POST", "/velxml", kEcho)) << what;
        const Answer small = connection.receive();
        ASSERT_EQ(small.status, 200) << what;
        EXPECT_TRUE(small.body == first.body) << what << ": " << small.body.size() << " bytes";
        EXPECT_EQ(lengthOf(small), static_cast<long long>(first.body.size())) << what << "\n"
                                                                              << small.headers;
        // And on a connection of its own.
        const Answer fresh = host.post("/velxml", kEcho);
        EXPECT_TRUE(fresh.body == first.body) << what << ": " << fresh.body.size() << " bytes";
    }
    EXPECT_EQ(host.stop(), 0) << host.errors();
    EXPECT_FALSE(contains(host.errors(), "Sanitizer")) << host.errors();
}

TEST_F(KellHost, WorkspacesComeFromTheControllerWithinTheDataRoots) {
    mkdir(dir.file("data").c_str(), 0750);
    mkdir(dir.file("other").c_str(), 0750);
    ASSERT_TRUE(startHost(1, "  <DATA root=\"data\" />\n")) << host.errors();
    auto ask = [&](const std::string& directory) {
        return host
            .post("/velxml",
                  velxml("<REQUEST><WORKSPACE>|" + directory + "|</WORKSPACE></REQUEST>"))
            .body;
    };
    EXPECT_TRUE(contains(ask(dir.file("data")), "made=\"true\""));
    EXPECT_TRUE(contains(ask("data"), "made=\"true\""));
    EXPECT_TRUE(contains(ask(dir.file("other")), "made=\"false\""));
    EXPECT_TRUE(contains(ask(dir.file("data/../other")), "made=\"false\""));
    EXPECT_TRUE(contains(ask(dir.file("missing")), "made=\"false\""));
}

// Image workspaces are raster workspaces of the GDAL source over a directory
// inside the data roots; their datasets are files of that directory only.
TEST_F(KellHost, ImageWorkspacesOpenGeoTiffsOfTheirDirectory) {
    mkdir(dir.file("data").c_str(), 0750);
    mkdir(dir.file("other").c_str(), 0750);
    const char* shared = std::getenv("ORU_SHARED_DATA");
    ASSERT_NE(shared, nullptr);
    std::ifstream in(std::string(shared) + "/mapserver-msautotest/raster/grey.tif",
                     std::ios::binary);
    ASSERT_TRUE(in);
    std::ofstream(dir.file("data/grey.tif"), std::ios::binary) << in.rdbuf();
    ASSERT_TRUE(startHost(1, "  <DATA root=\"data\" />\n")) << host.errors();
    auto ask = [&](const std::string& directory, const std::string& dataset) {
        return host
            .post("/velxml", velxml("<REQUEST><IMAGEWORKSPACE>|" + directory + "|" + dataset +
                                    "|</IMAGEWORKSPACE></REQUEST>"))
            .body;
    };
    EXPECT_TRUE(contains(ask(dir.file("data"), "grey.tif"), "made=\"true\" dataset=\"true\""))
        << dir.read("kellhost.log");
    EXPECT_TRUE(contains(ask("data", "grey.tif"), "dataset=\"true\""));
    EXPECT_TRUE(contains(ask(dir.file("data"), "none.tif"), "dataset=\"false\""));
    EXPECT_TRUE(contains(ask(dir.file("data"), "../data/grey.tif"), "dataset=\"false\""));
    EXPECT_TRUE(contains(ask(dir.file("other"), "grey.tif"), "made=\"false\""));
}

TEST_F(KellHost, ConfigurationErrorsStopTheHost) {
    struct Case {
        const char* what;
        std::string config;
        const char* message;
    } cases[] = {
        {"not XML", "<KELLHOST>", "host.xml"},
        {"no component", "<KELLHOST><PATHS install=\"i\" output=\"o\" services=\"s\"/></KELLHOST>",
         "no COMPONENT"},
        {"missing library", configText("/nonexistent/libnothing.so", 1, "", ""), "cannot load"},
        {"refusing component",
         configText(library, 1, "", "<PARAMETER name=\"refuse\" value=\"true\"/>"), "refused"},
        {"remote address", configText(library, 1, "<HTTP address=\"0.0.0.0\" port=\"0\"/>", ""),
         "not loopback"},
        {"bad port", configText(library, 1, "<HTTP port=\"70000\"/>", ""), "port"},
    };
    for (const Case& c : cases) {
        dir.write("host.xml", c.config);
        EXPECT_FALSE(host.start(dir.file("host.xml"), dir.path())) << c.what;
        EXPECT_TRUE(contains(host.errors(), c.message)) << c.what << ": " << host.errors();
    }
}

TEST_F(KellHost, CommandLineAnswersAndKeepsServices) {
    dir.write("host.xml", configText(library, 1, "", ""));
    dir.write("add.xml", addService("world", "<CONFIG/>"));
    dir.write("echo.xml", kEcho);
    std::string config = dir.file("host.xml");

    CliResult refused = runCli({"--config", config, dir.file("add.xml")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(contains(refused.out, "administration path")) << refused.out;
    EXPECT_FALSE(dir.exists("services/TestServer/world.xml"));

    CliResult added = runCli({"--config", config, "--admin", dir.file("add.xml")});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_TRUE(contains(added.out, "<OK />")) << added.out;

    CliResult echo = runCli({"--config", config, "--service", "world", "-"}, kEcho);
    EXPECT_EQ(echo.exitCode, 0) << echo.err;
    EXPECT_TRUE(contains(echo.out, "service=\"world\"")) << echo.out;
    EXPECT_TRUE(contains(echo.out, "services=\"world;\"")) << echo.out;

    CliResult bad = runCli({"--config", config, "-"}, "<VELXML");
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(contains(bad.out, "<ERROR machine=")) << bad.out;

    CliResult usage = runCli({"--config"});
    EXPECT_EQ(usage.exitCode, 2);
}

// The workers of a component take and drop references to the controller
// and the parameters they share from their own threads at once: when they
// are initialised together, for requests running side by side and when they
// stop together. Every one of those references must come back, on every
// run, or the sanitizer's leak check (or a use after free) fails the host.
TEST_F(KellHost, WorkersSharingTheControllerLeaveNothingBehind) {
    const std::string churn = "    <PARAMETER name=\"churn\" value=\"5000\" />\n";
    dir.write("host.xml", configText(library, 8, "", churn));
    std::string config = dir.file("host.xml");
    for (int run = 0; run < 10; ++run) {
        CliResult echo = runCli({"--config", config, "-"}, kEcho);
        ASSERT_EQ(echo.exitCode, 0) << "run " << run << ": " << echo.err;
        EXPECT_TRUE(contains(echo.out, "component=\"TestServer\"")) << echo.out;
        ASSERT_FALSE(contains(echo.err, "Sanitizer")) << "run " << run << ": " << echo.err;
    }

    ASSERT_TRUE(startHost(8, "", churn)) << host.errors();
    std::vector<std::thread> clients;
    std::vector<Answer> answers(16);
    for (std::size_t k = 0; k < answers.size(); ++k)
        clients.emplace_back([&, k] { answers[k] = host.post("/velxml", kEcho); });
    for (auto& t : clients)
        t.join();
    for (const Answer& a : answers)
        EXPECT_TRUE(contains(a.body, "component=\"TestServer\"")) << a.body;
    EXPECT_EQ(host.stop(), 0) << host.errors();
    EXPECT_FALSE(contains(host.errors(), "Sanitizer")) << host.errors();
}

// A thousand connections that say nothing and a hundred that send their
// headers a byte a second hold no request thread: valid requests of other
// clients are answered at once, and the host's memory stays small.
TEST_F(KellHost, IdleAndSlowConnectionsDoNotDelayOtherRequests) {
    raiseFileLimit(4096);
    ASSERT_TRUE(startHost(2, "  <HTTP port=\"0\" headertimeout=\"120\" keepalive=\"120\" />\n"))
        << host.errors();
    ASSERT_EQ(host.post("/velxml", kEcho).status, 200);
    const long before = residentKiB(host.pid());
    // The first request's connection may still be closing in the host: count
    // its files once that has settled, taking the fewest of a few looks.
    int filesBefore = openFiles(host.pid());
    for (int look = 0; look < 5; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        filesBefore = std::min(filesBefore, openFiles(host.pid()));
    }

    Sockets idle, slow;
    for (int i = 0; i < 1000; ++i) {
        idle.fds.push_back(connectFrom("127.0.1." + std::to_string(1 + i / 25), host.port()));
        ASSERT_GE(idle.fds.back(), 0) << "idle connection " << i;
    }
    for (int i = 0; i < 100; ++i) {
        slow.fds.push_back(connectFrom("127.0.2." + std::to_string(1 + i / 25), host.port()));
        ASSERT_GE(slow.fds.back(), 0) << "slow connection " << i;
    }
    // The host has taken every connection from its accept queue.
    // (A file the host opens or closes for itself meanwhile, its log's for
    // one, may move the count by one or two.)
    const int accepted = filesBefore + 1100 - 2;
    for (int i = 0; i < 300 && openFiles(host.pid()) < accepted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_GE(openFiles(host.pid()), accepted);
    const std::string header = "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    std::vector<double> latencies;
    for (std::size_t second = 0; second < 5; ++second) {
        const auto start = std::chrono::steady_clock::now();
        for (int fd : slow.fds)
            ASSERT_EQ(send(fd, &header[second], 1, MSG_NOSIGNAL), 1);
        const auto asked = std::chrono::steady_clock::now();
        Answer a = host.post("/velxml", kEcho);
        latencies.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked)
                .count());
        EXPECT_EQ(a.status, 200);
        EXPECT_TRUE(contains(a.body, "component=\"TestServer\"")) << a.body;
        std::this_thread::sleep_until(start + std::chrono::seconds(1));
    }
    const long during = residentKiB(host.pid());
    // Every idle and slow connection was still open while the requests were answered.
    int closed = 0;
    for (int fd : idle.fds)
        closed += closedByHost(fd, 0) ? 1 : 0;
    for (int fd : slow.fds)
        closed += closedByHost(fd, 0) ? 1 : 0;
    EXPECT_EQ(closed, 0);
    std::sort(latencies.begin(), latencies.end());
    std::printf("answers with 1000 idle and 100 slow connections: %.1f to %.1f ms; resident "
                "memory %ld KiB before, %ld KiB with them\n",
                latencies.front(), latencies.back(), before, during);
    EXPECT_LT(latencies[latencies.size() / 2], 100.0);
    EXPECT_LT(latencies.back(), 500.0);
    ASSERT_GT(before, 0);
    EXPECT_LT(during - before, 64 * 1024);
    EXPECT_EQ(host.stop(), 0) << host.errors();
    EXPECT_FALSE(contains(host.errors(), "Sanitizer")) << host.errors();
}

// Headers that do not arrive in time and idle connections are closed; past
// a client address's share the oldest of its connections that waits for a
// request makes room for the new one, and only when all of them are in the
// middle of a request is the new one refused, which the log says. The host
// answers everyone else.
TEST_F(KellHost, LateIdleAndCrowdingConnectionsAreClosed) {
    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" headertimeout=\"60\" keepalive=\"60\" "
                             "maxperclient=\"4\" minbodyrate=\"0\" />\n"))
        << host.errors();
    Sockets crowd;
    const int files = openFiles(host.pid());
    // One at a time, each taken by the host before the next comes: the
    // host's threads take connections that come together in any order, and
    // the oldest is the one the host took first.
    for (int i = 0; i < 4; ++i) {
        crowd.fds.push_back(connectFrom("127.0.3.3", host.port()));
        for (int k = 0; k < 250 && openFiles(host.pid()) < files + i + 1; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    crowd.fds.push_back(connectFrom("127.0.3.3", host.port()));
    // The first of the four makes room for the fifth, which is served.
    std::string got;
    EXPECT_TRUE(closedByHost(crowd.fds[0], 5000, &got));
    EXPECT_EQ(got, "");
    std::string answer = exchangeOn(crowd.fds[4], kEcho);
    EXPECT_TRUE(contains(answer, "HTTP/1.1 200")) << answer;
    EXPECT_TRUE(contains(answer, "component=\"TestServer\"")) << answer;

    // Four connections of one address in the middle of their bodies: a
    // fifth is refused.
    Sockets busy;
    const int busyFiles = openFiles(host.pid());
    const std::string started =
        "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n<VEL";
    for (int i = 0; i < 4; ++i) {
        busy.fds.push_back(connectFrom("127.0.3.4", host.port()));
        ASSERT_EQ(send(busy.fds.back(), started.data(), started.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(started.size()));
    }
    // The host has taken the four and read the starts of their bodies (on a
    // loaded machine it may take a while) before the fifth comes.
    for (int i = 0; i < 500 && openFiles(host.pid()) < busyFiles + 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    busy.fds.push_back(connectFrom("127.0.3.4", host.port()));
    EXPECT_TRUE(closedByHost(busy.fds[4], 5000, &got));
    EXPECT_EQ(got, "");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(closedByHost(busy.fds[static_cast<std::size_t>(i)], 0)) << i;
    const std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(contains(log, "closed the oldest waiting connection, from 127.0.3.3, for a new "
                              "one from 127.0.3.3"))
        << log;
    EXPECT_TRUE(contains(log, "refused a connection from 127.0.3.4: the 4 connections one "
                              "address may hold are open"))
        << log;
    ASSERT_EQ(host.stop(), 0) << host.errors();

    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" headertimeout=\"2\" keepalive=\"1\" />\n"))
        << host.errors();
    Sockets lone;
    lone.fds.push_back(connectFrom("127.0.3.1", host.port()));
    lone.fds.push_back(connectFrom("127.0.3.2", host.port()));
    ASSERT_GE(lone.fds[0], 0);
    ASSERT_GE(lone.fds[1], 0);
    const std::string header =
        "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(200, 'x') +
        "\r\n\r\n";
    bool idleClosed = false, slowClosed = false;
    std::string slowGot;
    // A byte every 100 ms keeps the slow one busy but never completes its
    // headers within the bound of this loop (at most 10 s).
    for (std::size_t i = 0; i < 100 && !(idleClosed && slowClosed); ++i) {
        if (!slowClosed) {
            send(lone.fds[1], &header[i], 1, MSG_NOSIGNAL);
            slowClosed = closedByHost(lone.fds[1], 0, &slowGot);
        }
        idleClosed = idleClosed || closedByHost(lone.fds[0], 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(idleClosed);
    EXPECT_TRUE(slowClosed);
    EXPECT_EQ(slowGot, "");
    EXPECT_EQ(host.post("/velxml", kEcho).status, 200);
}

// Every local client has the same address: a thousand connections of it
// that say nothing and a hundred that send their headers slowly lock no
// other client of that address out, even at the host's connection limit.
TEST_F(KellHost, ConnectionsOfOneAddressLockNoOtherClientOut) {
    raiseFileLimit(4096);
    ASSERT_TRUE(startHost(2)) << host.errors();
    Sockets idle, slow;
    for (int i = 0; i < 1000; ++i) {
        idle.fds.push_back(connectFrom("127.0.0.1", host.port()));
        ASSERT_GE(idle.fds.back(), 0) << "idle connection " << i;
    }
    const std::string header = "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 100; ++i) {
        slow.fds.push_back(connectFrom("127.0.0.1", host.port()));
        ASSERT_GE(slow.fds.back(), 0) << "slow connection " << i;
        ASSERT_EQ(send(slow.fds.back(), header.data(), 10, MSG_NOSIGNAL), 10);
    }
    for (int round = 0; round < 3; ++round) {
        for (int fd : slow.fds)
            send(fd, &header[static_cast<std::size_t>(10 + round)], 1, MSG_NOSIGNAL);
        const auto asked = std::chrono::steady_clock::now();
        Answer a = host.post("/velxml", kEcho);
        EXPECT_EQ(a.status, 200) << round;
        EXPECT_TRUE(contains(a.body, "component=\"TestServer\"")) << a.body;
        // Answered at once; the bound only catches a request that waited
        // for a slot.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << round;
    }
    int closed = 0;
    for (int fd : idle.fds)
        closed += closedByHost(fd, 0) ? 1 : 0;
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(host.stop(), 0) << host.errors();

    // At the connection limit the oldest waiting connection makes room.
    // (Long header and idle times, so that a slow machine does not close
    // the waiting ones itself.)
    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" maxconnections=\"16\" headertimeout=\"60\" "
                             "keepalive=\"60\" />\n"))
        << host.errors();
    Sockets full;
    const int files = openFiles(host.pid());
    // One at a time, each taken by the host before the next: the host's
    // loop threads would otherwise take them in no fixed order.
    for (int i = 0; i < 16; ++i) {
        full.fds.push_back(connectFrom("127.0.0.1", host.port()));
        for (int t = 0; t < 500 && openFiles(host.pid()) < files + i + 1; ++t)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int round = 0; round < 3; ++round) {
        Answer a = host.post("/velxml", kEcho);
        EXPECT_EQ(a.status, 200) << round;
    }
    EXPECT_TRUE(closedByHost(full.fds[0], 5000));
    EXPECT_FALSE(closedByHost(full.fds[15], 0));
    EXPECT_TRUE(contains(dir.read("kellhost.log"), "the host's 16 connections are open"))
        << dir.read("kellhost.log");
}

// A request body has its time in all and a least rate; the bodies being
// received share one bound of memory, past which a request is answered
// that the host is busy once its body is in.
TEST_F(KellHost, BodiesHaveADeadlineARateAndABoundTogether) {
    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" maxrequestbytes=\"4096\" maxbodybytes=\"8192\" "
                             "bodytimeout=\"2\" minbodyrate=\"0\" />\n"))
        << host.errors();
    const std::string body = kEcho + std::string(3000 - kEcho.size(), ' ');
    const std::string head = "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n";
    // Two bodies half sent fill the room.
    Sockets held;
    for (int i = 0; i < 2; ++i) {
        held.fds.push_back(connectFrom("127.0.0.1", host.port()));
        const std::string part = head + body.substr(0, 1500);
        ASSERT_EQ(send(held.fds.back(), part.data(), part.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(part.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Sockets third;
    third.fds.push_back(connectFrom("127.0.0.1", host.port()));
    std::string answer = exchangeOn(third.fds[0], body);
    EXPECT_TRUE(contains(answer, "HTTP/1.1 503")) << answer;
    EXPECT_TRUE(contains(answer, "too many requests at once")) << answer;
    // Past their time the two are closed, and their room is free again (the
    // server hands it back as it finishes with the closed requests, which
    // on a loaded machine may come a moment after the client sees them go).
    for (int fd : held.fds)
        EXPECT_TRUE(closedByHost(fd, 10000));
    int status = 0;
    for (int i = 0; i < 50 && status != 200; ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = host.post("/velxml", body).status;
    }
    EXPECT_EQ(status, 200);
    std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(contains(log, "its request body did not arrive within 2 s")) << log;
    EXPECT_TRUE(contains(log, "the bodies being received hold 8192 bytes")) << log;
    EXPECT_EQ(host.stop(), 0) << host.errors();

    // A body that trickles is closed once it falls below the least rate.
    ASSERT_TRUE(startHost(1, "  <HTTP port=\"0\" minbodyrate=\"100\" bodytimeout=\"60\" />\n"))
        << host.errors();
    Sockets trickle;
    trickle.fds.push_back(connectFrom("127.0.0.1", host.port()));
    ASSERT_EQ(send(trickle.fds[0], head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    bool closed = false;
    for (std::size_t i = 0; i < 50 && !closed; ++i) {
        send(trickle.fds[0], &body[i], 1, MSG_NOSIGNAL);
        closed = closedByHost(trickle.fds[0], 200);
    }
    EXPECT_TRUE(closed);
    log = dir.read("kellhost.log");
    EXPECT_TRUE(contains(log, "its request body came slower than 100 bytes a second")) << log;
    EXPECT_EQ(host.post("/velxml", kEcho).status, 200);
}

// A component asking the log whether a level is written is told what the
// log then does with a message of that level.
TEST_F(KellHost, TheLogSaysWhichLevelsItWrites) {
    ASSERT_TRUE(startHost(1, "  <LOG file=\"kellhost.log\" levels=\"66\" />\n")) << host.errors();
    Answer asked =
        host.post("/velxml", velxml("<REQUEST><LOGGED /><NOTE>an error</NOTE></REQUEST>"));
    EXPECT_EQ(asked.status, 200);
    EXPECT_TRUE(contains(asked.body, " logged=\"66\" ")) << asked.body;
    EXPECT_FALSE(contains(dir.read("kellhost.log"), "an error")) << dir.read("kellhost.log");
    EXPECT_EQ(host.stop(), 0) << host.errors();
}

// Every entry of the log is one line whatever its text holds, and the log
// is rotated by size and by age, keeping the configured number of files.
TEST_F(KellHost, LogEntriesAreOneEscapedLineAndTheLogIsRotated) {
    ASSERT_TRUE(startHost(1, "  <LOG file=\"kellhost.log\" levels=\"127\" maxbytes=\"2048\" "
                             "keep=\"2\" />\n"))
        << host.errors();
    auto note = [&](HostProcess& to, const std::string& text) {
        return to.post("/velxml", velxml("<REQUEST><NOTE>" + text + "</NOTE></REQUEST>")).status;
    };
    ASSERT_EQ(note(host, "first\n2026-01-01 00:00:00.000 [1] ERROR: forged\r\tend \xC2\x9B"
                         "31m back\\slash \xC3\xA9t\xC3\xA9"),
              200);
    std::string log = dir.read("kellhost.log");
    EXPECT_TRUE(contains(log, "ERROR: first\\n2026-01-01 00:00:00.000 [1] ERROR: "
                              "forged\\r\\tend \\u009b31m back\\\\slash \xC3\xA9t\xC3\xA9\n"))
        << log;
    EXPECT_FALSE(contains(log, "\n2026-01-01")) << log;

    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(note(host, "note " + std::to_string(i) + " " + std::string(150, 'x')), 200);
    EXPECT_FALSE(dir.exists("kellhost.log.3"));
    std::string all;
    for (const char* name : {"kellhost.log", "kellhost.log.1", "kellhost.log.2"}) {
        ASSERT_TRUE(dir.exists(name)) << name;
        std::string text = dir.read(name);
        EXPECT_LE(text.size(), 2048u) << name;
        // Whole lines only, each with its time.
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_EQ(text.back(), '\n') << name;
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
            EXPECT_EQ(text.compare(at, 2, "20"), 0) << name << ": " << text.substr(at, 40);
        all += text;
    }
    EXPECT_TRUE(contains(dir.read("kellhost.log"), "note 39 ")) << dir.read("kellhost.log");
    EXPECT_FALSE(contains(all, "note 0 "));
    EXPECT_EQ(host.stop(), 0) << host.errors();

    // Past its age the log starts a new file at the next entry.
    dir.write("age.xml", configText(library, 1,
                                    "  <HTTP port=\"0\" />\n  <LOG file=\"age.log\" levels=\"127\" "
                                    "maxbytes=\"0\" maxage=\"1\" keep=\"1\" />\n",
                                    ""));
    HostProcess aged;
    ASSERT_TRUE(aged.start(dir.file("age.xml"), dir.path())) << aged.errors();
    ASSERT_EQ(note(aged, "before"), 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(note(aged, "after"), 200);
    EXPECT_TRUE(contains(dir.read("age.log.1"), "ERROR: before\n")) << dir.read("age.log.1");
    EXPECT_TRUE(contains(dir.read("age.log"), "ERROR: after\n")) << dir.read("age.log");
    EXPECT_FALSE(contains(dir.read("age.log"), "before"));
}

} // namespace
