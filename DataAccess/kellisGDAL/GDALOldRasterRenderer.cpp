/*
 * Reads colour-map text into a colour table and serves that table for lookup and editing. A file
 * or a block of memory is wrapped in a LineSource, so one parser, readLines, handles both. Both
 * ways in call beginReading first, then fill the table line by line, sort it and take the other
 * colour from its lowest entry. The table is the state that the reading, editing and copying
 * methods share.
 */
#include "GDALOldRasterRenderer.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "COruUString.h"
#include "OruObjectImpl.h"
#include "kellfilertns.h"
#include "kellgdalutil.h"
#include "kellstreamio.h"
#include "kellutil.h"

namespace {

// Longest line read (the rest of a longer line is passed over).
constexpr int kClrLineRoom = 512;

// Whether the text of a line is a comment or holds nothing.
bool clrLineIsComment(const char* line) {
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // above 127 may have.
    while (*line && std::isspace(static_cast<unsigned char>(*line)))
        ++line;
    return *line == '\0' || *line == '!' || *line == '#';
}

// A whole number as "%d" reads it (white space, a sign, digits); false when
// there is none or it does not fit 32 bits.
bool clrReadNumber(const char*& p, long& value) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // ERANGE catches what does not fit a long; the explicit limits are needed where long has 64
    // bits. The text pointer moves only on success.
    if (end == p || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = v;
    p = end;
    return true;
}

} // namespace

// Hands out the lines of a colour-map file, each cut at kClrLineRoom - 1
// characters.
class GDALOldRasterRenderer::LineSource {
  public:
    virtual ~LineSource() = default;
    // The next line into `buffer` (kClrLineRoom bytes); false at the end.
    virtual bool next(char* buffer) = 0;
};

IOruObject* GDALOldRasterRenderer::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_GDALOLDRASTERRENDERER) {
        addRef();
        return static_cast<OruGDALOldRasterRenderer*>(this);
    }
    return nullptr;
}

GDALOldRasterRenderer* GDALOldRasterRenderer::copy() const {
    TOruRef<GDALOldRasterRenderer> made(new GDALOldRasterRenderer());
    // When the entries cannot be copied, the holder lets go of the half-made renderer and the
    // caller gets null.
    if (!made || !made->m_table.assign(m_table))
        return nullptr;
    made->m_nBand = m_nBand;
    return made.take();
}

int GDALOldRasterRenderer::getLookup(long index, double& low, double& high, unsigned char& red,
                                     unsigned char& green, unsigned char& blue,
                                     unsigned char& alpha, int& kind, COruUString& label) {
    // Without an entry at this index the output arguments are left as they were.
    const OruRasterColorEntry* e = m_table.getEntry(index);
    if (!e)
        return 0;
    low = e->low;
    high = e->high;
    red = e->red;
    green = e->green;
    blue = e->blue;
    alpha = e->alpha;
    kind = e->kind;
    label = e->label;
    return 1;
}

int GDALOldRasterRenderer::addExact(double value, unsigned char red, unsigned char green,
                                    unsigned char blue, unsigned char alpha, COruUString& label) {
    // An exact value that the table already matches is refused here; addRange and readLines append
    // without this test.
    if (m_table.matchesAny(value))
        return 0;
    return m_table.appendExact(value, red, green, blue, alpha, label) ? 1 : 0;
}

int GDALOldRasterRenderer::addRange(double low, double high, unsigned char red, unsigned char green,
                                    unsigned char blue, unsigned char alpha, int kind,
                                    COruUString& label) {
    return m_table.appendRange(low, high, red, green, blue, alpha, kind, label) ? 1 : 0;
}

// Clearing comes before the source is opened or checked, so a failed read leaves no entries of an
// earlier map behind, while the band is already the new one.
void GDALOldRasterRenderer::beginReading(int band) {
    m_table.clear();
    m_nBand = band;
}

bool GDALOldRasterRenderer::readLines(LineSource& lines) {
    if (!m_table.reserve(256))
        return false;
    char line[kClrLineRoom];
    while (lines.next(line)) {
        if (clrLineIsComment(line))
            continue;
        const char* p = line;
        long numbers[4];
        bool complete = true;
        // A number ends at the first character that cannot belong to it, so "12.5 3 4 5" gives 12,
        // then fails at ".5", and the whole line is skipped.
        for (long& n : numbers)
            if (!clrReadNumber(p, n)) {
                complete = false;
                break;
            }
        if (!complete || numbers[0] < 0)
            continue;
        // The limit is tested only once another usable line has been found, so a file with exactly
        // the permitted number of entries causes no warning.
        if (m_table.getCount() >= KELLGDAL_MAX_COLORMAP_ENTRIES) {
            kellgdalReport(ORU_LEVEL_WARNING, "kellgdal_W_COLORMAPTRUNCATED",
                           KELLGDAL_MAX_COLORMAP_ENTRIES);
            break;
        }
        // What follows the fourth number is the label. The line "7 255 300 -1 Deep water" gives
        // value 7, red 255, green 44 (300 & 0xff), blue 255 and the label "Deep water".
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        std::size_t length = std::strlen(p);
        while (length > 0 && std::isspace(static_cast<unsigned char>(p[length - 1])))
            --length;
        COruUString label;
        if (length > 0) {
            label = COruUString(p, static_cast<int>(length), nullptr);
        } else {
            char text[24];
            // The value was limited to 32 bits and is not negative, so it takes at most ten digits
            // and fits the buffer.
            std::snprintf(text, sizeof text, "%ld", numbers[0]);
            label = text;
        }
        if (!m_table.appendExact(double(numbers[0]), static_cast<unsigned char>(numbers[1] & 0xff),
                                 static_cast<unsigned char>(numbers[2] & 0xff),
                                 static_cast<unsigned char>(numbers[3] & 0xff), 255, label))
            return false;
    }
    // Sorting has to come first: only then is entry 0 the lowest value and not the first line of
    // the file. A file without usable lines still succeeds and leaves the other colour alone.
    m_table.sort();
    const OruRasterColorEntry* first = m_table.getEntry(0);
    if (first)
        m_table.setOther(first->red, first->green, first->blue, first->alpha, nullptr);
    return true;
}

namespace {

class ClrStreamLines : public GDALOldRasterRenderer::LineSource {
  public:
    explicit ClrStreamLines(OruFile* file) : m_pFile(file) {}
    bool next(char* buffer) override {
        if (!veloru_fgets(buffer, kClrLineRoom, m_pFile))
            return false;
        std::size_t n = std::strlen(buffer);
        // No newline at the end means that the line was cut or is the last one of the file. In the
        // second case the inner loop stops at its first failed read and the line is still handed
        // out.
        if (n > 0 && buffer[n - 1] != '\n') {
            // Pass over the rest of an overlong line.
            char rest[kClrLineRoom];
            while (veloru_fgets(rest, kClrLineRoom, m_pFile)) {
                std::size_t m = std::strlen(rest);
                if (m > 0 && rest[m - 1] == '\n')
                    break;
            }
        }
        return true;
    }

  private:
    // Borrowed: initFromStandardColormap opens and closes the file.
    OruFile* m_pFile;
};

class ClrTextLines : public GDALOldRasterRenderer::LineSource {
  public:
    ClrTextLines(const char* data, std::size_t size) : m_pData(data), m_nLeft(size) {}
    bool next(char* buffer) override {
        if (m_nLeft == 0)
            return false;
        std::size_t n = 0;
        while (n < m_nLeft && m_pData[n] != '\n')
            ++n;
        std::size_t lineLength = n < m_nLeft ? n + 1 : n; // with its '\n'
        // At most 511 bytes are kept, which leaves room for the closing zero. Of a line of 600
        // characters and a newline, 511 bytes are copied but the source moves on by 601, so the
        // next call starts on a new line.
        std::size_t keep =
            lineLength < std::size_t(kClrLineRoom - 1) ? lineLength : std::size_t(kClrLineRoom - 1);
        std::memcpy(buffer, m_pData, keep);
        buffer[keep] = '\0';
        // A zero byte ends the text of a line, as it does for a read line.
        m_pData += lineLength;
        m_nLeft -= lineLength;
        return true;
    }

  private:
    // Borrowed from the caller; the bytes must stay in place while lines are read.
    const char* m_pData;
    std::size_t m_nLeft;
};

} // namespace

bool GDALOldRasterRenderer::initFromStandardColormap(const COruUString& path, int band) {
    beginReading(band);
    OruFile* file = veloru_fopen(path, "rb");
    if (!file)
        return false;
    ClrStreamLines lines(file);
    bool ok = readLines(lines);
    // The result is kept in a variable so that the file is closed after a failed read too.
    veloru_fclose(file);
    return ok;
}

bool GDALOldRasterRenderer::initFromStandardColormapText(const char* data, std::size_t size,
                                                         int band) {
    beginReading(band);
    // Null data with a size of zero counts as an empty file: the read succeeds and the table stays
    // empty.
    if (!data && size > 0)
        return false;
    ClrTextLines lines(data, size);
    return readLines(lines);
}

bool checkAndReturnStandardColormapName(const COruUString& imagePath, COruUString& mapPath) {
    mapPath = imagePath;
    veloru_setFilenameExtension(mapPath, "clr");
    if (veloru_fileExists(mapPath))
        return true;
    // The first attempt changed mapPath, so the second starts again from the image path. When
    // neither file exists, mapPath is left holding this second name.
    mapPath = imagePath;
    veloru_setFilenameExtension(mapPath, "CLR");
    return veloru_fileExists(mapPath);
}
