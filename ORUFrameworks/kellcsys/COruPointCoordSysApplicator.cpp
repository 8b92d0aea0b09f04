/*
 * Projects points from one coordinate system into another, keeping both alive from construction to
 * destruction.
 */
#include "COruPointCoordSysApplicator.h"

#include "IOruCoordSys.h"

COruPointCoordSysApplicator::COruPointCoordSysApplicator(IOruCoordSys& source, IOruCoordSys& target)
    : m_pSource(&source), m_pTarget(&target) {
    // If both arguments are the same object, it gets two references here and loses two in the
    // destructor.
    m_pSource->addRef();
    m_pTarget->addRef();
}

COruPointCoordSysApplicator::~COruPointCoordSysApplicator() {
    m_pSource->release();
    m_pTarget->release();
}

int COruPointCoordSysApplicator::apply(COruPt& point) {
    return m_pSource->project(point, m_pTarget);
}

int COruPointCoordSysApplicator::apply(COruPt* points, int count) {
    return m_pSource->project(points, count, m_pTarget);
}

IOruCoordSys* COruPointCoordSysApplicator::getTargetCoordSys() {
    // This reference belongs to the caller, who must release it; commonStart hands it to a
    // TOruRef.
    m_pTarget->addRef();
    return m_pTarget;
}

IOruCoordSys* COruPointCoordSysApplicator::getSourceCoordSys() {
    m_pSource->addRef();
    return m_pSource;
}
