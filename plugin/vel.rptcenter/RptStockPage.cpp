/*
 * Gives the stock report pages their frame, keyboard handling, category choice and response to the
 * main window's commands, together with the helpers that turn query rows into list cells.
 * CRowTexts reads the current row through reused buffers, while CCompactRows keeps whole results
 * packed until a cell is asked for. The page class leaves the query, the export and the release of
 * rows to derived pages and calls them from key presses and page commands.
 */
#include "RptStockPage.h"

#include "DBAdapter.h"
#include "FixedDigits.h"
#include "MemDC.h"
#include "PaintDC.h"
#include "PluginMain.h"
#include "RptCenterMainDlg.h"
#include "FileSystem.h"
#include "Utf8Into.h"
#include "Util.h"
#include "VelGetSelData.h"

#include <cwctype>
#include <filesystem>

namespace vel::rpt {

// A linear search by name, meant to be done once per query and its index kept for the rows. The -1
// can be passed on: Text and Empty treat it as an empty cell and Number as 0.
int CRowTexts::Field(const wchar_t* name) const
{
    for (int i = 0; i < m_q.numFields(); ++i)
        if (m_q.fieldName(i) == name) return i;
    return -1;
}

// The pointer is good until the next Text call, which reuses the buffer. Next() must have loaded
// the row first.
const wchar_t* CRowTexts::Text(int field)
{
    m_text.clear();
    if (field >= 0) vel::Utf8ToWideInto(m_bytes[static_cast<size_t>(field)], m_text);
    return m_text.c_str();
}

// Uses a buffer apart from Text's, so one result of each can be held together; a second Fixed call
// overwrites the first. 2.5 with two decimals gives "2.50".
const wchar_t* CRowTexts::Fixed(double value, int decimals)
{
    m_digits.clear();
    vel::AppendFixed(m_digits, value, decimals);
    return m_digits.c_str();
}

// The capacity stays, so refilling for another run need not allocate again.
void CCompactRows::Clear()
{
    m_offsets.clear();
    m_bytes.clear();
    m_values.clear();
}

void CCompactRows::Release()
{
    // clear() would keep the capacity; swapping with an empty temporary hands it back when the
    // temporary dies.
    std::vector<uint32_t>().swap(m_offsets);
    std::string().swap(m_bytes);
    std::vector<double>().swap(m_values);
}

// A zero is written for each of the m_texts slots, missing ones too, because Text finds a cell by
// counting zeros. With three slots, "ab" and "c" are stored as ab, 0, c, 0, 0: six bytes, so the
// next row starts at offset 6. A text must not contain a zero itself, `numbers` must hold
// m_numbers values, and 32-bit offsets limit all texts together to 4 GiB.
void CCompactRows::Add(const std::vector<std::string_view>& texts, const double* numbers)
{
    m_offsets.push_back(static_cast<uint32_t>(m_bytes.size()));
    for (int t = 0; t < m_texts; ++t) {
        if (t < static_cast<int>(texts.size())) m_bytes += texts[static_cast<size_t>(t)];
        m_bytes += '\0';
    }
    m_values.insert(m_values.end(), numbers, numbers + m_numbers);
}

// Starts at the row's offset and steps over `text` terminated strings; in a row of "ab" and "c",
// text 1 skips 3 bytes. The row must be below Size() and the text below the slot count.
CString CCompactRows::Text(size_t row, int text) const
{
    const char* at = m_bytes.data() + m_offsets[row];
    for (int t = 0; t < text; ++t) at += std::char_traits<char>::length(at) + 1;
    std::wstring wide;
    vel::Utf8ToWideInto(std::string_view(at), wide);
    return CString(wide.c_str());
}

// The order must match the ProductText enum, whose values index the kept texts.
const std::vector<const wchar_t*> kProductTexts = {L"ProdName", L"ProdCode", L"SKUID", L"SKUVal", L"UnitName"};

CString StartProductRow(CVelListCtrlData& row, const CCompactRows& rows, int index, int colName, int colSecond,
                        int colCode, COLORREF text, COLORREF back)
{
    const size_t i = static_cast<size_t>(index);
    StartRow(row, index, text, back);
    row.SetItemText(0, colName, rows.Text(i, T_NAME), text, back);
    const CString code = rows.Text(i, T_CODE);
    const CString skuID = rows.Text(i, T_SKUID);
    // An id of "0" means no SKU, just like an empty one; the second line is then the code alone.
    const bool sku = !skuID.IsEmpty() && skuID != L"0";
    row.SetItemText(0, colSecond, sku ? SkuAndCode(rows.Text(i, T_SKU), code) : code, text, back);
    row.SetItemText(0, colCode, code, text, back);
    return skuID;
}

// The result points into `cell` and lasts until the caller changes it.
const wchar_t* NumberText(std::wstring& cell, double value, int decimals, bool hidden)
{
    cell.clear();
    if (hidden)
        cell = L"*";
    else
        vel::AppendFixed(cell, value, decimals);
    return cell.c_str();
}

namespace {
// Windows file names ignore case, so folder entries and looked-up names are both lowered before
// they are compared.
std::wstring LowerCase(std::wstring s)
{
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}
} // namespace

// With the error code overload, a folder that cannot be opened leaves the set empty, and Of then
// answers with the default picture.
CProdPictures::CProdPictures() : m_default(CUtil::GetProdPicByCode(CString()))
{
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(vel::NativePath(CUtil::GetPicturePath()), ec))
        m_names.insert(LowerCase(e.path().filename().wstring()));
}

// Key "A12" is looked up as "a12.jpg". Pictures added after construction are not seen until a new
// object is made.
CString CProdPictures::Of(const CString& key) const
{
    // Only a name the folder holds is worth the file check.
    if (key.IsEmpty() || !m_names.count(LowerCase(std::wstring(key.GetString()) + L".jpg"))) return m_default;
    return CUtil::GetProdPicByCode(key);
}

// Must come before the other cells are set, since it inserts row 0 that they are written to.
void StartRow(CVelListCtrlData& row, int index, COLORREF text, COLORREF back)
{
    const std::wstring no = std::to_wstring(index + 1);
    row.InsertItem(0, no.c_str(), text, back);
    row.SetItemText(0, 0, no.c_str(), text, back);
}

CString SkuAndCode(const CString& sku, const CString& code)
{
    if (sku.IsEmpty() || sku == L"0") return code;
    return CUtil::GetProdSKUValSpeed(sku) + L" " + code;
}

// Month and day are zero-padded, so these texts sort in date order.
CString DayText(const CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return t.Format(L"%Y-%m-%d");
}

} // namespace vel::rpt

CRptStockPage::CRptStockPage(UINT idd, const wchar_t* printCode) : CDialog(idd), m_strPrintCode(printCode)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptStockPage::OnPageCommand);
    MapMessage(CVelSelectWnd::MSG_PICK, &CRptStockPage::OnPicked);
}

DialogTemplate CRptStockPage::PageTemplate()
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 1000, 550);
    t.inPixels = true;
    // WS_CLIPCHILDREN keeps the full background fill in OnPaint from drawing over the controls.
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}

void CRptStockPage::CreateTypes(CVelSelectWnd& sel, unsigned dropHeight)
{
    sel.Create(this, IDC_TYPES, 9, 1);
    sel.SetListSize(300, dropHeight);
    CStringArray rows;
    CVelGetSelData::GetProdTypeList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 1);
    sel.SetListData(rows);
}

// OnEraseBkgnd erases nothing, so the whole client area has to be filled here. `mem` is declared
// after `dc` and so is destroyed while `dc` still exists.
void CRptStockPage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRptCenterBLL::PaintPageTop(mem, rc, 72);
}

BOOL CRptStockPage::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        // An open category drop-down takes its own Enter.
        CVelSelectWnd* types = TypeSelector();
        const bool dropOpen = types && types->GetDropWnd().GetSafeHwnd() && types->GetDropWnd().IsWindowVisible();
        // Escape is swallowed whether or not the drop-down is open.
        if (pMsg->wParam == VK_ESCAPE) return TRUE;
        if (!dropOpen) {
            OnQuery();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

LRESULT CRptStockPage::OnPageCommand(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case CRptCenterMainDlg::CMD_HIDDEN: ReleaseRows(); break;
    case CRptCenterMainDlg::CMD_EXPORT: ExportRows(); break;
    case CRptCenterMainDlg::CMD_PRINT:
    case CRptCenterMainDlg::CMD_PREVIEW:
        // These reports do not print: the usage event, the tip, then the
        // privilege, whose refusal is told after the tip.
        if (CPluginMain* host = CRptCenterBLL::HostOf(this))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(m_strPrintCode.GetString()), 0, 0, 0);
        CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
        // The result is not used, as no printing follows; the call is made for its check and
        // message.
        CRptCenterBLL::BeginCommand(this, m_strPrintCode, false);
        break;
    default: break;
    }
    return 0;
}

// "4|Drinks|17" gives the id "17". A null text or one with fewer than three parts clears the id,
// which widens the next query to all categories.
LRESULT CRptStockPage::OnPicked(WPARAM wParam, LPARAM lParam)
{
    CVelSelectWnd* types = TypeSelector();
    if (!types || static_cast<UINT>(lParam) != IDC_TYPES) return 0;
    CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    text.Remove(L'~');
    CStringArray f;
    if (!text.IsEmpty()) CUtil::splitString(text, '|', f);
    // The picked text: the row number, the category's path, its id.
    m_strTypeID = f.GetSize() >= 3 ? f[2] : CString();
    return 0;
}
