/*
 * Checks how a field is read, how a table prefix is put before its name, and how the shape field
 * gets its special name. The prefix is passed to the constructor and takes effect during read, so
 * fixShapeField, called afterwards, compares against the name with the prefix already on it.
 */
#include <gtest/gtest.h>

#include "CVxlField.h"
#include "VxlElementTest.h"
#include "VxlStatus.h"

namespace {

// Each row adds the prefix given to the field. Attributes are written in the order name, type,
// precision, size. A type that is no number fails the read, but a size that is no number is just
// left out.
const VxlPrefixedCase kFields[] = {
    {"<FIELD name='NAME' type='12' size='40'/>", u"", VXL_SUCCESS,
     "<FIELD name=\"NAME\" type=\"12\" size=\"40\" />\r\n"},
    {"<field size='4' precision='2' type='8' name='AREA'/>", u"PARCELS", VXL_SUCCESS,
     "<FIELD name=\"PARCELS.AREA\" type=\"8\" precision=\"2\" size=\"4\" />\r\n"},
    // The prefix qualifies every name, one that holds a "." already too.
    {"<FIELD name='OWNERS.AREA' type='8'/>", u"PARCELS", VXL_SUCCESS,
     "<FIELD name=\"PARCELS.OWNERS.AREA\" type=\"8\" />\r\n"},
    {"<FIELD name='#SHAPE#' type='8'/>", u"PARCELS", VXL_SUCCESS,
     "<FIELD name=\"PARCELS.#SHAPE#\" type=\"8\" />\r\n"},
    // The type keeps its text as read.
    {"<FIELD name='N' type='12.9'/>", u"", VXL_SUCCESS, "<FIELD name=\"N\" type=\"12.9\" />\r\n"},
    {"<FIELD type='12'/>", u"", VXL_FIELD_NAMENOTFOUND, nullptr},
    {"<FIELD name='' type='12'/>", u"", VXL_FIELD_NAMENOTFOUND, nullptr},
    {"<FIELD name='N'/>", u"", VXL_FIELD_TYPENOTFOUND, nullptr},
    {"<FIELD name='N' type='string'/>", u"", VXL_FIELD_TYPENOTFOUND, nullptr},
    {"<FIELD name='a&quot;&gt;&lt;b' type='1' size='&lt;'/>", u"", VXL_SUCCESS,
     "<FIELD name=\"a&quot;&gt;&lt;b\" type=\"1\" />\r\n"},
};

TEST(CVxlField, Cases) {
    vxlCheckPrefixedCases<CVxlField>(kFields, std::size(kFields));
}

TEST(CVxlField, FixShapeField) {
    VxlTestContext c;
    // The whole prefixed name is compared with the shape name, ignoring case. Prefix T and name
    // SHAPE give T.SHAPE, which matches t.shape and becomes #SHAPE#. Name T.SHAPE gives T.T.SHAPE,
    // so it matches T.T.SHAPE but not T.SHAPE, and in the last row it stays as it is. SHAPE_AREA
    // shows that a common beginning is not enough.
    struct {
        const char* xml;
        const char16_t* prefix;
        const char16_t* shape;
        const char* name;
    } rows[] = {
        {"<FIELD name='shape' type='8'/>", u"", u"SHAPE", "#SHAPE#"},
        {"<FIELD name='SHAPE_AREA' type='8'/>", u"", u"SHAPE", "SHAPE_AREA"},
        {"<FIELD name='SHAPE' type='8'/>", u"T", u"t.shape", "#SHAPE#"},
        {"<FIELD name='T.SHAPE' type='8'/>", u"T", u"T.T.SHAPE", "#SHAPE#"},
        {"<FIELD name='T.SHAPE' type='8'/>", u"T", u"T.SHAPE", "T.T.SHAPE"},
    };
    for (const auto& row : rows) {
        VxlTestDom dom(row.xml);
        COruUString prefix(row.prefix), shape(row.shape);
        TOruRef<CVxlField> f(new CVxlField(prefix, c.ctx));
        ASSERT_EQ(f->read(dom.root()), VXL_SUCCESS);
        f->fixShapeField(shape);
        EXPECT_EQ(vxlUtf8(f->getName()->getString()), row.name) << row.xml;
        // The name remains a string attribute whether or not it was replaced.
        EXPECT_EQ(f->getName()->getType(), CVxlAttr::STRING);
    }
}

TEST(CVxlField, Interfaces) {
    VxlTestContext c;
    TOruRef<CVxlField> f(new CVxlField(c.ctx));
    for (long id : {24L, 9000L, 9094L}) {
        TOruRef<IOruObject> o(f->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    EXPECT_EQ(f->queryInterface(9095), nullptr);
}

} // namespace
