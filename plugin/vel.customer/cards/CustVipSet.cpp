/*
 * Adapts the shared category dialog to customers: the wording and column layout go to the base
 * constructor, while storing, deleting and messages are overridden to use the customer data layer.
 */
#include "CustVipSet.h"

#include "CardCommon.h"
#include "Util.h"
#include "VelControlApi.h"

namespace {
CPartnerCategoryDlg::Look CustCategoryLook()
{
    // A membership-card shop calls them card categories.
    const bool mer = CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER";
    CPartnerCategoryDlg::Look look;
    look.title = mer ? L"卡类别设置" : L"客户类别设置";
    look.nameColumn = mer ? L"卡类别" : L"客户类别";
    look.savedText = L"类别保存成功！";
    look.centredColumns = true;
    look.columnInset = 56;
    return look;
}
} // namespace

CCustVipSet::CCustVipSet(CWnd* pParent) : CPartnerCategoryDlg(IDD, pParent, CustCategoryLook()) {}

// The array is positional, name first and then id. A non-zero result counts as success.
bool CCustVipSet::StoreCategory(const CString& name, const CString& id, CString& message)
{
    CStringArray f;
    f.Add(name);
    f.Add(id);
    return m_bll.SaveCustCategory(message, f) != 0;
}

void CCustVipSet::DeleteRow(int row)
{
    if (ShowMessageBox(L"确认要删除该类别？", 32, 1, this) != 1) return;
    m_bll.DeleteCustCategory(List().GetItemText(row, COL_ID));
    // Editing ends before the refill, because the row being edited may no longer exist.
    StopEditing();
    FillList();
}

void CCustVipSet::Tell(const CString& text) { vel::cards::Tip(this, text); }
