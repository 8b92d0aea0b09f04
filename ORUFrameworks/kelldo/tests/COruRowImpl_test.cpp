#include <gtest/gtest.h>

#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruRowImpl.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "OruAllocHook.h"
#include "kelldotesthelp.h"

namespace {

// A row of three fields: AREA (double), NAME (text), SHAPE (geometry value).
class RowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fields = new COruFieldCollectionImpl();
        const char* names[] = {"AREA", "Name", "#SHAPE#"};
        const IOruField::Type types[] = {IOruField::TYPE_DOUBLE, IOruField::TYPE_TEXT,
                                         IOruField::TYPE_SHAPE};
        for (int i = 0; i < 3; ++i) {
            COruFieldImpl* f = new COruFieldImpl(COruUString(names[i]), 10L, 2, types[i]);
            fields->add(f);
            f->release();
        }
        values = new COruVariantCollection(3);
        COruVariant* area = new COruVariant(12.5);
        COruVariant* name = new COruVariant("Main Street");
        geometry = new FakeGeometry(1.0);
        COruVariant* shape = new COruVariant(geometry);
        values->set(0, area);
        values->set(1, name);
        values->set(2, shape);
        area->release();
        name->release();
        shape->release();
    }
    void TearDown() override {
        fields->release();
        values->release();
        geometry->release();
    }
    COruFieldCollectionImpl* fields = nullptr;
    COruVariantCollection* values = nullptr;
    FakeGeometry* geometry = nullptr;
};

TEST_F(RowTest, ReadsFieldsValuesAndDescriptions) {
    COruRowImpl* row = new COruRowImpl(*fields, *values);
    EXPECT_EQ(fields->getRefCount(), 2);
    EXPECT_EQ(values->getRefCount(), 2);
    EXPECT_EQ(row->getFieldCount(), 3);
    EXPECT_EQ(row->find(COruUString("area")), 0);
    EXPECT_EQ(row->find(COruUString("NAME")), 1);
    EXPECT_EQ(row->find(COruUString("absent")), -1);

    COruVariant* v = row->getValue(0);
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(*v), 12.5);
    v->release();
    EXPECT_EQ(row->getValue(3), nullptr);
    EXPECT_EQ(row->getValue(-1), nullptr);
    EXPECT_EQ(row->getField(3), nullptr);

    for (int i : {-1, 0, 2, 3, 1000})
        EXPECT_TRUE(row->getValueDescription(i).isEmpty()) << i;
    row->release();
    EXPECT_EQ(fields->getRefCount(), 1);
    EXPECT_EQ(values->getRefCount(), 1);
}

TEST_F(RowTest, DescriptionsAreCopied) {
    COruUStringArray texts;
    texts.add(COruUString("square metres"));
    COruRowImpl* row = new COruRowImpl(*fields, *values, texts);
    texts.clear();
    EXPECT_EQ(row->getValueDescription(0), COruUString("square metres"));
    EXPECT_TRUE(row->getValueDescription(1).isEmpty());
    row->release();
}

// The copy owns everything it shows: changing a value or the geometry of a
// value of the copy in place leaves the first row as it was.
TEST_F(RowTest, CloneIsIndependentOfTheSource) {
    COruRowImpl* row = new COruRowImpl(*fields, *values);
    IOruRow* copy = dynamic_cast<IOruRow*>(row->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFieldCount(), 3);

    for (int i = 0; i < 3; ++i) {
        IOruField* a = row->getField(i);
        IOruField* b = copy->getField(i);
        EXPECT_NE(a, b);
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->getSize(), b->getSize());
        EXPECT_EQ(a->getPrecision(), b->getPrecision());
        EXPECT_EQ(a->getType(), b->getType());
        EXPECT_EQ(a->getAlias(), b->getAlias());
        a->release();
        b->release();
    }

    COruVariant* v = copy->getValue(0);
    *v = 99.0;
    v->release();
    COruVariant* s = copy->getValue(2);
    FakeGeometry* g = s->getGeometry<FakeGeometry>();
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g, geometry);
    g->value = 42.0;
    g->release();
    s->release();

    COruVariant* original = row->getValue(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(*original), 12.5);
    original->release();
    EXPECT_DOUBLE_EQ(geometry->value, 1.0);

    row->release();
    // The copy outlives the row it came from.
    COruVariant* name = copy->getValue(1);
    EXPECT_EQ(static_cast<COruUString>(*name), COruUString("Main Street"));
    name->release();
    copy->release();
}

TEST_F(RowTest, AnswersRowDataAndObjectIds) {
    COruRowImpl* row = new COruRowImpl(*fields, *values);
    for (long id : {2L, 24L, 35L}) {
        IOruObject* o = row->queryInterface(id);
        ASSERT_NE(o, nullptr) << id;
        o->release();
    }
    EXPECT_EQ(row->queryInterface(8), nullptr);
    row->release();
}

// Every allocation of a row's copy may fail: the copy is then null, never a
// partial row, and nothing leaks or changes in the source (the sanitizer
// run checks the leaks).
TEST_F(RowTest, CloneFailsCleanlyAtEveryAllocation) {
    COruRowImpl* row = new COruRowImpl(*fields, *values);
    int failures = 0;
    for (long n = 1; n < 200; ++n) {
        IOruObject* copy = nullptr;
        bool fired = false;
        {
            COruAllocFailure fail(n);
            copy = row->clone();
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_NE(copy, nullptr);
            IOruRow* r = dynamic_cast<IOruRow*>(copy);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getFieldCount(), 3);
            copy->release();
            break;
        }
        ++failures;
        if (copy) { // an allocation that was not needed for the copy failed
            IOruRow* r = dynamic_cast<IOruRow*>(copy);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getFieldCount(), 3);
            copy->release();
        }
    }
    EXPECT_GT(failures, 3);
    EXPECT_EQ(fields->getRefCount(), 2);
    EXPECT_EQ(values->getRefCount(), 2);
    row->release();
}

} // namespace
