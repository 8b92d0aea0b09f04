#pragma once

#include <string>
#include <vector>

#include "COruUString.h"

// The names of the images one output writes: entry 0 the map, entry 1 the
// legend, further entries the separate layer images of one request. Each
// entry has a file path, a URL, a base URL, a directory and a flag telling
// that its path or URL was named explicitly.
//
// Generated names are "<service>_<machine>_<process>_<thread>_<counter>"
// followed by the extension, the counter being one per process (0 to
// 999999, then 0 again), read and advanced under one process-wide lock.
class OutputNameManager {
  public:
    struct Entry {
        COruUString path;
        COruUString url;
        COruUString baseUrl;
        COruUString dir;
        bool named = false;
    };

    OutputNameManager();

    // A new empty entry; its index.
    int addNameInfo();
    // Keeps the first `count` entries.
    void resetNames(int count);
    int getCount() const { return static_cast<int>(m_entries.size()); }

    // Every operation taking an index answers 0 and changes nothing for an
    // index out of range.
    int setName(int index, const COruUString& path);
    int setUrl(int index, const COruUString& url);
    int setDir(int index, const COruUString& dir, bool all);
    int setBaseUrl(int index, const COruUString& url, bool all);
    // The path (or URL) with everything from its last "." on replaced by the
    // current extension.
    int getName(int index, COruUString& out) const;
    int getUrl(int index, COruUString& out) const;
    int getDir(int index, COruUString& out) const;
    int isSet(int index) const;
    int reset(int index);
    void setNameComponents(const COruUString& first, const COruUString& second);
    void setExt(const COruUString& extension) { m_ext = extension; }
    const COruUString& getExt() const { return m_ext; }
    // `ok` becomes true when the entry's directory can be read and written.
    int checkPath(int index, bool& ok) const;
    // A new generated name for the entry unless it was named explicitly
    // (`force` generates one anyway).
    int generateNextName(int index, bool force);

    // The whole state, to put back later.
    std::vector<Entry> entries() const { return m_entries; }
    void setEntries(const std::vector<Entry>& entries) { m_entries = entries; }

    // Whether `file` (a bare file name) is a name generateNextName makes
    // on the machine `machine` (as setNameComponents cleans it) with the
    // extension `extension`, for any service.
    static bool isGeneratedName(const std::string& file, const std::string& machine,
                                const std::string& extension);
    // A name part as generated names carry it: path separators, ':' and
    // control characters become '_'.
    static COruUString cleanPart(const COruUString& part);

    // The process-wide counter (for tests).
    static int peekCounter();
    static void setCounter(int value);

  private:
    bool valid(int index) const { return index >= 0 && index < getCount(); }
    static void replaceExtension(const COruUString& in, const COruUString& ext, COruUString& out);

    COruUString m_first;
    COruUString m_second;
    COruUString m_ext;
    std::vector<Entry> m_entries;
};
