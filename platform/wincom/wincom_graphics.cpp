// Fonts, bitmaps and pictures of the COM layer, and the refused download.

#include <cstdlib>
#include <cstring>

#include "CComBSTR.h"
#include "WincomObject.h"
#include "wincom.h"

namespace {

// Keeps its own copy of the values in a FONTDESC, so the description may go away once the
// constructor returns. Nothing changes them later; the getters only read.
class FontDisp : public IFontDisp, public WincomObject {
  public:
    // A weight of 700 or more counts as bold, so 600 reads back as not bold. The exact weight is
    // not kept.
    explicit FontDisp(const FONTDESC& d)
        : m_name(d.lpstrName ? d.lpstrName : L""), m_size(d.cySize), m_bold(d.sWeight >= 700),
          m_italic(d.fItalic != 0), m_underline(d.fUnderline != 0) {}
    WINCOM_UNKNOWN(IFontDisp)
    void* findInterface(REFIID iid) override {
        return iid == IID_IFontDisp ? static_cast<IFontDisp*>(this) : nullptr;
    }
    // Each call makes a new string, which the caller has to free.
    HRESULT get_Name(BSTR* name) override {
        if (!name)
            return E_POINTER;
        *name = m_name.Copy();
        return S_OK;
    }
    HRESULT get_Size(int64_t* size) override {
        if (!size)
            return E_POINTER;
        *size = m_size;
        return S_OK;
    }
    // True goes out as -1 and false as 0, the two values of a COM VARIANT_BOOL; italic and
    // underline do the same.
    HRESULT get_Bold(int32_t* bold) override {
        if (!bold)
            return E_POINTER;
        *bold = m_bold ? -1 : 0;
        return S_OK;
    }
    HRESULT get_Italic(int32_t* italic) override {
        if (!italic)
            return E_POINTER;
        *italic = m_italic ? -1 : 0;
        return S_OK;
    }
    HRESULT get_Underline(int32_t* underline) override {
        if (!underline)
            return E_POINTER;
        *underline = m_underline ? -1 : 0;
        return S_OK;
    }

  private:
    CComBSTR m_name;
    int64_t m_size;
    bool m_bold, m_italic, m_underline;
};

// The pixels come from malloc and the struct from new, so each needs its own way of being freed.
void freeBitmap(WincomBitmap* bitmap) {
    if (!bitmap)
        return;
    std::free(bitmap->pixels);
    delete bitmap;
}

class PictureDisp : public IPictureDisp, public WincomObject {
  public:
    // With own set the destructor frees the bitmap, so the handle must not also go to
    // DeleteObject. Without it the bitmap has to outlive the picture.
    PictureDisp(WincomBitmap* bitmap, bool own) : m_bitmap(bitmap), m_own(own) {}
    ~PictureDisp() override {
        if (m_own)
            freeBitmap(m_bitmap);
    }
    WINCOM_UNKNOWN(IPictureDisp)
    void* findInterface(REFIID iid) override {
        return iid == IID_IPictureDisp ? static_cast<IPictureDisp*>(this) : nullptr;
    }
    // Lends the pointer without a copy; an owned bitmap is gone once the picture is destroyed.
    HRESULT get_Bitmap(const WincomBitmap** bitmap) override {
        if (!bitmap)
            return E_POINTER;
        *bitmap = m_bitmap;
        return S_OK;
    }

  private:
    WincomBitmap* m_bitmap;
    bool m_own;
};

} // namespace

HRESULT OleCreateFontIndirect(FONTDESC* description, REFIID iid, void** font) {
    if (!font)
        return E_POINTER;
    *font = nullptr;
    if (!description || !description->lpstrName || !description->lpstrName[0])
        return E_INVALIDARG;
    auto* made = new FontDisp(*description);
    HRESULT hr = made->QueryInterface(iid, font);
    // Drops the creating reference, so that the caller holds just the one QueryInterface gave out.
    made->Release();
    return hr;
}

HANDLE LoadImageA(HINSTANCE, const char* name, UINT type, int, int, UINT flags) {
    if (type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE))
        return nullptr;
    // The name argument carries a small integer id in place of a pointer to text, and is never
    // read as a string.
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id < 101 || id > 103)
        return nullptr;
    // 8 x 8 gray patterns: two (gray, 101), three (dark gray, 102) or one
    // (light gray, 103) black pixels in each 2 x 2 cell, on white.
    auto* bitmap = new WincomBitmap{8, 8, nullptr};
    bitmap->pixels = static_cast<uint32_t*>(std::malloc(64 * sizeof(uint32_t)));
    if (!bitmap->pixels) {
        // The struct already exists here and would leak if only the null were returned.
        delete bitmap;
        return nullptr;
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool black;
            if (id == 101)
                black = ((x + y) % 2) == 0;
            else if (id == 102)
                black = !((x % 2 == 1) && (y % 2 == 1));
            else
                black = (x % 2 == 0) && (y % 2 == 0);
            // Rows follow each other without padding: x = 3, y = 2 is pixel 2 * 8 + 3 = 19.
            bitmap->pixels[y * 8 + x] = black ? 0xFF000000u : 0xFFFFFFFFu;
        }
    return bitmap;
}

int DeleteObject(HANDLE object) {
    if (!object)
        return 0;
    // The handle has no type mark, so whatever arrives here is freed as a WincomBitmap.
    freeBitmap(static_cast<WincomBitmap*>(object));
    return 1;
}

HRESULT OleCreatePictureIndirect(PICTDESC* description, REFIID iid, int own, void** picture) {
    if (!picture)
        return E_POINTER;
    *picture = nullptr;
    if (!description || description->picType != 1 || !description->hbitmap)
        return E_INVALIDARG;
    auto* made = new PictureDisp(static_cast<WincomBitmap*>(description->hbitmap), own != 0);
    HRESULT hr = made->QueryInterface(iid, picture);
    made->Release();
    return hr;
}

HRESULT URLDownloadToCacheFileA(IUnknown*, const char*, char* file, DWORD size, DWORD, IUnknown*) {
    // A request never makes this process fetch anything.
    if (file && size > 0)
        file[0] = 0;
    return INET_E_DOWNLOAD_FAILURE;
}
