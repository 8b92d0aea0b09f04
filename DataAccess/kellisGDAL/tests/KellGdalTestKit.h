#pragma once

// Helpers of the GDAL source's tests: a temporary directory holding copies of
// the fixtures, a handler that records the messages of the library, direct
// GDAL reads to compare with, and raster queries.

#include <string>
#include <vector>

#include "COruRQueryImpl.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

class GDALDataset;

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class KellGdalTempDir {
  public:
    KellGdalTempDir();
    ~KellGdalTempDir();
    KellGdalTempDir(const KellGdalTempDir&) = delete;
    KellGdalTempDir& operator=(const KellGdalTempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Copies fixtures (tests/fixtures/<name>) into the directory.
    void copyFixtures(const std::vector<std::string>& names) const;
    void write(const std::string& name, const std::string& bytes) const;

  private:
    std::string m_path;
};

// The messages of the process while installed: catalogue keys and ready texts.
class KellGdalMessages : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    KellGdalMessages();
    ~KellGdalMessages() override;
    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    int getMsg(COruUString&, const char*, const char*, Formattable*, Formattable*,
               Formattable*) override {
        return 0;
    }
    // Keys reported so far, each followed by "(argument)" when it had one.
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    bool has(const std::string& key) const;
    int levelOf(const std::string& text) const;
    std::vector<int> textLevels;

  private:
    IOruErrorHandler* m_pPrevious;
};

// The file opened read-only through GDAL itself (closed by the caller with
// GDALClose), or null.
GDALDataset* kellgdalTestOpen(const std::string& path);
// A window of one band read by GDAL's own RasterIO into a buffer of the
// given size and type.
std::vector<unsigned char> kellgdalTestRead(GDALDataset* dataset, int band, int x, int y, int w,
                                            int h, int bufWidth, int bufHeight, int type);
// A raster query with an output size and, when `area` is given (minx, miny,
// maxx, maxy), one area filter; `bands` is the display-band text.
TOruRef<COruRQueryImpl> kellgdalTestQuery(long width, long height, const double* area = nullptr,
                                          const char* bands = "");
// The bytes of a block's pixels.
class IOruRasterDataBlock;
std::vector<unsigned char> kellgdalTestBytes(IOruRasterDataBlock* block);
