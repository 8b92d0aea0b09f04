#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "XbTable.h"

// A temporary directory removed with its files at the end of a test.
class XbTempDir {
  public:
    XbTempDir() {
        char tmpl[] = "/tmp/xbtestXXXXXX";
        const char* d = mkdtemp(tmpl);
        m_path = d ? d : "/tmp";
    }
    ~XbTempDir() {
        std::string cmd = "rm -rf '" + m_path + "'";
        if (std::system(cmd.c_str()) != 0) {
        }
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

inline xb::XbField xbField(const char* name, char type, int length, int decimals = 0) {
    xb::XbField f;
    f.name = name;
    f.type = type;
    f.length = static_cast<uint8_t>(length);
    f.decimals = static_cast<uint8_t>(decimals);
    return f;
}

inline bool xbWriteTable(const std::string& path, const std::vector<xb::XbField>& fields,
                         const std::vector<std::vector<std::string>>& rows) {
    xb::XbTableWriter w;
    if (w.create(path, fields) != xb::XB_OK)
        return false;
    for (const auto& r : rows)
        if (w.append(r) != xb::XB_OK)
            return false;
    return w.close() == xb::XB_OK;
}

inline std::string sharedData(const std::string& rel) {
    const char* d = std::getenv("ORU_SHARED_DATA");
    return std::string(d ? d : "../../../../shared/data") + "/" + rel;
}

// A one-record table whose header declares a logical field OK of no bytes
// at the very end of the record, after a text field A holding "T". Such a
// field is legal in the header and must read as blank.
inline bool xbWriteZeroLengthFieldTable(const std::string& path) {
    std::string bytes(32, '\0');
    bytes[0] = 3;
    bytes[4] = 1;  // one record
    bytes[8] = 97; // header: 32 + 2 * 32 + 1
    bytes[10] = 2; // record: deletion flag + A
    auto field = [](const char* name, char type, int length) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(name), name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        return d;
    };
    bytes += field("A", 'C', 1) + field("OK", 'L', 0) + "\x0d" + " T" + "\x1a";
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}
