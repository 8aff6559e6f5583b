// The app's web page in the app detail view: a browser view behind a small
// interface, kept out of sight (1 x 1) under "正在加载中。。。" from each
// Navigate until its page finished loading. A build without a browser
// engine shows the loading text and a link that opens the address in the
// desktop's browser.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"

#include <functional>
#include <memory>

namespace vel::appmarket {

// A browser view placed in a window: it loads an address and tells when the
// page finished loading. Tests and the browser engine provide one.
class IAppWebView {
public:
    virtual ~IAppWebView() = default;
    virtual void Navigate(const CString& strUrl) = 0;
    // Position and size in the client co-ordinates of its window.
    virtual void MoveTo(const CRect& rc) = 0;
    virtual CRect Place() const = 0;
    // Set by the window before the first Navigate.
    std::function<void()> onDocumentComplete;
};

// Makes the view inside a window; empty when the build has no browser engine.
using AppWebViewMaker = std::function<std::unique_ptr<IAppWebView>(HWND hParent)>;
AppWebViewMaker& WebViewMaker();

} // namespace vel::appmarket

class CAppWebDetail : public CDialog {
public:
    enum { IDD = 152, IDC_WEB = 1046, IDC_OPEN_LINK = 1047 };

    explicit CAppWebDetail(CWnd* pParent = nullptr);
    ~CAppWebDetail() override;
    BOOL Create(CWnd* pParent);

    void Navigate(const CString& strUrl);
    void OnDocumentComplete();
    // The link of a build without the engine: the address in the desktop's browser.
    void OnOpenLink();

    vel::appmarket::IAppWebView* View() const { return m_view.get(); }
    bool Loading() const { return m_bLoading; }
    CString Url() const { return m_strUrl; }
    static constexpr const wchar_t* kLoadingText = L"正在加载中。。。";

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CRect FullPlace() const;
    void PlaceLink();

    std::unique_ptr<vel::appmarket::IAppWebView> m_view;
    CVelBtn m_btnLink;
    CFont m_font;
    CString m_strUrl;
    bool m_bLoading = false;
};
