// What the two employee commission pages share: the date range with an
// editable employee selector ("请选择" for everybody), the header band over
// the top 220 px, and the export of the rows on screen under "员工业绩提成".
#pragma once

#include "RptRangePage.h"
#include "VelSelectWnd.h"

class CEmpPerformPage : public CRptRangePage {
public:
    enum { IDC_USER = 17004 };

    CVelSelectWnd& Employee() { return m_selUser; }

protected:
    CEmpPerformPage(UINT nIDD, const wchar_t* szTitle);

    void InitControls() override;
    void LayoutRow(int& x) override;
    int ListTop() const override { return 71; }
    int ListBottomGap() const override { return 25; }

    // The employee's user name cleaned, "" for everybody.
    CString EmployeeText() const;
    // The list's rows as the export's objects: each key from its cell.
    void ExportShown(const std::vector<std::pair<const char*, int>>& cells, const CString& strCaptions,
                     const CString& strFormats);
    static CString Money(double d);

    CVelSelectWnd m_selUser;
};
