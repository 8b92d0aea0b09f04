// The extent of what a stream writes (dbfeat.h).

#include "dbfeat.h"

#include <cmath>
#include <initializer_list>

#include "dbcatalog_cache_layers.h"
#include "dbconn.h"
#include "dbstream.h"
#include "zellayer.h"

namespace {

// Collects the extent of the shapes a stream writes and later merges it with the stored extent of
// the stream's layer. db_layer_update_extent widens the eight numbers in stream->extent shape by
// shape, db_layer_merge_extent feeds a sub-stream's numbers through the same path, and
// DB_layer_update_extent compares the result with the layer's record. They share extent_started,
// which stays 0 until a shape with some non-empty range arrives. The order of the positions here
// is the parameter order of db_layer_update_extent.
enum { kMinX, kMinY, kMaxX, kMaxY, kMinZ, kMinM, kMaxZ, kMaxM };

// Written as a negated <= so that a not-a-number at either end also counts as empty. Equal ends
// are a valid range of length 0.
bool fxEmpty(double lo, double hi) {
    return !(lo <= hi);
}

// Replaces the stream's pair by the shape's when it is empty, else widens it.
void fxMerge(double* e, int lo, int hi, double slo, double shi) {
    if (fxEmpty(slo, shi))
        return;
    // An empty pair has to be replaced, not widened, or its placeholder ends would leak in:
    // widening 10..0 by -9..-3 would give -9..0 where -9..-3 is right.
    if (fxEmpty(e[lo], e[hi])) {
        e[lo] = slo;
        e[hi] = shi;
        return;
    }
    e[lo] = std::fmin(e[lo], slo);
    e[hi] = std::fmax(e[hi], shi);
}

// Widens the layer's pair by the stream's when the stream's reaches outside
// it: true when it grew.
bool fxGrow(double& lo, double& hi, double slo, double shi) {
    // Touching an end is not growth: with 0..10 stored, 2..10 returns false, while 2..12 widens
    // the pair to 0..12 and returns true.
    if (fxEmpty(slo, shi) || (slo >= lo && shi <= hi))
        return false;
    lo = std::fmin(lo, slo);
    hi = std::fmax(hi, shi);
    return true;
}

} // namespace

int db_layer_update_extent(_DB_StreamRecord* stream, LFLOAT minx, LFLOAT miny, LFLOAT maxx,
                           LFLOAT maxy, LFLOAT minz, LFLOAT minm, LFLOAT maxz, LFLOAT maxm) {
    if (stream == nullptr)
        return 0;
    // A shape without any range leaves extent_started alone, so a stream that wrote only such
    // shapes never asks for a layer update.
    if (fxEmpty(minx, maxx) && fxEmpty(miny, maxy) && fxEmpty(minz, maxz) && fxEmpty(minm, maxm))
        return 0;
    double* e = stream->extent;
    // The first shape with a range sets all pairs to empty, because the array holds nothing
    // meaningful before that.
    if (!stream->extent_started) {
        for (int lo : {kMinX, kMinY, kMinZ, kMinM})
            e[lo] = ZE_LAYER_EMPTY_MIN;
        for (int hi : {kMaxX, kMaxY, kMaxZ, kMaxM})
            e[hi] = ZE_LAYER_EMPTY_MAX;
        stream->extent_started = 1;
    }
    // x and y count only together: a shape with one of them empty adds neither, and if either
    // stored pair is empty all four ends are replaced at once.
    if (!fxEmpty(minx, maxx) && !fxEmpty(miny, maxy)) {
        if (fxEmpty(e[kMinX], e[kMaxX]) || fxEmpty(e[kMinY], e[kMaxY])) {
            e[kMinX] = minx, e[kMinY] = miny, e[kMaxX] = maxx, e[kMaxY] = maxy;
        } else {
            fxMerge(e, kMinX, kMaxX, minx, maxx);
            fxMerge(e, kMinY, kMaxY, miny, maxy);
        }
    }
    // A 0 at either end drops the z range for this shape, so 0..25 is not merged while 3..25 is.
    if (minz != 0 && maxz != 0)
        fxMerge(e, kMinZ, kMaxZ, minz, maxz);
    if (!std::isnan(minm) && !std::isnan(maxm))
        fxMerge(e, kMinM, kMaxM, minm, maxm);
    return 0;
}

int db_layer_merge_extent(_DB_StreamRecord* stream, const _DB_StreamRecord* sub) {
    if (stream == nullptr || sub == nullptr || !sub->extent_started)
        return 0;
    const double* e = sub->extent;
    return db_layer_update_extent(stream, e[kMinX], e[kMinY], e[kMaxX], e[kMaxY], e[kMinZ],
                                  e[kMinM], e[kMaxZ], e[kMaxM]);
}

int DB_layer_update_extent(_DB_StreamRecord* stream, _ZE_LayerRecord* out) {
    if (stream == nullptr || out == nullptr || stream->layer == nullptr ||
        stream->layer->layer_id == 0 || !stream->extent_started)
        return -1;
    _ZE_LayerRecord* current = nullptr;
    // The stored extent is read at this point, not taken from stream->layer, so the merge starts
    // from what the lookup returns. From here on *out is overwritten, even when the answer turns
    // out to be -1.
    if (DB_layer_get_info(stream->conn, stream, stream->layer->layer_id, &current) != 0 ||
        current == nullptr)
        return -1;
    *out = *current;
    const double* e = stream->extent;
    ZE_ENVELOPE& env = out->envelope;
    bool grew = false;
    // A layer without an x and y extent takes the stream's as it is.
    if (fxEmpty(env.minx, env.maxx) || fxEmpty(env.miny, env.maxy)) {
        if (!fxEmpty(e[kMinX], e[kMaxX]) && !fxEmpty(e[kMinY], e[kMaxY])) {
            env.minx = e[kMinX], env.miny = e[kMinY], env.maxx = e[kMaxX], env.maxy = e[kMaxY];
            grew = true;
        }
    } else if (!fxEmpty(e[kMinX], e[kMaxX]) && !fxEmpty(e[kMinY], e[kMaxY]) &&
               !(e[kMinX] > env.minx && e[kMinY] > env.miny && e[kMaxX] < env.maxx &&
                 e[kMaxY] < env.maxy)) {
        // Reached unless the stream's box lies strictly inside the stored one on all four sides,
        // so a box that only touches a stored edge also counts as grown.
        env.minx = std::fmin(env.minx, e[kMinX]), env.miny = std::fmin(env.miny, e[kMinY]);
        env.maxx = std::fmax(env.maxx, e[kMaxX]), env.maxy = std::fmax(env.maxy, e[kMaxY]);
        grew = true;
    }
    // A layer without z values (or measures) keeps its empty range.
    ZE_ZMEXTENT& zm = out->zmextent;
    // Only a layer flagged as 3D may start a z range; one that already has a range is widened
    // without looking at the flag.
    if (fxEmpty(zm.zmin, zm.zmax) && (out->eflags & ZE_LAYER_3D) != 0) {
        if (!fxEmpty(e[kMinZ], e[kMaxZ])) {
            zm.zmin = e[kMinZ], zm.zmax = e[kMaxZ];
            grew = true;
        }
    } else if (!fxEmpty(zm.zmin, zm.zmax) && fxGrow(zm.zmin, zm.zmax, e[kMinZ], e[kMaxZ])) {
        grew = true;
    }
    // Measures follow the same rule as z, with their own flag.
    if (fxEmpty(zm.mmin, zm.mmax) && (out->eflags & ZE_LAYER_MEASURED) != 0) {
        if (!fxEmpty(e[kMinM], e[kMaxM])) {
            zm.mmin = e[kMinM], zm.mmax = e[kMaxM];
            grew = true;
        }
    } else if (!fxEmpty(zm.mmin, zm.mmax) && fxGrow(zm.mmin, zm.mmax, e[kMinM], e[kMaxM])) {
        grew = true;
    }
    return grew ? 0 : -1;
}
