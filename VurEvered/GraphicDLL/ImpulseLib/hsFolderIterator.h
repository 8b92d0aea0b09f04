#pragma once

#include <string>

#include <unicode/umachine.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

struct OruFile;

// Walks the entries of one directory in the order the directory yields them.
class hsFolderIterator : public COruAllocated {
  public:
    enum { kMaxPath = 4096 };

    hsFolderIterator() = default;
    explicit hsFolderIterator(const std::u16string& path);
    ~hsFolderIterator();
    hsFolderIterator(const hsFolderIterator&) = delete;
    hsFolderIterator& operator=(const hsFolderIterator&) = delete;

    // Paths longer than kMaxPath units are refused (the walk yields nothing).
    void SetPath(const std::u16string& path);
    void Reset();
    // The next entry; false at the end or when the directory cannot be opened.
    bool NextFile();
    // The next entry whose name has a "." after its first character and whose
    // part from the last "." on equals `suffix` ignoring case.
    bool NextFileSuffix(const UChar* suffix);
    // The current entry's name; false before a directory is open.
    bool GetFileName(std::u16string& out) const;
    // The directory joined with the current entry's name.
    bool GetFullName(std::u16string& out) const;

    static OruFile* OpenFILE(const std::u16string& path, int mode);
    static OruFile* OpenFILE(const std::u16string& path, const char* mode);
    OruFile* OpenFILE(int mode) const;

  private:
    std::u16string m_path;
    std::u16string m_name;
    void* m_dir = nullptr; // DIR*
    bool m_valid = false;
    bool m_badPath = false;
};
