// Other branch shops' stock of a product, asked from the mobile service:
// the first query half a second after opening, then on "查询" or Enter.
// Nothing is stored.
#pragma once

#include "ProdModalDlg.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

class CProdOhterShopStockDlg : public CProdModalDlg {
public:
    enum { IDD = 4040, IDC_NAME_LABEL = 4176, IDC_NAME = 4006, IDC_QUERY = 4193, IDC_LIST = 4104, IDC_HINT = 4124 };
    enum { COL_NO, COL_SHOP, COL_NAME, COL_PROP, COL_COUNT, COL_USMO, COL_PROD, COL_ITEM, COL_COUNT_ALL };
    enum { TIMER_QUERY = 1 };

    // strPrefix ends with "productName=": the name is added to it per query.
    CProdOhterShopStockDlg(const CString& strProdName, const CString& strPrefix, CWnd* pParent);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnQuery();
    void QueryStock();

    CVelListCtrl& List() { return m_list; }
    CString HintText() const;
    bool HintShown() const;

    // The seam's argument ("<prefix>#<name>") split after the prefix's own
    // "productName=": a password or a name may hold a "#".
    static bool SplitArgs(const CString& strArgs, CString& strPrefix, CString& strName);

protected:
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void Hint(const wchar_t* szText);
    void Layout(int cx, int cy);

    CString m_strProdName, m_strPrefix;
    CStatic m_lblName;
    CVelStatic m_lblHint;
    CVelEdit m_editName;
    CVelBtn m_btnQuery;
    CVelListCtrl m_list;
};
