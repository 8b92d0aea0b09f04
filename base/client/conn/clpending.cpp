// Replies read later. A call that sends a request whose answer cannot change
// what its caller does next leaves the answer in the channel; the
// connection remembers a reader for it and the channel calls the readers
// (oldest first) before the next value is read from the server, so that
// the next call's request and the earlier answer cross the wire together.
// Everything here runs under the connection's concurrency lock, held by the
// call that sends and by the call whose read brings the answers in.
#include "zelconn.h"

namespace {

int cpReadAll(void* owner) {
    return ZES_read_pending_replies(static_cast<ZE_CONNECTION>(owner));
}

} // namespace

int ZES_read_pending_replies(ZE_CONNECTION r) {
    if (r == nullptr || r->pending_reply_count == 0)
        return 0;
    // Taken back first: the readers read through the channel themselves.
    CH_set_pending_reader(r->channel, nullptr, nullptr);
    const int count = r->pending_reply_count;
    r->pending_reply_count = 0;
    int first = 0;
    for (int i = 0; i < count; ++i) {
        const ZES_PENDING_REPLY p = r->pending_replies[i];
        // After a failed read the rest cannot be found on the wire: the
        // channel is closed, and they end with it.
        if (CH_is_broken(r->channel))
            break;
        const int rc = p.read(r, p.subject);
        if (first == 0)
            first = rc;
    }
    return first;
}

int ZES_defer_reply(ZE_CONNECTION r, ZES_REPLY_READER read, void* subject) {
    if (r == nullptr || read == nullptr || r->channel == nullptr)
        return -1;
    if (r->pending_reply_count == ZES_MAX_PENDING_REPLIES)
        ZES_read_pending_replies(r);
    if (CH_set_pending_reader(r->channel, cpReadAll, r) != 0)
        return -1;
    r->pending_replies[r->pending_reply_count++] = ZES_PENDING_REPLY{read, subject};
    return 0;
}
