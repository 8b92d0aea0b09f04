/*
 * Copies what the host's proxy offers for one request into plain members, so that later code need
 * not ask the proxy again. read has to run before setParserLocale, which depends on the locale
 * stored there; logRequest is static and uses none of the members.
 */
#include "CVxlRequestFrame.h"

#include <unicode/fmtable.h>

#include "IOruCoreProxy.h"
#include "IOruServerOutputStream.h"
#include "IOruServerRequestStream.h"
#include "IVxlDocument.h"
#include "IVxlParser.h"
#include "VxlEscape.h"
#include "kellutil.h"

namespace {

// True unless the setting `key` is there and "false".
bool frameAllows(IOruCoreProxy* proxy, const char* key) {
    // A missing setting counts as permission, and so does any text that isEqualTo does not match
    // with "false".
    COruUString value;
    return !(proxy->getSetting(key, value) && value.isEqualTo(COruUString(u"false")));
}

} // namespace

bool CVxlRequestFrame::read(IOruCoreProxy* proxy) {
    if (!proxy)
        return false;
    in.reset(proxy->getInputStream());
    out.reset(proxy->getOutputStream());
    // The texts are emptied before each call, so a frame that is used again cannot show values of
    // the previous request. The has flags record the host's answer separately from the text.
    capabilities.remove();
    proxy->getCapabilities(capabilities);
    serviceName.remove();
    hasServiceName = proxy->getServiceName(serviceName) != 0;
    language.remove();
    country.remove();
    variant.remove();
    hasLocale = proxy->getLocale(language, country, variant) != 0;
    forbiddenImageTypes.remove();
    hasForbiddenImageTypes = proxy->getSetting("ForbiddenImageTypes", forbiddenImageTypes) != 0;
    allowResponsePath = frameAllows(proxy, "AllowResponsePath");
    allowRequestOutput = frameAllows(proxy, "AllowRequestOutput");
    return true;
}

void CVxlRequestFrame::setParserLocale(IVxlParser* parser) {
    if (!parser)
        return;
    if (hasLocale)
        parser->setLocale(language, country, variant);
    else
        parser->setLocale();
}

void CVxlRequestFrame::logRequest(IVxlDocument* document, int level, const char* bundle,
                                  const char* key) {
    // The request's text is made only for a log that writes it.
    if (!document || !isMsgLogged(level))
        return;
    COruUString text;
    document->toString(text, nullptr);
    // Passwords are hidden before the text is copied into the logged document, so the unmasked
    // form never reaches printMsg.
    vxlHidePasswords(text);
    COruUString logged(u"<?xml version=\"1.1\" encoding=\"UTF-8\"?>\r\n<VELXML "
                       u"version=\"1.1\">\r\n<REQUEST>\r\n");
    logged.append(text);
    logged.append(u"</REQUEST>\r\n</VELXML>\r\n");
    Formattable arg(logged);
    printMsg(level, bundle, key, &arg);
}
