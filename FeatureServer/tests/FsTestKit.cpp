/*
 * Gives tests an output that keeps written bytes in memory, builders that turn plain vectors into
 * geometries and features, and a feature class whose search walks a held list. Both text writes
 * end in the raw write, which decides whether a write fails. The geometry builders return a bare
 * pointer whose reference makeFeature takes over. A cursor keeps its feature class alive and reads
 * the list and failure settings from it at each call, so changing them affects a walk already
 * begun.
 */
#include "FsTestKit.h"

#include <cstring>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "COruRowImpl.h"
#include "COruString.h"
#include "COruVariant.h"

namespace fstest {

int MemoryOutput::write(const COruString& text) {
    const char* p = text;
    return write(p, p ? std::strlen(p) : 0);
}

int MemoryOutput::write(const char* text) {
    return write(text, text ? std::strlen(text) : 0);
}

int MemoryOutput::write(const void* data, unsigned long length) {
    // With failFrom at 2, two writes are recorded and the third returns 0. A failed write is not
    // recorded, so the count stays put and later ones fail too. A negative failFrom turns this
    // off.
    if (failFrom >= 0 && static_cast<int>(writeSizes.size()) >= failFrom)
        return 0;
    writeSizes.push_back(length);
    if (data && length)
        bytes.append(static_cast<const char*>(data), length);
    // A write after finish is still recorded, but it reports failure.
    return finishes == 0 ? 1 : 0;
}

int MemoryOutput::finish() {
    // Counted before the failure check, so a failing finish shows up as well.
    ++finishes;
    if (failFrom >= 0 && static_cast<int>(writeSizes.size()) >= failFrom)
        return 0;
    return 1;
}

TOruRef<IOruFeature> makeFeature(const std::vector<FieldSpec>& fields,
                                 const std::vector<COruVariant*>& values,
                                 IOruFeatureGeometry* geometry) {
    // Takes over the caller's references to the geometry and, below, to the values; they are
    // released on return.
    TOruRef<IOruFeatureGeometry> shape(geometry);
    std::vector<TOruRef<COruVariant>> heldValues;
    for (COruVariant* v : values)
        heldValues.emplace_back(v);
    std::vector<TOruRef<IOruObject>> heldFields;
    std::vector<IOruObject*> made;
    for (const FieldSpec& f : fields) {
        COruUString name;
        name.setUTF8String(f.name.c_str());
        heldFields.emplace_back(new COruFieldImpl(name, static_cast<long>(f.width),
                                                  static_cast<short>(f.precision), f.type));
        made.push_back(heldFields.back().get());
    }
    TOruRef<COruFieldCollectionImpl> collection(
        new COruFieldCollectionImpl(made.data(), static_cast<unsigned long>(made.size())));
    TOruRef<COruVariantCollection> row(new COruVariantCollection(static_cast<long>(values.size())));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A null entry leaves its place in the row unset, so later values keep their positions.
        if (values[i])
            row->set(static_cast<long>(i), values[i]);
    }
    TOruRef<COruRowImpl> r(new COruRowImpl(*collection.get(), *row.get()));
    return TOruRef<IOruFeature>(new COruFeatureImpl(r.get(), shape.get()));
}

IOruFeatureGeometry* makeMultiPoint(const std::vector<COruPt>& points) {
    std::vector<COruPt> copy(points);
    return new COruMultiPointImpl(copy.data(), static_cast<unsigned long>(copy.size()), 0);
}

namespace {

// Parts of 4 and 3 points give 7 points and the offsets 0 and 4. An empty part shares its offset
// with the next one.
void fsKitFlatten(const std::vector<std::vector<COruPt>>& parts, std::vector<COruPt>& points,
                  std::vector<unsigned long>& offsets) {
    for (const auto& p : parts) {
        offsets.push_back(static_cast<unsigned long>(points.size()));
        points.insert(points.end(), p.begin(), p.end());
    }
}

} // namespace

IOruFeatureGeometry* makePolyline(const std::vector<std::vector<COruPt>>& paths) {
    std::vector<COruPt> points;
    std::vector<unsigned long> offsets;
    fsKitFlatten(paths, points, offsets);
    return new COruPolylineImpl(points.data(), static_cast<unsigned long>(points.size()),
                                static_cast<unsigned long>(offsets.size()), offsets.data(), 0.0);
}

IOruFeatureGeometry* makePolygon(const std::vector<std::vector<COruPt>>& rings) {
    std::vector<COruPt> points;
    std::vector<unsigned long> offsets;
    fsKitFlatten(rings, points, offsets);
    return new COruPolygonImpl(points.data(), static_cast<unsigned long>(points.size()),
                               static_cast<unsigned long>(offsets.size()), offsets.data(), 0,
                               nullptr, 0.0);
}

// ---- the list's cursor -----------------------------------------------------------

namespace {

class FsKitCursor : public TOruObject<IOruCursor, ORU_IID_CURSOR>, public COruAllocated {
  public:
    FsKitCursor(ListFeatureClass* owner) : m_owner(oruWithRef(owner)) {}
    // Returns a new reference for the caller to release, or null at the end and after a failure
    // alike; isValid tells the two apart.
    IOruRow* next() override {
        if (!hasMore())
            return nullptr;
        return oruWithRef(m_owner->m_features[m_at++].get());
    }
    int hasMore() override {
        if (!isValid())
            return 0;
        return m_at < m_owner->m_features.size() ? 1 : 0;
    }
    void reset() override { m_at = 0; }
    void getCodePage(COruUString& codePage) override { codePage.remove(); }
    int isValid() override {
        if (m_owner->failSearch)
            return 0;
        // With failAfter at 2 the cursor hands out two rows and then turns invalid, even if the
        // list holds more. At 0 it fails before the first row.
        if (m_owner->failAfter >= 0 && m_at >= static_cast<std::size_t>(m_owner->failAfter))
            return 0;
        return 1;
    }
    void getError(COruUString& text) override { text.setUTF8String(m_owner->errorText.c_str()); }

  private:
    TOruRef<ListFeatureClass> m_owner;
    std::size_t m_at = 0;
};

} // namespace

void ListFeatureClass::add(IOruFeature* feature) {
    m_features.emplace_back(oruWithRef(feature));
}

// The query is ignored, so a cursor walks the whole list. The call is counted even when no cursor
// is returned.
IOruCursor* ListFeatureClass::search(IOruQuery*) {
    ++searches;
    if (noCursor)
        return nullptr;
    return new FsKitCursor(this);
}

} // namespace fstest
