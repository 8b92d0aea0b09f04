// The GEOGTRAN text form of geographic transformations:
//
//   GEOGTRAN["name",GEOGCS[...],GEOGCS[...],
//            METHOD["Geocentric_Translation",AUTHORITY["EPSG","9603"]],
//            PARAMETER["X_Axis_Translation",-8.0],...,
//            AUTHORITY["EPSG","1173"]]
//
// The two GEOGCS elements are the systems' own text forms. Parameter values
// are in metres (translations, lengths), arc-seconds (rotations, offsets),
// parts per million (scale difference) or plain numbers; grid files are
// given by name as a quoted value. Methods and parameters are known by the
// names below or by an AUTHORITY element; the reader rebuilds the
// transformation through its WKT2 form.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pe_internal.h"

namespace projeng {
namespace {

// One supported method. shortName goes into the GEOGTRAN text and epsgName into the WKT2 built on
// reading; a method without a usable EPSG code is recognised by either name.
struct MethodDef {
    int code;
    const char* shortName;
    const char* epsgName;
};

// Both directions use this table, so a method without a row can be neither written nor read. Codes
// and names must stay unique, since the lookups return the first match.
const MethodDef kMethods[] = {
    {9603, "Geocentric_Translation", "Geocentric translations (geog2D domain)"},
    {9606, "Position_Vector", "Position Vector transformation (geog2D domain)"},
    {9607, "Coordinate_Frame", "Coordinate Frame rotation (geog2D domain)"},
    {9604, "Molodensky", "Molodensky"},
    {9605, "Molodensky_Abridged", "Abridged Molodensky"},
    {9636, "Molodensky_Badekas", "Molodensky-Badekas (CF geog2D domain)"},
    {9619, "Geographic_2D_Offset", "Geographic2D offsets"},
    {9601, "Longitude_Rotation", "Longitude rotation"},
    {9613, "NADCON", "NADCON"},
    {9614, "NTv1", "NTv1"},
    {9615, "NTv2", "NTv2"},
};

// The text carries no units, so the kind alone fixes them: geogtranText() converts to that unit
// and parseGeogtranText() declares it in the WKT2. kFile marks a quoted name instead of a number.
enum ParamKind { kLinear, kArcSecond, kPpm, kUnity, kFile };

struct ParamDef {
    int code;
    const char* shortName;
    const char* epsgName;
    ParamKind kind;
};

// Changing a row's kind changes the meaning of numbers in texts already written, because the unit
// is implied by the parameter.
const ParamDef kParams[] = {
    {8605, "X_Axis_Translation", "X-axis translation", kLinear},
    {8606, "Y_Axis_Translation", "Y-axis translation", kLinear},
    {8607, "Z_Axis_Translation", "Z-axis translation", kLinear},
    {8608, "X_Axis_Rotation", "X-axis rotation", kArcSecond},
    {8609, "Y_Axis_Rotation", "Y-axis rotation", kArcSecond},
    {8610, "Z_Axis_Rotation", "Z-axis rotation", kArcSecond},
    {8611, "Scale_Difference", "Scale difference", kPpm},
    {8617, "X_Coordinate_of_Rotation_Origin", "Ordinate 1 of evaluation point", kLinear},
    {8618, "Y_Coordinate_of_Rotation_Origin", "Ordinate 2 of evaluation point", kLinear},
    {8667, "Z_Coordinate_of_Rotation_Origin", "Ordinate 3 of evaluation point", kLinear},
    {8654, "Semi_Major_Axis_Difference", "Semi-major axis length difference", kLinear},
    {8655, "Flattening_Difference", "Flattening difference", kUnity},
    {8601, "Latitude_Offset", "Latitude offset", kArcSecond},
    {8602, "Longitude_Offset", "Longitude offset", kArcSecond},
    {8656, "Dataset", "Latitude and longitude difference file", kFile},
    {8657, "Latitude_Difference_File", "Latitude difference file", kFile},
    {8658, "Longitude_Difference_File", "Longitude difference file", kFile},
};

// Radians in one arc-second: pi over 180 * 3600 = 648000.
constexpr double kArcSecondRad = M_PI / 648000.0;

const MethodDef* methodByCode(int code) {
    for (auto& m : kMethods)
        if (m.code == code)
            return &m;
    return nullptr;
}

// Ignores case but needs the whole name: "ntv2" finds 9615, "NTv" finds nothing.
const MethodDef* methodByName(const std::string& n) {
    for (auto& m : kMethods)
        if (strcasecmp(n.c_str(), m.shortName) == 0 || strcasecmp(n.c_str(), m.epsgName) == 0)
            return &m;
    return nullptr;
}

const ParamDef* paramByCode(int code) {
    for (auto& p : kParams)
        if (p.code == code)
            return &p;
    return nullptr;
}

const ParamDef* paramByName(const std::string& n) {
    for (auto& p : kParams)
        if (strcasecmp(n.c_str(), p.shortName) == 0 || strcasecmp(n.c_str(), p.epsgName) == 0)
            return &p;
    return nullptr;
}

// Shortest text that reads back as the same double.
std::string number(double v) {
    char buf[40];
    // 15 digits keep common values short, so 0.1 stays "0.1"; 17 are enough for any finite double.
    // 0.1 + 0.2 fails to read back at 15 and 16 digits and ends as 0.30000000000000004.
    for (int prec = 15; prec <= 17; ++prec) {
        snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (strtod(buf, nullptr) == v)
            break;
    }
    std::string s(buf);
    // Gives whole numbers a decimal part, so -8 is written "-8.0". The 'e' leaves forms like 1e+20
    // alone, and the 'n' does the same for inf and nan.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

// Doubles inner quotes, so A"B becomes "A""B"; Reader::item() undoes this.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Accepts only the exact authority name "EPSG" with a positive decimal code that fits an int. On
// false, out is left unchanged.
bool epsgCode(const char* auth, const char* code, int& out) {
    if (!auth || !code || strcmp(auth, "EPSG") != 0)
        return false;
    char* end = nullptr;
    long v = strtol(code, &end, 10);
    // An empty code also ends at '\0', but strtol then gives 0, which the range test rejects.
    if (*end != '\0' || v <= 0 || v > 0x7fffffff)
        return false;
    out = static_cast<int>(v);
    return true;
}

// The result begins with a comma, so it can be appended straight after a preceding element. Codes
// from 100000 up are written under secondAuthority(), lower ones under EPSG: 1173 gives
// ,AUTHORITY["EPSG","1173"].
std::string authority(int code) {
    return ",AUTHORITY[\"" + std::string(code >= 100000 ? secondAuthority() : "EPSG") + "\",\"" +
           std::to_string(code) + "\"]";
}

// --- a small reader of bracketed WKT -------------------------------------------

struct Node;
// One comma-separated element of a node. Only the field that matches type holds a meaningful
// value.
struct Item {
    enum Type { String, Number, Child } type = String;
    std::string text;
    double value = 0;
    size_t child = 0; // index into the node list
};
// begin and end are a half-open range of offsets into the parsed text, which lets a nested GEOGCS
// be cut out and handed on unchanged. end is set only once the closing bracket has been read.
struct Node {
    std::string keyword;
    std::vector<Item> items;
    size_t begin = 0, end = 0; // the node's text
};

// Recursive descent: node() reads a keyword and its brackets, item() reads one element and calls
// node() again for a nested one. The text is not copied and must outlive the reader; pos_ is never
// rewound, so one reader serves one parse.
class Reader {
  public:
    Reader(const char* s, size_t n) : s_(s), n_(n) {}

    // Parses the whole text as one node; false on any fault.
    bool parse(std::vector<Node>& nodes) {
        // Nodes are appended, so the list must start empty for the root to be at index 0. After a
        // failure it can hold half-filled nodes.
        nodes_ = &nodes;
        size_t root;
        if (!node(0, root))
            return false;
        skip();
        // Only white space may follow the closing bracket of the root.
        return pos_ == n_;
    }

  private:
    // These limits bound recursion and memory for arbitrary input. The root is at depth 0, so nine
    // levels are possible; kMaxNodes counts the nodes of the whole tree.
    static constexpr int kMaxDepth = 8;
    static constexpr size_t kMaxItems = 64;
    static constexpr size_t kMaxNodes = 512;

    void skip() {
        // The cast matters: isspace() is undefined for negative char values, which bytes above 127
        // can be.
        while (pos_ < n_ && isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }

    bool node(int depth, size_t& index) {
        if (depth > kMaxDepth || nodes_->size() >= kMaxNodes)
            return false;
        skip();
        size_t begin = pos_;
        while (pos_ < n_ && (isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
            ++pos_;
        if (pos_ == begin)
            return false;
        // The parent takes its place before its children are read. It is then reached by index
        // each time, because a nested node() call may grow the vector and leave a reference
        // dangling.
        index = nodes_->size();
        nodes_->push_back(Node());
        (*nodes_)[index].keyword.assign(s_ + begin, pos_ - begin);
        (*nodes_)[index].begin = begin;
        skip();
        if (pos_ >= n_ || (s_[pos_] != '[' && s_[pos_] != '('))
            return false;
        // Either bracket style is accepted, but a node must close with the style it opened with.
        char close = s_[pos_] == '[' ? ']' : ')';
        ++pos_;
        // Every pass needs an item, so empty brackets and a comma just before the closing bracket
        // both fail.
        for (;;) {
            if ((*nodes_)[index].items.size() >= kMaxItems)
                return false;
            Item it;
            if (!item(depth, it))
                return false;
            (*nodes_)[index].items.push_back(it);
            skip();
            if (pos_ >= n_)
                return false;
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] != close)
                return false;
            ++pos_;
            break;
        }
        (*nodes_)[index].end = pos_;
        return true;
    }

    bool item(int depth, Item& it) {
        skip();
        if (pos_ >= n_)
            return false;
        char c = s_[pos_];
        if (c == '"') {
            ++pos_;
            it.type = Item::String;
            for (;;) {
                if (pos_ >= n_)
                    return false;
                if (s_[pos_] == '"') {
                    // Two quotes in a row stand for one quote inside the string; a single one ends
                    // it.
                    if (pos_ + 1 < n_ && s_[pos_ + 1] == '"') {
                        it.text += '"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return true;
                }
                it.text += s_[pos_++];
            }
        }
        if (c == '-' || c == '+' || c == '.' || isdigit(static_cast<unsigned char>(c))) {
            size_t begin = pos_;
            // Collects a candidate token of at most 64 characters. If a longer run is cut here,
            // the rest is neither comma nor bracket and node() fails.
            while (pos_ < n_ && pos_ - begin < 64 && strchr("+-.0123456789eE", s_[pos_]))
                ++pos_;
            std::string t(s_ + begin, pos_ - begin);
            char* end = nullptr;
            it.value = strtod(t.c_str(), &end);
            // The whole token must be one finite number: 1-2 is collected above but rejected here,
            // as is 1e999, which overflows to infinity.
            if (end == t.c_str() || *end != '\0' || !std::isfinite(it.value))
                return false;
            it.type = Item::Number;
            return true;
        }
        it.type = Item::Child;
        return node(depth + 1, it.child);
    }

    const char* s_;
    size_t n_;
    size_t pos_ = 0;
    std::vector<Node>* nodes_ = nullptr;
};

// The code of a node's AUTHORITY child; 0 when it has none. auth receives the
// authority's name.
int authorityOf(const std::vector<Node>& nodes, const Node& n, std::string* auth = nullptr) {
    for (auto& it : n.items) {
        if (it.type != Item::Child)
            continue;
        const Node& c = nodes[it.child];
        // An AUTHORITY without exactly two items is passed over and the search goes on. The first
        // one with two items decides, even when its code turns out unusable and the result is 0.
        if (strcasecmp(c.keyword.c_str(), "AUTHORITY") != 0 || c.items.size() != 2)
            continue;
        if (c.items[0].type != Item::String)
            return 0;
        long v = 0;
        // The code may be bare or quoted: 1173 and "1173" give the same result.
        if (c.items[1].type == Item::Number) {
            v = static_cast<long>(c.items[1].value);
        } else {
            char* end = nullptr;
            v = strtol(c.items[1].text.c_str(), &end, 10);
            if (*end != '\0')
                return 0;
        }
        if (v <= 0 || v > 0x7fffffff)
            return 0;
        if (auth)
            *auth = c.items[0].text;
        return static_cast<int>(v);
    }
    return 0;
}

// Turns one GEOGCS element into WKT2 for parseGeogtranText(). An empty string means the text could
// not be read or is not a 2D geographic system.
std::string wkt2Of(PJ_CONTEXT* ctx, const char* text, size_t len) {
    std::string t(text, len);
    const char* options[] = {"STRICT=NO", nullptr};
    PjPtr crs(proj_create_from_wkt(ctx, t.c_str(), options, nullptr, nullptr));
    if (!crs)
        return std::string();
    // A GEOGCS with a TOWGS84 element is read by PROJ as a bound CRS; only the system itself is
    // wanted here, without that attached transformation.
    if (proj_get_type(crs.get()) == PJ_TYPE_BOUND_CRS)
        crs.reset(proj_get_source_crs(ctx, crs.get()));
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS)
        return std::string();
    // A system the database holds is written as the database's, so that its
    // code travels with it.
    int code = engineCode(ctx, crs.get());
    if (code == 0)
        code = identifyCode(ctx, crs.get());
    if (code > 0) {
        PjPtr db(fromDatabase(ctx, code, PJ_CATEGORY_CRS));
        // The database entry replaces the parsed system only if both are equivalent. Axis order is
        // ignored, since a GEOGCS text and the database entry may differ in it alone.
        if (db && proj_is_equivalent_to_with_ctx(ctx, db.get(), crs.get(),
                                                 PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
            crs = std::move(db);
    }
    const char* wopts[] = {"MULTILINE=NO", nullptr};
    // PROJ owns the returned text and ties it to crs, so it is copied before crs is released.
    const char* w = proj_as_wkt(ctx, crs.get(), PJ_WKT2_2019, wopts);
    return w ? std::string(w) : std::string();
}

} // namespace

// Takes the method and parameters from op, but the name, code and system texts from gt. Anything
// the tables cannot express gives an empty string, never a partial text.
std::string geogtranText(PJ_CONTEXT* ctx, PJ* op, const pe_object& gt) {
    if (proj_get_type(op) != PJ_TYPE_TRANSFORMATION)
        return std::string();
    if (!gt.gcs1 || !gt.gcs2)
        return std::string();
    const std::string& g1 = gt.gcs1->text;
    const std::string& g2 = gt.gcs2->text;
    if (g1.compare(0, 7, "GEOGCS[") != 0 || g2.compare(0, 7, "GEOGCS[") != 0)
        return std::string();
    const char* mName = nullptr;
    const char* mAuth = nullptr;
    const char* mCode = nullptr;
    int code = 0;
    if (!proj_coordoperation_get_method_info(ctx, op, &mName, &mAuth, &mCode))
        return std::string();
    // An EPSG code takes precedence: if it is not in the table, the name is not tried. The name
    // counts only when there is no usable EPSG code.
    const MethodDef* m =
        epsgCode(mAuth, mCode, code) ? methodByCode(code) : methodByName(mName ? mName : "");
    if (!m)
        return std::string();
    std::string t = "GEOGTRAN[" + quoted(gt.name) + "," + g1 + "," + g2 + ",METHOD[" +
                    quoted(m->shortName) + authority(m->code) + "]";
    int n = proj_coordoperation_get_param_count(ctx, op);
    for (int i = 0; i < n; ++i) {
        const char* pName = nullptr;
        const char* pAuth = nullptr;
        const char* pCode = nullptr;
        double value = 0, conv = 0;
        const char* valueString = nullptr;
        if (!proj_coordoperation_get_param(ctx, op, i, &pName, &pAuth, &pCode, &value, &valueString,
                                           &conv, nullptr, nullptr, nullptr, nullptr))
            return std::string();
        const ParamDef* p =
            epsgCode(pAuth, pCode, code) ? paramByCode(code) : paramByName(pName ? pName : "");
        if (!p)
            return std::string();
        t += ",PARAMETER[" + quoted(p->shortName) + ",";
        if (p->kind == kFile) {
            if (!valueString || !*valueString)
                return std::string();
            t += quoted(valueString);
        } else {
            // conv is the factor to the SI unit. A zero, negative or NaN factor is replaced by 1,
            // which takes the value as already in SI.
            if (!(conv > 0))
                conv = 1.0;
            // Going through SI makes the result independent of the unit stored in op. A rotation
            // of 0.5 arc-seconds becomes about 2.424e-6 rad and is written as 0.5; a scale of 2
            // ppm becomes 2e-6 and is written as 2.0.
            double si = value * conv;
            double v =
                p->kind == kArcSecond ? si / kArcSecondRad : (p->kind == kPpm ? si * 1e6 : si);
            t += number(v);
        }
        t += "]";
    }
    if (gt.code > 0)
        t += authority(gt.code);
    t += "]";
    return t;
}

// Checks the tree, then assembles a COORDINATEOPERATION text and lets PROJ build the object, which
// the caller must destroy. Returns nullptr for any element that is not understood.
PJ* parseGeogtranText(PJ_CONTEXT* ctx, const char* text, size_t len) {
    std::vector<Node> nodes;
    Reader reader(text, len);
    if (!reader.parse(nodes) || nodes.empty())
        return nullptr;
    const Node& root = nodes[0];
    if (strcasecmp(root.keyword.c_str(), "GEOGTRAN") != 0 || root.items.empty() ||
        root.items[0].type != Item::String)
        return nullptr;
    std::string gcs[2];
    int gcsCount = 0;
    const MethodDef* method = nullptr;
    std::string params;
    // After the name, elements may come in any order, except that the first GEOGCS is the source
    // and the second the target.
    for (size_t i = 1; i < root.items.size(); ++i) {
        const Item& it = root.items[i];
        if (it.type != Item::Child)
            return nullptr;
        const Node& c = nodes[it.child];
        if (strcasecmp(c.keyword.c_str(), "GEOGCS") == 0) {
            // Tested before the store, because gcs has room for two.
            if (gcsCount >= 2)
                return nullptr;
            gcs[gcsCount] = wkt2Of(ctx, text + c.begin, c.end - c.begin);
            if (gcs[gcsCount].empty())
                return nullptr;
            ++gcsCount;
        } else if (strcasecmp(c.keyword.c_str(), "METHOD") == 0) {
            if (method || c.items.empty() || c.items[0].type != Item::String)
                return nullptr;
            std::string auth;
            int code = authorityOf(nodes, c, &auth);
            method =
                code > 0 && auth == "EPSG" ? methodByCode(code) : methodByName(c.items[0].text);
            if (!method)
                return nullptr;
        } else if (strcasecmp(c.keyword.c_str(), "PARAMETER") == 0) {
            // Items after the value are allowed, since a parameter may carry its own AUTHORITY.
            if (c.items.size() < 2 || c.items[0].type != Item::String)
                return nullptr;
            std::string auth;
            int code = authorityOf(nodes, c, &auth);
            const ParamDef* p =
                code > 0 && auth == "EPSG" ? paramByCode(code) : paramByName(c.items[0].text);
            if (!p)
                return nullptr;
            const Item& v = c.items[1];
            // The second bracket closes the enclosing PARAMETER or PARAMETERFILE, so id must be
            // appended last.
            std::string id = ",ID[\"EPSG\"," + std::to_string(p->code) + "]]";
            if (p->kind == kFile) {
                if (v.type != Item::String || v.text.empty())
                    return nullptr;
                params += ",PARAMETERFILE[" + quoted(p->epsgName) + "," + quoted(v.text) + id;
            } else {
                if (v.type != Item::Number)
                    return nullptr;
                // The arc-second factor is kArcSecondRad to 15 digits, so numbers keep the unit
                // geogtranText() wrote them in.
                const char* unit = p->kind == kLinear ? "LENGTHUNIT[\"metre\",1]"
                                   : p->kind == kArcSecond
                                       ? "ANGLEUNIT[\"arc-second\",4.84813681109536E-06]"
                                   : p->kind == kPpm ? "SCALEUNIT[\"parts per million\",1E-06]"
                                                     : "SCALEUNIT[\"unity\",1]";
                params +=
                    ",PARAMETER[" + quoted(p->epsgName) + "," + number(v.value) + "," + unit + id;
            }
        } else if (strcasecmp(c.keyword.c_str(), "AUTHORITY") != 0) {
            // AUTHORITY is let through here and read after the loop; any other keyword fails the
            // whole text.
            return nullptr;
        }
    }
    if (gcsCount != 2 || !method)
        return nullptr;
    std::string auth;
    int code = authorityOf(nodes, root, &auth);
    std::string w = "COORDINATEOPERATION[" + quoted(root.items[0].text) + ",SOURCECRS[" + gcs[0] +
                    "],TARGETCRS[" + gcs[1] + "],METHOD[" + quoted(method->epsgName) +
                    ",ID[\"EPSG\"," + std::to_string(method->code) + "]]" + params;
    // An unrecognised authority only loses its ID; the transformation is still built. The test on
    // the first character keeps an empty secondAuthority() from matching an empty name.
    if (code > 0 && (auth == "EPSG" || (*secondAuthority() && auth == secondAuthority())))
        w += ",ID[" + quoted(auth) + "," + std::to_string(code) + "]";
    w += "]";
    const char* options[] = {"STRICT=NO", nullptr};
    return proj_create_from_wkt(ctx, w.c_str(), options, nullptr, nullptr);
}

} // namespace projeng
