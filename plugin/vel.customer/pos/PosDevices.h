// The cashier's devices: the customer pole display on a serial port, and the
// ticket printer and cash drawer, reached through the host's print command.
// Both cashier windows use them.
#pragma once

#include "afx.h"

#include <vector>

class CComHelper;
class CCustPluginDlg;

namespace vel::pos {

// The pole display of SYSCONFIG USECUSTOMERDISPLAY / CUSTOMERDISPLAYPORT.
class CPosPoleDisplay {
public:
    // Opens the port at 2400 8N1 when the display is in use; the outcome is
    // logged only.
    void Open();
    bool InUse() const { return m_com != nullptr; }
    bool IsOpen() const { return m_open; }
    // Labels "单价", "总计", "收款", "找零".
    void Show(LPCTSTR szLabel, LPCTSTR szValue);
    void Clear();

private:
    CComHelper* m_com = nullptr;
    bool m_open = false;
};

// The sale ticket templates and the print requests of a cashier.
class CPosTicketPrinter {
public:
    struct MenuEntry {
        UINT id;
        CString name;
        int checked;
    };
    static constexpr UINT kFirstMenuID = 1000;
    static constexpr const wchar_t* kDrawerTemplate = L"打开钱箱POS58";

    // The function code whose default template is the cashier's ticket, and
    // the ticket used when none is set.
    explicit CPosTicketPrinter(const wchar_t* szFuncCode = L"FKHXSD03", const wchar_t* szDefault = L"销售小票58")
        : m_funcCode(szFuncCode), m_default(szDefault)
    {
    }

    // Reads the template list and the default template once; false (try
    // again later) when the list can't be read.
    bool LoadTemplates();
    bool Loaded() const { return m_loaded; }
    const CString& Current() const { return m_current; }
    const std::vector<MenuEntry>& Entries() const { return m_entries; }
    // The template at that menu position becomes the stored default.
    void Choose(size_t position);
    // The template of a menu command (kFirstMenuID and on); other ids change nothing.
    void ChooseByCommand(UINT nID);
    // Shows the template menu under that screen rectangle and takes the pick.
    void ChooseFromMenu(CWnd* pOwner, const CRect& rcUnder);

    // Copies of a template: the shared _SalePrintN for ticket templates, else 1.
    static int Copies(const CString& strTemplate);
    // Fills the print table with the sale bill and asks the host to print
    // the template; false, with the tip to show, when the template is missing.
    static bool PrintSaleBill(CCustPluginDlg& window, const CString& strTemplate, const CString& strBillCode,
                              int nCopies, CString& strTip);
    // Prints the drawer template over the newest sale bill: the drawer opens.
    static bool OpenCashDrawer(CCustPluginDlg& window, CString& strTip);

private:
    CString m_funcCode, m_default;
    bool m_loaded = false;
    CString m_current;
    std::vector<MenuEntry> m_entries;
};

} // namespace vel::pos
