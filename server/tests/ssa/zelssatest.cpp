// A server-side plug-in for the plug-in tests. Its first input says what it
// does:
//   INT32 1, INT32 n, STRING prefix: produces n rows (ID 1..n, NAME prefix
//     and the id, NULL for every fourth row, HALF the id halved);
//   INT32 2, STRING path: takes the rows inserted into the stream (ID, NAME)
//     and writes each as a line "id|name" to the file at path;
//   INT32 3: fails its initialisation;
//   INT32 5, SHAPE shape: one row: ID the shape's point count, NAME its
//     points "x y;x y;..." and HALF its area, read with the engine's public
//     shape calls;
//   INT32 6, BLOB bytes: three rows of large values (ID, DATA a BLOB, NOTE
//     a CLOB): the bytes reversed with "reversed n bytes"; NULL values;
//     and one whole segment of each (60000 bytes);
//   INT32 7, STRING path: as 2 for rows of large values (ID, DATA a BLOB,
//     NOTE a CLOB), each written as "id|bytes:sum|note" (the byte count and
//     the sum of the bytes of DATA, NOTE narrowed; "-" for NULL);
//   INT32 4, STRING table: counts the rows of the table through the engine
//     connection it is given, with the engine's public calls, when the
//     stream executes: one row (ID the count, NAME the file name of the
//     library the public calls resolved to, HALF 1 when the client library
//     libzel is mapped into the process as well, else 0).
// As a filter of a query (one STRING input, the rule) it keeps the rows
// whose first column, an integer, the rule allows: "mod N" keeps the
// multiples of N, "twice" yields every row two times, "tail" adds one row
// with the id -1 after the last, "fail" fails the initialisation and
// "exec-fail" fails on the third row.
// Built without "SSA_fetch" (ZELSSA_WITHOUT_FETCH) it lacks an entry point;
// built with ZELSSA_UNBOUND it calls a function no library of the process
// defines.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "svr_ssa_plugin.h"
#include "zel.h"
#include "zelrow.h"

#define ZELSSA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum { kFinished = -4, kRefused = -77, kExecFailed = -78, kSegmentBytes = 60000 };

std::string lastError;

struct Plugin {
    int function = 0; // 1 produce, 2 take, 4 count, 0 filter
    LONG count = 0;
    LONG next = 1;
    std::u16string prefix;
    FILE* out = nullptr;
    // The count's table, its result and where the engine's calls went.
    std::u16string table;
    std::u16string library;
    LONG libzelMapped = 0;
    bool counted = false;
    // The shape's row.
    LONG points = 0;
    std::u16string pointText;
    LFLOAT area = 0;
    bool shapeDue = false;
    // The large values' rows.
    std::string bytes;
    int lobRow = 0;
    // The documents' rows: each document as the plug-in keeps it.
    std::string document;
    int xmlRow = 0;
    // The raster and UUID rows: the bands of the row, the plug-in's own.
    ZES_ROW_BAND bands[2];
    int rasterRow = 0;
    // 11: one row whose raster is the stored raster the inputs name.
    LONG tileColumn = 0, tileRaster = 0, tileValues[8] = {0}, tileBlock[2] = {0};
    ZE_ENVELOPE tileEnvelope{};
    // The filter's rule and walk.
    LONG modulus = 1;
    int repeat = 1;
    bool tail = false;
    bool failOnThird = false;
    int pending = 0;
    bool tailDue = false;
    LONG seen = 0;
};

int refuse(int code, const char* text) {
    lastError = text;
    return code;
}

[[maybe_unused]] std::u16string number(LONG v) {
    std::string s = std::to_string(v);
    return std::u16string(s.begin(), s.end());
}

void column(ZE_COLUMN_DEFW* d, const char16_t* name, LONG type, LONG size) {
    std::memset(d, 0, sizeof *d);
    for (size_t i = 0; name[i] != 0 && i + 1 < ZE_MAX_COLUMN_LEN; ++i)
        d->column_name[i] = name[i];
    d->zel_type = type;
    d->size = size;
    d->nulls_allowed = 1;
}

bool integerValue(LONG type, const void* v, LONG* out) {
    if (type == ZE_INT16_TYPE)
        *out = *static_cast<const SHORT*>(v);
    else if (type == ZE_INT32_TYPE)
        *out = *static_cast<const LONG*>(v);
    else
        return false;
    return true;
}

LONG columnZeroType = 0;

// A plain table name: letters, digits and underscores, a letter first.
bool plainName(const std::u16string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(i > 0 && (digit || c == u'_')))
            return false;
    }
    return true;
}

// Whether a mapped object of the process is the client library.
bool clientLibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= 9 && line.compare(line.size() - 9, 9, "/libzel.so") == 0)
            return true;
    return false;
}

// Counts the rows of the plug-in's table through its connection: 0 or the
// engine's code.
int countRows(Plugin* p, ZE_CONNECTION connection) {
    ZE_STREAM s = nullptr;
    int rc = ZE_stream_create(connection, &s);
    if (rc != 0)
        return refuse(rc, "the stream cannot be created");
    const std::u16string sql = u"SELECT COUNT(*) FROM " + p->table;
    rc = ZE_stream_prepare_sqlW(s, reinterpret_cast<const WCHAR*>(sql.c_str()));
    if (rc == 0)
        rc = ZE_stream_execute(s);
    if (rc == 0)
        rc = ZE_stream_fetch(s);
    // The count in whichever numeric form the database gives it.
    ZE_COLUMN_DEFW d;
    if (rc == 0)
        rc = ZE_stream_describe_columnW(s, 1, &d);
    if (rc == 0) {
        if (d.zel_type == ZE_INT64_TYPE) {
            ZE_INT64 v = 0;
            rc = ZE_stream_get_int64(s, 1, &v);
            p->count = static_cast<LONG>(v);
        } else if (d.zel_type == ZE_FLOAT64_TYPE || d.zel_type == ZE_FLOAT32_TYPE) {
            LFLOAT v = 0;
            rc = ZE_stream_get_double(s, 1, &v);
            p->count = static_cast<LONG>(v);
        } else {
            rc = ZE_stream_get_integer(s, 1, &p->count);
        }
    }
    ZE_stream_free(s);
    if (rc != 0)
        return refuse(rc, "the table's rows cannot be counted");
    Dl_info info;
    std::string file = "?";
    if (dladdr(reinterpret_cast<void*>(&ZE_stream_create), &info) != 0 &&
        info.dli_fname != nullptr) {
        file = info.dli_fname;
        const size_t slash = file.rfind('/');
        if (slash != std::string::npos)
            file = file.substr(slash + 1);
    }
    if (file.size() > 39)
        file.resize(39); // the NAME column's width
    p->library.assign(file.begin(), file.end());
    p->libzelMapped = clientLibraryMapped() ? 1 : 0;
    p->counted = true;
    return 0;
}

} // namespace

ZELSSA_EXPORT int SSA_init(void** handle, _ZE_ClientRecord*, SHORT num_inputs,
                           const ZE_INPUT_DESC* input_desc, void** inputs, SHORT num_columns,
                           const ZE_COLUMN_DEFW* columns, const SSA_STREAM_SETTINGS* settings,
                           SgCoordRefRec*) {
    *handle = nullptr;
    if (settings == nullptr)
        return refuse(kRefused, "no stream settings");
    auto* p = new Plugin;
    auto fail = [&](int code, const char* text) {
        delete p;
        return refuse(code, text);
    };
    if (num_columns > 0) {
        // A filter of the query's rows.
        if (num_inputs != 1 || input_desc[0].zel_type != ZE_STRING_TYPE)
            return fail(kRefused, "a filter takes one rule text");
        columnZeroType = columns[0].zel_type;
        if (columnZeroType != ZE_INT16_TYPE && columnZeroType != ZE_INT32_TYPE)
            return fail(kRefused, "the first column is not an integer");
        std::string rule;
        for (const WCHAR* w = static_cast<const WCHAR*>(inputs[0]); *w != 0; ++w)
            rule += static_cast<char>(*w);
        if (rule.compare(0, 4, "mod ") == 0)
            p->modulus = std::atol(rule.c_str() + 4);
        else if (rule == "twice")
            p->repeat = 2;
        else if (rule == "tail")
            p->tail = true;
        else if (rule == "exec-fail")
            p->failOnThird = true;
        else if (rule == "fail")
            return fail(kRefused, "the filter rule says fail");
        else if (rule != "all")
            return fail(kRefused, "unknown filter rule");
        if (p->modulus <= 0)
            return fail(kRefused, "the modulus is not positive");
        *handle = p;
        return 0;
    }
    if (num_inputs < 1 || input_desc[0].zel_type != ZE_INT32_TYPE)
        return fail(kRefused, "the first input is not the function");
    p->function = *static_cast<const LONG*>(inputs[0]);
    if (p->function == 1) {
        if (num_inputs != 3 || input_desc[1].zel_type != ZE_INT32_TYPE ||
            (input_desc[2].zel_type != ZE_STRING_TYPE && input_desc[2].zel_type != ZE_NSTRING_TYPE))
            return fail(kRefused, "produce takes a count and a prefix");
        p->count = *static_cast<const LONG*>(inputs[1]);
        p->prefix = static_cast<const char16_t*>(inputs[2]);
    } else if (p->function == 2 || p->function == 7) {
        if (num_inputs != 2 || input_desc[1].zel_type != ZE_STRING_TYPE)
            return fail(kRefused, "take needs a file");
        std::string path;
        for (const WCHAR* w = static_cast<const WCHAR*>(inputs[1]); *w != 0; ++w)
            path += static_cast<char>(*w);
        p->out = std::fopen(path.c_str(), "w");
        if (p->out == nullptr)
            return fail(kRefused, "the file cannot be written");
    } else if (p->function == 4) {
        if (num_inputs != 2 || input_desc[1].zel_type != ZE_STRING_TYPE)
            return fail(kRefused, "count takes a table name");
        for (const WCHAR* w = static_cast<const WCHAR*>(inputs[1]); *w != 0; ++w)
            p->table += static_cast<char16_t>(*w);
        if (!plainName(p->table))
            return fail(kRefused, "the table name is not a plain name");
    } else if (p->function == 5) {
        if (num_inputs != 2 || input_desc[1].zel_type != ZE_SHAPE_TYPE)
            return fail(kRefused, "the shape row takes a shape");
        ZE_SHAPE shape = static_cast<ZE_SHAPE>(inputs[1]);
        if (ZE_shape_get_num_points(shape, 0, 0, &p->points) != 0 || p->points < 0 ||
            p->points > 1000)
            return fail(kRefused, "the shape's points cannot be read");
        std::string text;
        if (p->points > 0) {
            std::vector<ZE_POINT> pts(static_cast<size_t>(p->points));
            if (ZE_shape_get_all_points(shape, ZE_DEFAULT_ROTATION, nullptr, nullptr, pts.data(),
                                        nullptr, nullptr) != 0)
                return fail(kRefused, "the shape's points cannot be read");
            char one[64];
            for (const ZE_POINT& pt : pts) {
                std::snprintf(one, sizeof one, "%s%g %g", text.empty() ? "" : ";", pt.x, pt.y);
                text += one;
            }
        }
        if (text.size() > 40)
            return fail(kRefused, "the shape's points do not fit the NAME column");
        p->pointText.assign(text.begin(), text.end());
        if (ZE_shape_get_area(shape, 0, &p->area) != 0)
            return fail(kRefused, "the shape's area cannot be read");
    } else if (p->function == 6) {
        if (num_inputs != 2 || input_desc[1].zel_type != ZE_BLOB_TYPE)
            return fail(kRefused, "the large values take a blob");
        const auto* blob = static_cast<const ZE_BLOB_INFO*>(inputs[1]);
        if (blob->blob_length < 0 || blob->blob_length > kSegmentBytes)
            return fail(kRefused, "the blob is larger than a segment");
        p->bytes.assign(blob->blob_buffer, static_cast<size_t>(blob->blob_length));
    } else if (p->function == 8) {
        if (num_inputs != 1)
            return fail(kRefused, "the documents take no input");
    } else if (p->function == 9 || p->function == 10) {
        if (num_inputs != 1)
            return fail(kRefused, "the rasters take no input");
    } else if (p->function == 11) {
        // The raster column, the raster, the band's eight values as stored,
        // its block width and height, and its extent (four doubles).
        if (num_inputs != 17)
            return fail(kRefused, "a stored raster takes twelve integers and an extent");
        LFLOAT* corners[4] = {&p->tileEnvelope.minx, &p->tileEnvelope.miny, &p->tileEnvelope.maxx,
                              &p->tileEnvelope.maxy};
        for (int k = 0; k < 4; ++k) {
            if (input_desc[13 + k].zel_type != ZE_FLOAT64_TYPE)
                return fail(kRefused, "the extent is four doubles");
            *corners[k] = *static_cast<const LFLOAT*>(inputs[13 + k]);
        }
        LONG* targets[12] = {&p->tileColumn, &p->tileRaster};
        for (int k = 0; k < 8; ++k)
            targets[2 + k] = &p->tileValues[k];
        targets[10] = &p->tileBlock[0];
        targets[11] = &p->tileBlock[1];
        for (int k = 0; k < 12; ++k)
            if (!integerValue(input_desc[k + 1].zel_type, inputs[k + 1], targets[k]))
                return fail(kRefused, "a stored raster takes twelve integers");
    } else {
        return fail(kRefused, "the test plug-in was told to fail");
    }
    *handle = p;
    return 0;
}

ZELSSA_EXPORT int SSA_describe(void* handle, _ZE_ClientRecord*, SHORT* num_columns,
                               ZE_COLUMN_DEFW** columns) {
    auto* p = static_cast<Plugin*>(handle);
    const SHORT n = p->function == 8 ? 2 : p->function == 1 || p->function >= 4 ? 3 : 2;
    // 9 and 10: an id, a UUID and a raster (10 makes a damaged UUID).
    auto* d = static_cast<ZE_COLUMN_DEFW*>(std::calloc(n, sizeof(ZE_COLUMN_DEFW)));
    if (d == nullptr)
        return refuse(-12, "no memory");
    column(&d[0], u"ID", ZE_INT32_TYPE, 10);
    column(&d[1], u"NAME", ZE_STRING_TYPE, 40);
    if (n == 3)
        column(&d[2], u"HALF", ZE_FLOAT64_TYPE, 15);
    if (p->function == 6 || p->function == 7) {
        column(&d[1], u"DATA", ZE_BLOB_TYPE, 0);
        column(&d[2], u"NOTE", ZE_CLOB_TYPE, 0);
    }
    if (p->function == 8)
        column(&d[1], u"DOC", ZE_XML_TYPE, 0);
    if (p->function >= 9 && p->function <= 11) {
        column(&d[1], u"GUID", ZE_UUID_TYPE, 38);
        column(&d[2], u"IMAGE", ZE_RASTER_TYPE, 0);
    }
    *num_columns = n;
    *columns = d;
    return 0;
}

ZELSSA_EXPORT int SSA_exec(void* handle, _ZE_ClientRecord* connection, void** values,
                           SHORT* indicators, LONG flag) {
    auto* p = static_cast<Plugin*>(handle);
    if (p->function == 4) {
        p->counted = false;
        return countRows(p, connection);
    }
    if (p->function == 1) {
        p->next = 1; // every execution starts over
        return 0;
    }
    if (p->function == 5) {
        p->shapeDue = true;
        return 0;
    }
    if (p->function == 6) {
        p->lobRow = 0;
        return 0;
    }
    if (p->function == 8) {
        p->xmlRow = 0;
        return 0;
    }
    if (p->function >= 9 && p->function <= 11) {
        p->rasterRow = 0;
        return 0;
    }
    if (p->function == 7) {
        if (flag == 1)
            return kFinished;
        std::string line =
            indicators[0] == 2 ? std::to_string(*static_cast<LONG*>(values[0])) : std::string("-");
        const auto* data = static_cast<const ZE_BLOB_INFO*>(values[1]);
        if (indicators[1] == 2) {
            unsigned long sum = 0;
            for (LONG i = 0; i < data->blob_length; ++i)
                sum += static_cast<unsigned char>(data->blob_buffer[i]);
            line += "|" + std::to_string(data->blob_length) + ":" + std::to_string(sum);
        } else {
            line += "|-";
        }
        const auto* note = static_cast<const ZE_BLOB_INFO*>(values[2]);
        line += "|";
        if (indicators[2] == 2) {
            const auto* w = reinterpret_cast<const char16_t*>(note->blob_buffer);
            for (LONG i = 0; i < note->blob_length / 2; ++i)
                line += static_cast<char>(w[i]);
        } else {
            line += "-";
        }
        std::fprintf(p->out, "%s\n", line.c_str());
        std::fflush(p->out);
        return kFinished;
    }
    if (p->function == 2) {
        if (flag == 1)
            return kFinished;
        std::string name;
        if (indicators[1] == 2)
            for (const WCHAR* w = static_cast<const WCHAR*>(values[1]); *w != 0; ++w)
                name += static_cast<char>(*w);
        else
            name = "(null)";
        std::fprintf(p->out, "%d|%s\n",
                     indicators[0] == 2 ? static_cast<int>(*static_cast<LONG*>(values[0])) : -1,
                     name.c_str());
        std::fflush(p->out);
        return kFinished;
    }
    if (flag == 1) {
        p->tailDue = p->tail;
        return p->tailDue ? 0 : kFinished;
    }
    if (p->failOnThird && ++p->seen == 3)
        return refuse(kExecFailed, "the third row is refused");
    LONG id = 0;
    if (indicators[0] != 2 || !integerValue(columnZeroType, values[0], &id) || id % p->modulus != 0)
        return kFinished;
    p->pending = p->repeat;
    return 0;
}

#ifndef ZELSSA_WITHOUT_FETCH
ZELSSA_EXPORT int SSA_fetch(void* handle, _ZE_ClientRecord*, void** values, SHORT* indicators) {
    auto* p = static_cast<Plugin*>(handle);
    if (p->function == 1) {
        if (p->next > p->count)
            return kFinished;
        const LONG id = p->next++;
        *static_cast<LONG*>(values[0]) = id;
        indicators[0] = 2;
        if (id % 4 == 0) {
            indicators[1] = 1;
        } else {
            const std::u16string name = p->prefix + number(id);
            std::memcpy(values[1], name.c_str(), (name.size() + 1) * sizeof(char16_t));
            indicators[1] = 2;
        }
        *static_cast<LFLOAT*>(values[2]) = id / 2.0;
        indicators[2] = 2;
        return 0;
    }
    if (p->function == 2 || p->function == 7)
        return kFinished;
    if (p->function == 6) {
        auto* data = static_cast<ZE_BLOB_INFO*>(values[1]);
        auto* note = static_cast<ZE_BLOB_INFO*>(values[2]);
        const int row = ++p->lobRow;
        if (row > 3)
            return kFinished;
        std::string bytes;
        std::u16string text;
        if (row == 1) {
            bytes.assign(p->bytes.rbegin(), p->bytes.rend());
            const std::string t = "reversed " + std::to_string(p->bytes.size()) + " bytes";
            text.assign(t.begin(), t.end());
        } else if (row == 3) {
            for (int i = 0; i < kSegmentBytes; ++i)
                bytes += static_cast<char>((i * 7) & 0xff);
            text.assign(kSegmentBytes / 2, u'x');
        }
        *static_cast<LONG*>(values[0]) = static_cast<LONG>(bytes.size());
        indicators[0] = 2;
        indicators[1] = indicators[2] = row == 2 ? 1 : 2;
        if (row != 2) {
            std::memcpy(data->blob_buffer, bytes.data(), bytes.size());
            data->blob_length = static_cast<LONG>(bytes.size());
            std::memcpy(note->blob_buffer, text.data(), text.size() * 2);
            note->blob_length = static_cast<LONG>(text.size() * 2);
        }
        return 0;
    }
    if (p->function == 11) {
        if (++p->rasterRow > 1)
            return kFinished;
        *static_cast<LONG*>(values[0]) = 1;
        indicators[0] = 2;
        indicators[1] = 1;
        indicators[2] = 2;
        ZES_ROW_BAND& band = p->bands[0];
        std::memset(&band, 0, sizeof band);
        for (int k = 0; k < 8; ++k)
            band.values[k] = p->tileValues[k];
        band.block_width = p->tileBlock[0];
        band.block_height = p->tileBlock[1];
        band.raster_id = p->tileRaster;
        band.raster_column_id = p->tileColumn;
        band.envelope = p->tileEnvelope;
        auto* list = static_cast<ZES_ROW_BANDLIST*>(values[2]);
        list->bands = p->bands;
        list->count = 1;
        return 0;
    }
    if (p->function == 9 || p->function == 10) {
        // Row 1: a UUID and a raster of two bands; row 2: both NULL (10: a
        // UUID that is not one); row 3: one band.
        const int row = ++p->rasterRow;
        if (row > 3)
            return kFinished;
        *static_cast<LONG*>(values[0]) = row;
        indicators[0] = 2;
        indicators[1] = indicators[2] = row == 2 ? 1 : 2;
        if (row == 2 && p->function == 10) {
            const std::u16string bad = u"{not-a-uuid}";
            std::memcpy(values[1], bad.c_str(), (bad.size() + 1) * sizeof(char16_t));
            indicators[1] = 2;
        }
        if (row == 2)
            return 0;
        const std::u16string id = row == 1 ? u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"
                                           : u"{ffffffff-0000-1111-2222-333333333333}";
        std::memcpy(values[1], id.c_str(), (id.size() + 1) * sizeof(char16_t));
        const int count = row == 1 ? 2 : 1;
        for (int b = 0; b < count; ++b) {
            ZES_ROW_BAND& band = p->bands[b];
            std::memset(&band, 0, sizeof band);
            band.values[0] = 100 * row + b + 1; // the band id
            band.values[1] = b + 1;             // its sequence
            band.values[6] = 256 * (b + 1);     // width
            band.values[7] = 128;               // height
            band.block_width = band.block_height = 128;
            band.origin_x = 2600000.0 + row;
            band.origin_y = 1200000.0;
            band.raster_id = 40 + row;
            band.raster_column_id = 7;
            band.envelope = ZE_ENVELOPE{0.0, 0.0, 256.0 * (b + 1), 128.0};
            const std::u16string name = u"band " + number(b + 1);
            std::memcpy(band.name, name.c_str(), (name.size() + 1) * sizeof(char16_t));
        }
        auto* list = static_cast<ZES_ROW_BANDLIST*>(values[2]);
        list->bands = p->bands;
        list->count = count;
        return 0;
    }
    if (p->function == 8) {
        // Three documents, the second NULL, the third of many elements.
        const int row = ++p->xmlRow;
        if (row > 3)
            return kFinished;
        *static_cast<LONG*>(values[0]) = row;
        indicators[0] = 2;
        indicators[1] = row == 2 ? 1 : 2;
        if (row == 2)
            return 0;
        if (row == 1) {
            p->document = "<?xml version=\"1.0\"?><city name=\"Bern\"><pop>134591</pop></city>";
        } else {
            p->document = "<list>";
            for (int i = 0; i < 500; ++i)
                p->document += "<item n=\"" + std::to_string(i) + "\"/>";
            p->document += "</list>";
        }
        auto* doc = static_cast<ZE_XMLDOC*>(values[1]);
        doc->data = reinterpret_cast<unsigned char*>(&p->document[0]);
        doc->length = static_cast<LONG>(p->document.size());
        return 0;
    }
    if (p->function == 5) {
        if (!p->shapeDue)
            return kFinished;
        p->shapeDue = false;
        *static_cast<LONG*>(values[0]) = p->points;
        indicators[0] = 2;
        std::memcpy(values[1], p->pointText.c_str(), (p->pointText.size() + 1) * sizeof(char16_t));
        indicators[1] = 2;
        *static_cast<LFLOAT*>(values[2]) = p->area;
        indicators[2] = 2;
        return 0;
    }
    if (p->function == 4) {
        if (!p->counted)
            return kFinished;
        p->counted = false;
        *static_cast<LONG*>(values[0]) = p->count;
        indicators[0] = 2;
        std::memcpy(values[1], p->library.c_str(), (p->library.size() + 1) * sizeof(char16_t));
        indicators[1] = 2;
        *static_cast<LFLOAT*>(values[2]) = p->libzelMapped;
        indicators[2] = 2;
        return 0;
    }
    if (p->tailDue) {
        p->tailDue = false;
        if (columnZeroType == ZE_INT16_TYPE)
            *static_cast<SHORT*>(values[0]) = -1;
        else
            *static_cast<LONG*>(values[0]) = -1;
        indicators[0] = 2;
        return 0;
    }
    if (p->pending <= 0)
        return kFinished;
    --p->pending;
    return 0;
}
#endif

#ifdef ZELSSA_UNBOUND
extern "C" int ZES_no_such_engine_call();
#endif

ZELSSA_EXPORT int SSA_close(void* handle, _ZE_ClientRecord*) {
    auto* p = static_cast<Plugin*>(handle);
#ifdef ZELSSA_UNBOUND
    if (p == nullptr)
        return ZES_no_such_engine_call();
#endif
    if (p != nullptr && p->out != nullptr)
        std::fclose(p->out);
    delete p;
    return 0;
}

ZELSSA_EXPORT int SSA_free_description(SHORT, ZE_COLUMN_DEFW* columns) {
    std::free(columns);
    return 0;
}

ZELSSA_EXPORT void SSA_get_last_error(char* text) {
    std::snprintf(text, SSA_LAST_ERROR_BYTES, "%s", lastError.c_str());
}
