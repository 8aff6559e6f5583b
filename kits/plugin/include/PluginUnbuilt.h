// A function row of a plug-in whose window is not built yet: the host cannot
// tell a null answer from a modal function that already ran, so the plug-in
// says so itself, with the host's own words and the function's name.
#pragma once

#include "AfxWin.h"
#include "DBAdapter.h"
#include "VelControlApi.h"

namespace vel::plugin {

inline void TellNotBuilt(CWnd* pHost, const CString& strFuncCode)
{
    CString name = CDBAdapter::GetInstance()->ScalarBound(L"SELECT FuncName FROM S_Func WHERE FuncCode=?", {strFuncCode});
    if (name.IsEmpty()) name = strFuncCode;
    CString tip;
    tip.Format(L"[%s]功能正在开发中...", name.GetString());
    if (pHost) ::ShowToolTips(tip, pHost, 96, 0, 0, 1000, 380, 32);
}

} // namespace vel::plugin
