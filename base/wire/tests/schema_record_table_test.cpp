// Every schema record kind (server configuration, index definitions, XML
// tag arrays, XML index descriptions, XML documents) in the form each peer
// release gets, across a socket pair between two threads and between two
// processes: what a reader takes from the bytes it writes again byte for
// byte.
#include <gtest/gtest.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AllocWalk.h"
#include "ChanlTestPair.h"
#include "XdrTestPair.h"
#include "zelchanl.h"
#include "zelschemawire.h"

namespace {

using StBytes = std::vector<unsigned char>;

template <size_t N> void stSet(WCHAR (&field)[N], const std::u16string& s) {
    std::memset(field, 0, sizeof field);
    std::copy(s.begin(), s.end(), field);
}

// One kind: writes its sample, and reads a record and writes it again.
struct StKind {
    const char* name;
    std::function<int(ZES_CHANNEL*)> write_sample;
    std::function<int(ZES_CHANNEL* reader, ZES_CHANNEL* writer)> read_and_write;
};

_ZE_ServerInfoRecord stServerInfo() {
    _ZE_ServerInfoRecord s;
    ZES_initialize_serverinfo(&s);
    unsigned char* base = reinterpret_cast<unsigned char*>(&s);
    for (int w = 0; w < ZE_SERVERINFO_HEAD_WORDS; ++w) {
        LONG v = 100 + w;
        std::memcpy(base + 4 * w, &v, 4);
    }
    stSet(s.log_path, u"/var/log/zel \u00e9");
    stSet(s.temp_dir, u"/tmp");
    stSet(s.home_path, u"/opt/zel");
    stSet(s.dbms_version, u"16");
    stSet(s.os_name, u"Linux");
    stSet(s.os_version, u"6.1");
    s.trim_locking = 2;
    s.max_grids_per_feat = 9000;
    s.disable_dc = 1;
    return s;
}

std::vector<StKind> stKinds() {
    std::vector<StKind> k;
    k.push_back({"server configuration",
                 [](ZES_CHANNEL* w) {
                     _ZE_ServerInfoRecord s = stServerInfo();
                     return CH_write_serverInfo(w, &s);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     _ZE_ServerInfoRecord s;
                     ZES_initialize_serverinfo(&s);
                     int rc = CH_read_serverInfo(r, &s);
                     return rc != 0 ? rc : CH_write_serverInfo(w, &s);
                 }});
    k.push_back({"index definitions",
                 [](ZES_CHANNEL* w) {
                     ZE_INDEX_DEFW d[2] = {};
                     ZES_index_def_alloc_columns(&d[0], 2);
                     stSet(d[0].index_name, std::u16string(45, u'i'));
                     std::memcpy(d[0].column_name[0], u"a\u00e9", 6);
                     std::memcpy(d[0].column_name[1], u"b", 4);
                     d[0].ascending[1] = 1;
                     ZES_index_def_alloc_columns(&d[1], 1);
                     stSet(d[1].index_name, u"k");
                     d[1].unique = 1;
                     int rc = CH_write_index_def(w, 2, d);
                     for (ZE_INDEX_DEFW& x : d) {
                         std::free(x.column_name);
                         std::free(x.ascending);
                     }
                     return rc;
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     SHORT n = 0;
                     ZE_INDEX_DEFW* d = nullptr;
                     int rc = CH_read_index_def(r, &n, &d);
                     if (rc == 0)
                         rc = CH_write_index_def(w, n, d);
                     ZE_table_free_index_descriptionsW_API(n, d);
                     return rc;
                 }});
    k.push_back({"xml tag array",
                 [](ZES_CHANNEL* w) {
                     XMLTAG_INFO t[2];
                     ZES_initialize_xmltag(&t[0]);
                     ZES_initialize_xmltag(&t[1]);
                     stSet(t[0].name, u"/a/\u00e9");
                     t[0].alias = -5;
                     t[1].excluded = 1;
                     stSet(t[1].name, u"/b");
                     stSet(t[1].description, u"body");
                     return CH_write_xml_tag_array(w, t, 2);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     XMLTAG_INFO t[2];
                     ZES_initialize_xmltag(&t[0]);
                     ZES_initialize_xmltag(&t[1]);
                     int rc = CH_read_xml_tag_array(r, t, 2);
                     return rc != 0 ? rc : CH_write_xml_tag_array(w, t, 2);
                 }});
    k.push_back({"xml index",
                 [](ZES_CHANNEL* w) {
                     _ZE_XmlIndexInfo x;
                     ZES_initialize_xmlindex(&x);
                     XMLTAG_INFO t[3];
                     for (XMLTAG_INFO& one : t)
                         ZES_initialize_xmltag(&one);
                     stSet(t[2].name, u"/c");
                     stSet(x.owner, u"o");
                     stSet(x.name, u"n");
                     stSet(x.description, u"d\u00e9");
                     x.tags = t;
                     x.num_tags = 3;
                     return CH_write_xml_index(w, &x);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     _ZE_XmlIndexInfo x;
                     ZES_initialize_xmlindex(&x);
                     int rc = CH_read_xml_index(r, &x);
                     if (rc == 0)
                         rc = CH_write_xml_index(w, &x);
                     ZES_xmlindex_free_tags(&x);
                     return rc;
                 }});
    k.push_back({"xml document",
                 [](ZES_CHANNEL* w) {
                     std::string text(61000, 'x');
                     _ZE_XmlDocRecord d;
                     ZES_initialize_xmldoc(&d);
                     d.stored.data = reinterpret_cast<unsigned char*>(text.data());
                     d.stored.length = static_cast<LONG>(text.size());
                     d.stored.capacity = d.stored.length;
                     return CH_write_xmldoc(w, &d.stored);
                 },
                 [](ZES_CHANNEL* r, ZES_CHANNEL* w) {
                     _ZE_XmlDocRecord d;
                     ZES_initialize_xmldoc(&d);
                     int rc = CH_read_xmldoc(r, &d.stored);
                     if (rc == 0)
                         rc = CH_write_xmldoc(w, &d.stored);
                     std::free(d.stored.data);
                     return rc;
                 }});
    return k;
}

struct StPeer {
    LONG release;
    int client; // the writer's side
};
const StPeer kStPeers[] = {{92011, 1}, {92009, 1}, {92008, 1}, {92006, 1}, {89106, 0},
                           {89104, 0}, {89103, 0}, {89102, 0}, {89001, 1}, {88999, 0}};

// Everything a write sends, read from the other descriptor while the
// writer runs in its own thread: until the writer is done and nothing more
// waits (a writer held up on a loaded machine is waited for, up to a
// minute without a byte).
StBytes stCapture(ZES_CHANNEL* w, int reader_fd, const std::function<int(ZES_CHANNEL*)>& write,
                  int* rc) {
    StBytes got;
    std::atomic<bool> done{false};
    std::thread t([&] {
        *rc = write(w);
        CH_flush(w);
        done = true;
    });
    int idle = 0;
    for (;;) {
        unsigned char buf[65536];
        const bool finished = done;
        struct timeval tv = {0, finished ? 0 : 50000};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(reader_fd, &set);
        const int ready = select(reader_fd + 1, &set, nullptr, nullptr, &tv);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            if (finished || ready < 0 || ++idle > 1200)
                break;
            continue;
        }
        idle = 0;
        long n = read(reader_fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.insert(got.end(), buf, buf + n);
    }
    t.join();
    return got;
}

// A socket channel on a descriptor, on the client side of a release, with a
// Latin-1 converter.
struct StSocketEnd {
    ZES_CPGCNV cpg = {};
    CH_CONVERTER conv = {};
    ZES_CHANNEL* ch = nullptr;
    StSocketEnd(int* fd, LONG release) {
        ch = CH_create(CH_KIND_SOCKET, 0, fd, nullptr);
        CH_set_release(ch, release);
        CH_set_client_or_server(ch, 1);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(ch, &conv);
    }
    ~StSocketEnd() {
        CH_destroy(ch);
        ZES_cpgcnv_close(&cpg);
    }
    StSocketEnd(const StSocketEnd&) = delete;
    StSocketEnd& operator=(const StSocketEnd&) = delete;
};

// Both ends of a pair set up for one peer: the writer sees the peer's
// release on its side; the reader is the peer of the same release.
struct StEnds {
    ChanlTestPair pair;
    ZES_CHANNEL* writer;
    ZES_CHANNEL* reader;
    int reader_fd;
    int writer_fd;
    explicit StEnds(const StPeer& peer)
        : pair(peer.client ? peer.release : 92011, peer.client ? 89106 : peer.release) {
        writer = peer.client ? pair.client : pair.server;
        reader = peer.client ? pair.server : pair.client;
        reader_fd = peer.client ? pair.fds[1] : pair.fds[0];
        writer_fd = peer.client ? pair.fds[0] : pair.fds[1];
        CH_set_client_or_server(reader, peer.client);
        CH_set_release(reader, peer.release);
        CH_CONVERTER conv = {&pair.cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(reader, peer.client ? &conv : nullptr);
    }
};

TEST(SchemaRecordTable, EveryKindInEveryFormBetweenThreads) {
    int trips = 0;
    for (const StKind& kind : stKinds()) {
        for (const StPeer& peer : kStPeers) {
            SCOPED_TRACE(testing::Message()
                         << kind.name << " release " << peer.release << " client " << peer.client);
            StEnds e(peer);
            int rc = -1;
            StBytes first = stCapture(e.writer, e.reader_fd, kind.write_sample, &rc);
            ASSERT_EQ(rc, 0);
            ASSERT_FALSE(first.empty());
            // The reader takes those bytes and writes them again; only then is
            // the reader's descriptor read raw.
            std::thread feed([&] { CH_writen(e.writer_fd, first.data(), first.size()); });
            int rc2 = kind.read_and_write(e.reader, e.writer);
            feed.join();
            ASSERT_EQ(rc2, 0);
            StBytes again = stCapture(
                e.writer, e.reader_fd, [](ZES_CHANNEL*) { return 0; }, &rc2);
            EXPECT_EQ(again, first);
            ++trips;
        }
    }
    EXPECT_EQ(trips, 5 * static_cast<int>(sizeof kStPeers / sizeof kStPeers[0]));
}

// Every kind read under allocation failure, on the socket channel in the
// current and an older form and on the XDR channel: each failing
// allocation ends the read with a failure status and nothing held, and
// what a read that succeeds holds is written again byte for byte.
TEST(SchemaRecordTable, EveryKindReadUnderAllocationFailure) {
    // The ends of one transport: the writer, the reader, the descriptor the
    // writer's bytes arrive at and the one that feeds the reader.
    struct Ends {
        std::unique_ptr<StEnds> socket;
        std::unique_ptr<XdrTestPair> xdr;
        ZES_CHANNEL* writer;
        ZES_CHANNEL* reader;
        int reader_fd;
        int writer_fd;
        explicit Ends(const StPeer* peer) {
            if (peer != nullptr) {
                socket = std::make_unique<StEnds>(*peer);
                writer = socket->writer;
                reader = socket->reader;
                reader_fd = socket->reader_fd;
                writer_fd = socket->writer_fd;
            } else {
                xdr = std::make_unique<XdrTestPair>(92011, 92011);
                writer = xdr->server;
                reader = xdr->client;
                reader_fd = xdr->fds[0];
                writer_fd = xdr->fds[1];
            }
        }
    };
    const StPeer current = {92011, 1}, older = {89102, 0};
    const StPeer* transports[] = {&current, &older, nullptr};
    for (const StKind& kind : stKinds()) {
        for (const StPeer* peer : transports) {
            SCOPED_TRACE(testing::Message() << kind.name << (peer == nullptr ? " xdr" : " socket ")
                                            << (peer != nullptr ? peer->release : 0));
            StBytes first;
            {
                Ends sample(peer);
                int rc = -1;
                first = stCapture(sample.writer, sample.reader_fd, kind.write_sample, &rc);
                ASSERT_EQ(rc, 0);
            }
            long made = zelWalkAllocations([&](long nth) {
                Ends a(peer), b(peer);
                EXPECT_EQ(CH_writen(a.writer_fd, first.data(), first.size()),
                          static_cast<long>(first.size()));
                ZelAllocRun run;
                {
                    ZesAllocFailure fail(nth);
                    run.rc = kind.read_and_write(a.reader, b.writer);
                    run.fired = fail.fired();
                }
                if (run.rc == 0) {
                    int rc2 = -1;
                    StBytes again = stCapture(
                        b.writer, b.reader_fd, [](ZES_CHANNEL*) { return 0; }, &rc2);
                    EXPECT_EQ(again, first);
                }
                return run;
            });
            EXPECT_GE(made, 0);
        }
    }
}

// A server process writes every kind to a client of an older and of the
// current release; the client reads each and writes it again.
TEST(SchemaRecordTable, EveryKindBetweenProcesses) {
    for (LONG release : {89001, 92006, 92011}) {
        SCOPED_TRACE(release);
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            StSocketEnd srv(&fds[1], release); // _exit leaves it as it is
            int rc = 0;
            for (const StKind& kind : stKinds())
                rc |= kind.write_sample(srv.ch);
            rc |= CH_flush(srv.ch);
            _exit(rc == 0 ? 0 : 1);
        }
        close(fds[1]);
        auto cl_end = std::make_unique<StSocketEnd>(&fds[0], release);
        ZES_CHANNEL* cl = cl_end->ch;
        for (const StKind& kind : stKinds()) {
            SCOPED_TRACE(kind.name);
            // What this process reads and writes again equals what a local
            // writer of the same release sends.
            StEnds local(StPeer{release, 1});
            int rc = -1;
            StBytes reference = stCapture(local.writer, local.reader_fd, kind.write_sample, &rc);
            ASSERT_EQ(rc, 0);
            StBytes again = stCapture(
                local.writer, local.reader_fd,
                [&](ZES_CHANNEL* w) { return kind.read_and_write(cl, w); }, &rc);
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(again, reference);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
        cl_end.reset();
        close(fds[0]);
    }
}

} // namespace
