// XML column descriptions on the channel: a sequence of the channel's own
// values (longs, texts and the XML index description), so every transport
// and every peer release carries them in its own encodings.
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelchanl.h"
#include "zelerror.h"
#include "zelschemawire.h"
#include "zelsock.h"

namespace {

// A fixed text field, always terminated, as the channel writes it.
template <size_t N> struct XcolWireText {
    WCHAR text[N];
    explicit XcolWireText(const WCHAR (&field)[N]) {
        std::memcpy(text, field, sizeof text);
        text[N - 1] = 0;
    }
};

} // namespace

int ZES_xmlcolumn_wire_has_modes(int isclient, LONG peer_release) {
    return (isclient == 1 && peer_release > 91002) || (isclient == 0 && peer_release > 89002) ? 1
                                                                                              : 0;
}

int CH_write_xml_column(ZES_CHANNEL* ch, const _ZE_XmlColumnInfo* c) {
    if (ch == nullptr || c == nullptr)
        return -1;
    int rc = CH_write_long(ch, c->xmlcolumn_id);
    if (rc == 0)
        rc = CH_write_string(ch, XcolWireText(c->table).text);
    if (rc == 0)
        rc = CH_write_string(ch, XcolWireText(c->column_name).text);
    if (rc == 0)
        rc = CH_write_string(ch, XcolWireText(c->config_keyword).text);
    if (rc == 0)
        rc = CH_write_long(ch, c->minimum_id);
    if (rc == 0 && ZES_xmlcolumn_wire_has_modes(CH_get_client_or_server(ch), CH_get_release(ch)))
        rc = CH_write_long(ch, c->mode_flags);
    if (rc == 0)
        rc = CH_write_long(ch, c->index != nullptr ? 1 : 0);
    if (rc == 0 && c->index != nullptr)
        rc = CH_write_xml_index(ch, c->index);
    return rc;
}

int CH_read_xml_column(ZES_CHANNEL* ch, _ZE_XmlColumnInfo* c) {
    if (ch == nullptr || c == nullptr)
        return -1;
    int rc = CH_read_long(ch, &c->xmlcolumn_id);
    if (rc == 0)
        rc = CH_read_string(ch, c->table, ZE_XMLCOLUMN_TABLE_UNITS);
    if (rc == 0)
        rc = CH_read_string(ch, c->column_name, ZE_XMLCOLUMN_COLUMN_UNITS);
    if (rc == 0)
        rc = CH_read_string(ch, c->config_keyword, ZE_XMLCOLUMN_KEYWORD_UNITS);
    if (rc == 0)
        rc = CH_read_long(ch, &c->minimum_id);
    if (rc == 0 && ZES_xmlcolumn_wire_has_modes(CH_get_client_or_server(ch), CH_get_release(ch)))
        rc = CH_read_long(ch, &c->mode_flags);
    LONG has_index = 0;
    if (rc == 0)
        rc = CH_read_long(ch, &has_index);
    if (rc != 0)
        return rc;
    // Anything but 1 or 0 is outside the protocol: the channel is closed.
    if (has_index != 0 && has_index != 1)
        return SO_fail(CH_get_socket(ch));
    if (has_index == 0) {
        ZES_xmlcolumn_free_index(c);
        return 0;
    }
    if (c->index == nullptr) {
        c->index = static_cast<_ZE_XmlIndexInfo*>(ZES_calloc(1, sizeof(_ZE_XmlIndexInfo)));
        if (c->index == nullptr)
            return ZE_OUT_OF_SVMEM;
    }
    return CH_read_xml_index(ch, c->index);
}
