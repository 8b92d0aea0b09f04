#pragma once

#include <cstdint>

// Parameters handed with a text run to the glyph drawing: a flags byte and
// three values. The underline box of a run does not depend on them.
struct hsGDrawTextParam {
    uint8_t flags = 0;
    float values[3] = {0, 0, 0};
};
