// The spatial filter test of searches (spatial_test.h).

#include "spatial_test.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbfilter_relation.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zelalloc.h"
#include "zelcheck.h"
#include "zeldata.h"
#include "zeldb_spatial.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelshape.h"

namespace {

constexpr int kNotRelated = -1; // the mapped "not related" of the library
constexpr int kNoMemory = -999;
constexpr int32_t kMaskMethod = 6; // the comparison that fills result words

// The library's search of a spec for a method, made on first need.
// (The result words have a search of their own.)
int searchOf(DB_FeatureSpec& spec, int32_t method, SG_SEARCH* out, bool for_masks = false) {
    SG_SEARCH& s = for_masks ? spec.masks : spec.search;
    if (s == nullptr) {
        const int rc = SgSearchCreate(spec.geometry, method, &s);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    }
    *out = s;
    return 0;
}

bool overlaps(const int64_t* a, const int64_t* b) {
    return !(a[0] > b[2] || a[1] > b[3] || a[2] < b[0] || a[3] < b[1]);
}

// The library form of a candidate's uncompressed shape in the set's work
// shape (a compressed candidate's points uncompressed first, its fields
// left owed; the feature of a layer raised to high precision that was
// stored before the raise read onto the layer's grid).
int libraryShape(DB_FilterSet* set, _ZE_ShapeRecord* feature, int compressed,
                 const _ZE_LayerRecord* layer) {
    int rc = 0;
    if (compressed) {
        rc = ZES_feature_uncompress_points_of_layer(feature, layer);
        if (rc != 0)
            return rc;
    }
    if (set->work == nullptr &&
        (feature->coordref == nullptr || (set->work = db_filter_shape_take()) == nullptr)) {
        rc = SgShapeCreate(feature->coordref, &set->work);
        if (rc != 0)
            return ZES_map_shape_error_to_zel(rc);
    }
    return ZES_stored_shape_to_sg(feature, set->work);
}

// A candidate's points are in the system units of the layer it was read
// from: a feature record that still carries the reference of another layer
// (a stream's record kept from a search of that layer) takes the layer's,
// and the work shape made on the old one goes.
int onLayerReference(_ZE_ShapeRecord* feature, const _ZE_LayerRecord* layer, DB_FilterSet* set) {
    if (layer == nullptr || layer->coordref == nullptr || feature->coordref == nullptr ||
        SgCoordRefIsEqual(feature->coordref, layer->coordref))
        return 0;
    const int rc = SgCoordRefDuplicate(layer->coordref, feature->coordref);
    if (rc != 0)
        return ZES_map_shape_error_to_zel(rc);
    if (set->work != nullptr) {
        SgShapeFree(set->work);
        set->work = nullptr;
    }
    return 0;
}

constexpr int kBoxRelated = 1, kBoxApart = 0, kBoxUndecided = 2;

// The test of a compressed candidate that may hold the filter's own points
// as stored, made without uncompressing it: kBoxRelated or kBoxApart when
// its buffer's points are the filter's own bytes (what the points' tests
// below answer for those points), else kBoxUndecided (the candidate is
// uncompressed and tested). A feature stored on a raised layer's former
// grid is read onto the layer's own, so it is not tested here.
int ownPointsTest(DB_FeatureSpec& spec, SG_SEARCH search, int32_t method, int kind,
                  const _ZE_ShapeRecord* feature, const _ZE_LayerRecord* layer) {
    if (feature->comp == nullptr || feature->comp_size < 8 ||
        (layer != nullptr && feature->comp[4] == 0 &&
         (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0))
        return kBoxUndecided;
    if (spec.packed_state == 0) {
        // The count first: the points are packed only once a candidate has
        // as many.
        int32_t parts = 0, rings = 0, points = 0;
        spec.packed_state = SgShapeGetNumParts(spec.geometry, &parts, &rings) == 0 &&
                                    SgShapeGetNumPoints(spec.geometry, 0, 0, &points) == 0 &&
                                    points > 0 && rings > 0
                                ? 2
                                : -1;
        spec.packed_count = points + rings - 1;
    }
    if (spec.packed_state < 0 || feature->numofpts != spec.packed_count)
        return kBoxUndecided;
    if (spec.packed_state == 2) {
        LONG count = 0;
        spec.packed_state = ZES_built_filter_packed(spec.shape, spec.geometry, &spec.packed,
                                                    &spec.packed_length, &count) == 0 &&
                                    count == spec.packed_count
                                ? 1
                                : -1;
    }
    if (spec.packed_state != 1 ||
        !ZES_comp_points_are(feature, spec.packed, spec.packed_length, spec.packed_count))
        return kBoxUndecided;
    switch (SgsSelfSrchPoints(search, feature->coordref, method, kind, ZES_PART_SEPARATOR)) {
    case SG_SUCCESS:
        return kBoxRelated;
    case SG_FAILURE:
        return kBoxApart;
    default:
        return kBoxUndecided; // the full test decides (and reports what fails)
    }
}

// The exact test of a rectangle filter on a candidate's stored points, or,
// with `same`, of a candidate whose stored points are the filter's record
// (the candidate's points uncompressed first, once, its fields left owed):
// kBoxRelated, kBoxApart, or kBoxUndecided for the library's full
// comparison; a negative engine code on failure. (A candidate that is the
// filter itself, as a search by one of the layer's own shapes finds it,
// relates by the methods it answers without its library shape being made;
// with `unread` too, a search that hands no shape out, one whose buffer
// holds the filter's own points is not even uncompressed.)
int boxTest(DB_FeatureSpec& spec, int32_t method, _ZE_ShapeRecord* feature, int compressed,
            const _ZE_LayerRecord* layer, bool same, bool unread, bool* unpacked) {
    const int kind = feature->entity & 0xff;
    if (kind != ZE_POINT_SHAPE && kind != ZE_LINE_SHAPE && kind != ZE_SIMPLE_LINE_SHAPE &&
        kind != ZE_AREA_SHAPE)
        return kBoxUndecided;
    SG_SEARCH search = nullptr;
    int rc = searchOf(spec, method, &search);
    if (rc != 0)
        return rc;
    if (compressed && !*unpacked && same && unread && feature->coordref != nullptr) {
        // A candidate whose buffer holds the filter's own points relates as
        // those points do, without being uncompressed (its points are never
        // handed out).
        const int own = ownPointsTest(spec, search, method, kind, feature, layer);
        if (own != kBoxUndecided)
            return own;
    }
    if (compressed && !*unpacked) {
        rc = ZES_feature_uncompress_points_of_layer(feature, layer);
        if (rc != 0)
            return rc;
        *unpacked = true;
    }
    if (feature->numofpts <= 0 || feature->pts == nullptr || feature->coordref == nullptr)
        return kBoxUndecided;
    rc = SgsBoxSrchPoints(search, feature->coordref, method, kind, feature->numofpts, feature->pts,
                          ZES_PART_SEPARATOR);
    // The stored points read as the library's shape as they stand only
    // without Z values and measures.
    if (rc == SG_ENVELOPE_UNDECIDED && same && feature->z == nullptr && feature->m == nullptr)
        rc = SgsSameSrchPoints(search, feature->coordref, method, kind, feature->numofpts,
                               feature->pts, ZES_PART_SEPARATOR);
    switch (rc) {
    case SG_SUCCESS:
        return kBoxRelated;
    case SG_FAILURE:
        return kBoxApart;
    case SG_ENVELOPE_UNDECIDED:
        return kBoxUndecided;
    default:
        return ZES_map_shape_error_to_zel(rc);
    }
}

// The filter's library shape (the server's built and checked one, a copy
// of this thread's build of the same record, or built, and so checked,
// now), its type and envelope. 0 or the build's code.
int buildSpec(DB_FeatureSpec& spec, SG_SHAPE built) {
    const _ZE_ShapeRecord* shape = spec.shape;
    spec.geometry = built;
    if (spec.geometry == nullptr)
        spec.geometry = ZES_built_filter_copy(shape, nullptr);
    if (spec.geometry == nullptr) {
        // Built into the room of a filter kept from the thread's last set
        // when there is one (the build makes it afresh from the record).
        int rc = 0;
        if (shape->coordref == nullptr || (spec.geometry = db_filter_shape_take()) == nullptr)
            rc = SgShapeCreate(shape->coordref, &spec.geometry);
        if (rc != 0)
            return rc == SG_OUT_OF_MEMORY ? ZE_OUT_OF_SVMEM : ZES_map_shape_error_to_zel(rc);
        rc = ZES_shape_to_sg(shape, spec.geometry);
        if (rc != 0)
            return rc == ZE_INTERNAL_NOMEM ? int(ZE_OUT_OF_SVMEM) : rc;
        ZES_built_filter_keep(shape, spec.geometry, nullptr);
    }
    SgShapeGetType(spec.geometry, &spec.type);
    // A shape without points has an envelope that meets nothing.
    if (SgsNvelop(spec.geometry, spec.envelope) != 0) {
        spec.envelope[0] = spec.envelope[1] = INT64_MAX;
        spec.envelope[2] = spec.envelope[3] = INT64_MIN;
    }
    return 0;
}

// A waiting filter built now: its packed points are those of the built
// record from here on (made again at need).
int buildWaiting(DB_FeatureSpec& spec) {
    spec.waiting = 0;
    ZES_free(spec.packed);
    spec.packed = nullptr;
    spec.packed_length = 0;
    spec.packed_count = 0;
    spec.packed_state = 0;
    return buildSpec(spec, nullptr);
}

// The record's points of a waiting filter packed as a compressed buffer
// holds them (where the worst case, ten bytes a value, has room, then kept
// at their size): false without memory.
bool packWaiting(DB_FeatureSpec& spec) {
    const _ZE_ShapeRecord* r = spec.shape;
    thread_local std::vector<unsigned char> room;
    try {
        room.resize(std::max(room.size(), 20 * size_t(r->numofpts)));
    } catch (...) {
        return false;
    }
    const ZE_INT64 origin[2] = {0, 0};
    const size_t length =
        size_t(ZES_pack_points(r->pts, r->numofpts, origin, room.data()) - room.data());
    spec.packed = static_cast<unsigned char*>(ZES_malloc(length));
    if (spec.packed == nullptr)
        return false;
    std::memcpy(spec.packed, room.data(), length);
    spec.packed_length = length;
    return true;
}

// An equal filter whose build may wait: the envelope of its record's
// points (their packed form comes at need). False for any other filter.
bool waitForBuild(const ZE_FILTER& f, DB_FeatureSpec& spec) {
    const _ZE_ShapeRecord* r = f.shape;
    if (!ZES_filter_may_wait(f.method, f.truth, r))
        return false;
    if (ZES_proven_filter_find(r, spec.envelope, &spec.packed, &spec.packed_length)) {
        spec.proven = 1; // a search of this thread proved it before
    } else if (ZES_waiting_filter_offered(r)) {
        // The server found the points in the stored form, their envelope
        // the record's.
        std::memcpy(spec.envelope, r->envelope, sizeof spec.envelope);
    } else if (!ZES_area_in_stored_form(r, spec.envelope)) {
        return false;
    }
    spec.packed_count = r->numofpts;
    spec.waiting = 1;
    ZES_waiting_filter_note(r);
    return true;
}

// The exact test of a candidate against an equal filter still waiting for
// its build: kBoxRelated when the candidate's stored points are the
// filter's own (a feature stored on the layer's grid, not one of a raised
// layer's former grid moved onto it), else the filter is built now and
// kBoxUndecided leaves the candidate to the tests of the built shape; a
// negative code when the build (or the candidate's uncompressing) fails.
int waitingTest(DB_FeatureSpec& spec, _ZE_ShapeRecord* feature, int compressed,
                const _ZE_LayerRecord* layer, bool unread, bool* unpacked) {
    const _ZE_ShapeRecord* r = spec.shape;
    const bool stored = !compressed || *unpacked ||
                        (feature->comp != nullptr && feature->comp_size >= 8 &&
                         !(layer != nullptr && feature->comp[4] == 0 &&
                           (layer->layer_flags & ZE_LAYER_PRECISION_MIXED) != 0));
    if (stored && (feature->entity & 0xff) == ZE_AREA_SHAPE &&
        feature->numofpts == spec.packed_count && feature->coordref != nullptr &&
        SgCoordRefIsEqual(feature->coordref, r->coordref)) {
        bool own = false;
        if (compressed && !*unpacked && unread && (spec.packed != nullptr || packWaiting(spec))) {
            own = ZES_comp_points_are(feature, spec.packed, spec.packed_length, spec.packed_count);
        } else {
            if (compressed && !*unpacked) {
                const int rc = ZES_feature_uncompress_points_of_layer(feature, layer);
                if (rc != 0)
                    return rc;
                *unpacked = true;
            }
            own =
                feature->pts != nullptr && feature->z == nullptr && feature->m == nullptr &&
                feature->numofpts == r->numofpts &&
                std::memcmp(feature->pts, r->pts, 2 * size_t(r->numofpts) * sizeof(ZE_INT64)) == 0;
        }
        if (own) {
            if (spec.proven == 0)
                ZES_proven_filter_keep(r, spec.envelope, spec.packed, spec.packed_length);
            spec.proven = 1;
            return kBoxRelated;
        }
    }
    const int rc = buildWaiting(spec);
    return rc != 0 ? rc : kBoxUndecided;
}

// The records' array of the thread's last filter set freed, kept for its
// next set (a stream's search sets its filters at every box): taken by a
// set of as many filters or fewer, cleared as a new one is. Sets of more
// filters than it holds are made and freed as before.
struct KeptSpecs {
    static constexpr short kRoom = 4;
    DB_FeatureSpec* block = nullptr;
    ~KeptSpecs() { std::free(block); }
    DB_FeatureSpec* take(short count) {
        if (count <= kRoom && block != nullptr) {
            DB_FeatureSpec* s = block;
            block = nullptr;
            std::memset(static_cast<void*>(s), 0, size_t(count) * sizeof(DB_FeatureSpec));
            return s;
        }
        const size_t room = count <= kRoom ? size_t(kRoom) : size_t(count);
        return static_cast<DB_FeatureSpec*>(std::calloc(room, sizeof(DB_FeatureSpec)));
    }
    void give(DB_FeatureSpec* s, short count) {
        if (count <= kRoom && block == nullptr)
            block = s;
        else
            std::free(s);
    }
};

thread_local KeptSpecs keptSpecs;

bool sameEnvelope(const int64_t* a, const int64_t* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

} // namespace

int ZES_generate_feature_specs(short count, const ZE_FILTER filters[], DB_FeatureSpec** specs) {
    return ZES_generate_feature_specs(count, filters, specs, false);
}

int ZES_generate_feature_specs(short count, const ZE_FILTER filters[], DB_FeatureSpec** specs,
                               bool may_wait) {
    *specs = nullptr;
    if (count <= 0)
        return 0;
    DB_FeatureSpec* s = keptSpecs.take(count);
    if (s == nullptr)
        return ZE_OUT_OF_SVMEM;
    *specs = s;
    int rc = 0;
    for (short i = 0; rc == 0 && i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        if (f.filter_type != ZE_SHAPE_FILTER || f.shape == nullptr) {
            rc = DB_INVALID_FILTER_TYPE;
            break;
        }
        DB_FeatureSpec& spec = s[i];
        spec.shape = f.shape;
        // A filter the server has built and checked comes built; an equal
        // filter of stored points may wait for its build; any other is
        // built (and so checked) here.
        SG_SHAPE checked = ZES_checked_filter_take(f.shape);
        if (checked != nullptr || !may_wait || !waitForBuild(f, spec))
            if ((rc = buildSpec(spec, checked)) != 0)
                break;
        if (f.method == SM_CBM) {
            bool no_memory = false;
            if ((spec.relation = db_filter_relation_text(f, &no_memory)) == nullptr) {
                rc = no_memory ? int(ZE_OUT_OF_SVMEM) : int(DB_INVALID_FILTER_TYPE);
                break;
            }
        }
        spec.apart = ZES_filter_bounded_by_envelope(&f) ? 0 : 1;
    }
    // Without memory the set is not handed out: what its filters had built
    // goes now (a refused filter leaves the set to the caller's free, as its
    // search reports).
    if (rc == ZE_OUT_OF_SVMEM) {
        ZES_free_feature_specs(count, filters, s);
        *specs = nullptr;
    }
    return rc;
}

int db_filter_set_build_waiting(DB_FilterSet* set, bool with_proven) {
    for (int f = 0; set != nullptr && set->specs != nullptr && f < set->count; ++f) {
        DB_FeatureSpec& spec = set->specs[f];
        if (spec.waiting != 0 && (with_proven || spec.proven == 0))
            if (int rc = buildWaiting(spec))
                return rc;
    }
    return 0;
}

bool db_filter_set_search_box(const DB_FilterSet* set, const int64_t bounds[4], bool sparse,
                              int64_t box[4]) {
    for (int f = 0; set != nullptr && set->specs != nullptr && f < set->count; ++f) {
        const ZE_FILTER& filter = set->filters[f];
        const DB_FeatureSpec& spec = set->specs[f];
        if (!filter.truth || filter.method != SM_IDENTICAL)
            continue;
        // The first vertex of the point set the candidates are compared
        // with: the record's while its build waits (its stored form loses
        // no point to the build), else the built shape's.
        int64_t x = 0, y = 0;
        if (spec.waiting != 0) {
            if (spec.shape == nullptr || spec.shape->numofpts <= 0 || spec.shape->pts == nullptr)
                continue;
            x = spec.shape->pts[0];
            y = spec.shape->pts[1];
        } else {
            SG_SYSTEM_VIEW view{};
            if (spec.geometry == nullptr || SgsShapeGetSystem(spec.geometry, &view) != 0 ||
                view.numPoints <= 0 || view.xy == nullptr)
                continue;
            x = view.xy[0];
            y = view.xy[1];
        }
        const int64_t* e = spec.envelope;
        if (x < e[0] || x > e[2] || y < e[1] || y > e[3] || x < bounds[0] || x > bounds[2] ||
            y < bounds[1] || y > bounds[3])
            continue;
        // A sparse layer filed a shape below zero under the squares one
        // cell off before it measured each cell's span as the search numbers
        // it: a row stored then need not be under its vertex's cell there,
        // but is under another cell of its envelope, so the rectangle stays.
        if (sparse && (x < 0 || y < 0))
            continue;
        box[0] = box[2] = x;
        box[1] = box[3] = y;
        return true;
    }
    return false;
}

void ZES_free_feature_specs(short count, const ZE_FILTER*, DB_FeatureSpec specs[]) {
    if (specs == nullptr)
        return;
    for (short i = 0; i < count; ++i) {
        if (specs[i].search)
            SgSearchFree(specs[i].search);
        if (specs[i].masks)
            SgSearchFree(specs[i].masks);
        // The shape's room is kept for the thread's next filters.
        db_filter_shape_give(specs[i].geometry);
        std::free(specs[i].relation);
        ZES_free(specs[i].packed);
    }
    keptSpecs.give(specs, count);
}

void db_filter_set_free(DB_FilterSet* set) {
    if (set == nullptr)
        return;
    ZES_free_feature_specs(set->count, set->filters, set->specs);
    db_filter_shape_give(set->work);
    *set = DB_FilterSet{};
}

int ZES_test_envelopes(int count, const DB_Candidate candidates[], DB_FilterSet* set,
                       int32_t* mask_rows[], int* passed, int32_t ids[]) {
    *passed = 0;
    for (int c = 0; c < count; ++c) {
        const DB_Candidate& cand = candidates[c];
        int32_t* masks = mask_rows[*passed];
        bool pass = true;
        for (int f = 0; f < set->count && pass; ++f) {
            const ZE_FILTER& filter = set->filters[f];
            DB_FeatureSpec& spec = set->specs[f];
            const bool meet = overlaps(cand.envelope, spec.envelope);
            const bool envelopeOnly = filter.method == SM_ENVP || filter.method == SM_ENVP_BY_GRID;
            // A relation text that shapes apart satisfy is not decided here.
            if ((!meet && filter.truth && spec.apart == 0) ||
                (meet && envelopeOnly && !filter.truth)) {
                pass = false;
                break;
            }
            masks[f] = 0;
            if (envelopeOnly)
                continue;
            if (spec.waiting != 0) {
                // The same point set has the same envelope (a filter in
                // the stored form keeps its points' at its build).
                pass = sameEnvelope(cand.envelope, spec.envelope);
                continue;
            }
            SG_SEARCH search = nullptr;
            int rc = searchOf(spec, filter.method, &search);
            if (rc == 0) {
                rc = SgsEnvSect(search, cand.envelope, filter.method);
                if (rc < 0)
                    rc = ZES_map_shape_error_to_zel(rc);
            }
            if (rc < 0)
                return rc;
            if (rc == SG_ENVELOPE_UNDECIDED)
                continue;
            if (filter.truth) {
                if (rc == SG_ENVELOPE_EXCLUDES)
                    pass = false;
                else if (rc == SG_ENVELOPE_PROVES)
                    masks[f] = DB_MASK_BY_ENVELOPE;
            } else if (rc == SG_ENVELOPE_PROVES) {
                pass = false;
            }
        }
        if (pass)
            ids[(*passed)++] = cand.id;
    }
    return 0;
}

int ZES_test_features(int count, _ZE_ShapeRecord* features[], const int64_t (*envelopes)[4],
                      int compressed, const _ZE_LayerRecord* layer, DB_FilterSet* set,
                      int32_t* mask_rows[], int* passed, int32_t ids[]) {
    *passed = 0;
    int32_t matrix[9];
    for (int i = 0; i < count; ++i) {
        _ZE_ShapeRecord* feature = features[i];
        if (int rc = onLayerReference(feature, layer, set))
            return rc;
        int32_t* masks = mask_rows[i];
        bool pass = true, shaped = false, unpacked = false;
        int result = 0;
        for (int f = 0; f < set->count && pass; ++f) {
            const ZE_FILTER& filter = set->filters[f];
            DB_FeatureSpec& spec = set->specs[f];
            const bool exact = filter.method > SM_ENVP_BY_GRID;
            if (exact && masks[f] == 0 && spec.waiting != 0) {
                const int r = waitingTest(spec, feature, compressed, layer, set->shape_unread != 0,
                                          &unpacked);
                if (r < 0)
                    return r;
                if (r == kBoxRelated) {
                    if (envelopes != nullptr)
                        std::memcpy(feature->envelope, envelopes[i], sizeof feature->envelope);
                    continue; // equal: the filter's relation is true
                }
            }
            if (exact && masks[f] == 0 && set->calc_masks != 1 && !shaped) {
                // A rectangle filter answers from the stored points alone.
                int r = boxTest(spec, filter.method, feature, compressed, layer,
                                set->calc_masks == 0, set->shape_unread != 0, &unpacked);
                if (r < 0)
                    return r;
                if (r != kBoxUndecided) {
                    if (envelopes != nullptr)
                        std::memcpy(feature->envelope, envelopes[i], sizeof feature->envelope);
                    pass = (r == kBoxRelated) == (filter.truth != 0);
                    continue;
                }
            }
            if ((exact || set->calc_masks == 1) && !shaped) {
                int rc = libraryShape(set, feature, compressed && !unpacked, layer);
                if (rc != 0)
                    return rc;
                unpacked = unpacked || compressed;
                if (envelopes != nullptr)
                    std::memcpy(feature->envelope, envelopes[i], sizeof feature->envelope);
                shaped = true;
            }
            if (exact && masks[f] == 0) {
                SG_SEARCH search = nullptr;
                int r = searchOf(spec, filter.method, &search);
                if (r == 0) {
                    r = SgsSrchComp(search, set->work, filter.method, &masks[f], matrix,
                                    set->calc_masks);
                    if (r == SG_OUT_OF_MEMORY)
                        return kNoMemory;
                    r = ZES_map_shape_error_to_zel(r);
                }
                if (filter.method == SM_CBM && r == 0) {
                    int32_t type = 0;
                    SgShapeGetType(set->work, &type);
                    const int e =
                        SgEvaluateRelation(spec.type, type, masks[f], matrix, spec.relation);
                    if (e == 1)
                        r = 0;
                    else if (e == 0)
                        r = kNotRelated;
                    else if ((r = ZES_map_shape_error_to_zel(e)) == kNotRelated)
                        r = DB_FILTER_INVALID_METHOD;
                }
                if (r == 0) {
                    pass = filter.truth != 0;
                } else if (filter.truth) {
                    if (r != kNotRelated)
                        return r;
                    pass = false;
                }
            } else if (set->calc_masks) {
                SG_SEARCH search = nullptr;
                int r = searchOf(spec, kMaskMethod, &search, true);
                if (r == 0)
                    r = ZES_map_shape_error_to_zel(
                        SgsSrchComp(search, set->work, kMaskMethod, &masks[f], matrix, 1));
                result = r == kNotRelated ? 0 : r;
            }
        }
        if (result != 0)
            return result;
        // The tests read the points alone: a candidate kept gets the fields
        // worked out from them (then the envelope it was found by), one
        // dropped, or kept by a search that hands out no shape, never needs
        // them.
        if (pass && unpacked) {
            if (set->shape_unread == 0)
                if (int rc = ZES_calc_notransmit_fields_deferred(feature))
                    return rc;
            if (envelopes != nullptr)
                std::memcpy(feature->envelope, envelopes[i], sizeof feature->envelope);
        }
        if (pass)
            ids[(*passed)++] = feature->fid;
    }
    return 0;
}
