/*
 * Gives the funds windows their common dialog behaviour and a set of helpers for messages,
 * templates, logging, selectors and privileges. A window reaches the host through HostCommand and,
 * once its window is destroyed, reports to the application object, which frees it. The selector
 * helpers treat a row as fields separated by "|", and PipeField does the splitting for both rows
 * and pick notifications.
 */
#include "AccPluginDlg.h"

#include "AccountApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelDateTime.h"
#include "VelGetSelData.h"
#include "VelSelectWnd.h"

int CAccPluginDlg::HostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4)
{
    if (!m_pPluginMain) {
        ::MessageBox(nullptr, L" PluginMain = NULL", L"", MB_OK);
        return 0;
    }
    return m_pPluginMain->OnPluginCommand(nCmd, p1, p2, p3, p4);
}

BOOL CAccPluginDlg::PreTranslateMessage(MSG* pMsg)
{
    // TRUE ends the handling here, so neither key reaches the dialog's default OK and Cancel.
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CAccPluginDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Must stay the last statement: WindowGone frees this object, so no member may be touched
    // afterwards.
    CVelAccountApp::Get().WindowGone(this);
}

namespace vel::account {

void ToolTip(CWnd* pOwner, const CString& strText) { ::ShowToolTips(strText, pOwner, 96, 0, 0, 1000, 380, 32); }

bool Ask(CWnd* pParent, const CString& strText) { return ::ShowMessageBox(strText, 32, 4, pParent) == 1; }

bool IsEnterOrEscape(const MSG* pMsg)
{
    return pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE);
}

DialogTemplate PixelTemplate(int cx, int cy, DWORD style, const CString& strCaption)
{
    DialogTemplate t;
    t.caption = strCaption;
    t.rect = CRect(0, 0, cx, cy);
    t.inPixels = true;
    t.style = style;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}

void AddControl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, CRect rc, DWORD style,
                DWORD exStyle)
{
    t.items.push_back(DialogItem{cls, text, id, rc, DWORD{WS_CHILD | WS_VISIBLE} | style, exStyle});
}

void Log(const wchar_t* szFunc, const wchar_t* szType, const CString& strRemark)
{
    CDBAdapter::GetInstance()->WriteOperateLog(L"资金", szFunc, szType, strRemark);
}

} // namespace vel::account

namespace vel::account {

CString PickerDate(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

CString SelectorText(const CVelSelectWnd& sel)
{
    CString text;
    sel.GetWindowTextW(text);
    return text.Trim();
}

namespace {
// Skips nField separators, then cuts up to the next one or the end. For "a|b|c" and field 1, start
// becomes 2 and end 3, giving "b"; field 3 finds no third separator and gives an empty text.
CString PipeField(const CString& text, int nField)
{
    int start = 0;
    for (int i = 0; i < nField; ++i) {
        start = text.Find(L'|', start);
        if (start < 0) return CString();
        ++start;
    }
    const int end = text.Find(L'|', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}
} // namespace

CString RowValue(const CVelSelectWnd& sel, int nRow)
{
    if (nRow < 0 || nRow >= sel.GetItemCount()) return CString();
    return PipeField(sel.GetItemByIndex(nRow), 1);
}

CString PickedValue(WPARAM wParam)
{
    const wchar_t* text = reinterpret_cast<const wchar_t*>(wParam);
    return text ? PipeField(text, 2) : CString();
}

// An empty value matches no row, not even a blank one: the first row is then selected, but the
// result is false.
bool SelectByValue(CVelSelectWnd& sel, const CString& strValue)
{
    for (int i = 0; i < sel.GetItemCount(); ++i)
        if (!strValue.IsEmpty() && RowValue(sel, i) == strValue) {
            sel.SetSelItemByIndex(i);
            return true;
        }
    sel.SetSelItemByIndex(0);
    return false;
}

void FillItemRows(CVelSelectWnd& sel, const CString& strKind, bool bAllKinds)
{
    CppSQLite3DB* db = &CDBAdapter::GetInstance()->m_db;
    auto items = bAllKinds ? &CVelGetSelData::GetAllProjectList : &CVelGetSelData::GetProjectList;
    CStringArray rows, more;
    rows.Add(L"|||");
    const bool in = strKind.Find(L"收入") >= 0, out = strKind.Find(L"支出") >= 0;
    for (int income : {1, 0}) {
        // A text naming neither kind, such as an empty one, loads both; "支出记录" sets only out, so
        // the income pass is skipped.
        if ((income && out && !in) || (!income && in && !out)) continue;
        more.RemoveAll();
        items(db, more, income, 0);
        rows.Append(more);
    }
    sel.SetListData(rows);
    sel.SetSelItemByIndex(0);
}

bool Allowed(CWnd* pOwner, const wchar_t* szPriv)
{
    if (CDBAdapter::GetInstance()->CheckPrivilege(szPriv)) return true;
    ToolTip(pOwner, L"您没有权限，请联系管理员！");
    return false;
}

} // namespace vel::account
