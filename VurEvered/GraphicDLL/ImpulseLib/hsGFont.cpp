/*
 * Gives each font object its id and type tag, and reads whole files into memory for the font
 * classes.
 */
#include "hsGFont.h"

#include <atomic>

#include "COruUString.h"
#include "kellstreamio.h"

namespace {
std::atomic<unsigned long> gNextFontId{1};
}

// Ids count up from 1, which leaves 0 free as the answer for no font.
hsGFont::hsGFont() : m_type(0x74727565 /* 'true' */), m_id(gNextFontId++) {}

hsGFont::~hsGFont() = default;

bool hsReadWholeFile(const std::u16string& path, long limit, std::vector<uint8_t>& out) {
    COruUString p(path.c_str(), int(path.size()));
    OruFile* f = veloru_fopen(p, "rb");
    if (!f)
        return false;
    bool ok = false;
    if (veloru_fseek(f, 0, 2) == 0) {
        const long len = veloru_ftell(f);
        if (len >= 0 && len <= limit && veloru_fseek(f, 0, 0) == 0) {
            out.resize(size_t(len));
            // An empty file counts as read.
            ok = len == 0 || veloru_fread(out.data(), 1, size_t(len), f) == len;
        }
    }
    veloru_fclose(f);
    if (!ok)
        out.clear();
    return ok;
}
