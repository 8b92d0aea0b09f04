/*
 * Gives the tests their surroundings: a directory that lives as long as its object, patterned JPEG
 * 2000 files, reference pixels read through GDAL and a recorder of messages. sidMakeJp2 fills an
 * in-memory dataset and copies it to disk; sidGdalRead opens such a file again for the values a
 * test compares with. SidMessages puts itself into the global handler pointer, so its lifetime
 * bounds what is recorded.
 */
#include "SidTestKit.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

#include <gdal_priv.h>

#include <unicode/fmtable.h>

#include "OruTestText.h"

namespace {
int sidTestRemove(const char* path, const struct stat*, int, struct FTW*) {
    // A result other than 0 ends the nftw walk, so a failed removal leaves the rest in place.
    return ::remove(path);
}
} // namespace

SidTempDir::SidTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kellsid.XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with a
    // closing zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

SidTempDir::~SidTempDir() {
    // FTW_DEPTH visits the contents before their directory, which can be removed only when empty;
    // FTW_PHYS keeps the walk from following symbolic links.
    nftw(m_path.c_str(), sidTestRemove, 16, FTW_DEPTH | FTW_PHYS);
}

void SidTempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

GDALDataset* sidMakeJp2(const std::string& path, int w, int h, int bands, int type,
                        const double* gt) {
    GDALAllRegister();
    const GDALDataType t = static_cast<GDALDataType>(type);
    GDALDataset* mem =
        GetGDALDriverManager()->GetDriverByName("MEM")->Create("", w, h, bands, t, nullptr);
    std::vector<double> values(std::size_t(w) * h);
    for (int b = 1; b <= bands; ++b) {
        // In a byte image 8 cells wide, cell 9 of band 1 gets (9 * 3 + 1 * 5 + 40) % 256 = 72. The
        // band number changes both step and offset, so that swapped bands show up.
        for (int i = 0; i < w * h; ++i)
            values[i] = double((i * (b + 2) + (i / w) * 5 + b * 40) % (t == GDT_Byte ? 256 : 3000));
        if (mem->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, w, h, values.data(), w, h, GDT_Float64,
                                            0, 0, nullptr) != CE_None)
            return mem;
    }
    if (gt)
        mem->SetGeoTransform(const_cast<double*>(gt));
    const char* options[] = {"REVERSIBLE=YES", "QUALITY=100", nullptr};
    GDALDataset* jp2 =
        GetGDALDriverManager()
            ->GetDriverByName("JP2OpenJPEG")
            ->CreateCopy(path.c_str(), mem, FALSE, const_cast<char**>(options), nullptr, nullptr);
    // Closing the copy finishes the file on disk before a test opens it.
    if (jp2)
        GDALClose(jp2);
    return mem;
}

std::vector<unsigned char> sidGdalRead(const std::string& path, int band, int x, int y, int w,
                                       int h, int bw, int bh, int type) {
    GDALAllRegister();
    GDALDataset* ds = GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
    if (!ds)
        return {};
    const GDALDataType t = static_cast<GDALDataType>(type);
    std::vector<unsigned char> out(std::size_t(bw) * bh * GDALGetDataTypeSizeBytes(t));
    if (ds->GetRasterBand(band)->RasterIO(GF_Read, x, y, w, h, out.data(), bw, bh, t, 0, 0,
                                          nullptr) != CE_None)
        out.clear();
    GDALClose(ds);
    return out;
}

SidMessages::SidMessages() : m_pPrevious(g_pOruErrorHandler) {
    g_pOruErrorHandler = this;
}

SidMessages::~SidMessages() {
    // Nested recorders have to end in reverse order, or a pointer to a destroyed one would be put
    // back.
    g_pOruErrorHandler = m_pPrevious;
}

void SidMessages::printMsg(int, const char*, const char* key, Formattable* first, Formattable*,
                           Formattable*) {
    std::string entry = key ? key : "";
    // Only a string argument is added to the entry; with any other kind the bare key is kept.
    if (first && first->getType() == Formattable::kString) {
        icu::UnicodeString s;
        first->getString(s);
        entry += "(" + S(s) + ")";
    }
    keys.push_back(entry);
}
