#pragma once

#include <cstdint>

#include <unicode/fmtable.h>

#include "COruUString.h"
#include "COruUStringArray.h"
#include "IOruErrorHandler.h"
#include "OruObjectImpl.h"

U_NAMESPACE_BEGIN
class ResourceBundle;
U_NAMESPACE_END

// The message catalogues the index builder opened, by name; the list owns
// them (the program keeps its handler, and so its catalogues, to the end).
class BundleList {
  public:
    BundleList() = default;
    ~BundleList();
    BundleList(const BundleList&) = delete;
    BundleList& operator=(const BundleList&) = delete;

    // False for a null bundle or a name already in the list (names compare
    // exactly).
    bool add(icu::ResourceBundle* bundle, const COruUString& name);
    icu::ResourceBundle* find(const COruUString& name) const;
    int getCount() const { return m_nCount; }

  private:
    COruUStringArray m_names;
    icu::ResourceBundle** m_pBundles = nullptr;
    int32_t m_nCapacity = 0;
    int32_t m_nCount = 0;
};

// The index builder's error handler: every message of the program and of
// the libraries in it becomes one line on standard output, its text looked
// up in the configured catalogues (a message without a catalogue entry is
// printed as its key followed by its arguments).
class ErrorHandlerImpl : public TOruObject<IOruErrorHandler, ORU_IID_ERRORHANDLER> {
  public:
    explicit ErrorHandlerImpl(const COruUString& programDirectory);
    ~ErrorHandlerImpl() override = default;

    void printMsg(int level, const COruUString& text) override;
    void printMsg(int level, const char* bundle, const char* key, Formattable* first,
                  Formattable* second, Formattable* third) override;
    void sendMsg(const char* bundle, const char* key, Formattable* first, Formattable* second,
                 Formattable* third) override;
    void sendWarning(const char* bundle, const char* key, Formattable* first, Formattable* second,
                     Formattable* third) override;
    // Appends the message to `text`; 1.
    int getMsg(COruUString& text, const char* bundle, const char* key, Formattable* first,
               Formattable* second, Formattable* third) override;

    // Opens the bundle `name` in `path` (absolute, or relative to the
    // program directory; empty: the program directory). False when the name
    // is empty, the bundle cannot be opened or the name is taken.
    bool addBundle(const COruUString& name, const COruUString& path);
    // Appends the text of `key` in `bundle` formatted with the arguments.
    void getMessage(COruUString& out, const char* bundle, const char* key, Formattable* first,
                    Formattable* second, Formattable* third);
    const BundleList& getBundles() const { return m_bundles; }

  private:
    void writeLine(const COruUString& text);

    BundleList m_bundles;
    COruUString m_programDirectory;
};
