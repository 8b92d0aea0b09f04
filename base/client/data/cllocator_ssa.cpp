// Locating through the server-side locator application ("locssa"): the
// properties text, the one invocation routine, and the calls built on it.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cltrace.h"
#include "zelalloc.h"
#include "zelconn.h"
#include "zelconninfo.h"
#include "zelcoordref.h"
#include "zeldataapi.h"
#include "zelerror.h"
#include "zellayerapi.h"
#include "zellocateapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstream_int.h"
#include "zelstreamapi.h"
#include "zelwstr.h"

namespace {

// Result codes and size limits. kFinished is what a fetch returns after the last row and ends the
// loop in ZE_locator_describe_inputsW_API. kFieldUnits is the width of an input description's text
// and also of a column name slot and a configuration keyword in the 8-bit calls.
enum : LONG {
    kFinished = -4,
    kNotValidated = -271,    // "Locator cannot be validated"
    kNoLocator = -272,       // "Table has no associated locator"
    kPropertyTooLong = -367, // "Locator property is too long or invalid"
    kExecFailed = -188,      // "Error executing SSA function"
    kNoMemory = -13,
    kMostPairs = 31,
    kFieldUnits = 32,
    kTableUnits = 226,
    kSingleValueUnits = 256,
};

// The function codes of the locator application.
enum : LONG {
    // kLocateSingle also serves to describe the output, by preparing the call without executing
    // it. kBuild covers building, taking down and refreshing, told apart by a mode of 0, 1 or 2
    // sent as the first input.
    kLocateSingle = 1,
    kLocateTable = 2,
    kDescribeInputs = 3,
    kDescribeShape = 4,
    kBuild = 5,
};

const WCHAR kLocatorApplication[] = u"locssa";
const WCHAR kEmpty[] = u"";
const WCHAR kInTable[] = u"InTable";
const WCHAR kOutTable[] = u"OutTable";

// Counts the units before the terminating zero; a null text counts as 0, which lets callers pass
// optional texts straight in.
size_t units(const WCHAR* t) {
    size_t n = 0;
    while (t != nullptr && t[n] != 0)
        ++n;
    return n;
}

// The connection's error from a failed invocation: the stream's error (when
// there is a stream) with the code -271, its first message also the second
// when that is empty. The lock taken by the caller is released.
int failInvocation(ZE_CONNECTION r, ZE_STREAM s) {
    // Whatever went wrong, the caller gets -271; the detail survives only in the connection's
    // error record. Since the lock is given up here, a caller returns this result directly and
    // must not call ZES_connection_return as well.
    ZE_ERRORW e;
    std::memset(&e, 0, sizeof e);
    if (s != nullptr)
        ZE_stream_get_ext_errorW(s, &e);
    // The stream's own code is overwritten, while its messages and other details stay.
    e.zel_error = kNotValidated;
    static_assert(sizeof e.err_msg1 <= sizeof e.err_msg2, "the first message fits the second");
    // The copy to the second message comes before the stock text is fetched below. With no message
    // at all, only the first one therefore gets the stock text and the second stays empty.
    if (e.err_msg2[0] == 0)
        std::memcpy(e.err_msg2, e.err_msg1, sizeof e.err_msg1);
    // Both messages are ended by force, so the tests and later readers find a terminator within
    // the arrays.
    e.err_msg1[ZE_ERR_MSG1_LEN - 1] = 0;
    e.err_msg2[ZE_ERR_MSG2_LEN - 1] = 0;
    if (e.err_msg1[0] == 0)
        ZE_error_get_stringW(kNotValidated, e.err_msg1);
    r->last_error = e;
    ZES_account_result(r, kNotValidated);
    ZES_concurrency_unlock(r);
    return kNotValidated;
}

// One invocation with only integer or empty-text inputs on a new stream,
// freed afterwards unless kept is given.
int callOnNewStream(ZE_CONNECTION r, ZE_LOCATORINFO l, BOOL execute, LONG function,
                    std::vector<ZE_INPUT_DESC> descs, std::vector<void*> values,
                    ZE_STREAM* kept = nullptr) {
    // Starting from a null stream makes S_CallLocationSSA create one. The pointers in values must
    // stay good until the call returns; the callers pass addresses of their own locals.
    ZE_STREAM s = nullptr;
    int rc = S_CallLocationSSA(r, l, &s, execute, function, static_cast<SHORT>(descs.size()),
                               descs.data(), values.data());
    // The stream is handed over only after success. When the call fails it is freed here even if
    // kept was given, which loses nothing because the error was already copied to the connection.
    if (kept != nullptr && rc == 0)
        *kept = s;
    else if (s != nullptr)
        ZE_stream_free(s);
    return rc;
}

// Frees a stream on every path out of a call.
struct StreamHold {
    // Calls fill this through the address of the member, and a stream that was never created stays
    // null and is skipped. The holder must not be copied, as both copies would free the same
    // stream.
    ZE_STREAM s = nullptr;
    ~StreamHold() {
        if (s != nullptr)
            ZE_stream_free(s);
    }
};

// The input descriptions' texts (each and the arrays) and value arrays;
// any of the arrays may be null.
template <class Char>
void freeInputDescriptions(LONG count, Char** first_texts, Char** fourth_texts, LONG* second_values,
                           LONG* third_values) {
    // The texts go before the arrays that hold them. The null tests matter for lists given up
    // halfway, and for ZE_locator_describe_inputs_API, which passes null for the value arrays it
    // hands on.
    for (LONG i = 0; i < count; ++i) {
        if (first_texts != nullptr)
            ZES_free(first_texts[i]);
        if (fourth_texts != nullptr)
            ZES_free(fourth_texts[i]);
    }
    ZES_free(first_texts);
    ZES_free(fourth_texts);
    ZES_free(second_values);
    ZES_free(third_values);
}

} // namespace

// Writes each property as name, equals sign, two hex digits of length, the quoted value and a
// semicolon. InTable with the value ab becomes InTable=02"ab"; and a value of 18 units gets the
// length 12. Quotes or semicolons inside a value are not escaped, but the length counts them.
int ZES_locator_properties_text(const ZE_LOCATORINFO_REC* l, std::u16string* text) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    text->clear();
    for (LONG i = 0; i < l->num_properties; ++i) {
        const WCHAR* name = l->properties[i];
        const WCHAR* value = l->values[i];
        const size_t n = units(value);
        // Two hex digits reach 255, so a value of 256 units is refused. The text may already hold
        // earlier properties then and is not to be used.
        if (n >= 256)
            return kPropertyTooLong;
        text->append(reinterpret_cast<const char16_t*>(name), units(name));
        text->push_back(u'=');
        text->push_back(kHex[(n >> 4) & 0xF]);
        text->push_back(kHex[n & 0xF]);
        text->push_back(u'"');
        text->append(reinterpret_cast<const char16_t*>(value), n);
        text->push_back(u'"');
        text->push_back(u';');
    }
    return 0;
}

// Every call to the locator application goes through here. The function code and the properties
// text are put in front of the caller's inputs. If *stream_ptr is null a stream is created,
// otherwise the given one is used; either way it is left to the caller, after a failed invocation
// too. Errors in the arguments return their own code, while failures from the properties text
// onwards become -271.
int S_CallLocationSSA(ZE_CONNECTION r, ZE_LOCATORINFO l, ZE_STREAM* stream_ptr, BOOL execute,
                      LONG function, SHORT count, const ZE_INPUT_DESC* descriptors, void** values) {
    if (stream_ptr == nullptr)
        return ZE_INVALID_POINTER;
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    // From here on the connection is held: errors in the arguments leave through
    // ZES_connection_return and later ones through failInvocation, one of the two and never both.
    rc = ZES_locator_checked(l);
    // The function code and the properties go first: the count leaves them
    // room in a short.
    if (rc == 0 && (count < 0 || count > SHRT_MAX - 2))
        rc = ZE_INVALID_PARAM_VALUE;
    if (rc == 0 && count > 0 && (descriptors == nullptr || values == nullptr))
        rc = ZE_INVALID_POINTER;
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);

    // The input list will point into this string, so it has to outlive the invocation and the
    // execution below.
    std::u16string props;
    if (ZES_locator_properties_text(l, &props) != 0)
        return failInvocation(r, *stream_ptr);
    // The inputs are passed by address, so the function code needs a variable of its own.
    LONG code = function;
    std::vector<ZE_INPUT_DESC> descs;
    std::vector<void*> data;
    // The caller's 8-bit texts in UTF-16 through the connection's code page.
    std::vector<ZesWideTexts> wide(static_cast<size_t>(count));
    // The lists may throw when the heap is exhausted; the exception is turned into -271 here,
    // which also gives up the connection.
    try {
        descs.reserve(static_cast<size_t>(count) + 2);
        data.reserve(static_cast<size_t>(count) + 2);
        descs.push_back({ZE_INT32_TYPE, 0});
        data.push_back(&code);
        // The length is counted in units, without a terminator, as for the other wide texts.
        descs.push_back({ZE_NSTRING_TYPE, static_cast<LONG>(props.size())});
        data.push_back(props.data());
        for (SHORT i = 0; i < count; ++i) {
            ZE_INPUT_DESC d = descriptors[i];
            void* v = values[i];
            // For an 8-bit text only the pointer and the length are replaced; the type stays
            // ZE_STRING_TYPE. The length the caller gave is ignored and counted anew on the
            // converted text. A null value goes through as it is.
            if (d.zel_type == ZE_STRING_TYPE && v != nullptr) {
                const CHAR* narrow = static_cast<const CHAR*>(v);
                if (wide[static_cast<size_t>(i)].widen(r, &narrow, 1, 0) != 0)
                    return failInvocation(r, *stream_ptr);
                const WCHAR* w = wide[static_cast<size_t>(i)].pointers[0];
                v = const_cast<WCHAR*>(w);
                d.length = static_cast<LONG>(units(w));
            }
            descs.push_back(d);
            data.push_back(v);
        }
    } catch (...) {
        return failInvocation(r, *stream_ptr);
    }
    // If no stream could be created there is none to take an error from, so the failure is
    // recorded without one.
    if (*stream_ptr == nullptr && ZE_stream_create(r, stream_ptr) != 0) {
        *stream_ptr = nullptr;
        return failInvocation(r, nullptr);
    }
    rc = ZE_stream_invoke_ssaW(*stream_ptr, TRUE, static_cast<SHORT>(descs.size()), descs.data(),
                               data.data(), kLocatorApplication);
    // Without execute the stream is left prepared only, which is enough for
    // ZE_locator_describe_outputW_API to ask about its columns.
    if (rc == 0 && execute)
        rc = ZE_stream_execute(*stream_ptr);
    if (rc != 0)
        return failInvocation(r, *stream_ptr);
    return ZES_connection_return(r, 0, 1);
}

// Takes the inputs as pairs of a type, passed as int, and a pointer to the value, closed by a type
// of 0. The values must really be pointers and the closing 0 must be there, because the arguments
// are read by these rules alone.
int S_VCallLocationSSA(ZE_CONNECTION r, ZE_LOCATORINFO l, ZE_STREAM* stream_ptr, BOOL execute,
                       LONG function, ...) {
    ZE_INPUT_DESC descs[kMostPairs];
    void* values[kMostPairs];
    SHORT n = 0;
    va_list ap;
    va_start(ap, function);
    bool ended = false;
    bool bad = false;
    while (n <= kMostPairs) {
        const int type = va_arg(ap, int);
        if (type == 0) {
            ended = true;
            break;
        }
        // With 31 pairs stored the loop still reads one more type, which has to be the closing 0.
        // A 32nd pair is refused before its value is read, so the arrays are not overrun.
        if (n == kMostPairs ||
            !((type >= ZE_INT16_TYPE && type <= ZE_STRING_TYPE) || type == ZE_NSTRING_TYPE)) {
            bad = true;
            break;
        }
        void* v = va_arg(ap, void*);
        LONG length = 0;
        // Only texts need a length. An 8-bit text is counted in bytes here, and S_CallLocationSSA
        // replaces that by the count of the converted text.
        if (type == ZE_STRING_TYPE && v != nullptr)
            length = static_cast<LONG>(std::strlen(static_cast<const CHAR*>(v)));
        else if (type == ZE_NSTRING_TYPE)
            length = static_cast<LONG>(units(static_cast<const WCHAR*>(v)));
        descs[n] = {type, length};
        values[n] = v;
        ++n;
    }
    va_end(ap);
    // The list is refused as a whole: one unknown type or one pair too many means that nothing is
    // invoked.
    if (bad || !ended)
        return ZE_INVALID_PARAM_VALUE;
    return S_CallLocationSSA(r, l, stream_ptr, execute, function, n, descs, values);
}

// Accepts mode 0, which ZE_locator_create_API uses to build, and mode 1, which
// ZE_locator_deleteW_API uses to take down. Mode 2 belongs to ZE_locator_refreshW_API, which sends
// a text of its own, and is refused here.
int S_build_locator(ZE_CONNECTION r, ZE_LOCATORINFO l, LONG mode) {
    if (mode < 0 || mode >= 2)
        return ZE_INVALID_PARAM_VALUE;
    CHAR empty[1] = {0};
    return callOnNewStream(r, l, TRUE, kBuild, {{ZE_INT32_TYPE, 0}, {ZE_STRING_TYPE, 0}},
                           {&mode, empty});
}

// The third mode of the build function, with the caller's text as second input. A null text is
// sent as the empty one, so the application gets two inputs in either case.
int ZE_locator_refreshW_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const WCHAR* text) {
    LONG mode = 2;
    const WCHAR* t = text != nullptr ? text : kEmpty;
    return callOnNewStream(r, l, TRUE, kBuild,
                           {{ZE_INT32_TYPE, 0}, {ZE_NSTRING_TYPE, static_cast<LONG>(units(t))}},
                           {&mode, const_cast<WCHAR*>(t)});
}

int ZE_locator_refresh_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const CHAR* text) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    const CHAR* t = text != nullptr ? text : "";
    ZesWideTexts w;
    // The text is converted into at most 226 units, the same limit as a table name.
    rc = w.widen(r, &t, 1, kTableUnits);
    if (rc != 0)
        return rc;
    return ZE_locator_refreshW(r, l, w.pointers[0]);
}

// Learns the output columns by preparing a single locate with one empty text and describing the
// stream without executing it. The caller gets one block of definitions, to be freed with
// ZE_locator_free_descriptionsW.
int ZE_locator_describe_outputW_API(ZE_CONNECTION r, ZE_LOCATORINFO l, SHORT* num_columns,
                                    ZE_COLUMN_DEFW** column_defs) {
    int rc = ZES_connection_ok(r);
    if (rc != 0)
        return rc;
    ZES_clear_connection_error(r);
    rc = ZES_locator_checked(l);
    if (rc != 0)
        return ZES_connection_return(r, rc, 1);
    StreamHold s;
    // Missing output pointers are reported as -271 through failInvocation.
    // ZE_locator_describe_output_API counts on a null pointer being refused here before it writes
    // to its own.
    if (num_columns == nullptr || column_defs == nullptr)
        return failInvocation(r, nullptr);
    *num_columns = 0;
    *column_defs = nullptr;
    CHAR empty[1] = {0};
    ZE_INPUT_DESC d = {ZE_STRING_TYPE, 0};
    void* v = empty;
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    // The invocation takes and releases the connection for itself, inside the hold this function
    // already has. That is why a failure still has to pass through failInvocation once more below.
    rc = S_CallLocationSSA(r, l, &s.s, FALSE, kLocateSingle, 1, &d, &v);
    if (rc == 0)
        rc = ZE_stream_num_result_columns(s.s, &n);
    // With no columns nothing is allocated, and the caller gets 0 and a null pointer with a
    // success.
    if (rc == 0 && n > 0) {
        defs = static_cast<ZE_COLUMN_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof *defs));
        if (defs == nullptr)
            rc = kNoMemory;
    }
    // The stream numbers its columns from 1, the array from 0.
    for (SHORT i = 0; rc == 0 && i < n; ++i)
        rc = ZE_stream_describe_columnW(s.s, static_cast<SHORT>(i + 1), &defs[i]);
    if (rc != 0) {
        ZES_free(defs);
        // The stream is still alive here, so its error can be read; the holder frees it only when
        // the function returns.
        return failInvocation(r, s.s);
    }
    *num_columns = n;
    *column_defs = defs;
    return ZES_connection_return(r, 0, 1);
}

void ZE_locator_free_descriptionsW_API(ZE_COLUMN_DEFW* column_defs) {
    ZES_free(column_defs);
}

int ZE_stream_locate_tableW_API(ZE_STREAM s, const WCHAR* table, const WCHAR* where,
                                ZE_LOCATORINFO l) {
    int rc = ZES_stream_ok(s);
    if (rc != 0)
        return rc;
    // The old error is cleared first, so that what the stream holds afterwards belongs to this
    // call.
    std::memset(&s->error, 0, sizeof s->error);
    rc = ZES_locator_checked(l);
    if (rc == 0) {
        const WCHAR* t = table != nullptr ? table : kEmpty;
        const WCHAR* w = where != nullptr ? where : kEmpty;
        ZE_INPUT_DESC d[2] = {{ZE_NSTRING_TYPE, static_cast<LONG>(units(t))},
                              {ZE_NSTRING_TYPE, static_cast<LONG>(units(w))}};
        void* v[2] = {const_cast<WCHAR*>(t), const_cast<WCHAR*>(w)};
        // A copy of the handle is passed because the callee wants an address. As it is not null,
        // no stream is created and the rows of the locate arrive on the caller's own stream.
        ZE_STREAM on = s;
        rc = S_CallLocationSSA(s->connection, l, &on, TRUE, kLocateTable, 2, d, v);
    }
    return ZES_stream_leave(s, rc, 1);
}

// Runs a single locate on the caller's stream. The inputs go on as they are; S_CallLocationSSA
// checks their number and converts 8-bit texts.
int ZE_stream_locate_single_API(ZE_STREAM s, ZE_LOCATORINFO l, SHORT num_values,
                                const ZE_INPUT_DESC* value_descriptors, void** values) {
    ZE_CONNECTION r = nullptr;
    int rc = ZE_stream_get_connection(s, &r);
    if (rc != 0)
        return rc;
    ZE_STREAM on = s;
    return S_CallLocationSSA(r, l, &on, TRUE, kLocateSingle, num_values, value_descriptors, values);
}

// Returns four parallel arrays, one entry per input of the locator. They are built completely
// before any output is set, and the outputs are cleared at the start, so a call that fails after
// the pointer check leaves them empty.
int ZE_locator_describe_inputsW_API(ZE_CONNECTION r, ZE_LOCATORINFO l, LONG* count,
                                    WCHAR*** first_texts, WCHAR*** fourth_texts,
                                    LONG** second_values, LONG** third_values) {
    if (count == nullptr || first_texts == nullptr || fourth_texts == nullptr ||
        second_values == nullptr || third_values == nullptr)
        return ZE_INVALID_POINTER;
    *count = 0;
    *first_texts = *fourth_texts = nullptr;
    *second_values = *third_values = nullptr;
    StreamHold s;
    LONG zero = 0;
    int rc = callOnNewStream(r, l, TRUE, kDescribeInputs, {{ZE_INT32_TYPE, 0}}, {&zero}, &s.s);
    if (rc != 0)
        return rc;
    // Four columns: a name, two numbers and a second text.
    SHORT n = 0;
    rc = ZE_stream_num_result_columns(s.s, &n);
    if (rc != 0)
        return rc;
    if (n != 4)
        return kExecFailed;
    // The result has to match this layout exactly, as the fetches below use fixed types and
    // buffers of kFieldUnits + 1 units.
    const LONG types[4] = {ZE_STRING_TYPE, ZE_INT16_TYPE, ZE_INT32_TYPE, ZE_STRING_TYPE};
    for (SHORT i = 0; i < 4; ++i) {
        ZE_COLUMN_DEFW d;
        rc = ZE_stream_describe_columnW(s.s, static_cast<SHORT>(i + 1), &d);
        if (rc != 0)
            return rc;
        if (d.zel_type != types[i] || (d.zel_type == ZE_STRING_TYPE && d.size != kFieldUnits))
            return kExecFailed;
    }
    struct Field {
        std::u16string first, fourth;
        LONG second = 0, third = 0;
    };
    std::vector<Field> fields;
    // The number of rows is not known beforehand, so they are gathered in a vector first. The loop
    // ends well only on kFinished; any other non-zero code is returned and the holder frees the
    // stream.
    for (;;) {
        rc = ZE_stream_fetch(s.s);
        if (rc == kFinished)
            break;
        if (rc != 0)
            return rc;
        WCHAR a[kFieldUnits + 1] = {0}, b[kFieldUnits + 1] = {0};
        SHORT second = 0;
        LONG third = 0;
        rc = ZE_stream_get_stringW(s.s, 1, a);
        if (rc == 0)
            rc = ZE_stream_get_smallint(s.s, 2, &second);
        if (rc == 0)
            rc = ZE_stream_get_integer(s.s, 3, &third);
        if (rc == 0)
            rc = ZE_stream_get_stringW(s.s, 4, b);
        if (rc != 0)
            return rc;
        try {
            if (fields.size() == fields.capacity())
                fields.reserve(fields.size() + 32);
            // The values follow the order in which Field declares its members: both texts first,
            // then both numbers. This is not the column order of the row.
            fields.push_back({reinterpret_cast<const char16_t*>(a),
                              reinterpret_cast<const char16_t*>(b), second, third});
        } catch (...) {
            return kNoMemory;
        }
    }
    const LONG k = static_cast<LONG>(fields.size());
    // A locator without inputs is a success, with the count 0 and the null arrays set at the
    // start.
    if (k == 0)
        return 0;
    WCHAR** firsts = static_cast<WCHAR**>(ZES_calloc(static_cast<size_t>(k), sizeof(WCHAR*)));
    WCHAR** fourths = static_cast<WCHAR**>(ZES_calloc(static_cast<size_t>(k), sizeof(WCHAR*)));
    LONG* seconds = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(k), sizeof(LONG)));
    LONG* thirds = static_cast<LONG*>(ZES_calloc(static_cast<size_t>(k), sizeof(LONG)));
    bool ok = firsts != nullptr && fourths != nullptr && seconds != nullptr && thirds != nullptr;
    for (LONG i = 0; ok && i < k; ++i) {
        firsts[i] = static_cast<WCHAR*>(ZES_calloc(kFieldUnits, sizeof(WCHAR)));
        fourths[i] = static_cast<WCHAR*>(ZES_calloc(kFieldUnits, sizeof(WCHAR)));
        ok = firsts[i] != nullptr && fourths[i] != nullptr;
        if (!ok)
            break;
        const Field& f = fields[static_cast<size_t>(i)];
        // At most 31 units are copied into a slot of 32 zeroed ones, so the text always keeps its
        // terminator; a text of 32 units loses its last one.
        std::memcpy(firsts[i], f.first.c_str(),
                    std::min<size_t>(f.first.size(), kFieldUnits - 1) * sizeof(WCHAR));
        std::memcpy(fourths[i], f.fourth.c_str(),
                    std::min<size_t>(f.fourth.size(), kFieldUnits - 1) * sizeof(WCHAR));
        seconds[i] = f.second;
        thirds[i] = f.third;
    }
    if (!ok) {
        // The arrays may be null or filled only up to i. The free function takes both, because
        // slots not reached are still null.
        ZE_locator_free_input_descriptionsW(k, firsts, fourths, seconds, thirds);
        return kNoMemory;
    }
    *count = k;
    *first_texts = firsts;
    *fourth_texts = fourths;
    *second_values = seconds;
    *third_values = thirds;
    return 0;
}

void ZE_locator_free_input_descriptionsW_API(LONG count, WCHAR** first_texts, WCHAR** fourth_texts,
                                             LONG* second_values, LONG* third_values) {
    freeInputDescriptions(count, first_texts, fourth_texts, second_values, third_values);
}

// Asks the locator application for one row with one shape and reads the type, the dimensions and,
// if wanted, the coordinate reference from it. Once the shape exists all steps are chained on rc,
// so every path reaches the free at the end.
int ZE_locator_describe_shape_API(ZE_CONNECTION r, ZE_LOCATORINFO l, LONG* shape_types,
                                  ZE_COORDREF coordref, BOOL* is_3d, BOOL* is_measured) {
    if (shape_types == nullptr || is_3d == nullptr || is_measured == nullptr)
        return ZE_INVALID_POINTER;
    *shape_types = 0;
    *is_3d = *is_measured = 0;
    // The shape starts with a default reference; the row brings its own.
    ZE_COORDREF start = nullptr;
    int rc = ZE_coordref_create(&start);
    if (rc != 0)
        return rc;
    ZE_SHAPE shape = nullptr;
    rc = ZE_shape_create(start, &shape);
    // The starting reference is freed before the result is tested, so it goes whether or not the
    // shape could be made.
    ZE_coordref_free(start);
    if (rc != 0)
        return rc;
    StreamHold s;
    LONG zero = 0;
    rc = callOnNewStream(r, l, TRUE, kDescribeShape, {{ZE_INT32_TYPE, 0}}, {&zero}, &s.s);
    SHORT n = 0;
    if (rc == 0)
        rc = ZE_stream_num_result_columns(s.s, &n);
    ZE_COLUMN_DEFW d;
    if (rc == 0 && n == 1)
        rc = ZE_stream_describe_columnW(s.s, 1, &d);
    // The order of the tests matters: d is filled in only when there is exactly one column, so its
    // type is looked at only then.
    if (rc == 0 && (n != 1 || d.zel_type != ZE_SHAPE_TYPE))
        rc = kExecFailed;
    if (rc == 0)
        rc = ZE_stream_fetch(s.s);
    if (rc == 0)
        rc = ZE_stream_get_shape(s.s, 1, shape);
    LONG type = 0;
    if (rc == 0)
        rc = ZE_shape_get_type(shape, &type);
    if (rc == 0) {
        // The layer shape-type mask of the geometry: NIL with its kind.
        switch (type) {
        case 1:
            *shape_types = 3;
            break;
        case 2:
            *shape_types = 5;
            break;
        case 4:
            *shape_types = 9;
            break;
        case 8:
            *shape_types = 17;
            break;
        default:
            *shape_types = 1;
            break;
        }
        *is_3d = ZE_shape_is_3D(shape);
        *is_measured = ZE_shape_is_measured(shape);
        // The reference is optional. If copying it fails, that code is returned although the type
        // and the two flags are already set.
        if (coordref != nullptr)
            rc = ZE_shape_get_coordref(shape, coordref);
    }
    ZE_shape_free(shape);
    return rc;
}

// Runs a table locate again, with the given locator or, when it is null, with the only one linked
// to the table. A given locator may be changed: missing table names are filled in and stay in the
// caller's record. Nothing here sends that change to the server.
int ZE_table_rematchW_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const WCHAR* table,
                          const WCHAR* where_clause) {
    StreamHold s;
    int rc = ZE_stream_create(r, &s.s);
    if (rc != 0)
        return rc;
    ZE_LOCATORINFO* list = nullptr;
    LONG listed = 0;
    if (l == nullptr) {
        rc = ZE_table_get_locator_listW(r, table, &list, &listed);
        // The table must have exactly one locator. None and several both give -272, since there is
        // no rule for choosing among them.
        if (rc == 0 && listed != 1)
            rc = kNoLocator;
        if (rc != 0) {
            // With no locators the list pointer was never written and is still null, so there is
            // nothing to free.
            if (list != nullptr)
                ZE_table_free_locator_list(listed, list);
            return rc;
        }
        l = list[0];
    }
    const WCHAR* t = table != nullptr ? table : kEmpty;
    // The name is cut to 254 units, the most that a single property value gives back. With its
    // terminator that is 255 units, which fits the 256 of the buffer below.
    std::u16string cut(reinterpret_cast<const char16_t*>(t), std::min<size_t>(units(t), 254));
    // The input table the locator names, else the table, which it then
    // names; likewise its output table.
    WCHAR in[kSingleValueUnits] = {0};
    // A missing property, one with several values and an empty one are all treated as not set.
    if (ZE_locatorinfo_get_single_property_valueW(l, kInTable, in) != 0 || in[0] == 0) {
        ZE_locatorinfo_set_single_propertyW(l, kInTable, cut.c_str());
        std::memcpy(in, cut.c_str(), (cut.size() + 1) * sizeof(WCHAR));
    }
    WCHAR out[kSingleValueUnits] = {0};
    // ZE_table_locateW_API stores its locator with an empty OutTable. A rematch of its output
    // table therefore keeps the original input table and fills that output table in here.
    if (ZE_locatorinfo_get_single_property_valueW(l, kOutTable, out) != 0 || out[0] == 0)
        ZE_locatorinfo_set_single_propertyW(l, kOutTable, cut.c_str());
    const WCHAR* w = where_clause != nullptr ? where_clause : kEmpty;
    ZE_INPUT_DESC d[2] = {{ZE_NSTRING_TYPE, static_cast<LONG>(units(in))},
                          {ZE_NSTRING_TYPE, static_cast<LONG>(units(w))}};
    void* v[2] = {in, const_cast<WCHAR*>(w)};
    rc = S_CallLocationSSA(r, l, &s.s, TRUE, kLocateTable, 2, d, v);
    // The locator in use may be an element of this list, so the list is freed only after the
    // invocation.
    if (list != nullptr)
        ZE_table_free_locator_list(listed, list);
    return rc;
}

namespace {

// Compares without regard to case for the letters A to Z only; other letters must match exactly.
bool sameName(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        WCHAR x = *a, y = *b;
        if (x >= u'A' && x <= u'Z')
            x = static_cast<WCHAR>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<WCHAR>(y - u'A' + u'a');
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// A property of several values on the working copy.
int setValues(ZE_LOCATORINFO l, const WCHAR* name, const std::vector<const WCHAR*>& values) {
    // ZE_locatorinfo_set_propertyW refuses a count of 0, so an empty list is stored as one empty
    // value, which also replaces any earlier values.
    if (values.empty())
        return ZE_locatorinfo_set_single_propertyW(l, name, kEmpty);
    return ZE_locatorinfo_set_propertyW(l, name, static_cast<LONG>(values.size()),
                                        const_cast<WCHAR**>(values.data()));
}

// The output table of a table locate: the key columns as the input table
// defines them, then the locator's output columns (renamed apart); a shape
// column becomes the table's layer.
int createOutputTable(ZE_CONNECTION r, ZE_LOCATORINFO copy, const WCHAR* in_table,
                      const std::vector<const WCHAR*>& keys, const WCHAR* out_table,
                      const WCHAR* keyword) {
    // Works in a fixed order: describe the output, pick the key columns, make the names distinct,
    // create the table, record the names in the locator and last make the layer. The locator must
    // already carry its table and column properties, because the application is invoked with them.
    SHORT numOut = 0;
    ZE_COLUMN_DEFW* out = nullptr;
    int rc = ZE_locator_describe_outputW(r, copy, &numOut, &out);
    if (rc != 0)
        return rc;
    SHORT numIn = 0;
    ZE_COLUMN_DEFW* in = nullptr;
    rc = ZE_table_describeW(r, in_table, &numIn, &in);
    std::vector<ZE_COLUMN_DEFW> columns;
    // The columns follow the order of keys, not that of the input table. A key the input table
    // does not have ends the call before anything is created.
    for (size_t k = 0; rc == 0 && k < keys.size(); ++k) {
        const ZE_COLUMN_DEFW* found = nullptr;
        for (SHORT i = 0; i < numIn && found == nullptr; ++i)
            if (sameName(in[i].column_name, keys[k]))
                found = &in[i];
        if (found == nullptr)
            rc = ZE_ATTR_NOEXIST;
        else
            columns.push_back(*found);
    }
    // The definitions were copied by value, so the described lists can go, here and for the output
    // below.
    if (in != nullptr)
        ZE_table_free_descriptionsW(in);
    for (SHORT i = 0; rc == 0 && i < numOut; ++i)
        columns.push_back(out[i]);
    ZE_locator_free_descriptionsW(out);
    if (rc != 0)
        return rc;
    // The key columns stand first, and renaming touches only the later of two equal names. A key
    // Address thus keeps its name, while a locator output ADDRESS becomes ADDRESS_0.
    S_fix_column_names(static_cast<SHORT>(columns.size()), columns.data());
    // The output columns' names, the last shape column taken out.
    std::vector<const WCHAR*> outNames;
    // These pointers lead into columns, which must not change from here on. The names are taken
    // after the renaming and include the shape column, so OutColumns lists every output column
    // under its final name.
    for (size_t i = keys.size(); i < columns.size(); ++i)
        outNames.push_back(columns[i].column_name);
    ZE_COLUMN_DEFW shapeColumn;
    bool hasShape = false;
    std::vector<ZE_COLUMN_DEFW> plain;
    for (const ZE_COLUMN_DEFW& c : columns) {
        if (c.zel_type == ZE_SHAPE_TYPE) {
            // Only one shape column can become the layer. When another turns up, the earlier one
            // goes back among the plain columns and the last one wins.
            if (hasShape)
                plain.push_back(shapeColumn);
            shapeColumn = c;
            hasShape = true;
        } else {
            plain.push_back(c);
        }
    }
    rc = ZE_table_createW(r, out_table, static_cast<SHORT>(plain.size()), plain.data(), keyword);
    if (rc == 0)
        rc = setValues(copy, u"OutColumns", outNames);
    // Without a shape column the work is done, and no layer is made.
    if (rc != 0 || !hasShape)
        return rc;
    ZE_COORDREF ref = nullptr;
    rc = ZE_coordref_create(&ref);
    if (rc != 0)
        return rc;
    LONG types = 0;
    BOOL is3d = 0, measured = 0;
    ZE_LAYERINFO layer = nullptr;
    ZE_ENVELOPE e{};
    rc = ZE_locator_describe_shape(r, copy, &types, ref, &is3d, &measured);
    if (rc == 0)
        rc = ZE_coordref_get_xy_envelope(ref, &e);
    if (rc == 0)
        rc = ZE_layerinfo_create(ref, &layer);
    if (rc == 0)
        rc = ZE_layerinfo_set_shape_types(layer, types);
    if (rc == 0)
        rc = ZE_layerinfo_set_measured(layer, measured);
    if (rc == 0)
        rc = ZE_layerinfo_set_spatial_columnW(layer, out_table, shapeColumn.column_name);
    // The keyword is null when the caller gave none, and then the layer is created without one.
    if (rc == 0 && keyword != nullptr)
        rc = ZE_layerinfo_set_creation_keywordW(layer, keyword);
    // The first grid is a tenth of the reference's width: an envelope from -180 to 180 gives 36.
    // The other two grid sizes are set to 0.
    if (rc == 0)
        rc = ZE_layerinfo_set_grid_sizes(layer, (e.maxx - e.minx) / 10, 0, 0);
    if (rc == 0)
        rc = ZE_layer_create(r, layer, 1000, 1);
    if (layer != nullptr)
        ZE_layerinfo_free(layer);
    ZE_coordref_free(ref);
    return rc;
}

} // namespace

// Makes the names distinct by adding _0, _1 and so on to the later of two equal ones: A, a, A
// becomes A, a_0, A_1. The number keeps rising through the whole call, so no suffix is given
// twice.
void S_fix_column_names(SHORT count, ZE_COLUMN_DEFW* columns) {
    int suffix = 0;
    // A new name may itself equal another column's, above all after it was cut, so the passes
    // repeat until one of them changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (SHORT i = 1; i < count; ++i) {
            for (SHORT j = 0; j < i; ++j) {
                if (!sameName(columns[i].column_name, columns[j].column_name))
                    continue;
                char tail[16];
                std::snprintf(tail, sizeof tail, "_%d", suffix++);
                const size_t t = std::strlen(tail);
                size_t n = units(columns[i].column_name);
                // The name is cut just enough for the suffix, so that together they take at most
                // ZE_MAX_COLUMN_LEN - 1 units and the terminator still fits.
                if (n + t > ZE_MAX_COLUMN_LEN - 1)
                    n = ZE_MAX_COLUMN_LEN - 1 - t;
                // The loop includes index t, which copies the suffix's terminating zero too.
                for (size_t k = 0; k <= t; ++k)
                    columns[i].column_name[n + k] = static_cast<WCHAR>(tail[k]);
                changed = true;
            }
        }
    }
}

// Locates a whole table into a new one and leaves a locator on it for later rematches. All
// settings are made on a copy, so the caller's locator is not changed. Every step depends on rc,
// and the copy is freed at the end in either case.
int ZE_table_locateW_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const WCHAR* in_table,
                         const WCHAR* where_clause, LONG num_in_columns, WCHAR** in_columns,
                         LONG num_key_columns, WCHAR** key_columns, LONG num_extra_key_columns,
                         WCHAR** extra_key_columns, const WCHAR* out_table,
                         const WCHAR* config_keyword) {
    if (num_extra_key_columns < 0 || num_in_columns < 0 || num_key_columns < 0)
        return ZE_INVALID_PARAM_VALUE;
    if ((num_in_columns > 0 && in_columns == nullptr) ||
        (num_key_columns > 0 && key_columns == nullptr) ||
        (num_extra_key_columns > 0 && extra_key_columns == nullptr) || in_table == nullptr ||
        out_table == nullptr)
        return ZE_INVALID_POINTER;
    ZE_LOCATORINFO copy = nullptr;
    int rc = ZE_locatorinfo_create(&copy);
    if (rc != 0)
        return rc;
    rc = ZE_locatorinfo_duplicate(l, copy);
    std::vector<const WCHAR*> inputs(in_columns, in_columns + num_in_columns);
    std::vector<const WCHAR*> keys(key_columns, key_columns + num_key_columns);
    // The extra keys are used for this run and become columns of the output table, but only the
    // plain keys are stored in the locator that is attached afterwards.
    std::vector<const WCHAR*> allKeys = keys;
    allKeys.insert(allKeys.end(), extra_key_columns, extra_key_columns + num_extra_key_columns);
    const WCHAR* keyword = config_keyword != nullptr ? config_keyword : kEmpty;
    const WCHAR* where = where_clause != nullptr ? where_clause : kEmpty;
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, u"OutTableInsertMode", u"TRUE");
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, kInTable, in_table);
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, kOutTable, out_table);
    if (rc == 0)
        rc = setValues(copy, u"InColumns", inputs);
    if (rc == 0)
        rc = setValues(copy, u"InKeyColumns", allKeys);
    if (rc == 0)
        rc = setValues(copy, u"OutKeyColumns", allKeys);
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, u"ConfigKeyword", keyword);
    // This comes after the table and column properties, which describing the output sends along,
    // and before the locate, which needs the table and the OutColumns property set inside. It gets
    // config_keyword itself, not the empty text, so that a missing keyword stays null.
    if (rc == 0)
        rc = createOutputTable(r, copy, in_table, allKeys, out_table, config_keyword);
    if (rc == 0)
        rc = ZE_locatorinfo_set_type(copy, 2);
    if (rc == 0)
        rc = ZE_locatorinfo_set_nameW(copy, out_table);
    if (rc == 0) {
        ZE_INPUT_DESC d[2] = {{ZE_NSTRING_TYPE, static_cast<LONG>(units(in_table))},
                              {ZE_NSTRING_TYPE, static_cast<LONG>(units(where))}};
        void* v[2] = {const_cast<WCHAR*>(in_table), const_cast<WCHAR*>(where)};
        // The stream lives only within this block, so it is freed before the locator is linked to
        // the table.
        StreamHold s;
        rc = S_CallLocationSSA(r, copy, &s.s, TRUE, kLocateTable, 2, d, v);
    }
    // The copy as later rematches use it, attached to the output table.
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, kOutTable, kEmpty);
    // The key lists are written again without the extra keys, replacing the longer ones used for
    // the run.
    if (rc == 0)
        rc = setValues(copy, u"InKeyColumns", keys);
    if (rc == 0)
        rc = setValues(copy, u"OutKeyColumns", keys);
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, u"OutTableInsertMode", u"FALSE");
    // The condition is kept as a property of the stored locator; the run above got it as an input
    // instead.
    if (rc == 0)
        rc = ZE_locatorinfo_set_single_propertyW(copy, u"Where", where);
    if (rc == 0)
        rc = ZE_table_add_locatorW(r, out_table, copy);
    ZE_locatorinfo_free(copy);
    return rc;
}

// ---- The 8-bit forms ---------------------------------------------------------------

namespace {

// An 8-bit text in UTF-16 through the connection's code page: into at most
// most units (0: as long as it is), null as the empty text.
int widen(ZE_CONNECTION r, const CHAR* text, int most, ZesWideTexts* out) {
    // A null text becomes the empty one here. Callers that must keep null apart from empty test
    // for it and skip this call.
    const CHAR* t = text != nullptr ? text : "";
    return out->widen(r, &t, 1, most);
}

// A column list in UTF-16 slots of 32 units (freed with ZES_free).
struct WideList {
    // The converted list is released with a single free, in the destructor. Each object is meant
    // for one call of make, since a second would overwrite the pointer.
    WCHAR** list = nullptr;
    ~WideList() { ZES_free(list); }
    int make(ZE_CONNECTION r, LONG count, CHAR** names) {
        // A count of 0 or less leaves the list null and is not an error here; ZE_table_locateW
        // then accepts 0 and refuses a negative count.
        if (count <= 0)
            return 0;
        return ZES_alloc_copy_wstring_array(&r->converter, count, names, kFieldUnits, &list);
    }
};

} // namespace

int ZE_locator_describe_output_API(ZE_CONNECTION r, ZE_LOCATORINFO l, SHORT* num_columns,
                                   ZE_COLUMN_DEF** column_defs) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    ZE_COLUMN_DEFW* wide = nullptr;
    // A null column_defs is passed on as null, so the wide form refuses it. After a success both
    // output pointers are therefore known to be good.
    rc = ZE_locator_describe_outputW(r, l, num_columns, column_defs != nullptr ? &wide : nullptr);
    if (rc != 0)
        return rc;
    *column_defs = nullptr;
    if (*num_columns > 0) {
        rc = ZES_alloc_copy_column_defs_a(&r->converter, *num_columns, wide, column_defs);
        // If the narrowing fails the count is reset, so the caller does not see columns without
        // definitions.
        if (rc != 0)
            *num_columns = 0;
    }
    ZE_locator_free_descriptionsW(wide);
    return rc;
}

int ZE_locator_describe_inputs_API(ZE_CONNECTION r, ZE_LOCATORINFO l, LONG* count,
                                   CHAR*** first_texts, CHAR*** fourth_texts, LONG** second_values,
                                   LONG** third_values) {
    if (count == nullptr || first_texts == nullptr || fourth_texts == nullptr)
        return ZE_INVALID_POINTER;
    WCHAR** first = nullptr;
    WCHAR** fourth = nullptr;
    // The two value arrays are written straight into the caller's pointers, and only the texts
    // need converting. Null pointers for them are refused by the wide form.
    int rc = ZE_locator_describe_inputsW(r, l, count, &first, &fourth, second_values, third_values);
    *first_texts = *fourth_texts = nullptr;
    if (rc != 0 || *count == 0)
        return rc;
    const LONG n = *count;
    CHAR** a = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(n), sizeof(CHAR*)));
    CHAR** b = static_cast<CHAR**>(ZES_calloc(static_cast<size_t>(n), sizeof(CHAR*)));
    rc = a != nullptr && b != nullptr ? 0 : kNoMemory;
    for (LONG i = 0; rc == 0 && i < n; ++i) {
        rc = ZES_alloc_copy_astring(&r->converter, first[i], &a[i]);
        if (rc == 0)
            rc = ZES_alloc_copy_astring(&r->converter, fourth[i], &b[i]);
    }
    // The wide texts go; the two value arrays are handed on.
    ZE_locator_free_input_descriptionsW(n, first, fourth, nullptr, nullptr);
    if (rc != 0) {
        // The value arrays already belong to the caller's pointers, so they are freed together
        // with the narrow texts, and the pointers and the count are cleared afterwards.
        ZE_locator_free_input_descriptions(n, a, b, *second_values, *third_values);
        *second_values = *third_values = nullptr;
        *count = 0;
        return rc;
    }
    *first_texts = a;
    *fourth_texts = b;
    return 0;
}

void ZE_locator_free_input_descriptions_API(LONG count, CHAR** first_texts, CHAR** fourth_texts,
                                            LONG* second_values, LONG* third_values) {
    freeInputDescriptions(count, first_texts, fourth_texts, second_values, third_values);
}

int ZE_stream_locate_table_API(ZE_STREAM s, const CHAR* table, const CHAR* where,
                               ZE_LOCATORINFO l) {
    int rc = ZES_stream_okA(s);
    if (rc != 0)
        return rc;
    ZesWideTexts t, w;
    rc = widen(s->connection, table, kTableUnits, &t);
    // A null condition stays null for the wide form, while a null table becomes the empty text.
    // The condition has no length limit; the table has 226 units.
    if (rc == 0 && where != nullptr)
        rc = widen(s->connection, where, 0, &w);
    if (rc != 0)
        return rc;
    return ZE_stream_locate_tableW(s, t.pointers[0], where != nullptr ? w.pointers[0] : nullptr, l);
}

int ZE_table_rematch_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const CHAR* table,
                         const CHAR* where_clause) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    ZesWideTexts t, w;
    // The null handling is as in ZE_stream_locate_table_API. The locator may be null as well, and
    // the wide form then looks for the table's own.
    rc = widen(r, table, kTableUnits, &t);
    if (rc == 0 && where_clause != nullptr)
        rc = widen(r, where_clause, 0, &w);
    if (rc != 0)
        return rc;
    return ZE_table_rematchW(r, l, t.pointers[0],
                             where_clause != nullptr ? w.pointers[0] : nullptr);
}

int ZE_table_locate_API(ZE_CONNECTION r, ZE_LOCATORINFO l, const CHAR* in_table,
                        const CHAR* where_clause, LONG num_in_columns, CHAR** in_columns,
                        LONG num_key_columns, CHAR** key_columns, LONG num_extra_key_columns,
                        CHAR** extra_key_columns, const CHAR* out_table,
                        const CHAR* config_keyword) {
    int rc = ZES_connection_okA(r);
    if (rc != 0)
        return rc;
    // These objects own all the converted texts and lists, and they must live until the wide call
    // at the end has returned, since it gets pointers into them.
    ZesWideTexts in, out, keyword, where;
    WideList inputs, keys, extra;
    rc = widen(r, in_table, kTableUnits, &in);
    if (rc == 0)
        rc = widen(r, out_table, kTableUnits, &out);
    // The keyword stays null when none was given, because the wide form handles a missing keyword
    // differently from an empty one when it creates the layer.
    if (rc == 0 && config_keyword != nullptr)
        rc = widen(r, config_keyword, kFieldUnits, &keyword);
    if (rc == 0 && where_clause != nullptr)
        rc = widen(r, where_clause, 0, &where);
    // The three lists are built in turn and any failure stops the rest; what was already converted
    // is freed by the destructors.
    if (rc == 0)
        rc = inputs.make(r, num_in_columns, in_columns);
    if (rc == 0)
        rc = keys.make(r, num_key_columns, key_columns);
    if (rc == 0)
        rc = extra.make(r, num_extra_key_columns, extra_key_columns);
    if (rc != 0)
        return rc;
    return ZE_table_locateW(
        r, l, in.pointers[0], where_clause != nullptr ? where.pointers[0] : nullptr, num_in_columns,
        inputs.list, num_key_columns, keys.list, num_extra_key_columns, extra.list, out.pointers[0],
        config_keyword != nullptr ? keyword.pointers[0] : nullptr);
}

// The public entries, from the list.
#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
// These definitions decide what each kind of entry in the included list expands to here, so they
// have to stand before the include and are removed after it.
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zellocate_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
