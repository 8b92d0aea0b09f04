#pragma once

#include <unicode/umachine.h>

#include "COruUString.h"
#include "OruObjectImpl.h"

class COruUStringArray;
struct dirent;

// Walks the entries of one directory whose names match a wildcard mask
// ("*" any text, "?" one character, "#" one decimal digit); "." and ".."
// are never returned.
class OruDirBrowser : public COruAllocated {
  public:
    explicit OruDirBrowser(const COruUString& directory);
    ~OruDirBrowser();
    OruDirBrowser(const OruDirBrowser&) = delete;
    OruDirBrowser& operator=(const OruDirBrowser&) = delete;

    void setMask(const COruUString& mask);
    // (Re)opens the directory and moves to the first matching entry.
    bool findFirst();
    bool findNext();
    // The current entry's name.
    COruUString& getName();
    void close();

  private:
    COruUString m_directory;
    COruUString m_mask;
    COruUString m_name;
    void* m_dir = nullptr; // DIR*
    struct dirent* m_entry = nullptr;
};

// Wildcard match of zero-terminated UTF-16 texts (see OruDirBrowser).
bool ulike2(const UChar* text, const UChar* pattern);
// Matches a file-system name against a mask.
bool lslike2(const char* name, const COruUString& mask);

// Appends the paths of the files (not directories) below `directory` whose
// full path matches `pattern` (null or empty: every file), in directory
// order; with `recurse` subdirectories are listed depth first, each
// directory once even when links lead to it again.
void veloru_listFiles(COruUStringArray& files, const COruUString& directory, const char* pattern,
                      bool recurse);
