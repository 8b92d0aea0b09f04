#pragma once

#include <cstddef>
#include <cstdint>

#include <gdal.h>

#include "IOruRasterColorMap.h"
#include "OruGDALRasterRenderer.h"
#include "OruRasterColorTable.h"

class COruUString;
class GDALRasterBand;

// The most entries a colour-map file gives; further lines are ignored with
// "kellgdal_W_COLORMAPTRUNCATED".
constexpr int32_t KELLGDAL_MAX_COLORMAP_ENTRIES = 1 << 20;

// One band looked up in a colour table read from a colour-map file (".clr")
// beside the image; its colour-map face is the dataset's colour map, which
// the image service may read and edit. Both faces share one count.
//
// A colour-map file holds one entry a line: value, red, green, blue and an
// optional label, separated by white space. Lines without a token or whose
// first token begins with "!" or "#" are comments; lines with fewer than four
// whole numbers, a negative value or a number outside 32 bits are skipped.
// Colours keep the low eight bits of their numbers; the label is the rest of
// the line without its surrounding white space (the value in decimal when
// there is none). Lines longer than 511 characters are read up to there.
class GDALOldRasterRenderer : public TOruRefCounted<OruGDALOldRasterRenderer>,
                              public IOruRasterColorMap,
                              public COruAllocated {
  public:
    GDALOldRasterRenderer() = default;
    ~GDALOldRasterRenderer() override = default;
    GDALOldRasterRenderer(const GDALOldRasterRenderer&) = delete;
    GDALOldRasterRenderer& operator=(const GDALOldRasterRenderer&) = delete;

    // One count for both faces.
    void addRef() override { TOruRefCounted::addRef(); }
    void release() override { TOruRefCounted::release(); }
    // 4 and 24: the renderer face with a reference added.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    int isValid() override { return m_nBand > 0 ? 1 : 0; }
    int getBand() override { return m_nBand; }
    void getColor(double value, unsigned char& red, unsigned char& green, unsigned char& blue,
                  unsigned char& alpha) override {
        m_table.getColor(value, red, green, blue, alpha);
    }
    IOruRasterColorMap* getOldColorMap() override {
        addRef();
        return this;
    }
    double getMinIndex() { return m_table.getMinIndex(); }
    double getMaxIndex() { return m_table.getMaxIndex(); }

    // Reads the colour-map file at `path` for `band`: false when it cannot
    // be opened. Afterwards the entries are those of the file in value order
    // and the other colour is the colour of the lowest value.
    bool initFromStandardColormap(const COruUString& path, int band);
    // The same over the bytes of a file already in memory.
    bool initFromStandardColormapText(const char* data, std::size_t size, int band);
    // Reads nothing.
    bool initFromGDAL(GDALRasterBand*, int) { return false; }
    // A new renderer of the same band with a copy of the entries and the
    // other colour (edits of either leave the other unchanged); null when
    // memory ran out.
    GDALOldRasterRenderer* copy() const;

    // The colour-map face; edits clear only the sorted state.
    long getLookupCount() override { return m_table.getCount(); }
    int getLookup(long index, double& low, double& high, unsigned char& red, unsigned char& green,
                  unsigned char& blue, unsigned char& alpha, int& kind,
                  COruUString& label) override;
    void getOther(unsigned char& red, unsigned char& green, unsigned char& blue,
                  unsigned char& alpha, COruUString& label) override {
        m_table.getOther(red, green, blue, alpha, label);
    }
    int canChange() override { return 1; }
    void clear() override { m_table.clear(); }
    int addExact(double value, unsigned char red, unsigned char green, unsigned char blue,
                 unsigned char alpha, COruUString& label) override;
    int addRange(double low, double high, unsigned char red, unsigned char green,
                 unsigned char blue, unsigned char alpha, int kind, COruUString& label) override;
    int setOther(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha,
                 COruUString& label) override {
        m_table.setOther(red, green, blue, alpha, &label);
        return 1;
    }

    // Where the lines of a colour-map file come from.
    class LineSource;

  private:
    void beginReading(int band);
    bool readLines(LineSource& lines);

    int32_t m_nBand = 0;
    OruRasterColorTable m_table;
};

// The colour-map file of an image: the image path with ".clr" appended when
// that file exists, else with ".CLR" appended; true when the file named in
// `mapPath` exists.
bool checkAndReturnStandardColormapName(const COruUString& imagePath, COruUString& mapPath);
