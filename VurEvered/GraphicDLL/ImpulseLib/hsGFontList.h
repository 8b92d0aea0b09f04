#pragma once

#include <unicode/umachine.h>

// Static access to the process-wide list of font faces and its name cache.
// Every operation takes the library lock (g_Mutex) itself; the lock is
// recursive, so callers that already hold it may call in.
class hsGFontList {
  public:
    enum NameID { kFamilyName = 0, kSubfamilyName = 1, kFullName = 2, kPostScriptName = 3 };
    enum FontStyle { kAnyStyle = -1, kRegular = 0, kBold = 1, kItalic = 2, kBoldItalic = 3 };
    // Units of a name buffer, terminator included; longer names are cut.
    enum { kNameUnits = 64 };

    static int Count();
    // The id of face `index`, 0 outside the list.
    static unsigned long Get(int index);
    // The id of a face matching (kind, name, style), or 0.
    static unsigned long Find(int kind, const UChar* name, int style, int retry);
    // The name into `out` (kNameUnits units); the default face answers for an
    // unknown id. Returns the length.
    static int GetName(unsigned long id, int kind, UChar* out);
    // The list's default face, or 0 when the list is empty.
    static unsigned long DefaultFont();
    static bool MatchName(unsigned long id, int kind, const UChar* name, int style);
    // Drops the face cache, the font list and the name cache.
    static void KillFontList();
    // Drops the name cache only.
    static void ClearNameCache();

    // Users of the list (graphics and fonts). The list is dropped when the
    // last user goes, so one graphic's end does not pull faces away from
    // others still drawing.
    static void AddUser();
    static void RemoveUser();
    static int Users();
};
