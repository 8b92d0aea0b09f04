#pragma once

// The Win32 and COM layer of the map-document service: what the service and
// its map engine use of COM on this platform. Both sides of every interface
// here are this system's own.
//
// Threads: COM is initialised per thread (CoInitialize); objects are made
// through the class registry only on an initialised thread. The error
// object of GetErrorInfo/SetErrorInfo is per thread. The registry itself
// is process-wide and locked.
//
// Strings: a BSTR is a run of 32-bit wide units (wchar_t) each holding one
// UTF-16 code unit, preceded by its length in bytes (a 32-bit word) and
// followed by a zero unit. Surrogate pairs are carried unit by unit.

#include <cstddef>
#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t LCID;
typedef uint32_t LCTYPE;
typedef wchar_t OLECHAR;
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef int16_t VARIANT_BOOL;
typedef uint16_t VARTYPE;
typedef void* HANDLE;
typedef void* HINSTANCE;

// Result codes.
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110)
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)
#define CO_E_IIDSTRING ((HRESULT)0x800401F4)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005)
#define DISP_E_OVERFLOW ((HRESULT)0x8002000A)
#define STG_E_FILENOTFOUND ((HRESULT)0x80030002)
#define STG_E_OLDFORMAT ((HRESULT)0x80030104)
#define INET_E_DOWNLOAD_FAILURE ((HRESULT)0x800C0008)

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)

// Class contexts (7: in process, local and remote servers).
#define CLSCTX_ALL 7

// FormatMessageA flags.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000

// Code pages.
#define CP_ACP 0
#define CP_UTF8 65001

// Locales.
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SISO639LANGNAME 0x0059
#define LOCALE_SISO3166CTRYNAME 0x005A

// LoadImageA.
#define IMAGE_BITMAP 0
#define LR_LOADFROMFILE 0x0010
#define LR_MONOCHROME 0x0001

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
typedef const GUID& REFGUID;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
bool IsEqualGUID(REFGUID a, REFGUID b);

// Identifiers of this system: the interface ids {4B454C4C-0000-0000-C000-
// 0000000000nn}-like, the class ids the same with a 1 in the third group.
constexpr GUID wincomIID(uint16_t n) {
    return GUID{0x4B454C4Cu, 0, n, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}
constexpr GUID wincomCLSID(uint16_t n) {
    return GUID{0x4B454C4Cu, 1, n, {0xC0, 0, 0, 0, 0, 0, 0, 0x47}};
}

class IUnknown {
  public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};
extern const IID IID_IUnknown;

// A COM error object (GetErrorInfo).
class IErrorInfo : public IUnknown {
  public:
    virtual HRESULT GetDescription(BSTR* description) = 0;
    virtual HRESULT GetSource(BSTR* source) = 0;
};
extern const IID IID_IErrorInfo;

// An object that is run before use (OleRun).
class IRunnableObject : public IUnknown {
  public:
    virtual HRESULT Run() = 0;
};
extern const IID IID_IRunnableObject;

// Class registry: a factory makes a new object with one reference, as
// IUnknown, or null.
typedef IUnknown* (*WincomFactory)();
// Registers (or replaces) the factory of a class id; process-wide.
void WincomRegisterClass(REFCLSID clsid, WincomFactory factory);
// Number of COM objects alive in the process (those derived from
// WincomObject); for leak checks in tests.
long WincomLiveObjects();

// Threads.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT AfCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
HRESULT OleRun(IUnknown* object);

// Strings.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
UINT SysStringLen(BSTR text);
void SysFreeString(BSTR text);
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* text, int bytes, OLECHAR* out,
                        int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, const OLECHAR* text, int units, char* out,
                        int bytes, const char* defaultChar, int* usedDefault);
OLECHAR* CharLowerW(OLECHAR* text);
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* block);
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// Messages and errors.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD code, DWORD language, char* buffer,
                     DWORD size, void* arguments);
void* LocalFree(void* block);
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
// A new error object with the description (this layer's own helper).
IErrorInfo* WincomCreateErrorInfo(const OLECHAR* description);
int GetLocaleInfoA(LCID locale, LCTYPE type, char* out, int size);

// VARIANTs.
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,   // currency: a 64-bit count of ten-thousandths
    VT_DATE = 7, // days from 30 December 1899, the fraction the time of day
    VT_BSTR = 8,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};
struct VARIANT {
    VARTYPE vt;
    union {
        int16_t iVal;
        int32_t lVal;
        float fltVal;
        double dblVal;
        int64_t cyVal;
        double date;
        int32_t scode;
        VARIANT_BOOL boolVal;
        int8_t cVal;
        uint8_t bVal;
        uint16_t uiVal;
        uint32_t ulVal;
        int64_t llVal;
        uint64_t ullVal;
        int32_t intVal;
        uint32_t uintVal;
        BSTR bstrVal;
        IUnknown* punkVal;
    };
};
void VariantInit(VARIANT* v);
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t flags, VARTYPE type);
// Two VARIANTs are equal only with the same type and value (texts unit by
// unit, objects by identity).
bool VariantEqual(const VARIANT& a, const VARIANT& b);

// Fonts and pictures.
struct FONTDESC {
    UINT cbSizeofstruct;
    LPOLESTR lpstrName;
    int64_t cySize; // points x 10000
    int16_t sWeight;
    int16_t sCharset;
    int32_t fItalic;
    int32_t fUnderline;
    int32_t fStrikethrough;
};
class IFontDisp : public IUnknown {
  public:
    virtual HRESULT get_Name(BSTR* name) = 0;
    virtual HRESULT get_Size(int64_t* size) = 0;
    virtual HRESULT get_Bold(int32_t* bold) = 0;
    virtual HRESULT get_Italic(int32_t* italic) = 0;
    virtual HRESULT get_Underline(int32_t* underline) = 0;
};
extern const IID IID_IFontDisp;
HRESULT OleCreateFontIndirect(FONTDESC* description, REFIID iid, void** font);

// A bitmap handle of LoadImageA: width, height and 32-bit ARGB pixels.
struct WincomBitmap {
    int width;
    int height;
    uint32_t* pixels;
};
// Bitmap resources of this layer: 101, 102 and 103 are the 8 x 8 gray fill
// patterns (light, medium, dark); names of files are refused (null).
HANDLE LoadImageA(HINSTANCE instance, const char* name, UINT type, int width, int height,
                  UINT flags);
int DeleteObject(HANDLE object);
#define MAKEINTRESOURCEA(i) ((const char*)(uintptr_t)(i))

struct PICTDESC {
    UINT cbSizeofstruct;
    UINT picType; // 1: bitmap
    HANDLE hbitmap;
};
class IPictureDisp : public IUnknown {
  public:
    virtual HRESULT get_Bitmap(const WincomBitmap** bitmap) = 0;
};
extern const IID IID_IPictureDisp;
HRESULT OleCreatePictureIndirect(PICTDESC* description, REFIID iid, int own, void** picture);

// Downloads are refused: no request makes this process fetch a URL.
HRESULT URLDownloadToCacheFileA(IUnknown* caller, const char* url, char* file, DWORD size,
                                DWORD reserved, IUnknown* callback);
