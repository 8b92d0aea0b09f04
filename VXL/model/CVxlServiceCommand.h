#pragma once

#include "COruUString.h"
#include "OruObjectImpl.h"

class IVxlConfig;
class IVxlDocument;
class IVxlImage;
class IVxlZip;

// An administration command as every service reads it: which command it is,
// the name of its service and, for ADDSERVICE and CHANGESERVICE, the
// configuration with its IMAGE and ZIP elements. The two commands have one
// form, each answered through its own interface; REMOVESERVICE has the name
// alone.
struct CVxlServiceCommand {
    CVxlServiceCommand();
    ~CVxlServiceCommand();
    CVxlServiceCommand(const CVxlServiceCommand&) = delete;
    CVxlServiceCommand& operator=(const CVxlServiceCommand&) = delete;

    // Reads the command `document` holds (no reference of it is kept). The
    // type is the document's; false when the document is not one of the
    // three commands or does not answer the command's interface, and then
    // nothing else is read.
    bool read(IVxlDocument* document);

    bool isRemove() const;
    bool isChange() const;

    // The document's type (VXL_IID_ADDSERVICE ...); 0 without a document.
    long type = 0;
    // The NAME attribute; empty when it is not set.
    COruUString name;
    // ADDSERVICE and CHANGESERVICE: the command as its configuration, and
    // its IMAGE and ZIP elements (each null when the command has none).
    TOruRef<IVxlConfig> config;
    TOruRef<IVxlImage> image;
    TOruRef<IVxlZip> zip;
};
