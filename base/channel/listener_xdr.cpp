// XDR codecs of the listener's request and answer records.
#include "zelchanl.h"

namespace {
// xdr_string wants the address of a char pointer. As p is not null, decoding fills the caller's
// array instead of allocating one. max counts characters without the terminator, so the array
// needs max + 1 bytes.
bool xdrText(XDR* xdrs, char* text, u_int max) {
    char* p = text;
    return xdr_string(xdrs, &p, max) != 0;
}

// Copying in before the call serves encoding and copying out serves decoding; when the call fails,
// *v keeps its value.
bool xdrLong32(XDR* xdrs, LONG* v) {
    int32_t t = *v;
    if (!xdr_int32_t(xdrs, &t))
        return false;
    *v = t;
    return true;
}
} // namespace

// One function encodes and decodes, as xdrs holds the direction. The order of the calls is the
// wire order, and && leaves the remaining fields untouched after the first failure.
int xdr_req4io(XDR* xdrs, ZES_REQ4IO* r) {
    return xdr_int(xdrs, &r->flavour) && xdrText(xdrs, r->sysname, ZE_REQ_NAME_LEN) &&
           xdrText(xdrs, r->nodename, ZE_REQ_NAME_LEN) &&
           xdrText(xdrs, r->database, ZE_REQ_TEXT_LEN) && xdr_int(xdrs, &r->phase) &&
           xdrText(xdrs, r->user, ZE_REQ_TEXT_LEN) && xdrText(xdrs, r->password, ZE_REQ_TEXT_LEN) &&
           xdrLong32(xdrs, &r->release);
}

// Stops after channel_kind, so decoding leaves zel_error, ext_error and both messages as the
// caller set them.
int xdr_open_res_old(XDR* xdrs, ZES_OPEN_RES* r) {
    int release = r->server_release;
    bool ok = xdr_int(xdrs, &r->status) && xdr_int(xdrs, &r->server_pid) &&
              xdr_int(xdrs, &r->listener_value) && xdr_int(xdrs, &release) &&
              xdr_int(xdrs, &r->port) && xdr_int(xdrs, &r->listener_value2) &&
              xdr_int(xdrs, &r->listener_value3) && xdr_int(xdrs, &r->connection_kind) &&
              xdr_int(xdrs, &r->channel_kind);
    r->server_release = release;
    return ok;
}

// The first nine fields match xdr_open_res_old in order; the two errors and two messages are
// appended.
int xdr_open_res(XDR* xdrs, ZES_OPEN_RES* r) {
    return xdr_int(xdrs, &r->status) && xdr_int(xdrs, &r->server_pid) &&
           xdr_int(xdrs, &r->listener_value) && xdrLong32(xdrs, &r->server_release) &&
           xdr_int(xdrs, &r->port) && xdr_int(xdrs, &r->listener_value2) &&
           xdr_int(xdrs, &r->listener_value3) && xdr_int(xdrs, &r->connection_kind) &&
           xdr_int(xdrs, &r->channel_kind) && xdr_int(xdrs, &r->zel_error) &&
           xdr_int(xdrs, &r->ext_error) && xdrText(xdrs, r->msg1, ZE_REQ_TEXT_LEN) &&
           xdrText(xdrs, r->msg2, ZE_REQ_TEXT_LEN);
}

int xdr_reqasvio(XDR* xdrs, ZES_REQASVIO* r) {
    return xdr_int(xdrs, &r->flavour) && xdrText(xdrs, r->text1, ZE_ASV_NAME_LEN) &&
           xdrText(xdrs, r->text2, ZE_ASV_NAME_LEN) && xdrText(xdrs, r->text3, ZE_ASV_NAME_LEN) &&
           xdrText(xdrs, r->text4, ZE_ASV_NAME_LEN) && xdrText(xdrs, r->tag, ZE_ASV_TAG_LEN) &&
           xdrLong32(xdrs, &r->value1) && xdrLong32(xdrs, &r->value2) && xdr_int(xdrs, &r->flag) &&
           xdrText(xdrs, r->text5, ZE_REQ_TEXT_LEN) && xdrText(xdrs, r->text6, ZE_REQ_TEXT_LEN) &&
           xdrLong32(xdrs, &r->release);
}
