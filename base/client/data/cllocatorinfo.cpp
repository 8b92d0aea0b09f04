// Locator descriptions: the catalogue record of an address locator with its
// named properties, and its accessors (client memory only).
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zeldata_int.h"
#include "zeldataapi.h"
#include "zelutil.h"

namespace {

const char kLcTag[] = "LoC";
const char kLcFreed[] = "cOl";

int lcCheck(const ZE_LOCATORINFO_REC* l) {
    int rc = zdStarted();
    return rc != 0 ? rc : ZES_locator_info_ok(l);
}

// Two slot arrays holding copies of count names and values (a missing value
// is an empty text): 0 or the allocator's code, nothing left behind.
int lcCopyArrays(LONG count, WCHAR* const* names, WCHAR* const* values, WCHAR*** out_names,
                 WCHAR*** out_values) {
    WCHAR** n = nullptr;
    WCHAR** v = nullptr;
    if (ZES_allocate_wstring_array(&n, count, ZE_LOCATOR_PROPERTY_UNITS) != 0)
        return ZE_OUT_OF_CLMEM;
    if (ZES_allocate_wstring_array(&v, count, ZE_LOCATOR_VALUE_UNITS) != 0) {
        ZES_free(n);
        return ZE_OUT_OF_CLMEM;
    }
    for (LONG i = 0; i < count; ++i) {
        zdCopyField(n[i], names[i], ZE_LOCATOR_PROPERTY_UNITS);
        zdCopyField(v[i], values != nullptr ? values[i] : nullptr, ZE_LOCATOR_VALUE_UNITS);
    }
    *out_names = n;
    *out_values = v;
    return 0;
}

} // namespace

int ZES_locator_info_ok(const ZE_LOCATORINFO_REC* l) {
    return zdTagIs(l, kLcTag) ? 0 : ZE_LOCATOR_NOT_INIT;
}

int ZES_initialize_locatorinfo(ZE_LOCATORINFO_REC* l) {
    if (l == nullptr)
        return ZE_INVALID_POINTER;
    zdSetTag(l, kLcTag);
    l->num_properties = 0;
    l->properties = nullptr;
    l->values = nullptr;
    return 0;
}

int ZES_locator_checked(const ZE_LOCATORINFO_REC* l) {
    int rc = ZES_locator_info_ok(l);
    return rc != 0 ? rc : ZES_verify_locator(l);
}

int ZES_verify_locator(const ZE_LOCATORINFO_REC* l) {
    if (l == nullptr)
        return ZE_INVALID_POINTER;
    if (l->name[0] == 0)
        return ZE_LOCATOR_NAME;
    if (l->category[0] == 0)
        return ZE_LOCATOR_CATEGORY;
    if (static_cast<ULONG>(l->type) > 2)
        return ZE_LOCATOR_TYPE;
    for (LONG i = 0; i < l->num_properties; ++i)
        if (l->properties == nullptr || l->properties[i] == nullptr || l->properties[i][0] == 0 ||
            l->values == nullptr || l->values[i] == nullptr)
            return ZE_INVALID_PARAM_VALUE;
    return 0;
}

int ZE_locatorinfo_create_API(ZE_LOCATORINFO* out) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    if (out == nullptr)
        return ZE_INVALID_POINTER;
    ZE_LOCATORINFO_REC* l = static_cast<ZE_LOCATORINFO_REC*>(ZES_calloc(1, sizeof *l));
    if (l == nullptr)
        return ZE_OUT_OF_SVMEM;
    ZES_initialize_locatorinfo(l);
    *out = l;
    return 0;
}

void ZE_locatorinfo_free_API(ZE_LOCATORINFO l) {
    // A record that is not a live description (freed before) is left alone.
    if (ZES_locator_info_ok(l) != 0)
        return;
    zdSetTag(l, kLcFreed);
    ZES_locatorinfo_free_properties(l);
    ZES_free(l);
}

int ZE_locatorinfo_duplicate_API(ZE_LOCATORINFO src, ZE_LOCATORINFO tgt) {
    int rc = lcCheck(src);
    if (rc == 0)
        rc = ZES_locator_info_ok(tgt);
    if (rc != 0)
        return rc;
    if (src == tgt)
        return 0;
    ZES_locatorinfo_free_properties(tgt);
    std::memcpy(tgt, src, sizeof *tgt);
    tgt->locator_id = 0;
    tgt->num_properties = 0;
    tgt->properties = nullptr;
    tgt->values = nullptr;
    if (src->num_properties <= 0)
        return 0;
    rc = lcCopyArrays(src->num_properties, src->properties, src->values, &tgt->properties,
                      &tgt->values);
    if (rc == 0)
        tgt->num_properties = src->num_properties;
    return rc;
}

#define ZE_LC_GET(field, out)                                                                      \
    int rc = lcCheck(l);                                                                           \
    if (rc != 0)                                                                                   \
        return rc;                                                                                 \
    if (out == nullptr)                                                                            \
        return ZE_INVALID_POINTER;

int ZE_locatorinfo_get_id_API(ZE_LOCATORINFO l, LONG* id) {
    ZE_LC_GET(locator_id, id)
    *id = l->locator_id;
    return 0;
}
int ZE_locatorinfo_get_type_API(ZE_LOCATORINFO l, LONG* type) {
    ZE_LC_GET(type, type)
    *type = l->type;
    return 0;
}
int ZE_locatorinfo_get_nameW_API(ZE_LOCATORINFO l, WCHAR* name) {
    ZE_LC_GET(name, name)
    zdCopyField(name, l->name, ZE_LOCATOR_NAME_UNITS);
    return 0;
}
int ZE_locatorinfo_get_ownerW_API(ZE_LOCATORINFO l, WCHAR* owner) {
    ZE_LC_GET(owner, owner)
    zdCopyField(owner, l->owner, ZE_LOCATOR_NAME_UNITS);
    return 0;
}
int ZE_locatorinfo_get_categoryW_API(ZE_LOCATORINFO l, WCHAR* category) {
    ZE_LC_GET(category, category)
    zdCopyField(category, l->category, ZE_LOCATOR_NAME_UNITS);
    return 0;
}
int ZE_locatorinfo_get_descriptionW_API(ZE_LOCATORINFO l, WCHAR* description) {
    ZE_LC_GET(description, description)
    zdCopyField(description, l->description, ZE_LOCATOR_DESCRIPTION_UNITS);
    return 0;
}
#undef ZE_LC_GET

int ZE_locatorinfo_set_nameW_API(ZE_LOCATORINFO l, const WCHAR* name) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(name) >= ZE_LOCATOR_NAME_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    if (ZES_wstrchr(name, u'.') != nullptr)
        return ZE_LOCATOR_NAME;
    zdCopyField(l->name, name, ZE_LOCATOR_NAME_UNITS);
    return 0;
}

int ZE_locatorinfo_set_categoryW_API(ZE_LOCATORINFO l, const WCHAR* category) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (category == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(category) >= ZE_LOCATOR_NAME_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(l->category, category, ZE_LOCATOR_NAME_UNITS);
    return 0;
}

int ZE_locatorinfo_set_descriptionW_API(ZE_LOCATORINFO l, const WCHAR* description) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (description == nullptr)
        return ZE_INVALID_POINTER;
    if (zdLen(description) >= ZE_LOCATOR_DESCRIPTION_UNITS)
        return ZE_INVALID_PARAM_VALUE;
    zdCopyField(l->description, description, ZE_LOCATOR_DESCRIPTION_UNITS);
    return 0;
}

int ZE_locatorinfo_set_type_API(ZE_LOCATORINFO l, LONG type) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (static_cast<ULONG>(type) > 2)
        return ZE_INVALID_PARAM_VALUE;
    l->type = type;
    return 0;
}

int ZE_locatorinfo_get_property_valuesW_API(ZE_LOCATORINFO l, LONG* num, WCHAR*** names,
                                            WCHAR*** values) {
    if (num != nullptr)
        *num = 0;
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (num == nullptr || names == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    *num = l->num_properties;
    if (l->num_properties <= 0)
        return 0;
    *names = nullptr;
    *values = nullptr;
    return lcCopyArrays(l->num_properties, l->properties, l->values, names, values);
}

void ZE_locatorinfo_free_property_valuesW_API(LONG num, WCHAR** names, WCHAR** values) {
    if (num == 0 || names == nullptr || values == nullptr)
        return;
    ZES_free(names);
    ZES_free(values);
}

int ZE_locatorinfo_set_property_valuesW_API(ZE_LOCATORINFO l, LONG num, WCHAR** names,
                                            WCHAR** values) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (num < 0)
        return ZE_INVALID_PARAM_VALUE;
    ZES_locatorinfo_free_properties(l);
    if (num == 0)
        return 0;
    if (names == nullptr || values == nullptr)
        return ZE_INVALID_POINTER;
    for (LONG i = 0; i < num; ++i) {
        if (names[i] == nullptr)
            return ZE_INVALID_POINTER;
        size_t n = zdLen(names[i]);
        if (n == 0 || n > ZE_LOCATOR_PROPERTY_UNITS - 1)
            return ZE_INVALID_PARAM_VALUE;
        if (values[i] != nullptr && zdLen(values[i]) > ZE_LOCATOR_VALUE_UNITS - 1)
            return ZE_INVALID_PARAM_VALUE;
    }
    rc = lcCopyArrays(num, names, values, &l->properties, &l->values);
    if (rc == 0)
        l->num_properties = num;
    return rc;
}

void ZE_locator_free_info_list_API(LONG count, ZE_LOCATORINFO* list) {
    if (count <= 0 || list == nullptr)
        return;
    for (LONG i = 0; i < count; ++i)
        if (list[i] != nullptr && list[i]->num_properties > 0)
            ZES_locatorinfo_free_properties(list[i]);
    ZES_free(list);
}

// ---- Narrow forms (texts in the process's default code page) ----------------------

namespace {
int lcGetNarrow(ZE_LOCATORINFO l, CHAR* out, int capacity, int (*wide)(ZE_LOCATORINFO, WCHAR*)) {
    WCHAR w[ZE_LOCATOR_DESCRIPTION_UNITS];
    int rc = wide(l, out == nullptr ? nullptr : w);
    return rc != 0 ? rc : zdNarrow(w, out, capacity);
}
int lcSetNarrow(ZE_LOCATORINFO l, const CHAR* text, int most, int units,
                int (*wide)(ZE_LOCATORINFO, const WCHAR*)) {
    int rc = lcCheck(l);
    if (rc != 0)
        return rc;
    if (text == nullptr)
        return ZE_INVALID_POINTER;
    if (static_cast<int>(std::strlen(text)) > most)
        return ZE_INVALID_PARAM_VALUE;
    std::vector<WCHAR> w;
    rc = zdWiden(text, w, units);
    return rc != 0 ? rc : wide(l, w.data());
}
} // namespace

int ZE_locatorinfo_get_name_API(ZE_LOCATORINFO l, CHAR* name) {
    return lcGetNarrow(l, name, ZE_LOCATOR_NAME_UNITS, ZE_locatorinfo_get_nameW);
}
int ZE_locatorinfo_get_owner_API(ZE_LOCATORINFO l, CHAR* owner) {
    return lcGetNarrow(l, owner, ZE_LOCATOR_NAME_UNITS, ZE_locatorinfo_get_ownerW);
}
int ZE_locatorinfo_get_category_API(ZE_LOCATORINFO l, CHAR* category) {
    return lcGetNarrow(l, category, ZE_LOCATOR_NAME_UNITS, ZE_locatorinfo_get_categoryW);
}
int ZE_locatorinfo_get_description_API(ZE_LOCATORINFO l, CHAR* description) {
    return lcGetNarrow(l, description, ZE_LOCATOR_DESCRIPTION_UNITS,
                       ZE_locatorinfo_get_descriptionW);
}
int ZE_locatorinfo_set_name_API(ZE_LOCATORINFO l, const CHAR* name) {
    if (name != nullptr && std::strchr(name, '.') != nullptr &&
        static_cast<int>(std::strlen(name)) <= ZE_LOCATOR_NAME_UNITS - 1 && lcCheck(l) == 0)
        return ZE_LOCATOR_NAME;
    return lcSetNarrow(l, name, ZE_LOCATOR_NAME_UNITS - 1, ZE_LOCATOR_NAME_UNITS,
                       ZE_locatorinfo_set_nameW);
}
int ZE_locatorinfo_set_category_API(ZE_LOCATORINFO l, const CHAR* category) {
    return lcSetNarrow(l, category, ZE_LOCATOR_NAME_UNITS - 1, ZE_LOCATOR_NAME_UNITS,
                       ZE_locatorinfo_set_categoryW);
}
int ZE_locatorinfo_set_description_API(ZE_LOCATORINFO l, const CHAR* description) {
    return lcSetNarrow(l, description, ZE_LOCATOR_DESCRIPTION_UNITS - 1,
                       ZE_LOCATOR_DESCRIPTION_UNITS, ZE_locatorinfo_set_descriptionW);
}

int ZE_locatorinfo_set_property_values_API(ZE_LOCATORINFO l, LONG num, CHAR** names,
                                           CHAR** values) {
    int rc = zdStarted();
    if (rc != 0)
        return rc;
    if (num < 0)
        return ZE_INVALID_PARAM_VALUE;
    if (num > 0 && (names == nullptr || values == nullptr))
        return ZE_INVALID_POINTER;
    WCHAR** wn = nullptr;
    WCHAR** wv = nullptr;
    if (num > 0) {
        if (ZES_allocate_wstring_array(&wn, num, ZE_LOCATOR_PROPERTY_UNITS) != 0 ||
            ZES_allocate_wstring_array(&wv, num, ZE_LOCATOR_VALUE_UNITS) != 0) {
            ZES_free(wn);
            return ZE_OUT_OF_CLMEM;
        }
        for (LONG i = 0; i < num && rc == 0; ++i) {
            if (names[i] == nullptr || values[i] == nullptr)
                rc = ZE_INVALID_POINTER;
            else if (std::strlen(names[i]) > ZE_LOCATOR_PROPERTY_UNITS ||
                     std::strlen(values[i]) > ZE_LOCATOR_VALUE_UNITS)
                rc = ZE_INVALID_PARAM_VALUE;
            else if ((rc = ZES_toWChars(wn[i], names[i], nullptr, ZE_LOCATOR_PROPERTY_UNITS,
                                        nullptr)) == 0)
                rc = ZES_toWChars(wv[i], values[i], nullptr, ZE_LOCATOR_VALUE_UNITS, nullptr);
            if (rc == ZE_INTERNAL_NOMEM)
                rc = ZE_OUT_OF_CLMEM;
        }
    }
    if (rc == 0)
        rc = ZE_locatorinfo_set_property_valuesW(l, num, wn, wv);
    ZES_free(wn);
    ZES_free(wv);
    return rc;
}

int ZE_locatorinfo_get_property_values_API(ZE_LOCATORINFO l, LONG* num, CHAR*** names,
                                           CHAR*** values) {
    if (num == nullptr || names == nullptr || values == nullptr)
        return lcCheck(l) != 0 ? lcCheck(l) : ZE_INVALID_POINTER;
    WCHAR** wn = nullptr;
    WCHAR** wv = nullptr;
    int rc = ZE_locatorinfo_get_property_valuesW(l, num, &wn, &wv);
    if (rc != 0 || *num <= 0)
        return rc;
    char** n = nullptr;
    char** v = nullptr;
    // A narrow text may take more bytes than its units: four a unit.
    if (ZES_allocate_string_array(&n, *num, 4 * ZE_LOCATOR_PROPERTY_UNITS) != 0 ||
        ZES_allocate_string_array(&v, *num, 4 * ZE_LOCATOR_VALUE_UNITS) != 0)
        rc = ZE_OUT_OF_CLMEM;
    for (LONG i = 0; rc == 0 && i < *num; ++i) {
        rc = zdNarrow(wn[i], n[i], 4 * ZE_LOCATOR_PROPERTY_UNITS);
        if (rc == 0)
            rc = zdNarrow(wv[i], v[i], 4 * ZE_LOCATOR_VALUE_UNITS);
    }
    ZE_locatorinfo_free_property_valuesW(*num, wn, wv);
    if (rc != 0) {
        ZES_free(n);
        ZES_free(v);
        *num = 0;
        return rc;
    }
    *names = n;
    *values = v;
    return 0;
}

void ZE_locatorinfo_free_property_values_API(LONG num, CHAR** names, CHAR** values) {
    if (num == 0 || names == nullptr || values == nullptr)
        return;
    ZES_free(names);
    ZES_free(values);
}
