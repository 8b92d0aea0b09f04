#include "ValueMapClassifier.h"

#include "COruObjectDictionary.h"
#include "COruObjectList.h"
#include "COruUStringArray.h"
#include "COruVariant.h"
#include "CVxlAttrImpl.h"
#include "IOruFeature.h"
#include "IOruMapperSymbol.h"
#include "IVxlExact.h"
#include "IVxlOther.h"
#include "IVxlRange.h"
#include "IVxlSymbol.h"
#include "SymbolParser.h"
#include "ValueMapObjects.h"
#include "VxlIds.h"
#include "kellutil.h"

namespace {

void vmcMergeColumns(COruUStringArray* into, COruUStringArray& from) {
    if (!into)
        return;
    for (int i = 0; i < from.getCount(); ++i) {
        bool seen = false;
        for (int j = 0; j < into->getCount() && !seen; ++j)
            seen = (*into)[j].isEqualTo(from[i]);
        if (!seen)
            into->add(from[i]);
    }
}

COruUString vmcText(CVxlAttrImpl* a) {
    return a && a->isSet() ? a->getString() : COruUString();
}

} // namespace

ValueMapClassifier::ValueMapClassifier() : entries(new ValueMapObjectCollection()) {}

ValueMapClassifier::~ValueMapClassifier() {
    oruRelease(entries);
    oruRelease(other);
    oruRelease(dictionary);
}

ValueMapClassifier::ValueMapClassifier(const ValueMapClassifier& o)
    : lookupField(o.lookupField), entries(oruWithRef(o.entries)), other(oruWithRef(o.other)),
      useDictionary(o.useDictionary), dictionary(oruWithRef(o.dictionary)) {}

bool ValueMapClassifier::parse(Display& display, SymbolParser& parser, IOruSymbolRenderer* renderer,
                               int type, COruObjectList* exacts, COruObjectList* ranges,
                               IVxlOther* otherElement, UChar separator, const ValueMapKeys& keys) {
    for (COruPosition* pos = exacts ? exacts->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(exacts->getNext(pos));
        TOruRef<IVxlExact> e = oruQuery<IVxlExact>(object.get(), VXL_IID_EXACT);
        if (!e)
            continue;
        COruUString value = vmcText(e->getValue());
        int method = 0;
        if (e->getMethod()->isSet() &&
            e->getMethod()->getString().isEqualTo(COruUString(u"iscontained"))) {
            method = 1;
            useDictionary = 0;
        }
        TOruRef<IVxlSymbol> symbolElement(e->getSymbol());
        if (!symbolElement)
            continue;
        TOruRef<IOruMapperSymbol> symbol(
            parser.parse(display, symbolElement.get(), renderer, type));
        if (!symbol) {
            printMsg(1, "kellms", keys.exactError);
            break;
        }
        vmcMergeColumns(keys.columns, parser.getColumns());
        COruUString label = keys.readExactLabel ? vmcText(e->getLabel()) : COruUString();
        TOruRef<ExactValueMapObject> entry(new ExactValueMapObject(
            value, separator, label.isEmpty() ? value : label, symbol.get(), method));
        entries->add(entry.get());
    }
    for (COruPosition* pos = ranges ? ranges->getHeadPosition() : nullptr; pos;) {
        TOruRef<IOruObject> object(ranges->getNext(pos));
        TOruRef<IVxlRange> r = oruQuery<IVxlRange>(object.get(), VXL_IID_RANGE);
        if (!r)
            continue;
        useDictionary = 0;
        COruUString lower = vmcText(r->getLower()), upper = vmcText(r->getUpper());
        COruUString label = vmcText(r->getLabel());
        int equality = 2;
        if (r->getEquality()->isSet()) {
            static const char16_t* const words[] = {u"all", u"upper", u"lower", u"none"};
            for (int i = 0; i < 4; ++i)
                if (r->getEquality()->getString().isEqualTo(COruUString(words[i])))
                    equality = i;
        }
        TOruRef<IVxlSymbol> symbolElement(r->getSymbol());
        if (!symbolElement)
            continue;
        TOruRef<IOruMapperSymbol> symbol(
            parser.parse(display, symbolElement.get(), renderer, type));
        if (!symbol) {
            printMsg(1, "kellms", keys.rangeError);
            break;
        }
        vmcMergeColumns(keys.columns, parser.getColumns());
        if (label.isEmpty()) {
            label = lower;
            label.append(u" - ");
            label.append(upper);
        }
        TOruRef<RangeValueMapObject> entry(
            new RangeValueMapObject(lower, upper, label, symbol.get(), equality));
        entries->add(entry.get());
    }
    if (otherElement) {
        TOruRef<IVxlSymbol> symbolElement(otherElement->getSymbol());
        if (symbolElement) {
            TOruRef<IOruMapperSymbol> symbol(
                parser.parse(display, symbolElement.get(), renderer, type));
            if (!symbol) {
                printMsg(1, "kellms", keys.otherError);
                return false;
            }
            vmcMergeColumns(keys.columns, parser.getColumns());
            oruRelease(other);
            other = new OtherValueMapObject(vmcText(otherElement->getLabel()), symbol.get());
        }
    }
    if (useDictionary) {
        oruRelease(dictionary);
        dictionary = new COruObjectDictionary(2048);
        for (int i = 0; i < entries->getCount(); ++i) {
            TOruRef<IOruValueMapObject> entry(entries->get(i));
            TOruRef<ExactValueMapObject> exact =
                oruQuery<ExactValueMapObject>(entry.get(), ORU_IID_EXACTVALUEMAPOBJECT);
            if (!exact)
                continue;
            const COruUStringArray& values = exact->getValues();
            if (values.getCount() == 0)
                dictionary->insert(COruUString(), entry.get());
            for (int k = 0; k < values.getCount(); ++k)
                dictionary->insert(values[k], entry.get());
        }
    }
    return true;
}

IOruMapperSymbol* ValueMapClassifier::choose(IOruFeature* feature, bool& missing) {
    missing = false;
    const int index = feature ? feature->find(lookupField) : -1;
    if (index < 0) {
        missing = true;
        return nullptr;
    }
    TOruRef<COruVariant> value(feature->getValue(index));
    if (!value)
        value.reset(new COruVariant(COruUString()));
    const long t = value->type();
    if (useDictionary && dictionary && (t == 1 || t == 2 || t == 3 || t == 4 || t == 11)) {
        COruUString key = value->toString();
        key.trim();
        TOruRef<IOruObject> found(dictionary->search(key));
        TOruRef<IOruValueMapObject> entry =
            oruQuery<IOruValueMapObject>(found.get(), ORU_IID_VALUEMAPOBJECT);
        if (entry)
            return entry->getSymbol();
    } else {
        for (int i = 0; i < entries->getCount(); ++i) {
            TOruRef<IOruValueMapObject> entry(entries->get(i));
            if (entry && entry->isInValue(*value.get()))
                return entry->getSymbol();
        }
    }
    return other ? other->getSymbol() : nullptr;
}
