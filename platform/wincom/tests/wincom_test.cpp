// The COM layer: result codes and their texts, BSTR and VARIANT rules,
// per-thread initialisation and error objects, the class registry and
// reference counts (no object outlives its last reference).

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "CComBSTR.h"
#include "CComPtr.h"
#include "CComVariant.h"
#include "WincomObject.h"
#include "wincom.h"

namespace {

const IID IID_ITestCounter = wincomIID(900);
const CLSID CLSID_TestCounter = wincomCLSID(900);

class ITestCounter : public IUnknown {
  public:
    virtual int next() = 0;
};

// Smallest object the registry can make. It starts with one reference from WincomObject, and
// next() counts from 1, so a first answer of 1 shows a fresh instance.
class TestCounter : public ITestCounter, public WincomObject {
  public:
    WINCOM_UNKNOWN(ITestCounter)
    void* findInterface(REFIID iid) override {
        return iid == IID_ITestCounter ? static_cast<ITestCounter*>(this) : nullptr;
    }
    int next() override { return ++m_value; }

  private:
    int m_value = 0;
};

// Hands out the reference the new object starts with; the receiver must release it or pass it on.
IUnknown* makeCounter() {
    return static_cast<ITestCounter*>(new TestCounter);
}

// Copies s by its length and leaves the original with the caller. The result ends at the first
// zero, and the buffer limits it to short test texts.
std::string utf8(BSTR s) {
    CComBSTR holder(SysStringLen(s), s);
    char buf[256];
    holder.toUTF8(buf, sizeof buf);
    return buf;
}

} // namespace

TEST(Wincom, InitialisationIsPerThreadAndCounted) {
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A second initialisation of the same thread answers S_FALSE (non-zero).
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    // Starts as a failure, so S_OK below can only come from the thread's own call.
    HRESULT other = E_FAIL;
    std::thread([&] {
        other = CoInitialize(nullptr);
        CoUninitialize();
    }).join();
    EXPECT_EQ(other, S_OK);
    // One call for each successful CoInitialize, S_FALSE included. Only after the second is this
    // thread uninitialised, which the creation check below depends on.
    CoUninitialize();
    CoUninitialize();
    // Without initialisation no object is made.
    WincomRegisterClass(CLSID_TestCounter, makeCounter);
    ITestCounter* counter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                               reinterpret_cast<void**>(&counter)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(counter, nullptr);
}

TEST(Wincom, RegistryCreatesAndCountsReferences) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    WincomRegisterClass(CLSID_TestCounter, makeCounter);
    // Other tests may leave objects alive, so the checks compare with this starting count instead
    // of zero.
    long before = WincomLiveObjects();
    {
        // The inner scope makes the holders release their references before the live count is read
        // again.
        CComPtr<ITestCounter> counter;
        ASSERT_EQ(AfCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_ITestCounter,
                                   reinterpret_cast<void**>(&counter)),
                  S_OK);
        EXPECT_EQ(OleRun(counter), S_OK);
        EXPECT_EQ(counter->next(), 1);
        EXPECT_EQ(WincomLiveObjects(), before + 1);
        // QueryInterface adds a reference; IUnknown answers the same object.
        CComPtr<IUnknown> unknown;
        ASSERT_EQ(counter.QueryInterface(IID_IUnknown, unknown), S_OK);
        // COM identity: asking for IUnknown must give the same pointer however the object was
        // reached.
        EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(counter.get()));
        CComPtr<IErrorInfo> wrong;
        EXPECT_EQ(counter.QueryInterface(IID_IErrorInfo, wrong), E_NOINTERFACE);
        EXPECT_EQ(wrong.get(), nullptr);
        // Creation gave one reference and the IUnknown query a second; the refused query added
        // none. AddRef therefore answers 3 and Release goes back to 2.
        EXPECT_EQ(counter->AddRef(), 3u);
        EXPECT_EQ(counter->Release(), 2u);
    }
    EXPECT_EQ(WincomLiveObjects(), before);
    // Unknown classes, aggregation and a null out pointer are refused.
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(wincomCLSID(901), nullptr, CLSCTX_ALL, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
    // Lives on the stack with its starting count of 1, so nothing may release it: reaching zero
    // would run delete on it. It is declared after the live count check because it counts as an
    // object too.
    TestCounter outer;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, static_cast<ITestCounter*>(&outer), CLSCTX_ALL,
                               IID_IUnknown, &p),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(CLSID_TestCounter, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr),
              E_POINTER);
    CoUninitialize();
}

TEST(Wincom, ResultCodesAndTheirTexts) {
    EXPECT_TRUE(SUCCEEDED(S_OK));
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    EXPECT_TRUE(FAILED(STG_E_OLDFORMAT));
    // A null text marks a code for which no message is expected.
    struct Case {
        DWORD code;
        const char* text;
    } cases[] = {{0x80004005u, "Unspecified error.\r\n"},
                 {0x80004004u, "Operation aborted.\r\n"},
                 {0x80070057u, "The parameter is incorrect.\r\n"},
                 {0x12345678u, nullptr}};
    for (const Case& c : cases) {
        char* text = nullptr;
        // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the address of a newly
        // allocated text, hence the cast of &text and the LocalFree below.
        DWORD n =
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                           c.code, 0x400, reinterpret_cast<char*>(&text), 0, nullptr);
        if (!c.text) {
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, c.text);
        // The returned length leaves out the terminating zero but counts the closing \r\n.
        EXPECT_EQ(n, std::strlen(c.text));
        EXPECT_EQ(LocalFree(text), nullptr);
    }
}

TEST(Wincom, BstrRules) {
    BSTR s = SysAllocString(L"Karte");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SysStringLen(s), 5u);
    // The terminating zero lies behind the five counted units.
    EXPECT_EQ(s[5], 0);
    // The byte count before the units.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(s)[-1], 5u * sizeof(OLECHAR));
    SysFreeString(s);
    // A length with embedded zeros keeps them; a null text gives zeros.
    const OLECHAR withZero[] = {L'a', 0, L'b'};
    s = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], L'b');
    SysFreeString(s);
    // Four zero units still count as length 4, since the length comes from the stored prefix and
    // not from a search for a zero.
    s = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(s), 4u);
    EXPECT_EQ(s[0], 0);
    SysFreeString(s);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);

    // UTF-8 in and out, with a character outside the basic plane carried
    // as two units.
    CComBSTR text("Z\xC3\xBCrich \xF0\x9F\x97\xBA");
    // Six letters, one space and two units for the last character make 9, although the UTF-8 input
    // has 12 bytes.
    ASSERT_EQ(text.Length(), 9u);
    EXPECT_EQ(text.m_str[1], 0xFC);
    // U+1F5FA less 0x10000 is 0xF5FA. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x1FA, give 0xDDFA.
    EXPECT_EQ(text.m_str[7], 0xD83D);
    EXPECT_EQ(text.m_str[8], 0xDDFA);
    EXPECT_EQ(utf8(text), "Z\xC3\xBCrich \xF0\x9F\x97\xBA");
    CComBSTR copy(text);
    // Appending to the copy must leave the source at 9 units, which shows that the two holders do
    // not share a string.
    copy.Append(L"!");
    EXPECT_EQ(copy.Length(), 10u);
    EXPECT_EQ(text.Length(), 9u);
    EXPECT_NE(copy.m_str, text.m_str);

    // A null buffer of size 0 only asks for the size needed; length -1 means the input ends at its
    // zero.
    int units = MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0);
    EXPECT_EQ(units, 4); // with the terminating zero
    OLECHAR out[4];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4), 4);
    EXPECT_EQ(out[2], L'c');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 2), 0); // too small
    char narrow[8];
    // Two accented letters of two bytes each, one plain letter and the terminating zero make 6
    // bytes.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u00e9t\u00e9", -1, narrow, 8, nullptr, nullptr),
              6);
    EXPECT_STREQ(narrow, "\xC3\xA9t\xC3\xA9");

    // An array and not a pointer to a literal, because CharLowerW changes the text in place. The
    // accented capital shows that more than ASCII is lowered.
    OLECHAR lower[] = L"\u00c9TAT Map";
    CharLowerW(lower);
    EXPECT_EQ(std::wstring(lower), L"\u00e9tat map");
}

TEST(Wincom, GuidTexts) {
    // The first two bytes of the array form the fourth group of the text, C000, and the other six
    // form the last group. Leading zeros are kept, so 0x0001 prints as 0001.
    const CLSID id = {0x4B454C4Cu, 0x0001, 0x00AB, {0xC0, 0, 0, 0, 0, 0, 0x12, 0x47}};
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(id, &text), S_OK);
    EXPECT_EQ(std::wstring(text), L"{4B454C4C-0001-00AB-C000-000000001247}");
    IID back;
    EXPECT_EQ(IIDFromString(text, &back), S_OK);
    EXPECT_TRUE(back == id);
    // StringFromCLSID allocated this text, and IIDFromString above still read it, so it is freed
    // only now.
    CoTaskMemFree(text);
    // A valid text has 38 characters. These are an empty one, one of another kind, one digit too
    // few (37), one too many (39), and one of the right length with a plus in place of a hyphen.
    const wchar_t* bad[] = {L"", L"GEOGCS[\"WGS 84\"]", L"{4B454C4C-0001-00AB-C000-00000000124}",
                            L"{4B454C4C-0001-00AB-C000-0000000012477}",
                            L"{4B454C4C+0001-00AB-C000-000000001247}"};
    for (const wchar_t* b : bad)
        EXPECT_EQ(IIDFromString(b, &back), CO_E_IIDSTRING) << std::wstring(b).size();
}

TEST(Wincom, VariantRules) {
    CComVariant i(int32_t(42));
    EXPECT_EQ(i.vt, VT_I4);
    CComVariant t(true);
    EXPECT_EQ(t.boolVal, -1); // true is -1
    // The inputs are plain VARIANTs copied bit by bit and never cleared. That works because they
    // hold only numbers, a boolean and a null; a string here would be owned twice.
    struct Case {
        VARIANT in;
        VARTYPE to;
        HRESULT hr;
        const char* text; // for VT_BSTR
        double number;
    };
    VARIANT r8;
    VariantInit(&r8);
    r8.vt = VT_R8;
    r8.dblVal = 2.5;
    VARIANT big;
    VariantInit(&big);
    big.vt = VT_R8;
    // Far above 2147483647, the largest VT_I4 value, so the conversion must report overflow
    // instead of cutting bits off.
    big.dblVal = 1e12;
    VARIANT nul;
    VariantInit(&nul);
    nul.vt = VT_NULL;
    Case cases[] = {
        {i, VT_BSTR, S_OK, "42", 0},
        {r8, VT_BSTR, S_OK, "2.5", 0},
        {t, VT_BSTR, S_OK, "True", 0},
        {r8, VT_I4, S_OK, nullptr, 3},
        {t, VT_I4, S_OK, nullptr, -1},
        {big, VT_I4, DISP_E_OVERFLOW, nullptr, 0},
        {nul, VT_I4, DISP_E_TYPEMISMATCH, nullptr, 0},
        {i, VT_R8, S_OK, nullptr, 42},
    };
    for (const Case& c : cases) {
        // A new holder for each case, so a converted string is freed at the end of the round.
        CComVariant out;
        HRESULT hr = VariantChangeType(&out, &c.in, 0, c.to);
        EXPECT_EQ(hr, c.hr);
        if (FAILED(hr))
            continue;
        EXPECT_EQ(out.vt, c.to);
        if (c.to == VT_BSTR)
            EXPECT_EQ(utf8(out.bstrVal), c.text);
        else if (c.to == VT_I4)
            EXPECT_EQ(out.lVal, int32_t(c.number));
        else
            EXPECT_EQ(out.dblVal, c.number);
    }
    // Text to number and a copy of a text that owns its own string.
    CComVariant s(L"12");
    ASSERT_EQ(s.ChangeType(VT_I4), S_OK);
    EXPECT_EQ(s.lVal, 12);
    CComVariant a(L"Seen");
    CComVariant b(a);
    // Distinct strings are required, since both destructors free their own.
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(utf8(b.bstrVal), "Seen");
    CComVariant junk(L"12x");
    // One trailing letter makes the whole text fail; the leading 12 is not taken.
    EXPECT_EQ(junk.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);
    // Equal only with the same type and value.
    struct Pair {
        CComVariant a, b;
        bool equal;
    } pairs[] = {
        {CComVariant(int32_t(2)), CComVariant(int32_t(2)), true},
        {CComVariant(int32_t(2)), CComVariant(2.0), false},
        {CComVariant(L"River"), CComVariant(L"River"), true},
        {CComVariant(L"River"), CComVariant(L"river"), false},
        {CComVariant(L"Riv"), CComVariant(L"River"), false},
        {CComVariant(true), CComVariant(int32_t(-1)), false},
        {CComVariant(), CComVariant(), true},
    };
    // Both orders are compared, so that a prefix is caught whichever side is the shorter one.
    for (const Pair& p : pairs) {
        EXPECT_EQ(VariantEqual(p.a, p.b), p.equal);
        EXPECT_EQ(VariantEqual(p.b, p.a), p.equal);
    }
    // A variant holding an object holds one reference.
    long before = WincomLiveObjects();
    {
        CComVariant holder;
        holder.vt = VT_UNKNOWN;
        // Stored directly, so the holder takes over the reference from makeCounter without adding
        // one. Copying the holder adds a reference to the same object, so the live count rises by
        // one, not two.
        holder.punkVal = makeCounter();
        CComVariant second(holder);
        EXPECT_EQ(WincomLiveObjects(), before + 1);
    }
    EXPECT_EQ(WincomLiveObjects(), before);
    // The plain value kinds copy and compare by value.
    auto plain = [](VARTYPE vt, uint64_t bits) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        v.ullVal = bits;
        return v;
    };
    for (VARTYPE vt : {VT_R4, VT_CY, VT_DATE, VT_ERROR, VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8,
                       VT_UI8, VT_INT, VT_UINT}) {
        // The two patterns already differ in their lowest byte, 01 against 02, so on a
        // little-endian machine even the one-byte kinds see different values.
        VARIANT one = plain(vt, 0x3f800001), other = plain(vt, 0x40000002);
        CComVariant copy(one);
        EXPECT_EQ(copy.vt, vt);
        EXPECT_TRUE(VariantEqual(copy, one)) << vt;
        EXPECT_FALSE(VariantEqual(copy, other)) << vt;
    }
}

TEST(Wincom, ErrorObjectsArePerThread) {
    IErrorInfo* info = WincomCreateErrorInfo(L"The map document cannot be read");
    EXPECT_EQ(SetErrorInfo(0, info), S_OK);
    // The thread keeps its own reference after SetErrorInfo, so the object is still there for
    // GetErrorInfo below.
    info->Release();
    // A non-null marker that is never dereferenced: finding null afterwards proves that the call
    // in the other thread wrote the pointer.
    IErrorInfo* seenElsewhere = reinterpret_cast<IErrorInfo*>(1);
    std::thread([&] { GetErrorInfo(0, &seenElsewhere); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    BSTR text = nullptr;
    got->GetDescription(&text);
    EXPECT_EQ(utf8(text), "The map document cannot be read");
    // GetDescription hands over a string that the caller has to free.
    SysFreeString(text);
    got->Release();
    // Taken once: the thread has none left.
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    // got still held the released pointer before the call, so null here shows that the call resets
    // it even when there is nothing to return.
    EXPECT_EQ(got, nullptr);
}

TEST(Wincom, LocaleFontsPicturesAndDownloads) {
    char language[100], country[100];
    EXPECT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO639LANGNAME, language, 100), 0);
    EXPECT_GT(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SISO3166CTRYNAME, country, 100), 0);
    EXPECT_GT(std::strlen(language), 0u);

    // The size is a currency-style value in ten-thousandths, so 120000 means 12 points. The weight
    // of 700 must come back as bold, reported as -1, the COM value for true.
    FONTDESC d{sizeof(FONTDESC), const_cast<LPOLESTR>(L"DejaVu Sans"), 120000, 700, 1, -1, 0, 0};
    CComPtr<IFontDisp> font;
    ASSERT_EQ(OleCreateFontIndirect(&d, IID_IFontDisp, reinterpret_cast<void**>(&font)), S_OK);
    int32_t bold = 0, italic = 0;
    int64_t size = 0;
    font->get_Bold(&bold);
    font->get_Italic(&italic);
    font->get_Size(&size);
    EXPECT_EQ(bold, -1);
    EXPECT_EQ(italic, -1);
    EXPECT_EQ(size, 120000);
    FONTDESC nameless{sizeof(FONTDESC), nullptr, 10, 400, 1, 0, 0, 0};
    void* none = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(&nameless, IID_IFontDisp, &none), E_INVALIDARG);

    // MAKEINTRESOURCEA carries a numeric id in the pointer argument, so no name is read.
    HANDLE pattern = LoadImageA(nullptr, MAKEINTRESOURCEA(102), IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(pattern, nullptr);
    PICTDESC pd{sizeof(PICTDESC), 1, pattern};
    CComPtr<IPictureDisp> picture;
    ASSERT_EQ(
        OleCreatePictureIndirect(&pd, IID_IPictureDisp, 1, reinterpret_cast<void**>(&picture)),
        S_OK);
    const WincomBitmap* bitmap = nullptr;
    picture->get_Bitmap(&bitmap);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 8);
    EXPECT_EQ(bitmap->pixels[0], 0xFF000000u);
    EXPECT_EQ(bitmap->pixels[1], 0xFF000000u);
    // The three grays by their share of black pixels: gray half, dark gray
    // three quarters, light gray a quarter.
    for (auto [id, black] : {std::pair<int, int>{101, 32}, {102, 48}, {103, 16}}) {
        HANDLE gray = LoadImageA(nullptr, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, 0);
        ASSERT_NE(gray, nullptr);
        const auto* b = static_cast<const WincomBitmap*>(gray);
        int n = 0;
        // Each comparison adds 0 or 1, so n counts the black pixels. The expected 32, 48 and 16
        // are shares of 64 pixels, an 8 by 8 pattern.
        for (int i = 0; i < b->width * b->height; ++i)
            n += b->pixels[i] == 0xFF000000u;
        EXPECT_EQ(n, black) << id;
        DeleteObject(gray);
    }
    EXPECT_EQ(LoadImageA(nullptr, "/etc/passwd", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCEA(104), IMAGE_BITMAP, 0, 0, 0), nullptr);

    // Filled beforehand, so the empty text checked below shows that a failed download clears the
    // buffer.
    char file[64] = "unchanged";
    EXPECT_EQ(URLDownloadToCacheFileA(nullptr, "http://127.0.0.1/x.png", file, 64, 0, nullptr),
              INET_E_DOWNLOAD_FAILURE);
    EXPECT_STREQ(file, "");
}
