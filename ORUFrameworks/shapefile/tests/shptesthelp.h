#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Helpers shared by the shapefile library's tests.
namespace shptest {

// tests/fixtures/<name>
std::string fixture(const std::string& name);
// <shared data>/<relative>, or "" when the shared data is not there.
std::string sharedData(const std::string& relative);
// A fresh empty directory, removed (with its files) by the destructor.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

std::vector<unsigned char> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void copyFile(const std::string& from, const std::string& to);

// Little byte writers for hand-made files.
void putBE32(std::vector<unsigned char>& b, size_t at, int32_t v);
void putLE32(std::vector<unsigned char>& b, size_t at, int32_t v);
void putLE64f(std::vector<unsigned char>& b, size_t at, double v);

// A shapefile pair made in memory: polylines or polygons of the given parts
// and points (one record each), written as <dir>/<name>.shp/.shx.
struct Record {
    int32_t type;
    std::vector<int32_t> parts;
    std::vector<double> xy; // x0, y0, x1, y1 ...
};
void writeShapefile(const std::string& base, int32_t shapeType, const std::vector<Record>& records);

} // namespace shptest
