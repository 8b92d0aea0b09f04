#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"

// What a record's finished shape depends on besides the record: the files
// it is read from (device, inode, length and change time of the .shp and the
// .shx), the clip area's rings, the densify step, the projection (the data's
// and the output's systems) and the generalization's accuracy.
struct CShpShapeKey {
    uint64_t files[10] = {};
    std::vector<double> clip; // per ring its point count, then x, y of each point
    double densify = 0;
    double accuracy = 0;
    std::string dataCs, outCs; // both empty without a projection

    bool operator==(const CShpShapeKey& o) const;
};

// The finished shapes of one feature class's records (clipped, densified,
// projected and generalized as the searches ask), kept from search to
// search for as long as the searches ask alike: a map server draws the same
// layers at the same scale again and again, and reading, projecting and
// generalizing each record anew is most of what a layer's search costs. A
// search that asks otherwise (another extent, scale or system, or files that
// changed) starts the shapes afresh. The shapes handed out are shared: their
// users only read them.
//
// Thread rules: one feature class, and so its cache, is used by one thread at
// a time (each worker of the host owns its service objects); the reference
// counts of the shapes are plain integers.
class CShpShapeCache {
  public:
    CShpShapeCache() = default;
    ~CShpShapeCache();
    CShpShapeCache(const CShpShapeCache&) = delete;
    CShpShapeCache& operator=(const CShpShapeCache&) = delete;

    // Begins a search under `key`: the shapes kept under another key are
    // dropped. The search's ticket, which find and keep take (a search
    // begun since under another key makes the older tickets void).
    uint64_t begin(const CShpShapeKey& key);
    // The kept shape of the record (a reference for the caller), or null.
    IOruFeatureGeometry* find(uint64_t ticket, long record) const;
    // Keeps the record's finished shape, `points` the record's points as
    // read; nothing once the points kept here, or by every cache of the
    // process together, reach their limits.
    void keep(uint64_t ticket, long record, IOruFeatureGeometry* shape, size_t points);
    // Drops every shape (and every verdict).
    void clear();

    // The filters' verdicts on records, kept beside the shapes for one set
    // of filters at a time: a search under `ticket` names its filters by
    // `filters` (their relations and geometries, in the data's system), or
    // null when it cannot, and then neither reads nor keeps verdicts. Other
    // filters than those of the verdicts kept start them afresh.
    void beginVerdicts(uint64_t ticket, const std::vector<double>* filters);
    // What the filters decided for the record: 0 not known, 1 it passes,
    // 2 it fails.
    int verdict(uint64_t ticket, long record) const;
    void keepVerdict(uint64_t ticket, long record, bool passes);
    // Verdicts are kept for records below this number.
    static constexpr long kMaxVerdictRecords = long(1) << 24;

    size_t keptPoints() const { return m_points; }

    // At most this many points read are kept for one feature class, and
    // this many by every cache of the process together.
    static constexpr size_t kMaxPoints = size_t(1) << 20;
    static constexpr size_t kMaxProcessPoints = size_t(8) << 20;

  private:
    CShpShapeKey m_key;
    uint64_t m_ticket = 0; // 0: no search begun
    // The shapes kept by record number: in the slot of their number below
    // kDenseRecords (a look-up is one index), in the map from there on.
    std::vector<TOruRef<IOruFeatureGeometry>> m_denseShapes;
    std::unordered_map<long, TOruRef<IOruFeatureGeometry>> m_shapes;
    static constexpr long kDenseRecords = long(1) << 18;
    size_t m_points = 0;
    std::vector<double> m_verdictFilters;
    uint64_t m_verdictTicket = 0;    // the search that may use the verdicts (0: none)
    std::vector<uint8_t> m_verdicts; // by record number: 0 not known, 1 passes, 2 fails
};
