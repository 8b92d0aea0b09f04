#pragma once

#include <cstdint>

#include "COruUString.h"
#include "GenPtrArray.h"
#include "IInternalImageManager.h"
#include "OruObjectImpl.h"

class CIImageImpl;

// The images of one file or of a whole directory of MrSID ("sid") and
// JPEG 2000 ("jp2") files. Files the kit cannot read are left out: MrSID
// files with the error "kellsid_E_FORMATNOTSUPPORTED", others silently.
class CIsInternalIManagerImpl : public TOruRefCounted<IInternalImageManager>, public COruAllocated {
  public:
    CIsInternalIManagerImpl();
    ~CIsInternalIManagerImpl() override;
    CIsInternalIManagerImpl(const CIsInternalIManagerImpl&) = delete;
    CIsInternalIManagerImpl& operator=(const CIsInternalIManagerImpl&) = delete;

    // An empty file: every image of the directory; else the one file of the
    // directory (a name that would lead outside it is refused with
    // "kellsid_E_NAMEOUTSIDEDIRECTORY"). 1 when the manager holds at least
    // one image afterwards; images of earlier calls stay.
    int connect(const COruUString& directory, const COruUString& file) override;
    int disconnect() override;
    int getImageCount() override { return m_images.getCount(); }
    COruUString* getImageName(long index) override;
    IInternalImage* getImage(long index) override;
    // The first image of that name, letter case ignored.
    IInternalImage* findImage(const COruUString& name) override;
    COruUString* getConnectString() override { return &m_connect; }
    COruUString* getOptionsString() override { return &m_options; }

  private:
    void openImage(const COruUString& path);

    GenPtrArray<CIImageImpl*> m_images; // one reference each
    COruUString m_connect;
    COruUString m_options;
    COruUString m_empty;
};

// Entry point looked up by name by the loader: a new, empty manager with one
// reference for the caller (null when memory runs out).
extern "C" IInternalImageManager* getManager();
