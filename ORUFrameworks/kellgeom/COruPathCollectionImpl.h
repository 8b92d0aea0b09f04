#pragma once

#include "COruPt.h"
#include "IOruPathCollection.h"
#include "OruObjectImpl.h"
#include "TOruRefArray.h"

class COruPathImpl;

// The paths of a polyline: each entry holds one reference (may be null).
class COruPathCollectionImpl : public TOruObject<IOruPathCollection, ORU_IID_PATHCOLLECTION>,
                               public COruAllocated {
  public:
    // n new empty paths.
    explicit COruPathCollectionImpl(unsigned long n = 0);
    // Path i copies the points from partOffsets[i] up to the next offset (the
    // last up to pointCount). Offsets that are not increasing within
    // 0..pointCount make an empty collection.
    COruPathCollectionImpl(const COruPt* points, long pointCount, long partCount,
                           const long* partOffsets);
    COruPathCollectionImpl(const COruPt* points, long pointCount, long partCount,
                           const unsigned long* partOffsets);
    // Shares the same path objects, each with a reference added.
    COruPathCollectionImpl(const COruPathCollectionImpl& other);
    COruPathCollectionImpl& operator=(const COruPathCollectionImpl&) = delete;
    ~COruPathCollectionImpl() override;

    IOruCurve* getObject(long i) override;
    long getCount() override { return m_items.count(); }
    int setPath(long i, COruPathImpl* path) override;
    IOruPath* getPath(long i) override;
    int set(long i, IOruPath* path) override;
    // A new collection whose paths are clones, so that changing one in
    // place never changes this collection's paths.
    IOruObject* clone() const override;
    COruPathCollectionImpl* deepCopy() const;
    // Appends a new path copying the points of each entry of the other.
    // 1, or 0 when nothing was appended.
    int appendCopies(IOruPathCollection* other);
    // The entry itself, no reference added (null out of range).
    COruPathImpl* at(long i) const { return m_items.at(i); }
    long count() const { return m_items.count(); }
    // Removes the paths for which drop(i, entry) is true (entry may be null),
    // releasing them; the others keep their order. Returns the number removed.
    template <class Drop> long removeIf(Drop drop) { return m_items.removeIf(drop); }
    // Replaces path i by the n paths given (each shared, a reference added);
    // 0, nothing changed, when i is out of range or memory is short.
    int replacePath(long i, COruPathImpl* const* paths, long n) {
        return m_items.splice(i, paths, n) ? 1 : 0;
    }

  private:
    template <class Off>
    void buildFromParts(const COruPt* points, long pointCount, long partCount, const Off* offsets);

    TOruRefArray<COruPathImpl> m_items;
};
