#pragma once

#include "IkFileSpec.h"
#include "IkImageStage.h"

namespace imagekit {

// A MrSID file. This kit decodes no MrSID: `initialize` answers
// IK_STATUS_FORMAT_NOT_SUPPORTED and nothing can be read.
class IkMrSIDImageReader : public IkImageStage {
  public:
    // The arguments (memory and stream usage) are the kit's and are not read.
    IkMrSIDImageReader(const IkFileSpec& spec, bool useWorldFile, int memoryUsage, int streamUsage)
        : m_spec(spec) {}

    int initialize() override { return IK_STATUS_FORMAT_NOT_SUPPORTED; }
    int read(const IkScene&, void**) override { return IK_STATUS_FORMAT_NOT_SUPPORTED; }

  private:
    IkFileSpec m_spec;
};

} // namespace imagekit
