// The supplier categories: add, rename and delete them.
#pragma once

#include "PartnerCategoryDlg.h"
#include "SupplierBll.h"

class CSupplierLevelSet : public CPartnerCategoryDlg {
public:
    enum { IDD = 8010 };

    CSupplierLevelSet();

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Left empty so that an OK command arriving here neither closes the dialog nor saves.
    void OnOK() override {}
    Json::Value ReadCategories() override { return m_bll.GetSupplierLevelList(); }
    bool StoreCategory(const CString& name, const CString& id, CString& message) override;
    // row is an index into the list, not a category id; the delete goes ahead only after a
    // confirmation.
    void DeleteRow(int row) override;
    void Tell(const CString& text) override;

private:
    CSupplierBll m_bll;
};
