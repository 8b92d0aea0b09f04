#pragma once

// Helpers of the image directory's tests: a temporary directory, JPEG 2000
// files written by GDAL, and a handler that records the library's messages.

#include <string>
#include <vector>

#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

class GDALDataset;

class SidTempDir {
  public:
    SidTempDir();
    ~SidTempDir();
    SidTempDir(const SidTempDir&) = delete;
    SidTempDir& operator=(const SidTempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;

  private:
    std::string m_path;
};

// A lossless JPEG 2000 file of w by h cells and `bands` bands of GDAL type
// `type` with patterned values (and the geotransform when given); the
// in-memory source is returned (closed by the caller with GDALClose).
GDALDataset* sidMakeJp2(const std::string& path, int w, int h, int bands, int type,
                        const double* gt = nullptr);
// A window of one band of a file, read by GDAL into a buffer of the given
// size and type.
std::vector<unsigned char> sidGdalRead(const std::string& path, int band, int x, int y, int w,
                                       int h, int bw, int bh, int type);

class SidMessages : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    SidMessages();
    ~SidMessages() override;
    void printMsg(int, const COruUString&) override {}
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    // "key(argument)" of every message.
    std::vector<std::string> keys;

  private:
    IOruErrorHandler* m_pPrevious;
};
