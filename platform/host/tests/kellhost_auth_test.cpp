// Users of the host: HTTP Basic credentials on service requests checked
// against the salted hashes of the configuration, and what the component
// is told of the user.

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "HostTestKit.h"

using namespace hosttest;

// Named: the test program's sources are compiled as one.
namespace hostusers {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Encodes with the standard alphabet and padding, three input bytes to four characters. The single
// byte "a" (0x61) is shifted to the top of a 24-bit group, whose first two sextets are 24 and 16,
// giving "YQ==". Empty input gives an empty string.
std::string base64(const std::string& in) {
    static const char* const alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        // Without the unsigned casts, a byte such as 0xC3 in cy's password could be negative as a
        // plain char, and its sign bits would overwrite the other bytes of the group.
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size())
            v |= static_cast<unsigned char>(in[i + 1]) << 8;
        if (i + 2 < in.size())
            v |= static_cast<unsigned char>(in[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        // A last group of one byte ends in two "=", one of two bytes in a single "=".
        out += i + 1 < in.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// The first colon ends the name, so a password may hold colons of its own but a name may not.
std::string basic(const std::string& name, const std::string& password) {
    return "Basic " + base64(name + ":" + password);
}

// An echo request whose note the component writes to the log when it is
// called.
std::string echoNoting(const std::string& note) {
    return velxml("<REQUEST><NOTE>" + note + "</NOTE><ECHO/></REQUEST>");
}

// A request with its Authorization header from the loopback address
// `source`; the answer's status line, headers and body ("" when none came).
std::string requestFrom(const std::string& source, int port, const std::string& authorization) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return "";
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const std::string body = velxml("<REQUEST><ECHO/></REQUEST>");
    // With "Connection: close" the end of the connection marks the end of the answer, so the read
    // loop below needs no parsing of Content-Length.
    const std::string request =
        "POST /velxml HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Authorization: " +
        authorization + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string answer;
    // The steps short-circuit: when one fails, control falls through to the close and the answer
    // stays empty. MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
    // SIGPIPE that would end the test program.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        char buffer[4096];
        // Polling in 200 ms slices lets the 10 s deadline be checked even when the host sends
        // nothing. At the deadline, whatever has arrived so far is returned.
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return answer;
}

// GoogleTest builds a new fixture for each test, so every test has its own directory and host
// object, and failures counted against an address in one test do not carry over to another.
class HostUsers : public ::testing::Test {
  protected:
    void SetUp() override {
        library = env("KELLHOST_TESTCOMPONENT");
        // A fatal failure in SetUp keeps the test body from running, so a missing environment
        // variable is reported here and not as a host that fails to start.
        ASSERT_FALSE(env("KELLHOST").empty());
        ASSERT_FALSE(library.empty());
        mkdir(dir.file("install").c_str(), 0750);
        mkdir(dir.file("install/bin").c_str(), 0750);
    }
    // The hash line kellhost prints for `password`.
    std::string hashOf(const std::string& password) {
        // The password goes in on standard input, ended by a newline, and so stays out of the
        // argument list.
        CliResult r = runCli({"--hash-password"}, password + "\n");
        // ASSERT_ macros need a function returning void, so a failed run is only recorded here and
        // the caller goes on with whatever was printed.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string hash = r.out;
        // The hash is placed inside an XML attribute, so the line end has to go.
        while (!hash.empty() && hash.back() == '\n')
            hash.pop_back();
        return hash;
    }
    // The host with the users ann (a publisher, password "open sesame") and
    // cy (no role, password "c:y\xC3\xA9").
    bool startWithUsers(const std::string& httpExtra = "") {
        // httpExtra lands inside the HTTP element right after port="0", so it must begin with a
        // space. Port 0 lets the system choose a free port, which host.port() gives afterwards.
        const std::string users =
            "  <HTTP port=\"0\"" + httpExtra +
            " />\n"
            "  <USER name=\"ann\" role=\"metadata_publisher\" passwordhash=\"" +
            hashOf("open sesame") + "\" />\n  <USER name=\"cy\" passwordhash=\"" +
            hashOf("c:y\xC3\xA9") + "\" />\n";
        dir.write("host.xml", configText(library, 1, users, ""));
        return host.start(dir.file("host.xml"), dir.path());
    }

    // Members are destroyed in reverse order, so host goes before the directory it was started in.
    TempDir dir;
    std::string library;
    HostProcess host;
};

TEST_F(HostUsers, HashesAreSaltedAndNeverClear) {
    // Equal passwords must give different lines, since each hash carries its own salt.
    const std::string first = hashOf("open sesame"), second = hashOf("open sesame");
    // The prefixes are the crypt identifiers of yescrypt ("$y$") and SHA-512 ("$6$"). rfind with
    // position 0 matches at the start only.
    EXPECT_TRUE(first.rfind("$y$", 0) == 0 || first.rfind("$6$", 0) == 0) << first;
    EXPECT_NE(first, second);
    EXPECT_FALSE(contains(first, "sesame"));
    EXPECT_NE(runCli({"--hash-password"}, "").exitCode, 0);
}

// A request without credentials is anonymous; the right password of a known
// user hands the component the user's name, the password and the role; a
// wrong password or an unknown user is refused with a challenge, without
// calling the component, and the log keeps no password.
TEST_F(HostUsers, BasicCredentialsNameTheUserToTheComponent) {
    ASSERT_TRUE(startWithUsers()) << host.errors();

    Answer anonymous = host.post("/velxml", echoNoting("anonymous call"));
    EXPECT_EQ(anonymous.status, 200);
    EXPECT_TRUE(contains(anonymous.body, "<ECHO ")) << anonymous.body;
    EXPECT_FALSE(contains(anonymous.body, "user=")) << anonymous.body;
    EXPECT_FALSE(contains(anonymous.body, "role=")) << anonymous.body;

    Answer ann = host.post("/velxml", echoNoting("ann call"),
                           {{"Authorization", basic("ann", "open sesame")}});
    EXPECT_EQ(ann.status, 200);
    // Matching the three attributes as one string also fixes their order, and shows that the
    // password arrives decoded.
    EXPECT_TRUE(contains(ann.body, "user=\"ann\" password=\"open sesame\" "
                                   "role=\"metadata_publisher\""))
        << ann.body;

    // The password may hold a colon; a user without a role gets none.
    Answer cy = host.post("/velxml", echoNoting("cy call"),
                          {{"Authorization", basic("cy", "c:y\xC3\xA9")}});
    EXPECT_EQ(cy.status, 200);
    EXPECT_TRUE(contains(cy.body, "user=\"cy\" password=\"c:y\xC3\xA9\"")) << cy.body;
    EXPECT_FALSE(contains(cy.body, "role=")) << cy.body;

    struct Refused {
        const char* what;
        std::string authorization;
    } refused[] = {
        {"wrong password", basic("ann", "open sesame!")},
        {"empty password", basic("ann", "")},
        {"name in another case", basic("Ann", "open sesame")},
        {"unknown user", basic("zed", "open sesame")},
        {"another user's password", basic("cy", "open sesame")},
    };
    // All five attempts must get 401. A locked address would get 429, as in
    // RepeatedFailuresLockTheAddress, so this test also relies on the default limit not being
    // reached.
    for (const Refused& r : refused) {
        Answer a = host.post("/velxml", echoNoting(std::string("refused call ") + r.what),
                             {{"Authorization", r.authorization}});
        EXPECT_EQ(a.status, 401) << r.what;
        EXPECT_TRUE(contains(a.headers, "WWW-Authenticate: Basic realm=\"kellhost\""))
            << r.what << ": " << a.headers;
        EXPECT_TRUE(contains(a.body, "<ERROR")) << r.what << ": " << a.body;
        EXPECT_FALSE(contains(a.body, "<ECHO")) << r.what << ": " << a.body;
    }

    const std::string log = dir.read("kellhost.log");
    // This is the control for the next check: since ann's note reached the log, the absence of
    // "refused call" means the component was not called.
    EXPECT_TRUE(contains(log, "ann call")) << log;
    EXPECT_FALSE(contains(log, "refused call")) << log;
    EXPECT_TRUE(contains(log, "wrong password for the user \"ann\"")) << log;
    EXPECT_TRUE(contains(log, "unknown user \"zed\"")) << log;
    // The Base64 form is searched for as well. Its first 12 characters encode the 9 bytes
    // "ann:open ", which the wrong password "open sesame!" shares, so a logged header of either
    // attempt would be found.
    for (const std::string& secret :
         {std::string("sesame"), std::string("c:y"), base64("ann:open sesame").substr(0, 12)})
        EXPECT_FALSE(contains(log, secret)) << secret << " in " << log;
    EXPECT_FALSE(contains(host.errors(), "sesame"));
}

TEST_F(HostUsers, MalformedAuthorizationIsRefused) {
    ASSERT_TRUE(startWithUsers()) << host.errors();
    // Each case breaks one rule. "ann:open sesame" is 15 bytes and encodes to 20 characters, so
    // dropping one leaves 19, not a multiple of four. "ann:open sesam" is 14 bytes and ends in
    // "=", after which "AAAA" is surplus. The huge one is well formed but about 4000 characters
    // long.
    struct Case {
        const char* what;
        std::string authorization;
    } cases[] = {
        {"not Basic", "Bearer " + base64("ann:open sesame")},
        {"Basic alone", "Basic"},
        {"bad Base64", "Basic !!!!"},
        {"Base64 cut short", "Basic " + base64("ann:open sesame").substr(1)},
        {"data after padding", "Basic " + base64("ann:open sesam") + "AAAA"},
        {"no colon", "Basic " + base64("annopen sesame")},
        {"no name", "Basic " + base64(":open sesame")},
        {"control character", "Basic " + base64("ann:open\tsesame")},
        {"huge", "Basic " + base64("ann:" + std::string(3000, 'x'))},
    };
    // These nine refusals come before a correct login that must still get 200, so they must not
    // lock the address under the default settings.
    for (const Case& c : cases) {
        Answer a = host.post("/velxml", echoNoting(std::string("malformed call ") + c.what),
                             {{"Authorization", c.authorization}});
        EXPECT_EQ(a.status, 401) << c.what;
        EXPECT_FALSE(contains(a.body, "<ECHO")) << c.what << ": " << a.body;
    }
    // Still served to the right user.
    EXPECT_EQ(
        host.post("/velxml", echoNoting("after"), {{"Authorization", basic("ann", "open sesame")}})
            .status,
        200);
    const std::string log = dir.read("kellhost.log");
    EXPECT_FALSE(contains(log, "malformed call")) << log;
    EXPECT_TRUE(contains(log, "malformed Authorization header from 127.0.0.1")) << log;
    // The log may name the sender of a malformed header but not the clear password it carried.
    EXPECT_FALSE(contains(log, "sesame")) << log;
}

// An address whose logins keep failing is refused for a while, even with
// the right password; anonymous requests and other addresses are served.
TEST_F(HostUsers, RepeatedFailuresLockTheAddress) {
    ASSERT_TRUE(startWithUsers(" maxauthfailures=\"3\"")) << host.errors();
    // With the limit at 3, each of the three wrong guesses still gets 401. The lock shows only on
    // the fourth attempt, which gets 429 although its password is right.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(
            contains(requestFrom("127.0.0.1", host.port(), basic("ann", "guess")), " 401 "));
    EXPECT_TRUE(
        contains(requestFrom("127.0.0.1", host.port(), basic("ann", "open sesame")), " 429 "));
    EXPECT_EQ(host.post("/velxml", echoNoting("anonymous")).status, 200);
    // The same user logs in from a second address, which shows that failures are counted by
    // address and not by user name.
    const std::string other = requestFrom("127.0.0.2", host.port(), basic("ann", "open sesame"));
    EXPECT_TRUE(contains(other, " 200 ")) << other;
    EXPECT_TRUE(contains(other, "user=\"ann\"")) << other;
}

TEST_F(HostUsers, UsersNeedSaltedHashes) {
    // A genuine hash, so that in the cases using it only the name or the repetition can be the
    // reason for refusal.
    const std::string hash = hashOf("pw");
    struct Case {
        const char* what;
        std::string user;
        const char* message;
    } cases[] = {
        {"clear password", "<USER name=\"ann\" password=\"hunter22\" />", "clear password"},
        {"no hash", "<USER name=\"ann\" />", "passwordhash"},
        {"not a hash", "<USER name=\"ann\" passwordhash=\"hunter22\" />", "passwordhash"},
        {"unsalted DES", "<USER name=\"ann\" passwordhash=\"abJnggxhB/yWI\" />", "passwordhash"},
        {"MD5", "<USER name=\"ann\" passwordhash=\"$1$abc$abcdefghijklmnopqrstuv\" />",
         "passwordhash"},
        {"colon in the name", "<USER name=\"a:n\" passwordhash=\"" + hash + "\" />", "name"},
        {"twice",
         "<USER name=\"ann\" passwordhash=\"" + hash + "\" /><USER name=\"ann\" passwordhash=\"" +
             hash + "\" />",
         "twice"},
    };
    // One host object serves all the cases, as every start is expected to fail. Checking the
    // message as well shows that the start failed over the user entry and not for some unrelated
    // reason.
    for (const Case& c : cases) {
        dir.write("host.xml", configText(library, 1, "  <HTTP port=\"0\" />\n" + c.user, ""));
        EXPECT_FALSE(host.start(dir.file("host.xml"), dir.path())) << c.what;
        EXPECT_TRUE(contains(host.errors(), c.message)) << c.what << ": " << host.errors();
        // Two cases carry "hunter22", one as a password and one as a supposed hash. The error must
        // name the problem without quoting the value.
        EXPECT_FALSE(contains(host.errors(), "hunter22")) << c.what;
    }
}

} // namespace hostusers
