#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "MtchLib.h"
#include "oru_test_tempdir.h"

// A temporary directory removed with its files at the end of a test.
class QmTempDir : public orutest::TempDir {
  public:
    QmTempDir() : orutest::TempDir("qmtest") {}
};

inline void qmWriteFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

inline std::string qmReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string qmSourceDir() {
    const char* d = std::getenv("ORU_TEST_SOURCE_DIR");
    return d ? d : "..";
}

// A library handle whose printed output is collected, whose file opens are
// resolved in a directory (like the wrapper's styles directory) and whose
// Nth allocation may be made to fail.
struct QmLib {
    _mtchHandle* h = nullptr;
    std::string printed;
    std::string dir;
    long allocations = 0;
    long failAt = -1; // allocation number (from 1) that fails; -1 none
    long liveBlocks = 0;

    QmLib() {
        MTCH_LibInit(&h);
        MTCH_LibSetClientData(h, this);
        MTCH_cbSet(h, MTCH_CB_VPRINTF, reinterpret_cast<MTCH_Callback>(&print));
        MTCH_cbSet(h, MTCH_CB_MALLOC, reinterpret_cast<MTCH_Callback>(&alloc));
        MTCH_cbSet(h, MTCH_CB_FREE, reinterpret_cast<MTCH_Callback>(&release));
        MTCH_cbSet(h, MTCH_CB_FOPEN, reinterpret_cast<MTCH_Callback>(&open));
    }
    ~QmLib() { MTCH_LibExit(h); }
    QmLib(const QmLib&) = delete;
    QmLib& operator=(const QmLib&) = delete;

    static QmLib* self(_mtchHandle* h) { return static_cast<QmLib*>(MTCH_LibGetClientData(h)); }
    static int print(_mtchHandle* h, const char* format, va_list args) {
        char buf[4096];
        int n = std::vsnprintf(buf, sizeof buf, format, args);
        self(h)->printed += buf;
        return n;
    }
    static void* alloc(_mtchHandle* h, int size) {
        QmLib* l = self(h);
        ++l->allocations;
        if (l->failAt > 0 && l->allocations == l->failAt)
            return nullptr;
        // Not cleared, as with the host's allocator.
        void* p = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
        if (p) {
            std::memset(p, 0xA5, size > 0 ? static_cast<size_t>(size) : 1);
            ++l->liveBlocks;
        }
        return p;
    }
    static void release(_mtchHandle* h, void* p) {
        if (p)
            --self(h)->liveBlocks;
        std::free(p);
    }
    static void* open(_mtchHandle* h, const char* name, const char* mode) {
        QmLib* l = self(h);
        std::string path = name;
        if (!l->dir.empty() && path.find('/') == std::string::npos)
            path = l->dir + "/" + path;
        return std::fopen(path.c_str(), mode);
    }
};
