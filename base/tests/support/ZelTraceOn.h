// The call trace switched on for one test into a private directory, off at
// the test's end, and what a piece of the test writes into it (addresses
// masked).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"

class ZtTraceOn {
  public:
    explicit ZtTraceOn(const char* mode = "CV") {
        EXPECT_EQ(ZE_trace_on(dir_.file("calls").c_str(), mode), 0);
        path_ = ZES_Trace.path;
    }
    ~ZtTraceOn() { ZE_trace_off(); }
    ZtTraceOn(const ZtTraceOn&) = delete;
    ZtTraceOn& operator=(const ZtTraceOn&) = delete;
    // What fn writes into the trace.
    std::string written(const std::function<void()>& fn) {
        std::fflush(ZES_Trace.file);
        const size_t before = ZelTestDir::read(path_).size();
        fn();
        std::fflush(ZES_Trace.file);
        return ztMasked(ZelTestDir::read(path_).substr(before));
    }
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_.path(); }

  private:
    ZelTestDir dir_;
    std::string path_;
};
