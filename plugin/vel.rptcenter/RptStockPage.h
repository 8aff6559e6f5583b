// What the five stock report pages share: the page frame with its header
// band, Enter running the query (unless the category drop-down is open),
// Escape doing nothing, the category picked in the selector, and the main
// window's commands: export, and print and preview, which these reports do
// not have. Also the helpers their lists are filled with.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "RptCenterBLL.h"
#include "RptPageItems.h"
#include "RptWaitCursor.h"
#include "VelDateTime.h"
#include "VelListCtrlData.h"
#include "VelSelectWnd.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class CRptStockPage : public CDialog {
public:
    enum { IDC_TYPES = 18121 };

    // The category picked: its id, empty for all.
    const CString& TypeID() const { return m_strTypeID; }
    // The page's statistics or query button.
    virtual void OnQuery() = 0;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // printCode: the usage event and privilege of print and preview.
    CRptStockPage(UINT idd, const wchar_t* printCode);

    // The frame of a page template, without controls.
    static DialogTemplate PageTemplate();
    // The category rows, "所有类别" first, in the selector made as the page's child.
    void CreateTypes(CVelSelectWnd& sel, unsigned dropHeight);
    virtual void ExportRows() = 0;
    // The page's category selector; null when it has none.
    virtual CVelSelectWnd* TypeSelector() { return nullptr; }
    // Another report replaced the page: its rows go, its conditions stay.
    virtual void ReleaseRows() {}

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}

    CRptCenterBLL m_bll;
    CString m_strTypeID;

private:
    LRESULT OnPageCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    CString m_strPrintCode;
};


namespace vel::rpt {
// Reads a query's rows into reused buffers: a report of every product would
// otherwise make a dozen strings a row.
class CRowTexts {
public:
    explicit CRowTexts(CppSQLite3Query& q) : m_q(q) {}
    void Next() { m_q.getRowBytes(m_bytes); }
    // The column of that name; -1 when the statement has none (its cells read empty).
    int Field(const wchar_t* name) const;
    const wchar_t* Text(int field);
    bool Empty(int field) const { return field < 0 || m_bytes[static_cast<size_t>(field)].empty(); }
    double Number(int field) { return field < 0 ? 0.0 : m_q.getFloatField(field); }
    // The number with that many decimals ("%.<n>lf").
    const wchar_t* Fixed(double value, int decimals);

private:
    CppSQLite3Query& m_q;
    std::vector<std::string_view> m_bytes;
    std::wstring m_text, m_digits;
};
// A report's rows as its reader gives them, kept compact until the list asks
// for a row (CVelListCtrlNew::SetRowSource): each row's texts as UTF-8, each
// ended by a zero, and its numbers as numbers. A list of every product
// would otherwise hold a formatted text for each of its cells.
class CCompactRows {
public:
    CCompactRows(int texts, int numbers) : m_texts(texts), m_numbers(numbers) {}
    void Clear();
    // A row of those texts (UTF-8) and numbers; missing texts read empty.
    void Add(const std::vector<std::string_view>& texts, const double* numbers);
    // Clear, the memory given back too.
    void Release();
    size_t Size() const { return m_offsets.size(); }
    CString Text(size_t row, int text) const;
    double Number(size_t row, int number) const
    {
        return m_values[row * static_cast<size_t>(m_numbers) + static_cast<size_t>(number)];
    }

private:
    int m_texts, m_numbers;
    std::vector<uint32_t> m_offsets;
    std::string m_bytes;
    std::vector<double> m_values;
};
// The product texts the statistics and amount pages keep per row.
enum ProductText { T_NAME, T_CODE, T_SKUID, T_SKU, T_UNIT, T_COUNT };
extern const std::vector<const wchar_t*> kProductTexts;
// Starts the list row of a kept row (numbered from 1), with its name cell,
// the name's second line (the SKU text and code, or the code) and the code
// cell; the SKU id.
CString StartProductRow(CVelListCtrlData& row, const CCompactRows& rows, int index, int colName, int colSecond,
                        int colCode, COLORREF text, COLORREF back);
// A number cell's text: "*" when hidden, else the number with that many decimals.
const wchar_t* NumberText(std::wstring& cell, double value, int decimals, bool hidden);
// Product pictures as CUtil::GetProdPicByCode gives them, with the picture
// folder read once: a list of every product would check a file a row.
class CProdPictures {
public:
    CProdPictures();
    CString Of(const CString& key) const;

private:
    CString m_default;
    std::unordered_set<std::wstring> m_names; // lower case
};
// A new list row numbered from 1 in its first column.
void StartRow(CVelListCtrlData& row, int index, COLORREF text, COLORREF back);
// The name cell's second line: SKU value text, a blank and the code; the
// code alone for a product without SKU items.
CString SkuAndCode(const CString& strSkuVal, const CString& strCode);
// A date picker's day as YYYY-MM-DD.
CString DayText(const CVelDateTime& picker);
} // namespace vel::rpt
