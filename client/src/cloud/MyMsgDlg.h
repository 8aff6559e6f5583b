// "我的消息": the maker's server messages of BroadCast.txt one at a time
// above the main window's message button, with paging, the message's link
// and a short reply that goes to the maker as a service order.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

#include <vector>

class CMyMsgDlg : public CDialog {
public:
    enum {
        IDD = 181,
        IDC_PREV = 1213,
        IDC_NEXT = 1027,
        IDC_POSITION = 1214,
        IDC_TEXT = 1104,
        IDC_LINK_LABEL = 1248,
        IDC_LINK = 1249,
        IDC_REPLY = 1062,
        IDC_SEND = 1029,
        IDC_CLOSE = 1028,
    };

    explicit CMyMsgDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    // Set by the creator before Create.
    CPoint m_ptAnchor;
    CString m_strSelTitle;

    // The messages kept: those whose "isGotoUrl" is the filter (a missing one
    // counts as "0") or whose "messageType" is "2".
    void LoadMessages(const CString& strFilter);
    void ShowCurrent();
    void OnPrev();
    void OnNext();
    void OnLink();
    void OnSend();
    void OnClose() override;

    int Current() const { return m_nCur; }
    int Count() const { return m_nCount; }
    const std::vector<CString>& Titles() const { return m_titles; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override;

private:
    void Layout();
    void Tip(const CString& strText);

    CFont m_fontBold, m_fontText;
    std::vector<CString> m_titles, m_texts, m_urls;
    int m_nCur = 0;
    int m_nCount = 0;
    CVelBtn m_btnPrev, m_btnNext, m_btnSend, m_btnClose;
    CVelStatic m_stPosition, m_stLinkLabel, m_stLink;
    CVelEdit m_edText, m_edReply;
};
