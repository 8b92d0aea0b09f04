/*
 * Supports the tests with scratch files, a recording error handler, direct GDAL reads and
 * ready-made raster queries. A test usually fills a KellGdalTempDir, installs a KellGdalMessages
 * for the calls it wants to watch, and compares the source's output with what kellgdalTestRead
 * returns. The error handler is a process-wide pointer that the recorder takes over and later
 * restores, so recorders must go in the reverse order of their creation.
 */
#include "KellGdalTestKit.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>

#include <gdal_priv.h>

#include <unicode/fmtable.h>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruVariant.h"
#include "IOruFeatureGeometry.h"
#include "IOruRasterDataBlock.h"
#include "OruTestText.h"

namespace {
// nftw stops at the first non-zero result, so one entry that can't be removed ends the clean-up
// and leaves the rest in place.
int kellgdalTestRemove(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}
} // namespace

KellGdalTempDir::KellGdalTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kellgdal.XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy;
    // the finished name is read back from the same buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buffer.data();
}

KellGdalTempDir::~KellGdalTempDir() {
    // FTW_DEPTH visits a directory after its contents, when it is empty and can be removed.
    // FTW_PHYS reports symbolic links themselves, so nothing outside the directory is deleted
    // through one.
    nftw(m_path.c_str(), kellgdalTestRemove, 16, FTW_DEPTH | FTW_PHYS);
}

void KellGdalTempDir::copyFixtures(const std::vector<std::string>& names) const {
    const char* source = std::getenv("ORU_TEST_SOURCE_DIR");
    for (const std::string& name : names) {
        std::ifstream in(std::string(source ? source : ".") + "/tests/fixtures/" + name,
                         std::ios::binary);
        if (!in)
            throw std::runtime_error("missing fixture " + name);
        std::ofstream out(file(name), std::ios::binary);
        out << in.rdbuf();
    }
}

void KellGdalTempDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The previous handler is saved before this one takes its place, so recorders can be nested: the
// inner one gets the messages until it goes.
KellGdalMessages::KellGdalMessages() : m_pPrevious(g_pOruErrorHandler) {
    g_pOruErrorHandler = this;
}

KellGdalMessages::~KellGdalMessages() {
    g_pOruErrorHandler = m_pPrevious;
}

void KellGdalMessages::printMsg(int level, const COruUString& text) {
    // Both vectors grow together, as levelOf uses an index into one for the other.
    texts.push_back(S(text));
    textLevels.push_back(level);
}

void KellGdalMessages::printMsg(int, const char*, const char* key, Formattable* first, Formattable*,
                                Formattable*) {
    // Only the first argument is kept: a key "K" with the number 12 is stored as "K(12)", and
    // without an argument as "K".
    std::string entry = key ? key : "";
    if (first) {
        if (first->getType() == Formattable::kString) {
            icu::UnicodeString s;
            first->getString(s);
            entry += "(" + S(s) + ")";
        } else {
            UErrorCode status = U_ZERO_ERROR;
            entry += "(" + std::to_string(first->getInt64(status)) + ")";
        }
    }
    keys.push_back(entry);
}

// Matches the bare key or the key with its argument. The "(" in the comparison keeps "K" from
// matching a longer key such as "K2(5)".
bool KellGdalMessages::has(const std::string& key) const {
    for (const std::string& k : keys)
        if (k == key || k.compare(0, key.size() + 1, key + "(") == 0)
            return true;
    return false;
}

// Gives the level of the first message with exactly this text, or -1 when there is none.
int KellGdalMessages::levelOf(const std::string& text) const {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return textLevels[i];
    return -1;
}

GDALDataset* kellgdalTestOpen(const std::string& path) {
    GDALAllRegister();
    return GDALDataset::FromHandle(GDALOpen(path.c_str(), GA_ReadOnly));
}

std::vector<unsigned char> kellgdalTestRead(GDALDataset* dataset, int band, int x, int y, int w,
                                            int h, int bufWidth, int bufHeight, int type) {
    // The type travels as an int so that the header needs no GDAL include. Bands count from 1, the
    // zero spacings make GDAL pack the values tightly, and a failed read gives an empty vector.
    const GDALDataType t = static_cast<GDALDataType>(type);
    std::vector<unsigned char> out(std::size_t(bufWidth) * bufHeight * GDALGetDataTypeSizeBytes(t));
    if (dataset->GetRasterBand(band)->RasterIO(GF_Read, x, y, w, h, out.data(), bufWidth, bufHeight,
                                               t, 0, 0, nullptr) != CE_None)
        out.clear();
    return out;
}

TOruRef<COruRQueryImpl> kellgdalTestQuery(long width, long height, const double* area,
                                          const char* bands) {
    TOruRef<COruRQueryImpl> q(new COruRQueryImpl(U(""), U(bands), U("")));
    q->setSize(width, height);
    if (area) {
        TOruRef<COruEnvelopeImpl> env(new COruEnvelopeImpl(area[0], area[1], area[2], area[3]));
        TOruRef<IOruFeatureGeometry> polygon(env->toGeometry());
        TOruRef<COruSpatialFilterImpl> filter(new COruSpatialFilterImpl(*polygon.get(), 1));
        q->addSpatialFilter(filter.get());
    }
    return q;
}

std::vector<unsigned char> kellgdalTestBytes(IOruRasterDataBlock* block) {
    TOruRef<COruVariant> data(block->getData());
    long length = 0;
    // The bytes are copied out while `data` still holds the variant; a block without data gives an
    // empty vector.
    auto* bytes = static_cast<unsigned char*>(data ? data->getBlobValue(length) : nullptr);
    return bytes ? std::vector<unsigned char>(bytes, bytes + length) : std::vector<unsigned char>();
}
