// The app detail's web page in a Qt WebEngine view: no context menu, no
// border, no browser shortcuts, and script errors and dialogs kept quiet.
#include "AppWebEngine.h"

#include "UiQt.h"
#include "cloud/AppWebDetail.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace vel::appmarket {

namespace {

class QuietPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
};

// Keys a browser would take for itself (reload, find, print, zoom, open…)
// do nothing in the page; typing and editing keys reach it.
class BrowserKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsBrowserKey(*key)) return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool IsBrowserKey(const QKeyEvent& key)
    {
        const int k = key.key();
        if (k == Qt::Key_F5 || k == Qt::Key_F3 || k == Qt::Key_F11 || k == Qt::Key_F12) return true;
        if (k == Qt::Key_Back || k == Qt::Key_Forward || k == Qt::Key_Refresh) return true;
        if ((key.modifiers() & Qt::AltModifier) && (k == Qt::Key_Left || k == Qt::Key_Right)) return true;
        if (!(key.modifiers() & Qt::ControlModifier)) return false;
        // Editing keys stay with the page's fields.
        return !(k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X || k == Qt::Key_A || k == Qt::Key_Z ||
                 k == Qt::Key_Y || k == Qt::Key_Insert);
    }
};

class EngineWebView : public IAppWebView {
public:
    explicit EngineWebView(HWND hParent)
    {
        QWidget* host = vel::ui::WindowWidget(hParent);
        m_view = new QWebEngineView(host);
        auto* page = new QuietPage(m_view);
        m_view->setPage(page);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        QWebEngineSettings* settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, true);
        auto* filter = new BrowserKeyFilter(m_view);
        m_view->installEventFilter(filter);
        QObject::connect(page, &QWebEnginePage::loadingChanged, m_view, [this, filter](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) return;
            // The end of an earlier page (the blank one of the start) is not
            // the end of the one asked for last.
            const bool blank = info.url().toString() == QStringLiteral("about:blank");
            if (info.url() != m_requested && blank != (m_requested.toString() == QStringLiteral("about:blank"))) return;
            // The page's own widget takes the keys once it exists.
            if (QWidget* proxy = m_view->focusProxy()) proxy->installEventFilter(filter);
            if (onDocumentComplete) onDocumentComplete();
        });
        m_view->setGeometry(0, 0, 1, 1);
        m_view->show();
    }
    ~EngineWebView() override
    {
        if (m_view) delete m_view.data();
    }

    void Navigate(const CString& strUrl) override
    {
        m_requested = QUrl(QString::fromWCharArray(strUrl.GetString()));
        m_view->setUrl(m_requested);
    }
    void MoveTo(const CRect& rc) override
    {
        if (m_view) m_view->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
    }
    CRect Place() const override
    {
        if (!m_view) return CRect();
        const QRect g = m_view->geometry();
        return CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
    }

private:
    QPointer<QWebEngineView> m_view;
    QUrl m_requested;
};

} // namespace

void InstallWebEngineView()
{
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    WebViewMaker() = [](HWND hParent) -> std::unique_ptr<IAppWebView> { return std::make_unique<EngineWebView>(hParent); };
}

} // namespace vel::appmarket
