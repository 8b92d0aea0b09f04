#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/umachine.h>

#include "OruObjectImpl.h"

class COruUString;
class OruMutex;
class hsGFont;

// Guards the font list and the configured directories; taken after g_Mutex.
extern OruMutex& g_fontListMutex;

// The process-wide list of font faces, in the order they were found: the
// system directories first, then the configured ones.
class hsGGlobalFontList : public COruAllocated {
  public:
    // The list, built and loaded on first use.
    static hsGGlobalFontList* GetGlobalList();
    static void KillGlobalList();

    hsGFont* FindByName(int kind, const UChar* name, int style, int retry);
    hsGFont* FindByNameInternal(int kind, const UChar* name, int style);
    hsGFont* FindByID(unsigned long id);
    hsGFont* GetDefaultFont();
    int Count() const { return int(m_fonts.size()); }
    hsGFont* At(int index) const;

    void LoadAllFonts();
    void RefreshAllFonts();
    void LoadFonts(const std::u16string& dir);
    void RefreshFonts(const std::u16string& dir);

    // Settings of the process.
    static void SetRefresh(bool on);
    static bool GetRefresh();
    // Replaces the configured directories (";" or ":" separated) and appends
    // those of OVIN_FONT_DIR; drops the list and the name cache.
    static void SetDirectories(const COruUString& dirs);
    // The system directories (split like the configured list). The default is
    // the X11 TrueType folders and Debian's DejaVu folder.
    static void SetSystemDirectories(const COruUString& dirs);
    static void ResetSystemDirectories();
    // Every directory in scan order.
    static std::vector<std::u16string> ScanOrder();
    // Bumped whenever faces may have changed under cached names.
    static unsigned Generation();

    ~hsGGlobalFontList();

  private:
    hsGGlobalFontList() = default;
    void Scan(const std::u16string& dir, bool refresh);
    void Append(hsGFont* font, const std::u16string& path, const char* verb);

    std::vector<hsGFont*> m_fonts;
    std::unordered_map<unsigned long, hsGFont*> m_byId;
    hsGFont* m_default = nullptr;
};

extern "C" {
__attribute__((visibility("default"))) int setFontRefresh(int flag);
__attribute__((visibility("default"))) void initFontFileLocations(const COruUString& directories);
}
