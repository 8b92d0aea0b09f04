#pragma once

// What the output tests share: Xerces started once, a plug-in directory in
// a temporary folder, a map buffer over a real graphics buffer, and a
// recording response stream.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruString.h"
#include "GIGraphic.h"
#include "IMapBuffer.h"
#include "IOruServerOutputStream.h"
#include "OruObjectImpl.h"

namespace outtest {

inline void startXerces() {
    static bool started = false;
    if (!started) {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
        started = true;
    }
}

// A plug-in directory with its "etc" folder, removed at the end.
class PluginDir {
  public:
    PluginDir() {
        char tmpl[] = "/tmp/kellplugins-XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "";
        etc = path + "/etc";
        mkdir(etc.c_str(), 0700);
    }
    ~PluginDir() {
        const std::string cmd = "rm -rf '" + path + "'";
        if (!path.empty())
            (void)std::system(cmd.c_str());
    }
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(path + "/" + rel, std::ios::binary) << text;
    }
    void copy(const std::string& from, const std::string& rel) const {
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(path + "/" + rel, std::ios::binary);
        out << in.rdbuf();
    }
    std::string path;
    std::string etc;
};

// A map buffer over a graphics buffer, as the display makes them.
class TestMapBuffer : public IMapBuffer {
  public:
    explicit TestMapBuffer(GIBuffer* b) : m_b(b) {}
    int getWidth() override { return m_b->getWidth(); }
    int getHeight() override { return m_b->getHeight(); }
    int getSize() override { return m_b->getSize(); }
    int getBytesPerRow() override { return m_b->getBytesPerRow(); }
    int getColorDepth() override { return m_b->getColorDepth(); }
    unsigned char* getPixels() override { return m_b->getPixels(); }
    GColorTable* getColorTable() override { return m_b->getColorTable(); }
    GIColorTable* getColorTable2() override { return m_b->getColorTable2(); }
    GImage* getImage(int a, int b, int c, int d) override { return m_b->getImage(a, b, c, d); }
    void setTransColor(GColor& c) override {
        m_trans = c;
        m_has = 1;
    }
    GColor getTransColor() override { return m_trans; }
    void clearTransparency() override { m_has = 0; }
    int hasTransparency() override { return m_has; }
    GIBuffer* getInternalBuffer() override { return oruWithRef(m_b.get()); }

  private:
    TOruRef<GIBuffer> m_b;
    GColor m_trans;
    int m_has = 0;
};

// A response stream that keeps what it was given, in order.
class RecordingStream : public TOruObject<IOruServerOutputStream> {
  public:
    int write(const COruString& text) override {
        const char* s = text;
        data += s ? s : "";
        return 1;
    }
    int write(const char* text) override {
        data += text ? text : "";
        return 1;
    }
    int write(const void* bytes, unsigned long length) override {
        data.append(static_cast<const char*>(bytes), length);
        return 1;
    }
    int finish() override { return 1; }
    std::string data;
};

} // namespace outtest
