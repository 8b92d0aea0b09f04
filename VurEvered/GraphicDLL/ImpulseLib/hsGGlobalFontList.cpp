/*
 * Builds and owns the process's list of font faces by scanning directories for .ttf and .ttc
 * files. GetGlobalList loads the list on first use; lookups then walk it in scan order, and a
 * failed name search can rescan the directories to add new faces. Face pointers handed out belong
 * to the list and end with it, so callers must hold g_Mutex from the lookup to the last use.
 * g_fontListMutex guards the list pointer and the directory settings, and the generation number
 * tells caches when the faces have changed.
 */
#include "hsGGlobalFontList.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "GraphicGlobals.h"
#include "OruMutex.h"
#include "hsFolderIterator.h"
#include "hsGBufferSfntFont.h"
#include "hsGFontCollection.h"
#include "hsGFontList.h"
#include "hsGTTCSfntFont.h"
#include "hsUStr.h"
#include "kellutil.h"

// Allocated and not freed, so the lock is still usable by code that runs while static objects are
// destroyed.
OruMutex& g_fontListMutex = *new OruMutex();

namespace {

hsGGlobalFontList* gFontList = nullptr;
std::vector<std::u16string> gDirList; // m_ustrFontDirList
bool gDirsSet = false;
bool gDoRefreshFonts = false;
// Atomic because Generation reads it without taking g_fontListMutex.
std::atomic<unsigned> gGeneration{0};

const char* const kDefaultSystemDirs =
    "/usr/X11/lib/X11/fonts/TTF:/usr/X11/lib/X11/fonts/truetype:"
    "/usr/X11R6/lib/X11/fonts/TTF:/usr/X11R6/lib/X11/fonts/truetype:"
    "/usr/share/fonts/truetype/dejavu";
std::u16string gSystemDirs;
bool gSystemDirsSet = false;

const char16_t* const kDefaultNames[] = {u"Lucida Sans Regular", u"Lucida Bright Regular",
                                         u"Lucida Sans Typewriter Regular", u"DejaVu Sans"};

void splitDirs(const COruUString& text, std::vector<std::u16string>& out) {
    if (text.isEmpty())
        return;
    COruUStringArray pieces;
    text.parse(COruUString(";:"), pieces);
    for (int i = 0; i < pieces.getCount(); ++i) {
        const COruUString& p = pieces[i];
        if (!p.isEmpty())
            out.emplace_back(p.getBuffer(), size_t(p.length()));
    }
}

void appendEnvDirs(std::vector<std::u16string>& out) {
    const char* env = std::getenv("OVIN_FONT_DIR");
    if (env)
        splitDirs(COruUString(env, "UTF-8"), out);
}

std::string utf8(const std::u16string& s) {
    return COruUString(s.c_str(), int(s.size())).toUTF8();
}

bool dumping() {
    return std::getenv("OVIN_DUMP_FONTS") != nullptr;
}

} // namespace

hsGGlobalFontList::~hsGGlobalFontList() {
    for (hsGFont* f : m_fonts)
        delete f;
}

// The lock is held through the load, so a second thread waits for the full list instead of seeing
// a partly filled one. ScanOrder takes the same lock again on this path, so the mutex has to be
// recursive.
hsGGlobalFontList* hsGGlobalFontList::GetGlobalList() {
    OruMutexLock lock(g_fontListMutex);
    if (!gFontList) {
        gFontList = new hsGGlobalFontList();
        if (gFontList)
            gFontList->LoadAllFonts();
    }
    return gFontList;
}

void hsGGlobalFontList::KillGlobalList() {
    OruMutexLock lock(g_fontListMutex);
    delete gFontList;
    gFontList = nullptr;
    // Moves on so that the name cache, which holds ids of the deleted faces, is emptied on its
    // next use.
    ++gGeneration;
}

hsGFont* hsGGlobalFontList::At(int index) const {
    return index >= 0 && index < int(m_fonts.size()) ? m_fonts[size_t(index)] : nullptr;
}

hsGFont* hsGGlobalFontList::FindByNameInternal(int kind, const UChar* name, int style) {
    if (!name)
        return nullptr;
    // The first match wins, so of two faces with the same name the one loaded first is found.
    for (hsGFont* f : m_fonts)
        if (f->MatchName(kind, name, style))
            return f;
    return nullptr;
}

hsGFont* hsGGlobalFontList::FindByName(int kind, const UChar* name, int style, int retry) {
    hsGFont* f = FindByNameInternal(kind, name, style);
    if (f || !retry)
        return f;
    if (gDoRefreshFonts) {
        OruMutexLock lock(g_fontListMutex);
        // This only adds faces, so pointers and ids handed out before stay valid.
        RefreshAllFonts();
    }
    return FindByNameInternal(kind, name, style);
}

hsGFont* hsGGlobalFontList::FindByID(unsigned long id) {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

hsGFont* hsGGlobalFontList::GetDefaultFont() {
    if (m_default)
        return m_default;
    for (const char16_t* name : kDefaultNames) {
        // With refresh switched on, each name that is not found costs a rescan of the directories.
        m_default = FindByName(hsGFontList::kFullName, name, hsGFontList::kAnyStyle, 1);
        if (m_default)
            return m_default;
    }
    // None of the preferred names is listed, so the first face loaded stands in. An empty list
    // leaves null here, and the next call searches again.
    m_default = m_fonts.empty() ? nullptr : m_fonts.front();
    return m_default;
}

void hsGGlobalFontList::LoadAllFonts() {
    for (const std::u16string& d : ScanOrder())
        LoadFonts(d);
}

void hsGGlobalFontList::RefreshAllFonts() {
    for (const std::u16string& d : ScanOrder())
        RefreshFonts(d);
    // Cached names may now answer for other faces than a fresh search would.
    ++gGeneration;
}

void hsGGlobalFontList::LoadFonts(const std::u16string& dir) {
    Scan(dir, false);
}

void hsGGlobalFontList::RefreshFonts(const std::u16string& dir) {
    Scan(dir, true);
}

void hsGGlobalFontList::Append(hsGFont* font, const std::u16string& path, const char* verb) {
    m_fonts.push_back(font);
    m_byId[font->GetID()] = font;
    if (dumping()) {
        UChar name[hsGFontList::kNameUnits];
        font->GetName(hsGFontList::kFullName, name);
        printFmt(ORU_LEVEL_INFO3, "FONT: %s \"%s\" (file %s)", verb,
                 utf8(std::u16string(name)).c_str(), utf8(path).c_str());
    }
}

void hsGGlobalFontList::Scan(const std::u16string& dir, bool refresh) {
    if (dir.empty())
        return;
    hsFolderIterator it(dir);
    std::u16string name, path;
    while (it.NextFileSuffix(u".ttf")) {
        if (!it.GetFileName(name) || name == u"fonts.scale.ttf" || name == u"fonts.alias.ttf" ||
            !it.GetFullName(path))
            continue;
        hsGBufferSfntFont* font = new hsGBufferSfntFont(path);
        if (!font)
            continue;
        if (!font->IsOpen()) {
            printFmt(ORU_LEVEL_ERROR, "Cannot open font file %s", utf8(path).c_str());
            delete font;
            continue;
        }
        // A face without a full name is turned away, since a refresh recognises faces by that
        // name.
        if (font->GetDataLength() < 0 || font->FullName().empty()) {
            printFmt(ORU_LEVEL_ERROR, "Cannot read font file %s", utf8(path).c_str());
            delete font;
            continue;
        }
        // Compares names, not paths: a new file whose full name is already listed is dropped, even
        // if that name was added earlier in the same refresh. The first load makes no such check.
        if (refresh && FindByNameInternal(hsGFontList::kFullName, font->FullName().c_str(),
                                          hsGFontList::kAnyStyle)) {
            if (dumping())
                printFmt(ORU_LEVEL_INFO3, "FONT: found \"%s\" (file %s)",
                         utf8(font->FullName()).c_str(), utf8(path).c_str());
            delete font;
            continue;
        }
        Append(font, path, refresh ? "added" : "loaded");
    }
    it.Reset();
    while (it.NextFileSuffix(u".ttc")) {
        if (!it.GetFullName(path))
            continue;
        // The scan's own reference; every face made holds one more.
        TOruRef<hsGFontCollection> coll(new hsGFontCollection(path));
        if (!coll)
            continue;
        if (coll->Length() < 0) {
            printFmt(ORU_LEVEL_ERROR, "Cannot open font file %s", utf8(path).c_str());
        } else if (coll->Count() == 0) {
            printFmt(ORU_LEVEL_ERROR, "Cannot read font file %s", utf8(path).c_str());
        } else {
            for (int i = 0; i < coll->Count(); ++i) {
                // Each face is judged by itself; one without a name does not stop the rest of the
                // collection.
                hsGTTCSfntFont* font = new hsGTTCSfntFont(i, coll.get());
                if (!font)
                    continue;
                if (font->FullName().empty() ||
                    (refresh && FindByNameInternal(hsGFontList::kFullName, font->FullName().c_str(),
                                                   hsGFontList::kAnyStyle))) {
                    if (font->FullName().empty())
                        printFmt(ORU_LEVEL_ERROR, "Cannot read font file %s", utf8(path).c_str());
                    delete font;
                    continue;
                }
                Append(font, path, refresh ? "added" : "loaded");
            }
        }
    }
}

void hsGGlobalFontList::SetRefresh(bool on) {
    gDoRefreshFonts = on;
}

bool hsGGlobalFontList::GetRefresh() {
    return gDoRefreshFonts;
}

void hsGGlobalFontList::SetDirectories(const COruUString& dirs) {
    // g_Mutex first: lookups walk the list holding it, so the list must not
    // go away under them.
    OruMutexLock outer(g_Mutex);
    OruMutexLock lock(g_fontListMutex);
    // The next GetGlobalList builds a new list from the directories set below.
    delete gFontList;
    gFontList = nullptr;
    gDirList.clear();
    splitDirs(dirs, gDirList);
    // The environment's directories go last, so a configured face of the same name is found before
    // theirs.
    appendEnvDirs(gDirList);
    gDirsSet = true;
    ++gGeneration;
}

void hsGGlobalFontList::SetSystemDirectories(const COruUString& dirs) {
    OruMutexLock outer(g_Mutex);
    OruMutexLock lock(g_fontListMutex);
    // The loaded list is left as it is; the new value counts from the next load or refresh.
    gSystemDirs.assign(dirs.getBuffer(), size_t(dirs.length()));
    gSystemDirsSet = true;
}

void hsGGlobalFontList::ResetSystemDirectories() {
    OruMutexLock outer(g_Mutex);
    OruMutexLock lock(g_fontListMutex);
    gSystemDirsSet = false;
}

std::vector<std::u16string> hsGGlobalFontList::ScanOrder() {
    OruMutexLock lock(g_fontListMutex);
    if (!gDirsSet) {
        // Without a configured list the environment's directories still count.
        gDirList.clear();
        appendEnvDirs(gDirList);
        gDirsSet = true;
    }
    std::vector<std::u16string> order;
    // The flag, not the text, makes the choice: an empty setting yields no system directories
    // instead of the defaults.
    if (gSystemDirsSet)
        splitDirs(COruUString(gSystemDirs.c_str(), int(gSystemDirs.size())), order);
    else
        splitDirs(COruUString(kDefaultSystemDirs), order);
    // Configured /a:/b with /c in the environment gives the system directories, then /a, /b and
    // /c.
    order.insert(order.end(), gDirList.begin(), gDirList.end());
    return order;
}

unsigned hsGGlobalFontList::Generation() {
    return gGeneration;
}

// Returns the flag as given, so 5 comes back as 5 although only on or off is stored.
extern "C" int setFontRefresh(int flag) {
    hsGGlobalFontList::SetRefresh(flag != 0);
    return flag;
}

extern "C" void initFontFileLocations(const COruUString& directories) {
    hsGGlobalFontList::SetDirectories(directories);
}
