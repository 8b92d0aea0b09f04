// The XDR channel's operations on log files, the server configuration, XML
// tag arrays and the listener dialogue's records: each is one record of the
// channel, coded with the record's XDR codec in the form the peer reads.
#include "xdr_records_route.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "zelalloc.h"
#include "zeldataxdr.h"
#include "zelerror.h"
#include "zelfilterkeep.h"
#include "zelutil.h"
#include "zelxdrrec.h"

namespace {

// One record written: the prologue, then the coding (a failure closes the
// channel).
template <class F> int xrrWrite(XDR* x, F code) {
    // A null channel or a failed prologue returns a plain -1 without XDR_fail, since no record has
    // been started. Callers can therefore pass x unchecked, unless they use it themselves
    // beforehand.
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    return code() ? 0 : XDR_fail(x, -1);
}

// One record read: prologue, decoding (0, or a code; -1 closes the
// channel), epilogue.
template <class F> int xrrRead(XDR* x, F decode) {
    if (x == nullptr || !XDR_read_prologue(x))
        return -1;
    // The decoder's result has three meanings: 0 is success, -1 means the stream can no longer be
    // followed, and another code, such as ZE_INTERNAL_NOMEM, reports a local problem while the
    // channel itself is still good.
    int rc = decode();
    if (rc == -1)
        return XDR_fail(x, -1);
    // The epilogue runs for a local error code too, because the record must still be ended before
    // the next one can be read. If the epilogue fails, that failure replaces the code.
    if (!XDR_read_epilogue(x))
        return XDR_fail(x, -1);
    return rc;
}

// The codec runs in whichever direction the channel is set to, so the writer and the reader share
// this choice of form and cannot drift apart.
bool xrrLogfile(XDR* x, int older, _ZE_LogFile* l) {
    return (older ? xdr_LOGFILE_91(x, l) : xdr_LOGFILE(x, l)) != 0;
}

// The server configuration's form for a peer release: 2 current, 1 the 9.2
// beta 1 form, 0 the 9.1 form.
int xrrServerForm(LONG r) {
    // Worked values: 92009 and 89105 give 2, 92008 and 89104 give 1, and 92007, 89103 and 90000
    // give 0. The 89xxx range is tested by itself because those numbers sort below the 9.1
    // releases yet use the newer forms.
    if (r > 92008 || (r >= 89105 && r <= 89999))
        return 2;
    if (r == 92008 || r == 89104)
        return 1;
    return 0;
}

// Used for both directions. A form other than 1 or 2 falls through to the 9.1 codec, the smallest
// common choice.
bool xrrServer(XDR* x, _ZE_ServerInfoRecord* info, int form) {
    switch (form) {
    case 2:
        return xdr_SERVERINFO(x, info) != 0;
    case 1:
        return xdr_SERVERINFO_92b1(x, info) != 0;
    default:
        return xdr_SERVERINFO_91(x, info) != 0;
    }
}

// What the shorter forms do not carry.
void xrrServerFill(_ZE_ServerInfoRecord* info, int form) {
    // The tests add up as the form gets older: form 1 gets the grid limit alone, form 0 gets both
    // values, and form 2 keeps what was decoded.
    if (form < 2)
        info->max_grids_per_feat = 8000;
    if (form < 1)
        info->trim_locking = 1;
}

// The 9.2 beta 1 form only where the release asks for it by name; any
// other release below the current form gets the 9.1 form.
int xrrServerFormByRelease(LONG r) {
    // Just 2 and 0 come out of here. Releases 92008 and 89104, which xrrServerForm maps to 1, give
    // 2, so the two functions are not interchangeable for one and the same conversation.
    return (r > 92007 || (r >= 89104 && r <= 89999)) ? 2 : 0;
}

int xrrWriteServer(XDR* x, const _ZE_ServerInfoRecord* info, int form) {
    if (info == nullptr)
        return -1;
    // Encoding reads the record only.
    auto* r = const_cast<_ZE_ServerInfoRecord*>(info);
    return xrrWrite(x, [&] { return xrrServer(x, r, form); });
}

int xrrReadServer(XDR* x, _ZE_ServerInfoRecord* info, int form) {
    if (info == nullptr)
        return -1;
    // The fill comes after decoding, so its fixed values win over whatever the caller's record
    // held before. When decoding fails the record may be partly overwritten and is not filled.
    return xrrRead(x, [&] {
        if (!xrrServer(x, info, form))
            return -1;
        xrrServerFill(info, form);
        return 0;
    });
}

} // namespace

// ---- Log files ------------------------------------------------------------------------------

int XDR_write_logfile_records(XDR* x, int older, const _ZE_LogFile* l, LONG count, int list) {
    // Without list exactly one record is sent and no count goes ahead of it, so any other count is
    // refused here, before a record is opened and while the channel is still usable.
    if (count < 0 || (count > 0 && l == nullptr) || (!list && count != 1))
        return -1;
    return xrrWrite(x, [&] {
        // With list set, a count of 3 travels as the number 3 followed by three log files, and a
        // count of 0 as the number alone. The reader must be called with the same list and older
        // values.
        if (list) {
            int32_t n = count;
            if (!xdr_int32_t(x, &n))
                return false;
        }
        for (LONG i = 0; i < count; ++i)
            if (!xrrLogfile(x, older, const_cast<_ZE_LogFile*>(&l[i])))
                return false;
        return true;
    });
}

// Reads what XDR_write_logfile_records sends. With capacity 2 and an announced 3, the read fails
// and closes the channel; with capacity -1 the same three are decoded one over another into l[0],
// and *count still becomes 3.
int XDR_read_logfile_records(XDR* x, int older, _ZE_LogFile* l, LONG capacity, LONG* count,
                             int list) {
    // A negative capacity reads every record into the first one (discards).
    const bool discard = capacity < 0;
    if (l == nullptr || capacity == 0)
        return -1;
    return xrrRead(x, [&] {
        // Without list no count is on the wire, so exactly one record is expected.
        LONG n = 1;
        if (list) {
            int32_t got = 0;
            // More than the caller's array holds is refused before decoding.
            if (!xdr_int32_t(x, &got) || (!discard && got > capacity))
                return -1;
            // A negative count is taken as an empty list rather than an error.
            n = got < 0 ? 0 : got;
        }
        for (LONG i = 0; i < n; ++i) {
            _ZE_LogFile& r = l[discard ? 0 : i];
            if (!xrrLogfile(x, older, &r))
                return -1;
            // The tags are put in after decoding, four bytes each including the terminating zero,
            // so that a caller's uninitialised record comes out marked as valid. The embedded
            // registration gets its own tag in the older form.
            std::memcpy(r.tag, "LoG", 4);
            if (older)
                std::memcpy(r.registration.tag, "ReG", 4);
        }
        // Set after the last record has decoded, so a failed decode leaves the caller's count as
        // it was even though some entries of l may have changed.
        if (count != nullptr)
            *count = n;
        return 0;
    });
}

// ---- Server configuration ----------------------------------------------------------------

int XDR_write_serverInfo(XDR* x, const _ZE_ServerInfoRecord* info) {
    // x is tested here because its release is asked for before xrrWrite gets a chance to test it.
    return x == nullptr ? -1 : xrrWriteServer(x, info, xrrServerForm(XDR_get_release(x)));
}
int XDR_read_serverInfo(XDR* x, _ZE_ServerInfoRecord* info) {
    return x == nullptr ? -1 : xrrReadServer(x, info, xrrServerForm(XDR_get_release(x)));
}
// The caller names the release, so the channel's own release plays no part. Both ends have to pass
// releases that lead to the same form.
int XDR_write_serverInfo_ByRelease(XDR* x, const _ZE_ServerInfoRecord* info, LONG release) {
    return xrrWriteServer(x, info, xrrServerFormByRelease(release));
}
int XDR_read_serverInfo_ByRelease(XDR* x, _ZE_ServerInfoRecord* info, LONG release) {
    int form = xrrServerFormByRelease(release);
    if (info == nullptr)
        return -1;
    return xrrRead(x, [&] {
        if (!xrrServer(x, info, form))
            return -1;
        if (form == 0)
            info->trim_locking = 1;
        return 0;
    });
}
int XDR_write_serverInfo_TechPrv(XDR* x, const _ZE_ServerInfoRecord* info) {
    if (info == nullptr)
        return -1;
    auto* r = const_cast<_ZE_ServerInfoRecord*>(info);
    return xrrWrite(x, [&] { return xdr_SERVERINFO_TechPrv(x, r) != 0; });
}
int XDR_read_serverInfo_TechPrv(XDR* x, _ZE_ServerInfoRecord* info) {
    if (info == nullptr)
        return -1;
    return xrrRead(x, [&] {
        if (!xdr_SERVERINFO_TechPrv(x, info))
            return -1;
        // Set after decoding, so the value is 1 whatever the caller's record held.
        info->trim_locking = 1;
        return 0;
    });
}

// ---- XML tags -------------------------------------------------------------------------------

int XDR_write_xml_tag_array(XDR* x, const XMLTAG_INFO* tags, LONG count) {
    // The count is not sent: the record holds the tags alone, and a count of 0 makes an empty
    // record. The peer has to know the number beforehand.
    if (count < 0 || (count > 0 && tags == nullptr))
        return -1;
    return xrrWrite(x, [&] {
        for (LONG i = 0; i < count; ++i)
            if (!xdr_ZE_XMLTAGINFO_RECORD(x, const_cast<XMLTAG_INFO*>(&tags[i])))
                return false;
        return true;
    });
}
// count must equal the number the sender wrote, as nothing in the record states it. A larger one
// makes the decoder ask for data that was not sent, which fails and closes the channel.
int XDR_read_xml_tag_array(XDR* x, XMLTAG_INFO* tags, LONG count) {
    if (count < 0 || (count > 0 && tags == nullptr))
        return -1;
    return xrrRead(x, [&] {
        for (LONG i = 0; i < count; ++i)
            if (!xdr_ZE_XMLTAGINFO_RECORD(x, &tags[i]))
                return -1;
        return 0;
    });
}

// ---- The listener dialogue ------------------------------------------------------------------

int XDR_write_message(XDR* x, const ZES_XDR_MESSAGE* m) {
    if (m == nullptr)
        return -1;
    // The const is cast away because one codec serves both directions and takes a modifiable
    // pointer; this holds for the request below as well.
    return xrrWrite(x, [&] { return xdr_MESSAGE(x, const_cast<ZES_XDR_MESSAGE*>(m)) != 0; });
}
int XDR_read_message(XDR* x, ZES_XDR_MESSAGE* m) {
    if (m == nullptr)
        return -1;
    return xrrRead(x, [&] { return xdr_MESSAGE(x, m) ? 0 : -1; });
}
int XDR_write_request(XDR* x, const ZES_XDR_REQUEST* r) {
    if (r == nullptr)
        return -1;
    return xrrWrite(x, [&] { return xdr_REQUEST(x, const_cast<ZES_XDR_REQUEST*>(r)) != 0; });
}
int XDR_read_request(XDR* x, ZES_XDR_REQUEST* r) {
    if (r == nullptr)
        return -1;
    return xrrRead(x, [&] { return xdr_REQUEST(x, r) ? 0 : -1; });
}

// ---- Index definitions ----------------------------------------------------------------------

namespace {

// A text field through the channel's text coder in the peer's form.
bool xrrText(XDR* x, WCHAR* field, int units) {
    // The flag belongs to the channel, so every text field of a record goes out and comes in
    // through the same coder. units is the field's size with its terminating zero.
    return xdrTransport(x)->text.current ? xdr_STRING(x, field, units) != 0
                                         : xdr_STRING_91(x, field, units) != 0;
}

// Sends a bounded copy, which leaves the caller's text untouched and cuts it to units - 1 units:
// with units 32, a text of 40 units goes out as its first 31. text must not be null, and units
// must lie between 1 and ZE_LOCATOR_VALUE_UNITS, the size of the local buffer.
bool xrrSendText(XDR* x, const WCHAR* text, int units) {
    WCHAR copy[ZE_LOCATOR_VALUE_UNITS];
    int n = 0;
    for (; n < units - 1 && text[n] != 0; ++n)
        copy[n] = text[n];
    copy[n] = 0;
    return xrrText(x, copy, units);
}

bool xrrLong(XDR* x, LONG* v) {
    // The value passes through a 32-bit variable so its wire size does not depend on LONG. It
    // works in both directions; on failure *v keeps its old value.
    int32_t w = *v;
    if (!xdr_int32_t(x, &w))
        return false;
    *v = w;
    return true;
}

} // namespace

int XDR_write_index_def(XDR* x, SHORT count, const ZE_INDEX_DEFW* defs, int cut) {
    if (count > 0 && defs == nullptr)
        return -1;
    // All definitions are checked before the record is opened. A missing column array found midway
    // would otherwise leave a half-written record and cost the caller the channel.
    for (SHORT i = 0; i < count; ++i)
        if (defs[i].num_columns > 0 &&
            (defs[i].column_name == nullptr || defs[i].ascending == nullptr))
            return ZE_INVALID_POINTER;
    return xrrWrite(x, [&] {
        // Layout: the number of definitions, then for each one its column count, a name and an
        // ascending flag per column, the index name and the unique flag. XDR_read_index_def reads
        // the same order.
        if (!xdr_short(x, &count))
            return false;
        for (SHORT i = 0; i < count; ++i) {
            const ZE_INDEX_DEFW& d = defs[i];
            SHORT k = d.num_columns;
            if (!xdr_short(x, &k))
                return false;
            for (SHORT c = 0; c < k; ++c) {
                // The flags are copied into LONG variables since xrrLong writes its argument back,
                // and the definitions are const.
                LONG asc = d.ascending[c];
                if (!xrrSendText(x, d.column_name[c], ZE_INDEX_DEF_COLUMN_UNITS) ||
                    !xrrLong(x, &asc))
                    return false;
            }
            // Older peers read at most 31 units of an index name.
            if (!xrrSendText(x, d.index_name, cut > 0 ? cut + 1 : ZE_INDEX_NAME_LEN))
                return false;
            LONG unique = d.unique;
            if (!xrrLong(x, &unique))
                return false;
        }
        return true;
    });
}

// On success the caller owns *defs, which is the kind of block
// ZE_table_free_index_descriptionsW_API releases. After a failure, or when no definitions were
// sent, *defs is null and *count is 0.
int XDR_read_index_def(XDR* x, SHORT* count, ZE_INDEX_DEFW** defs) {
    if (count == nullptr || defs == nullptr)
        return -1;
    *count = 0;
    *defs = nullptr;
    return xrrRead(x, [&] {
        SHORT n = 0;
        if (!xdr_short(x, &n))
            return -1;
        if (n <= 0)
            return 0;
        // The wire limit bounds the total memory the peer can make this call allocate. used keeps
        // growing over all the definitions, so many moderate ones are refused just as one huge one
        // is.
        size_t limit = XDR_get_wire_limit(x);
        size_t used = static_cast<size_t>(n) * sizeof(ZE_INDEX_DEFW);
        if (used > limit)
            return -1;
        // The zeroed block matters for the error path: definitions not reached yet have null
        // pointers when the whole array is freed.
        auto* out =
            static_cast<ZE_INDEX_DEFW*>(ZES_calloc(static_cast<size_t>(n), sizeof(ZE_INDEX_DEFW)));
        if (out == nullptr)
            return static_cast<int>(ZE_INTERNAL_NOMEM);
        int rc = 0;
        for (SHORT i = 0; i < n && rc == 0; ++i) {
            ZE_INDEX_DEFW& d = out[i];
            SHORT k = 0;
            // A negative column count is refused here, before it is converted to size_t, where it
            // would turn into an enormous number.
            if (!xdr_short(x, &k) || k < 0) {
                rc = -1;
                break;
            }
            // Each column costs its name slot, pointer and flag.
            used += static_cast<size_t>(k) *
                    (sizeof(WCHAR*) + sizeof(WCHAR) * ZE_INDEX_DEF_COLUMN_UNITS + sizeof(BOOL));
            if (used > limit) {
                rc = -1;
                break;
            }
            // The arrays are allocated after the limit check, and a definition with no columns
            // keeps its null pointers.
            if (k > 0 && ZES_index_def_alloc_columns(&d, k) != 0) {
                rc = ZE_INTERNAL_NOMEM;
                break;
            }
            for (SHORT c = 0; c < k && rc == 0; ++c) {
                LONG asc = 0;
                if (!xrrText(x, d.column_name[c], ZE_INDEX_DEF_COLUMN_UNITS) || !xrrLong(x, &asc))
                    rc = -1;
                else
                    d.ascending[c] = asc;
            }
            LONG unique = 0;
            if (rc == 0 && (!xrrText(x, d.index_name, ZE_INDEX_NAME_LEN) || !xrrLong(x, &unique)))
                rc = -1;
            d.unique = unique;
        }
        // The one exit for errors inside the loop. It frees all n definitions, filled or not, and
        // passes rc to xrrRead, which closes the channel for -1 but not for a lack of memory.
        if (rc != 0) {
            ZE_table_free_index_descriptionsW_API(n, out);
            return rc;
        }
        *count = n;
        *defs = out;
        return 0;
    });
}

// ---- Locators -------------------------------------------------------------------------------

int XDR_write_locators(XDR* x, const ZE_LOCATORINFO_REC* l, LONG count) {
    if (count < 0 || (count > 0 && l == nullptr))
        return -1;
    return xrrWrite(x, [&] {
        LONG n = count;
        if (!xrrLong(x, &n))
            return false;
        for (LONG i = 0; i < count; ++i) {
            const ZE_LOCATORINFO_REC& r = l[i];
            LONG id = r.locator_id;
            LONG type = r.type;
            // Properties are sent when both arrays exist and the count is positive. Otherwise k is
            // 0 and no pairs follow, so a record with names but no values still makes a
            // well-formed record.
            bool has = r.properties != nullptr && r.values != nullptr && r.num_properties > 0;
            LONG k = has ? r.num_properties : 0;
            if (!xrrLong(x, &id) || !xrrSendText(x, r.name, ZE_LOCATOR_NAME_UNITS) ||
                !xrrSendText(x, r.owner, ZE_LOCATOR_NAME_UNITS) ||
                !xrrSendText(x, r.category, ZE_LOCATOR_NAME_UNITS) || !xrrLong(x, &type) ||
                !xrrSendText(x, r.description, ZE_LOCATOR_DESCRIPTION_UNITS) || !xrrLong(x, &k))
                return false;
            // Each name is followed at once by its value, so two properties travel as name, value,
            // name, value.
            for (LONG p = 0; p < k; ++p)
                if (!xrrSendText(x, r.properties[p], ZE_LOCATOR_PROPERTY_UNITS) ||
                    !xrrSendText(x, r.values[p], ZE_LOCATOR_VALUE_UNITS))
                    return false;
        }
        return true;
    });
}

// The records in l must come in initialised, with property pointers that are either null or owned
// by the record, because they are freed before being read into.
int XDR_read_locators(XDR* x, ZE_LOCATORINFO_REC* l, LONG capacity, LONG* count) {
    if (l == nullptr || capacity < 1)
        return -1;
    // Counts the records whose properties may belong to this read, so the cleanup at the end
    // leaves later entries of l alone. A record is counted before its fields are decoded, so one
    // that fails midway is cleaned up as well.
    LONG touched = 0;
    int rc = xrrRead(x, [&] {
        LONG n = 0;
        // More than the caller's array holds is refused before decoding.
        if (!xrrLong(x, &n) || n > capacity)
            return -1;
        if (n < 0)
            n = 0;
        // What one property costs in memory: two array pointers plus the full name and value
        // slots, however short the texts sent are.
        const size_t each = 2 * sizeof(WCHAR*) +
                            sizeof(WCHAR) * (ZE_LOCATOR_PROPERTY_UNITS + ZE_LOCATOR_VALUE_UNITS);
        for (LONG i = 0; i < n; ++i) {
            ZE_LOCATORINFO_REC& r = l[i];
            // A record read into loses what it held.
            ZES_locatorinfo_free_properties(&r);
            touched = i + 1;
            LONG k = 0;
            if (!xrrLong(x, &r.locator_id) || !xrrText(x, r.name, ZE_LOCATOR_NAME_UNITS) ||
                !xrrText(x, r.owner, ZE_LOCATOR_NAME_UNITS) ||
                !xrrText(x, r.category, ZE_LOCATOR_NAME_UNITS) || !xrrLong(x, &r.type) ||
                !xrrText(x, r.description, ZE_LOCATOR_DESCRIPTION_UNITS) || !xrrLong(x, &k))
                return -1;
            std::memcpy(r.tag, "LoC", 4);
            // A record without properties is complete here; the arrays it came in with have
            // already been freed.
            if (k <= 0)
                continue;
            // The product is formed in 64 bits so that a large k cannot wrap round and slip under
            // the limit. The check is made for each record separately.
            if (static_cast<uint64_t>(k) * each > XDR_get_wire_limit(x))
                return -1;
            if (ZES_allocate_wstring_array(&r.properties, k, ZE_LOCATOR_PROPERTY_UNITS) != 0 ||
                ZES_allocate_wstring_array(&r.values, k, ZE_LOCATOR_VALUE_UNITS) != 0) {
                ZES_locatorinfo_free_properties(&r);
                return static_cast<int>(ZE_INTERNAL_NOMEM);
            }
            // The count is stored once both arrays exist and before the texts are read, so a
            // failure among the texts leaves a record that describes its arrays correctly when it
            // is freed.
            r.num_properties = k;
            for (LONG p = 0; p < k; ++p)
                if (!xrrText(x, r.properties[p], ZE_LOCATOR_PROPERTY_UNITS) ||
                    !xrrText(x, r.values[p], ZE_LOCATOR_VALUE_UNITS))
                    return -1;
        }
        if (count != nullptr)
            *count = n;
        return 0;
    });
    // A failed read leaves no half-read properties behind.
    if (rc != 0)
        for (LONG i = 0; i < touched; ++i)
            ZES_locatorinfo_free_properties(&l[i]);
    return rc;
}

// ---- Instance configuration -----------------------------------------------------------------

namespace {

enum XrrConfigForm { XRR_CFG_CURRENT, XRR_CFG_83, XRR_CFG_801, XRR_CFG_30 };

// The default branch is the 3.0 form. The form is the caller's choice and is not on the wire, so
// both ends must agree on it.
bool xrrConfig(XDR* x, ZE_INSTANCE_CONFIGW* c, XrrConfigForm form) {
    switch (form) {
    case XRR_CFG_CURRENT:
        return xdr_ZE_INSTANCE_CONFIG(x, c) != 0;
    case XRR_CFG_83:
        return xdr_ZE_INSTANCE_CONFIG_83(x, c) != 0;
    case XRR_CFG_801:
        return xdr_ZE_INSTANCE_CONFIG_801(x, c) != 0;
    default:
        return xdr_ZE_INSTANCE_CONFIG_30(x, c) != 0;
    }
}

int xrrWriteConfig(XDR* x, const ZE_INSTANCE_CONFIGW* c, XrrConfigForm form) {
    if (c == nullptr)
        return -1;
    auto* r = const_cast<ZE_INSTANCE_CONFIGW*>(c);
    return xrrWrite(x, [&] { return xrrConfig(x, r, form); });
}

int xrrReadConfig(XDR* x, ZE_INSTANCE_CONFIGW* c, XrrConfigForm form) {
    if (c == nullptr)
        return -1;
    // The fills build up with the age of the form: 8.3 sets default_precision, 8.0.1 also
    // instance_read_only, and 3.0 also state_caching and reserved3184. They follow decoding so
    // that old contents of *c do not show through.
    return xrrRead(x, [&] {
        if (!xrrConfig(x, c, form))
            return -1;
        if (form != XRR_CFG_CURRENT)
            c->default_precision = 32;
        if (form == XRR_CFG_801 || form == XRR_CFG_30)
            c->instance_read_only = 0;
        if (form == XRR_CFG_30) {
            c->state_caching = 0;
            c->reserved3184 = 0;
        }
        return 0;
    });
}

} // namespace

int XDR_write_ze_instance_config(XDR* x, const ZE_INSTANCE_CONFIGW* c) {
    return xrrWriteConfig(x, c, XRR_CFG_CURRENT);
}
int XDR_read_ze_instance_config(XDR* x, ZE_INSTANCE_CONFIGW* c) {
    return xrrReadConfig(x, c, XRR_CFG_CURRENT);
}
int XDR_write_ze_instance_config_83(XDR* x, const ZE_INSTANCE_CONFIGW* c) {
    return xrrWriteConfig(x, c, XRR_CFG_83);
}
int XDR_read_ze_instance_config_83(XDR* x, ZE_INSTANCE_CONFIGW* c) {
    return xrrReadConfig(x, c, XRR_CFG_83);
}
int XDR_write_ze_instance_config_801(XDR* x, const ZE_INSTANCE_CONFIGW* c) {
    return xrrWriteConfig(x, c, XRR_CFG_801);
}
int XDR_read_ze_instance_config_801(XDR* x, ZE_INSTANCE_CONFIGW* c) {
    return xrrReadConfig(x, c, XRR_CFG_801);
}
int XDR_read_ze_instance_config_30(XDR* x, ZE_INSTANCE_CONFIGW* c) {
    return xrrReadConfig(x, c, XRR_CFG_30);
}

// ---- Features and filter arrays -----------------------------------------------------------

namespace {

// The feature's header and values from the current record.
int xrrFeatureIn(XDR* x, ZE_SHAPE s, int allocate, bool older) {
    ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
    // Decoding the header overwrites s->numofpts. The old count is kept so that a refused feature
    // leaves the shape's count in step with the points it still holds.
    LONG kept = s->numofpts;
    if (!(older ? xdr_FEATURE_STRUCT_83(x, &f) : xdr_FEATURE_STRUCT(x, &f)))
        return -1;
    LONG n = s->numofpts;
    // The points must fit what the reader holds, or the wire limit.
    if (n < 0 || static_cast<uint64_t>(n) * 32 > XDR_get_wire_limit(x) ||
        (n > 0 && !allocate && (s->pts == nullptr || s->pts_capacity < n))) {
        s->numofpts = kept;
        return -1;
    }
    if (n > 0 && allocate) {
        // The count is 0 while storage is being allocated, so a failed allocation does not leave a
        // shape claiming points it lacks.
        s->numofpts = 0;
        int rc = ZES_shape_allocate(s, n, f.has_z != 0, f.has_m != 0);
        if (rc != 0)
            return rc;
        s->numofpts = n;
    }
    // A feature without points has nothing after its header, so no coordinate decoder is called.
    if (n == 0)
        return 0;
    // The 8.3 form's 32-bit values are widened as they are read.
    if (!(older ? xdr_FEATURE_XYPTS_83(x, s) : xdr_FEATURE_XYPTS(x, s)))
        return -1;
    // Z values, and below them measures, are read when the header announces them. If it does not
    // but the shape has such an array, the array is zeroed so values from an earlier feature do
    // not remain.
    if (f.has_z) {
        if (!(older ? xdr_FEATURE_ZPTS_83(x, s) : xdr_FEATURE_ZPTS(x, s)))
            return -1;
    } else if (s->z != nullptr) {
        std::memset(s->z, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    }
    if (f.has_m) {
        if (!(older ? xdr_FEATURE_MVALS_83(x, s) : xdr_FEATURE_MVALS(x, s)))
            return -1;
    } else if (s->m != nullptr) {
        std::memset(s->m, 0, sizeof(ZE_INT64) * static_cast<size_t>(n));
    }
    return 0;
}

// A feature in the 8.3 form: every coordinate narrowed to its low 32 bits.
bool xrrFeatureOut83(XDR* x, const _ZE_ShapeRecord* shape) {
    auto* s = const_cast<_ZE_ShapeRecord*>(shape);
    if (s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return false;
    // The flags start at 0 and are tested after the header codec has run with f, so they decide
    // which parts follow it: points, then Z values, then measures, the order xrrFeatureIn reads.
    ZES_XDR_FEATURE f = {s, 0, 0, 0, 0};
    if (!xdr_FEATURE_STRUCT_83(x, &f))
        return false;
    if (s->numofpts == 0)
        return true;
    if (f.has_points && !xdr_FEATURE_XYPTS_83(x, s))
        return false;
    if (f.has_z && !xdr_FEATURE_ZPTS_83(x, s))
        return false;
    return !f.has_m || xdr_FEATURE_MVALS_83(x, s);
}

// Filter forms: 0 current, 1 older with 9.1 references, 2 older with 8.3
// shapes and references, 3 the 3.0 protocol's (8.3 shapes, 3.0 references).
int xrrCrefForm(int form) {
    static const int kForms[4] = {XDR_CREF_CURRENT, XDR_CREF_91, XDR_CREF_83, XDR_CREF_30};
    // There is no range check here: both filter array functions refuse a form outside 0 to 3
    // before they call this.
    return kForms[form];
}

} // namespace

// With allocate 0 the shape must already have room for the points; a larger feature is refused and
// the channel closed. With allocate set, storage is made for the count that arrives.
int XDR_readf(XDR* x, ZE_SHAPE s, int allocate) {
    if (s == nullptr)
        return -1;
    return xrrRead(x, [&] { return xrrFeatureIn(x, s, allocate, false); });
}

int XDR_writef(XDR* x, const _ZE_ShapeRecord* s) {
    // A shape that claims points but has none is refused before the record is opened, so the
    // channel stays usable.
    if (s == nullptr || s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return -1;
    // Encoding reads the shape only.
    return xrrWrite(x, [&] { return XDRMEM_feature(const_cast<_ZE_ShapeRecord*>(s), x) == 0; });
}

int XDR_writef_83(XDR* x, const _ZE_ShapeRecord* s) {
    if (s == nullptr || s->numofpts < 0 || (s->numofpts > 0 && s->pts == nullptr))
        return -1;
    return xrrWrite(x, [&] { return xrrFeatureOut83(x, s); });
}

int XDR_readf_83(XDR* x, ZE_SHAPE s, int allocate) {
    if (s == nullptr)
        return -1;
    return xrrRead(x, [&] { return xrrFeatureIn(x, s, allocate, true); });
}

// This does not go through xrrWrite because the array can span several records. Filters by ID
// alone make one record; each shape filter splits it, so two of them give five: count and first
// shape, its reference, the rest of the first filter with the second shape, its reference, and the
// last fields.
int XDR_write_filter_array_form(XDR* x, int form, SHORT count, const ZE_FILTER* filters) {
    if (x == nullptr || form < 0 || form > 3 || (count > 0 && filters == nullptr))
        return -1;
    // Filters are checked as a whole first, as an error found later would come after earlier
    // filters had been sent.
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        if (f.filter_type != ZE_SHAPE_FILTER && f.filter_type != ZE_ID_FILTER)
            return -1;
        if (f.filter_type == ZE_SHAPE_FILTER && f.shape == nullptr)
            return ZE_INVALID_POINTER;
        if (f.method == SM_CBM && f.cbm_object_code == nullptr)
            return ZE_INVALID_POINTER;
    }
    if (!XDR_write_prologue(x))
        return -1;
    SHORT n = count;
    if (!xdr_short(x, &n))
        return XDR_fail(x, -1);
    for (SHORT i = 0; i < count; ++i) {
        const ZE_FILTER& f = filters[i];
        LONG type = f.filter_type;
        if (!xrrSendText(x, f.table, ZE_FILTER_TABLE_UNITS) ||
            !xrrSendText(x, f.column, ZE_FILTER_COLUMN_UNITS) || !xrrLong(x, &type))
            return XDR_fail(x, -1);
        if (type == ZE_SHAPE_FILTER) {
            if (form >= 2 ? !xrrFeatureOut83(x, f.shape) : XDRMEM_feature(f.shape, x) != 0)
                return XDR_fail(x, -1);
            // The reference is a record of its own; the filter goes on in
            // the next one.
            int rc = XDR_write_coordref(x, f.shape->coordref, xrrCrefForm(form));
            // The code is handed on without XDR_fail, since at this point no record of this
            // function is open.
            if (rc != 0)
                return rc;
            if (!XDR_write_prologue(x))
                return -1;
        } else {
            LONG id = f.id;
            if (!xrrLong(x, &id) || !xrrSendText(x, f.id_table, ZE_FILTER_TABLE_UNITS))
                return XDR_fail(x, -1);
        }
        LONG method = f.method;
        int truth = f.truth;
        if (!xrrLong(x, &method) || !xdr_int(x, &truth))
            return XDR_fail(x, -1);
        // The object code follows under this one condition, and the reader tests the same method
        // value to know whether to expect it.
        if (method == SM_CBM) {
            char* code = f.cbm_object_code;
            // For encoding, the last argument is the longest string allowed, so the string's own
            // length plus one lets it through whole.
            if (!xdr_string(x, &code, static_cast<u_int>(std::strlen(code)) + 1))
                return XDR_fail(x, -1);
        }
    }
    return 0;
}

// The block is not freed here on failure. *out and *count keep describing it, so the caller must
// release it after an error as well. Until the first filter is reached they are null and 0.
int XDR_read_filter_array_form(XDR* x, int form, SHORT* count, ZE_FILTER** out) {
    if (x == nullptr || form < 0 || form > 3 || count == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    *count = 0;
    return xrrRead(x, [&] {
        SHORT n = 0;
        if (!xdr_short(x, &n))
            return -1;
        if (n <= 0)
            return 0;
        const size_t each = sizeof(ZE_FILTER) + ZE_FILTER_CBM_SLOT;
        // The announced count is tested at the full cost of a filter and its code slot, before the
        // first allocation.
        if (static_cast<uint64_t>(n) * each > XDR_get_wire_limit(x))
            return -1;
        // The block grows with the filters that arrive (a count the peer
        // does not send takes no room); *out and *count always describe it.
        SHORT room = 0;
        ZE_FILTER* filters = nullptr;
        for (SHORT i = 0; i < n; ++i) {
            // *count is the room in the block rather than the filters decoded so far, so after a
            // failure it can include entries that were not filled.
            if (i == room) {
                if (ZES_filter_block_grow(&filters, &room, n) != 0)
                    return static_cast<int>(ZE_INTERNAL_NOMEM);
                *out = filters;
                *count = room;
            }
            ZE_FILTER& f = filters[i];
            if (!xrrText(x, f.table, ZE_FILTER_TABLE_UNITS) ||
                !xrrText(x, f.column, ZE_FILTER_COLUMN_UNITS) || !xrrLong(x, &f.filter_type))
                return -1;
            if (f.filter_type == ZE_SHAPE_FILTER) {
                int rc = ZES_filter_shape_create(&f.shape);
                if (rc != 0)
                    return rc;
                // The new shape has no point storage yet, hence allocate is 1. Forms 2 and 3 both
                // use the 8.3 shape coding.
                rc = xrrFeatureIn(x, f.shape, 1, form >= 2);
                if (rc != 0)
                    return rc;
                // The shape's record ends here; its reference is the next.
                if (!XDR_read_epilogue(x))
                    return -1;
                rc = XDR_read_coordref(x, f.shape->coordref, xrrCrefForm(form));
                // A broken channel is turned into -1 so that xrrRead treats it as a stream
                // failure; with a working channel the reference's own code reaches the caller.
                if (rc != 0)
                    return XDR_is_broken(x) ? -1 : rc;
            } else if (f.filter_type == ZE_ID_FILTER) {
                if (!xrrLong(x, &f.id) || !xrrText(x, f.id_table, ZE_FILTER_TABLE_UNITS))
                    return -1;
            } else {
                // Without a known type there is no telling which fields come next, so the rest of
                // the array cannot be decoded.
                return -1;
            }
            int truth = 0;
            if (!xrrLong(x, &f.method) || !xdr_int(x, &truth))
                return -1;
            f.truth = truth;
            if (f.method == SM_CBM) {
                // The code is decoded into the filter's slot in the block. As slot is not null,
                // xdr_string writes there instead of allocating, and the maximum of one less than
                // the slot leaves room for the terminating zero.
                char* slot = ZES_filter_slot(filters, room, i);
                if (!xdr_string(x, &slot, ZE_FILTER_CBM_SLOT - 1))
                    return -1;
                f.cbm_object_code = slot;
            }
        }
        return 0;
    });
}

// ---- Compressed features --------------------------------------------------------------------

int XDR_write_compressed_feature(XDR* x, const _ZE_ShapeRecord* s) {
    if (s == nullptr)
        return -1;
    LONG size = ZES_get_compressed_buffer_size(s);
    if (size < 0 || (size > 0 && s->comp == nullptr))
        return -1;
    // The text travels whenever the buffer says the feature has annotation
    // (empty when the sender holds no annotation record).
    bool anno = size >= 8 && (s->comp[5] & 4) != 0;
    return xrrWrite(x, [&] {
        // The header values are copied to LONG variables of the same wire size, in the order the
        // reader expects: feature ID, point count, entity, buffer size. The buffer follows, then
        // the text if there is any.
        LONG fid = static_cast<LONG>(s->fid);
        LONG n = s->numofpts;
        LONG entity = s->entity;
        LONG bytes = size;
        if (!xrrLong(x, &fid) || !xrrLong(x, &n) || !xrrLong(x, &entity) || !xrrLong(x, &bytes))
            return false;
        if (size > 0 && !xdr_opaque(x, reinterpret_cast<char*>(s->comp), static_cast<u_int>(size)))
            return false;
        if (anno) {
            static const WCHAR kNone[1] = {0};
            return xrrSendText(x, s->anno != nullptr ? s->anno->text : kNone, ZE_ANNO_TEXT_LEN);
        }
        return true;
    });
}

int XDR_read_compressed_feature(XDR* x, ZE_SHAPE s) {
    if (s == nullptr)
        return -1;
    return xrrRead(x, [&] {
        LONG fid = 0, n = 0, entity = 0, size = 0;
        if (!xrrLong(x, &fid) || !xrrLong(x, &n) || !xrrLong(x, &entity) || !xrrLong(x, &size))
            return -1;
        // The buffer's size is checked before anything is allocated.
        if (size < 0 || (size > 0 && size < 8) ||
            static_cast<size_t>(size) > XDR_get_wire_limit(x) || n < 0 || entity < SHRT_MIN ||
            entity > SHRT_MAX)
            return -1;
        s->fid = static_cast<ULONG>(fid);
        s->numofpts = n;
        s->entity = static_cast<SHORT>(entity);
        // A size of 0 means no compressed data, so the buffer and the annotation text of an
        // earlier feature are cleared away.
        if (size == 0) {
            ZES_comp_feature_free(s);
            if (s->anno != nullptr)
                s->anno->text[0] = 0;
            return 0;
        }
        // A buffer that is large enough is used again, so repeated reads into one shape allocate
        // only when a bigger feature arrives.
        if (s->comp == nullptr || s->comp_size < size) {
            int rc = ZES_comp_feature_alloc_by_size(s, 0, size);
            if (rc != 0)
                return rc;
        }
        if (!xdr_opaque(x, reinterpret_cast<char*>(s->comp), static_cast<u_int>(size)))
            return -1;
        // The buffer's own header must announce what was sent.
        LONG body = 0;
        // The length is decoded from the first four bytes at most and does not count the header: a
        // body of 100 must come with a size of 108. A mismatch closes the channel, before later
        // code can rely on a wrong length.
        if (ZES_decode_varLONG_bounded(s->comp, s->comp + 4, &body) == nullptr || body + 8 != size)
            return -1;
        // The same bit the writer tests. If the text were skipped here, it would be left undecoded
        // in the record.
        if (s->comp[5] & 4) {
            // Read even by a receiver without an annotation record.
            WCHAR scratch[ZE_ANNO_TEXT_LEN];
            WCHAR* text = s->anno != nullptr ? s->anno->text : scratch;
            if (!xrrText(x, text, ZE_ANNO_TEXT_LEN))
                return -1;
        } else if (s->anno != nullptr) {
            s->anno->text[0] = 0;
        }
        return 0;
    });
}
