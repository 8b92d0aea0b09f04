/*
 * Turns a bundle name, a key and up to three arguments into message text and prints it as a line
 * on standard output. addBundle() opens ICU resource bundles and hands them to the BundleList,
 * which getMessage() searches by name. The printing methods and getMsg() all build keyed text
 * through getMessage(), so the fallback for an unknown bundle or key is the same for each of them.
 */
#include "ErrorHandlerImpl.h"

#include <cstdio>
#include <new>

#include <unicode/msgfmt.h>
#include <unicode/resbund.h>

#include "COruString.h"
#include "kelllog.h"

// ---- BundleList ------------------------------------------------------------

BundleList::~BundleList() {
    for (int32_t i = 0; i < m_nCount; ++i)
        delete m_pBundles[i];
    delete[] m_pBundles;
}

// The list takes ownership only when this returns true. On false, which also covers a failed
// allocation, the bundle still belongs to the caller.
bool BundleList::add(icu::ResourceBundle* bundle, const COruUString& name) {
    if (!bundle || find(name))
        return false;
    if (m_nCount == m_nCapacity) {
        int32_t grown = m_nCapacity + 16;
        auto** bundles = new (std::nothrow) icu::ResourceBundle*[static_cast<std::size_t>(grown)];
        if (!bundles)
            return false;
        for (int32_t i = 0; i < m_nCount; ++i)
            bundles[i] = m_pBundles[i];
        delete[] m_pBundles;
        m_pBundles = bundles;
        m_nCapacity = grown;
    }
    // Name and bundle must go in at the same index, because find() uses the position of the name
    // to pick the bundle.
    m_names.add(name);
    m_pBundles[m_nCount++] = bundle;
    return true;
}

icu::ResourceBundle* BundleList::find(const COruUString& name) const {
    for (int32_t i = 0; i < m_nCount; ++i)
        if (m_names[i] == name)
            return m_pBundles[i];
    return nullptr;
}

// ---- ErrorHandlerImpl ------------------------------------------------------

ErrorHandlerImpl::ErrorHandlerImpl(const COruUString& programDirectory)
    : m_programDirectory(programDirectory) {}

bool ErrorHandlerImpl::addBundle(const COruUString& name, const COruUString& path) {
    if (name.isEmpty())
        return false;
    COruUString location;
    if (path.startsWith(icu::UnicodeString(u"/"))) {
        location = path;
    } else {
        location = m_programDirectory;
        if (!path.isEmpty())
            location.addFile(path);
    }
    location.addFile(name);
    // A trailing "/" makes ICU read the bundle's files from that directory.
    location.append(u'/');
    UErrorCode status = U_ZERO_ERROR;
    std::string where = location.toUTF8();
    auto* bundle = new icu::ResourceBundle(where.c_str(), icu::Locale(), status);
    // add() runs only if the bundle opened. In either failure the list does not hold the bundle,
    // so it is deleted here.
    if (U_FAILURE(status) || !m_bundles.add(bundle, name)) {
        delete bundle;
        return false;
    }
    return true;
}

void ErrorHandlerImpl::getMessage(COruUString& out, const char* bundle, const char* key,
                                  Formattable* first, Formattable* second, Formattable* third) {
    const char* k = key ? key : "";
    // The last non-null argument sets the count. With only `third` given the count is 3, and the
    // first two slots keep the default Formattable, the number 0.
    int count = third ? 3 : (second ? 2 : (first ? 1 : 0));
    Formattable args[3];
    if (first)
        args[0] = *first;
    if (second)
        args[1] = *second;
    if (third)
        args[2] = *third;
    icu::UnicodeString pattern;
    bool found = false;
    if (icu::ResourceBundle* b = m_bundles.find(COruUString(bundle ? bundle : ""))) {
        UErrorCode status = U_ZERO_ERROR;
        pattern = b->getStringEx(k, status);
        // ICU's fallback warnings count as success, so text inherited from a parent locale is
        // accepted.
        found = status != U_MISSING_RESOURCE_ERROR && U_SUCCESS(status);
    }
    if (!found) {
        // The key, then its arguments (no blank after the key).
        COruUString keyText;
        keyText.setUTF8String(k);
        out.append(keyText);
        // Indexed by count. Key "msgX" with the single argument "7" comes out as "msgX7".
        static const char16_t* const fallback[] = {u"", u"{0}", u"{0} {1}", u"{0} {1} {2}"};
        pattern = icu::UnicodeString(fallback[count]);
    }
    // Without arguments the pattern skips MessageFormat, so apostrophes and braces in it are
    // printed as they stand.
    if (count == 0) {
        out.append(pattern);
        return;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(pattern, icu::Locale(), status);
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    // If the pattern does not parse, text stays empty and nothing more is appended.
    if (U_SUCCESS(status))
        format.format(args, count, text, position, status);
    out.append(text);
}

void ErrorHandlerImpl::writeLine(const COruUString& text) {
    COruString line(text);
    std::puts(static_cast<const char*>(line));
    // puts() ends the line; the flush makes it appear at once even when output goes to a pipe or
    // file.
    std::fflush(stdout);
}

void ErrorHandlerImpl::printMsg(int level, const COruUString& text) {
    COruUString line, lineTemplate;
    // The template is passed empty and the finished message as the text, so only the level and the
    // text vary.
    veloru_logFormatLine(line, level, lineTemplate, text, nullptr, nullptr, nullptr);
    writeLine(line);
}

void ErrorHandlerImpl::printMsg(int level, const char* bundle, const char* key, Formattable* first,
                                Formattable* second, Formattable* third) {
    COruUString message;
    getMessage(message, bundle, key, first, second, third);
    printMsg(level, message);
}

void ErrorHandlerImpl::sendMsg(const char* bundle, const char* key, Formattable* first,
                               Formattable* second, Formattable* third) {
    COruUString message;
    getMessage(message, bundle, key, first, second, third);
    // Goes straight to the output, without the level formatting that printMsg() applies.
    writeLine(message);
}

void ErrorHandlerImpl::sendWarning(const char* bundle, const char* key, Formattable* first,
                                   Formattable* second, Formattable* third) {
    sendMsg(bundle, key, first, second, third);
}

int ErrorHandlerImpl::getMsg(COruUString& text, const char* bundle, const char* key,
                             Formattable* first, Formattable* second, Formattable* third) {
    getMessage(text, bundle, key, first, second, third);
    return 1;
}
