// The spatial filter test of searches: an envelope pre-test of candidates
// (feature id and envelope), then the exact test of the candidates' shapes
// against a stream's filters through the shape library. Both write one
// result word per filter into the candidate's result-mask row: 0x9080 when
// the envelope alone proves the relation, else the library's word.
//
// The filter shapes are prepared once per filter set (their library shape,
// envelope and, on first need, the library's search for the method); the
// exact test reuses one library shape for every candidate.
#pragma once

#include <cstdint>

struct ZE_FILTER;
struct _ZE_ShapeRecord;
struct _ZE_LayerRecord;
typedef struct SgShapeRec* SG_SHAPE;
typedef struct SgSearchRec* SG_SEARCH;

enum {
    DB_MASK_BY_ENVELOPE = 0x9080,   // the envelope proved the relation
    DB_INVALID_FILTER_TYPE = -119,  // a filter that is not a shape filter
    DB_FILTER_INVALID_METHOD = -30, // an unknown relation result
};

// One filter prepared for the tests.
struct DB_FeatureSpec {
    const _ZE_ShapeRecord* shape; // the filter's shape (not owned)
    SG_SHAPE geometry;            // as a library shape (owned)
    SG_SEARCH search;             // prepared for the method on first need (owned)
    SG_SEARCH masks;              // prepared for the result words (owned)
    int64_t envelope[4];          // in system units
    int32_t type;                 // the library's shape type
    char* relation;               // SM_CBM: the relation text (owned)
    int32_t apart;                // 1: shapes apart may pass (envelopes do not decide)
    // The filter's stored points as a compressed buffer holds them, for
    // candidates that may hold the filter's own points (made on first need).
    unsigned char* packed; // (owned)
    size_t packed_length;
    LONG packed_count;
    int32_t packed_state; // 0 nothing yet, 2 the count alone, 1 packed, -1 none
    // An equal filter whose points are in the library's stored form waits
    // for its build (geometry null, the envelope its points'): a candidate
    // whose stored points are the filter's own is equal to it and proves it
    // valid (a feature the engine checked when it stored it), a candidate
    // of another envelope is not equal to it; the first candidate that
    // needs the built shape builds it, and so does the end of a search that
    // proved nothing (db_filter_set_build_waiting), reporting what the
    // build refuses. packed then holds the record's points as a compressed
    // buffer holds them (made at need).
    int32_t waiting; // 1 while the build waits
    int32_t proven;  // a candidate's stored points were the filter's own
};

// The filters of a stream as the tests read them.
struct DB_FilterSet {
    int16_t count;
    const ZE_FILTER* filters;
    int32_t calc_masks;    // the caller asked for result words
    int32_t shape_unread;  // no result column holds the shape: a kept candidate needs no fields
    DB_FeatureSpec* specs; // one per filter
    SG_SHAPE work;         // the library shape of the candidate under test (owned)
};

// A candidate of the envelope test.
struct DB_Candidate {
    int32_t id;
    int64_t cell[2];
    int64_t envelope[4]; // minimum x, minimum y, maximum x, maximum y
};

// One prepared record per filter (*specs, freed with ZES_free_feature_specs
// in every case but -12, which leaves it null with what its filters had
// built freed): 0, -12, -119 at the first filter that is not a shape filter
// (or a comparison without a relation text), or the library's mapped code
// for a filter shape it cannot take.
int ZES_generate_feature_specs(short count, const ZE_FILTER filters[], DB_FeatureSpec** specs);
// The same, an equal filter (its relation true, no result words asked
// for: calc_masks 0) in the stored form left waiting for its build when
// may_wait.
int ZES_generate_feature_specs(short count, const ZE_FILTER filters[], DB_FeatureSpec** specs,
                               bool may_wait);
// Builds every filter of the set still waiting for its build that no
// candidate proved (with_proven: every one still waiting): 0, or the
// code of the first build that fails.
int db_filter_set_build_waiting(DB_FilterSet* set, bool with_proven = false);
// The box a grid search of the set may look in instead of bounds (the
// caller's search rectangle, system units; sparse when the layer files a
// shape under the cells it meets): every row that passes a true equal
// filter has that filter's point set, so it holds the filter's first vertex
// and is filed under that vertex's cell on its level of the grid (densely
// under every cell of its envelope, sparsely under every cell whose span it
// meets). True, with box the vertex, for the first such filter whose vertex
// lies in bounds (on a sparse layer, not below zero, where rows filed
// before the spans were measured so may lie under other cells); false when
// no filter allows it (the bounds then stay).
bool db_filter_set_search_box(const DB_FilterSet* set, const int64_t bounds[4], bool sparse,
                              int64_t box[4]);
// Frees each record's library objects and then the array (null ignored).
void ZES_free_feature_specs(short count, const ZE_FILTER filters[], DB_FeatureSpec specs[]);
// Frees the set's records and work shape and empties it.
void db_filter_set_free(DB_FilterSet* set);

// The envelope pre-test of count candidates: *passed receives the number
// that passed, ids their ids; the n-th passing candidate uses mask_rows[n].
// 0 or a mapped library code.
int ZES_test_envelopes(int count, const DB_Candidate candidates[], DB_FilterSet* set,
                       int32_t* mask_rows[], int* passed, int32_t ids[]);
// The exact test of count features (compressed ones are uncompressed
// first: a feature that passes comes back whole, one that fails with its
// points alone; envelopes may be null: the shapes' own then); the i-th
// feature uses mask_rows[i]. *passed and ids as above. 0, an uncompress or library
// code (-999 for memory: the caller turns it into -12).
int ZES_test_features(int count, _ZE_ShapeRecord* features[], const int64_t (*envelopes)[4],
                      int compressed, const _ZE_LayerRecord* layer, DB_FilterSet* set,
                      int32_t* mask_rows[], int* passed, int32_t ids[]);
