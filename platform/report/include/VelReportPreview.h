// The preview control: shows a report's pages and lets the user print them,
// save them as a PDF, zoom and turn pages. Every button raises the command
// event (30) with its id; ids below 100 are the control's own.
#pragma once

#include "AfxWin.h"

#include <functional>
#include <memory>

class CVelReport;
class QPrinter;
class QPrintPreviewWidget;

class CVelReportPreview : public CWnd {
public:
    enum Command { CmdPrint = 1, CmdSavePdf = 2, CmdZoomIn = 3, CmdZoomOut = 4, CmdPrevPage = 5, CmdNextPage = 6 };

    CVelReportPreview();
    ~CVelReportPreview() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID);
    void AttachReport(CVelReport* report) { m_report = report; }
    // Prepares the report and shows its first page.
    void Start();
    // A button of the caller's; its id must be 100 or more.
    void AddButton(int id, LPCTSTR text);
    void SetCommandHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }
    // What pressing the button does.
    void DoCommand(int id);
    int PageCount() const;
    QPrintPreviewWidget* PreviewWidget() const { return m_view; }

private:
    CVelReport* m_report = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    class QHBoxLayout* m_buttons = nullptr;
    std::function<void(int)> m_handler;
};
