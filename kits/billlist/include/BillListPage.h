// The base of a bill list page: the filter row's keyword, query button and
// dates, the tool bar and the view check box, read by tests and tools
// through the accessors; the fill once the page stands; the keys and
// background a page leaves alone. Base is the plug-in's window class.
#pragma once

#include "BillListCore.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelToolBar.h"

template <class Base>
class CBillListPage : public Base {
public:
    explicit CBillListPage(UINT nIDTemplate) : Base(nIDTemplate)
    {
        this->MapMessage(CVelListCtrlBase::MSG_DBLCLK, &CBillListPage::OnListDblClk);
    }

    CVelEdit& Keyword() { return m_key; }
    CVelDateTime& StartDate() { return m_start; }
    CVelDateTime& EndDate() { return m_end; }
    CVelCheckBox& DetailCheck() { return m_detail; }
    CVelToolBar& ToolBar() { return m_toolBar; }

protected:
    // The timer that fills the list once the page stands.
    enum { TIMER_FILL = 2 };

    // Fills the list again from the filters.
    virtual void Refill() = 0;
    // A timer of the page's own.
    virtual void OnPageTimer(UINT_PTR) {}
    // A double click on a row opens its bill; the answer goes back to the list.
    virtual int OpenRow(int nRow) = 0;
    // Each column's width for the view shown.
    virtual void SetColumnWidths() = 0;

    void OnTimer(UINT_PTR nIDEvent) override
    {
        this->KillTimer(nIDEvent);
        if (nIDEvent == TIMER_FILL) Refill();
        else OnPageTimer(nIDEvent);
    }
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    bool DetailMode() const { return m_detail.GetCheck() != 0; }
    // The keyword edit with its hint, the query button and the two date
    // pickers, from daysBack days ago to today.
    void CreateFilterParts(UINT key, const wchar_t* hint, UINT query, UINT start, UINT end, int daysBack,
                           int dateWidth = 95)
    {
        m_key.SubclassDlgItem(key, this);
        m_key.SetTips(hint);
        m_query.SubclassDlgItem(query, this);
        m_query.SetRedBtn(1);
        m_start.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, dateWidth, 23), this, start);
        m_end.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, dateWidth, 23), this, end);
        const COleDateTime now = COleDateTime::GetCurrentTime();
        m_start.SetTime(daysBack ? now - COleDateTimeSpan(daysBack, 0, 0, 0) : now);
        m_end.SetTime(now);
    }
    // The view box was clicked: keeps the view under key, then sets the
    // columns and fills the list unseen, and shows the page once.
    void SwitchView(const wchar_t* key)
    {
        vel::billlist::SaveViewSetting(key, m_detail);
        this->SetRedraw(FALSE);
        SetColumnWidths();
        Refill();
        this->SetRedraw(TRUE);
        this->Invalidate(FALSE);
    }
    // The tool bar without its save button; the page adds its items.
    void CreateToolBar(UINT id)
    {
        m_toolBar.Create(CRect(0, 0, 100, 40), this, id);
        m_toolBar.SetSaveBtn(0);
    }

    CVelEdit m_key;
    CVelDateTime m_start, m_end;
    CVelBtn m_query;
    CVelToolBar m_toolBar;
    CVelCheckBox m_detail;

private:
    LRESULT OnListDblClk(WPARAM wParam, LPARAM) { return OpenRow(static_cast<int>(wParam)); }
};
