#pragma once

#include <cstdlib>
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
