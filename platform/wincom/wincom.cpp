#include "wincom.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "CComBSTR.h"
#include "WincomObject.h"

const IID IID_IUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IErrorInfo = wincomIID(1);
const IID IID_IRunnableObject = wincomIID(2);
const IID IID_IFontDisp = wincomIID(3);
const IID IID_IPictureDisp = wincomIID(4);

bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, 8) == 0;
}
bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}

// ---------------------------------------------------------------- objects

namespace {
std::atomic<long> g_liveObjects{0};
}

WincomObject::WincomObject() {
    ++g_liveObjects;
}
WincomObject::~WincomObject() {
    --g_liveObjects;
}
long WincomLiveObjects() {
    return g_liveObjects.load();
}

HRESULT WincomObject::wincomQuery(REFIID iid, void** object, IUnknown* self) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    void* found = iid == IID_IUnknown ? static_cast<void*>(self) : findInterface(iid);
    if (!found)
        return E_NOINTERFACE;
    wincomAddRef();
    *object = found;
    return S_OK;
}

// ---------------------------------------------------------------- registry and threads

namespace {
struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, 16) < 0; }
};
std::mutex g_registryMutex;
std::map<GUID, WincomFactory, GuidLess>& registry() {
    static std::map<GUID, WincomFactory, GuidLess> classes;
    return classes;
}

struct ThreadState {
    int initCount = 0;
    IErrorInfo* errorInfo = nullptr;
    ~ThreadState() {
        if (errorInfo)
            errorInfo->Release();
    }
};
thread_local ThreadState t_state;
} // namespace

void WincomRegisterClass(REFCLSID clsid, WincomFactory factory) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    registry()[clsid] = factory;
}

HRESULT CoInitialize(void*) {
    // The first initialisation of a thread answers S_OK, every further one
    // S_FALSE; each is matched by one CoUninitialize.
    return t_state.initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_state.initCount > 0 && --t_state.initCount == 0 && t_state.errorInfo) {
        t_state.errorInfo->Release();
        t_state.errorInfo = nullptr;
    }
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (t_state.initCount <= 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    WincomFactory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = registry().find(clsid);
        if (it != registry().end())
            factory = it->second;
    }
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    IUnknown* made = factory();
    if (!made)
        return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

HRESULT AfCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    return CoCreateInstance(clsid, outer, context, iid, object);
}

HRESULT OleRun(IUnknown* object) {
    if (!object)
        return E_INVALIDARG;
    IRunnableObject* runnable = nullptr;
    if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))))
        return S_OK; // nothing to run: the object is ready as made
    HRESULT hr = runnable->Run();
    runnable->Release();
    return hr;
}

// ---------------------------------------------------------------- strings

// Layout: a 32-bit byte count, the units, a zero unit.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    if (length > 0x3FFFFFF0u / sizeof(OLECHAR))
        return nullptr;
    size_t bytes = sizeof(uint32_t) + (size_t(length) + 1) * sizeof(OLECHAR);
    // The units start on their own alignment after the count.
    static_assert(sizeof(OLECHAR) == sizeof(uint32_t), "wide units are 32 bits");
    auto* block = static_cast<uint32_t*>(std::malloc(bytes));
    if (!block)
        return nullptr;
    block[0] = uint32_t(length * sizeof(OLECHAR));
    BSTR s = reinterpret_cast<BSTR>(block + 1);
    if (text)
        std::memcpy(s, text, length * sizeof(OLECHAR));
    else
        std::memset(s, 0, length * sizeof(OLECHAR));
    s[length] = 0;
    return s;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    return reinterpret_cast<uint32_t*>(text)[-1] / sizeof(OLECHAR);
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<uint32_t*>(text) - 1);
}

namespace {
// UTF-8 into UTF-16 code units; false on a malformed sequence (replaced by
// U+FFFD).
void utf8ToUnits(const char* text, int bytes, std::u16string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + bytes;
    while (p < end) {
        uint32_t c = *p++;
        int more = 0;
        if (c >= 0xF0 && c < 0xF8) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        } else if (c >= 0x80) {
            out.push_back(0xFFFD);
            continue;
        }
        bool bad = false;
        for (int i = 0; i < more; ++i) {
            if (p >= end || (*p & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (bad || c > 0x10FFFF) {
            out.push_back(0xFFFD);
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
}

void unitsToUtf8(const OLECHAR* text, int units, std::string& out) {
    for (int i = 0; i < units; ++i) {
        uint32_t c = uint32_t(text[i]) & 0xFFFF;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
            uint32_t low = uint32_t(text[i + 1]) & 0xFFFF;
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
}
} // namespace

// Code page 0 (the process's narrow code page) is UTF-8 on this platform,
// as is CP_UTF8. A byte count of -1 includes the terminating zero.
int MultiByteToWideChar(UINT, DWORD, const char* text, int bytes, OLECHAR* out, int units) {
    if (!text || units < 0)
        return 0;
    if (bytes < 0)
        bytes = int(std::strlen(text)) + 1;
    std::u16string converted;
    utf8ToUnits(text, bytes, converted);
    int needed = int(converted.size());
    if (units == 0)
        return needed;
    if (!out || units < needed)
        return 0;
    for (int i = 0; i < needed; ++i)
        out[i] = OLECHAR(converted[size_t(i)]);
    return needed;
}

int WideCharToMultiByte(UINT, DWORD, const OLECHAR* text, int units, char* out, int bytes,
                        const char*, int* usedDefault) {
    if (usedDefault)
        *usedDefault = 0;
    if (!text || bytes < 0)
        return 0;
    if (units < 0) {
        units = 0;
        while (text[units])
            ++units;
        ++units; // the terminating zero
    }
    std::string converted;
    unitsToUtf8(text, units, converted);
    int needed = int(converted.size());
    if (bytes == 0)
        return needed;
    if (!out || bytes < needed)
        return 0;
    std::memcpy(out, converted.data(), size_t(needed));
    return needed;
}

OLECHAR* CharLowerW(OLECHAR* text) {
    if (!text)
        return text;
    for (OLECHAR* p = text; *p; ++p) {
        uint32_t c = uint32_t(*p) & 0xFFFF;
        if (c >= 0xD800 && c < 0xE000)
            continue; // halves of a pair stay
        *p = OLECHAR(u_tolower(UChar32(c)));
    }
    return text;
}

void* CoTaskMemAlloc(size_t size) {
    return std::malloc(size ? size : 1);
}
void CoTaskMemFree(void* block) {
    std::free(block);
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(clsid.Data1), unsigned(clsid.Data2), unsigned(clsid.Data3),
                  clsid.Data4[0], clsid.Data4[1], clsid.Data4[2], clsid.Data4[3], clsid.Data4[4],
                  clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
    auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
    if (!out)
        return E_OUTOFMEMORY;
    for (int i = 0; i < 39; ++i)
        out[i] = OLECHAR(static_cast<unsigned char>(buf[i]));
    *text = out;
    return S_OK;
}

HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
    if (!text || !iid)
        return E_INVALIDARG;
    // Exactly "{" 8 "-" 4 "-" 4 "-" 4 "-" 12 "}" hexadecimal digits.
    static const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    uint8_t digits[32];
    int n = 0;
    for (int i = 0; kForm[i]; ++i) {
        OLECHAR c = text[i];
        if (kForm[i] != 'x') {
            if (c != OLECHAR(kForm[i]))
                return CO_E_IIDSTRING;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9')
            v = int(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = int(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = int(c - 'A' + 10);
        else
            return CO_E_IIDSTRING;
        digits[n++] = uint8_t(v);
    }
    if (text[38] != 0)
        return CO_E_IIDSTRING;
    auto take = [&](int from, int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 4) | digits[from + i];
        return v;
    };
    iid->Data1 = take(0, 8);
    iid->Data2 = uint16_t(take(8, 4));
    iid->Data3 = uint16_t(take(12, 4));
    for (int i = 0; i < 8; ++i)
        iid->Data4[i] = uint8_t(take(16 + 2 * i, 2));
    return S_OK;
}

// ---------------------------------------------------------------- messages

namespace {
struct CodeText {
    uint32_t code;
    const char* text;
};
const CodeText kCodeTexts[] = {
    {0x00000000u, "The operation completed successfully."},
    {0x80004001u, "Not implemented."},
    {0x80004002u, "No such interface supported."},
    {0x80004003u, "Invalid pointer."},
    {0x80004004u, "Operation aborted."},
    {0x80004005u, "Unspecified error."},
    {0x8000FFFFu, "Catastrophic failure."},
    {0x80070005u, "Access is denied."},
    {0x8007000Eu, "Not enough memory resources are available to complete this operation."},
    {0x80070057u, "The parameter is incorrect."},
    {0x80040110u, "Class does not support aggregation."},
    {0x80040154u, "Class not registered."},
    {0x800401F0u, "CoInitialize has not been called."},
    {0x800401F4u, "Invalid interface string."},
    {0x80020005u, "Type mismatch."},
    {0x8002000Au, "Out of present range."},
    {0x80030002u, "The file could not be found."},
    {0x80030104u, "The file was written in an older format."},
    {0x800C0008u, "The download failed."},
};
} // namespace

DWORD FormatMessageA(DWORD flags, const void*, DWORD code, DWORD, char* buffer, DWORD size, void*) {
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer)
        return 0;
    const char* text = nullptr;
    for (const CodeText& entry : kCodeTexts)
        if (entry.code == code)
            text = entry.text;
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // The caller passes the address of its pointer and frees the
        // buffer with LocalFree.
        char* block = static_cast<char*>(std::malloc(n + 3));
        if (!block)
            return 0;
        std::memcpy(block, text, n);
        std::memcpy(block + n, "\r\n", 3);
        *reinterpret_cast<char**>(buffer) = block;
        return DWORD(n + 2);
    }
    if (size < n + 3)
        return 0;
    std::memcpy(buffer, text, n);
    std::memcpy(buffer + n, "\r\n", 3);
    return DWORD(n + 2);
}

void* LocalFree(void* block) {
    std::free(block);
    return nullptr;
}

namespace {
class ErrorInfo : public IErrorInfo, public WincomObject {
  public:
    explicit ErrorInfo(const OLECHAR* description) : m_description(description) {}
    WINCOM_UNKNOWN(IErrorInfo)
    void* findInterface(REFIID iid) override {
        return iid == IID_IErrorInfo ? static_cast<IErrorInfo*>(this) : nullptr;
    }
    HRESULT GetDescription(BSTR* description) override {
        if (!description)
            return E_POINTER;
        *description = m_description.Copy();
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override {
        if (!source)
            return E_POINTER;
        *source = SysAllocString(L"VelObjects");
        return S_OK;
    }

  private:
    CComBSTR m_description;
};
} // namespace

IErrorInfo* WincomCreateErrorInfo(const OLECHAR* description) {
    return new ErrorInfo(description ? description : L"");
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
    if (!info)
        return E_POINTER;
    // Taking the error object clears it from the thread.
    *info = t_state.errorInfo;
    t_state.errorInfo = nullptr;
    return *info ? S_OK : S_FALSE;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
    if (info)
        info->AddRef();
    if (t_state.errorInfo)
        t_state.errorInfo->Release();
    t_state.errorInfo = info;
    return S_OK;
}

int GetLocaleInfoA(LCID, LCTYPE type, char* out, int size) {
    const icu::Locale& locale = icu::Locale::getDefault();
    const char* text = nullptr;
    if (type == LOCALE_SISO639LANGNAME)
        text = locale.getLanguage();
    else if (type == LOCALE_SISO3166CTRYNAME)
        text = locale.getCountry();
    if (!text)
        return 0;
    int needed = int(std::strlen(text)) + 1;
    if (size == 0)
        return needed;
    if (!out || size < needed)
        return 0;
    std::memcpy(out, text, size_t(needed));
    return needed;
}

// ---------------------------------------------------------------- variants

void VariantInit(VARIANT* v) {
    if (!v)
        return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_INVALIDARG;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if (v->vt == VT_UNKNOWN && v->punkVal)
        v->punkVal->Release();
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source)
        return E_INVALIDARG;
    if (target == source)
        return S_OK;
    VARIANT copy;
    VariantInit(&copy);
    copy.vt = source->vt;
    switch (source->vt) {
    case VT_EMPTY:
    case VT_NULL:
        break;
    case VT_I2:
        copy.iVal = source->iVal;
        break;
    case VT_I4:
        copy.lVal = source->lVal;
        break;
    case VT_R8:
        copy.dblVal = source->dblVal;
        break;
    case VT_BOOL:
        copy.boolVal = source->boolVal;
        break;
    case VT_R4:
    case VT_CY:
    case VT_DATE:
    case VT_ERROR:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        copy = *source; // a plain value
        break;
    case VT_BSTR:
        copy.bstrVal = source->bstrVal
                           ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal))
                           : nullptr;
        if (source->bstrVal && !copy.bstrVal)
            return E_OUTOFMEMORY;
        break;
    case VT_UNKNOWN:
        copy.punkVal = source->punkVal;
        if (copy.punkVal)
            copy.punkVal->AddRef();
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    VariantClear(target);
    *target = copy;
    return S_OK;
}

bool VariantEqual(const VARIANT& a, const VARIANT& b) {
    if (a.vt != b.vt)
        return false;
    switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_I2:
        return a.iVal == b.iVal;
    case VT_I4:
        return a.lVal == b.lVal;
    case VT_R8:
        return a.dblVal == b.dblVal;
    case VT_BOOL:
        return a.boolVal == b.boolVal;
    case VT_R4:
        return a.fltVal == b.fltVal;
    case VT_DATE:
        return a.date == b.date;
    case VT_CY:
    case VT_I8:
    case VT_UI8:
        return a.llVal == b.llVal;
    case VT_ERROR:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return a.ulVal == b.ulVal;
    case VT_I1:
    case VT_UI1:
        return a.bVal == b.bVal;
    case VT_UI2:
        return a.uiVal == b.uiVal;
    case VT_BSTR: {
        UINT n = SysStringLen(a.bstrVal);
        if (n != SysStringLen(b.bstrVal))
            return false;
        for (UINT i = 0; i < n; ++i)
            if (a.bstrVal[i] != b.bstrVal[i])
                return false;
        return true;
    }
    case VT_UNKNOWN:
        return a.punkVal == b.punkVal;
    default:
        return false;
    }
}

namespace {
bool variantNumber(const VARIANT& v, double& out) {
    switch (v.vt) {
    case VT_I2:
        out = v.iVal;
        return true;
    case VT_I4:
        out = v.lVal;
        return true;
    case VT_R8:
        out = v.dblVal;
        return true;
    case VT_BOOL:
        out = v.boolVal ? -1 : 0;
        return true;
    case VT_EMPTY:
        out = 0;
        return true;
    case VT_BSTR: {
        std::string text;
        if (v.bstrVal)
            unitsToUtf8(v.bstrVal, int(SysStringLen(v.bstrVal)), text);
        if (text == "True" || text == "true")
            out = -1;
        else if (text == "False" || text == "false")
            out = 0;
        else {
            char* end = nullptr;
            out = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end)
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}
} // namespace

HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, uint16_t, VARTYPE type) {
    if (!target || !source)
        return E_INVALIDARG;
    VARIANT result;
    VariantInit(&result);
    result.vt = type;
    if (source->vt == type)
        return VariantCopy(target, source);
    if (source->vt == VT_NULL || source->vt == VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;
    if (type == VT_BSTR) {
        char buf[64];
        switch (source->vt) {
        case VT_EMPTY:
            buf[0] = 0;
            break;
        case VT_I2:
            std::snprintf(buf, sizeof buf, "%d", int(source->iVal));
            break;
        case VT_I4:
            std::snprintf(buf, sizeof buf, "%d", int(source->lVal));
            break;
        case VT_R8:
            std::snprintf(buf, sizeof buf, "%.15g", source->dblVal);
            break;
        case VT_BOOL:
            std::snprintf(buf, sizeof buf, "%s", source->boolVal ? "True" : "False");
            break;
        default:
            return DISP_E_TYPEMISMATCH;
        }
        CComBSTR text(buf);
        result.bstrVal = text.Detach();
    } else {
        double value = 0;
        if (!variantNumber(*source, value))
            return DISP_E_TYPEMISMATCH;
        switch (type) {
        case VT_I2:
            if (value < -32768.5 || value >= 32767.5)
                return DISP_E_OVERFLOW;
            result.iVal = int16_t(value < 0 ? value - 0.5 : value + 0.5);
            break;
        case VT_I4:
            if (value < -2147483648.5 || value >= 2147483647.5)
                return DISP_E_OVERFLOW;
            result.lVal = int32_t(value < 0 ? value - 0.5 : value + 0.5);
            break;
        case VT_R8:
            result.dblVal = value;
            break;
        case VT_BOOL:
            result.boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            return DISP_E_TYPEMISMATCH;
        }
    }
    VariantClear(target);
    *target = result;
    return S_OK;
}

// ---------------------------------------------------------------- holders

CComBSTR::CComBSTR(const char* text) {
    if (!text)
        return;
    std::u16string units;
    utf8ToUnits(text, int(std::strlen(text)), units);
    m_str = SysAllocStringLen(nullptr, UINT(units.size()));
    if (m_str)
        for (size_t i = 0; i < units.size(); ++i)
            m_str[i] = OLECHAR(units[i]);
}

HRESULT CComBSTR::Append(const OLECHAR* text, UINT length) {
    UINT old = Length();
    BSTR joined = SysAllocStringLen(nullptr, old + length);
    if (!joined)
        return E_OUTOFMEMORY;
    if (old)
        std::memcpy(joined, m_str, old * sizeof(OLECHAR));
    if (length)
        std::memcpy(joined + old, text, length * sizeof(OLECHAR));
    SysFreeString(m_str);
    m_str = joined;
    return S_OK;
}

HRESULT CComBSTR::Append(const OLECHAR* text) {
    if (!text)
        return S_OK;
    UINT n = 0;
    while (text[n])
        ++n;
    return Append(text, n);
}

HRESULT CComBSTR::Append(const char* text) {
    CComBSTR other(text);
    return Append(other.m_str, other.Length());
}

void CComBSTR::toUTF8(char* out, int size) const {
    if (!out || size <= 0)
        return;
    std::string text;
    if (m_str)
        unitsToUtf8(m_str, int(Length()), text);
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}
