// Fuzzes the readers of outside font data: the table directory and name
// table of a face, a collection header, and the stream form of a style.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "COruUString.h"
#include "hsGFontCollection.h"
#include "hsGFontList.h"
#include "hsGRAMSfntFont.h"
#include "hsGStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        hsGRAMSfntFont face(long(size), data, false);
        UChar name[hsGFontList::kNameUnits];
        for (int kind = 0; kind < 4; ++kind) {
            face.GetName(kind, name);
            face.MatchName(kind, u"Regular", -1);
        }
        face.GetStyle();
    }
    {
        hsGStyle style;
        size_t pos = 0;
        style.Read(data, size, pos);
    }
    {
        char path[] = "/tmp/kellgl_fuzz_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            if (write(fd, data, size) == ssize_t(size)) {
                COruUString p(path, "UTF-8");
                hsGFontCollection* c =
                    new hsGFontCollection(std::u16string(p.getBuffer(), size_t(p.length())));
                c->release();
            }
            close(fd);
            unlink(path);
        }
    }
    return 0;
}
