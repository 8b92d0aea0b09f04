#pragma once

#include "OruObjectImpl.h"

class COruUString;
class COruString;

// A shared library loaded through the process-wide registry. A library, once
// opened, stays open until unloadLibraries (framework shut-down); freeLib and
// the destructor only give up this object's hold on it.
class OruSharedLib : public COruAllocated {
  public:
    OruSharedLib() = default;
    ~OruSharedLib();
    OruSharedLib(const OruSharedLib&) = delete;
    OruSharedLib& operator=(const OruSharedLib&) = delete;

    bool isLoaded() const { return m_hLib != nullptr; }
    // Loads the library (dlopen flags; 0 means resolve now). On failure reports
    // "Error loading library" at level 1 and answers false.
    bool loadLib(const COruUString& name, int flags);
    // The symbol's address, null when nothing is loaded or the symbol is absent.
    void* getProcAddr(const char* symbol);
    void freeLib();

  private:
    void* m_hLib = nullptr;
};

// Registry of loaded libraries. A library is known by its resolved file path
// (symbolic links and "." / ".." resolved), and by its loader handle, so one
// file is opened once whatever the spelling of its path; two different files
// are never confused.
struct OruLibNode;

// The handle of the library, opening it or counting one more load of an open
// one; null with `error` set to the loader's text on failure.
void* loadSharedLibrary(const COruUString& name, int flags, COruString& error);
// Null for a null handle, a null or empty symbol, or a symbol that is absent.
void* getLibraryProcAddress(void* handle, const char* symbol);
// True when the path names the map-document service library (opened global).
bool usesMainWin(const char* path);
// Closes every library of the registry, newest first, and empties it.
void unloadLibraries();
// The number of loads of the library not yet freed; -1 when it is not in the registry.
int getLibraryLoadCount(void* handle);

OruLibNode* addLibToList(const COruUString& name, void* handle);
OruLibNode* findLibInListByName(const COruUString& name);
OruLibNode* findLibInListByHandle(void* handle);
