// Fixed texts of the engine's error and warning codes.
#include <cstring>

#include "zelerror.h"
#include "zelwstr.h"

namespace {
#include "zelerrtexts.inc"
const char kZelNoText[] = "Invalid Error Code";
} // namespace

const char* ZES_error_text(int code) {
    const char* text = nullptr;
    // Codes count downwards, so the distance from the start of a range is the index: -3 reads
    // kZelErrorTexts[3], ZE_WARNING_FIRST - 2 reads kZelWarningTexts[2].
    if (code <= 0 && code > -ZE_ERROR_TEXT_COUNT) {
        text = kZelErrorTexts[-code];
    } else if (code <= ZE_WARNING_FIRST && code > ZE_WARNING_FIRST - ZE_WARNING_TEXT_COUNT) {
        text = kZelWarningTexts[ZE_WARNING_FIRST - code];
    }
    // A slot holding the placeholder counts as no text, so callers get the same null as for a code
    // outside both ranges.
    if (text != nullptr && std::strcmp(text, kZelNoText) == 0)
        return nullptr;
    return text;
}

int ZE_error_get_string_API(LONG code, CHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const char* fixed = ZES_error_text(code);
    if (fixed == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // strncpy pads a short text with zeros and leaves a long one unterminated, so text must hold
    // ZE_ERR_MSG1_LEN chars and its last one is set here.
    std::strncpy(text, fixed, ZE_ERR_MSG1_LEN - 1);
    text[ZE_ERR_MSG1_LEN - 1] = '\0';
    return ZE_SUCCESS;
}

int ZE_error_get_stringW_API(LONG code, WCHAR* text) {
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    const char* fixed = ZES_error_text(code);
    if (fixed == nullptr)
        return ZE_INVALID_PARAM_VALUE;
    // The texts are plain ASCII: widened unit by unit.
    size_t n = std::strlen(fixed);
    if (n > ZE_ERR_MSG1_LEN - 1)
        n = ZE_ERR_MSG1_LEN - 1;
    for (size_t i = 0; i < n; ++i)
        text[i] = static_cast<WCHAR>(static_cast<unsigned char>(fixed[i]));
    text[n] = 0;
    return ZE_SUCCESS;
}
