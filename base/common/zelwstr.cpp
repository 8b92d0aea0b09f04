// The string converter object and code page <-> UTF-8 conversions.
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelerror.h"
#include "zelwstr.h"

struct ZEW_STRCNV {
    ZES_CPGCNV* cnv;
    int errcode;
    WCHAR* wbuf;
    size_t wbuf_bytes;
    char* abuf;
    size_t abuf_bytes;
    UConverter* scsu;
    char* cbuf;
    size_t cbuf_bytes;
    WCHAR* dbuf;
    size_t dbuf_bytes;
};

namespace {

const size_t kZewStart = 256;

// Grows a buffer to at least need bytes; false (old size kept) on failure.
template <typename T> bool zewGrow(T*& buf, size_t& size, size_t need) {
    if (buf != nullptr && size >= need)
        return true;
    void* p = buf == nullptr ? ZES_calloc(1, need) : ZES_realloc(buf, need);
    if (p == nullptr)
        return false;
    buf = static_cast<T*>(p);
    size = need;
    return true;
}

template <typename T> bool zewShrink(T*& buf, size_t& size, size_t above, size_t to) {
    if (buf == nullptr || size <= above)
        return true;
    void* p = ZES_calloc(1, to);
    if (p == nullptr)
        return false;
    ZES_free(buf);
    buf = static_cast<T*>(p);
    size = to;
    return true;
}

void zewSet(int* out, int value) {
    if (out != nullptr)
        *out = value;
}

// Finishes a call: stores the code on the converter and in the out code.
template <typename T> T* zewDone(ZEW_STRCNV* c, T* result, int code, int* out_code) {
    c->errcode = code;
    zewSet(out_code, code);
    return result;
}

char* zewToCodepage(ZEW_STRCNV* c, char* out, int* out_length, const WCHAR* src, int n, int* code) {
    zewSet(out_length, 0);
    if (c == nullptr) {
        zewSet(code, ZE_INVALID_POINTER);
        return nullptr;
    }
    size_t units = src == nullptr ? 0 : (n < 0 ? ZES_wstrlen(src) : static_cast<size_t>(n));
    size_t need = 4 * units + 4;
    char* dst = out;
    if (dst == nullptr) {
        if (!zewGrow(c->abuf, c->abuf_bytes, need))
            return zewDone<char>(c, nullptr, ZE_OUT_OF_CLMEM, code);
        dst = c->abuf;
    }
    dst[0] = '\0';
    int rc = 0;
    if (src != nullptr) {
        int len = n < 0 ? -1 : static_cast<int>(units);
        int produced = 0;
        rc = ZES_cpgcnv_fromWChars(c->cnv, dst, static_cast<int>(need), src, len, &produced);
        if (rc == 0 && len >= 0)
            dst[produced] = '\0';
    }
    if (rc != 0)
        dst[0] = '\0';
    zewSet(out_length, static_cast<int>(std::strlen(dst)));
    return zewDone(c, dst, rc, code);
}

WCHAR* zewToWide(ZEW_STRCNV* c, WCHAR* out, int* out_length, const char* src, int n, int* code) {
    zewSet(out_length, 0);
    if (c == nullptr) {
        zewSet(code, ZE_INVALID_POINTER);
        return nullptr;
    }
    size_t bytes =
        src == nullptr ? 0 : (n < 0 ? std::strlen(src) : strnlen(src, static_cast<size_t>(n)));
    size_t need_units = bytes + 1;
    WCHAR* dst = out;
    if (dst == nullptr) {
        if (!zewGrow(c->wbuf, c->wbuf_bytes, 2 * need_units))
            return zewDone<WCHAR>(c, nullptr, ZE_OUT_OF_CLMEM, code);
        dst = c->wbuf;
    }
    dst[0] = 0;
    int rc = 0;
    if (src != nullptr && bytes > 0) {
        int produced = 0;
        rc = ZES_cpgcnv_toWChars(c->cnv, dst, static_cast<int>(need_units), src,
                                 static_cast<int>(bytes), &produced);
        if (rc == 0)
            dst[produced] = 0;
    }
    if (rc != 0)
        dst[0] = 0;
    zewSet(out_length, static_cast<int>(ZES_wstrlen(dst)));
    return zewDone(c, dst, rc, code);
}

} // namespace

int ZEW_strcnv_create(ZEW_STRCNV** out) {
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    *out = nullptr;
    ZEW_STRCNV* c = static_cast<ZEW_STRCNV*>(ZES_calloc(1, sizeof(ZEW_STRCNV)));
    if (c == nullptr)
        return ZE_OUT_OF_CLMEM;
    *out = c;
    int rc = 0;
    c->cnv = static_cast<ZES_CPGCNV*>(ZES_calloc(1, sizeof(ZES_CPGCNV)));
    if (c->cnv == nullptr) {
        rc = ZE_OUT_OF_CLMEM;
    } else {
        ZES_cpgcnv_initialize(c->cnv);
        rc = ZES_cpgcnv_open(c->cnv);
        if (rc != 0) {
            ZES_free(c->cnv);
            c->cnv = nullptr;
        }
    }
    if (rc == 0 && (!zewGrow(c->abuf, c->abuf_bytes, kZewStart) ||
                    !zewGrow(c->wbuf, c->wbuf_bytes, 2 * kZewStart)))
        rc = ZE_OUT_OF_CLMEM;
    if (rc == 0) {
        int open_code = 0;
        c->scsu = ZES_ucnv_open("SCSU", &open_code);
        if (c->scsu == nullptr)
            rc = ZE_OPEN_CODEPAGE;
    }
    if (rc == 0 && (!zewGrow(c->cbuf, c->cbuf_bytes, kZewStart) ||
                    !zewGrow(c->dbuf, c->dbuf_bytes, 2 * kZewStart)))
        rc = ZE_OUT_OF_CLMEM;
    c->errcode = rc;
    return rc;
}

void ZEW_strcnv_free(ZEW_STRCNV* c) {
    if (c == nullptr)
        return;
    if (c->cnv != nullptr) {
        ZES_cpgcnv_close(c->cnv);
        ZES_free(c->cnv);
    }
    ZES_ucnv_close(c->scsu);
    ZES_free(c->wbuf);
    ZES_free(c->abuf);
    ZES_free(c->cbuf);
    ZES_free(c->dbuf);
    ZES_free(c);
}

int ZEW_strcnv_reset(ZEW_STRCNV* c) {
    if (c == nullptr)
        return ZE_INVALID_POINTER;
    bool ok = zewShrink(c->abuf, c->abuf_bytes, kZewStart, kZewStart) &&
              zewShrink(c->wbuf, c->wbuf_bytes, 2 * kZewStart, 2 * kZewStart) &&
              zewShrink(c->cbuf, c->cbuf_bytes, kZewStart, kZewStart) &&
              zewShrink(c->dbuf, c->dbuf_bytes, 2 * kZewStart, 2 * kZewStart);
    return ok ? 0 : ZE_OUT_OF_CLMEM;
}

int ZEW_strcnv_get_errcode(ZEW_STRCNV* c) {
    return c == nullptr ? ZE_INVALID_POINTER : c->errcode;
}

void ZEW_strcnv_clear_errcode(ZEW_STRCNV* c) {
    if (c != nullptr)
        c->errcode = 0;
}

void ZEW_strcnv_buffer_sizes(ZEW_STRCNV* c, size_t sizes[4]) {
    sizes[0] = c->abuf_bytes;
    sizes[1] = c->wbuf_bytes;
    sizes[2] = c->cbuf_bytes;
    sizes[3] = c->dbuf_bytes;
}

char* ZEW_awstrcpy(ZEW_STRCNV* c, char* out, int* out_length, const WCHAR* src, int* code) {
    return zewToCodepage(c, out, out_length, src, -1, code);
}

char* ZEW_awstrncpy(ZEW_STRCNV* c, char* out, int* out_length, const WCHAR* src, int n, int* code) {
    if (src != nullptr && n >= 0) {
        int len = 0;
        while (len < n && src[len] != 0)
            ++len;
        n = len;
    }
    return zewToCodepage(c, out, out_length, src, n < 0 ? 0 : n, code);
}

WCHAR* ZEW_wastrcpy(ZEW_STRCNV* c, WCHAR* out, int* out_length, const char* src, int* code) {
    return zewToWide(c, out, out_length, src, -1, code);
}

WCHAR* ZEW_wastrncpy(ZEW_STRCNV* c, WCHAR* out, int* out_length, const char* src, int n,
                     int* code) {
    return zewToWide(c, out, out_length, src, n < 0 ? 0 : n, code);
}

char* ZEW_wstrncompress(ZEW_STRCNV* c, char* out, int* out_length, const WCHAR* src, int n,
                        int* code) {
    zewSet(out_length, 0);
    if (c == nullptr) {
        zewSet(code, ZE_INVALID_POINTER);
        return nullptr;
    }
    if (n < 0)
        n = 0;
    char* dst = out;
    size_t room = 2 * static_cast<size_t>(n) + 2;
    if (dst == nullptr) {
        room = 4 * static_cast<size_t>(n) + 4;
        if (!zewGrow(c->cbuf, c->cbuf_bytes, room))
            return zewDone<char>(c, nullptr, ZE_OUT_OF_CLMEM, code);
        dst = c->cbuf;
    }
    dst[0] = '\0';
    int rc = 0;
    if (src != nullptr && n > 0) {
        int produced = 0;
        ZES_ucnv_reset(c->scsu);
        // One byte is kept back for the terminator.
        rc = ZES_ucnv_fromWChars(c->scsu, dst, static_cast<int>(room) - 1, src, n, &produced);
        if (rc == 0) {
            dst[produced] = '\0';
            zewSet(out_length, produced);
        }
    }
    return zewDone(c, dst, rc, code);
}

char* ZEW_wstrcompress(ZEW_STRCNV* c, char* out, int* out_length, const WCHAR* src, int* code) {
    return ZEW_wstrncompress(c, out, out_length, src,
                             src == nullptr ? 0 : static_cast<int>(ZES_wstrlen(src)), code);
}

WCHAR* ZEW_wstrndecompress(ZEW_STRCNV* c, WCHAR* out, int* out_length, const char* src, int n,
                           int* code) {
    zewSet(out_length, 0);
    if (c == nullptr) {
        zewSet(code, ZE_INVALID_POINTER);
        return nullptr;
    }
    if (n < 0)
        n = 0;
    size_t units = 2 * static_cast<size_t>(n) + 2;
    WCHAR* dst = out;
    if (dst == nullptr) {
        if (!zewGrow(c->dbuf, c->dbuf_bytes, 2 * units))
            return zewDone<WCHAR>(c, nullptr, ZE_OUT_OF_CLMEM, code);
        dst = c->dbuf;
    }
    dst[0] = 0;
    int rc = 0;
    if (src != nullptr && n > 0) {
        int produced = 0;
        ZES_ucnv_reset(c->scsu);
        rc = ZES_ucnv_toWChars(c->scsu, dst, static_cast<int>(units) - 1, src, n, &produced);
        if (rc == 0) {
            dst[produced] = 0;
            zewSet(out_length, produced);
        }
    }
    return zewDone(c, dst, rc, code);
}

WCHAR* ZEW_wstrdecompress(ZEW_STRCNV* c, WCHAR* out, int* out_length, const char* src, int n,
                          int* code) {
    return ZEW_wstrndecompress(c, out, out_length, src, n, code);
}

// ---------------------------------------------------------------------------
// Code page <-> UTF-8.

namespace {
const int kZewStageUnits = 1024;

// A wide staging buffer on the stack for short texts, on the heap otherwise.
class ZewStage {
  public:
    explicit ZewStage(size_t units) {
        if (units > static_cast<size_t>(kZewStageUnits)) {
            heap_ = static_cast<WCHAR*>(ZES_calloc(units, sizeof(WCHAR)));
            data_ = heap_;
        }
        size_ = units > static_cast<size_t>(kZewStageUnits) ? units : kZewStageUnits;
    }
    ~ZewStage() { ZES_free(heap_); }
    ZewStage(const ZewStage&) = delete;
    ZewStage& operator=(const ZewStage&) = delete;
    WCHAR* data() { return data_; }
    int size() const { return static_cast<int>(size_); }

  private:
    WCHAR stack_[kZewStageUnits];
    WCHAR* heap_ = nullptr;
    WCHAR* data_ = stack_;
    size_t size_ = kZewStageUnits;
};

int zewTake(ZES_CPGCNV* cnv, ZES_CPGCNV*& use, ZES_CPGCNV& own) {
    use = cnv;
    if (use != nullptr)
        return 0;
    ZES_cpgcnv_initialize(&own);
    int rc = ZES_cpgcnv_open(&own);
    if (rc == 0)
        use = &own;
    return rc;
}
} // namespace

int ZEW_UTF8FromAstr(char* out, int* out_length, int capacity, const char* src, int src_length,
                     ZES_CPGCNV* cnv) {
    zewSet(out_length, 0);
    if (out == nullptr || src == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = src_length < 0 ? std::strlen(src) : static_cast<size_t>(src_length);
    ZewStage stage(n + 1);
    if (stage.data() == nullptr)
        return ZE_OUT_OF_CLMEM;
    ZES_CPGCNV own;
    ZES_CPGCNV* use = nullptr;
    int rc = zewTake(cnv, use, own);
    if (rc != 0)
        return rc;
    int wide = 0;
    rc = ZES_cpgcnv_toWChars(use, stage.data(), stage.size(), src, static_cast<int>(n), &wide);
    if (use == &own)
        ZES_cpgcnv_close(&own);
    if (rc != 0)
        return rc;
    int produced = 0;
    rc = ZES_wstrtoUTF8(out, capacity, stage.data(), wide, &produced);
    if (rc == 0 && produced < capacity)
        out[produced] = '\0';
    zewSet(out_length, produced);
    return rc;
}

int ZEW_AstrFromUTF8(char* out, int* out_length, int capacity, const char* src, int src_length,
                     ZES_CPGCNV* cnv) {
    zewSet(out_length, 0);
    if (out == nullptr || src == nullptr)
        return ZE_INVALID_POINTER;
    size_t n = src_length < 0 ? std::strlen(src) : static_cast<size_t>(src_length);
    ZewStage stage(n + 1);
    if (stage.data() == nullptr)
        return ZE_OUT_OF_CLMEM;
    int wide = 0;
    int rc = ZES_wstrfromUTF8(stage.data(), stage.size(), src, static_cast<int>(n), &wide);
    if (rc != 0)
        return rc;
    ZES_CPGCNV own;
    ZES_CPGCNV* use = nullptr;
    rc = zewTake(cnv, use, own);
    if (rc != 0)
        return rc;
    int produced = 0;
    rc = ZES_cpgcnv_fromWChars(use, out, capacity, stage.data(), wide, &produced);
    if (use == &own)
        ZES_cpgcnv_close(&own);
    if (rc == 0 && produced < capacity)
        out[produced] = '\0';
    zewSet(out_length, produced);
    return rc;
}
