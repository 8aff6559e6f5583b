/*
 * Fits the shared category dialog to suppliers with its own texts, key handling, storage and
 * delete question.
 */
#include "SupplierLevelSet.h"

#include "VelControlApi.h"

#include <cwchar>

namespace {
CPartnerCategoryDlg::Look SuppCategoryLook()
{
    CPartnerCategoryDlg::Look look;
    look.title = L"供应商类别设置";
    look.nameColumn = L"供应商类别";
    look.savedText = L"供应商类别保存成功！";
    return look;
}
} // namespace

CSupplierLevelSet::CSupplierLevelSet() : CPartnerCategoryDlg(IDD, nullptr, SuppCategoryLook()) {}

BOOL CSupplierLevelSet::PreTranslateMessage(MSG* pMsg)
{
    // Neither key closes the dialog or saves: only the button does.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CPartnerCategoryDlg::PreTranslateMessage(pMsg);
}

bool CSupplierLevelSet::StoreCategory(const CString& name, const CString& id, CString& message)
{
    // Only a result of exactly 1 counts as stored.
    return m_bll.SaveSupplierLevel(message, {name, id}) == 1;
}

void CSupplierLevelSet::DeleteRow(int row)
{
    if (ShowMessageBox(L"确认要删除该类别？", 32, 1, nullptr) != 1) return;
    // The id is read back from the list's own id column, so it must be taken before FillList
    // rebuilds the rows.
    m_bll.DeleteSupplierLevel(static_cast<int>(std::wcstol(List().GetItemText(row, COL_ID), nullptr, 10)));
    // The refill runs whatever the delete returned, so the list shows what is stored.
    FillList();
}

void CSupplierLevelSet::Tell(const CString& text) { ShowToolTips(text, this, 96, 0, 0, 1000, 380, 32); }
