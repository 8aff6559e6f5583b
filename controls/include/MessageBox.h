// The suite's skinned modal message box: an icon by code, the text, and one
// or two buttons by style, in the skinned frame. Run through ShowMessageBox.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"

class CVelImage;

class CMessageBox : public CDialog {
public:
    enum { IDD = 9001, IDC_HIDDEN_CLOSE = 9000 };
    enum { RESULT_CLOSED = 0, RESULT_FIRST = 1, RESULT_SECOND = 2, RESULT_HIDDEN = 8 };

    explicit CMessageBox(CWnd* pParent = nullptr);
    ~CMessageBox() override;

    // Text, button style (0, 1 or 4) and icon code (0/96, 16, 32, 48, 64).
    void SetMessage(const CString& text, int style, int icon);
    int GetResult() const { return m_nResult; }
    CString GetText() const { return m_strText; }
    CVelImage* GetIcon() const { return m_pIcon; }
    // A question that deletes, clears or overwrites data: its second button
    // (否, 取消) takes Enter, so a hurried key press keeps the data.
    static bool IsDestructiveQuestion(const CString& text, int style);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnClose() override;

private:
    void CloseUnanswered();
    void OnHiddenClose();
    LRESULT OnSkinPaint(WPARAM wParam, LPARAM lParam);
    void PlaceButtons();

    int m_nResult = 0;
    CVelBtn m_btnFirst;
    CVelBtn m_btnSecond;
    CVelBtn m_btnClose;
    CString m_strText;
    int m_nStyle = 0;
    CVelImage* m_pIcon = nullptr;
    CFont m_font;
};
