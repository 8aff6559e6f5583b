// The updater's window: hidden while nothing is pending; otherwise it ends the
// running main program and offers the pending update with its release notes
// ("立即更新", "下次再说"), or applies a forced set of loose files at once.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "UpdateState.h"
#include "VelBtn.h"

#include <functional>

class CVelImage;

class CVelUpdateDlg : public CDialog {
public:
    enum { IDD = 102, IDC_UPDATENOW = 1001, IDC_LATER = 1002, IDC_HIDDEN = 1004, MSG_CLEARUPDATE = 9527 };
    enum { TIMER_PENDING = 1, TIMER_CHECK = 2 };
    static constexpr int kOfferWidth = 577;
    static constexpr int kOfferHeight = 417;

    // `argument`: the start argument; empty means the main program is
    // started again when the updater is done.
    explicit CVelUpdateDlg(CString argument, CWnd* pParent = nullptr);
    ~CVelUpdateDlg() override;

    // True when a valid pending update is recorded; fills the state fields.
    // An invalid record is reset.
    bool CheckPendingUpdate();
    // Writes the hand-over file back to nothing pending.
    void ResetUpdateState();
    // Starts the main program with "  NORMALSTART" when the argument is empty.
    void RestartMainProgram();
    // Ends the window with the result; the updater ends with it.
    void Finish(int result);
    // The update service's reply for this folder's VelClient (UpdateCheck.h).
    CString QueryUpdateInfo();
    // Fetches what the reply names and records it with UPDATE `updateValue`
    // when complete; nonzero when the reply was handled.
    int DownloadUpdate(const CString& reply, int updateValue);

    // What the window does beyond itself, replaceable by tests:
    //  - apply: "立即更新" and a forced loose-file update (UpdateProcesses.h);
    //  - check: the server check and download of timer 2.
    using Step = std::function<void(CVelUpdateDlg&)>;
    static void SetApplyStep(Step step);
    static void SetCheckStep(Step step);

    CString m_strArgument;
    CString m_strFolder;      // the program folder, without a trailing separator
    CString m_strClientPath;  // <folder>\VelClient.exe
    CString m_strInstalled;   // that file's version
    CString m_strUpdate;      // UPDATE as decimal text
    CString m_strUpdateType;  // UPDATETYPE as decimal text
    CString m_strUpdateFile;  // the pending file's full path
    CString m_strNewVersion;
    CString m_strOldVersion;
    CString m_strRemark;
    bool m_bVisible = false;
    // The record looked ready to the main program, which then ended itself.
    bool m_bClientEndedItself = false;
    int m_nEndResult = -1;
    vel::update::Waits m_waits;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnCancel() override;
    void OnOK() override;

private:
    void OnPendingTimer();
    void OnUpdateNow();
    void OnUpdateLater();
    void OnHiddenButton() {}
    LRESULT OnCloseButton(WPARAM, LPARAM);
    LRESULT OnSkinPaintClient(WPARAM, LPARAM);
    LRESULT OnClearUpdate(WPARAM, LPARAM);
    void LayoutButtons(int cx, int cy);
    CString StateFile() const;

    CVelBtn m_btnUpdate;
    CVelBtn m_btnLater;
    CVelBtn m_btnHidden;
    CVelImage* m_pHeader = nullptr;
    CVelImage* m_pLine = nullptr;
    CFont m_font;
};
