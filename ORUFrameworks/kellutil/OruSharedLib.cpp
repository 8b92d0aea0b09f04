#include "OruSharedLib.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "COruString.h"
#include "COruUString.h"
#include "OruMutex.h"
#include "kellutil.h"

struct OruLibNode : public COruAllocated {
    OruLibNode* next = nullptr;
    COruUString fullName; // the name as requested
    COruUString key;      // the resolved path: what identifies the library
    void* handle = nullptr;
    int32_t count = 1;
};

namespace {

OruLibNode* lib_list = nullptr;

// Created on first use and kept for the life of the process, so that a
// registry call racing with shut-down never meets a destroyed lock.
OruMutex& libMutex() {
    static OruMutex* mutex = new OruMutex;
    return *mutex;
}

// The key of a library name: its resolved path when the name is a path to an
// existing file, else the name itself (a bare name is found by the loader).
COruUString libKey(const std::string& utf8) {
    COruUString key;
    char resolved[PATH_MAX];
    if (utf8.find('/') != std::string::npos && realpath(utf8.c_str(), resolved))
        key.setUTF8String(resolved);
    else
        key.setUTF8String(utf8.c_str(), static_cast<int>(utf8.size()));
    return key;
}

OruLibNode* findByKeyLocked(const COruUString& key) {
    for (OruLibNode* n = lib_list; n; n = n->next) {
        if (n->key == key)
            return n;
    }
    return nullptr;
}

OruLibNode* findByHandleLocked(void* handle) {
    for (OruLibNode* n = lib_list; n; n = n->next) {
        if (n->handle == handle)
            return n;
    }
    return nullptr;
}

OruLibNode* addLocked(const COruUString& name, const COruUString& key, void* handle) {
    OruLibNode* node = new OruLibNode;
    if (!node)
        return nullptr;
    node->fullName = name;
    node->key = key;
    node->handle = handle;
    node->next = lib_list;
    lib_list = node;
    return node;
}

} // namespace

bool usesMainWin(const char* path) {
    return path && std::strstr(path, "kellvmsrv.dll") != nullptr;
}

void* loadSharedLibrary(const COruUString& name, int flags, COruString& error) {
    std::string utf8 = name.toUTF8();
    COruUString key = libKey(utf8);
    OruMutexLock lock(libMutex());
    if (OruLibNode* node = findByKeyLocked(key)) {
        ++node->count;
        return node->handle;
    }
    if (flags == 0)
        flags = RTLD_NOW;
    if (usesMainWin(utf8.c_str()))
        flags = RTLD_NOW | RTLD_GLOBAL;
    dlerror();
    void* handle = dlopen(utf8.c_str(), flags);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : "unknown error";
        return nullptr;
    }
    // The same file under another name (a bare name the loader found, a hard
    // link): the loader answers the handle it already has.
    if (OruLibNode* node = findByHandleLocked(handle)) {
        dlclose(handle); // the loader counted this open once more
        ++node->count;
        return node->handle;
    }
    if (!addLocked(name, key, handle)) {
        dlclose(handle);
        error = "out of memory";
        return nullptr;
    }
    return handle;
}

void* getLibraryProcAddress(void* handle, const char* symbol) {
    if (!handle || !symbol || !*symbol)
        return nullptr;
    return dlsym(handle, symbol);
}

OruLibNode* addLibToList(const COruUString& name, void* handle) {
    COruUString key = libKey(name.toUTF8());
    OruMutexLock lock(libMutex());
    return addLocked(name, key, handle);
}

OruLibNode* findLibInListByName(const COruUString& name) {
    COruUString key = libKey(name.toUTF8());
    OruMutexLock lock(libMutex());
    return findByKeyLocked(key);
}

OruLibNode* findLibInListByHandle(void* handle) {
    OruMutexLock lock(libMutex());
    return findByHandleLocked(handle);
}

int getLibraryLoadCount(void* handle) {
    OruMutexLock lock(libMutex());
    OruLibNode* node = findByHandleLocked(handle);
    return node ? node->count : -1;
}

void unloadLibraries() {
    OruMutexLock lock(libMutex());
    while (lib_list) {
        OruLibNode* node = lib_list;
        lib_list = node->next;
        if (node->handle)
            dlclose(node->handle);
        delete node;
    }
}

OruSharedLib::~OruSharedLib() {
    freeLib();
}

bool OruSharedLib::loadLib(const COruUString& name, int flags) {
    if (m_hLib)
        freeLib();
    COruString error;
    void* handle = loadSharedLibrary(name, flags, error);
    if (!handle) {
        std::string utf8 = name.toUTF8();
        printFmt(ORU_LEVEL_ERROR, "Error loading library \"%s\": %s", utf8.c_str(),
                 static_cast<const char*>(error));
        return false;
    }
    m_hLib = handle;
    return true;
}

void* OruSharedLib::getProcAddr(const char* symbol) {
    if (!m_hLib)
        return nullptr;
    // After unloadLibraries the handle is closed: never hand it to the loader.
    if (!findLibInListByHandle(m_hLib)) {
        m_hLib = nullptr;
        return nullptr;
    }
    return getLibraryProcAddress(m_hLib, symbol);
}

void OruSharedLib::freeLib() {
    if (!m_hLib)
        return;
    {
        OruMutexLock lock(libMutex());
        OruLibNode* node = findByHandleLocked(m_hLib);
        if (node && node->count > 0)
            --node->count;
    }
    m_hLib = nullptr;
}
