/*
 * Checks a row made of a field collection, a value collection and optional descriptions. A new row
 * shares the collections it is given by reference and copies the descriptions, while a clone gets
 * fields, values and geometry of its own. The fixture keeps its own references to the collections
 * and the geometry, so tests can count references and look at the source after changing the copy.
 * The last test makes the allocations of a clone fail one after another.
 */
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
        fields.reset(new COruFieldCollectionImpl());
        const char* names[] = {"AREA", "Name", "#SHAPE#"};
        const IOruField::Type types[] = {IOruField::TYPE_DOUBLE, IOruField::TYPE_TEXT,
                                         IOruField::TYPE_SHAPE};
        for (int i = 0; i < 3; ++i) {
            TOruRef<COruFieldImpl> f(new COruFieldImpl(COruUString(names[i]), 10L, 2, types[i]));
            // The collection takes its own reference; the one held by f ends with the round.
            fields->add(f.get());
        }
        values.reset(new COruVariantCollection(3));
        TOruRef<COruVariant> area(new COruVariant(12.5));
        TOruRef<COruVariant> name(new COruVariant("Main Street"));
        // Kept in the fixture so that a test can compare it with a clone's geometry and read its
        // value afterwards.
        geometry.reset(new FakeGeometry(1.0));
        TOruRef<COruVariant> shape(new COruVariant(geometry.get()));
        values->set(0, area.get());
        values->set(1, name.get());
        values->set(2, shape.get());
    }
    TOruRef<COruFieldCollectionImpl> fields;
    TOruRef<COruVariantCollection> values;
    TOruRef<FakeGeometry> geometry;
};

TEST_F(RowTest, ReadsFieldsValuesAndDescriptions) {
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    // One reference is the fixture's and one the row's: the row shares the collection and does not
    // copy it.
    EXPECT_EQ(fields->getRefCount(), 2);
    EXPECT_EQ(values->getRefCount(), 2);
    EXPECT_EQ(row->getFieldCount(), 3);
    EXPECT_EQ(row->find(COruUString("area")), 0);
    EXPECT_EQ(row->find(COruUString("NAME")), 1);
    EXPECT_EQ(row->find(COruUString("absent")), -1);

    TOruRef<COruVariant> v(row->getValue(0));
    ASSERT_NE(v.get(), nullptr);
    EXPECT_DOUBLE_EQ(static_cast<double>(*v.get()), 12.5);
    v.reset();
    // With three values, 3 is the first index past the end.
    EXPECT_EQ(row->getValue(3), nullptr);
    EXPECT_EQ(row->getValue(-1), nullptr);
    EXPECT_EQ(row->getField(3), nullptr);

    // The row was made without descriptions, so valid and invalid indexes alike read as empty
    // text.
    for (int i : {-1, 0, 2, 3, 1000})
        EXPECT_TRUE(row->getValueDescription(i).isEmpty()) << i;
    row.reset();
    EXPECT_EQ(fields->getRefCount(), 1);
    EXPECT_EQ(values->getRefCount(), 1);
}

TEST_F(RowTest, DescriptionsAreCopied) {
    COruUStringArray texts;
    texts.add(COruUString("square metres"));
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get(), texts));
    // The row must have its own copy by now, or the description read below would be gone.
    texts.clear();
    EXPECT_EQ(row->getValueDescription(0), COruUString("square metres"));
    // There may be fewer descriptions than fields; a field without one reads as empty.
    EXPECT_TRUE(row->getValueDescription(1).isEmpty());
}

// The copy owns everything it shows: changing a value or the geometry of a
// value of the copy in place leaves the first row as it was.
TEST_F(RowTest, CloneIsIndependentOfTheSource) {
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    // The clone comes back as a general object and is cast to the row interface; a failed cast
    // gives null and stops the test below.
    TOruRef<IOruRow> copy(dynamic_cast<IOruRow*>(row->clone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getFieldCount(), 3);
    for (int i : {-1, 0, 2, 3})
        EXPECT_TRUE(copy->getValueDescription(i).isEmpty()) << i;

    for (int i = 0; i < 3; ++i) {
        TOruRef<IOruField> a(row->getField(i));
        TOruRef<IOruField> b(copy->getField(i));
        // The copy has field objects of its own that agree in name, size, precision, type and
        // alias.
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(a->getName(), b->getName());
        EXPECT_EQ(a->getSize(), b->getSize());
        EXPECT_EQ(a->getPrecision(), b->getPrecision());
        EXPECT_EQ(a->getType(), b->getType());
        EXPECT_EQ(a->getAlias(), b->getAlias());
    }

    TOruRef<COruVariant> v(copy->getValue(0));
    *v.get() = 99.0;
    v.reset();
    TOruRef<COruVariant> s(copy->getValue(2));
    TOruRef<FakeGeometry> g(s->getGeometry<FakeGeometry>());
    ASSERT_NE(g.get(), nullptr);
    // Copying the variant alone would not do: the geometry inside it must be a new object as well,
    // or the 42 written below would show up in the source.
    EXPECT_NE(g.get(), geometry.get());
    g->value = 42.0;
    g.reset();
    s.reset();

    TOruRef<COruVariant> original(row->getValue(0));
    EXPECT_DOUBLE_EQ(static_cast<double>(*original.get()), 12.5);
    original.reset();
    EXPECT_DOUBLE_EQ(geometry->value, 1.0);

    // Destroying the source first shows that the copy does not lean on its fields or values.
    row.reset();
    // The copy outlives the row it came from.
    TOruRef<COruVariant> name(copy->getValue(1));
    EXPECT_EQ(static_cast<COruUString>(*name.get()), COruUString("Main Street"));
}

TEST_F(RowTest, AnswersRowDataAndObjectIds) {
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    for (long id : {2L, 24L, 35L}) {
        TOruRef<IOruObject> o(row->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    EXPECT_EQ(row->queryInterface(8), nullptr);
}

// Every allocation of a row's copy may fail: the copy is then null, never a
// partial row, and nothing leaks or changes in the source (the sanitizer
// run checks the leaks).
TEST_F(RowTest, CloneFailsCleanlyAtEveryAllocation) {
    TOruRef<COruRowImpl> row(new COruRowImpl(*fields.get(), *values.get()));
    int failures = 0;
    // The number n picks the allocation that fails, counted from the start of the clone. Once n is
    // larger than the number of allocations a clone makes, nothing fails, the clone must be
    // complete and the loop ends. The limit of 200 only keeps the loop finite.
    for (long n = 1; n < 200; ++n) {
        // Declared outside the inner block so that the result outlives the failure hook.
        TOruRef<IOruObject> copy;
        bool fired = false;
        {
            // The hook lives only in this block. The checks further down may allocate memory
            // themselves and must not be the ones to fail.
            COruAllocFailure fail(n);
            copy.reset(row->clone());
            // Read here because the hook is gone after the block.
            fired = fail.fired();
        }
        if (!fired) {
            ASSERT_NE(copy.get(), nullptr);
            IOruRow* r = dynamic_cast<IOruRow*>(copy.get());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getFieldCount(), 3);
            copy.reset();
            break;
        }
        ++failures;
        if (copy) { // an allocation that was not needed for the copy failed
            IOruRow* r = dynamic_cast<IOruRow*>(copy.get());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->getFieldCount(), 3);
        }
    }
    // At least four rounds must have hit an allocation, which shows that the hook really reached
    // the clone.
    EXPECT_GT(failures, 3);
    // Still the fixture and the row: no failed clone kept a reference to the source's collections.
    EXPECT_EQ(fields->getRefCount(), 2);
    EXPECT_EQ(values->getRefCount(), 2);
}

} // namespace
