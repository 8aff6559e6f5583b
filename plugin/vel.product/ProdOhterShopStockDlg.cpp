/*
 * Asks a web service for the stock of one product in other branches and lists the reply, one row
 * per entry. Opening the window and OnQuery only start a timer; OnTimer stops it and runs
 * QueryStock, so the window can handle its pending messages before the request goes out.
 * QueryStock clears the old result, joins m_strPrefix and m_strProdName into the request, and ends
 * with either rows or a hint laid over the list.
 */
#include "ProdOhterShopStockDlg.h"

#include "AESHelper.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "ProdUi.h"
#include "Util.h"
#include "VelServerUrlEx.h"

using namespace vel::product;

namespace {

const wchar_t* const kOtherShopHeaders[CProdOhterShopStockDlg::COL_COUNT_ALL] = {
    L"行号", L"分店名称", L"货品", L"货品", L"数量", L"USMO", L"ProdID", L"ProdITemID"};
const double kOtherShopWidths[CProdOhterShopStockDlg::COL_COUNT_ALL] = {0.1, 0.2, 0.46, 0, 0.2, 0, 0, 0};

const wchar_t kOtherShopNoConnection[] = L"无法连接到服务器，请确认网络畅通！";
const wchar_t kOtherShopNoStock[] = L"没有找到该货品其他分店的库存数据！";
const wchar_t kOtherShopBadPassword[] = L"当前云账号密码验证失败，请重新登录云账号！";

// Reads a member as text whether it was sent as a string or as a number, so 12 and "12" give the
// same cell. A missing member, null, or a nested value gives an empty string, and the row is still
// listed.
CString OtherShopMember(const Json::Value& v, const char* name)
{
    if (!v.isObject() || !v.isMember(name)) return CString();
    const Json::Value& m = v[name];
    if (m.isString() || m.isNumeric()) return CString(m.asString().c_str());
    return CString();
}

} // namespace

CProdOhterShopStockDlg::CProdOhterShopStockDlg(const CString& strProdName, const CString& strPrefix, CWnd* pParent)
    : CProdModalDlg(IDD, pParent, L"查询分店货品库存", CSize(700, 460), false), m_strProdName(strProdName),
      m_strPrefix(strPrefix)
{
    AddItem(L"STATIC", L"货品名称：", IDC_NAME_LABEL, CRect(20, 40, 80, 65), SS_CENTERIMAGE);
    AddItem(L"EDIT", L"", IDC_NAME, CRect(80, 40, 280, 65), WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    AddItem(L"BUTTON", L"查询", IDC_QUERY, CRect(290, 40, 370, 65), BS_OWNERDRAW | WS_TABSTOP);
    MapCommand(IDC_QUERY, &CProdOhterShopStockDlg::OnQuery);
}

bool CProdOhterShopStockDlg::SplitArgs(const CString& strArgs, CString& strPrefix, CString& strName)
{
    // The prefix's fields are separated by "|", which no value of it may
    // hold: its first "|productName=" is its own.
    static const wchar_t kField[] = L"|productName=";
    const int at = strArgs.Find(kField);
    // On false the output strings are left untouched. Otherwise "a=1|productName=#Tea" gives the
    // prefix "a=1|productName=" and the name "Tea".
    if (at < 0) return false;
    const int end = at + static_cast<int>(wcslen(kField));
    strPrefix = strArgs.Left(end);
    strName = strArgs.Mid(end);
    // Only the one separating "#" is dropped, so a name that itself begins with "#" keeps its own.
    if (!strName.IsEmpty() && strName[0] == L'#') strName = strName.Mid(1);
    return true;
}

BOOL CProdOhterShopStockDlg::OnInitDialog()
{
    CProdModalDlg::OnInitDialog();
    m_lblName.SubclassDlgItem(IDC_NAME_LABEL, this);
    m_editName.SubclassDlgItem(IDC_NAME, this);
    m_btnQuery.SubclassDlgItem(IDC_QUERY, this);
    m_btnQuery.SetRedBtn(1);

    m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 70, 700, 455), this, IDC_LIST);
    for (int c = 0; c < COL_COUNT_ALL; ++c)
        m_list.InsertColumn(c, kOtherShopHeaders[c], c == COL_NO ? LVCFMT_CENTER : LVCFMT_LEFT, 0);
    m_list.SetItemHeight(40);
    m_list.SetBkColor(RGB(255, 255, 255));
    m_list.SetSortEnable(0);
    m_list.SetHeaderShow(1, 24);
    m_editName.SetWindowText(m_strProdName);

    // The hint lies on the list, where the rows would be.
    m_lblHint.Create(L"没有找到其他分店的货品库存信息", WS_CHILD | SS_LEFT, CRect(200, 20, 480, 40), &m_list, IDC_HINT);
    m_lblHint.SetTextColor(RGB(255, 0, 0));
    m_lblHint.ShowWindow(SW_HIDE);

    CRect rc;
    GetClientRect(&rc);
    // Earlier size messages were ignored because the list did not exist yet, so the layout is done
    // here once.
    Layout(rc.Width(), rc.Height());
    CenterWindow();
    // Started last, since the query it triggers needs the list and the hint to exist.
    SetTimer(TIMER_QUERY, 500, nullptr);
    return TRUE;
}

void CProdOhterShopStockDlg::Layout(int cx, int cy)
{
    if (!m_list.m_hWnd) return;
    m_lblName.MoveWindow(20, 40, 60, 25);
    m_editName.MoveWindow(80, 40, 200, 25);
    m_btnQuery.MoveWindow(290, 40, 80, 25);
    // The 75 is the top offset of 70 plus a margin of 5. The lower bound of 0 keeps a very small
    // window from producing a negative height.
    m_list.MoveWindow(0, 70, cx, std::max(0, cy - 75));
    // In the list's own coordinates: 20 below its top, under the header.
    m_lblHint.MoveWindow(200, 20, std::max(0, cx - 220), 20);
    for (int c = 0; c < COL_COUNT_ALL; ++c) m_list.SetColumnWidth(c, static_cast<int>(cx * kOtherShopWidths[c]));
}

void CProdOhterShopStockDlg::OnSize(UINT nType, int cx, int cy)
{
    CProdModalDlg::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

BOOL CProdOhterShopStockDlg::PreTranslateMessage(MSG* pMsg)
{
    // This window told its base class not to swallow keys, so Enter and Escape are caught here;
    // otherwise they would go on to the standard dialog handling.
    if (pMsg->message == WM_KEYDOWN) {
        if (pMsg->wParam == VK_RETURN) {
            OnQuery();
            return TRUE;
        }
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
    }
    return CProdModalDlg::PreTranslateMessage(pMsg);
}

void CProdOhterShopStockDlg::OnQuery()
{
    CString name;
    m_editName.GetWindowText(name);
    name = CUtil::GetSafeString(name);
    name.Trim();
    // The cleaned name is written back, so the box shows exactly what will be asked.
    m_editName.SetWindowText(name);
    // An empty name starts no query, and the earlier name and rows stay.
    if (name.IsEmpty()) {
        CRect rc;
        m_editName.GetClientRect(&rc);
        PopupTip(&m_editName, 10, rc.Height() + 2, L"请输入货品名称！", 2000);
        return;
    }
    m_strProdName = name;
    // Uses the same timer id as the opening query, so a second press within the 100 milliseconds,
    // or one before the first query has run, restarts the wait and leads to one request, not two.
    SetTimer(TIMER_QUERY, 100, nullptr);
}

void CProdOhterShopStockDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_QUERY) {
        CProdModalDlg::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until it is killed. Stopping it before the query keeps one start to
    // one request.
    KillTimer(TIMER_QUERY);
    WaitCursor wait;
    QueryStock();
}

void CProdOhterShopStockDlg::Hint(const wchar_t* szText)
{
    m_lblHint.SetWindowTextW(szText);
    m_lblHint.ShowWindow(SW_SHOW);
    m_lblHint.Invalidate();
}

// The text stays after the hint is hidden, so HintShown tells whether it still applies.
CString CProdOhterShopStockDlg::HintText() const
{
    CString text;
    m_lblHint.GetWindowText(text);
    return text;
}

bool CProdOhterShopStockDlg::HintShown() const { return m_lblHint.IsWindowVisible() != FALSE; }

void CProdOhterShopStockDlg::QueryStock()
{
    // The old rows and hint go first, so a failed request does not leave another product's stock
    // on display.
    m_list.DeleteAllItems();
    m_lblHint.ShowWindow(SW_HIDE);
    CString url;
    // The prefix ends with "productName=", so appending the name completes that field. The joined
    // text is encrypted as a single parameter.
    url.Format(L"%s:%s%s%s", CVelServerUrlEx::m_VELSERVER_URL_MOB_GET.GetString(),
               CVelServerUrlEx::m_VELSERVER_MOB_PORT.GetString(), CVelServerUrlEx::m_VELSERVER_MOB_OTHERSTOCK.GetString(),
               CAESHelper::EncryptParam(m_strPrefix + m_strProdName).GetString());
    CHttpHelper http;
    CString reply = http.SendRequestByGetAsync(url, 20000, 0);
    reply.Trim();
    if (reply.Find(L"Error") >= 0) {
        Hint(kOtherShopNoConnection);
        return;
    }
    // The short status replies have to be tested before the JSON parse. As neither is a JSON
    // object, "000" or "-1" would otherwise end in the connection hint below.
    if (reply == L"000") {
        Hint(kOtherShopNoStock);
        return;
    }
    if (reply == L"-1") {
        Hint(kOtherShopBadPassword);
        return;
    }
    Json::Value v;
    if (!CJsonHelper::ParseJsonData(reply, v) || !v.isObject()) {
        Hint(kOtherShopNoConnection);
        return;
    }
    // A readable reply without entries means no stock was found, unlike an unreadable one, which
    // is reported as a connection problem.
    if (!v.isMember("contents") || !v["contents"].isArray() || v["contents"].empty()) {
        Hint(kOtherShopNoStock);
        return;
    }
    // Counts only the entries that are listed. If the second of three is not an object, the other
    // two become rows 1 and 2 without a gap.
    int row = 0;
    for (const Json::Value& e : v["contents"]) {
        if (!e.isObject()) continue;
        CString no, count;
        no.Format(L"%d", row + 1);
        count.Format(L"%s %s", OtherShopMember(e, "prodCount").GetString(), OtherShopMember(e, "prodUnit").GetString());
        m_list.InsertItem(row, no);
        m_list.SetItemText(row, COL_NO, no);
        m_list.SetItemText(row, COL_SHOP, OtherShopMember(e, "shopName"));
        m_list.SetItemText(row, COL_NAME, OtherShopMember(e, "prodName"));
        m_list.SetItemText(row, COL_PROP, OtherShopMember(e, "extProp"));
        m_list.SetColSpan(row, COL_NAME, COL_PROP);
        m_list.SetItemText(row, COL_COUNT, count);
        m_list.SetItemText(row, COL_USMO, L"");
        m_list.SetItemText(row, COL_PROD, L"");
        m_list.SetItemText(row, COL_ITEM, L"");
        ++row;
    }
    // Reached with 0 when the array had entries but none of them was an object.
    if (row == 0) Hint(kOtherShopNoStock);
    m_list.Invalidate();
}
