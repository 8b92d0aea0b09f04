// Creation of systems and transformations (by code and by text), copies,
// deletion, kinds, names, text forms and parts.
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <proj_experimental.h>

#include "pe_internal.h"

namespace projeng {
namespace {

// Turns the radians the engine reports for angles into degrees, for the prime meridian and for the
// origins and parallels in MethodData.
constexpr double kRadToDeg = 180.0 / M_PI;

// Accepts the text only when the whole of it is a number from 1 to 2147483647: "4326" gives 4326,
// while "4326a", "0", "-5" and an empty or null text fail. On failure out keeps its old value, so
// callers read it only after true.
bool parseCode(const char* s, int& out) {
    if (!s || !*s)
        return false;
    char* end = nullptr;
    long v = strtol(s, &end, 10);
    if (*end != '\0' || v <= 0 || v > 0x7fffffff)
        return false;
    out = static_cast<int>(v);
    return true;
}

// PROJ hands back null for a name it does not have, and building a std::string from null is
// undefined, so null becomes "".
std::string str(const char* s) {
    return s ? std::string(s) : std::string();
}

// The unit is that of the first axis, as both axes of the systems built here are taken to share
// it. The value is the factor to the SI unit: 1 for the metre, about 0.0174533 (radians) for the
// degree.
std::unique_ptr<pe_object> makeUnit(PJ_CONTEXT* ctx, PJ* crs) {
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    if (!cs)
        return nullptr;
    double factor = 0;
    const char* unitName = nullptr;
    const char* unitAuth = nullptr;
    const char* unitCode = nullptr;
    if (!proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, &unitName,
                               &unitAuth, &unitCode))
        return nullptr;
    auto u = std::make_unique<pe_object>(Kind::Unit);
    u->part = true;
    u->name = str(unitName);
    u->value = factor;
    int c = 0;
    // A code is kept only under EPSG; a unit identified by another authority still has its name
    // and factor but gets no code from here.
    if (unitAuth && strcmp(unitAuth, "EPSG") == 0 && parseCode(unitCode, c))
        u->code = c;
    return u;
}

// The longitude comes in the meridian's own unit and is stored in degrees. Paris, given as
// 2.5969213 grads, is 2.5969213 * 0.01570796 radians, which kRadToDeg turns into 2.33722917.
std::unique_ptr<pe_object> makePrimem(PJ_CONTEXT* ctx, PJ* crs) {
    PjPtr pm(proj_get_prime_meridian(ctx, crs));
    if (!pm)
        return nullptr;
    double lon = 0, conv = 0;
    if (!proj_prime_meridian_get_parameters(ctx, pm.get(), &lon, &conv, nullptr))
        return nullptr;
    auto p = std::make_unique<pe_object>(Kind::PrimeMeridian);
    p->part = true;
    p->name = str(proj_get_name(pm.get()));
    p->value = lon * conv * kRadToDeg;
    int c = 0;
    const char* auth = proj_get_id_auth_name(pm.get(), 0);
    if (auth && strcmp(auth, "EPSG") == 0 && parseCode(proj_get_id_code(pm.get(), 0), c))
        p->code = c;
    return p;
}

// Parameter slot of an EPSG parameter code, -1 when it has none.
int slotOf(int code) {
    // Methods give the same quantity different codes, so several codes share a slot: 8802, 8822
    // and 8833 are the longitudes of natural origin, false origin and origin in the name table
    // below, and lead to one slot.
    switch (code) {
    case 8806:
    case 8826:
    case 8816:
        return PE_PARM_X0;
    case 8807:
    case 8827:
    case 8817:
        return PE_PARM_Y0;
    case 8802:
    case 8822:
    case 8833:
        return PE_PARM_LAM0;
    case 8823:
    case 8832:
        return PE_PARM_PHI1;
    case 8824:
        return PE_PARM_PHI2;
    case 8805:
    case 8815:
    case 8819:
        return PE_PARM_K;
    case 8801:
    case 8821:
        return PE_PARM_PHI0;
    case 8812:
        return PE_PARM_LAMC;
    case 8811:
        return PE_PARM_PHIC;
    case 8813:
    case 1036:
        return PE_PARM_AZIMUTH;
    case 8814:
        return PE_PARM_ALPHA;
    case 8840:
        return PE_PARM_HEIGHT;
    default:
        // fillProjection takes -1 as the sign to try the parameter's name instead.
        return -1;
    }
}

// The same for parameters the database names without a code.
int slotOfName(const std::string& n) {
    // The table leads to a code and not straight to a slot, so slotOf stays the one place where
    // slots are assigned, and a parameter lands in the same slot by name as by code.
    static const struct {
        const char* name;
        int code;
    } names[] = {{"False easting", 8806},
                 {"False northing", 8807},
                 {"Longitude of natural origin", 8802},
                 {"Longitude of false origin", 8822},
                 {"Longitude of origin", 8833},
                 {"Latitude of natural origin", 8801},
                 {"Latitude of false origin", 8821},
                 {"Latitude of 1st standard parallel", 8823},
                 {"Latitude of 2nd standard parallel", 8824},
                 {"Latitude of standard parallel", 8832},
                 {"Scale factor at natural origin", 8805},
                 {"Longitude of projection centre", 8812},
                 {"Latitude of projection centre", 8811},
                 {"Azimuth of initial line", 8813},
                 {"Viewpoint height", 8840}};
    // The comparison ignores case: "false easting" finds 8806 and so PE_PARM_X0.
    for (auto& e : names)
        if (strcasecmp(e.name, n.c_str()) == 0)
            return slotOf(e.code);
    return -1;
}

// Fills the method, the parameters and the projection part of a projected system. o.geogcs and
// o.unit must be set before the call, because the values are converted into their units. False
// means the system has no conversion or the conversion no method; o may then be partly filled, and
// buildCoordSys drops it.
bool fillProjection(PJ_CONTEXT* ctx, PJ* crs, pe_object& o) {
    PjPtr conv(proj_crs_get_coordoperation(ctx, crs));
    if (!conv)
        return false;
    const char* mName = nullptr;
    const char* mAuth = nullptr;
    const char* mCode = nullptr;
    if (!proj_coordoperation_get_method_info(ctx, conv.get(), &mName, &mAuth, &mCode))
        return false;
    MethodData& m = o.method;
    m.name = str(mName);
    int c = 0;
    if (mAuth && strcmp(mAuth, "EPSG") == 0 && parseCode(mCode, c))
        m.epsg = c;

    // Without a usable unit the angles are expressed in degrees and the lengths in metres. The
    // test written as !(x > 0) also catches NaN, and keeps the divisions below from dividing by
    // zero.
    double gcsUnit = o.geogcs && o.geogcs->unit ? o.geogcs->unit->value : M_PI / 180.0;
    double pcsUnit = o.unit && o.unit->value > 0 ? o.unit->value : 1.0;
    if (!(gcsUnit > 0))
        gcsUnit = M_PI / 180.0;

    bool have[PE_PARM_MAX] = {};
    // Angles in degrees, by slot, beside the parameter objects that hold them in the geographic
    // system's unit. A slot without an angular parameter stays 0.
    double deg[PE_PARM_MAX] = {};
    int n = proj_coordoperation_get_param_count(ctx, conv.get());
    for (int i = 0; i < n; ++i) {
        const char* pName = nullptr;
        const char* pAuth = nullptr;
        const char* pCode = nullptr;
        double value = 0, unitConv = 0;
        const char* category = nullptr;
        if (!proj_coordoperation_get_param(ctx, conv.get(), i, &pName, &pAuth, &pCode, &value,
                                           nullptr, &unitConv, nullptr, nullptr, nullptr,
                                           &category))
            continue;
        // The code is tried first and the name second, so a parameter with an unknown code, or one
        // of another authority, is still placed when its name is in the table.
        int slot = -1;
        if (pAuth && strcmp(pAuth, "EPSG") == 0 && parseCode(pCode, c))
            slot = slotOf(c);
        if (slot < 0)
            slot = slotOfName(str(pName));
        // Parameters without a slot are left out, and when two fall into the same slot the first
        // one stays.
        if (slot < 0 || have[slot])
            continue;
        // A factor of zero or NaN would wipe out the value; with 1 it is taken as already being in
        // the base unit.
        if (!(unitConv > 0))
            unitConv = 1.0;
        double si = value * unitConv;
        std::string cat = str(category);
        double v = si;
        // An angle of 50 grads is 0.785398 radians: deg gets 45, and v is 45 in a system in
        // degrees or 50 in one in grads. A false easting of 500000 m in a system in US survey feet
        // (0.3048006 m) becomes about 1640416.67. Scale factors and other categories pass
        // unchanged.
        if (cat == "angular") {
            deg[slot] = si * kRadToDeg;
            v = si / gcsUnit;
        } else if (cat == "linear") {
            v = si / pcsUnit;
        }
        have[slot] = true;
        auto p = std::make_unique<pe_object>(Kind::Parameter);
        p->part = true;
        p->name = str(pName);
        p->value = v;
        if (pAuth && strcmp(pAuth, "EPSG") == 0 && parseCode(pCode, c))
            p->code = c;
        o.params[slot] = std::move(p);
    }
    // In degrees whatever the unit of the geographic system; inverseByIteration counts on that
    // when it converts lon0 for its starting point. The origin's longitude goes before that of the
    // projection centre, and 0 stands in when neither is given.
    m.lon0 =
        have[PE_PARM_LAM0] ? deg[PE_PARM_LAM0] : (have[PE_PARM_LAMC] ? deg[PE_PARM_LAMC] : 0.0);
    m.lat0 =
        have[PE_PARM_PHI0] ? deg[PE_PARM_PHI0] : (have[PE_PARM_PHIC] ? deg[PE_PARM_PHIC] : 0.0);
    // The flags tell a parallel given as 0 from one not given at all, since phi1 and phi2 are 0 in
    // both cases.
    m.hasPhi1 = have[PE_PARM_PHI1];
    m.hasPhi2 = have[PE_PARM_PHI2];
    m.phi1 = deg[PE_PARM_PHI1];
    m.phi2 = deg[PE_PARM_PHI2];
    // The parameter is held in the projected unit, so it is multiplied back to metres: 1000 in a
    // system in feet of 0.3048 m gives 304.8.
    m.height = o.params[PE_PARM_HEIGHT] ? o.params[PE_PARM_HEIGHT]->value * pcsUnit : 0.0;
    // Runs when the name, code and values are already in m, and before projCode is read for the
    // projection part below.
    classifyMethod(m);
    auto prj = std::make_unique<pe_object>(Kind::Projection);
    prj->part = true;
    prj->name = m.name;
    prj->code = m.projCode;
    o.projection = std::move(prj);
    return true;
}

// Systems compare with their axes in the engine's order.
bool equivalentCrs(PJ_CONTEXT* ctx, PJ* x, PJ* y) {
    // Normalising puts longitude or easting first in both copies, so systems differing just in
    // axis order compare equal. If either copy cannot be made the answer is false.
    PjPtr a(proj_normalize_for_visualization(ctx, x));
    PjPtr b(proj_normalize_for_visualization(ctx, y));
    return a && b &&
           proj_is_equivalent_to_with_ctx(ctx, a.get(), b.get(),
                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

// Whether a text reads back as the same system.
bool readsBack(PJ_CONTEXT* ctx, const std::string& t, PJ* crs) {
    const char* options[] = {"STRICT=NO", nullptr};
    PjPtr r(proj_create_from_wkt(ctx, t.c_str(), options, nullptr, nullptr));
    // WKT1 with a datum shift reads as a bound system. The system inside it is what gets compared,
    // the same one buildCoordSys keeps.
    if (r && proj_get_type(r.get()) == PJ_TYPE_BOUND_CRS)
        r.reset(proj_get_source_crs(ctx, r.get()));
    return r && equivalentCrs(ctx, r.get(), crs);
}

// The text form: single-line WKT1 ending with the authority of the engine
// code; "" when it does not fit. A system that did not come from the
// database must read back from its text as itself. Methods the GDAL dialect
// of WKT1 has no name for (Equal Earth ...) are written in the dialect of
// ".prj" files, which must always read back as the same system.
std::string textOf(PJ_CONTEXT* ctx, PJ* crs, int code, const char* authName, bool verify) {
    const char* oneLine[] = {"MULTILINE=NO", nullptr};
    const PJ_WKT_TYPE dialects[] = {PJ_WKT1_GDAL, kPrjFileWkt};
    for (PJ_WKT_TYPE dialect : dialects) {
        const char* w = proj_as_wkt(ctx, crs, dialect, oneLine);
        if (!w || !*w)
            continue;
        // The text from proj_as_wkt belongs to the PJ and may be replaced by the next export from
        // it, so it is copied before anything else is asked of crs.
        std::string t(w);
        if (code > 0 && authName && *authName && t.size() > 1 && t.back() == ']') {
            // Replace a closing identifier of the whole system, else append one.
            std::string body = t.substr(0, t.size() - 1);
            // The last identifier belongs to the whole system only if its bracket is the last
            // character of body. In PROJCS["a",UNIT["metre",1,AUTHORITY["EPSG","9001"]]] the body
            // ends in two brackets, the first of them closing the identifier, so the unit keeps it
            // and the system's own is appended after the unit.
            size_t at = body.rfind(",AUTHORITY[");
            if (at != std::string::npos && body.find(']', at) == body.size() - 1)
                body.erase(at);
            t = body + ",AUTHORITY[\"" + authName + "\",\"" + std::to_string(code) + "\"]]";
        }
        const bool check = verify || dialect != PJ_WKT1_GDAL;
        // The length must stay below PE_TEXT_LEN to leave room for the closing zero in the
        // caller's buffer. A text that is too long or fails the check sends the loop on to the
        // second dialect.
        if (t.size() < PE_TEXT_LEN && (!check || readsBack(ctx, t, crs)))
            return t;
    }
    // textOut reports an empty text as -1, so the system stays usable and merely has no text form.
    return std::string();
}

// A WKT1 text without any identifier: every ,AUTHORITY["name","code"]
// (neither part holding a quote) is dropped.
std::string withoutIdentifiers(const std::string& wkt) {
    static const char kTag[] = ",AUTHORITY[\"";
    std::string out;
    size_t from = 0;
    for (size_t at = wkt.find(kTag); at != std::string::npos; at = wkt.find(kTag, from)) {
        // sizeof counts the closing zero of kTag, hence the - 1: the search starts right after the
        // quote that opens the name.
        const size_t name_end = wkt.find('"', at + sizeof kTag - 1);
        const bool pair = name_end != std::string::npos && wkt.compare(name_end, 3, "\",\"") == 0;
        const size_t code_end = pair ? wkt.find('"', name_end + 3) : std::string::npos;
        if (code_end != std::string::npos && wkt.compare(code_end, 2, "\"]") == 0) {
            // Keeps what stands before the identifier and goes on after its bracket:
            // UNIT["metre",1,AUTHORITY["EPSG","9001"]] becomes UNIT["metre",1].
            out.append(wkt, from, at - from);
            from = code_end + 2;
        } else {
            // The tag is not followed by a plain name and code, so it stays. Copying its comma and
            // going on one character later keeps the next search from finding the same place for
            // ever.
            out.append(wkt, from, at + 1 - from);
            from = at + 1;
        }
    }
    out.append(wkt, from, std::string::npos);
    return out;
}

// A projected system in WKT1 without its own linear unit (as some programs
// write their .prj files) is read with the unit WKT1 readers have always
// assumed there, the metre. Returns the text with that unit added, or ""
// when the text is not a PROJCS lacking its unit.
std::string withDefaultLinearUnit(const char* text, size_t len) {
    size_t i = 0;
    while (i < len && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // Seven characters are the keyword and its bracket. PROJCRS, the WKT2 keyword, differs in the
    // sixth letter and is turned down, so the WKT1 unit is not put into WKT2.
    if (len - i < 7 || strncasecmp(text + i, "PROJCS", 6) != 0)
        return std::string();
    i += 6;
    while (i < len && isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i >= len || (text[i] != '[' && text[i] != '('))
        return std::string();
    int depth = 0;
    bool quoted = false;
    bool hasUnit = false;
    size_t token = std::string::npos; // start of the keyword being read at depth 1
    for (; i < len; ++i) {
        const char ch = text[i];
        // Brackets and commas inside quotes do not count. A doubled quote inside a name closes and
        // at once reopens the quoted part, which leaves the scan where it should be.
        if (quoted) {
            if (ch == '"')
                quoted = false;
            continue;
        }
        if (ch == '"') {
            quoted = true;
        } else if (ch == '[' || ch == '(') {
            // A bracket ends the keyword before it, and at depth 1 that keyword is a direct part
            // of the PROJCS. The UNIT inside GEOGCS opens at depth 2 and is not taken for the
            // linear one.
            if (depth == 1 && token != std::string::npos) {
                size_t end = i;
                while (end > token && isspace(static_cast<unsigned char>(text[end - 1])))
                    --end;
                if (end - token == 4 && strncasecmp(text + token, "UNIT", 4) == 0)
                    hasUnit = true;
            }
            token = std::string::npos;
            ++depth;
        } else if (ch == ']' || ch == ')') {
            // The loop stops with i on the bracket that closes the PROJCS, the place where the
            // unit is put in.
            if (--depth == 0)
                break;
        } else if (ch == ',') {
            // A keyword can start just after a comma at depth 1; the last branch moves the start
            // past blanks, so ", UNIT [" is recognised like ",UNIT[".
            token = depth == 1 ? i + 1 : std::string::npos;
        } else if (depth == 1 && token != std::string::npos && token == i &&
                   isspace(static_cast<unsigned char>(ch))) {
            ++token;
        }
    }
    // An unclosed text runs to the end and leaves depth above 0. Such a text, or one with
    // something but blanks after the closing bracket, is not repaired.
    if (depth != 0 || hasUnit || i >= len)
        return std::string();
    for (size_t rest = i + 1; rest < len; ++rest)
        if (!isspace(static_cast<unsigned char>(text[rest])))
            return std::string();
    std::string out(text, i);
    out += ",UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]";
    out.append(text + i, len - i);
    return out;
}

} // namespace

// Codes from 100000 up are looked up under the second authority alone; lower ones under EPSG first
// and then the second. engineCode follows the same split, so a code it returns leads back here to
// the same authority. The caller owns the result, which is null when nothing is found.
PJ* fromDatabase(PJ_CONTEXT* ctx, int code, PJ_CATEGORY category) {
    if (!ctx || code <= 0)
        return nullptr;
    std::string s = std::to_string(code);
    // The second authority is asked for only when the answer depends on it:
    // finding its name costs a process as much as reading a system's text.
    if (code >= 100000) {
        const char* second = secondAuthority();
        return *second ? proj_create_from_database(ctx, second, s.c_str(), category, 0, nullptr)
                       : nullptr;
    }
    PJ* p = proj_create_from_database(ctx, "EPSG", s.c_str(), category, 0, nullptr);
    if (!p) {
        const char* second = secondAuthority();
        if (*second)
            p = proj_create_from_database(ctx, second, s.c_str(), category, 0, nullptr);
    }
    return p;
}

// Code of a system read from text without an identifier the database
// confirms: that of the database system that matches it fully, if any.
int identifyCode(PJ_CONTEXT* ctx, PJ* crs) {
    // An identifier the object carries steers the search; one that failed the
    // check against the database must not, so search with a copy read from
    // the compact dialect, which carries none.
    PJ* probe = crs;
    // Owns the copy probe may point to, so it has to live until the search and the comparisons of
    // names below are over.
    PjPtr bare;
    if (proj_get_id_code(crs, 0)) {
        const char* oneLine[] = {"MULTILINE=NO", nullptr};
        const char* w = proj_as_wkt(ctx, crs, PJ_WKT1_GDAL, oneLine);
        if (!w)
            return 0;
        std::string copy = withoutIdentifiers(w);
        const char* options[] = {"STRICT=NO", nullptr};
        bare.reset(proj_create_from_wkt(ctx, copy.c_str(), options, nullptr, nullptr));
        if (!bare)
            return 0;
        probe = bare.get();
    }
    // PROJ allocates this array apart from the list, with one entry per candidate, and it is freed
    // on its own below.
    int* confidence = nullptr;
    PJ_OBJ_LIST* list = proj_identify(ctx, probe, nullptr, nullptr, &confidence);
    int code = 0;
    if (list) {
        int n = proj_list_get_count(list);
        for (int i = 0; i < n && code == 0; ++i) {
            // Full matches; a match of name and definition whose axes run in
            // another order scores lower but is the same system here. Either
            // must be the same system as the one asked about.
            if (!confidence || confidence[i] < 25)
                continue;
            PjPtr cand(proj_list_get(ctx, list, i));
            if (!cand)
                continue;
            // A candidate whose identifier does not fit the engine's numbering could not be
            // fetched again by code, so it is passed over.
            int c = engineCode(ctx, cand.get());
            if (c == 0)
                continue;
            const char* n1 = proj_get_name(cand.get());
            const char* n2 = proj_get_name(probe);
            // A score of 100 is enough without a name. From 25 to 99 the names must agree,
            // ignoring case: a candidate scoring 70 under another name is dropped.
            bool named = confidence[i] == 100 || (n1 && n2 && strcasecmp(n1, n2) == 0);
            // The comparison is made with crs, the system asked about, and not with probe, which
            // went through a text form and may have lost detail. The first candidate to pass ends
            // the loop.
            if (named && sameAsDatabase(ctx, crs, c, PJ_CATEGORY_CRS))
                code = c;
        }
        proj_list_destroy(list);
    }
    if (confidence)
        proj_int_list_destroy(confidence);
    return code;
}

// False also when the database has no object of that code. Systems are compared without regard to
// axis order, operations by the stricter PJ_COMP_EQUIVALENT.
bool sameAsDatabase(PJ_CONTEXT* ctx, PJ* obj, int code, PJ_CATEGORY category) {
    PjPtr db(fromDatabase(ctx, code, category));
    if (!db)
        return false;
    if (category != PJ_CATEGORY_CRS)
        return proj_is_equivalent_to_with_ctx(ctx, db.get(), obj, PJ_COMP_EQUIVALENT) != 0;
    return equivalentCrs(ctx, db.get(), obj);
}

// Copies at most n - 1 bytes and ends them with a zero: "metres" into 5 bytes gives "metr". A null
// buffer or a size of 0 is left alone.
void copyOut(const std::string& s, char* buf, size_t n) {
    if (!buf || n == 0)
        return;
    size_t len = s.size() < n - 1 ? s.size() : n - 1;
    memcpy(buf, s.data(), len);
    buf[len] = '\0';
}

// buf must hold PE_TEXT_LEN bytes. The result is the length without the closing zero, or -1 with
// an empty buf. o is read only when ok is true, so callers can pass an unsuitable handle together
// with a failed check. A text is given whole or not at all, as a cut one would not read back.
int textOut(const pe_object* o, bool ok, char* buf) {
    if (!buf)
        return -1;
    buf[0] = '\0';
    if (!ok || o->text.empty() || o->text.size() >= PE_TEXT_LEN)
        return -1;
    copyOut(o->text, buf, PE_TEXT_LEN);
    return static_cast<int>(o->text.size());
}

// buf must hold PE_NAME_LEN bytes. A longer name is cut, unlike a text form. An unsuitable handle
// gives "", and buf is returned so that the call can stand inside an expression.
char* nameOut(const pe_object* o, bool ok, char* buf) {
    if (!buf)
        return buf;
    buf[0] = '\0';
    if (ok)
        copyOut(o->name, buf, PE_NAME_LEN);
    return buf;
}

// The number under which fromDatabase would find this object again, or 0 when there is none. Only
// the object's first identifier is looked at.
int engineCode(PJ_CONTEXT* ctx, PJ* obj) {
    const char* auth = proj_get_id_auth_name(obj, 0);
    int code = 0;
    if (!auth || !parseCode(proj_get_id_code(obj, 0), code))
        return 0;
    // An EPSG code of 100000 or more would be looked up under the second authority, so it cannot
    // be used as an engine code.
    if (strcmp(auth, "EPSG") == 0)
        return code < 100000 ? code : 0;
    if (*secondAuthority() && strcmp(auth, secondAuthority()) == 0) {
        if (code >= 100000)
            return code;
        // Below 100000 the engine's codes are EPSG's: a code of the second
        // authority is usable only where EPSG has no object of that code.
        std::string s = std::to_string(code);
        PJ_CATEGORY category =
            proj_is_crs(obj) ? PJ_CATEGORY_CRS : PJ_CATEGORY_COORDINATE_OPERATION;
        PjPtr epsg(proj_create_from_database(ctx, "EPSG", s.c_str(), category, 0, nullptr));
        // fromDatabase asks EPSG first below 100000, so if EPSG has an object of this number the
        // code would bring back that one instead.
        return epsg ? 0 : code;
    }
    return 0;
}

// Builds a geographic or projected system with its parts; null for other kinds and on failure. A
// negative code means it is to be worked out, fromDb whether input came from the database. input
// stays the caller's, as the work is done on a copy. A projected system calls this again for its
// geographic base.
std::unique_ptr<pe_object> buildCoordSys(PJ_CONTEXT* ctx, PJ* input, int code, bool fromDb) {
    if (!ctx || !input)
        return nullptr;
    PjPtr crs;
    PJ_TYPE type = proj_get_type(input);
    // Only the system inside a bound one is kept; the datum shift bound to it is dropped.
    if (type == PJ_TYPE_BOUND_CRS) {
        crs.reset(proj_get_source_crs(ctx, input));
    } else {
        crs.reset(proj_clone(ctx, input));
    }
    if (!crs)
        return nullptr;
    type = proj_get_type(crs.get());
    if (type == PJ_TYPE_GEOGRAPHIC_3D_CRS || type == PJ_TYPE_PROJECTED_CRS) {
        PjPtr cs(proj_crs_get_coordinate_system(ctx, crs.get()));
        if (!cs)
            return nullptr;
        // A system with a height axis is cut down to its two horizontal axes. The type is read
        // again because a 3D geographic system becomes a 2D one, which the check below accepts.
        if (proj_cs_get_axis_count(ctx, cs.get()) != 2) {
            crs.reset(proj_crs_demote_to_2D(ctx, nullptr, crs.get()));
            if (!crs)
                return nullptr;
            type = proj_get_type(crs.get());
        }
    }
    if (type != PJ_TYPE_GEOGRAPHIC_2D_CRS && type != PJ_TYPE_PROJECTED_CRS)
        return nullptr;

    auto o = std::make_unique<pe_object>(Kind::CoordSys);
    o->geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS;
    o->name = str(proj_get_name(crs.get()));
    // Whether the text form must be checked (see textOf).
    bool verifyText = false;
    // A database object's identifier is taken as it is, which saves the comparison made for text.
    if (code < 0 && fromDb) {
        code = engineCode(ctx, crs.get());
    } else if (code < 0) {
        // A code written in the text counts only when the database's system
        // of that code is the same system.
        code = engineCode(ctx, crs.get());
        if (code > 0 && !sameAsDatabase(ctx, crs.get(), code, PJ_CATEGORY_CRS))
            code = 0;
        // Set before identifyCode may find a code: a system that was merely identified still has
        // its text form checked by reading it back.
        verifyText = code == 0;
        if (code == 0)
            code = identifyCode(ctx, crs.get());
    }
    o->code = code;

    // Longitude or easting comes first in this copy. The definition, the unit and the object
    // handed over for conversions come from it, while names, identifiers, parameters and text come
    // from crs.
    PjPtr norm(proj_normalize_for_visualization(ctx, crs.get()));
    if (!norm)
        return nullptr;
    const char* json = proj_as_projjson(ctx, norm.get(), nullptr);
    if (!json)
        return nullptr;
    // Copied because the string belongs to norm. Two handles with the same definition are equal to
    // equivalent() without asking PROJ.
    o->definition = json;

    o->unit = makeUnit(ctx, norm.get());
    // Refuses zero and NaN as well as a negative factor: the values of parameters and the
    // conversions divide by it.
    if (!o->unit || !(o->unit->value > 0))
        return nullptr;
    if (o->geographic) {
        o->primem = makePrimem(ctx, crs.get());
        if (!o->primem)
            return nullptr;
    } else {
        PjPtr base(proj_crs_get_geodetic_crs(ctx, crs.get()));
        if (!base)
            return nullptr;
        o->geogcs = buildCoordSys(ctx, base.get(), -1, fromDb);
        if (!o->geogcs || !o->geogcs->geographic)
            return nullptr;
        // Marks the base as owned by this object, so pe_coordsys_del ignores it when a caller
        // passes it in.
        o->geogcs->part = true;
        // Must follow the unit and the geographic base, both of which it reads.
        if (!fillProjection(ctx, crs.get(), *o))
            return nullptr;
    }
    // A code below 100000 is written as the second authority's only when the
    // system names that authority (never EPSG); one named by no authority
    // (its code found by identification) is written as EPSG's. Neither asks
    // for the second authority's name.
    const std::string idAuth = code > 0 ? str(proj_get_id_auth_name(crs.get(), 0)) : std::string();
    const bool secondCode = code >= 100000 || (code > 0 && !idAuth.empty() && idAuth != "EPSG" &&
                                               idAuth == secondAuthority());
    o->text = textOf(ctx, crs.get(), code, secondCode ? secondAuthority() : "EPSG", verifyText);
    // A new number for each object built. inverseByIteration recognises by it the system its kept
    // fit was made for.
    o->serial = newSerial();
    // norm gives up its PJ here, so this has to stay after its last use, and the serial is already
    // in place.
    seedThreadObjects(o.get(), norm.release());
    return o;
}

// Accepts a single or a concatenated transformation between two 2D geographic systems. Everything
// else, conversions included, gives null. op stays the caller's.
std::unique_ptr<pe_object> buildGeogTran(PJ_CONTEXT* ctx, PJ* op, int code, bool fromDb) {
    if (!ctx || !op)
        return nullptr;
    PJ_TYPE type = proj_get_type(op);
    if (type != PJ_TYPE_TRANSFORMATION && type != PJ_TYPE_CONCATENATED_OPERATION)
        return nullptr;
    PjPtr src(proj_get_source_crs(ctx, op));
    PjPtr tgt(proj_get_target_crs(ctx, op));
    if (!src || !tgt)
        return nullptr;
    if (proj_get_type(src.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS ||
        proj_get_type(tgt.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS)
        return nullptr;
    auto o = std::make_unique<pe_object>(Kind::GeogTran);
    // The code -1 lets each end find its own code, from its identifier or by identification, since
    // the code given here is the operation's.
    o->gcs1 = buildCoordSys(ctx, src.get(), -1, fromDb);
    o->gcs2 = buildCoordSys(ctx, tgt.get(), -1, fromDb);
    if (!o->gcs1 || !o->gcs2)
        return nullptr;
    o->gcs1->part = true;
    o->gcs2->part = true;
    o->name = str(proj_get_name(op));
    if (code < 0) {
        code = engineCode(ctx, op);
        // A code read from text counts only if the database's operation of that code is
        // equivalent; otherwise the transformation is kept without a code.
        if (code > 0 && !fromDb && !sameAsDatabase(ctx, op, code, PJ_CATEGORY_COORDINATE_OPERATION))
            code = 0;
    }
    o->code = code;
    const char* json = proj_as_projjson(ctx, op, nullptr);
    if (!json)
        return nullptr;
    o->definition = json;
    // Gets the object itself, so the two systems, the name and the code are filled in first.
    o->text = geogtranText(ctx, op, *o);
    // A text too long for the caller's buffer is dropped, and pe_geogtran_to_string then returns
    // -1 while the transformation can still be used.
    if (o->text.size() >= PE_TEXT_LEN)
        o->text.clear();
    o->serial = newSerial();
    return o;
}

// A deep copy: the parts are copied too, so the copy outlives the original. The serial is shared
// on purpose, as both describe the same system and what is kept by serial, such as the fit in
// inverseByIteration, serves both.
std::unique_ptr<pe_object> cloneObject(const pe_object& o) {
    auto c = std::make_unique<pe_object>(o.kind);
    c->part = o.part;
    c->code = o.code;
    c->name = o.name;
    c->value = o.value;
    c->serial = o.serial;
    c->definition = o.definition;
    c->text = o.text;
    c->geographic = o.geographic;
    c->method = o.method;
    // Calls cloneObject again for a part, and gives null for a part the original does not have.
    auto copy = [](const std::unique_ptr<pe_object>& p) { return p ? cloneObject(*p) : nullptr; };
    c->geogcs = copy(o.geogcs);
    c->unit = copy(o.unit);
    c->primem = copy(o.primem);
    c->projection = copy(o.projection);
    for (size_t i = 0; i < o.params.size(); ++i)
        c->params[i] = copy(o.params[i]);
    c->gcs1 = copy(o.gcs1);
    c->gcs2 = copy(o.gcs2);
    return c;
}

// Lets 32 open brackets through and stops at the 33rd, counting the three kinds together and
// skipping quoted text. It runs before a parser sees the text. Unbalanced closing brackets are not
// refused here; that is left to the parser.
bool shallowEnough(const char* text, size_t len) {
    const int kMaxDepth = 32;
    int depth = 0;
    bool quoted = false;
    for (size_t i = 0; i < len; ++i) {
        char c = text[i];
        if (c == '"')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '[' || c == '(' || c == '{') {
            if (++depth > kMaxDepth)
                return false;
        } else if (c == ']' || c == ')' || c == '}') {
            --depth;
        }
    }
    return true;
}

} // namespace projeng

using namespace projeng;

namespace {

// Hands ownership to the caller of the C interface. Clearing part matters for a copy made from a
// part: with the flag set, the delete functions would ignore it and it would leak. Null passes
// through.
pe_object* release(std::unique_ptr<pe_object> o) {
    if (o)
        o->part = false;
    return o.release();
}

// Reads at most one character beyond the limit, so a result of kMaxTextLen + 1 means "too long"
// however long the text is. Null counts as empty.
size_t boundedLength(const char* text) {
    return text ? strnlen(text, kMaxTextLen + 1) : 0;
}

// Keeps C++ exceptions from crossing the C interface: whatever f throws becomes fallback. The
// fallback has f's return type, which is why the lambdas passed in spell out pe_object*.
template <class F> auto guarded(F f, decltype(f()) fallback) noexcept -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        return fallback;
    }
}

// The geographic system of a handle that is one, or of a projected one.
const pe_object* geogOf(const pe_object* o) {
    // The result belongs to o and is valid no longer than o is.
    if (!isCoordSys(o))
        return nullptr;
    return o->geographic ? o : o->geogcs.get();
}

} // namespace

extern "C" {

PE_GEOGCS pe_factory_geogcs(int code) {
    return guarded(
        [&]() -> pe_object* {
            PJ_CONTEXT* ctx = threadContext();
            PjPtr p(fromDatabase(ctx, code, PJ_CATEGORY_CRS));
            // A 3D geographic system is turned down by its code, although buildCoordSys would cut
            // it down to 2D if it came as text.
            if (!p || proj_get_type(p.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS)
                return nullptr;
            // The code asked for is passed on, so pe_factory_code returns the number the caller
            // used.
            return release(buildCoordSys(ctx, p.get(), code, true));
        },
        nullptr);
}

PE_PROJCS pe_factory_projcs(int code) {
    return guarded(
        [&]() -> pe_object* {
            PJ_CONTEXT* ctx = threadContext();
            PjPtr p(fromDatabase(ctx, code, PJ_CATEGORY_CRS));
            if (!p || proj_get_type(p.get()) != PJ_TYPE_PROJECTED_CRS)
                return nullptr;
            auto o = buildCoordSys(ctx, p.get(), code, true);
            if (!o || o->geographic)
                return nullptr;
            return release(std::move(o));
        },
        nullptr);
}

PE_GEOGTRAN pe_factory_geogtran(int code) {
    return guarded(
        [&]() -> pe_object* {
            PJ_CONTEXT* ctx = threadContext();
            PjPtr p(fromDatabase(ctx, code, PJ_CATEGORY_COORDINATE_OPERATION));
            if (!p)
                return nullptr;
            // No check of the type is needed before this, as buildGeogTran turns down operations
            // that are not transformations.
            return release(buildGeogTran(ctx, p.get(), code, true));
        },
        nullptr);
}

namespace {

// The systems read from text last, by their text, for the whole process: a
// layer's system travels as the same text with every description of the
// layer and every query of it, in whichever thread draws or searches it, so
// each map would read it again. A text read before gives a copy of what it
// gave then (as pe_coordsys_clone copies) in any thread; one read before the
// data directories last changed is read again. At most kReadTextsKept
// systems are kept, the oldest given up first; the rest go at exit.
class ReadTexts {
  public:
    // With the space reserved, adding an entry under the lock does not reallocate the list.
    ReadTexts() { entries_.reserve(kReadTextsKept); }

    // The cheap comparisons of generation and length come before the bytes are compared. The
    // shared pointer keeps the system alive for the caller even if another thread drops the entry
    // right after the lock is released.
    std::shared_ptr<const pe_object> find(const char* text, size_t len, unsigned generation) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Entry& e : entries_)
            if (e.generation == generation && e.text.size() == len &&
                std::memcmp(e.text.data(), text, len) == 0)
                return e.system;
        return nullptr;
    }

    void keep(const char* text, size_t len, unsigned generation,
              std::shared_ptr<const pe_object> system) {
        // What is made and what is given up is allocated and freed outside
        // the lock.
        Entry entry{std::string(text, len), generation, std::move(system)};
        // Declared before the lock, so it is destroyed after it: the systems given up are freed
        // once other threads can go on. The extra place is for the oldest entry, pushed out below.
        std::vector<Entry> gone;
        gone.reserve(kReadTextsKept + 1);
        std::lock_guard<std::mutex> lock(mutex_);
        // A system read before the directories changed is not kept; one
        // kept from before, or of the same text, goes.
        if (generation != homeGeneration())
            return;
        // Goes backwards, so that erasing an entry does not shift those still to be looked at.
        for (size_t i = entries_.size(); i-- > 0;)
            if (entries_[i].generation != generation || entries_[i].text == entry.text) {
                gone.push_back(std::move(entries_[i]));
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
        // The list grows by one entry at a time and is tested each time, so equality is enough.
        // The front is the entry added longest ago; find does not reorder, so frequent use does
        // not save it.
        if (entries_.size() == kReadTextsKept) {
            gone.push_back(std::move(entries_.front()));
            entries_.erase(entries_.begin());
        }
        entries_.push_back(std::move(entry));
    }

    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.size();
    }

  private:
    struct Entry {
        std::string text;
        unsigned generation = 0;
        // Const and shared between threads: callers get copies made by cloneObject, never this
        // object.
        std::shared_ptr<const pe_object> system;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_; // the oldest first
};

ReadTexts& readTexts() {
    // Made on first use; C++ guarantees that threads arriving together make it just once.
    static ReadTexts texts;
    return texts;
}

} // namespace

// Checks size and nesting, looks among the texts already read, and only then parses. Null comes
// back for an empty, too long, too deeply nested or unreadable text. The caller owns the result in
// either case.
PE_COORDSYS pe_coordsys_from_string(const char* text) {
    return guarded(
        [&]() -> pe_object* {
            size_t len = boundedLength(text);
            if (len == 0 || len > kMaxTextLen || !shallowEnough(text, len))
                return nullptr;
            // Taken before the text is read. If the data directories change meanwhile, keep sees a
            // different number and does not store a system read from the old data.
            const unsigned generation = homeGeneration();
            if (std::shared_ptr<const pe_object> known = readTexts().find(text, len, generation))
                return release(cloneObject(*known));
            PJ_CONTEXT* ctx = threadContext();
            if (!ctx)
                return nullptr;
            const char* options[] = {"STRICT=NO", nullptr};
            PjPtr p(proj_create_from_wkt(ctx, text, options, nullptr, nullptr));
            // The unit is added only after the text has failed as it stands, so a text PROJ can
            // read is never altered.
            if (!p) {
                std::string withUnit = withDefaultLinearUnit(text, len);
                if (!withUnit.empty())
                    p.reset(proj_create_from_wkt(ctx, withUnit.c_str(), options, nullptr, nullptr));
            }
            if (!p)
                return nullptr;
            std::unique_ptr<pe_object> system = buildCoordSys(ctx, p.get(), -1, false);
            // A copy of its own is stored, because the caller may delete the returned handle at
            // any time. Failed texts are not stored and are parsed again when they come back.
            if (system)
                readTexts().keep(text, len, generation, cloneObject(*system));
            return release(std::move(system));
        },
        nullptr);
}

PE_GEOGTRAN pe_geogtran_from_string(const char* text) {
    return guarded(
        [&]() -> pe_object* {
            size_t len = boundedLength(text);
            if (len == 0 || len > kMaxTextLen || !shallowEnough(text, len))
                return nullptr;
            PJ_CONTEXT* ctx = threadContext();
            if (!ctx)
                return nullptr;
            size_t skip = 0;
            while (skip < len && isspace(static_cast<unsigned char>(text[skip])))
                ++skip;
            PjPtr p;
            // Texts starting with GEOGTRAN, in any case and after blanks, go to the parser of this
            // library; the rest are read by PROJ as WKT. Unlike coordinate systems, the results
            // are not kept between calls.
            if (len - skip >= 8 && strncasecmp(text + skip, "GEOGTRAN", 8) == 0) {
                p.reset(parseGeogtranText(ctx, text + skip, len - skip));
            } else {
                const char* options[] = {"STRICT=NO", nullptr};
                p.reset(proj_create_from_wkt(ctx, text, options, nullptr, nullptr));
            }
            if (!p)
                return nullptr;
            return release(buildGeogTran(ctx, p.get(), -1, false));
        },
        nullptr);
}

// A part may be cloned too: a copy of what pe_projcs_geogcs returns is a handle of its own, which
// the caller deletes and which outlives the projected system.
PE_COORDSYS pe_coordsys_clone(PE_COORDSYS cs) {
    if (!isCoordSys(cs))
        return nullptr;
    return guarded([&]() -> pe_object* { return release(cloneObject(*cs)); }, nullptr);
}

PE_GEOGTRAN pe_geogtran_clone(PE_GEOGTRAN gt) {
    if (!isGeogTran(gt))
        return nullptr;
    return guarded([&]() -> pe_object* { return release(cloneObject(*gt)); }, nullptr);
}

void pe_coordsys_del(PE_COORDSYS cs) {
    // A part is freed with the object that owns it, so deleting one through its own handle does
    // nothing.
    if (!isCoordSys(cs) || cs->part)
        return;
    // The mark is cleared before the object goes, and the thread's objects are forgotten while cs
    // still exists. A failure to forget them does not stop the deletion.
    cs->magic = 0;
    try {
        forgetThreadObjects(cs);
    } catch (...) {
    }
    delete cs;
}

void pe_geogtran_del(PE_GEOGTRAN gt) {
    if (!isGeogTran(gt) || gt->part)
        return;
    gt->magic = 0;
    try {
        forgetThreadObjects(gt);
    } catch (...) {
    }
    delete gt;
}

int pe_coordsys_p(PE_OBJECT obj) {
    return isCoordSys(obj) ? 1 : 0;
}
int pe_geogcs_p(PE_OBJECT obj) {
    return isCoordSys(obj) && obj->geographic ? 1 : 0;
}
int pe_projcs_p(PE_OBJECT obj) {
    return isCoordSys(obj) && !obj->geographic ? 1 : 0;
}
int pe_geogtran_p(PE_OBJECT obj) {
    return isGeogTran(obj) ? 1 : 0;
}

// Works for parts such as units and parameters as well as for whole systems. 0 stands both for an
// unsuitable handle and for an object without a code.
int pe_factory_code(PE_OBJECT obj) {
    if (!obj || obj->magic != kMagic)
        return 0;
    return obj->code;
}

int pe_coordsys_to_string(PE_COORDSYS cs, char* buf) {
    return textOut(cs, isCoordSys(cs), buf);
}

int pe_geogtran_to_string(PE_GEOGTRAN gt, char* buf) {
    return textOut(gt, isGeogTran(gt), buf);
}

char* pe_geogcs_name(PE_GEOGCS gcs, char* buf) {
    return nameOut(gcs, pe_geogcs_p(gcs) != 0, buf);
}
char* pe_projcs_name(PE_PROJCS pcs, char* buf) {
    return nameOut(pcs, pe_projcs_p(pcs) != 0, buf);
}
char* pe_geogtran_name(PE_GEOGTRAN gt, char* buf) {
    return nameOut(gt, isGeogTran(gt), buf);
}
char* pe_projection_name(PE_PROJECTION prj, char* buf) {
    return nameOut(prj, isKind(prj, Kind::Projection), buf);
}
char* pe_primem_name(PE_PRIMEM pm, char* buf) {
    return nameOut(pm, isKind(pm, Kind::PrimeMeridian), buf);
}
char* pe_unit_name(PE_UNIT unit, char* buf) {
    return nameOut(unit, isKind(unit, Kind::Unit), buf);
}
char* pe_parameter_name(PE_PARAMETER par, char* buf) {
    return nameOut(par, isKind(par, Kind::Parameter), buf);
}

// Given a geographic handle, geogOf returns that same handle. For a projected one the result is
// its part: it goes when pcs is deleted and needs no deletion of its own.
PE_GEOGCS pe_projcs_geogcs(PE_PROJCS pcs) {
    return const_cast<pe_object*>(geogOf(pcs));
}

PE_PROJECTION pe_projcs_projection(PE_PROJCS pcs) {
    return pe_projcs_p(pcs) ? pcs->projection.get() : nullptr;
}

PE_PRIMEM pe_geogcs_primem(PE_GEOGCS gcs) {
    const pe_object* g = geogOf(gcs);
    return g ? g->primem.get() : nullptr;
}

// Degrees, as makePrimem stored it. The 0.0 for an unsuitable handle looks the same as a true
// meridian of 0.
double pe_primem_longitude(PE_PRIMEM pm) {
    return isKind(pm, Kind::PrimeMeridian) ? pm->value : 0.0;
}

PE_UNIT pe_geogcs_unit(PE_GEOGCS gcs) {
    const pe_object* g = geogOf(gcs);
    return g ? g->unit.get() : nullptr;
}

PE_UNIT pe_projcs_unit(PE_PROJCS pcs) {
    return pe_projcs_p(pcs) ? pcs->unit.get() : nullptr;
}

// Radians per unit for an angular unit, metres per unit for a linear one.
double pe_unit_factor(PE_UNIT unit) {
    return isKind(unit, Kind::Unit) ? unit->value : 0.0;
}

// array must have PE_PARM_MAX places. It is cleared before pcs is checked, so a failed call leaves
// no old pointers in it.
int pe_projcs_parameters(PE_PROJCS pcs, PE_PARAMETER* array) {
    if (!array)
        return -1;
    for (int i = 0; i < PE_PARM_MAX; ++i)
        array[i] = nullptr;
    if (!pe_projcs_p(pcs))
        return -1;
    int n = 0;
    for (int i = 0; i < PE_PARM_MAX; ++i) {
        // The index is the slot, so gaps stay null and the count returned is not the index of the
        // last one: parameters in slots 0 and 3 alone give 2. Callers have to walk the whole
        // array. The pointers belong to pcs.
        array[i] = pcs->params[i].get();
        if (array[i])
            ++n;
    }
    return n;
}

// Angles are in the unit of the geographic system and lengths in that of the projected one, as
// fillProjection converted them; scale factors have no unit.
double pe_parameter_value(PE_PARAMETER par) {
    return isKind(par, Kind::Parameter) ? par->value : 0.0;
}

// The system pe_geog1_to_geog2 starts from and pe_geog2_to_geog1 returns to. It belongs to gt.
PE_GEOGCS pe_geogtran_geogcs1(PE_GEOGTRAN gt) {
    return isGeogTran(gt) ? gt->gcs1.get() : nullptr;
}
PE_GEOGCS pe_geogtran_geogcs2(PE_GEOGTRAN gt) {
    return isGeogTran(gt) ? gt->gcs2.get() : nullptr;
}

} // extern "C"

size_t projeng::readTextsKept() {
    return readTexts().size();
}

bool projeng::readTextKept(const char* text) {
    const size_t len = boundedLength(text);
    // The current generation is asked for, so a text read before the data directories last changed
    // counts as not kept, even if its entry is still in the list.
    return len > 0 && len <= kMaxTextLen &&
           readTexts().find(text, len, homeGeneration()) != nullptr;
}
