/*
 * Drives a card that shows one account, with m_strAccID as its central state: an empty id means a
 * new account, anything else names the row to read. Host commands, navigator steps and a finished
 * save change that id and then go through LoadAccount or NewAccount, which refill the fields and
 * point the movement list at the same account. OnSave gathers the fields, refuses duplicates and
 * writes inside one transaction, comparing against the amounts LoadAccount remembered. The
 * controls must exist before either fill method runs, so OnInitDialog builds them first and loads
 * last.
 */
#include "AccountEditDlg.h"

#include "AccCurrencyDlg.h"
#include "AccRPListDlg.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "RecPayEditDlg.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelGetSelData.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <list>

using vel::account::Allowed;
using vel::account::ToolTip;

namespace {
// This code also travels as the last argument of the card's own open commands, so OnHostCommand
// treats it as "no account" when it arrives where an id is expected.
const wchar_t kEditCardCode[] = L"FXJZH01";
// Visible only when multi-currency is on and the fields are expanded; ShowFields handles the
// selector itself separately, because it is a member window rather than a template control.
const int kCurrencyControls[] = {CAccountEditDlg::IDC_CUR_LABEL2, CAccountEditDlg::IDC_CURRENCY_BTN,
                                 CAccountEditDlg::IDC_CURRENCY_HINT};
// The controls hidden when the tab strip is expanded over them. A control added to the template
// must be listed here or in kCurrencyControls, or it stays visible in the collapsed state.
const int kFieldControls[] = {CAccountEditDlg::IDC_NAME,        CAccountEditDlg::IDC_BANK,
                              CAccountEditDlg::IDC_BANKNO,      CAccountEditDlg::IDC_INIT,
                              CAccountEditDlg::IDC_CUR,         CAccountEditDlg::IDC_HINT,
                              CAccountEditDlg::IDC_NAME_LABEL,  CAccountEditDlg::IDC_BANK_LABEL,
                              CAccountEditDlg::IDC_BANKNO_LABEL, CAccountEditDlg::IDC_INIT_LABEL,
                              CAccountEditDlg::IDC_CUR_LABEL,   CAccountEditDlg::IDC_DEFAULT,
                              CAccountEditDlg::IDC_POS};
// A missing or null column becomes empty text. Numbers come back as their digits, so a flag stored
// as 1 or as "1" passes the same comparison with L"1".
CString CardText(const Json::Value& v) { return v.isNull() ? CString() : CString(v.asString().c_str()); }
} // namespace

CAccountEditDlg::CAccountEditDlg() : CAccPluginDlg(IDD)
{
    MapMessage(CVelToolBar::MSG_COMMAND, &CAccountEditDlg::OnToolBar);
    MapMessage(CVelPreviousNextBtn::MSG_STEP, &CAccountEditDlg::OnNavStep);
    MapMessage(CVelSSTab::MSG_EXPAND, &CAccountEditDlg::OnExpand);
    MapControl(EN_CHANGE, IDC_INIT, &CAccountEditDlg::OnInitChanged);
    MapCommand(IDC_CURRENCY_BTN, &CAccountEditDlg::OnCurrencyButton);
}

CAccountEditDlg::~CAccountEditDlg() = default;

// Holds the plain Windows controls; the toolbar, navigator, tab strip and currency selector are
// created in OnInitDialog. The bank number and currency labels share the rectangle at 100,144
// here, and Layout separates them when multi-currency is on.
DialogTemplate CAccountEditDlg::GetTemplate() const
{
    using vel::account::AddControl;
    DialogTemplate t = vel::account::PixelTemplate(1000, 600, WS_CHILD | WS_CLIPCHILDREN, L"");
    const DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    AddControl(t, L"STATIC", L"账户名称：", IDC_NAME_LABEL, CRect(100, 84, 170, 105));
    AddControl(t, L"EDIT", L"", IDC_NAME, CRect(170, 80, 370, 105), edit, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"如：王老板（工行）", IDC_HINT, CRect(380, 84, 560, 105));
    AddControl(t, L"STATIC", L"银行名称：", IDC_BANK_LABEL, CRect(100, 114, 170, 135));
    AddControl(t, L"EDIT", L"", IDC_BANK, CRect(170, 110, 370, 135), edit, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"银行帐号：", IDC_BANKNO_LABEL, CRect(100, 144, 170, 165));
    AddControl(t, L"EDIT", L"", IDC_BANKNO, CRect(170, 140, 370, 165), edit, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"币    别：", IDC_CUR_LABEL2, CRect(100, 144, 170, 165));
    AddControl(t, L"BUTTON", L"…", IDC_CURRENCY_BTN, CRect(372, 140, 397, 165), BS_OWNERDRAW);
    AddControl(t, L"STATIC", L"设置账户币别，点击按钮可以修改币别", IDC_CURRENCY_HINT, CRect(405, 144, 640, 165));
    AddControl(t, L"STATIC", L"期初金额：", IDC_INIT_LABEL, CRect(100, 174, 170, 195));
    AddControl(t, L"EDIT", L"0.00", IDC_INIT, CRect(170, 170, 270, 195), edit, WS_EX_CLIENTEDGE);
    AddControl(t, L"STATIC", L"当前金额：", IDC_CUR_LABEL, CRect(280, 174, 350, 195));
    AddControl(t, L"EDIT", L"0.00", IDC_CUR, CRect(350, 170, 450, 195), edit, WS_EX_CLIENTEDGE);
    AddControl(t, L"BUTTON", L"默认收款账户", IDC_DEFAULT, CRect(465, 174, 575, 194), BS_AUTOCHECKBOX | WS_TABSTOP);
    AddControl(t, L"BUTTON", L"刷卡绑定账户", IDC_POS, CRect(585, 174, 695, 194), BS_AUTOCHECKBOX | WS_TABSTOP);
    return t;
}

// The order matters: the currency setting is read before ShowFields and Layout use it, the
// controls are attached before anything writes to them, and LoadAccount comes last because it
// touches the fields, the navigator and the movement list.
BOOL CAccountEditDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pBack = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\custom_bg.png");
    m_pPin = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\Pin.png");
    m_bMulti = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MULTICURRENCY", L"0") == L"1";
    m_name.SubclassDlgItem(IDC_NAME, this);
    m_bank.SubclassDlgItem(IDC_BANK, this);
    m_bankNo.SubclassDlgItem(IDC_BANKNO, this);
    m_init.SubclassDlgItem(IDC_INIT, this);
    m_cur.SubclassDlgItem(IDC_CUR, this);
    // Starts disabled because a new account takes this figure from the opening amount, through
    // OnInitChanged.
    m_cur.EnableWindow(FALSE);
    m_default.SubclassDlgItem(IDC_DEFAULT, this);
    m_pos.SubclassDlgItem(IDC_POS, this);

    m_nav.Init(L"账户", this, IDC_NAV);
    FillNavigator();

    m_toolBar.Create(CRect(0, 0, 100, 40), this, IDC_TOOLBAR);
    m_toolBar.AddItem(101, L"新账户", L"\\images\\toolbar\\add.png", L"新账户", CSize(80, 27), 0, 0, 0);
    m_toolBar.AddItem(102, L"记其他收入", L"\\images\\toolbar\\add.png", L"记收入", CSize(100, 27), 0, 0, 0);
    m_toolBar.AddItem(103, L"记其他支出", L"\\images\\toolbar\\add.png", L"记支出", CSize(100, 27), 0, 0, 0);
    m_toolBar.AddItem(106, L"账户列表", L"\\images\\toolbar\\list.png", L"账户列表", CSize(86, 27), 0, 0, 0);
    m_toolBar.AddItem(105, L"反馈", L"\\images\\toolbar\\diy.png", L"我要反馈", CSize(75, 27), 0, 0, 0);

    m_tabs.Create(CRect(0, 0, 100, 100), this, IDC_TABS);
    // Created as a child of the tab strip, which takes ownership; m_pMovements is a plain pointer
    // for talking to it and must not be deleted here.
    m_pMovements = new CAccRPListDlg(this);
    m_pMovements->Create(CAccRPListDlg::IDD, &m_tabs);
    m_tabs.AddItem(L"收支记录", L"收支记录", m_pMovements);
    m_tabs.SetCurrentItem(0);

    m_currency.Create(this, IDC_CURRENCY, 4, 0);
    m_currency.SetEditEnable(0);
    m_currency.SetListSize(250, 200);
    FillCurrencies();
    m_btnCurrency.SubclassDlgItem(IDC_CURRENCY_BTN, this);
    m_btnCurrency.SetBackgroundImage(L"\\images\\btn\\public\\edit_normal.png", L"\\images\\btn\\public\\edit_press.png",
                                     L"\\images\\btn\\public\\edit_down.png");
    m_btnCurrency.SetButtonTip(L"币别资料维护");
    ShowFields(true);
    CRect rc;
    GetClientRect(&rc);
    // OnSize ignores calls that arrive before the tab strip has a window, so the first layout has
    // to be asked for explicitly.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    LoadAccount();
    return TRUE;
}

// Collects the accounts in a local list and hands them over in one go. If the query throws
// halfway, the items built so far are freed here and the navigator stays empty, since it was
// cleared first. After AddItemList the pointers are no longer this method's to delete.
void CAccountEditDlg::FillNavigator()
{
    m_nav.ClearAll();
    std::list<tagBaseData*> items;
    try {
        for (CppSQLite3Query q = m_bll.GetAccountListQuery(); !q.eof(); q.nextRow()) {
            auto* d = new tagBaseData;
            d->nID = q.getIntField(L"AccID", 0);
            // The id is kept as text as well, because OnNavStep copies strCode into m_strAccID and
            // SetCurrentItemByCode searches by it.
            d->strCode = q.getStringField(L"AccID", L"");
            d->strName = q.getStringField(L"AccName", L"");
            items.push_back(d);
        }
    } catch (CppSQLite3Exception&) {
        for (tagBaseData* d : items) delete d;
        ToolTip(this, L"初始化账户资料出错！");
        return;
    }
    m_nav.AddItemList(items);
}

// Reads the shown text before replacing the rows, so reloading after currency maintenance keeps
// the user's choice. With nothing shown, as on the first fill, the first currency is selected.
void CAccountEditDlg::FillCurrencies()
{
    CStringArray rows;
    CVelGetSelData::GetCurrencyList(&CDBAdapter::GetInstance()->m_db, rows);
    const CString shown = vel::account::SelectorText(m_currency);
    m_currency.SetListData(rows);
    if (shown.IsEmpty()) m_currency.SetSelItemByIndex(0);
    else m_currency.SetWindowTextW(shown);
}

// Commands 100 and 101 open the card on an account. The id comes from p4; if that is zero, 101
// falls back to p1 while 100 has no id. So 101 with p4 zero and p1 "12" loads account 12, and 100
// with p4 zero starts a new account. Other commands are ignored, and the result is 0 in either
// case.
int CAccountEditDlg::OnHostCommand(int nCmd, INT_PTR p1, INT_PTR, INT_PTR, INT_PTR p4)
{
    if (nCmd == 100 || nCmd == 101) {
        // The host passes the account id as its last text.
        const wchar_t* text = reinterpret_cast<const wchar_t*>(p4 ? p4 : (nCmd == 100 ? 0 : p1));
        m_strAccID = text ? CString(text) : CString();
        if (m_strAccID == kEditCardCode) m_strAccID.Empty();
        if (m_strAccID.IsEmpty()) NewAccount();
        else LoadAccount();
    }
    return 0;
}

// Leaves the two amounts and m_bLoaded to the callers: LoadAccount writes "0.00" and NewAccount
// "0", and both reset the flag themselves.
void CAccountEditDlg::ClearFields()
{
    m_name.SetWindowTextW(L"");
    m_bank.SetWindowTextW(L"");
    m_bankNo.SetWindowTextW(L"");
    m_default.SetCheck(0);
    m_pos.SetCheck(0);
    m_currency.SetSelItemByIndex(0);
}

// Blanks the card first, then fills it if the id is set and a row comes back. A failed read leaves
// rows null, so the fields stay blank and m_bLoaded stays false, which tells OnSave that there are
// no loaded amounts to compare with.
void CAccountEditDlg::LoadAccount()
{
    ClearFields();
    m_init.SetWindowTextW(L"0.00");
    m_cur.SetWindowTextW(L"0.00");
    m_cur.EnableWindow(FALSE);
    m_bLoaded = false;
    if (!m_strAccID.IsEmpty()) {
        Json::Value rows;
        try {
            rows = m_bll.GetAccountByID(m_strAccID);
        } catch (CppSQLite3Exception&) {
        }
        if (rows.isArray() && !rows.empty()) {
            const Json::Value& r = rows[0];
            m_name.SetWindowTextW(CardText(r["AccName"]));
            m_bank.SetWindowTextW(CardText(r["AccBankName"]));
            m_bankNo.SetWindowTextW(CardText(r["AccBankNo"]));
            // An account stored without a currency keeps the first entry that ClearFields
            // selected.
            if (!CardText(r["CurName"]).IsEmpty()) m_currency.SetWindowTextW(CardText(r["CurName"]));
            CString amount;
            amount.Format(L"%0.2lf", std::wcstod(CardText(r["InitAmount"]).GetString(), nullptr));
            m_init.SetWindowTextW(amount);
            // The remembered amount is parsed from the rounded text, not from the stored value, so
            // that it equals what an untouched field yields on save. A stored 12.3456 is shown as
            // 12.35 and remembered as 12.35; remembering 12.3456 would make the untouched field
            // look like a change of 0.0044.
            m_dLoadedInit = std::wcstod(amount.GetString(), nullptr);
            amount.Format(L"%0.2lf", std::wcstod(CardText(r["CurAmount"]).GetString(), nullptr));
            m_cur.SetWindowTextW(amount);
            m_dLoadedCur = std::wcstod(amount.GetString(), nullptr);
            m_bLoaded = true;
            m_default.SetCheck(CardText(r["IsDefault"]) == L"1");
            m_pos.SetCheck(CardText(r["IsPOS"]) == L"1");
            m_nav.SetCurrentItemByCode(m_strAccID, 0);
        }
        // An existing account may have its current amount corrected as well, so m_cur is enabled
        // here, whereas NewAccount leaves it disabled.
        for (CWnd* w : {static_cast<CWnd*>(&m_name), static_cast<CWnd*>(&m_bank), static_cast<CWnd*>(&m_bankNo),
                        static_cast<CWnd*>(&m_init), static_cast<CWnd*>(&m_cur)})
            w->EnableWindow(TRUE);
    }
    // Runs for an empty id too, so the list does not go on holding the previous account.
    if (m_pMovements) {
        m_pMovements->SetAccount(m_strAccID);
        m_pMovements->LoadList();
    }
}

// Requires OnInitDialog to have run, since it uses m_pMovements directly.
void CAccountEditDlg::NewAccount()
{
    // Emptied before the amounts are written: setting the opening amount raises EN_CHANGE, and
    // OnInitChanged looks at the id to decide whether to copy it to the current amount.
    m_strAccID.Empty();
    m_bLoaded = false;
    ClearFields();
    for (CWnd* w : {static_cast<CWnd*>(&m_name), static_cast<CWnd*>(&m_bank), static_cast<CWnd*>(&m_bankNo),
                    static_cast<CWnd*>(&m_init)})
        w->EnableWindow(TRUE);
    m_init.SetWindowTextW(L"0");
    m_cur.SetWindowTextW(L"0");
    m_cur.EnableWindow(FALSE);
    m_pMovements->SetAccount(CString());
    m_pMovements->LoadList();
    m_name.SetFocus();
    m_nav.SetCurrentItem(CString(), 1);
}

// For a stored account the two amounts are independent, and the handler leaves the current one
// alone. This also matters while LoadAccount writes the opening amount, since that write raises
// the same notification.
void CAccountEditDlg::OnInitChanged()
{
    // A new account opens with its current amount equal to the opening one.
    if (m_strAccID.IsEmpty() || m_strAccID == L"0") m_cur.SetWindowTextW(m_init.GetWindowStr());
}

// Checks run from cheap to costly: right, name, duplicates, then the transaction. A refusal at any
// stage returns with the card and its id unchanged, apart from the cleaned name.
void CAccountEditDlg::OnSave()
{
    HostCommand(106, Arg(CString(L"040102")));
    if (!Allowed(this, L"040102")) return;
    CString name = m_name.GetWindowStr();
    name = CUtil::GetSafeString(name);
    // The cleaned name goes back into the box before the empty check, so the user sees the text
    // that is being judged and stored.
    m_name.SetWindowTextW(name);
    if (name.IsEmpty()) {
        ToolTip(this, L"请输入账户名称！");
        return;
    }
    CString bank = m_bank.GetWindowStr(), bankNo = m_bankNo.GetWindowStr(),
            currency = vel::account::SelectorText(m_currency);
    bank = CUtil::GetSafeString(bank);
    bankNo = CUtil::GetSafeString(bankNo);
    currency = CUtil::GetSafeString(currency);
    try {
        // When editing, the account's own row is expected among the matches and skipped: for
        // account 5, a row with id 5 passes and a row with id 7 stops the save. For a new account
        // any match stops it. A failed query also stops it, rather than counting as "no
        // duplicate".
        const Json::Value same = m_bll.GetAccountByName(name, bankNo);
        for (const Json::Value& r : same)
            if (m_strAccID.IsEmpty() || CardText(r["AccID"]) != m_strAccID) {
                ToolTip(this, L"该账户名称或账号已经存在，请确认！");
                return;
            }
    } catch (CppSQLite3Exception&) {
        ToolTip(this, L"保存失败！");
        return;
    }
    AccountInfo info;
    info.AccName = name;
    info.AccBankName = bank;
    info.AccBankNo = bankNo;
    info.CurName = currency;
    info.IsDefault = m_default.GetCheck() ? 1 : 0;
    info.IsPOS = m_pos.GetCheck() ? 1 : 0;
    // An empty amount box counts as 0, because wcstod returns 0 when it finds no number.
    info.InitAmount = std::wcstod(m_init.GetWindowStr().GetString(), nullptr);
    info.CurAmount = std::wcstod(m_cur.GetWindowStr().GetString(), nullptr);
    // Money booked elsewhere while the card was open is not the user's change.
    info.HasLoaded = m_bLoaded;
    info.LoadedInit = m_dLoadedInit;
    info.LoadedCur = m_dLoadedCur;
    const bool added = m_strAccID.IsEmpty();
    CString id = m_strAccID;
    // The account, its adjustment records, its log row and its packet go
    // together; the card takes the new id only once they are in.
    const bool ok = vel::db::InTransaction([&] {
        // The steps are chained with && so that the first failure skips the rest. SaveAccount must
        // come first because the packet is made from id, which is still empty for a new account
        // until it is saved. MakeAccountFile reports success as 1, hence the comparison.
        return m_bll.SaveAccount(info, id) &&
               CDBAdapter::GetInstance()->WriteOperateLog(L"资金", L"新增账户", added ? L"新增" : L"修改",
                                                          L"账户名：" + name) &&
               CVelDataCommon::MakeAccountFile(id, CString()) == 1;
    });
    if (!ok) {
        ToolTip(this, L"保存失败！");
        return;
    }
    m_strAccID = id;
    // Rereading makes the stored amounts the new comparison basis; otherwise a second save would
    // measure the same correction from the old figures again.
    LoadAccount();
    HostCommand(105, Arg(CString(L"FZHGL01")));
    // The rebuild discards the position LoadAccount has just set, so the current account is
    // selected again afterwards.
    FillNavigator();
    m_nav.SetCurrentItemByCode(m_strAccID, 0);
    ToolTip(this, L"账户数据保存成功！");
}

LRESULT CAccountEditDlg::OnToolBar(WPARAM wParam, LPARAM)
{
    OnToolbarCommand(static_cast<int>(wParam));
    return 0;
}

// The numbers are those given to AddItem in OnInitDialog; saving arrives under the toolbar's own
// constant. Unknown numbers do nothing.
void CAccountEditDlg::OnToolbarCommand(int nID)
{
    switch (nID) {
    case CVelToolBar::ID_SAVE: OnSave(); break;
    case 101:
        HostCommand(106, Arg(CString(L"040103")));
        NewAccount();
        break;
    case 102: NewRecord(1); break;
    case 103: NewRecord(0); break;
    case 106:
        HostCommand(106, Arg(CString(L"040105")));
        HostCommand(100, Arg(CString(L"FZHGL01")), Arg(CString(kEditCardCode)));
        break;
    case 105:
        HostCommand(106, Arg(CString(L"040106")));
        HostCommand(100, Arg(CString(L"FGNFK01")), Arg(CString(kEditCardCode)));
        break;
    default: break;
    }
}

// nIncome is 1 for income and 0 for expense, and picks both the right to check and the kind of
// dialog. When a record was saved, the card is read again to show the stored balance and its
// movements, and the host is told with command 105.
void CAccountEditDlg::NewRecord(int nIncome)
{
    const wchar_t* code = nIncome ? L"040302" : L"040303";
    HostCommand(106, Arg(CString(code)));
    if (!Allowed(this, code)) return;
    CRecPayEditDlg dlg(nIncome, CString(), m_strAccID, this);
    dlg.DoModal();
    if (!dlg.Saved()) return;
    LoadAccount();
    HostCommand(105, Arg(CString(L"FSZJL01")));
}

LRESULT CAccountEditDlg::OnNavStep(WPARAM, LPARAM lParam)
{
    HostCommand(106, Arg(CString(L"040109")));
    m_nav.SetNextItem(static_cast<int>(lParam));
    const tagBaseData* cur = m_nav.GetCurrentItem();
    // With no current item the id becomes empty, and LoadAccount then shows a blank card.
    m_strAccID = cur ? cur->strCode : CString();
    LoadAccount();
    return 0;
}

LRESULT CAccountEditDlg::OnExpand(WPARAM wParam, LPARAM)
{
    HostCommand(106, Arg(CString(L"040107")));
    // A wParam of 0 means the fields are folded away. The flag must be set before Layout, which
    // reads it to place the tab strip.
    m_bCollapsed = wParam == 0;
    ShowFields(!m_bCollapsed);
    CRect rc;
    GetClientRect(&rc);
    Layout(rc.Width(), rc.Height());
    return wParam;
}

void CAccountEditDlg::ShowFields(bool bShow)
{
    for (int id : kFieldControls) GetDlgItem(id)->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    const bool currency = bShow && m_bMulti;
    for (int id : kCurrencyControls) GetDlgItem(id)->ShowWindow(currency ? SW_SHOW : SW_HIDE);
    m_currency.ShowWindow(currency ? SW_SHOW : SW_HIDE);
}

// Refills whatever the dialog's result, since currencies may have been changed before it was
// closed.
void CAccountEditDlg::OnCurrencyButton()
{
    CAccCurrencyDlg dlg(this);
    dlg.DoModal();
    FillCurrencies();
}

// Swallows Enter and Escape before the dialog's default key handling sees them, so they cannot act
// as OK or Cancel on this embedded page.
BOOL CAccountEditDlg::PreTranslateMessage(MSG* pMsg)
{
    if (vel::account::IsEnterOrEscape(pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// The step buttons take 49 pixels on either side. At 1000 by 600 the toolbar is 874 wide, and the
// tab strip is 871 wide and 370 high, or 523 high when the fields are collapsed. The max calls
// keep a very small window from producing negative sizes.
void CAccountEditDlg::Layout(int cx, int cy)
{
    m_toolBar.MoveWindow(63, 12, std::max(0, cx - 126), 40);
    m_nav.PreviousButton().MoveWindow(0, 0, 49, cy);
    m_nav.NextButton().MoveWindow(cx - 49, 0, 49, cy);
    if (m_bMulti) {
        // The bank number moves beside the bank name; the currency takes its row.
        GetDlgItem(IDC_BANKNO_LABEL)->MoveWindow(380, 114, 70, 21);
        m_bankNo.MoveWindow(450, 110, 200, 25);
        m_currency.MoveWindow(170, 140, 200, 25);
    } else {
        GetDlgItem(IDC_BANKNO_LABEL)->MoveWindow(100, 144, 70, 21);
        m_bankNo.MoveWindow(170, 140, 200, 25);
        m_currency.MoveWindow(170, 140, 0, 0);
    }
    const int top = m_bCollapsed ? 57 : 210;
    m_tabs.MoveWindow(63, top, std::max(0, cx - 63 - 66), std::max(0, cy - top - 20));
}

void CAccountEditDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Sizes can arrive while the controls are still being created, and a minimized window has no
    // useful size to lay out.
    if (!m_tabs.m_hWnd || nType == SIZE_MINIMIZED) return;
    Layout(cx, cy);
    Invalidate(FALSE);
}

void CAccountEditDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The whole client area has to be painted here, because OnEraseBkgnd leaves the background
    // alone.
    dc.FillSolidRect(rc, RGB(246, 247, 251));
    // The 49-pixel margins match the width Layout gives the step buttons.
    CRect card(49, 0, rc.right - 49, rc.bottom);
    if (m_pBack) m_pBack->Draw9grid(dc.GetSafeHdc(), card, CRect(10, 10, 10, 10));
    else dc.FillSolidRect(card, RGB(255, 255, 255));
    if (m_pPin) m_pPin->Draw(dc.GetSafeHdc(), card.left, card.top, m_pPin->GetWidth(), m_pPin->GetHeight());
}
