// The XDR channel's query description: one record of, in order, the
// columns, the construct's tables and where clause, the query type, the by
// clause, the hints, the log file, the entity type, the XPath constraints,
// the dynamic binds and the keyset. Counts are longs (the binds' a short),
// fixed texts go through the channel's string coder, the three open texts
// as dynamic strings (a long byte count, 0 when absent, and the bytes).
//
// Peers before release 9.2 take an older form of the same order: the three
// open texts as a long c (the text's UTF-16 length + 1, 0 when absent) and
// c bytes of the converted text, each hint as a plain XDR string, the XPath
// constraints only from release 89000 on, the binds read from release 89000
// on but sent only from 90000 on, and no keyset.
#include <cstring>

#include "xdr_chanl.h"
#include "xdr_chanl_impl.h"
#include "xdr_records_route.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelwstr.h"
#include "zelxdrrec.h"

namespace {

// The reader's slots, in UTF-16 units.
const int kXqColumnUnits = 259;
const int kXqTableUnits = 227;
// The most entries a list may announce.
const int32_t kXqMaxEntries = 65536;
// The older form's conversion room for an open text, in bytes.
const int32_t kXqOldBytes = 4096;

// Which parts travel and in which form.
struct XqForm {
    bool older;
    bool xpath;
    bool binds;
    bool keyset;
};

XqForm xqCurrentForm() {
    return {false, true, true, true};
}

XqForm xqOlderForm(XDR* x, bool reading) {
    LONG r = XDR_get_release(x);
    return {true, r > 88999, reading ? r > 88999 : r > 89999, false};
}

bool xqLong(XDR* x, LONG* v) {
    int32_t w = *v;
    if (!xdr_int32_t(x, &w))
        return false;
    *v = w;
    return true;
}

bool xqText(XDR* x, WCHAR* field, int units) {
    return xdrTransport(x)->text.current ? xdr_STRING(x, field, units) != 0
                                         : xdr_STRING_91(x, field, units) != 0;
}

// A text of the caller's sent through the coder from a copy of at most
// units - 1 units; plain: as a plain XDR string of the converted bytes.
bool xqSendText(XDR* x, const WCHAR* text, int units, bool plain = false) {
    WCHAR copy[ZE_QUERYINFO_HINT_UNITS + 1] = {};
    for (int n = 0; text != nullptr && n < units - 1 && text[n] != 0; ++n)
        copy[n] = text[n];
    return plain ? xdr_STRING_91(x, copy, units) != 0 : xqText(x, copy, units);
}

// An open text of the older form. A text whose converted bytes would not
// fit its count cannot travel whole in this form and fails the write.
bool xqWriteOldText(XDR* x, const WCHAR* text) {
    size_t units = text == nullptr ? 0 : ZES_wstrlen(text);
    if (units >= static_cast<size_t>(kXqOldBytes))
        return false;
    int32_t c = text == nullptr ? 0 : static_cast<int32_t>(units) + 1;
    if (!xdr_int32_t(x, &c))
        return false;
    if (c == 0)
        return true;
    XdrTransport* t = xdrTransport(x);
    char bytes[kXqOldBytes + 1] = {};
    int n = 0;
    if (t->to_bytes == nullptr || t->to_bytes(x, bytes, kXqOldBytes, text, &n) != 0 ||
        static_cast<int32_t>(std::strlen(bytes)) + 1 > c)
        return false;
    return xdr_opaque(x, bytes, static_cast<u_int>(c)) != 0;
}

// -1 for a count outside the form or a failed allocation, or a code.
int xqReadOldText(XDR* x, WCHAR** text) {
    *text = nullptr;
    XdrTransport* t = xdrTransport(x);
    int32_t c = 0;
    if (!xdr_int32_t(x, &c) || c < 0 || c > kXqOldBytes || static_cast<size_t>(c) > t->wire_limit)
        return -1;
    if (c == 0)
        return 0;
    WCHAR* out = static_cast<WCHAR*>(ZES_calloc(static_cast<size_t>(c) + 1, sizeof(WCHAR)));
    if (out == nullptr)
        return -1;
    char bytes[kXqOldBytes + 1] = {};
    int rc = 0;
    if (!xdr_opaque(x, bytes, static_cast<u_int>(c))) {
        rc = -1;
    } else {
        int len = static_cast<int>(std::strlen(bytes)) + 1;
        if (len > 1)
            rc = t->from_bytes == nullptr ? ZE_CODEPAGE_CONVERSION
                                          : t->from_bytes(x, out, c + 1, bytes, &len);
    }
    if (rc != 0) {
        ZES_free(out);
        return rc;
    }
    *text = out;
    return 0;
}

bool xqWriteOpen(XDR* x, const WCHAR* text, XqForm form) {
    return form.older ? xqWriteOldText(x, text) : XDR_write_dynamic_text(x, text) == 0;
}

int xqReadOpen(XDR* x, WCHAR** text, XqForm form) {
    return form.older ? xqReadOldText(x, text) : XDR_read_dynamic_text(x, text);
}

// A count read from the record, checked against what its entries need.
bool xqCount(XDR* x, LONG* n, size_t each) {
    if (!xqLong(x, n))
        return false;
    return *n >= 0 && *n <= kXqMaxEntries &&
           static_cast<size_t>(*n) * each <= xdrTransport(x)->wire_limit;
}

// plain: each text as a plain XDR string of the converted bytes (the older
// form's hints) instead of through the channel's string coder.
bool xqWriteTexts(XDR* x, LONG n, WCHAR* const* texts, int units, bool plain = false) {
    if (n < 0 || (n > 0 && texts == nullptr))
        return false;
    if (!xqLong(x, &n))
        return false;
    for (LONG i = 0; i < n; ++i)
        if (!xqSendText(x, texts[i], units, plain))
            return false;
    return true;
}

int xqReadTexts(XDR* x, LONG* count, WCHAR*** texts, int units, bool plain = false) {
    LONG n = 0;
    if (!xqCount(x, &n, sizeof(WCHAR*) + sizeof(WCHAR) * static_cast<size_t>(units)))
        return -1;
    if (n == 0)
        return 0;
    if (ZES_allocate_wstring_array(texts, static_cast<int>(n), units) != 0)
        return ZE_INTERNAL_NOMEM;
    *count = n;
    for (LONG i = 0; i < n; ++i)
        if (!(plain ? xdr_STRING_91(x, (*texts)[i], units) != 0 : xqText(x, (*texts)[i], units)))
            return -1;
    return 0;
}

bool xqWriteXpath(XDR* x, const _ZE_QueryInfo* q);
bool xqWriteBinds(XDR* x, const _ZE_QueryInfo* q);
bool xqWriteKeyset(XDR* x, const _ZE_QueryInfo* q);

bool xqWrite(XDR* x, const _ZE_QueryInfo* q, XqForm form) {
    static const _ZE_QueryInfo kEmpty = {};
    if (q == nullptr)
        q = &kEmpty;
    const ZE_SQL_CONSTRUCTW* c = q->construct;
    if (!xqWriteTexts(x, q->columns != nullptr ? q->num_columns : 0, q->columns, kXqColumnUnits) ||
        !xqWriteTexts(x, c != nullptr ? c->num_tables : 0, c != nullptr ? c->tables : nullptr,
                      kXqTableUnits) ||
        !xqWriteOpen(x, c != nullptr ? c->where : nullptr, form))
        return false;
    LONG type = q->query_type;
    LONG entity = static_cast<LONG>(q->entity_type);
    if (!xqLong(x, &type) || !xqWriteOpen(x, q->by_clause, form) ||
        !xqWriteTexts(x, q->hints != nullptr ? q->num_hints : 0, q->hints, ZE_QUERYINFO_HINT_UNITS,
                      form.older) ||
        !xqWriteOpen(x, q->logfile, form) || !xqLong(x, &entity))
        return false;
    if (form.xpath && !xqWriteXpath(x, q))
        return false;
    if (form.binds && !xqWriteBinds(x, q))
        return false;
    return !form.keyset || xqWriteKeyset(x, q);
}

bool xqWriteXpath(XDR* x, const _ZE_QueryInfo* q) {
    LONG nx = q->xpath_exprs != nullptr ? q->num_xpath_exprs : 0;
    if (nx < 0 || !xqLong(x, &nx))
        return false;
    for (LONG i = 0; i < nx; ++i)
        if (XDR_write_dynamic_text(x, q->xpath_exprs[i]) != 0 ||
            !xqSendText(x, q->xpath_tables != nullptr ? q->xpath_tables[i] : nullptr,
                        ZE_QUERYINFO_XPATH_TABLE_UNITS) ||
            !xqSendText(x, q->xpath_columns != nullptr ? q->xpath_columns[i] : nullptr,
                        ZE_QUERYINFO_XPATH_COLUMN_UNITS))
            return false;
    return true;
}

bool xqWriteBinds(XDR* x, const _ZE_QueryInfo* q) {
    SHORT nb = q->param_types != nullptr && q->num_parameters > 0 ? q->num_parameters : 0;
    if (!xdr_int16_t(x, &nb))
        return false;
    for (SHORT i = 0; i < nb; ++i) {
        LONG a = q->param_types[i].zel_type, b = q->param_types[i].length;
        if (!xqLong(x, &a) || !xqLong(x, &b))
            return false;
    }
    return true;
}

bool xqWriteKeyset(XDR* x, const _ZE_QueryInfo* q) {
    const ZE_KEYSET_PARAMS* k = q->keyset;
    LONG id = k != nullptr ? k->keyset_id : 0;
    if (!xqLong(x, &id))
        return false;
    return id == 0 || (xqSendText(x, k->keyset_column, ZE_KEYSET_COLUMN_UNITS) &&
                       xqSendText(x, k->target_table, ZE_KEYSET_TABLE_UNITS) &&
                       xqSendText(x, k->target_column, ZE_KEYSET_TARGET_UNITS));
}

int xqReadXpath(XDR* x, _ZE_QueryInfo* q);
int xqReadBinds(XDR* x, _ZE_QueryInfo* q);
int xqReadKeyset(XDR* x, _ZE_QueryInfo* q);

// Fills a cleared description; what it has read stays for the caller's
// clear on failure.
int xqRead(XDR* x, _ZE_QueryInfo* q, XqForm form) {
    int rc = xqReadTexts(x, &q->num_columns, &q->columns, kXqColumnUnits);
    if (rc != 0)
        return rc;
    q->construct = static_cast<ZE_SQL_CONSTRUCTW*>(ZES_calloc(1, sizeof(ZE_SQL_CONSTRUCTW)));
    if (q->construct == nullptr)
        return form.older ? -1 : ZE_INTERNAL_NOMEM;
    if ((rc = xqReadTexts(x, &q->construct->num_tables, &q->construct->tables, kXqTableUnits)) !=
            0 ||
        (rc = xqReadOpen(x, &q->construct->where, form)) != 0)
        return rc;
    LONG entity = 0;
    if (!xqLong(x, &q->query_type))
        return -1;
    if ((rc = xqReadOpen(x, &q->by_clause, form)) != 0 ||
        (rc = xqReadTexts(x, &q->num_hints, &q->hints, ZE_QUERYINFO_HINT_UNITS, form.older)) != 0 ||
        (rc = xqReadOpen(x, &q->logfile, form)) != 0)
        return rc;
    if (!xqLong(x, &entity))
        return -1;
    q->entity_type = static_cast<ULONG>(entity);
    if (form.xpath && (rc = xqReadXpath(x, q)) != 0)
        return rc;
    if (form.binds && (rc = xqReadBinds(x, q)) != 0)
        return rc;
    return form.keyset ? xqReadKeyset(x, q) : 0;
}

int xqReadXpath(XDR* x, _ZE_QueryInfo* q) {
    int rc = 0;
    LONG nx = 0;
    if (!xqCount(x, &nx, 3 * sizeof(WCHAR*) + 2 * 258))
        return -1;
    if (nx > 0) {
        size_t bytes = sizeof(WCHAR*) * static_cast<size_t>(nx);
        q->xpath_exprs = static_cast<WCHAR**>(ZES_calloc(1, bytes));
        q->xpath_tables = static_cast<WCHAR**>(ZES_calloc(1, bytes));
        q->xpath_columns = static_cast<WCHAR**>(ZES_calloc(1, bytes));
        if (q->xpath_exprs == nullptr || q->xpath_tables == nullptr || q->xpath_columns == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    for (LONG i = 0; i < nx; ++i) {
        q->num_xpath_exprs = i + 1;
        q->xpath_tables[i] =
            static_cast<WCHAR*>(ZES_calloc(ZE_QUERYINFO_XPATH_TABLE_UNITS, sizeof(WCHAR)));
        q->xpath_columns[i] =
            static_cast<WCHAR*>(ZES_calloc(ZE_QUERYINFO_XPATH_COLUMN_UNITS, sizeof(WCHAR)));
        if (q->xpath_tables[i] == nullptr || q->xpath_columns[i] == nullptr)
            return ZE_OUT_OF_SVMEM;
        if ((rc = XDR_read_dynamic_text(x, &q->xpath_exprs[i])) != 0)
            return rc;
        if (!xqText(x, q->xpath_tables[i], ZE_QUERYINFO_XPATH_TABLE_UNITS) ||
            !xqText(x, q->xpath_columns[i], ZE_QUERYINFO_XPATH_COLUMN_UNITS))
            return -1;
    }
    return 0;
}

int xqReadBinds(XDR* x, _ZE_QueryInfo* q) {
    SHORT nb = 0;
    if (!xdr_int16_t(x, &nb) ||
        (nb > 0 && static_cast<size_t>(nb) * 8 > xdrTransport(x)->wire_limit))
        return -1;
    if (nb > 0) {
        q->param_types =
            static_cast<ZE_INPUT_DESC*>(ZES_calloc(static_cast<size_t>(nb), sizeof(ZE_INPUT_DESC)));
        q->param_values = static_cast<ZE_PARAM_VALUE*>(
            ZES_calloc(static_cast<size_t>(nb), sizeof(ZE_PARAM_VALUE)));
        if (q->param_types == nullptr || q->param_values == nullptr)
            return ZE_INTERNAL_NOMEM;
        q->num_parameters = nb;
        for (SHORT i = 0; i < nb; ++i) {
            LONG a = 0, b = 0;
            if (!xqLong(x, &a) || !xqLong(x, &b))
                return -1;
            q->param_types[i].zel_type = a;
            q->param_types[i].length = b;
        }
    }
    return 0;
}

int xqReadKeyset(XDR* x, _ZE_QueryInfo* q) {
    LONG id = 0;
    if (!xqLong(x, &id))
        return -1;
    if (id == 0)
        return 0;
    q->keyset = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof(ZE_KEYSET_PARAMS)));
    if (q->keyset == nullptr)
        return ZE_INTERNAL_NOMEM;
    q->keyset->keyset_id = id;
    if (!xqText(x, q->keyset->keyset_column, ZE_KEYSET_COLUMN_UNITS) ||
        !xqText(x, q->keyset->target_table, ZE_KEYSET_TABLE_UNITS) ||
        !xqText(x, q->keyset->target_column, ZE_KEYSET_TARGET_UNITS))
        return -1;
    return 0;
}

int xqWriteRecord(XDR* x, const _ZE_QueryInfo* q, XqForm form) {
    if (x == nullptr || !XDR_write_prologue(x))
        return -1;
    return xqWrite(x, q, form) ? 0 : XDR_fail(x, -1);
}

int xqReadRecord(XDR* x, _ZE_QueryInfo* q, XqForm form) {
    if (q == nullptr || ZES_query_info_ok(q) != 0)
        return ZE_INVALID_QUERYINFO;
    if (x == nullptr || !XDR_read_prologue(x))
        return -1;
    ZES_queryinfo_clear(q);
    int rc = xqRead(x, q, form);
    // A description refused for want of memory still drops its record.
    if (rc != -1 && !XDR_read_epilogue(x))
        rc = -1;
    if (rc != 0) {
        ZES_queryinfo_clear(q);
        if (rc == -1)
            return XDR_fail(x, -1);
    }
    return rc;
}

} // namespace

int XDR_write_query_info(XDR* x, const _ZE_QueryInfo* q) {
    return xqWriteRecord(x, q, xqCurrentForm());
}

int XDR_read_query_info(XDR* x, _ZE_QueryInfo* q) {
    return xqReadRecord(x, q, xqCurrentForm());
}

int XDR_write_query_info_91(XDR* x, const _ZE_QueryInfo* q) {
    return x == nullptr ? -1 : xqWriteRecord(x, q, xqOlderForm(x, false));
}

int XDR_read_query_info_91(XDR* x, _ZE_QueryInfo* q) {
    return xqReadRecord(x, q, xqOlderForm(x, true));
}
