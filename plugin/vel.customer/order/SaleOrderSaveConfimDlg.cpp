/*
 * Hands the base dialog two fixed texts explaining the draft and submitted states.
 */
#include "SaleOrderSaveConfimDlg.h"

CSaleOrderSaveConfimDlg::CSaleOrderSaveConfimDlg(CWnd* pParent)
    : COrderSaveChoiceDlg(IDD, pParent,
                          {L"1：保存为【草案】状态后，可以随时修改订单，但不能发货出库。", 260,
                           L"2：保存为【已提交】状态后，可以随时发货出库，但不能修改订单内容。", 284, 290})
{
}
