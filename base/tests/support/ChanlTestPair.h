// Two channels over a connected socket pair, one the client end and one the
// server end, set up as a connection of this build sets them up (release,
// side, converter); the peer's raw descriptor for byte checks.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpgcnv.h"
#include "zelchanl.h"
#include "zelsock.h"

struct ChanlTestPair {
    int fds[2] = {-1, -1};
    ZES_CHANNEL* client = nullptr;
    ZES_CHANNEL* server = nullptr;
    ZES_CPGCNV cpg = {};

    // server_release: the release the client sees; client_release: the one
    // the server sees.
    explicit ChanlTestPair(LONG server_release = 92011, LONG client_release = 89106,
                           int three_oh = 0) {
        socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
        client = CH_create(CH_KIND_SOCKET, three_oh, &fds[0], nullptr);
        server = CH_create(CH_KIND_SOCKET, three_oh, &fds[1], nullptr);
        ZES_cpgcnv_initialize(&cpg);
        ZES_cpgcnv_open_named(&cpg, "ISO-8859-1");
        CH_set_release(client, server_release);
        CH_set_client_or_server(client, 1);
        CH_CONVERTER conv = {&cpg, nullptr, nullptr, nullptr, nullptr};
        CH_set_converter(client, &conv);
        CH_set_release(server, client_release);
        CH_set_client_or_server(server, 0);
        CH_set_converter(server, nullptr);
    }
    ~ChanlTestPair() {
        CH_destroy(client);
        CH_destroy(server);
        ZES_cpgcnv_close(&cpg);
        close(fds[0]);
        close(fds[1]);
    }
    ChanlTestPair(const ChanlTestPair&) = delete;
    ChanlTestPair& operator=(const ChanlTestPair&) = delete;

    // Everything the client wrote, read raw from the server's descriptor
    // (the client is flushed first); n bytes exactly.
    std::vector<unsigned char> rawFromClient(size_t n) {
        CH_flush(client);
        std::vector<unsigned char> b(n);
        if (n > 0 && CH_readn(fds[1], b.data(), n) != static_cast<long>(n))
            b.clear();
        return b;
    }
    // Sends raw bytes to the client as if the server had written them.
    void rawToClient(const std::vector<unsigned char>& b) {
        if (!b.empty())
            CH_writen(fds[1], b.data(), b.size());
    }
    // Discards what the client sent so far (also what the server's channel
    // has read ahead of the last frame it took).
    void drain() {
        CH_flush(client);
        const SO_SOCKET* so = CH_get_socket(server);
        unsigned char byte = 0;
        while (so->rbuf_next < so->rbuf_end)
            if (CH_read_block(server, &byte, 1) != 0)
                break;
        unsigned char junk[4096];
        while (CH_data_waiting(server) > 0)
            if (read(fds[1], junk, sizeof junk) <= 0)
                break;
    }
    // No bytes wait on the server's descriptor.
    bool serverIdle() {
        CH_flush(client);
        return CH_data_waiting(server) == 0;
    }
};

// Little-endian byte builders of hand-written fixtures.
inline void chtLong(std::vector<unsigned char>& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}
inline void chtShort(std::vector<unsigned char>& b, int16_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((static_cast<uint16_t>(v) >> 8) & 0xff));
}
inline void chtInt64(std::vector<unsigned char>& b, int64_t v) {
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i)));
}
inline void chtDouble(std::vector<unsigned char>& b, double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    chtInt64(b, static_cast<int64_t>(v));
}
inline void chtBytes(std::vector<unsigned char>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}
inline void chtZeros(std::vector<unsigned char>& b, size_t n) {
    b.insert(b.end(), n, 0);
}
inline void chtWide(std::vector<unsigned char>& b, const std::u16string& s, size_t units) {
    for (size_t i = 0; i < units; ++i)
        chtShort(b, static_cast<int16_t>(i < s.size() ? s[i] : 0));
}
