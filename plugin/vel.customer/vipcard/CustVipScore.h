// A customer's points: what the customer holds, every movement, and the
// exchange of points. Runs alone, or embedded as a tab of a customer or card
// window (the host sets the name and the embedded flag, then creates it).
// CCustVipScorePOP is the same page for the service-shop customer card,
// without the query button.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CVelImage;

class CCustVipScore : public CDialog {
public:
    enum { IDD = 2038, IDC_CUR_LABEL = 2152, IDC_CUR = 2148, IDC_POINTS_LABEL = 2154, IDC_POINTS = 2003,
           IDC_NOTE_LABEL = 2155, IDC_NOTE = 2004, IDC_EXCHANGE = 2156, IDC_LIST = 2127, IDC_QUERY = 2015 };
    // Sent to the card hosting an embedded page after an exchange.
    enum { MSG_SCORE_CHANGED = 8825, SCORE_CHANGED_WPARAM = 888 };

    explicit CCustVipScore(CWnd* pParent = nullptr);
    ~CCustVipScore() override;

    void SetCustName(const CString& strName) { m_strCustName = strName; }
    CString GetCustName() const { return m_strCustName; }
    bool m_bEmbedded = false;

    void LoadScoreList();
    // The customer card's save books with bQuiet set: nothing is said, and
    // an empty edit books nothing.
    void DoScoreExchange(bool bQuiet);
    void OnExchangeClicked();
    void OnQueryClicked() { LoadScoreList(); }

    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& PointsEdit() { return m_points; }
    CVelEdit& NoteEdit() { return m_note; }
    CString Text(UINT nID) const;
    CString LastMessage() const { return m_strLastMessage; }

protected:
    CCustVipScore(UINT nIDD, CWnd* pParent, bool bQueryButton);
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void LayoutControls();

private:
    void Tip(const CString& text);

    bool m_bQueryButton;
    CString m_strCustName;
    CCustomerBLL m_bll;
    CVelStatic m_curLabel, m_cur, m_pointsLabel, m_noteLabel;
    CVelNumberEdit m_points;
    CVelEdit m_note;
    CVelBtn m_btnExchange, m_btnQuery;
    CVelListCtrl m_list;
    CVelImage* m_pTop = nullptr;
    CString m_strLastMessage;
};

class CCustVipScorePOP : public CCustVipScore {
public:
    enum { IDD = 2063 };
    explicit CCustVipScorePOP(CWnd* pParent = nullptr);
    void DoScoreExchange() { CCustVipScore::DoScoreExchange(false); }
};
