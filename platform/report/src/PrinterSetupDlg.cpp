// The printer set-up of a report: printer, paper and orientation.
#include "VelReport.h"

#include "Button.h"
#include "ComboBox.h"
#include "CommCtrl.h"
#include "Dialog.h"

namespace {

// The three orientation ids must stay consecutive and in this order, because OnInitDialog adds the
// stored orientation (0, 1 or 2) to the first of them.
enum { IDC_PRINTER = 1001, IDC_PAPER = 1002, IDC_ORIENT_DEFAULT = 1003, IDC_ORIENT_PORTRAIT = 1004,
       IDC_ORIENT_LANDSCAPE = 1005 };

// Edits the settings of the CVelReportPrinter it is given, which it does not own. The settings are
// read in OnInitDialog and written back only by an accepted OnOK, so cancelling changes nothing.
class CPrinterSetupDlg : public CDialog {
public:
    explicit CPrinterSetupDlg(CVelReportPrinter* printer, CWnd* parent) : m_p(printer) { m_pParentWnd = parent; }

    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.caption = L"打印设置";
        t.inPixels = true;
        t.rect = CRect(0, 0, 360, 190);
        t.fontFace = L"WenQuanYi Micro Hei";
        auto add = [&t](const wchar_t* cls, const wchar_t* text, UINT id, CRect r, DWORD style) {
            t.items.push_back(DialogItem{cls, text, id, r, static_cast<DWORD>(WS_VISIBLE | WS_CHILD | style), 0});
        };
        add(L"STATIC", L"打 印 机：", 0xffff, CRect(16, 20, 90, 44), 0);
        add(L"COMBOBOX", L"", IDC_PRINTER, CRect(96, 16, 344, 200), CBS_DROPDOWNLIST | WS_TABSTOP);
        add(L"STATIC", L"纸张名称：", 0xffff, CRect(16, 60, 90, 84), 0);
        // Unlike the printer list, this combo also takes typed text, which is why OnOK reads its
        // window text and not its selection.
        add(L"COMBOBOX", L"", IDC_PAPER, CRect(96, 56, 344, 220), CBS_DROPDOWN | WS_TABSTOP);
        add(L"STATIC", L"纸张方向：", 0xffff, CRect(16, 100, 90, 124), 0);
        // WS_GROUP opens the radio group here, and the one on the OK button closes it.
        add(L"BUTTON", L"默认", IDC_ORIENT_DEFAULT, CRect(96, 100, 166, 124), BS_AUTORADIOBUTTON | WS_GROUP);
        add(L"BUTTON", L"纵向", IDC_ORIENT_PORTRAIT, CRect(176, 100, 246, 124), BS_AUTORADIOBUTTON);
        add(L"BUTTON", L"横向", IDC_ORIENT_LANDSCAPE, CRect(256, 100, 326, 124), BS_AUTORADIOBUTTON);
        add(L"BUTTON", L"确定", IDOK, CRect(176, 146, 256, 174), BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
        add(L"BUTTON", L"取消", IDCANCEL, CRect(264, 146, 344, 174), WS_TABSTOP);
        return t;
    }

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // The combo objects must be attached to their controls before strings are added.
        m_printers.SubclassDlgItem(IDC_PRINTER, this);
        m_papers.SubclassDlgItem(IDC_PAPER, this);
        for (const CString& name : vel::report::AvailablePrinters()) m_printers.AddString(name);
        CString current = m_p->GetPrinterName();
        // A stored printer that is gone from the machine falls back to the PDF entry.
        // AvailablePrinters lists that one in every case, so the selection below finds a match.
        if (current.IsEmpty() || m_printers.FindStringExact(-1, current) < 0) current = vel::report::kPdfPrinterName;
        m_printers.SetCurSel(m_printers.FindStringExact(-1, current));
        for (const CString& name : vel::report::AvailablePapers()) m_papers.AddString(name);
        CString paper = m_p->GetPaperName();
        if (paper.IsEmpty()) paper = m_p->GetDefaultPaperName();
        if (paper.IsEmpty()) paper = L"A4";
        // A paper outside the standard list, such as 76mm, is added so that the stored choice can
        // still be selected and survives an OK.
        if (m_papers.FindStringExact(-1, paper) < 0) m_papers.AddString(paper);
        m_papers.SetCurSel(m_papers.FindStringExact(-1, paper));
        // Orientation 2 gives 1003 + 2 = 1005, the landscape button.
        CheckRadioButton(IDC_ORIENT_DEFAULT, IDC_ORIENT_LANDSCAPE, IDC_ORIENT_DEFAULT + m_p->GetOrientation());
        return TRUE;
    }

    void OnOK() override
    {
        CString printer, paper;
        if (m_printers.GetCurSel() >= 0) m_printers.GetLBText(m_printers.GetCurSel(), printer);
        m_papers.GetWindowText(paper);
        paper.Trim();
        // With no printer or a blank paper name the dialog stays open and nothing has been stored
        // yet.
        if (printer.IsEmpty() || paper.IsEmpty()) return;
        m_p->SetPrinterName(printer);
        m_p->SetPaperName(paper);
        m_p->SetOrientation(IsDlgButtonChecked(IDC_ORIENT_PORTRAIT)    ? 1
                            : IsDlgButtonChecked(IDC_ORIENT_LANDSCAPE) ? 2
                                                                       : 0);
        CDialog::OnOK();
    }

private:
    CVelReportPrinter* m_p;
    CComboBox m_printers, m_papers;
};

} // namespace

// Returns TRUE only after OK, when this object already holds the new settings.
BOOL CVelReportPrinter::SetupConfirm(CWnd* pParent)
{
    CPrinterSetupDlg dlg(this, pParent);
    return dlg.DoModal() == IDOK;
}
