// Listings of raster columns, XML columns with their indexes and tags, and
// XML documents laid out one element a line.
#include <cstring>
#include <ctime>
#include <string>

#include "zellist.h"
#include "zelrecdefs.h"
#include "zelrow.h"
#include "zelschema.h"
#include "zlxfile_handle.h"
#include "zlxlist.h"

namespace {

enum { kLcElementChars = 255 };

FILE* lcStream(FILE* stream) {
    return stream != nullptr ? stream : ZES_list_get_file_ptr();
}

template <size_t N> const char* lcSlot(const WCHAR (&slot)[N]) {
    WCHAR copy[N + 1];
    std::memcpy(copy, slot, sizeof slot);
    copy[N] = 0;
    return SSTR(copy);
}

template <size_t N> bool lcEmpty(const WCHAR (&slot)[N]) {
    return slot[0] == 0;
}

// The prefix n levels deeper.
std::string lcIndent(const char* prefix, int n) {
    const char* p = prefix != nullptr ? prefix : "";
    std::string out(std::strlen(p) + static_cast<size_t>(n) * 8 + 16, '\0');
    ZES_make_indent(out.data(), p, n);
    out.resize(std::strlen(out.c_str()));
    return out;
}

} // namespace

void ZES_list_rastercolumn_info(FILE* stream, const ZE_RASCOLINFO* c, const char* prefix) {
    if (c == nullptr)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    char rights[40];
    char when[128];
    ZES_timestr(static_cast<time_t>(c->creation_date), when, sizeof when, "%c");
    std::fprintf(f, "%sRaster Column ID:      %ld\n", p, static_cast<long>(c->id));
    std::fprintf(f, "%sDescription:           %s \n", p, lcSlot(c->description));
    std::fprintf(f, "%sDatabase Name:         %s\n", p, lcSlot(c->database));
    std::fprintf(f, "%sTable Owner:           %s\n", p, lcSlot(c->owner));
    std::fprintf(f, "%sTable Name:            %s\n", p, lcSlot(c->table));
    std::fprintf(f, "%sRaster Column Name:    %s\n", p, lcSlot(c->column));
    std::fprintf(f, "%sMinimum Raster ID:     %ld\n", p, static_cast<long>(c->minimum_id));
    std::fprintf(f, "%sBase RasterCol ID:     %ld\n", p, static_cast<long>(c->base_id));
    std::fprintf(f, "%sRaster Column Mask:    %8.8Xx \n", p, static_cast<unsigned>(c->mask));
    std::fprintf(f, "%sConfig. Keyword:       %s\n", p, lcSlot(c->config_keyword));
    std::fprintf(f, "%sPrivileges:            %s\n", p,
                 ZES_decode_privileges(c->privileges, rights));
    std::fprintf(f, "%sCreation Date:         %s\n", p, when);
}

const char* ZES_get_xml_index_type_str(LONG type) {
    switch (type) {
    case 1:
        return "TEMPLATE";
    case 2:
        return "DEFINITION";
    case 3:
        return "AUTO";
    default:
        return "UNKNOWN";
    }
}

const char* ZES_get_xml_tag_data_type_str(LONG type) {
    switch (type) {
    case 1:
        return "String";
    case 2:
        return "Double";
    case 3:
        return "Varchar";
    default:
        return "Unknown";
    }
}

void ZES_list_xmlcolumn_info(FILE* stream, const _ZE_XmlColumnInfo* c, const char* prefix) {
    if (c == nullptr)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "%sXML Column ID:         %ld\n", p, static_cast<long>(c->xmlcolumn_id));
    std::fprintf(f, "%sTable Name:            %s\n", p, lcSlot(c->table));
    std::fprintf(f, "%sXML Column Name:       %s\n", p, lcSlot(c->column_name));
    if (c->minimum_id >= 0)
        std::fprintf(f, "%sMinimum XML ID:        %ld\n", p, static_cast<long>(c->minimum_id));
    if (!lcEmpty(c->config_keyword))
        std::fprintf(f, "%sConfig. Keyword:       %s\n", p, lcSlot(c->config_keyword));
    if (c->index != nullptr)
        ZES_list_xmlindex(f, c->index, lcIndent(p, 1).c_str());
}

void ZES_list_xmlindex(FILE* stream, const _ZE_XmlIndexInfo* x, const char* prefix) {
    if (x == nullptr)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "%sIndex ID:              %ld\n", p, static_cast<long>(x->unused));
    if (!lcEmpty(x->owner)) {
        std::fprintf(f, "%sIndex Name:            %s.", p, lcSlot(x->owner));
        std::fprintf(f, "%s\n", lcSlot(x->name));
    } else {
        std::fprintf(f, "%sIndex Name:            %s\n", p, lcSlot(x->name));
    }
    std::fprintf(f, "%sIndex Type:            %s\n", p, ZES_get_xml_index_type_str(x->index_type));
    if (!lcEmpty(x->description))
        std::fprintf(f, "%sDescription:           %s\n", p, lcSlot(x->description));
    std::fprintf(f, "%sNum. of Tags:          %ld\n", p, static_cast<long>(x->num_tags));
    if (x->num_tags > 0 && x->tags != nullptr)
        ZE_list_xmltags(f, x->tags, x->num_tags, 0, p);
}

void ZE_list_xmltags(FILE* stream, const XMLTAG_INFO* tags, LONG count, int all,
                     const char* prefix) {
    if (tags == nullptr)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    const std::string deeper = lcIndent(p, 3);
    const int width = static_cast<int>(std::strlen(p)) + 24;
    for (LONG i = 0; i < count; ++i) {
        const XMLTAG_INFO& t = tags[i];
        char head[512];
        std::snprintf(head, sizeof head, "%s%-*ldTag Name:   %s ", p, 3, static_cast<long>(i + 1),
                      ZES_get_xml_tag_data_type_str(t.data_type));
        std::fprintf(f, "%-*.*s%s\n", width, width, head, lcSlot(t.name));
        std::fprintf(f, "%sAlias:               %d\n", deeper.c_str(), static_cast<int>(t.alias));
        if (all || !lcEmpty(t.description))
            std::fprintf(f, "%sDescription:         %s\n", deeper.c_str(), lcSlot(t.description));
        if (all)
            std::fprintf(f, "%sIs Excluded:         %s\n", deeper.c_str(),
                         t.excluded ? "True" : "False");
        else if (t.excluded)
            std::fprintf(f, "%sIs Excluded:         %s\n", deeper.c_str(), "True");
    }
}

void ZE_list_xmltag(FILE* stream, const XMLTAG_INFO* t, const char* prefix) {
    if (t == nullptr)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    std::fprintf(f, "%sTag Name:              %s\n", p, lcSlot(t->name));
    std::fprintf(f, "%sTag Type:              %s\n", p,
                 ZES_get_xml_tag_data_type_str(t->data_type));
    std::fprintf(f, "%sAlias:                 %d\n", p, static_cast<int>(t->alias));
    std::fprintf(f, "%sDescription:           %s\n", p, lcSlot(t->description));
    std::fprintf(f, "%sIs Excluded:           %s\n", p, t->excluded ? "True" : "False");
}

void ZES_list_xmldoc(FILE* stream, const _ZE_XmlDocRecord* doc, int step, const char* prefix) {
    if (doc == nullptr || doc->stored.data == nullptr || doc->stored.length <= 0)
        return;
    FILE* f = lcStream(stream);
    const char* p = prefix != nullptr ? prefix : "";
    if (step <= 0)
        step = 2;
    // The document is listed from a copy, cut at every '<'.
    const std::string text(reinterpret_cast<const char*>(doc->stored.data),
                           static_cast<size_t>(doc->stored.length));
    std::string last;
    bool have_last = false;
    int depth = 0;
    size_t at = text.find('<');
    while (at != std::string::npos) {
        size_t next = text.find('<', at + 1);
        std::string piece =
            text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        at = next;
        if (piece.empty())
            continue;
        const size_t close = piece.find('>');
        std::string name = piece.substr(0, close);
        if (name.size() > kLcElementChars)
            name.resize(kLcElementChars);
        if (piece[0] == '/') {
            --depth;
            const std::string closed = name.substr(1);
            if (have_last && closed == last)
                std::fprintf(f, "</%s>", closed.c_str());
            else
                std::fprintf(f, "\n%s%*s</%s>", p, step * (depth > 0 ? depth : 0), "",
                             closed.c_str());
            have_last = false;
            continue;
        }
        const int blanks = step * (depth > 0 ? depth : 0);
        if (close == std::string::npos) {
            std::fprintf(f, "\n%s%*s<%s", p, blanks, "", name.c_str());
            have_last = false;
        } else {
            const std::string content = piece.substr(close + 1);
            const int n = static_cast<int>(content.size());
            std::fprintf(f, "\n%s%*s<%s>%-*.*s", p, blanks, "", name.c_str(), n, n,
                         content.c_str());
            last = name;
            have_last = true;
        }
        ++depth;
    }
    std::fputc('\n', f);
}
