// Text form of newly generated UUIDs.
#include "uuid_util.h"

#include <cstdlib>

#include "zelerror.h"
#include "zelutil.h"
#include "zelwstr.h"

int db_get_uuid(ZES_UUID_GENERATOR* state, int count, int* generated, WCHAR* text) {
    // Cleared before the other checks, so a caller that passes the pointer reads 0 after an early
    // return.
    if (generated != nullptr)
        *generated = 0;
    if (state == nullptr || generated == nullptr || text == nullptr)
        return ZE_INVALID_POINTER;
    if (count <= 0)
        return ZE_INVALID_PARAM_VALUE;
    // Room for the whole count is needed although only the first UUID is turned into text; the
    // others are dropped with the area.
    auto* area = static_cast<ZES_UUID*>(std::calloc(static_cast<size_t>(count), sizeof(ZES_UUID)));
    if (area == nullptr)
        return ZE_OUT_OF_CLMEM;
    int rc = ZES_UUID_generate(state, count, area, generated);
    // Without a generated UUID the text is left untouched.
    if (rc == 0 && *generated > 0) {
        char narrow[ZES_UUID_STRING_LEN + 1];
        ZES_UUID_to_string(&area[0], narrow);
        ZES_WCharsFromAChars(text, narrow, -1);
    }
    std::free(area);
    return rc == ZE_INTERNAL_NOMEM ? ZE_OUT_OF_CLMEM : rc;
}
