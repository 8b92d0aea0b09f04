/*
 * Gives tests an error handler that looks up a message pattern in an ICU resource bundle and fills
 * in its arguments. Only getMsg() does work; the printing and sending calls are accepted and
 * dropped.
 */
#pragma once

#include <unicode/msgfmt.h>
#include <unicode/ures.h>

#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"
#include "kellinit.h"
#include "kellutil.h"

// Formats catalogue messages from the compiled bundles, as a host does.
class VxlCatalogHandler : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    void printMsg(int, const COruUString&) override {}
    void printMsg(int, const char*, const char*, Formattable*, Formattable*,
                  Formattable*) override {}
    void sendMsg(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    void sendWarning(const char*, const char*, Formattable*, Formattable*, Formattable*) override {}
    // Returns 1 and sets text only when opening, lookup and formatting all succeed; otherwise it
    // returns 0 and leaves text as it was.
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* a,
               Formattable* b, Formattable* c) override {
        UErrorCode st = U_ZERO_ERROR;
        UResourceBundle* rb = oruOpenResourceBundle(bundle, st);
        if (U_FAILURE(st))
            return 0;
        int32_t len = 0;
        // The pattern points into the bundle's storage, so rb must stay open until the pattern has
        // been copied into the format.
        const UChar* pattern = ures_getStringByKey(rb, key, &len, &st);
        int ok = 0;
        if (U_SUCCESS(st)) {
            icu::MessageFormat fmt(icu::UnicodeString(pattern, len), st);
            Formattable args[3];
            int n = 0;
            // Null arguments are skipped and later ones move up: with a null and b set, b fills
            // placeholder {0} and n is 1.
            for (Formattable* f : {a, b, c})
                if (f)
                    args[n++] = *f;
            icu::UnicodeString out;
            icu::FieldPosition pos;
            fmt.format(args, n, out, pos, st);
            if (U_SUCCESS(st)) {
                text = out;
                ok = 1;
            }
        }
        ures_close(rb);
        return ok;
    }
};
