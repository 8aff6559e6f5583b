#include "StockChangeDlg.h"

#include "FixedDigits.h"
#include "Utf8Into.h"
#include "Util.h"
#include "VelListCtrlData.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

CStockChangeDlg::CStockChangeDlg() : CRptStockFilterPage(IDD, L"【 库存变动报表 】", L"0305", 200)
{
    MapCommand(IDC_DETAIL, &CStockChangeDlg::OnModeSwitch);
}

void CStockChangeDlg::AddItems(DialogTemplate& t) const
{
    t.items.push_back(DialogItem{L"BUTTON", L"明细报表", IDC_DETAIL, CRect(0, 0, 10, 10),
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0});
}

BOOL CStockChangeDlg::OnInitDialog()
{
    m_chkDetail.SubclassDlgItem(IDC_DETAIL, this);
    m_chkDetail.SetCheck(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", L"0") == L"1" ? 1 : 0);
    CRptStockFilterPage::OnInitDialog();
    m_list.SetShowProdPic(COL_PIC, 1);
    return TRUE;
}

int CStockChangeDlg::PlaceAfterButton(int x, int top, int height)
{
    if (!m_chkDetail.GetSafeHwnd()) return x;
    m_chkDetail.MoveWindow(x + 5, top, 80, height);
    return x + 90;
}

std::vector<CRptStockFilterPage::Column> CStockChangeDlg::Columns() const
{
    const int L = LVCFMT_LEFT, R = LVCFMT_RIGHT, C = LVCFMT_CENTER;
    return {{L"行号", C},         {L"货品名称", L},     {L"货品名称", L},     {L"货品名称", L}, {L"销售数量", R},
            {L"进货数量", R},     {L"其他出库数量", R}, {L"其他入库数量", R}, {L"手动调整数量", R},
            {L"变动类别", C},     {L"相关单号", C},     {L"变动数量", R},     {L"变动时间", C}};
}

std::vector<double> CStockChangeDlg::Widths() const
{
    if (m_chkDetail.GetSafeHwnd() && DetailMode()) return {0.05, 0.05, 0.28, 0, 0, 0, 0, 0, 0, 0.15, 0.15, 0.15, 0.14};
    return {0.05, 0.05, 0.28, 0, 0.12, 0.12, 0.12, 0.12, 0.11, 0, 0, 0, 0};
}

void CStockChangeDlg::OnModeSwitch()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    ApplyWidths();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RPTSTOCKCHANGEMODE", DetailMode() ? L"1" : L"0");
    m_list.Invalidate();
}

void CStockChangeDlg::RunStatistics()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    m_rows.clear();
    m_products.clear();
    m_types.clear();
    m_texts.clear();
    m_summary.Clear();
    if (DetailMode()) {
        RunDetail(StartText(), EndText());
        return;
    }
    m_countDot = CUtil::GetCountDecimalDot();
    std::vector<double> sums(5, 0.0);
    try {
        CppSQLite3Query q = m_bll.GetStockChangeRpt(m_strTypeID, m_keyword.GetWindowStr(), StartText(), EndText(), 0);
        m_pictures = vel::rpt::CProdPictures();
        sums = m_summary.AddAll(q, {L"Img", L"ProdName", L"SKUVal", L"ProdCode"},
                                {L"SaleCount", L"PurCount", L"ROutCount", L"RInCount", L"SCount"});
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    if (m_summary.Size())
        m_list.SetRowSource(static_cast<int>(m_summary.Size()), [this](int i) { return SummaryRow(i); });
    const COLORREF sum = RGB(60, 60, 60);
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    for (int k = 0; k < 5; ++k)
        m_list.SetSumText(COL_SALE + k, CUtil::GetFormatString(sums[static_cast<size_t>(k)], m_countDot), sum,
                          COL_SALE + k, DT_RIGHT);
    m_list.Invalidate();
}

CVelListRow CStockChangeDlg::SummaryRow(int index) const
{
    enum { S_IMG, S_NAME, S_SKU, S_CODE };
    const size_t i = static_cast<size_t>(index);
    const COLORREF back = RGB(255, 255, 255), text = RGB(60, 60, 60);
    CVelListCtrlData row(COL_COUNT);
    vel::rpt::StartRow(row, index, text, back);
    row.SetItemImage(0, COL_PIC, L"", m_pictures.Of(m_summary.Text(i, S_IMG)));
    row.SetItemText(0, COL_NAME, m_summary.Text(i, S_NAME), text, back);
    const CString code = m_summary.Text(i, S_CODE), sku = m_summary.Text(i, S_SKU);
    row.SetItemText(0, COL_SKU, sku.IsEmpty() ? code : vel::rpt::SkuAndCode(sku, code), text, back);
    row.SetColSpan(0, COL_NAME, COL_SKU);
    std::wstring cell;
    for (int k = 0; k < 5; ++k)
        row.SetItemText(0, COL_SALE + k, vel::rpt::NumberText(cell, m_summary.Number(i, k), m_countDot, false), text,
                        back);
    return row.GetData();
}

namespace {

// Keys of the products met so far, looked up by the bytes of a row.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

CString Utf8Text(std::string_view bytes)
{
    std::wstring w;
    vel::Utf8ToWideInto(bytes, w);
    return CString(w.c_str());
}

} // namespace

void CStockChangeDlg::RunDetail(const CString& start, const CString& end)
{
    double sumChange = 0;
    m_countDot = CUtil::GetCountDecimalDot();
    try {
        CppSQLite3Query q = m_bll.GetStockChangeRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, 1);
        vel::rpt::CRowTexts r(q);
        const int fImg = r.Field(L"Img"), fName = r.Field(L"ProdName"), fSku = r.Field(L"SKUVal"),
                  fCode = r.Field(L"ProdCode"), fType = r.Field(L"ChangeType"), fBill = r.Field(L"BillCode"),
                  fCount = r.Field(L"Count"), fDate = r.Field(L"ChangeDate");
        const vel::rpt::CProdPictures pictures;
        std::unordered_map<std::string, uint32_t, BytesHash, std::equal_to<>> products;
        std::vector<std::string> types;
        std::vector<std::string_view> bytes;
        std::string lastText;
        uint32_t lastOffset = 0;
        auto field = [&bytes](int f) { return f < 0 ? std::string_view() : bytes[static_cast<size_t>(f)]; };
        for (; !q.eof(); q.nextRow()) {
            q.getRowBytes(bytes);
            LedgerRow row{};
            const std::string_view img = field(fImg);
            auto p = products.find(img);
            if (p == products.end()) {
                r.Next();
                const CString code = r.Text(fCode);
                Product made{r.Text(fName), r.Empty(fSku) ? code : vel::rpt::SkuAndCode(r.Text(fSku), code),
                             pictures.Of(Utf8Text(img))};
                m_products.push_back(std::move(made));
                p = products.emplace(std::string(img), static_cast<uint32_t>(m_products.size() - 1)).first;
            }
            row.product = p->second;
            const std::string_view type = field(fType);
            size_t t = 0;
            while (t < types.size() && types[t] != type) ++t;
            if (t == types.size()) {
                types.emplace_back(type);
                m_types.push_back(Utf8Text(type));
            }
            row.type = static_cast<uint32_t>(t);
            // The rows of one bill follow each other: their texts are kept once.
            std::string text(field(fBill));
            text += '\0';
            text += field(fDate);
            text += '\0';
            if (m_texts.empty() || text != lastText) {
                lastOffset = static_cast<uint32_t>(m_texts.size());
                m_texts += text;
                lastText.swap(text);
            }
            row.text = lastOffset;
            row.count = fCount < 0 ? 0.0 : q.getFloatField(fCount);
            sumChange += row.count;
            m_rows.push_back(row);
        }
    } catch (CppSQLite3Exception&) {
        // The adapter logged the statement; what was read is shown.
    }
    if (!m_rows.empty()) m_list.SetRowSource(static_cast<int>(m_rows.size()), [this](int i) { return DetailRow(i); });
    const COLORREF sum = RGB(60, 60, 60);
    m_list.SetSumText(COL_NO, L"合计", sum, COL_NO, DT_CENTER);
    m_list.SetSumText(COL_CHANGE, CUtil::GetFormatString(sumChange, m_countDot), sum, COL_CHANGE, DT_RIGHT);
    m_list.Invalidate();
}

CVelListRow CStockChangeDlg::DetailRow(int index) const
{
    const COLORREF back = RGB(255, 255, 255), text = RGB(60, 60, 60);
    const LedgerRow& l = m_rows[static_cast<size_t>(index)];
    const Product& p = m_products[l.product];
    CVelListCtrlData row(COL_COUNT);
    vel::rpt::StartRow(row, index, text, back);
    row.SetItemImage(0, COL_PIC, L"", p.picture);
    row.SetItemText(0, COL_NAME, p.name, text, back);
    row.SetItemText(0, COL_SKU, p.second, text, back);
    row.SetColSpan(0, COL_NAME, COL_SKU);
    row.SetItemText(0, COL_TYPE, m_types[l.type], text, back);
    const char* bill = m_texts.data() + l.text;
    const std::string_view billText(bill);
    row.SetItemText(0, COL_BILL, Utf8Text(billText), text, back);
    row.SetItemText(0, COL_DATE, Utf8Text(std::string_view(bill + billText.size() + 1)), text, back);
    std::wstring count;
    vel::AppendFixed(count, l.count, m_countDot);
    row.SetItemText(0, COL_CHANGE, count.c_str(), text, back);
    return row.GetData();
}

void CStockChangeDlg::ExportRows()
{
    const int detail = DetailMode() ? 1 : 0;
    const Book summary{L"货品库存变动报表【%s-%s】",
                       L"货品条码,货品名称,类别,销售数量,进货数量,其他出库数量,其他入库数量,手动调整数量",
                       L"ProdCode,ProdName,TypeName,SaleCount,PurCount,ROutCount,RInCount,SCount",
                       L"-1,-1,-1,8,8,8,8,8",
                       L"货品条码,货品名称,[SKU],类别,销售数量,进货数量,其他出库数量,其他入库数量,手动调整数量",
                       L"ProdCode,ProdName,SKUVal,TypeName,SaleCount,PurCount,ROutCount,RInCount,SCount",
                       L"-1,-1,-1,-1,8,8,8,8,8"};
    const Book rows{L"货品库存变动报表【%s-%s】",
                    L"货品条码,货品名称,类别,变动日期,变动类型,变动数量",
                    L"ProdCode,ProdName,TypeName,ChangeDate,ChangeType,Count",
                    L"-1,-1,-1,-1,-1,8",
                    L"货品条码,货品名称,[SKU],类别,变动日期,变动类型,变动数量",
                    L"ProdCode,ProdName,SKUVal,TypeName,ChangeDate,ChangeType,Count",
                    L"-1,-1,-1,-1,-1,-1,8"};
    ExportRange(detail ? rows : summary, [this, detail](const CString& start, const CString& end) {
        return m_bll.GetStockChangeRpt(m_strTypeID, m_keyword.GetWindowStr(), start, end, detail);
    });
}
