#pragma once

#include "COruPt.h"
#include "IOruRingCollection.h"
#include "OruObjectImpl.h"
#include "TOruRefArray.h"

class COruRingImpl;

// The rings of a polygon: each entry holds one reference (may be null).
class COruRingCollectionImpl : public TOruObject<IOruRingCollection, ORU_IID_RINGCOLLECTION>,
                               public COruAllocated {
  public:
    // n new empty rings.
    explicit COruRingCollectionImpl(unsigned long n = 0);
    // Ring i copies the points from ringOffsets[i] to the next offset (the
    // last up to pointCount), closed and marked by orientation. Offsets that
    // do not fit the points make an empty collection.
    COruRingCollectionImpl(const COruPt* points, long pointCount, long ringCount,
                           const long* ringOffsets);
    COruRingCollectionImpl(const COruPt* points, long pointCount, long ringCount,
                           const unsigned long* ringOffsets);
    // Shares each ring, adding a reference (null entries kept).
    COruRingCollectionImpl(COruRingImpl** rings, long count);
    // Shares the rings, adding a reference to each.
    COruRingCollectionImpl(const COruRingCollectionImpl& other);
    COruRingCollectionImpl& operator=(const COruRingCollectionImpl&) = delete;
    ~COruRingCollectionImpl() override;

    IOruCurve* getObject(long i) override;
    long getCount() override { return m_items.count(); }
    int setRing(long i, COruRingImpl* ring) override;
    int setRingPoints(long i, COruPt* points, long n) override;
    IOruRing* getRing(long i) override;
    int set(long i, IOruRing* ring) override;
    // A new collection of clones of the rings.
    IOruObject* clone() const override;

    // Appends a copy of each ring of the other; 1, or 0 when nothing was
    // appended.
    int appendCopies(IOruRingCollection* other);
    void setExteriorRingOfAll(COruRingImpl* exterior);
    COruRingImpl* at(long i) const { return m_items.at(i); }
    long count() const { return m_items.count(); }
    // Removes the rings for which drop(i, entry) is true (entry may be null),
    // releasing them; the others keep their order. Returns the number removed.
    template <class Drop> long removeIf(Drop drop) { return m_items.removeIf(drop); }
    // Replaces ring i by the n rings given (each shared, a reference added);
    // 0, nothing changed, when i is out of range or memory is short.
    int replaceRing(long i, COruRingImpl* const* rings, long n) {
        return m_items.splice(i, rings, n) ? 1 : 0;
    }

  private:
    template <class Off>
    void buildFromOffsets(const COruPt* points, long pointCount, long ringCount,
                          const Off* offsets);

    TOruRefArray<COruRingImpl> m_items;
};
