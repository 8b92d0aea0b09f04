// Export files for tests: an options object with a volume object over a
// file of a test directory, written or read through the file's stream.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xdr_chanl.h"
#include "zlxcodec.h"
#include "zlxinfo.h"
#include "zlxvol.h"

// One export file open for writing or reading.
class ZlxTestFile {
  public:
    ZlxTestFile() { EXPECT_EQ(0, ZE_zlxinfo_create(&options_)); }
    ~ZlxTestFile() {
        close();
        ZE_zlxinfo_free(options_);
    }
    ZlxTestFile(const ZlxTestFile&) = delete;
    ZlxTestFile& operator=(const ZlxTestFile&) = delete;

    // A file of release (302, 812, 900, 920) for writing; volume_size 0 for
    // a single file.
    int create(const std::string& name, LONG release, int64_t volume_size = 0, int variant = 10) {
        ZLXVERSION v;
        int rc = ZES_zlxversion_make(&v, release, variant);
        if (rc != 0)
            return rc;
        v.flags = options_->version.flags;
        rc = ZLXVOLINFO_create(&options_->vol, name.c_str(), volume_size, ZLX_IOMODE_WRITE, 65536,
                               options_);
        if (rc != 0)
            return rc;
        options_->version = v;
        return ZLXVOLINFO_set_zlxversion(options_->vol, &v);
    }
    int open(const std::string& name, int64_t volume_size = 0) {
        int rc = ZLXVOLINFO_create(&options_->vol, name.c_str(), volume_size, ZLX_IOMODE_READ,
                                   65536, options_);
        if (rc == 0)
            options_->version = options_->vol->version;
        return rc;
    }
    int close() {
        if (options_ == nullptr || options_->vol == nullptr)
            return 0;
        int rc = ZLXVOL_close(options_->vol);
        options_->vol = nullptr;
        return rc;
    }
    ZE_ZLXINFO* options() { return options_; }
    ZLXVOLINFO* vol() { return options_->vol; }
    XDRBUF* stream() { return options_->vol->stream; }

  private:
    ZE_ZLXINFO* options_ = nullptr;
};

inline std::string zlxBytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}
