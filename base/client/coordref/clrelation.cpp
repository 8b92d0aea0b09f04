/*
 * Hands the text to the shape library's compiler, gives an accepted result to the caller and frees
 * a refused one here.
 */
#include "clrelation.h"

#include <cstdlib>
#include <cstring>

#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelerror.h"

int ZES_compile_relation(const char* text, char** code) {
    *code = nullptr;
    char* compiled = nullptr;
    const int rc = SgCompareCompile(text, &compiled);
    // 255 characters plus the terminator fill the slot exactly; 256 are refused.
    if (rc == 0 && compiled != nullptr && std::strlen(compiled) < 256) {
        *code = compiled;
        return 0;
    }
    std::free(compiled);
    return rc == SG_OUT_OF_MEMORY ? static_cast<int>(ZE_OUT_OF_CLMEM)
                                  : static_cast<int>(ZE_SCL_SYNTAX_ERROR);
}
