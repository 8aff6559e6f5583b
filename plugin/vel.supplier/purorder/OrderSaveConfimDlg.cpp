/*
 * Hands the shared choice dialog this question's dialog id, explanatory texts and layout numbers.
 */
#include "OrderSaveConfimDlg.h"

COrderSaveConfimDlg::COrderSaveConfimDlg(CWnd* pParent)
    : COrderSaveChoiceDlg(IDD, pParent,
                          {L"1：保存为【草案】状态后，可以随时修改订单，但不能签收入库库。", 284,
                           L"2：保存为【已提交】状态后，可以随时签收入库库，但不能修改订单内容。", 300, 295})
{
}
