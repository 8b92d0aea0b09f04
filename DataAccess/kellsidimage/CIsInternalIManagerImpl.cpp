/*
 * Opens the image files of a directory, or a single one, and keeps an image object for each that
 * the kit can read. connect picks the paths and openImage turns a path into an entry of m_images,
 * which the lookups then search. The list holds one reference to each image until disconnect, and
 * getImage and findImage add another for the caller. An image handed out therefore outlives both
 * disconnect and the manager.
 */
#include "CIsInternalIManagerImpl.h"

#include <unicode/fmtable.h>

#include "CIImageImpl.h"
#include "OruDirBrowser.h"
#include "OruObjectImpl.h"
#include "OruRasterPaths.h"
#include "imagekit.h"
#include "kellutil.h"
#include "sidimagekit.h"

CIsInternalIManagerImpl::CIsInternalIManagerImpl() {
    imagekit::initializeStatusStrings();
}

CIsInternalIManagerImpl::~CIsInternalIManagerImpl() {
    // The images go before the kit's status strings are terminated.
    disconnect();
    imagekit::terminateStatusStrings();
}

int CIsInternalIManagerImpl::connect(const COruUString& directory, const COruUString& file) {
    m_connect = directory;
    m_options = file;
    if (file.isEmpty()) {
        COruUString dir(directory);
        OruDirBrowser browser(dir);
        for (int found = browser.findFirst(); found; found = browser.findNext()) {
            COruUString name = browser.getName();
            // Skipping by extension first keeps other files from being opened at all.
            if (sidImageKindOf(name) == SIDIMAGE_UNKNOWN)
                continue;
            COruUString path(directory);
            path.addFile(name);
            openImage(path);
        }
    } else if (sidImageKindOf(file) != SIDIMAGE_UNKNOWN) {
        COruUString path;
        if (oruRasterFileInDirectory(directory, file, path)) {
            openImage(path);
        } else {
            Formattable arg(icu::UnicodeString(file.getBuffer(), file.length()));
            printMsg(ORU_LEVEL_ERROR, "kellsidimage", "kellsid_E_NAMEOUTSIDEDIRECTORY", &arg);
        }
    }
    // Counts the whole list, so images from an earlier connect also make this 1.
    return m_images.getCount() > 0 ? 1 : 0;
}

void CIsInternalIManagerImpl::openImage(const COruUString& path) {
    // The reader lives only for this call: the image copies what it needs, and its streams open
    // the file again.
    std::unique_ptr<imagekit::IkImageStage> reader = sidOpenReader(path, true);
    if (!reader)
        return;
    TOruRef<CIImageImpl> image(new CIImageImpl(*reader, path));
    if (image && m_images.add(image.get()))
        image.take(); // the list holds it now
}

int CIsInternalIManagerImpl::disconnect() {
    for (int i = 0; i < m_images.getCount(); ++i)
        m_images[i]->release();
    m_images.clear();
    return 1;
}

// The name belongs to the image or the manager; the caller gets no reference and must not release
// it.
COruUString* CIsInternalIManagerImpl::getImageName(long index) {
    if (index < 0 || index >= m_images.getCount())
        return &m_empty;
    return m_images[int(index)]->getName();
}

IInternalImage* CIsInternalIManagerImpl::getImage(long index) {
    if (index < 0 || index >= m_images.getCount())
        return nullptr;
    CIImageImpl* image = m_images[int(index)];
    image->addRef();
    return image;
}

IInternalImage* CIsInternalIManagerImpl::findImage(const COruUString& name) {
    for (int i = 0; i < m_images.getCount(); ++i) {
        CIImageImpl* image = m_images[i];
        if (image->getName()->isEqualTo(name)) {
            image->addRef();
            return image;
        }
    }
    return nullptr;
}

// Exceptions are turned into null here so that none leaves through the C entry point.
extern "C" IInternalImageManager* getManager() {
    try {
        return new CIsInternalIManagerImpl();
    } catch (...) {
        return nullptr;
    }
}
