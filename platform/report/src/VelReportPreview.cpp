/*
 * Hosts a Qt print preview inside a CWnd: a row of command buttons above a QPrintPreviewWidget,
 * both laid out on the window's host widget. Create builds the widgets and hooks the preview's
 * paint request, Start prepares the report, sets the paper from it and triggers a repaint, and
 * DoCommand carries out a command id and then tells the handler. The preview and the page setup
 * share one printer object. Create must succeed before Start, which returns at once without a view
 * or a report.
 */
#include "VelReportPreview.h"

#include "FileDialog.h"
#include "UiQt.h"
#include "VelReport.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

CVelReportPreview::CVelReportPreview() = default;
CVelReportPreview::~CVelReportPreview() = default;

BOOL CVelReportPreview::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    if (!CWnd::Create(nullptr, L"", WS_CHILD | WS_VISIBLE, rect, pParent, nID)) return FALSE;
    QWidget* host = vel::ui::WindowWidget(m_hWnd);
    if (!host) return FALSE;
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    // Full-page mode puts the painter's origin at the corner of the paper instead of the printable
    // area, so page positions count from the paper's edge.
    m_printer->setFullPage(true);
    auto* box = new QVBoxLayout(host);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    m_buttons = new QHBoxLayout();
    m_buttons->setContentsMargins(4, 2, 4, 0);
    box->addLayout(m_buttons);
    m_view = new QPrintPreviewWidget(m_printer.get(), host);
    box->addWidget(m_view, 1);
    QObject::connect(m_view, &QPrintPreviewWidget::paintRequested, m_view, [this](QPrinter* printer) {
        if (!m_report) return;
        QPainter p(printer);
        // Dots per millimetre: at 254 dpi this is 10, so a 210 mm page is 2100 dots wide.
        const double k = printer->resolution() / 25.4;
        for (int i = 0; i < m_report->PageCount(); ++i) {
            // The printer already starts on a page, so a call before page 0 would leave a blank
            // sheet in front.
            if (i > 0) printer->newPage();
            m_report->RenderPage(p, i, k);
        }
    });
    const struct {
        int id;
        const wchar_t* text;
    } kButtons[] = {{CmdPrint, L"打印"},      {CmdSavePdf, L"保存PDF"},  {CmdZoomIn, L"放大"},
                    {CmdZoomOut, L"缩小"},     {CmdPrevPage, L"上一页"}, {CmdNextPage, L"下一页"}};
    for (const auto& b : kButtons) AddButton(b.id, b.text);
    m_buttons->addStretch(1);
    return TRUE;
}

void CVelReportPreview::AddButton(int id, LPCTSTR text)
{
    if (!m_buttons) return;
    auto* btn = new QPushButton(QString::fromStdWString(text ? text : L""));
    btn->setObjectName(QStringLiteral("cmd%1").arg(id));
    btn->setFocusPolicy(Qt::NoFocus);
    QObject::connect(btn, &QPushButton::clicked, btn, [this, id] { DoCommand(id); });
    // Ids from 100 up go in before the last entry, which is the stretch once Create has run: with
    // six buttons and the stretch, count is 7 and the new button lands at 6. In an empty row the
    // index would be -1, hence the max below.
    const int at = id >= 100 ? m_buttons->count() - 1 : m_buttons->count();
    m_buttons->insertWidget(std::max(0, at), btn);
}

void CVelReportPreview::Start()
{
    if (!m_report || !m_view) return;
    m_report->Prepare();
    const double w = m_report->PageWidthMm(0), h = m_report->PageHeightMm(0);
    const bool landscape = w > h;
    // QPageSize takes the upright size and the orientation turns it: a 297 x 210 page is passed as
    // 210 x 297 with Landscape. Page 0 decides the paper for the whole preview.
    m_printer->setPageLayout(QPageLayout(QPageSize(QSizeF(landscape ? h : w, landscape ? w : h), QPageSize::Millimeter,
                                                   QString(), QPageSize::ExactMatch),
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
    m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    m_view->updatePreview();
}

int CVelReportPreview::PageCount() const { return m_view ? m_view->pageCount() : 0; }

void CVelReportPreview::DoCommand(int id)
{
    if (m_report && m_view) switch (id) {
        case CmdPrint: {
            // Without the option the user confirms the printer first.
            CVelReportPrinter* printer = m_report->Printer();
            // A cancelled setup leaves only the switch, so the handler below still hears of the
            // command.
            if (printer->GetOption() != 1 && !printer->SetupConfirm(this)) break;
            if (m_report->Print(FALSE)) m_report->FirePrintEnd();
            else ::MessageBox(m_hWnd, m_report->GetLastError(), L"打印", MB_OK | MB_ICONWARNING);
            break;
        }
        case CmdSavePdf: {
            CFileDialog dlg(FALSE, L"pdf", m_report->GetReportName() + L".pdf",
                            OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, L"PDF (*.pdf)|*.pdf||", this);
            if (dlg.DoModal() == IDOK && !m_report->ExportPdf(dlg.GetPathName()))
                ::MessageBox(m_hWnd, m_report->GetLastError(), L"保存PDF", MB_OK | MB_ICONWARNING);
            break;
        }
        case CmdZoomIn: m_view->zoomIn(); break;
        case CmdZoomOut: m_view->zoomOut(); break;
        case CmdPrevPage: m_view->setCurrentPage(m_view->currentPage() - 1); break;
        case CmdNextPage: m_view->setCurrentPage(m_view->currentPage() + 1); break;
        default: break;
        }
    // Runs for ids the switch doesn't know, and without a report, which is how added buttons reach
    // the program.
    if (m_handler) m_handler(id);
}
