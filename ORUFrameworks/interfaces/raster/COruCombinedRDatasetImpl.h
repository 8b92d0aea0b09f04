#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "COruEnvelopeImpl.h"
#include "COruUString.h"
#include "IOruEnvelope.h"
#include "IOruGeometry.h"
#include "IOruRaster.h"
#include "IOruRasterDataBlock.h"
#include "IOruRasterDataset.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterQuery.h"
#include "IOruSpatialFilter.h"
#include "IOruSpatialFilterEnum.h"
#include "IOruWorkspace.h"
#include "OruObjectImpl.h"
#include "kellfilertns.h"

// The images of an image catalogue or image directory read as one raster
// dataset (interface ids 4, 100 and 102).
//
// `setWorkspace` finds the images: every raster file of the workspace's
// directory (given first with `setDirectory`) that the workspace opens, in
// name order; only plain files directly in the directory are tried (no
// sub-directories, no links, no overview or side-car files). The envelope is
// the one rectangle around all of them. A search asks every image that meets
// the query's area for its part at the query's resolution, and the result
// hands out the blocks of all of them, one image after the other; each block
// keeps its own image's georeference, so the blocks are drawn together.
class COruCombinedRDatasetImpl
    : public TOruObject<IOruRasterDataset, ORU_IID_DATASET, ORU_IID_RASTERDATASET,
                        ORU_IID_COMBINEDRASTERDATASET>,
      public COruAllocated {
  public:
    COruCombinedRDatasetImpl() = default;
    ~COruCombinedRDatasetImpl() override { dropImages(); }
    COruCombinedRDatasetImpl(const COruCombinedRDatasetImpl&) = delete;
    COruCombinedRDatasetImpl& operator=(const COruCombinedRDatasetImpl&) = delete;

    // The directory of the workspace's images (before setWorkspace).
    void setDirectory(const COruUString& directory) { m_directory = directory; }

    // Finds the images of `workspace`; returns their number.
    int setWorkspace(IOruWorkspace* workspace) {
        dropImages();
        if (!workspace || m_directory.isEmpty())
            return 0;
        std::vector<COruUString> names;
        listDirectory(names);
        for (const COruUString& name : names) {
            if (workspace->connect(m_directory, name) == 0)
                continue;
            TOruRef<IOruDataset> found(workspace->getDataset(name));
            TOruRef<IOruRasterDataset> raster =
                oruQuery<IOruRasterDataset>(found.get(), ORU_IID_RASTERDATASET);
            TOruRef<IOruEnvelope> extent(raster ? raster->getExtent() : nullptr);
            if (!extent || !(extent->getWidth() > 0) || !(extent->getHeight() > 0))
                continue;
            Image image;
            image.dataset = raster.take();
            image.minX = extent->getMinX();
            image.minY = extent->getMinY();
            image.maxX = image.minX + extent->getWidth();
            image.maxY = image.minY + extent->getHeight();
            m_images.push_back(image);
        }
        return int(m_images.size());
    }

    int getImageCount() const { return int(m_images.size()); }

    // The rectangle around every image (reference added), or null when
    // there is none.
    IOruEnvelope* getEnvelope() {
        if (m_images.empty())
            return nullptr;
        double minX = m_images[0].minX, minY = m_images[0].minY;
        double maxX = m_images[0].maxX, maxY = m_images[0].maxY;
        for (const Image& image : m_images) {
            minX = std::min(minX, image.minX);
            minY = std::min(minY, image.minY);
            maxX = std::max(maxX, image.maxX);
            maxY = std::max(maxY, image.maxY);
        }
        return new COruEnvelopeImpl(minX, minY, maxX, maxY);
    }

    // IOruDataset
    void addDataListener(IOruDataListener*) override {}
    void removeDataListener(IOruDataListener*) override {}
    const COruUString& getName() const override { return m_directory; }

    // IOruRasterDataset
    IOruObject* getRasterBands() override { return nullptr; }
    // The system of the first image.
    IOruCoordSys* getCoordSys() override {
        return m_images.empty() ? nullptr : m_images[0].dataset->getCoordSys();
    }
    IOruPolygon* getFootPrint() override { return nullptr; }
    IOruEnvelope* getExtent() override { return getEnvelope(); }
    int isGeoReferenced() override {
        for (const Image& image : m_images)
            if (image.dataset->isGeoReferenced())
                return 1;
        return 0;
    }
    int getWidth() override { return 0; }
    int getHeight() override { return 0; }
    // The georeference of the first image.
    void getGeoReference(double& a, double& b, double& c, double& d, double& e,
                         double& f) override {
        a = 1;
        b = c = d = f = 0;
        e = -1;
        if (!m_images.empty())
            m_images[0].dataset->getGeoReference(a, b, c, d, e, f);
    }
    // The images keep their own colours.
    IOruRasterColorMap* getColorMap() override { return nullptr; }

    IOruRaster* search(IOruRasterQuery* query, int& status) override {
        status = 0;
        if (!query) {
            status = -1;
            return nullptr;
        }
        long outW = 0, outH = 0;
        query->getSize(outW, outH);
        if (outW < 1 || outH < 1 || m_images.empty())
            return nullptr;
        double minX = -HUGE_VAL, minY = -HUGE_VAL, maxX = HUGE_VAL, maxY = HUGE_VAL;
        bool point = false;
        if (query->getUseSpatialFilters() == 1 && !searchArea(query, minX, minY, maxX, maxY, point))
            return nullptr;
        if (point) {
            // The values under a point come from the first image holding it.
            for (const Image& image : m_images)
                if (minX >= image.minX && minX <= image.maxX && minY >= image.minY &&
                    minY <= image.maxY)
                    return image.dataset->search(query, status);
            return nullptr;
        }
        TOruRef<IOruEnvelope> all(getEnvelope());
        const double allMinX = all->getMinX(), allMinY = all->getMinY();
        const double allMaxX = allMinX + all->getWidth(), allMaxY = allMinY + all->getHeight();
        // The output size counts pixels of the part of the area the images
        // cover, as far as the caller knows it: one pixel of the map is
        // that part's size over the output size.
        const double pixelW = (std::min(maxX, allMaxX) - std::max(minX, allMinX)) / double(outW);
        const double pixelH = (std::min(maxY, allMaxY) - std::max(minY, allMinY)) / double(outH);
        if (!(pixelW > 0) || !(pixelH > 0))
            return nullptr;
        TOruRef<Raster> result(new Raster());
        if (!result)
            return nullptr;
        for (const Image& image : m_images) {
            if (!(image.minX < maxX && image.maxX > minX && image.minY < maxY && image.maxY > minY))
                continue;
            double a, b, c, d, e, f;
            image.dataset->getGeoReference(a, b, c, d, e, f);
            const double x0 = std::max(minX, image.minX), x1 = std::min(maxX, image.maxX);
            const double y0 = std::max(minY, image.minY), y1 = std::min(maxY, image.maxY);
            double partW = x1 - x0, partH = y1 - y0;
            if (b == 0 && d == 0 && a != 0 && e != 0) {
                // The image reads whole cells around the part.
                const double cellW = std::fabs(a), cellH = std::fabs(e);
                partW = (std::ceil((x1 - image.minX) / cellW - 1e-9) -
                         std::floor((x0 - image.minX) / cellW + 1e-9)) *
                        cellW;
                partH = (std::ceil((image.maxY - y0) / cellH - 1e-9) -
                         std::floor((image.maxY - y1) / cellH + 1e-9)) *
                        cellH;
            }
            const double w = std::max(1.0, std::round(partW / pixelW));
            const double h = std::max(1.0, std::round(partH / pixelH));
            if (!(w < 2147483647.0) || !(h < 2147483647.0))
                continue;
            query->setSize(long(w), long(h));
            int imageStatus = 0;
            TOruRef<IOruRaster> part(image.dataset->search(query, imageStatus));
            if (imageStatus != 0) {
                query->setSize(outW, outH);
                status = imageStatus;
                return nullptr;
            }
            if (part)
                result->add(part.get());
        }
        query->setSize(outW, outH);
        if (result->empty())
            return nullptr;
        return result.take();
    }

  private:
    struct Image {
        IOruRasterDataset* dataset = nullptr; // reference held
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };

    // The rasters of the images searched, read one after the other.
    class Raster : public TOruObject<IOruRaster, ORU_IID_RASTER>, public COruAllocated {
      public:
        Raster() = default;
        ~Raster() override {
            for (IOruRaster* part : m_parts)
                oruRelease(part);
        }
        Raster(const Raster&) = delete;
        Raster& operator=(const Raster&) = delete;
        void add(IOruRaster* part) { m_parts.push_back(oruWithRef(part)); }
        bool empty() const { return m_parts.empty(); }
        // The band values of the first image (those of one image each are
        // not offered together).
        IOruRasterInputStreamCollection* getStreams() override {
            return m_parts.empty() ? nullptr : m_parts[0]->getStreams();
        }
        IOruRasterInputStream* getRGBStream() override {
            Stream* stream = new Stream();
            if (!stream)
                return nullptr;
            for (IOruRaster* part : m_parts) {
                TOruRef<IOruRasterInputStream> one(part->getRGBStream());
                if (one)
                    stream->add(one.get());
            }
            return stream;
        }

      private:
        std::vector<IOruRaster*> m_parts; // references held
    };

    class Stream : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM>,
                   public COruAllocated {
      public:
        Stream() = default;
        ~Stream() override {
            for (IOruRasterInputStream* part : m_parts)
                oruRelease(part);
        }
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;
        void add(IOruRasterInputStream* part) { m_parts.push_back(oruWithRef(part)); }
        int hasMore() override {
            while (m_current < m_parts.size() && !m_parts[m_current]->hasMore())
                ++m_current;
            return m_current < m_parts.size() ? 1 : 0;
        }
        IOruRasterDataBlock* getData() override {
            if (!hasMore())
                return nullptr;
            return m_parts[m_current]->getData();
        }
        long getFetchModes() override { return 1; }
        long setFetchMode(long) override { return 0; }
        void reset() override {
            for (IOruRasterInputStream* part : m_parts)
                part->reset();
            m_current = 0;
        }

      private:
        std::vector<IOruRasterInputStream*> m_parts; // references held
        size_t m_current = 0;
    };

    void dropImages() {
        for (Image& image : m_images)
            oruRelease(image.dataset);
        m_images.clear();
    }

    // The names of the plain files directly in the directory, in order.
    void listDirectory(std::vector<COruUString>& names) const {
        char native[ORU_FS_PATH_MAX];
        if (veloru_getFileSystemPath(m_directory, native) != 0)
            return;
        std::error_code error;
        std::filesystem::directory_iterator it(native, error), end;
        std::vector<std::string> found;
        for (; !error && it != end; it.increment(error)) {
            std::error_code kind;
            if (it->is_symlink(kind) || !it->is_regular_file(kind))
                continue;
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.' || combinedIsSideFile(name))
                continue;
            found.push_back(name);
        }
        std::sort(found.begin(), found.end());
        for (const std::string& name : found) {
            COruUString text;
            veloru_setFileSystemPath(text, name.c_str());
            if (!text.isEmpty())
                names.push_back(text);
        }
    }

    static bool combinedIsSideFile(const std::string& name) {
        static const char* const endings[] = {".ovr", ".aux.xml", ".msk", ".tfw", ".tifw",
                                              ".wld", ".prj",     ".jgw", ".j2w"};
        for (const char* ending : endings) {
            const size_t n = std::char_traits<char>::length(ending);
            if (name.size() > n) {
                std::string tail = name.substr(name.size() - n);
                std::transform(tail.begin(), tail.end(), tail.begin(),
                               [](unsigned char ch) { return char(std::tolower(ch)); });
                if (tail == ending)
                    return true;
            }
        }
        return false;
    }

    // The rectangle of the query's area filters (intersected), or false when
    // it is empty.
    static bool searchArea(IOruRasterQuery* query, double& minX, double& minY, double& maxX,
                           double& maxY, bool& point) {
        TOruRef<IOruSpatialFilterEnum> filters(query->getSpatialFilters());
        if (!filters)
            return true;
        filters->reset();
        for (;;) {
            TOruRef<IOruSpatialFilter> filter(filters->next());
            if (!filter)
                break;
            if (filter->getRelation() != 1)
                continue;
            TOruRef<IOruGeometry> geometry(filter->getGeometry());
            TOruRef<IOruEnvelope> env(geometry ? geometry->getEnvelope() : nullptr);
            if (!env)
                return false;
            if (geometry->getType() == 1) {
                // A point: its position is the area.
                point = true;
                minX = maxX = env->getMinX();
                minY = maxY = env->getMinY();
                return true;
            }
            minX = std::max(minX, env->getMinX());
            minY = std::max(minY, env->getMinY());
            maxX = std::min(maxX, env->getMinX() + env->getWidth());
            maxY = std::min(maxY, env->getMinY() + env->getHeight());
        }
        return maxX > minX && maxY > minY;
    }

    COruUString m_directory;
    std::vector<Image> m_images;
};
