// The customer categories: add, rename and delete them.
#pragma once

#include "CustomerBLL.h"
#include "PartnerCategoryDlg.h"

class CCustVipSet : public CPartnerCategoryDlg {
public:
    enum { IDD = 2023 };

    explicit CCustVipSet(CWnd* pParent = nullptr);

protected:
    // Replaces the default OK handling, which would close the dialog, with the base class's save
    // action.
    void OnOK() override { OnSaveClicked(); }
    // Reading goes through the same m_bll as storing and deleting, so they share one data source.
    Json::Value ReadCategories() override { return m_bll.GetCustCategories(); }
    bool StoreCategory(const CString& name, const CString& id, CString& message) override;
    void DeleteRow(int row) override;
    void Tell(const CString& text) override;

private:
    CCustomerBLL m_bll;
};
