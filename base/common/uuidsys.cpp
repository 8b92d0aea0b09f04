// Time-based UUIDs. Every engine process of a host that uses the same engine
// home shares one generator state: a file of exactly 2528 bytes mapped shared
// and changed only under a process mutex and an exclusive lock on the file.
//
// State file layout (native byte order):
//   0  8  last timestamp issued (100 ns units since 15 October 1582)
//   8  6  node (hardware address of a network interface)
//  14  2  clock sequence (1 to 0x3FFF)
//  16  2  UUIDs issued within the current timestamp
//  18  2  most UUIDs per timestamp (1024)
//  20 2508 random generator state (627 words)
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "zelalloc.h"
#include "zelconfig.h"
#include "zelerror.h"
#include "zelmutex.h"
#include "zelutil.h"

// Builds version 1 UUIDs from a clock reading, a clock sequence and a node address, carrying on
// from the values the last user of the state file left behind. Creating a generator opens the
// file, rebuilds contents it cannot use and maps it, all but the opening under the lock.
// Generating takes the same lock, copies the fields into locals, issues a batch and stores the
// locals before unlocking. A generator therefore has to be created before it can generate, and its
// descriptor stays open because the file lock is taken through it.
const char ZES_UUID_STATE_FILE[] = "OVIN_ZEL_UUID_generation_shared_memory.mmf";

struct ZES_UUID_GENERATOR {
    char tag[4];
    int fd;
    unsigned char* map;
};

namespace {

const uint64_t kZesUuidEpochOffset = 0x01B21DD213814000ull;
const uint16_t kZesUuidMaxPerTick = 1024;
enum {
    kZesUuidOffTime = 0,
    kZesUuidOffNode = 8,
    kZesUuidOffClockSeq = 14,
    kZesUuidOffCount = 16,
    kZesUuidOffMax = 18,
    kZesUuidOffRandom = 20,
};

// Created once per process and shared by all generators, whichever file they use; it stays null if
// creation failed.
ZES_MUTEX g_zesUuidMutex = nullptr;
std::once_flag g_zesUuidOnce;

// The accessors copy bytes rather than cast the pointer, so they make no demand on alignment.
uint64_t zesUuidGet64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
void zesUuidPut64(unsigned char* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
uint16_t zesUuidGet16(const unsigned char* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void zesUuidPut16(unsigned char* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
// Callers draw from this copy and must put it back, or the next user of the file would repeat the
// same draws.
void zesUuidGetRandom(const unsigned char* s, ZES_RANDOM_STATE* r) {
    std::memcpy(r->words, s + kZesUuidOffRandom, sizeof r->words);
}
void zesUuidPutRandom(unsigned char* s, const ZES_RANDOM_STATE* r) {
    std::memcpy(s + kZesUuidOffRandom, r->words, sizeof r->words);
}

// Zero means the clock could not be read, and ZES_UUID_generate treats it so. Otherwise seconds
// and microseconds become 100 ns units: 1 s and 5 us give 10000000 + 50, plus the offset from 1582
// to 1970.
uint64_t zesUuidSystemClock() {
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0)
        return 0;
    return static_cast<uint64_t>(tv.tv_sec) * 10000000ull +
           static_cast<uint64_t>(tv.tv_usec) * 10ull + kZesUuidEpochOffset;
}

uint64_t (*g_zesUuidClock)() = zesUuidSystemClock;

// Record locks from fcntl belong to the process and do not keep its own threads apart, hence the
// mutex first. On failure neither lock is held, so the caller must not unlock.
int zesUuidLock(int fd) {
    int rc = ZES_Mutex_Lock(g_zesUuidMutex);
    if (rc != 0)
        return ZE_INVALID_UUID_GENERATOR_STATE;
    // Start and length stay zero, which covers the whole file however long it grows.
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLKW, &fl) != 0) {
        if (errno == EINTR)
            continue;
        std::perror("fcntl");
        ZES_Mutex_UnLock(g_zesUuidMutex);
        return ZE_INVALID_UUID_GENERATOR_STATE;
    }
    return 0;
}

void zesUuidUnlock(int fd) {
    struct flock fl = {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    // The file lock goes before the mutex. In the other order a second thread could take both
    // locks and then lose the file lock to this call, since the process owns it as one.
    fcntl(fd, F_SETLK, &fl);
    ZES_Mutex_UnLock(g_zesUuidMutex);
}

// The remainder is 0 to 0x3FFE, so adding 1 gives 1 to 0x3FFF: never zero, and it fits the 14 bits
// a UUID has for it.
uint16_t zesUuidNewClockSeq(ZES_RANDOM_STATE* r) {
    return static_cast<uint16_t>(ZES_GenRandom(r) % 0x3FFF + 1);
}

// A fresh state into the buffer of ZES_UUID_STATE_SIZE bytes.
int zesUuidNewState(unsigned char* s) {
    std::memset(s, 0, ZES_UUID_STATE_SIZE);
    uint8_t node[6];
    int rc = ZES_get_hardware_address(node);
    if (rc != 0)
        return rc;
    zesUuidPut64(s + kZesUuidOffTime, g_zesUuidClock());
    std::memcpy(s + kZesUuidOffNode, node, 6);
    zesUuidPut16(s + kZesUuidOffCount, 0);
    zesUuidPut16(s + kZesUuidOffMax, kZesUuidMaxPerTick);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Allocated only for its address, which is mixed into the seed with the time, the process and
    // user ids and the last four node bytes.
    void* fresh = ZES_malloc(1);
    uint32_t node_tail;
    std::memcpy(&node_tail, node + 2, 4);
    uint32_t seed = static_cast<uint32_t>(tv.tv_usec) ^
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fresh)) ^ node_tail ^
                    ((static_cast<uint32_t>(getpid()) << 10) + static_cast<uint32_t>(getuid()));
    ZES_free(fresh);
    ZES_RANDOM_STATE r;
    ZES_GenRandom_SetSeed(seed, &r);
    // Drawn before the random state is stored, so that the stored state is already past this draw.
    zesUuidPut16(s + kZesUuidOffClockSeq, zesUuidNewClockSeq(&r));
    zesUuidPutRandom(s, &r);
    return 0;
}

bool zesUuidWriteAll(int fd, const unsigned char* data, size_t n) {
    off_t at = 0;
    while (n > 0) {
        ssize_t w = pwrite(fd, data, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, since retrying it could loop forever. After a
        // short write of 1000 of 2528 bytes, the next round writes 1528 at offset 1000.
        if (w <= 0)
            return false;
        data += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

} // namespace

void ZES_UUID_set_clock(uint64_t (*clock)()) {
    g_zesUuidClock = clock != nullptr ? clock : zesUuidSystemClock;
}

int ZES_get_hardware_address(uint8_t node[6]) {
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0)
        return -1;
    size_t room = 3200;
    char* buf = nullptr;
    int last_len = -1;
    struct ifconf conf;
    // SIOCGIFCONF cuts the list to the buffer without an error, so the buffer grows until two
    // calls in a row report the same length. A list of 4000 bytes reads as 3200, 3520, 3840, 4000
    // and 4000, and then the loop ends.
    for (;;) {
        // Kept apart from buf so that the old block can still be freed when growing fails.
        char* grown = static_cast<char*>(ZES_realloc(buf, room));
        if (grown == nullptr) {
            ZES_free(buf);
            close(sock);
            return ZE_INTERNAL_NOMEM;
        }
        buf = grown;
        conf.ifc_len = static_cast<int>(room);
        conf.ifc_buf = buf;
        if (ioctl(sock, SIOCGIFCONF, &conf) < 0) {
            ZES_free(buf);
            close(sock);
            return ZE_SERVICE_NOT_FOUND;
        }
        if (conf.ifc_len == last_len)
            break;
        last_len = conf.ifc_len;
        room += 320;
    }
    int rc = ZE_SERVICE_NOT_FOUND;
    int count = conf.ifc_len / static_cast<int>(sizeof(struct ifreq));
    for (int i = 0; i < count && rc != 0; ++i) {
        struct ifreq req;
        std::memcpy(&req, buf + static_cast<size_t>(i) * sizeof(struct ifreq), sizeof req);
        unsigned char addr[6] = {0, 0, 0, 0, 0, 0};
        // The ioctl overwrites the union that holds the interface address, and the ARP fallback
        // below still needs that address from req.
        struct ifreq hw = req;
        if (ioctl(sock, SIOCGIFHWADDR, &hw) == 0) {
            std::memcpy(addr, hw.ifr_hwaddr.sa_data, 6);
        } else {
            struct arpreq arp = {};
            std::memcpy(&arp.arp_pa, &req.ifr_addr, sizeof arp.arp_pa);
            if (ioctl(sock, SIOCGARP, &arp) == 0)
                std::memcpy(addr, arp.arp_ha.sa_data, 6);
        }
        // An all-zero address, as the loopback interface has, is passed over. The first other one
        // is taken and ends the outer loop through rc; node is left untouched if none is found.
        for (unsigned char b : addr) {
            if (b != 0) {
                std::memcpy(node, addr, 6);
                rc = 0;
                break;
            }
        }
    }
    ZES_free(buf);
    close(sock);
    return rc;
}

int ZES_UUID_create_generator(ZES_UUID_GENERATOR** generator) {
    if (generator == nullptr)
        return ZE_INVALID_POINTER;
    *generator = nullptr;
    const char* home = ZES_getenv("ZELHOME");
    if (home == nullptr || home[0] == '\0')
        return ZE_NO_ZELHOME;
    std::string path = home;
    if (path.back() != '/')
        path += '/';
    path += ZES_UUID_STATE_FILE;
    return ZES_UUID_create_generator_at(generator, path.c_str());
}

int ZES_UUID_create_generator_at(ZES_UUID_GENERATOR** generator, const char* path) {
    if (generator == nullptr || path == nullptr)
        return ZE_INVALID_POINTER;
    *generator = nullptr;
    // The callback returns normally even when creation fails, so there is no second attempt and
    // later calls in this process fail as well.
    std::call_once(g_zesUuidOnce, [] {
        if (ZES_Mutex_Create(0, 0, &g_zesUuidMutex) != 0)
            g_zesUuidMutex = nullptr;
    });
    if (g_zesUuidMutex == nullptr)
        return ZE_INVALID_UUID_GENERATOR_STATE;
    ZES_UUID_GENERATOR* g =
        static_cast<ZES_UUID_GENERATOR*>(ZES_calloc(1, sizeof(ZES_UUID_GENERATOR)));
    if (g == nullptr)
        return ZE_INTERNAL_NOMEM;
    std::memcpy(g->tag, "UiD", 4);
    // Releases the half-built generator and passes the code through. The message is printed first,
    // while errno still belongs to the failed call; a null call prints nothing. The file lock must
    // already be released and the map undone.
    auto fail = [g](const char* call, int code) {
        if (call != nullptr)
            std::perror(call);
        if (g->fd > 0)
            close(g->fd);
        std::memcpy(g->tag, "DiU", 4);
        ZES_free(g);
        return code;
    };
    // Owner-only access; a link or a file of another user is refused.
    g->fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (g->fd < 0)
        return fail("open", ZE_INVALID_UUID_GENERATOR_STATE);
    struct stat st;
    if (fstat(g->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return fail("open", ZE_INVALID_UUID_GENERATOR_STATE);
    // The mode given to open applies only to a file it creates, so an existing one with wider
    // permissions is narrowed here.
    if ((st.st_mode & 077) != 0 && fchmod(g->fd, 0600) != 0)
        return fail("fchmod", ZE_INVALID_UUID_GENERATOR_STATE);
    if (zesUuidLock(g->fd) != 0)
        return fail(nullptr, ZE_INVALID_UUID_GENERATOR_STATE);
    int rc = 0;
    // The size is read again under the lock, because another process may have written the state
    // while this one waited. Of two processes starting together, the second then finds a full file
    // and keeps it.
    if (fstat(g->fd, &st) != 0) {
        zesUuidUnlock(g->fd);
        return fail("lseek", ZE_INVALID_UUID_GENERATOR_STATE);
    }
    if (st.st_size != ZES_UUID_STATE_SIZE) {
        // Anything but exactly the state's size is not a state: made anew.
        unsigned char fresh[ZES_UUID_STATE_SIZE];
        rc = zesUuidNewState(fresh);
        if (rc != 0) {
            zesUuidUnlock(g->fd);
            return fail(nullptr, rc);
        }
        if (ftruncate(g->fd, ZES_UUID_STATE_SIZE) != 0) {
            zesUuidUnlock(g->fd);
            return fail("ftruncate", ZE_INVALID_UUID_GENERATOR_STATE);
        }
        if (!zesUuidWriteAll(g->fd, fresh, sizeof fresh)) {
            zesUuidUnlock(g->fd);
            return fail("write", ZE_INVALID_UUID_GENERATOR_STATE);
        }
    }
    void* map = mmap(nullptr, ZES_UUID_STATE_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, g->fd, 0);
    if (map == MAP_FAILED) {
        zesUuidUnlock(g->fd);
        return fail("mmap", ZE_INVALID_UUID_GENERATOR_STATE);
    }
    g->map = static_cast<unsigned char*>(map);
    ZES_RANDOM_STATE r;
    zesUuidGetRandom(g->map, &r);
    // Five draws whose low 16 bits are all zero mark the random state as unusable, and the whole
    // state is then replaced through the map.
    bool all_zero = true;
    for (int i = 0; i < 5; ++i)
        if ((ZES_GenRandom(&r) & 0xffffu) != 0)
            all_zero = false;
    zesUuidPutRandom(g->map, &r);
    if (all_zero) {
        unsigned char fresh[ZES_UUID_STATE_SIZE];
        rc = zesUuidNewState(fresh);
        if (rc == 0)
            std::memcpy(g->map, fresh, sizeof fresh);
    }
    zesUuidUnlock(g->fd);
    if (rc != 0) {
        munmap(g->map, ZES_UUID_STATE_SIZE);
        return fail(nullptr, rc);
    }
    *generator = g;
    return 0;
}

int ZES_UUID_generator_ok(const ZES_UUID_GENERATOR* g) {
    return g != nullptr && std::memcmp(g->tag, "UiD", 4) == 0 ? 1 : 0;
}

void ZES_UUID_free_generator(ZES_UUID_GENERATOR* g) {
    if (g == nullptr)
        return;
    if (g->map != nullptr)
        munmap(g->map, ZES_UUID_STATE_SIZE);
    if (g->fd > 0)
        close(g->fd);
    std::memcpy(g->tag, "DiU", 4);
    ZES_free(g);
}

// May return 0 with fewer than n UUIDs, so callers must go by *made. It is zeroed before the other
// checks, and n of zero or less succeeds with none.
int ZES_UUID_generate(ZES_UUID_GENERATOR* g, int n, ZES_UUID* uuids, int* made) {
    if (made != nullptr)
        *made = 0;
    if (!ZES_UUID_generator_ok(g) || uuids == nullptr || made == nullptr)
        return ZE_INVALID_POINTER;
    if (n <= 0)
        return 0;
    if (zesUuidLock(g->fd) != 0)
        return ZE_INVALID_UUID_GENERATOR_STATE;
    unsigned char* s = g->map;
    uint8_t node[6];
    int rc = ZES_get_hardware_address(node);
    if (rc != 0) {
        zesUuidUnlock(g->fd);
        return rc;
    }
    ZES_RANDOM_STATE r;
    zesUuidGetRandom(s, &r);
    uint16_t clock_seq = zesUuidGet16(s + kZesUuidOffClockSeq);
    if (std::memcmp(node, s + kZesUuidOffNode, 6) != 0) {
        // Another network interface: a clock sequence well away from the old one.
        uint16_t old = clock_seq, fresh;
        // Ends for any old value, as some of the range is always 1000 or more away: from 5000,
        // results up to 4000 or from 6000 on are accepted.
        do {
            fresh = zesUuidNewClockSeq(&r);
        } while ((fresh > old ? fresh - old : old - fresh) < 1000);
        clock_seq = fresh;
        std::memcpy(s + kZesUuidOffNode, node, 6);
    }
    uint64_t last = zesUuidGet64(s + kZesUuidOffTime);
    uint16_t count = zesUuidGet16(s + kZesUuidOffCount);
    uint16_t most = zesUuidGet16(s + kZesUuidOffMax);
    if (most == 0)
        most = kZesUuidMaxPerTick;
    int done = 0;
    while (done < n) {
        uint64_t reading = g_zesUuidClock();
        // UUIDs already made stay valid: the loop is left, not the function, so the state is still
        // stored and *made counts them beside the error.
        if (reading == 0) {
            rc = -1;
            break;
        }
        if (reading != last) {
            count = 0;
        } else if (count >= most) {
            // A used-up tick ends the batch early if it holds anything; only an empty batch waits
            // for the clock to move.
            if (done > 0)
                break;
            continue; // this tick is used up: read the clock again
        } else {
            ++count;
        }
        uint64_t t = reading + count;
        // A time below the last one issued might repeat an earlier UUID, so the clock sequence
        // moves on. After 0x3FFF it wraps to 0, which is skipped in favour of 1.
        if (t < last) {
            clock_seq = static_cast<uint16_t>((clock_seq + 1) % 0x4000);
            if (clock_seq == 0)
                clock_seq = 1;
        }
        // Holds the time issued, count included, and the next raw reading is compared with that.
        last = t;
        ZES_UUID& u = uuids[done];
        // The time is split low part first, with version 1 in the top four bits:
        // 0x01B21DD213814000 gives 13814000, 1DD2 and 11B2. The clock sequence gets the variant
        // bits 10 on top, so 0x1234 becomes 92 and 34.
        u.time_low = static_cast<uint32_t>(t & 0xffffffffu);
        u.time_mid = static_cast<uint16_t>((t >> 32) & 0xffffu);
        u.time_hi_and_version = static_cast<uint16_t>(((t >> 48) & 0x0fffu) | 0x1000u);
        u.clock_seq_hi_and_reserved = static_cast<uint8_t>(((clock_seq >> 8) & 0x3fu) | 0x80u);
        u.clock_seq_low = static_cast<uint8_t>(clock_seq & 0xffu);
        std::memcpy(u.node, node, 6);
        ++done;
    }
    // Stored before unlocking, so that the next holder of the lock continues after this batch.
    zesUuidPut64(s + kZesUuidOffTime, last);
    zesUuidPut16(s + kZesUuidOffCount, count);
    zesUuidPut16(s + kZesUuidOffClockSeq, clock_seq);
    zesUuidPutRandom(s, &r);
    zesUuidUnlock(g->fd);
    *made = done;
    return rc;
}

// The text is 38 characters with braces and upper-case digits, and out needs room for the
// terminator as well.
int ZES_UUID_to_string(const ZES_UUID* u, char* out) {
    if (u == nullptr || out == nullptr)
        return ZE_INVALID_POINTER;
    std::snprintf(out, ZES_UUID_STRING_LEN + 1,
                  "{%8.8X-%4.4X-%4.4X-%2.2X%2.2X-%2.2X%2.2X%2.2X%2.2X%2.2X%2.2X}", u->time_low,
                  u->time_mid, u->time_hi_and_version, u->clock_seq_hi_and_reserved,
                  u->clock_seq_low, u->node[0], u->node[1], u->node[2], u->node[3], u->node[4],
                  u->node[5]);
    return 0;
}
