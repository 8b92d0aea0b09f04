#pragma once

#include "COruUString.h"
#include "COruUStringArray.h"
#include "OruObjectImpl.h"

class IVxlLayer;

// What the extract service takes from the EXTRACT extensions of a LAYER: the
// base name of the layer's files, the aliases its fields are written under,
// whether its features are clipped to the extent, and the code page of its
// table.
class ExtractExtension : public TOruObject<IOruObject>, public COruAllocated {
  public:
    explicit ExtractExtension(IVxlLayer* element);
    ExtractExtension(const ExtractExtension&) = delete;
    ExtractExtension& operator=(const ExtractExtension&) = delete;

    // The base name as configured (the layer's id, its name, or the
    // OUTPUTFILE file). Files are written under safeFileName(getFileName()).
    COruUString& getFileName() { return m_fileName; }
    // The alias of the first field name equal to `name` (letter case
    // ignored), else `name` itself.
    const COruUString& findAlias(const COruUString& name) const;
    int getClip() const { return m_clip; }
    // The code page name, or null when none is set.
    const char* getCodePage() const { return m_codePage[0] ? m_codePage : nullptr; }

    // A plain base name made of the text: every character other than
    // letters, digits, '_', '.' and '-' becomes '_', leading dots and any
    // ".." become '_', at most 64 characters; "layer" when nothing is left.
    static COruUString safeFileName(const COruUString& text);

  private:
    int m_clip = 0;
    COruUString m_fileName;
    COruUStringArray m_fieldNames;
    COruUStringArray m_aliases;
    char m_codePage[256] = {0};
};
