// The extended error records and the string pools of a connection.

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "dbconn.h"
#include "dberror.h"
#include "dbstream.h"

namespace dberrt {

std::u16string w(const WCHAR* s) {
    return std::u16string(s);
}

// The copy takes size() + 1 units so that the terminator goes with the text. There is no length
// check here, so a caller's text has to fit the message array.
DB_OCI_ERROR oraError(int32_t code, const char16_t* text) {
    DB_OCI_ERROR e{};
    e.code = code;
    std::u16string t(text);
    std::memcpy(e.message, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
    return e;
}

// The destructor body runs before the unique_ptr member is destroyed, so both pools are released
// while the record holding them still exists.
struct Conn {
    std::unique_ptr<_DB_ConnectionRecord> rec = std::make_unique<_DB_ConnectionRecord>();
    ~Conn() {
        S_free_wstr_pool(rec.get());
        S_free_astr_pool(rec.get());
    }
    _DB_ConnectionRecord* operator->() { return rec.get(); }
    _DB_ConnectionRecord* get() { return rec.get(); }
};

} // namespace dberrt

using namespace dberrt;

TEST(DbError, AnOracleErrorIsRecordedAsDbmsErrorWithItsNumberAndText) {
    Conn c;
    // Leftover text in the second message shows that dberr clears it instead of leaving it beside
    // the new error.
    c->xerr.err_msg2[0] = u'x';
    dberr(c.get(), oraError(942, u"ORA-00942: table or view does not exist"));
    EXPECT_EQ(c->xerr.zel_error, -51);
    EXPECT_EQ(c->xerr.ext_error, 942);
    EXPECT_EQ(w(c->xerr.err_msg1), u"ORA-00942: table or view does not exist");
    EXPECT_EQ(w(c->xerr.err_msg2), u"");
    EXPECT_EQ(dberr_append_msg(c.get(), u"T1"), 0);
    EXPECT_EQ(w(c->xerr.err_msg1), u"ORA-00942: table or view does not exist(T1)");

    // A stream takes the connection's whole record, or its own.
    _DB_StreamRecord st{};
    st.conn = c.get();
    db_copy_dberrno_to_stream(c.get(), &st);
    ZE_ERRORW copy{};
    // The getter returns the stream's own record and also fills the caller's copy when one is
    // given. Below, the copy is null and only the returned pointer is used.
    EXPECT_EQ(DB_stream_get_xerr(&st, &copy), &st.xerr);
    EXPECT_EQ(copy.ext_error, 942);
    EXPECT_EQ(w(copy.err_msg1), w(c->xerr.err_msg1));
    db_stream_err(&st, oraError(1, u"ORA-00001: unique constraint violated"));
    EXPECT_EQ(DB_stream_get_xerr(&st, nullptr)->ext_error, 1);
    EXPECT_EQ(st.xerr.zel_error, -51);
    DB_stream_clear_xerr(&st);
    EXPECT_EQ(st.xerr.ext_error, 0);
    EXPECT_EQ(w(st.xerr.err_msg1), u"");
    // The copy was taken before the stream got error 1 and was cleared, so setting it brings 942
    // back.
    DB_stream_set_xerr(&st, &copy);
    EXPECT_EQ(st.xerr.ext_error, 942);

    db_clear_zel_error(c.get());
    EXPECT_EQ(c->xerr.zel_error, 0);
    EXPECT_EQ(c->xerr.ext_error, 0);
    EXPECT_EQ(w(c->xerr.err_msg1), u"");
    dberr(nullptr, oraError(942, u"no connection")); // only logged
}

TEST(DbError, AnAppendedNameThatDoesNotFitIsCutAtTheMessageWidth) {
    Conn c;
    // Five units stay free. The opening parenthesis and LON take four and the terminator takes the
    // fifth, so the closing parenthesis is lost, yet the call still returns 0.
    std::u16string full(ZE_ERR_MSG1_LEN - 5, u'm');
    DB_OCI_ERROR e{};
    e.code = 904;
    std::memcpy(e.message, full.c_str(), (full.size() + 1) * sizeof(WCHAR));
    dberr(c.get(), e);
    EXPECT_EQ(dberr_append_msg(c.get(), u"LONG_COLUMN_NAME"), 0);
    EXPECT_EQ(w(c->xerr.err_msg1), full + u"(LON");
}

TEST(DbError, PoolSlotsAreMadeTenAtFirstAndOnlyGrow) {
    Conn c;
    // The last argument is a slot number counted from 1. Asking for the same slot again reuses its
    // buffer, so the text behind a is overwritten by the second call.
    WCHAR* a = TOWSTR(c.get(), "SELECT ", 1);
    WCHAR* b = TOWSTR(c.get(), " WHERE ", 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(w(b), u" WHERE ");
    WCHAR* s2 = TOWSTR(c.get(), "SELECT ", 2);
    EXPECT_EQ(w(b), u" WHERE ");
    EXPECT_EQ(w(s2), u"SELECT ");
    EXPECT_EQ(c->wstr_pool.count, 10);

    TOWSTR(c.get(), "x", 12);
    EXPECT_EQ(c->wstr_pool.count, 12);
    // Slot 3 is index 2. Its 3000 characters and the terminator need 3001 units, while the other
    // slots checked keep 1024.
    std::string big(3000, 'a');
    TOWSTR(c.get(), big.c_str(), 3);
    EXPECT_EQ(c->wstr_pool.sizes[2], 3001);
    for (int i : {0, 1, 3, 11})
        EXPECT_EQ(c->wstr_pool.sizes[i], 1024) << i;

    // A first request beyond ten makes exactly as many slots as its number. A smaller one, such as
    // 3, still makes ten.
    Conn d;
    TOWSTR(d.get(), "x", 14);
    EXPECT_EQ(d->wstr_pool.count, 14);
    Conn e;
    TOWSTR(e.get(), "x", 3);
    EXPECT_EQ(e->wstr_pool.count, 10);
}

TEST(DbError, NarrowSlotsHoldTextsOfAnyCodePage) {
    Conn c;
    EXPECT_STREQ(TOASTR(c.get(), u"ROADS", 1), "ROADS");
    EXPECT_EQ(c->astr_pool.count, 10);
    // Three bytes in UTF-8 for each unit, more than two per unit.
    std::u16string cjk(600, u'\u4e2d');
    // The result is copied into a std::string because the pool that owns the buffer is freed
    // below. 600 units of three bytes give 1800 bytes, where two per unit would give 1200.
    std::string out = TOASTR(c.get(), cjk.c_str(), 2);
    EXPECT_EQ(out.size(), 1800u);
    S_free_astr_pool(c.get());
    EXPECT_EQ(c->astr_pool.count, 0);
    EXPECT_EQ(c->astr_pool.slots, nullptr);
}

TEST(DbError, CaseMappingUsesTheConnectionsLocaleInPlace) {
    Conn c;
    WCHAR t[16] = u"roads_i";
    EXPECT_EQ(UPPERCASE(c.get(), t, 16), t);
    EXPECT_EQ(w(t), u"ROADS_I");
    LOWERCASE(c.get(), t, 16);
    EXPECT_EQ(w(t), u"roads_i");
    // In Turkish the small i maps to the dotted capital U+0130. The text was lowered just before,
    // so it contains an i again.
    c->server_link.client_locale = "tr";
    UPPERCASE(c.get(), t, 16);
    EXPECT_EQ(w(t), u"ROADS_\u0130");
    // No room for the mapped text: left as it was.
    WCHAR s[3] = u"\u00df";
    // Sharp s becomes SS in upper case, which needs three units with the terminator, and only two
    // are offered.
    UPPERCASE(c.get(), s, 2);
    EXPECT_EQ(w(s), u"\u00df");
}
