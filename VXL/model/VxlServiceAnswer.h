#pragma once

// The frame of every service component's answer and its ERROR forms,
// written in one place with the request protocol's one escaping
// (vxlXmlText). Texts are UTF-8.

#include <string>

class COruUString;

// The declaration an answer starts with.
extern const char kVxlDeclaration[];
// The image service's own declaration (two blanks before "encoding").
extern const char kVxlImageServiceDeclaration[];

// `declaration` (may be empty), VELXML and RESPONSE around `body`, which is
// written as it is.
std::string vxlAnswer(const std::string& body, const char* declaration = kVxlDeclaration);

// The ERROR element naming the machine, the process and the thread, with
// `message` as its content.
std::string vxlErrorElement(const COruUString& message);
// The ERROR element with `message` alone.
std::string vxlPlainErrorElement(const COruUString& message);
// An administration command's refusal: an ERROR element of code 1 with the
// machine, process, thread and `message` as attributes, the whole answer.
std::string vxlAdminError(const COruUString& message);

// The whole error answer: vxlAnswer of the ERROR element, inside an element
// `wrapper` when one is named.
std::string vxlErrorAnswer(const COruUString& message, const char* declaration = kVxlDeclaration,
                           const char* wrapper = nullptr);
