// The per-feature records of one drawing.

#include "CallBackDataList.h"

CallBackDataList::~CallBackDataList() {
    clear();
}

void CallBackDataList::add(CallBackData* record) {
    if (!record)
        return;
    record->next = nullptr;
    if (m_tail)
        m_tail->next = record;
    else
        m_head = record;
    m_tail = record;
}

void CallBackDataList::clear() {
    CallBackData* p = m_head;
    // Unlinked first: a symbol released below may not reach this list again.
    m_head = m_tail = nullptr;
    while (p) {
        CallBackData* next = p->next;
        delete p;
        p = next;
    }
}
