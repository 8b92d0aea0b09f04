/*
 * Feeds arbitrary bytes to the style loader as style files and, when they load, calls the style's
 * methods on one made-up row. The input is split into a main style and an intersection style, both
 * written to a private directory that the loader reads. The row comes from small field classes
 * that know a single field with an empty name. Nothing is compared; the run only has to get
 * through.
 */
#include "GCStyleFuzzTarget.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "COruRowImpl.h"
#include "COruUString.h"
#include "COruVariant.h"
#include "GCStyle.h"
#include "GCStyleInts.h"
#include "IOruField.h"
#include "IOruFieldCollection.h"
#include "OruObjectImpl.h"
#include "oru_test_tempdir.h"

namespace {

// The private directory of the style files, made once.
const std::string& gcFuzzDir() {
    static std::string dir;
    if (dir.empty()) {
        xercesc::XMLPlatformUtils::Initialize();
        dir = orutest::runDir("kellgcfuzz");
    }
    return dir;
}

void gcFuzzWrite(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // style is loaded.
    std::ofstream(gcFuzzDir() + "/" + name, std::ios::binary | std::ios::trunc) << text;
}

// A field of the fuzz rows (every style field whose data field stays
// unbound looks up the empty name).
class GcFuzzField : public TOruObject<IOruField, ORU_IID_FIELD>, public COruAllocated {
  public:
    explicit GcFuzzField(const char* name) : m_name(name) {}
    uint32_t getSize() const override { return 300; }
    const COruUString& getName() const override { return m_name; }
    uint8_t getPrecision() const override { return 0; }
    Type getType() const override { return Type(12); }
    const COruUString& getAlias() const override { return m_name; }

  private:
    COruUString m_name;
};

class GcFuzzFields : public TOruObject<IOruFieldCollection, ORU_IID_FIELDCOLLECTION>,
                     public COruAllocated {
  public:
    GcFuzzFields() : m_field(new GcFuzzField("")) {}
    IOruField* getField(int i) const override {
        return i == 0 ? oruWithRef(m_field.get()) : nullptr;
    }
    int getFieldCount() const override { return 1; }
    // Only the empty name is found, at index 0; -1 stands for any other name.
    int find(const COruUString& name) const override { return name.length() == 0 ? 0 : -1; }

  private:
    TOruRef<GcFuzzField> m_field;
};

IOruRow* gcFuzzRow(const std::string& value) {
    TOruRef<GcFuzzFields> fields(new GcFuzzFields);
    TOruRef<COruVariantCollection> values(new COruVariantCollection(1));
    TOruRef<COruVariant> v(new COruVariant(value.c_str()));
    values->set(0, v.get());
    return new COruRowImpl(*fields.get(), *values.get());
}

} // namespace

int gcStyleFuzzOne(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string ints;
    // The marker is six characters long. For "AB\n----\nCD" it is found at 2, so the second file
    // gets the text from 8, "CD", and the first keeps "AB". The tail is copied before the text is
    // cut, or it would be lost.
    size_t cut = text.find("\n----\n");
    if (cut != std::string::npos) {
        ints = text.substr(cut + 6);
        text.resize(cut);
    }
    gcFuzzWrite("t.stl", text);
    // Written even when empty, so the intersection style of an earlier input cannot stay behind.
    gcFuzzWrite("i.stl", ints);

    COruString dir(gcFuzzDir().c_str());
    GCStyle style(dir);
    if (!style.load(COruUString("t")))
        return 0;
    // 400 characters exceed the 300 the field declares, so filling a record has to cope with a
    // value longer than its field.
    TOruRef<IOruRow> row(gcFuzzRow(std::string(400, 'v')));
    int length = style.getCandidateLength();
    // The buffer is exactly as long as the style says, so a memory checker can notice a write past
    // that length.
    std::vector<char> record(static_cast<size_t>(length));
    style.fillCandidate(record.data(), row.get());
    COruUString info;
    style.getInfo(info, nullptr, 50, 10.0, 2.5, 9);
    COruString fields, address;
    style.getFields(fields);
    GCAddressValues values;
    // One value for each input tag, as the number of tags depends on the loaded text.
    values.inputs.assign(static_cast<size_t>(style.getInputTagCount()), COruString("v"));
    values.street1 = "a";
    values.street2 = "b";
    style.formAddressString(values, address);
    for (int i = 0; i < style.getOutputElementCount(); ++i)
        style.findFieldByName(style.getOutputElementName(i));
    int weight = 1234;
    style.normalizeWeight(weight);
    // A style without an intersection part gives null here. Otherwise the same row stands for both
    // streets.
    if (GCStyleInts* is = style.getStyleInts()) {
        std::vector<char> both(static_cast<size_t>(is->getCandidateLength()));
        is->fillCandidate(both.data(), row.get(), row.get());
        is->getFields(fields);
        is->formAddressString(values, address);
        is->normalizeWeight(weight);
    }
    return 0;
}
