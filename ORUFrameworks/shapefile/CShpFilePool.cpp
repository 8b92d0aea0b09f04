#include "CShpFilePool.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "CShpFileReader.h"
#include "CShpSharedFile.h"

CShpFilePool g_ShpFilePool;

namespace {

bool statPath(const char* path, struct stat& st) {
    return ::stat(path, &st) == 0;
}

int64_t mtimeNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000LL + int64_t(st.st_mtim.tv_nsec);
}

} // namespace

CShpFilePool::~CShpFilePool() {
    clear();
}

CShpFileReader* CShpFilePool::open(const COruUString& path, const char* mode, int checkChanges) {
    COruUString copy(path);
    const char* utf8 = copy.getUTF8EncodedBuffer();
    std::string narrow = utf8 ? utf8 : "";
    copy.releaseCharBuffer();
    return open(narrow.c_str(), mode, checkChanges);
}

CShpFileReader* CShpFilePool::open(const char* utf8Path, const char* mode, int checkChanges) {
    OruMutexLock lock(m_mutex);
    m_lastOpenError = 0;
    if (!utf8Path || !*utf8Path)
        return nullptr;
    // A checking reader watches the file its path led to at open, and a
    // relative path would follow the working directory: both are known by
    // their real path. Any other by its absolute path as given, which
    // spares resolving every component of it at each open.
    std::string known;
    if (checkChanges || utf8Path[0] != '/') {
        char resolved[PATH_MAX];
        if (!::realpath(utf8Path, resolved))
            return nullptr;
        known = resolved;
    } else {
        known = utf8Path;
    }

    // An entry of the same path is shared while it is still the same file.
    CShpSharedFile* shared = m_head;
    while (shared && !(shared->m_path == known && shared->m_fd >= 0))
        shared = shared->m_next;
    if (shared) {
        struct stat st;
        if (!statPath(known.c_str(), st))
            return nullptr;
        while (shared && !(shared->m_path == known && shared->m_dev == st.st_dev &&
                           shared->m_ino == st.st_ino && shared->m_fd >= 0))
            shared = shared->m_next;
        // A file rewritten in place keeps its identity but not its length:
        // each open takes the length anew, so new readers see the file as
        // it is now while older ones go on.
        if (shared)
            shared->m_length = int64_t(st.st_size);
    }
    if (shared) {
        shared->addRef();
    } else {
        // A path no entry has is opened at once, its identity read from the
        // open file. A plain reader then shares the entry of the same file
        // reached by another path (a link, dots), if there is one.
        auto* fresh = new CShpSharedFile();
        if (!fresh)
            return nullptr;
        if (!fresh->open(known)) {
            delete fresh;
            return nullptr;
        }
        CShpSharedFile* same = nullptr;
        if (!checkChanges)
            for (CShpSharedFile* f = m_head; f && !same; f = f->m_next)
                if (f->m_fd >= 0 && f->m_dev == fresh->m_dev && f->m_ino == fresh->m_ino)
                    same = f;
        if (same) {
            same->m_length = fresh->m_length;
            same->addRef();
            delete fresh;
            shared = same;
        } else {
            shared = fresh;
            shared->m_next = m_head;
            if (m_head)
                m_head->m_prev = shared;
            m_head = shared;
            shared->m_linked = true;
        }
    }

    CShpFileReader* reader = new (std::nothrow) CShpFileReader();
    if (!reader) {
        release(shared);
        return nullptr;
    }
    reader->m_shared = shared;
    reader->m_checkChanges = checkChanges;
    reader->m_openLength = shared->m_length;
    if (checkChanges) {
        // The stamp is that of the file the reader really reads.
        struct stat fst;
        if (::fstat(shared->m_fd, &fst) == 0) {
            reader->m_stampTime = mtimeNs(fst);
            reader->m_stampIno = fst.st_ino;
            reader->m_stampDev = fst.st_dev;
        }
    }
    return reader;
}

int CShpFilePool::close(CShpFileReader* reader) {
    if (!reader)
        return -1;
    OruMutexLock lock(m_mutex);
    CShpSharedFile* shared = reader->m_shared;
    delete reader;
    if (shared)
        release(shared);
    return 0;
}

void CShpFilePool::release(CShpSharedFile* shared) {
    // The last holder takes the file out of the list before it goes.
    if (shared->getRefCount() == 1 && shared->m_linked) {
        if (shared->m_prev)
            shared->m_prev->m_next = shared->m_next;
        else
            m_head = shared->m_next;
        if (shared->m_next)
            shared->m_next->m_prev = shared->m_prev;
        shared->m_linked = false;
    }
    shared->release();
}

void CShpFilePool::clear() {
    OruMutexLock lock(m_mutex);
    CShpSharedFile* f = m_head;
    m_head = nullptr;
    while (f) {
        CShpSharedFile* next = f->m_next;
        // Readers still open keep the object (they free it at their close);
        // its file is closed now and reads give nothing.
        f->m_linked = false;
        f->m_next = f->m_prev = nullptr;
        if (f->m_fd >= 0) {
            ::close(f->m_fd);
            f->m_fd = -1;
        }
        f = next;
    }
}

int CShpFilePool::sharedFileCount() {
    OruMutexLock lock(m_mutex);
    int n = 0;
    for (CShpSharedFile* f = m_head; f; f = f->m_next)
        ++n;
    return n;
}
