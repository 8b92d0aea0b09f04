#pragma once

#include "IOruPointApplicator.h"
#include "OruObjectImpl.h"

class IOruCoordSys;

// Applies a source and a target coordinate system to points: every point is
// projected from the source into the target (the source's `project`).
// Holds one reference on each system.
class COruPointCoordSysApplicator : public TOruObject<IOruPointApplicator, ORU_IID_POINTAPPLICATOR>,
                                    public COruAllocated {
  public:
    COruPointCoordSysApplicator(IOruCoordSys& source, IOruCoordSys& target);
    ~COruPointCoordSysApplicator() override;
    COruPointCoordSysApplicator(const COruPointCoordSysApplicator&) = delete;
    COruPointCoordSysApplicator& operator=(const COruPointCoordSysApplicator&) = delete;

    int apply(COruPt& point) override;
    int apply(COruPt* points, int count) override;
    IOruCoordSys* getTargetCoordSys() override;
    IOruCoordSys* getSourceCoordSys() override;

  private:
    IOruCoordSys* m_pSource;
    IOruCoordSys* m_pTarget;
};
