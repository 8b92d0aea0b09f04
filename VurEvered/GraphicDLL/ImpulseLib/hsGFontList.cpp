/*
 * Answers questions about the process's font faces by id and name, taking g_Mutex around each
 * access to the list. Name lookups try a cache first and fall back to the faces; Find and GetName
 * then store the result for the next call. The cache is tied to the list's generation number, so a
 * reload or refresh of the faces empties it on its next use. A count of users decides when the
 * list and both caches are dropped.
 */
#include "hsGFontList.h"

#include <cstring>

#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsGFaceCache.h"
#include "hsGFont.h"
#include "hsGFontNameCache.h"
#include "hsGGlobalFontList.h"
#include "hsUStr.h"

namespace {

hsGFontNameCache* gFontNameCache = nullptr;
unsigned gCacheGeneration = 0;
int gUsers = 0;

// The name cache, emptied when the faces changed since it was filled.
hsGFontNameCache* nameCache() {
    const unsigned gen = hsGGlobalFontList::Generation();
    if (gFontNameCache && gCacheGeneration != gen) {
        delete gFontNameCache;
        gFontNameCache = nullptr;
    }
    if (!gFontNameCache) {
        gFontNameCache = new hsGFontNameCache();
        gCacheGeneration = gen;
    }
    return gFontNameCache;
}

} // namespace

int hsGFontList::Count() {
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    return list ? list->Count() : 0;
}

unsigned long hsGFontList::Get(int index) {
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    hsGFont* f = list ? list->At(index) : nullptr;
    return f ? f->GetID() : 0;
}

unsigned long hsGFontList::Find(int kind, const UChar* name, int style, int retry) {
    if (!name)
        return 0;
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    if (!list)
        return 0;
    if (hsGFontNameCache* cache = nameCache())
        if (unsigned long id = cache->Find(kind, name, style))
            return id;
    // With retry set this may rescan the directories, which moves the generation on; the cache
    // pointer from above must not be used after it.
    hsGFont* f = list->FindByName(kind, name, style, retry);
    if (!f)
        return 0;
    if (hsGFontNameCache* cache = nameCache()) { // a refresh may have emptied it
        // Cached as the face spells it, so that GetName answers the face's
        // own name and not the caller's spelling.
        UChar own[kNameUnits];
        if (f->GetName(kind, own) > 0)
            cache->Add(f->GetID(), kind, own, style);
    }
    return f->GetID();
}

int hsGFontList::GetName(unsigned long id, int kind, UChar* out) {
    if (!out)
        return 0;
    // Ends the name at once, so that the early returns below leave an empty string.
    out[0] = 0;
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    if (!list)
        return 0;
    hsGFontNameCache* cache = nameCache();
    if (cache)
        if (const std::u16string* s = cache->NameOf(id, kind))
            return hs_strlcpy(out, s->c_str(), kNameUnits);
    hsGFont* f = list->FindByID(id);
    if (!f)
        f = list->GetDefaultFont();
    if (!f)
        return 0;
    const int n = f->GetName(kind, out);
    // Asked for again because GetDefaultFont may have refreshed the faces, and then the old cache
    // is deleted here. Style -1 is what NameOf looks for, so the next call for this id is answered
    // from the cache.
    if ((cache = nameCache()))
        cache->Add(id, kind, out, -1);
    return n;
}

bool hsGFontList::MatchName(unsigned long id, int kind, const UChar* name, int style) {
    if (!name)
        return false;
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    if (!list)
        return false;
    if (hsGFontNameCache* cache = nameCache())
        if (const std::u16string* s = cache->NameOf(id, kind))
            return hs_stricmp(name, s->c_str()) == 0;
    hsGFont* f = list->FindByID(id);
    if (!f)
        f = list->GetDefaultFont();
    return f && f->MatchName(kind, name, style);
}

unsigned long hsGFontList::DefaultFont() {
    OruMutexLock lock(g_Mutex);
    hsGGlobalFontList* list = hsGGlobalFontList::GetGlobalList();
    hsGFont* f = list ? list->GetDefaultFont() : nullptr;
    return f ? f->GetID() : 0;
}

void hsGFontList::KillFontList() {
    // Held over all the steps, so no other caller of this class sees the list gone but its names
    // still cached.
    OruMutexLock lock(g_Mutex);
    hsGFaceCache::Clear();
    hsGGlobalFontList::KillGlobalList();
    delete gFontNameCache;
    gFontNameCache = nullptr;
}

void hsGFontList::ClearNameCache() {
    OruMutexLock lock(g_Mutex);
    delete gFontNameCache;
    gFontNameCache = nullptr;
}

void hsGFontList::AddUser() {
    OruMutexLock lock(g_Mutex);
    ++gUsers;
}

void hsGFontList::RemoveUser() {
    OruMutexLock lock(g_Mutex);
    // KillFontList takes g_Mutex again, which works because the lock is recursive. The test for 0
    // lets a surplus call pass without effect.
    if (gUsers > 0 && --gUsers == 0)
        KillFontList();
}

int hsGFontList::Users() {
    OruMutexLock lock(g_Mutex);
    return gUsers;
}
