// Printers of the call trace for the state, compression and version
// descriptions.
#include <ctime>

#include "cltrace_print.h"
#include "zelrecdefs.h"
#include "zelshape.h"

namespace {

template <size_t N> void vpSlot(int indent, int width, const char* name, const WCHAR (&slot)[N]) {
    ZES_trace_slot_field(indent, width, name, slot, N);
}

// The parent of a state: the last id of its lineage block (0 for none).
long long vpParent(const unsigned char* block) {
    if (block == nullptr)
        return 0;
    LONG body = 0;
    const unsigned char* ids = ZES_decode_varLONG_bounded(block, block + 5, &body);
    if (ids == nullptr || body <= 0)
        return 0;
    ZE_INT64 last = 0;
    for (const unsigned char* p = ids; p != nullptr && p < ids + body;)
        p = ZES_decode_varINT64_bounded(p, ids + body, &last);
    return last;
}

// A stored time as local time in the "%c" form (at most 63 characters).
const char* vpLocalText(long long stored, char (&out)[64]) {
    out[0] = 0;
    const time_t when = static_cast<time_t>(stored);
    struct tm local = {};
    if (localtime_r(&when, &local) != nullptr)
        std::strftime(out, sizeof out, "%c", &local);
    return out;
}

} // namespace

void ZES_apitrace_stateinfo(const char* label, const ZE_STATEINFO* s, int io) {
    if (!ZES_trace_head(label, "ZE_STATEINFO", s, io, true))
        return;
    if (s->closing_time == 0) {
        ZES_trace_field(24, 16, "closing_time:", "%s", "");
        const struct tm none = {};
        ZES_trace_calendar(28, 14, &none);
    } else {
        ZES_trace_time_block(24, 16, "closing_time:", static_cast<ULONG>(s->closing_time), 28, 14);
    }
    ZES_trace_time_block(24, 18, "creation_time:", static_cast<ULONG>(s->creation_time), 28, 14);
    ZES_trace_field(24, 18, "id:", "%d", static_cast<int>(s->state_id));
    vpSlot(24, 18, "owner:", s->owner);
    ZES_trace_field(24, 18, "parent_id:", "%lld", vpParent(s->lineage));
}

void ZES_apitrace_statecompress_info(const char* label, const ZE_STATECOMPRESSINFO* c, int io) {
    if (!ZES_trace_head(label, "ZE_STATECOMPRESSINFO", c, io, true))
        return;
    char when[64];
    ZES_trace_field(24, 17, "zel_id:", "%lld ", static_cast<long long>(c->engine_id));
    ZES_trace_field(24, 17, "server_id:", "%lld ", static_cast<long long>(c->server_id));
    ZES_trace_field(24, 17, "direct_connect:", "%s ", c->direct_connect != 0 ? "Yes" : "No");
    ZES_trace_field(24, 17, "compress_start:", "%s ", vpLocalText(c->start_time, when));
    ZES_trace_field(24, 17, "start_state_cnt:", "%lld ", static_cast<long long>(c->start_count));
    ZES_trace_field(24, 17, "compress_end:", "%s ", vpLocalText(c->end_time, when));
    ZES_trace_field(24, 17, "end_state_cnt:", "%lld ", static_cast<long long>(c->end_count));
    ZES_trace_field(24, 17, "compress_status:", "%s ",
                    ZES_trace_slot_text(c->status, sizeof c->status / sizeof c->status[0]));
}

void ZES_apitrace_version_info(const char* label, const ZE_VERSIONINFO* v, int io) {
    if (!ZES_trace_head(label, "ZE_VERSIONINFO", v, io, true))
        return;
    vpSlot(24, 16, "name:", v->name);
    vpSlot(24, 16, "owner:", v->owner);
    ZES_trace_field(24, 16, "version_id:", "%d", v->id);
    vpSlot(24, 16, "description:", v->description);
    ZES_trace_field(24, 16, "state_id:", "%d", static_cast<int>(v->state_id));
    vpSlot(24, 16, "parent name:", v->parent_name);
    vpSlot(24, 16, "parent owner:", v->parent_owner);
    ZES_trace_field(24, 18, "parent_version_id:", "%d", v->parent_id);
    ZES_trace_time_block(24, 18, "creation_time:", static_cast<ULONG>(v->creation_time), 28, 14);
}
