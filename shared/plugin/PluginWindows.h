// The windows a plug-in library made for the host: the object of each, freed
// once its window is gone, and the slot (a function code's name) each fills,
// so that the host finds an open page again instead of making a second one.
#pragma once

#include "AfxWin.h"

#include <map>
#include <set>

namespace vel::plugin {

template <class Dlg>
class WindowSet {
public:
    WindowSet() = default;
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;
    ~WindowSet()
    {
        // Objects whose windows still exist belong to a host going away
        // without closing them; only the dead ones are safe to free here.
        for (Dlg* p : m_owned)
            if (!p->IsWindow()) delete p;
    }

    Dlg* Get(const CString& slot) const
    {
        if (slot.IsEmpty()) return nullptr;
        auto it = m_slots.find(slot);
        return it == m_slots.end() ? nullptr : it->second;
    }
    // Null empties the slot.
    void Set(const CString& slot, Dlg* dlg)
    {
        if (slot.IsEmpty()) return;
        if (dlg) m_slots[slot] = dlg;
        else m_slots.erase(slot);
    }

    // Creates the window of `dlg` under `host` and takes the object over. The
    // slot (none when empty) is filled already while the window initialises,
    // which may look for itself there. False when the window does not stand:
    // the object is then freed and the slot keeps what it held. A window may
    // die inside its own creation (a page that refuses to open): its object
    // is freed here, after Create has returned, not in Gone.
    bool Create(Dlg* dlg, const CString& slot, CWnd* host)
    {
        if (!dlg) return false;
        Dlg* const before = Get(slot);
        m_owned.insert(dlg);
        Set(slot, dlg);
        Dlg* const outer = m_creating;
        m_creating = dlg;
        const BOOL made = dlg->Create(dlg->m_nIDTemplate, host);
        m_creating = outer;
        if (made && dlg->IsWindow()) return true;
        m_owned.erase(dlg);
        if (dlg->IsWindow()) dlg->DestroyWindow();
        Forget(dlg);
        if (!Get(slot) && before && m_owned.count(before)) Set(slot, before);
        delete dlg;
        return false;
    }

    // Empties the slot. Its object goes now when its window is already gone,
    // else in Gone once the window has finished dying (this is called from
    // inside the window's destruction).
    void Release(const CString& slot)
    {
        auto it = m_slots.find(slot);
        if (it == m_slots.end()) return;
        Dlg* dlg = it->second;
        m_slots.erase(it);
        if (dlg && !Creating(dlg) && !dlg->IsWindow() && m_owned.erase(dlg)) delete dlg;
    }

    // Called by a window after its destruction: frees its object, unless it
    // is one this set does not own or one still inside Create.
    void Gone(Dlg* dlg)
    {
        if (!m_owned.count(dlg)) return;
        Forget(dlg);
        if (Creating(dlg)) return;
        m_owned.erase(dlg);
        delete dlg;
    }

    size_t Live() const { return m_owned.size(); }

private:
    bool Creating(const Dlg* dlg) const { return dlg == m_creating; }
    void Forget(const Dlg* dlg)
    {
        for (auto it = m_slots.begin(); it != m_slots.end();)
            it = it->second == dlg ? m_slots.erase(it) : std::next(it);
    }

    std::map<CString, Dlg*> m_slots;
    std::set<Dlg*> m_owned;
    // The object whose window is being created.
    Dlg* m_creating = nullptr;
};

} // namespace vel::plugin
