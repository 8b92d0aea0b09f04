/*
 * Turns error reports into data a test can inspect: a report becomes a Message appended to a
 * vector in call order. The keyed calls for errors and warnings meet in one printMsg overload with
 * their level filled in, while ready texts have an overload of their own. ScopedFakeHandler ties
 * the swap of the global pointer to a scope.
 */
#pragma once

// A recording error handler for tests: install() puts it into
// g_pOruErrorHandler, uninstall() takes it out again.

#include <string>
#include <vector>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

class FakeErrorHandler : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    struct Message {
        int level = 0;
        std::string key;  // empty for a ready text
        std::string text; // the ready text
        bool hasFirst = false;
        int64_t first = 0; // the first argument as a number
        std::string firstText;
    };

    void printMsg(int level, const COruUString& text) override {
        Message m;
        m.level = level;
        std::string s;
        text.toUTF8String(s);
        m.text = s;
        messages.push_back(m);
    }
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override {
        Message m;
        m.level = level;
        // A std::string must not be built from a null pointer, so a null key is recorded as empty.
        m.key = key ? key : "";
        if (first) {
            m.hasFirst = true;
            UErrorCode st = U_ZERO_ERROR;
            // A string argument goes to firstText and anything else is read as a 64-bit number, so
            // a fractional value loses its fraction. The bundle and the other two arguments are
            // not recorded.
            if (first->getType() == Formattable::kString) {
                icu::UnicodeString u;
                first->getString(u).toUTF8String(m.firstText);
            } else {
                m.first = first->getInt64(st);
            }
        }
        messages.push_back(m);
    }
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override {
        printMsg(ORU_LEVEL_ERROR, bundle, key, first, second, third);
    }
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override {
        printMsg(ORU_LEVEL_WARNING, bundle, key, first, second, third);
    }
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
               Formattable* second, Formattable* third) override {
        // Hands back the key itself as the text and records nothing.
        text = key;
        return 1;
    }

    // Pair it with one uninstall(): a second install() in between would save this handler as its
    // own predecessor. Nested handlers must be taken out in reverse order.
    void install() {
        previous = g_pOruErrorHandler;
        g_pOruErrorHandler = this;
    }
    void uninstall() { g_pOruErrorHandler = previous; }

    std::vector<Message> messages;
    IOruErrorHandler* previous = nullptr;
};

// Installs a FakeErrorHandler for the life of a scope.
class ScopedFakeHandler {
  public:
    ScopedFakeHandler() { handler.install(); }
    // Also runs when a failed ASSERT leaves the test early. The global is restored before the
    // handler member is destroyed.
    ~ScopedFakeHandler() { handler.uninstall(); }
    FakeErrorHandler handler;
};
