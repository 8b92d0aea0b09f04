// gen_gcspcs_cref: writes the engine home's standard coordinate systems file
// (etc/gcspcs.cref), which an Oracle instance's set-up loads into the
// ST_GEOMETRY coordinate systems when it makes the installation.
//
//   gen_gcspcs_cref <output file>
//
// One record a system: the code, a comma, then the name, the organization,
// the area of use and the definition text, each between question marks and
// separated by commas, and a line end. The systems are the geographic and
// projected systems of the EPSG register that the projection engine makes
// and writes as text (geographic first, each kind by code); a system whose
// texts do not fit the columns, hold a question mark or are not ASCII is
// left out (an area of use keeps its ASCII characters).
#include <proj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "projeng.h"

namespace {

// The codes of one kind of the register, numeric ones only, in order.
std::vector<int> codesOf(PJ_CONTEXT* ctx, PJ_TYPE type) {
    std::vector<int> codes;
    PROJ_STRING_LIST list = proj_get_codes_from_database(ctx, "EPSG", type, 0);
    for (PROJ_STRING_LIST p = list; p != nullptr && *p != nullptr; ++p) {
        char* end = nullptr;
        const long code = std::strtol(*p, &end, 10);
        if (end != *p && *end == '\0' && code > 0)
            codes.push_back(static_cast<int>(code));
    }
    proj_string_list_destroy(list);
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The register's area of use of a code ("" when it names none).
std::string areaOf(PJ_CONTEXT* ctx, int code) {
    const std::string text = std::to_string(code);
    PJ* crs = proj_create_from_database(ctx, "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr);
    if (crs == nullptr)
        return std::string();
    const char* name = nullptr;
    std::string area;
    if (proj_get_area_of_use(ctx, crs, nullptr, nullptr, nullptr, nullptr, &name) && name)
        for (const char* p = name; *p != '\0'; ++p)
            if (static_cast<unsigned char>(*p) < 0x80) // the file is 8-bit ASCII
                area += *p;
    proj_destroy(crs);
    return area;
}

bool fits(const std::string& s, size_t limit) {
    if (s.size() > limit || s.find('?') != std::string::npos)
        return false;
    for (unsigned char ch : s)
        if (ch < 0x20 || ch >= 0x80)
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_gcspcs_cref <output file>\n");
        return 2;
    }
    PJ_CONTEXT* ctx = proj_context_create();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    int written = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const bool geographic = kind == 0;
        for (int code :
             codesOf(ctx, geographic ? PJ_TYPE_GEOGRAPHIC_2D_CRS : PJ_TYPE_PROJECTED_CRS)) {
            PE_COORDSYS cs = geographic ? static_cast<PE_COORDSYS>(pe_factory_geogcs(code))
                                        : static_cast<PE_COORDSYS>(pe_factory_projcs(code));
            if (cs == nullptr)
                continue;
            char text[PE_TEXT_LEN + 1] = {0};
            char name[PE_NAME_LEN + 1] = {0};
            const int n = pe_coordsys_to_string(cs, text);
            if (geographic)
                pe_geogcs_name(static_cast<PE_GEOGCS>(cs), name);
            else
                pe_projcs_name(static_cast<PE_PROJCS>(cs), name);
            pe_coordsys_del(cs);
            const std::string area = areaOf(ctx, code);
            if (n <= 0 || !fits(name, 128) || name[0] == '\0' || !fits(area, 256) ||
                !fits(text, 2048))
                continue;
            std::fprintf(out, "%d,?%s?,?EPSG?,?%s?,?%s?\n", code, name, area.c_str(), text);
            ++written;
        }
    }
    proj_context_destroy(ctx);
    if (std::fclose(out) != 0 || written == 0) {
        std::fprintf(stderr, "gen_gcspcs_cref: no systems written\n");
        return 1;
    }
    return 0;
}
