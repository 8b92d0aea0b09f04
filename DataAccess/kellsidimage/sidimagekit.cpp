/*
 * Chooses the kit's reader for a file by its extension and initialises it. sidImageKindOf gives
 * the kind, and sidOpenReader builds the matching reader and hands it over only if initialize
 * succeeds. The contents of a file play no part in the choice.
 */
#include "sidimagekit.h"

#include <new>

#include <unicode/fmtable.h>
#include <unicode/uchar.h>

#include "COruUString.h"
#include "IkFileSpec.h"
#include "IkJ2KImageReader.h"
#include "IkMrSIDImageReader.h"
#include "kellfilertns.h"
#include "kellutil.h"

SidImageKind sidImageKindOf(const COruUString& path) {
    COruUString extension;
    veloru_getFilenameExtension(path, extension);
    // Case folding makes SID, Sid and sid equal.
    if (extension.caseCompare(icu::UnicodeString(u"sid"), U_FOLD_CASE_DEFAULT) == 0)
        return SIDIMAGE_MRSID;
    if (extension.caseCompare(icu::UnicodeString(u"jp2"), U_FOLD_CASE_DEFAULT) == 0)
        return SIDIMAGE_JPEG2000;
    return SIDIMAGE_UNKNOWN;
}

std::unique_ptr<imagekit::IkImageStage> sidOpenReader(const COruUString& path, bool report) {
    using namespace imagekit;
    IkFileSpec spec;
    spec.setUTF8(path.toUTF8().c_str());
    std::unique_ptr<IkImageStage> reader;
    switch (sidImageKindOf(path)) {
    case SIDIMAGE_MRSID:
        // The nothrow form gives null when memory runs out, which the check after the switch
        // catches.
        reader.reset(new (std::nothrow) IkMrSIDImageReader(spec, false, 1, 3));
        break;
    case SIDIMAGE_JPEG2000:
        reader.reset(new (std::nothrow) IkJ2KImageReader(spec, true, -1.0));
        break;
    default:
        return nullptr;
    }
    if (!reader)
        return nullptr;
    const int status = reader->initialize();
    if (status == IK_STATUS_SUCCESS)
        return reader;
    // Other failures just give null. Callers that reopen a file pass false for report, so the
    // message is not repeated for every block.
    if (status == IK_STATUS_FORMAT_NOT_SUPPORTED && report) {
        Formattable arg(icu::UnicodeString(path.getBuffer(), path.length()));
        printMsg(ORU_LEVEL_ERROR, "kellsidimage", "kellsid_E_FORMATNOTSUPPORTED", &arg);
    }
    return nullptr;
}
