// Projection rules: the engine's projection codes, the geographic and
// projected horizons and the projected-system information, all derived from
// the projection method and the system's parameters.
//
// The engine database knows nothing of where a projection is valid, so the
// rules are ours, by method:
//   world projections (cylindrical, pseudo-cylindrical, equal-area and
//     equidistant conics): every longitude within 180 degrees of the central
//     meridian, every latitude; the poles lie on the outline (as points,
//     straight lines or curves by method);
//   Mercator: the same longitudes, latitudes within +-85.0511287798 (the
//     square world of the web maps); the poles are outside;
//   transverse Mercator and Cassini: a band of 35 degrees on either side of
//     the central meridian (about 3900 km at the equator, where the
//     ellipsoidal series stays exact), every latitude; the poles are inner
//     points;
//   conformal conics: every longitude, latitudes from 60 degrees beyond the
//     equator on the far side up to the cone's pole (its apex, on the rim);
//   orthographic, stereographic, polar stereographic: the hemisphere around
//     the centre; gnomonic: 60 degrees around it; vertical perspective: the
//     cap seen from the viewpoint height;
//   azimuthal equidistant and equal-area: the world without a cap of one
//     degree around the antipode (an exclusive horizon);
//   any other method: the whole world, without projected horizon.
// Longitudes are those of the geographic system (counted from its prime
// meridian, in its unit); a horizon reaching past -180 or 180 asks for a copy
// shifted by 360 (replicate).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pe_internal.h"

namespace projeng {
namespace {

// Angles in these rules are held in degrees. Multiply by this constant to enter a trigonometric
// call and divide by it to come back.
constexpr double kDeg = M_PI / 180.0;
// This is the latitude where the spherical Mercator ordinate equals pi times the radius,
// atan(sinh(pi)), so the map is as high as it is wide.
constexpr double kMercatorLimit = 85.0511287798066;
constexpr double kBandHalfWidth = 35.0;
constexpr double kConicFarLimit = 60.0;
constexpr double kAntiCapRadius = 1.0;
// Tolerance in degrees, about 0.1 mm on the ground: enough to absorb rounding, too small to move a
// horizon.
constexpr double kEps = 1e-9;

// One row of the method table. Unused slots of epsg and names are zero or null through aggregate
// initialization, and the lookup loops skip them. rimType matters for kDomainWorld alone, because
// poles() derives the pole types of the other domains itself.
struct Rule {
    int projCode;
    int epsg[6];
    const char* names[4];
    int domain;
    int rimType;
    bool cylindrical;
};

// Names must be written in lower case with spaces for underscores, since they are compared with
// the output of normalizedName. When two rows match equally well the earlier one wins.
// PE_PRJ_WAGNER takes two rows because its seven names do not fit four slots. The kDomainUnknown
// rows at the end give a method its own code while leaving it without a projected horizon.
const Rule kRules[] = {
    {PE_PRJ_PLATE_CARREE,
     {1028, 1029, 9823, 9842},
     {"equidistant cylindrical", "plate carree", "equirectangular"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     true},
    {PE_PRJ_MERCATOR,
     {9804, 9805, 1026, 1044, 9841},
     {"mercator"},
     kDomainMercator,
     PE_POLE_TYPE_NONE,
     true},
    {PE_PRJ_PSEUDO_MERCATOR,
     {1024},
     {"popular visualisation pseudo mercator", "mercator auxiliary sphere"},
     kDomainMercator,
     PE_POLE_TYPE_NONE,
     true},
    {PE_PRJ_TRANSVERSE_MERCATOR,
     {9807, 9808, 1111},
     {"transverse mercator", "gauss kruger", "gauss schreiber transverse mercator",
      "transverse mercator (south orientated)"},
     kDomainBand,
     0,
     false},
    {PE_PRJ_CASSINI, {9806, 9833}, {"cassini-soldner", "cassini"}, kDomainBand, 0, false},
    {PE_PRJ_LAMBERT_CONFORMAL_CONIC,
     {9801, 9802, 9803, 1051, 9817, 9826},
     {"lambert conformal conic", "lambert conic conformal"},
     kDomainConformalConic,
     0,
     false},
    {PE_PRJ_ALBERS,
     {9822},
     {"albers equal area", "albers"},
     kDomainWorld,
     PE_POLE_TYPE_CURVE,
     false},
    {PE_PRJ_EQUIDISTANT_CONIC,
     {1119},
     {"equidistant conic"},
     kDomainWorld,
     PE_POLE_TYPE_CURVE,
     false},
    {PE_PRJ_ORTHOGRAPHIC, {9840}, {"orthographic"}, kDomainCap, 0, false},
    {PE_PRJ_PERSPECTIVE,
     {9838},
     {"vertical perspective", "vertical near-side perspective"},
     kDomainCap,
     0,
     false},
    {PE_PRJ_STEREOGRAPHIC,
     {9809},
     {"oblique stereographic", "stereographic", "double stereographic"},
     kDomainCap,
     0,
     false},
    {PE_PRJ_POLAR_STEREOGRAPHIC,
     {9810, 9829, 9830},
     {"polar stereographic", "stereographic north pole", "stereographic south pole"},
     kDomainCap,
     0,
     false},
    {PE_PRJ_GNOMONIC, {}, {"gnomonic"}, kDomainCap, 0, false},
    {PE_PRJ_LAMBERT_AZIMUTHAL,
     {9820, 1027, 9821},
     {"lambert azimuthal equal area"},
     kDomainAntiCap,
     0,
     false},
    {PE_PRJ_AZIMUTHAL_EQUIDISTANT,
     {1125, 9832},
     {"azimuthal equidistant", "modified azimuthal equidistant"},
     kDomainAntiCap,
     0,
     false},
    {PE_PRJ_CYLINDRICAL_EQUAL_AREA,
     {9834, 9835},
     {"lambert cylindrical equal area", "cylindrical equal area", "behrmann"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     true},
    {PE_PRJ_MILLER,
     {},
     {"miller cylindrical", "miller", "proj mill"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     true},
    {PE_PRJ_GALL_STEREOGRAPHIC,
     {},
     {"gall stereographic", "gall"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     true},
    {PE_PRJ_PATTERSON, {}, {"patterson"}, kDomainWorld, PE_POLE_TYPE_LINE, true},
    {PE_PRJ_COMPACT_MILLER, {}, {"compact miller"}, kDomainWorld, PE_POLE_TYPE_LINE, true},
    {PE_PRJ_ROBINSON, {}, {"robinson"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_MOLLWEIDE, {}, {"mollweide"}, kDomainWorld, PE_POLE_TYPE_POINT, false},
    {PE_PRJ_SINUSOIDAL, {}, {"sinusoidal"}, kDomainWorld, PE_POLE_TYPE_POINT, false},
    {PE_PRJ_ECKERT_I, {}, {"eckert i"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_ECKERT_II, {}, {"eckert ii"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_ECKERT_III, {}, {"eckert iii"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_ECKERT_IV, {}, {"eckert iv"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_ECKERT_V, {}, {"eckert v"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_ECKERT_VI, {}, {"eckert vi"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_WINKEL_TRIPEL, {}, {"winkel tripel"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_EQUAL_EARTH, {1078}, {"equal earth"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_NATURAL_EARTH, {}, {"natural earth"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_NATURAL_EARTH_II, {}, {"natural earth ii"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_VAN_DER_GRINTEN,
     {},
     {"van der grinten", "van der grinten i"},
     kDomainWorld,
     PE_POLE_TYPE_POINT,
     false},
    {PE_PRJ_HAMMER_AITOFF,
     {},
     {"hammer-aitoff", "hammer aitoff", "hammer"},
     kDomainWorld,
     PE_POLE_TYPE_POINT,
     false},
    {PE_PRJ_AITOFF, {}, {"aitoff"}, kDomainWorld, PE_POLE_TYPE_POINT, false},
    {PE_PRJ_BONNE, {9827, 9828}, {"bonne"}, kDomainWorld, PE_POLE_TYPE_POINT, false},
    {PE_PRJ_GOODE,
     {},
     {"goode homolosine", "interrupted goode homolosine"},
     kDomainWorld,
     PE_POLE_TYPE_POINT,
     false},
    {PE_PRJ_QUARTIC_AUTHALIC, {}, {"quartic authalic"}, kDomainWorld, PE_POLE_TYPE_POINT, false},
    {PE_PRJ_LOXIMUTHAL, {}, {"loximuthal"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_TIMES, {}, {"times"}, kDomainWorld, PE_POLE_TYPE_LINE, false},
    {PE_PRJ_KAVRAYSKIY_VII,
     {},
     {"kavrayskiy vii", "kavraisky vii"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     false},
    {PE_PRJ_WAGNER,
     {},
     {"wagner i", "wagner ii", "wagner iii", "wagner iv"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     false},
    {PE_PRJ_WAGNER,
     {},
     {"wagner v", "wagner vi", "wagner vii"},
     kDomainWorld,
     PE_POLE_TYPE_LINE,
     false},
    {PE_PRJ_HOTINE,
     {9812, 9815, 9813},
     {"hotine oblique mercator", "oblique mercator"},
     kDomainUnknown,
     0,
     false},
    {PE_PRJ_KROVAK, {9819, 1041, 1042, 1043}, {"krovak"}, kDomainUnknown, 0, false},
    {PE_PRJ_POLYCONIC, {9818}, {"american polyconic", "polyconic"}, kDomainUnknown, 0, false},
};

// Brings a method name to the spelling of kRules: "Transverse_Mercator" becomes "transverse
// mercator". The cast to unsigned char is needed because tolower is undefined for negative char
// values.
std::string normalizedName(const std::string& n) {
    std::string s;
    for (char c : n)
        s += c == '_' ? ' ' : static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// --- spherical helpers (degrees) ------------------------------------------------

double angularDistance(double lat1, double lon1, double lat2, double lon2) {
    // Spherical law of cosines. At a pole cos(lat) vanishes, so the longitude passed with a pole
    // does not matter.
    double a = sin(lat1 * kDeg) * sin(lat2 * kDeg) +
               cos(lat1 * kDeg) * cos(lat2 * kDeg) * cos((lon2 - lon1) * kDeg);
    // Rounding can push the cosine just past 1 for coinciding or opposite points, and acos would
    // then give NaN.
    return acos(std::max(-1.0, std::min(1.0, a))) / kDeg;
}

// Follows a great circle from a point for dist degrees, azimuth counted clockwise from north. From
// (0, 0) with azimuth 90 and distance 90 it reaches latitude 0, longitude 90. The longitude is not
// wrapped: it lies within 180 of lon and so may pass 180, which cap() sorts out.
void destination(double lat, double lon, double azimuth, double dist, double& outLat,
                 double& outLon) {
    double p1 = lat * kDeg, l1 = lon * kDeg, t = azimuth * kDeg, d = dist * kDeg;
    double p2 = asin(std::max(-1.0, std::min(1.0, sin(p1) * cos(d) + cos(p1) * sin(d) * cos(t))));
    double l2 = l1 + atan2(sin(t) * sin(d) * cos(p1), cos(d) - sin(p1) * sin(p2));
    outLat = p2 / kDeg;
    outLon = l2 / kDeg;
}

struct Pt {
    double x, y;
};

// Shoelace formula, positive for a counterclockwise ring. The ring has to be closed already,
// because the edge from the last point back to the first is not added here. The test i + 1 < size
// also keeps an empty ring from underflowing.
double signedArea(const std::vector<Pt>& ring) {
    double a = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        a += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return a / 2;
}

// Closes the ring and turns it clockwise.
void closeClockwise(std::vector<Pt>& ring) {
    if (ring.empty())
        return;
    // The comparison is exact, so a ring that already ends on its first point gets no duplicate.
    if (ring.front().x != ring.back().x || ring.front().y != ring.back().y)
        ring.push_back(ring.front());
    // Reversing keeps the ring closed, since its first and last points are equal. A ring of zero
    // area stays as it is.
    if (signedArea(ring) > 0)
        std::reverse(ring.begin(), ring.end());
}

// One horizon record while it is built (degrees for geographic horizons).
struct Record {
    int kind = PE_HORIZON_RECT;
    // 1 when the valid area is inside the shape, 0 when the shape is cut out of the valid area.
    int inclusive = 1;
    int replicate = PE_HORIZON_REPLICATE_NONE;
    std::vector<Pt> pts; // rectangle: (xmin, ymin), (xmax, ymax)
};

// Stores two opposite corners instead of a ring. densifiedRing relies on the minimum corner coming
// first.
Record rect(double xmin, double ymin, double xmax, double ymax) {
    Record r;
    r.kind = PE_HORIZON_RECT;
    r.pts = {{xmin, ymin}, {xmax, ymax}};
    return r;
}

// The cap of radius r (degrees, at most 90) around (lat0, lon0) as a record.
Record cap(double lat0, double lon0, double r) {
    // Around a pole the rim is a parallel, so a rectangle describes the cap exactly and lon0 plays
    // no part. With lat0 = 90 and r = 90 the result is latitudes 0 to 90 over all longitudes.
    if (std::fabs(lat0) > 90.0 - kEps) {
        // Centred on a pole: a band of latitudes, whatever the longitude.
        return lat0 > 0 ? rect(-180, 90 - r, 180, 90) : rect(-180, -90, 180, -90 + r);
    }
    // A hemisphere centred on the equator is bounded by the two meridians 90 degrees from its
    // centre, so it too is an exact rectangle. Both poles lie on that rim, which the polygon code
    // below could not express.
    if (std::fabs(r - 90.0) < kEps && std::fabs(lat0) < kEps)
        return rect(lon0 - 90, -90, lon0 + 90, 90);
    double toNorth = 90.0 - lat0, toSouth = 90.0 + lat0;
    // A pole exactly on the rim would leave the ring with an undefined
    // longitude: pull the rim in a little.
    if (std::fabs(toNorth - r) < 1e-7 || std::fabs(toSouth - r) < 1e-7)
        r -= 1e-6;
    // Finds the pole strictly inside the cap. The two distances add up to 180 and r is at most 90,
    // so both cannot be inside. With lat0 = 50 and r = 60 the north pole is 40 away and is
    // enclosed.
    int pole = toNorth < r ? 1 : (toSouth < r ? -1 : 0);
    Record rec;
    rec.kind = PE_HORIZON_POLY;
    // With an enclosed pole the walk starts across that pole, on the meridian opposite the centre,
    // so the seam of the ring falls there. For lat0 = 50 and r = 60, azimuth 0 passes over the
    // pole and ends at latitude 70, longitude lon0 + 180.
    double start = pole < 0 ? 180.0 : 0.0;
    double prev = 0;
    for (int i = 0; i <= 360; ++i) {
        // Without a pole the last step would repeat the first point with rounding noise, and
        // closeClockwise adds the exact one. With a pole that step is kept, because it ends 360
        // degrees of longitude away from the start.
        if (pole == 0 && i == 360)
            break;
        double lat, lon;
        destination(lat0, lon0, start + i, r, lat, lon);
        // Keep longitudes continuous, starting near the centre's side.
        if (i == 0) {
            while (lon - lon0 > 180)
                lon -= 360;
            while (lon - lon0 < -180)
                lon += 360;
        } else {
            // After a point at 179 a raw longitude of -179 becomes 181, so the outline does not
            // jump across the whole map.
            while (lon - prev > 180)
                lon -= 360;
            while (lon - prev < -180)
                lon += 360;
        }
        prev = lon;
        rec.pts.push_back({lon, lat});
    }
    // Around a pole the rim is an open line spanning 360 degrees in longitude. Two points at the
    // pole's latitude, one above or below each end, turn it into an area that contains the pole.
    if (pole != 0) {
        double py = pole > 0 ? 90.0 : -90.0;
        double first = rec.pts.front().x, last = rec.pts.back().x;
        rec.pts.push_back({last, py});
        rec.pts.push_back({first, py});
        // The ring spans 360 degrees; centre it on the centre's longitude.
        double mid = (first + last) / 2;
        // Moving by whole turns leaves the points on their meridians and changes just which copy
        // of the world the ring lies in.
        double shift = 0;
        while (mid + shift - lon0 > 180)
            shift -= 360;
        while (mid + shift - lon0 < -180)
            shift += 360;
        for (auto& p : rec.pts)
            p.x += shift;
    }
    closeClockwise(rec.pts);
    return rec;
}

// Starts from an inverted range, so a record without points leaves xmin above xmax and
// setReplicate sets no flag.
void bounds(const Record& r, double& xmin, double& xmax) {
    xmin = 1e300;
    xmax = -1e300;
    for (auto& p : r.pts) {
        xmin = std::min(xmin, p.x);
        xmax = std::max(xmax, p.x);
    }
}

// Passing 180 sets LEFT and passing -180 sets RIGHT. A world horizon centred on 10 runs from -170
// to 190, so it gets LEFT. The tolerance keeps a horizon that ends on 180 from being flagged
// through rounding.
void setReplicate(Record& r) {
    double xmin, xmax;
    bounds(r, xmin, xmax);
    int rep = PE_HORIZON_REPLICATE_NONE;
    if (xmax > 180.0 + kEps)
        rep |= PE_HORIZON_REPLICATE_LEFT;
    if (xmin < -180.0 - kEps)
        rep |= PE_HORIZON_REPLICATE_RIGHT;
    r.replicate = rep;
}

// Picks the cone's side from the mean of two standard parallels, else from the single one, else
// from the centre latitude; zero counts as north. Parallels 30 and 60 give 45, a northern cone.
// gcsRecord and poles() both ask here, so horizon and pole flags agree.
bool coneNorth(const MethodData& m) {
    double mean = m.lat0;
    if (m.hasPhi1)
        mean = m.hasPhi2 ? (m.phi1 + m.phi2) / 2 : m.phi1;
    return mean >= 0;
}

// The geographic horizon of a projected system, in degrees.
Record gcsRecord(const MethodData& m) {
    // The limits around the central meridian are deliberately left unwrapped. The horizon stays
    // one continuous range, and setReplicate notes where it leaves -180 to 180.
    double cm = m.lon0;
    Record r;
    switch (m.domain) {
    case kDomainWorld:
        r = rect(cm - 180, -90, cm + 180, 90);
        break;
    case kDomainMercator:
        r = rect(cm - 180, -kMercatorLimit, cm + 180, kMercatorLimit);
        break;
    case kDomainBand:
        r = rect(cm - kBandHalfWidth, -90, cm + kBandHalfWidth, 90);
        break;
    case kDomainConformalConic:
        r = coneNorth(m) ? rect(cm - 180, -kConicFarLimit, cm + 180, 90)
                         : rect(cm - 180, -90, cm + 180, kConicFarLimit);
        break;
    // capRadius and the domain come from classifyMethod, which must have run on this data before.
    case kDomainCap:
        r = cap(m.lat0, cm, m.capRadius);
        break;
    // The antipode has the negated latitude and the longitude turned by 180: a centre at (40, 10)
    // gives (-40, 190), wrapped to (-40, -170). The record describes the small cap left out, hence
    // inclusive is 0.
    case kDomainAntiCap: {
        double alon = cm + 180;
        if (alon > 180)
            alon -= 360;
        r = cap(-m.lat0, alon, m.capRadius);
        r.inclusive = 0;
        break;
    }
    // This rectangle is not centred on the central meridian, so it never needs a replicate flag.
    default:
        return rect(-180, -90, 180, 90);
    }
    setReplicate(r);
    return r;
}

// The ring of a record, densified to steps of at most one degree, with the
// rim longitudes of whole-world rectangles pulled in so that they project on
// their own side.
std::vector<Pt> densifiedRing(const Record& r) {
    std::vector<Pt> ring;
    if (r.kind == PE_HORIZON_RECT) {
        double x0 = r.pts[0].x, y0 = r.pts[0].y, x1 = r.pts[1].x, y1 = r.pts[1].y;
        const double inset = 1e-9;
        // Both sides are the same meridian, and without the inset the projection could place them
        // on one edge of the map.
        if (x1 - x0 >= 360 - kEps) {
            x0 += inset;
            x1 -= inset;
        }
        // Starting at the lower left and going up gives a clockwise ring.
        std::vector<Pt> corners = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
        for (size_t i = 0; i + 1 < corners.size(); ++i) {
            Pt a = corners[i], b = corners[i + 1];
            double len = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            // The longer coordinate difference sets the step count, so an edge of 180 degrees gets
            // 180 steps. At least one step is made, so an edge without length still yields its
            // starting corner.
            int steps = std::max(1, static_cast<int>(std::ceil(len)));
            // Each edge leaves out its end point, which the next edge supplies as its start. The
            // last corner is therefore added after the loop to close the ring.
            for (int k = 0; k < steps; ++k)
                ring.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
        }
        ring.push_back(corners.back());
    } else {
        // The rim of a cap already has one point per degree of azimuth.
        ring = r.pts;
    }
    return ring;
}

// Packs the records and their points into one malloc block, headers first and coordinate pairs
// behind them, so a single free releases everything. Each coordinate is multiplied by scale on the
// way. Returns null when the memory is not available.
PE_HORIZON* emit(const std::vector<Record>& recs, double scale) {
    size_t points = 0;
    for (auto& r : recs)
        points += r.pts.size();
    size_t bytes = recs.size() * sizeof(PE_HORIZON) + points * sizeof(double[2]);
    void* block = malloc(bytes);
    if (!block)
        return nullptr;
    PE_HORIZON* h = static_cast<PE_HORIZON*>(block);
    double(*coords)[2] = reinterpret_cast<double(*)[2]>(h + recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
        const Record& r = recs[i];
        // Each header repeats the number of records, so the length of the array can be read from
        // the first one.
        h[i].count = static_cast<int>(recs.size());
        h[i].kind = r.kind;
        h[i].inclusive = r.inclusive;
        h[i].replicate = r.replicate;
        h[i].size = static_cast<int>(r.pts.size());
        h[i].coord = coords;
        for (auto& p : r.pts) {
            (*coords)[0] = p.x * scale;
            (*coords)[1] = p.y * scale;
            // The cursor runs on through all records, while the header's coord keeps the start of
            // its own points.
            ++coords;
        }
    }
    return h;
}

// Degrees per unit of the geographic system of a system.
double unitDegrees(const pe_object* cs) {
    // A projected system takes the angular unit of its base system. The unit's factor is in
    // radians, so pi / 200 gives 0.9 degrees per unit. A missing unit or a factor not above zero
    // counts as degrees.
    const pe_object* g = cs->geographic ? cs : cs->geogcs.get();
    double f = g && g->unit ? g->unit->value : 0.0;
    return f > 0 ? f / kDeg : 1.0;
}

} // namespace

// Looks a method up by code first and by name when no code matches, then fills the domain fields
// that gcsRecord and poles() read. The centre, standard parallels and height must be set
// beforehand, since the cap radius and the polar latitude are derived from them.
void classifyMethod(MethodData& m) {
    const Rule* found = nullptr;
    for (const Rule& r : kRules) {
        // Skipping zero slots also keeps a method without a code, epsg 0, from matching a row
        // here.
        for (int c : r.epsg)
            if (c != 0 && c == m.epsg)
                found = &r;
        if (found)
            break;
    }
    if (!found) {
        std::string n = normalizedName(m.name);
        // Longest matching name first, so that "natural earth ii" is not taken
        // for "natural earth".
        size_t best = 0;
        for (const Rule& r : kRules)
            for (const char* rn : r.names) {
                if (!rn)
                    continue;
                size_t len = strlen(rn);
                // The rule's name must start the method name and end at a word boundary. "mercator
                // (variant a)" matches "mercator", but "eckert ii" does not match "eckert i",
                // because another letter follows. A method name shorter than the rule's fails the
                // compare, so n[len] is not read past the end.
                if (n.compare(0, len, rn) == 0 &&
                    (n.size() == len || n[len] == ' ' || n[len] == '(') && len > best) {
                    best = len;
                    found = &r;
                }
            }
    }
    // The remaining fields keep their defaults, which the unknown domain does not use.
    if (!found) {
        m.projCode = PE_PRJ_OTHER;
        m.domain = kDomainUnknown;
        return;
    }
    m.projCode = found->projCode;
    m.domain = found->domain;
    m.rimType = found->rimType;
    m.cylindrical = found->cylindrical;
    switch (found->projCode) {
    case PE_PRJ_ORTHOGRAPHIC:
    case PE_PRJ_STEREOGRAPHIC:
        m.capRadius = 90;
        break;
    case PE_PRJ_POLAR_STEREOGRAPHIC:
        // The centre is moved onto a pole, so that cap() takes its polar branch. A standard
        // parallel decides which pole: phi1 = -71 gives -90 even when lat0 is 0. Without one the
        // sign of lat0 decides.
        m.capRadius = 90;
        if (std::fabs(std::fabs(m.lat0) - 90) > kEps)
            m.lat0 = (m.hasPhi1 ? m.phi1 : m.lat0) >= 0 ? 90 : -90;
        break;
    case PE_PRJ_GNOMONIC:
        // The gnomonic radius grows with the tangent of the distance and is infinite at 90
        // degrees, so the cap has to end well before that.
        m.capRadius = 60;
        break;
    case PE_PRJ_PERSPECTIVE: {
        // The visible cap from a height h above a sphere of the Earth's size.
        const double radius = 6371008.8;
        // The line of sight touches the sphere where the cosine is radius / (radius + height): a
        // height of 35786000 m gives about 81.3 degrees. Without a positive height 80 is used. The
        // limit of 89 below takes effect from roughly 358,700 km up.
        m.capRadius = m.height > 0 ? acos(radius / (radius + m.height)) / kDeg : 80.0;
        m.capRadius = std::min(m.capRadius, 89.0);
        break;
    }
    // Here capRadius measures the cap left out around the antipode, not the valid area.
    case PE_PRJ_LAMBERT_AZIMUTHAL:
    case PE_PRJ_AZIMUTHAL_EQUIDISTANT:
        m.capRadius = kAntiCapRadius;
        break;
    default:
        break;
    }
}

} // namespace projeng

using namespace projeng;

namespace {

// The record is built in degrees and scaled to the system's angular unit on output: in a unit of
// 0.9 degrees, 180 becomes 200.
PE_HORIZON* gcsHorizon(const pe_object* cs) {
    std::vector<Record> recs;
    if (cs->geographic) {
        recs.push_back(rect(-180, -90, 180, 90));
    } else {
        recs.push_back(gcsRecord(cs->method));
    }
    return emit(recs, 1.0 / unitDegrees(cs));
}

// Takes the geographic horizon, samples its outline, projects the samples and builds the horizon
// from the results. Sampling comes first because a straight edge in degrees is usually a curve on
// the map, and corners alone would miss it. Returns null for geographic systems, unknown domains,
// a failed projection or an outline without area.
PE_HORIZON* pcsHorizon(const pe_object* cs) {
    if (cs->geographic || cs->method.domain == kDomainUnknown)
        return nullptr;
    Record g = gcsRecord(cs->method);
    std::vector<Pt> ring = densifiedRing(g);
    double toUnit = 1.0 / unitDegrees(cs);
    // Longitude and latitude alternate in one flat array, which is passed as pairs and overwritten
    // in place with the projected coordinates.
    std::vector<double> xy(ring.size() * 2);
    for (size_t i = 0; i < ring.size(); ++i) {
        xy[2 * i] = ring[i].x * toUnit;
        xy[2 * i + 1] = ring[i].y * toUnit;
    }
    int n = static_cast<int>(ring.size());
    if (pe_geog_to_proj(const_cast<pe_object*>(cs), n, reinterpret_cast<double(*)[2]>(xy.data())) <=
        0)
        return nullptr;
    std::vector<Pt> out;
    double xmin = 1e300, ymin = 1e300, xmax = -1e300, ymax = -1e300;
    for (int i = 0; i < n; ++i) {
        double x = xy[2 * i], y = xy[2 * i + 1];
        // An infinite result would stretch the bounds without limit, so non-finite points are left
        // out here and again in the second pass.
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
        ymin = std::min(ymin, y);
        ymax = std::max(ymax, y);
    }
    // With no finite point the bounds are still inverted, so this test catches that case as well
    // as an outline of no width or height.
    if (!(xmax > xmin) || !(ymax > ymin))
        return nullptr;
    // Relative to the larger extent, so it suits any linear unit: a map 40,000 km wide gives 4 cm.
    double tol = 1e-9 * std::max(xmax - xmin, ymax - ymin);
    for (int i = 0; i < n; ++i) {
        double x = xy[2 * i], y = xy[2 * i + 1];
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        // Drops points that coincide with the one before. Where a pole maps to a point, the
        // hundreds of samples along that edge of the rectangle shrink to one.
        if (!out.empty() && std::fabs(out.back().x - x) <= tol &&
            std::fabs(out.back().y - y) <= tol)
            continue;
        out.push_back({x, y});
    }
    Record r;
    // A cylindrical method maps a longitude and latitude rectangle to a rectangle, so the bounds
    // describe it fully.
    if (cs->method.cylindrical && g.kind == PE_HORIZON_RECT) {
        r = rect(xmin, ymin, xmax, ymax);
    } else {
        if (out.size() < 3)
            return nullptr;
        r.kind = PE_HORIZON_POLY;
        r.pts = std::move(out);
        closeClockwise(r.pts);
        // A closed triangle has four points. A ring that goes out and back over the same points
        // can still have three after closing and encloses nothing.
        if (r.pts.size() < 4)
            return nullptr;
    }
    // The coordinates are already in the projected unit, so they are not scaled.
    return emit({r}, 1.0);
}

// Packs a pole into four bits, the state in the lower two and the type above them: state 1 with
// type 2 gives 9.
unsigned char poleBits(int state, int type) {
    return static_cast<unsigned char>((state & 3) | ((type & 3) << 2));
}

// Derives the state of both poles and the world flag from the same domain that shapes the horizon,
// so a change of a domain in gcsRecord has to be matched here. Both poles start as outside, and
// each case sets just what differs.
void poles(const pe_object* cs, int& nState, int& nType, int& sState, int& sType, bool& world) {
    nState = sState = PE_POLE_OUTSIDE;
    nType = sType = PE_POLE_TYPE_NONE;
    world = false;
    if (cs->geographic) {
        nState = sState = PE_POLE_RIM;
        nType = sType = PE_POLE_TYPE_LINE;
        world = true;
        return;
    }
    const MethodData& m = cs->method;
    switch (m.domain) {
    case kDomainWorld:
        nState = sState = PE_POLE_RIM;
        nType = sType = m.rimType;
        world = true;
        break;
    case kDomainBand:
        nState = sState = PE_POLE_INSIDE;
        nType = sType = PE_POLE_TYPE_POINT;
        break;
    // The pole on the far side of the equator is cut off by the horizon and keeps its initial
    // outside state.
    case kDomainConformalConic:
        if (coneNorth(m)) {
            nState = PE_POLE_RIM;
            nType = PE_POLE_TYPE_POINT;
        } else {
            sState = PE_POLE_RIM;
            sType = PE_POLE_TYPE_POINT;
        }
        break;
    case kDomainCap: {
        for (int k = 0; k < 2; ++k) {
            // With an orthographic centre at latitude 40 the north pole is 50 degrees away and
            // inside, the south pole 130 away and outside. A centre on the equator has both at 90,
            // on the rim; the tolerance keeps rounding from tipping them to either side.
            double d = angularDistance(m.lat0, m.lon0, k == 0 ? 90 : -90, 0);
            int state = d < m.capRadius - 1e-7
                            ? PE_POLE_INSIDE
                            : (d <= m.capRadius + 1e-7 ? PE_POLE_RIM : PE_POLE_OUTSIDE);
            int type = state == PE_POLE_OUTSIDE ? PE_POLE_TYPE_NONE : PE_POLE_TYPE_POINT;
            (k == 0 ? nState : sState) = state;
            (k == 0 ? nType : sType) = type;
        }
        break;
    }
    case kDomainAntiCap: {
        for (int k = 0; k < 2; ++k) {
            // Measured from the antipode, where the excluded cap lies. With the centre on the
            // north pole the south pole is at distance 0 and outside, while the north pole is at
            // 180 and inside.
            double d = angularDistance(-m.lat0, m.lon0 + 180, k == 0 ? 90 : -90, 0);
            bool excluded = d < m.capRadius + 1e-7;
            (k == 0 ? nState : sState) = excluded ? PE_POLE_OUTSIDE : PE_POLE_INSIDE;
            (k == 0 ? nType : sType) = excluded ? PE_POLE_TYPE_NONE : PE_POLE_TYPE_POINT;
        }
        // The small excluded cap does not stop the system from counting as a world map.
        world = true;
        break;
    }
    default:
        break; // Mercator and unknown methods: the poles are not mapped
    }
}

} // namespace

extern "C" {

PE_HORIZON* pe_generate_horizon(PE_COORDSYS cs) {
    if (!isCoordSys(cs))
        return nullptr;
    // Building the records can throw when memory runs out, and an exception must not leave a
    // function with C linkage; callers get null instead.
    try {
        return gcsHorizon(cs);
    } catch (...) {
        return nullptr;
    }
}

// Unlike pe_generate_horizon, this also answers null for a valid handle when the system is
// geographic or its method has no projected horizon.
PE_HORIZON* pe_horizon_pcs_generate(PE_COORDSYS cs) {
    if (!isCoordSys(cs))
        return nullptr;
    try {
        return pcsHorizon(cs);
    } catch (...) {
        return nullptr;
    }
}

void pe_horizon_del(PE_HORIZON* horizon) {
    // Headers and coordinates share the block made by emit, so the pointer must be the first
    // record as returned. Null is accepted.
    free(horizon);
}

PE_PCSINFO* pe_pcsinfo_generate(PE_COORDSYS cs) {
    if (!isCoordSys(cs))
        return nullptr;
    // calloc leaves any field not set below at zero.
    PE_PCSINFO* info = static_cast<PE_PCSINFO*>(calloc(1, sizeof(PE_PCSINFO)));
    if (!info)
        return nullptr;
    int nState, nType, sState, sType;
    bool world;
    poles(cs, nState, nType, sState, sType, world);
    // The stored longitude is in degrees and is converted to the unit of the geographic system: 9
    // degrees become 10 in a unit of 0.9 degrees.
    info->central_meridian = cs->geographic ? 0.0 : cs->method.lon0 / unitDegrees(cs);
    // The north pole takes the low four bits and the south pole the high four, so poles that both
    // pack to 9 give 0x99.
    info->flags =
        static_cast<unsigned char>(poleBits(nState, nType) | (poleBits(sState, sType) << 4));
    info->flags2 = world ? 4 : 0;
    return info;
}

void pe_pcsinfo_del(PE_PCSINFO* info) {
    free(info);
}

} // extern "C"
