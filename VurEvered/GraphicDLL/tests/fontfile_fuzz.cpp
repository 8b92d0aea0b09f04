// Fuzzes the readers of outside font data: the table directory and name
// table of a face, a collection header, and the stream form of a style.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "COruUString.h"
#include "hsGFileSfntFont.h"
#include "hsGFontCollection.h"
#include "hsGFontList.h"
#include "hsGRAMSfntFont.h"
#include "hsGStyle.h"
#include "kellstreamio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // Parses the raw input as a face held in memory; nothing here checks results, so a crash
        // or sanitizer report is the only way a run fails.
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
        // mkstemp replaces the X's in place, so this has to be a writable array, and it holds the
        // real file name only after the call.
        char path[] = "/tmp/kellgl_fuzz_XXXXXX";
        const int fd = mkstemp(path);
        if (fd >= 0) {
            // A partial write would leave a file that differs from the input, so the readers are
            // then skipped. Empty input passes, since 0 == 0, and exercises an empty file.
            if (write(fd, data, size) == ssize_t(size)) {
                COruUString p(path, "UTF-8");
                TOruRef<hsGFontCollection> c(
                    new hsGFontCollection(std::u16string(p.getBuffer(), size_t(p.length()))));
                // Drops the reference held here before the same path is opened again as a single
                // face.
                c.reset();
                if (OruFile* f = veloru_fopen(path, "rb")) {
                    hsGFileSfntFont face(f);
                    UChar name[hsGFontList::kNameUnits];
                    for (int kind = 0; kind < 4; ++kind)
                        face.GetName(kind, name);
                    face.GetStyle();
                    std::vector<uint8_t> table;
                    face.FindTable(hsGSfntFont::Tag("name"), table);
                    if (size >= 8) {
                        // The first eight bytes serve twice, as file content and as a big-endian
                        // offset and length: 00 00 00 10 00 00 00 04 gives offset 16, length 4.
                        const uint32_t off = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                                             uint32_t(data[2]) << 8 | data[3];
                        const uint32_t len = uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 |
                                             uint32_t(data[6]) << 8 | data[7];
                        // The raw pair mostly lands outside the file and tests the range check;
                        // the reduced pair below starts inside it. The size test above also keeps
                        // the modulo from dividing by zero.
                        face.ReadChunk(off, len);
                        face.ReadChunk(off % uint32_t(size), len % 8192);
                    }
                    face.ReleaseSelf();
                }
            }
            // The descriptor is separate from the streams opened by name. Closing and unlinking
            // also follow a failed write, so repeated runs do not fill /tmp.
            close(fd);
            unlink(path);
        }
    }
    return 0;
}
