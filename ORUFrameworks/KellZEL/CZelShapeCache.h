#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "zeltypes.h"

struct _ZE_ShapeRecord;

// What a fetched shape's finished form depends on besides the shape itself:
// the kinds of shape the search takes, its filters (relation and geometry
// of each, in the layer's system) and whether it clips to them, the
// generalization's accuracy, the densify step and the projection (the
// data's and the output's systems), and the coordinate reference the
// fetched shapes' stored points are read by.
struct CZelShapeKey {
    std::vector<double> settings;
    std::string dataCs, outCs; // both empty without a projection

    bool operator==(const CZelShapeKey& o) const;
};

// The finished shapes of one engine table's features (tested against the
// filters, clipped, projected and generalized as the searches ask), kept
// from search to search for as long as the searches ask alike: an image
// service draws the same layers at the same scale again and again. Unlike
// a file, the table may change between two searches, so a feature's kept
// shape is used only while the shape fetched for it is point for point the
// one it was made from (its entity, its number of points and its stored
// points are compared); any change makes it anew. A search that asks
// otherwise starts the shapes afresh. The shapes handed out are shared:
// their users only read them.
//
// Thread rules: one table object, and so its cache, is used by one thread
// at a time (each worker of the host owns its service objects); the
// reference counts of the shapes are plain integers.
class CZelShapeCache {
  public:
    CZelShapeCache() = default;
    ~CZelShapeCache();
    CZelShapeCache(const CZelShapeCache&) = delete;
    CZelShapeCache& operator=(const CZelShapeCache&) = delete;

    // Begins a search under `key`: the shapes kept under another key are
    // dropped. The search's ticket, which find and keep take (a search
    // begun since makes the older tickets void).
    uint64_t begin(const CZelShapeKey& key);
    // What became of the feature's shape when it was last fetched as
    // `shape` holds it now: 0 not known, 1 it stays (its finished
    // geometry, which may be null, a reference for the caller in
    // `finished`), 2 it was passed over.
    int find(uint64_t ticket, const _ZE_ShapeRecord& shape, IOruFeatureGeometry*& finished) const;
    // Keeps the outcome for the feature of `shape` (`stays`, with its
    // finished geometry or null); nothing once the points kept here, or by
    // every cache of the process together, reach their limits.
    void keep(uint64_t ticket, const _ZE_ShapeRecord& shape, bool stays,
              IOruFeatureGeometry* finished);
    // Drops every shape.
    void clear();

    size_t keptPoints() const { return m_points; }

    // At most this many points are kept for one table, and this many by
    // every cache of the process together.
    static constexpr size_t kMaxPoints = size_t(1) << 20;
    static constexpr size_t kMaxProcessPoints = size_t(8) << 20;

  private:
    // A kept feature: its stored points are `count` x, y pairs of m_arena
    // from `first`.
    struct Entry {
        ULONG fid = 0;
        size_t first = 0;
        LONG count = 0;
        SHORT entity = 0;
        bool stays = false;
        bool live = false; // false: its feature is found no more
        TOruRef<IOruFeatureGeometry> finished;
    };
    // The entry of a feature id, or null.
    const Entry* entryOf(ULONG fid) const;
    // The slot of a feature id in m_slots: its entry's, or the empty one
    // where it goes.
    size_t slotOf(ULONG fid) const;
    // Doubles the slots once they are half full.
    void grow();
    // Moves the points of the live entries to the front of the arena once
    // the points of replaced entries outnumber them.
    void compact();

    CZelShapeKey m_key;
    uint64_t m_ticket = 0; // 0: no search begun
    // The features looked up in one small open-addressed table (an entry's
    // index + 1; 0 is empty) and kept in the order they came, their points
    // one after the other: a map drawn again reads them in that order.
    std::vector<uint32_t> m_slots;
    std::vector<Entry> m_entries;
    std::vector<ZE_INT64> m_arena;
    size_t m_points = 0;  // the live entries' points
    size_t m_dropped = 0; // points of the arena no entry uses any more
};
