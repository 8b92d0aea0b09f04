// The narrow flat-file calls: each checks its texts in bytes, converts them
// through the process's code page and calls the traced UTF-16 call, and
// converts what it hands back.
#include <cstring>

#include "cpgcnv.h"
#include "zelalloc.h"
#include "zelconninfo.h"
#include "zelerror.h"
#include "zelfileapi.h"

namespace {

int fnCode(int rc) {
    return rc == ZE_INTERNAL_NOMEM ? static_cast<int>(ZE_OUT_OF_CLMEM) : rc;
}

} // namespace

int ZE_fileinfo_set_name_API(ZE_FILEINFO f, const CHAR* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    if (std::strlen(name) >= ZE_FILEINFO_NAME_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    WCHAR wide[ZE_FILEINFO_NAME_UNITS] = {0};
    int rc = fnCode(ZES_toWChars(wide, name, nullptr, ZE_FILEINFO_NAME_UNITS, nullptr));
    return rc != 0 ? rc : ZE_fileinfo_set_nameW(f, wide);
}

int ZE_fileinfo_get_name_API(ZE_FILEINFO f, CHAR* name) {
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[ZE_FILEINFO_NAME_UNITS] = {0};
    int rc = ZE_fileinfo_get_nameW(f, wide);
    if (rc != 0)
        return rc;
    return fnCode(ZES_fromWChars(name, wide, nullptr, ZE_FILEINFO_NAME_UNITS, nullptr));
}

int ZE_fileinfo_set_type_API(ZE_FILEINFO f, LONG file_type, const CHAR* feat_class) {
    WCHAR wide[ZE_FILEINFO_FEAT_CLASS_UNITS] = {0};
    if (feat_class != nullptr) {
        const size_t n = std::strlen(feat_class);
        if (n >= ZE_FILEINFO_FEAT_CLASS_UNITS)
            return ZE_INVALID_PARAM_VALUE;
        for (size_t i = 0; i < n; ++i)
            wide[i] = static_cast<unsigned char>(feat_class[i]);
    }
    return ZE_fileinfo_set_typeW(f, file_type, feat_class != nullptr ? wide : nullptr);
}

int ZE_fileinfo_get_type_API(ZE_FILEINFO f, LONG* file_type, CHAR* feat_class) {
    if (file_type == nullptr || feat_class == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR wide[ZE_FILEINFO_FEAT_CLASS_UNITS] = {0};
    int rc = ZE_fileinfo_get_typeW(f, file_type, wide);
    size_t i = 0;
    for (; i + 1 < ZE_FILEINFO_FEAT_CLASS_UNITS && wide[i] != 0; ++i)
        feat_class[i] = static_cast<CHAR>(wide[i]);
    feat_class[i] = 0;
    return rc;
}
