// The copy of the client's query description that a query stream keeps.
#include <cstring>

#include "dbconn.h"
#include "dbname.h"
#include "dbparams.h"
#include "dbstream.h"
#include "zel_data.h"
#include "zelalloc.h"
#include "zeldata.h"
#include "zelutil.h"
#include "zelwire.h"
#include "zelwstr.h"

namespace {

// Gives a query stream its own deep copy of the client's query description, so later work on the
// stream does not depend on the caller's buffers. db_set_queryinfo drops the previous copy,
// attaches a fresh record and has dqiCopy fill it. The stream's tables and where then point into
// that record rather than owning text, so they are valid only until db_free_queryinfo releases it.
// Running out of memory at any step discards the partly filled record and leaves the stream
// without a description.
enum { kNoKeysetTable = -442 };

// A copy of a present, non-empty text (null otherwise); false without memory.
bool dqiText(const WCHAR* text, WCHAR** out) {
    *out = nullptr;
    // Null and empty both succeed with a null result, so callers must judge failure by the return
    // value and not by the pointer.
    if (text == nullptr || text[0] == 0)
        return true;
    *out = ZES_wstrdup(text);
    return *out != nullptr;
}

// count texts into a new block of slots of `units` (cut to fit).
bool dqiTexts(WCHAR* const* texts, LONG count, int units, WCHAR*** out) {
    *out = nullptr;
    // A zero or negative count succeeds with a null array.
    if (count <= 0)
        return true;
    if (ZES_allocate_wstring_array(out, count, units) != 0)
        return false;
    for (LONG i = 0; i < count; ++i) {
        (*out)[i][0] = 0;
        if (texts != nullptr && texts[i] != nullptr) {
            // One unit of the slot is kept for the terminator, set explicitly for a text that
            // fills it: with units 4, "ABCDE" is kept as "ABC".
            ZES_wstrncpy((*out)[i], texts[i], units - 1);
            (*out)[i][units - 1] = 0;
        }
    }
    return true;
}

// A list of count texts (each copied whole, a missing one empty) in a new
// array; false without memory (what was made is freed with the record).
bool dqiList(WCHAR* const* texts, LONG count, WCHAR*** out) {
    *out = static_cast<WCHAR**>(ZES_calloc(size_t(count), sizeof(WCHAR*)));
    if (*out == nullptr)
        return false;
    for (LONG i = 0; i < count; ++i) {
        (*out)[i] = ZES_wstrdup(texts != nullptr && texts[i] != nullptr ? texts[i] : u"");
        if ((*out)[i] == nullptr)
            return false;
    }
    return true;
}

// The XPath and document-property constraints of the query.
bool dqiXmlConstraints(const _ZE_QueryInfo* info, _ZE_QueryInfo* q) {
    // A count without expressions means no constraints. Tables and columns are copied with the
    // expressions' count, even when the client gave neither list, so that index k names the same
    // constraint in all three.
    if (info->num_xpath_exprs > 0 && info->xpath_exprs != nullptr) {
        q->num_xpath_exprs = info->num_xpath_exprs;
        if (!dqiList(info->xpath_exprs, info->num_xpath_exprs, &q->xpath_exprs) ||
            !dqiList(info->xpath_tables, info->num_xpath_exprs, &q->xpath_tables) ||
            !dqiList(info->xpath_columns, info->num_xpath_exprs, &q->xpath_columns))
            return false;
    }
    if (info->num_doc_properties > 0 && info->doc_property != nullptr) {
        q->num_doc_properties = info->num_doc_properties;
        q->doc_property =
            static_cast<LONG*>(ZES_calloc(size_t(info->num_doc_properties), sizeof(LONG)));
        if (q->doc_property == nullptr)
            return false;
        std::memcpy(q->doc_property, info->doc_property,
                    size_t(info->num_doc_properties) * sizeof(LONG));
        if (!dqiList(info->doc_tables, info->num_doc_properties, &q->doc_tables) ||
            !dqiList(info->doc_columns, info->num_doc_properties, &q->doc_columns))
            return false;
    }
    return true;
}

// Returns 0 or ZE_OUT_OF_SVMEM. On failure q stays partly filled, and the caller has to release
// it.
int dqiCopy(_DB_ConnectionRecord* conn, const _ZE_QueryInfo* info, _ZE_QueryInfo* q) {
    const ZE_SQL_CONSTRUCTW* c = info->construct;
    // A missing construct or a negative count becomes zero tables; the construct is still
    // allocated, because the where text is stored in it below.
    const LONG tables = c != nullptr && c->num_tables > 0 ? c->num_tables : 0;
    if (ZES_construct_alloc(tables, &q->construct) != 0)
        return ZE_OUT_OF_SVMEM;
    for (LONG i = 0; i < tables; ++i) {
        q->construct->tables[i][0] = 0;
        // A missing name leaves an empty slot, so the later tables keep their positions.
        if (c->tables != nullptr && c->tables[i] != nullptr) {
            ZES_wstrncpy(q->construct->tables[i], c->tables[i], ZE_QUERYINFO_TABLE_UNITS - 1);
            q->construct->tables[i][ZE_QUERYINFO_TABLE_UNITS - 1] = 0;
        }
    }
    if (!dqiTexts(info->columns, info->num_columns, ZE_QUERYINFO_COLUMN_UNITS, &q->columns))
        return ZE_OUT_OF_SVMEM;
    // Clamped to match dqiTexts, which leaves no array for a negative count.
    q->num_columns = info->num_columns > 0 ? info->num_columns : 0;
    q->query_type = info->query_type;
    if (!dqiText(c != nullptr ? c->where : nullptr, &q->construct->where) ||
        !dqiText(info->logfile, &q->logfile) || !dqiText(info->by_clause, &q->by_clause))
        return ZE_OUT_OF_SVMEM;
    // Changes the copy only, the client's text keeps its case. The added 1 takes in the
    // terminator.
    if (q->by_clause != nullptr)
        UPPERCASE(conn, q->by_clause, static_cast<int>(ZES_wstrlen(q->by_clause) + 1));
    if (info->num_hints > 0 && info->hints != nullptr) {
        if (!dqiTexts(info->hints, info->num_hints, ZE_QUERYINFO_HINT_UNITS, &q->hints))
            return ZE_OUT_OF_SVMEM;
        q->num_hints = info->num_hints;
    }
    q->entity_type = info->entity_type;
    if (!dqiXmlConstraints(info, q))
        return ZE_OUT_OF_SVMEM;
    // How many values the client binds (their descriptions come to the
    // stream with DB_stream_set_parameter_info).
    q->num_parameters = info->num_parameters > 0 ? info->num_parameters : 0;
    return 0;
}

} // namespace

void db_free_queryinfo(_DB_StreamRecord* stream) {
    if (stream == nullptr || stream->queryinfo == nullptr)
        return;
    ZES_queryinfo_clear(stream->queryinfo);
    ZES_free(stream->queryinfo);
    stream->queryinfo = nullptr;
    // These fields refer to memory inside the record just freed and would dangle if kept.
    stream->num_tables = 0;
    stream->tables = nullptr;
    stream->where = nullptr;
}

int db_set_queryinfo(_DB_StreamRecord* stream, const _ZE_QueryInfo* info) {
    if (info == nullptr)
        return ZE_INVALID_QUERYINFO;
    if (stream == nullptr)
        return ZE_INVALID_POINTER;
    // The old record goes before info is read, so info must not be the stream's current
    // description or point into it.
    db_free_queryinfo(stream);
    _ZE_QueryInfo* q = static_cast<_ZE_QueryInfo*>(ZES_calloc(1, sizeof(_ZE_QueryInfo)));
    if (q == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZES_initialize_queryinfo(q);
    // Attached before the copy starts, so that db_free_queryinfo can reach whatever a failed
    // dqiCopy had already allocated.
    stream->queryinfo = q;
    const int rc = dqiCopy(stream->conn, info, q);
    if (rc != 0) {
        db_free_queryinfo(stream);
        return rc;
    }
    stream->num_tables = q->construct->num_tables;
    stream->tables = q->construct->tables;
    stream->where = q->construct->where;
    // Reset first, so a query without a keyset does not inherit the one of the query before it.
    stream->keyset = nullptr;
    stream->keyset_id = -1;
    stream->keyset_index = -1;
    if (info->keyset != nullptr) {
        // A keyset needs the connection's keyset table. This return leaves the copied description
        // attached, with a null keyset and an id of -1.
        if (stream->conn == nullptr || stream->conn->keyset_table_name[0] == 0)
            return kNoKeysetTable;
        // The stream's own copy: the statement is written again at later
        // executions, when the caller's description is gone.
        auto* k = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof(ZE_KEYSET_PARAMS)));
        if (k == nullptr) {
            db_free_queryinfo(stream);
            return ZE_OUT_OF_SVMEM;
        }
        *k = *info->keyset;
        // Record and stream share this one block; it must not be freed through both.
        q->keyset = k;
        stream->keyset = k;
        stream->keyset_id = k->keyset_id;
    }
    return 0;
}
