// The sale-order list's rows as read, kept compact until the list shows a
// row: each row's texts as UTF-8 in one buffer and its numbers as numbers,
// with its tick and its place in the shown order. A period of 100,000 lines
// built as list rows at once spent most of a fill on memory it seldom showed.
#pragma once

#include "VelListRow.h"

#include "afx.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSaleOrderListRow;

class COrderListRows {
public:
    struct Style {
        bool detail = false, prices = true;
        int countDot = 2, priceDot = 2;
    };
    struct Totals {
        double ordered = 0, received = 0, amount = 0, deposit = 0;
    };

    // Empty, for rows of that style.
    void Reset(const Style& style);
    // A row of the list's read, its columns found by name on the first row.
    void Add(const CSaleOrderListRow& row);
    int Count() const { return static_cast<int>(m_lines.size()); }
    const Totals& Sums() const { return m_totals; }

    // By shown row: the text of a cell as the list shows it, the list row
    // made, its tick.
    CString Text(int row, int col) const;
    CVelListRow MakeRow(int row) const;
    int Tick(int row) const { return Valid(row) ? m_ticks[LineOf(row)] : -1; }
    void SetTick(int row, int state);
    void TickAll(int state);
    // The rows put in that order: order[i] is the shown row that becomes row i.
    void Reorder(const std::vector<int>& order);

private:
    struct Line {
        const char* orderTexts; // the texts of the order, each ended by a zero
        const char* ownTexts;   // the view's own texts, likewise
        double numbers[6];      // ordered, received, status, audit and two amounts
    };
    bool Valid(int row) const { return row >= 0 && row < Count(); }
    size_t LineOf(int row) const { return static_cast<size_t>(m_shown[static_cast<size_t>(row)]); }
    void TextOf(size_t line, int col, std::wstring& out) const;
    const char* Field(size_t line, int text) const;
    const CString& SkuText(const char* sku) const;

    // The bytes kept in blocks that never move: a row points into them, and
    // a long list grows without copying what it holds. The blocks stay for
    // the next fill.
    const char* Keep(const std::string& bytes);

    Style m_style;
    Totals m_totals;
    std::deque<Line> m_lines;
    std::vector<std::pair<std::unique_ptr<char[]>, size_t>> m_blocks;
    size_t m_block = 0, m_used = 0;
    // The texts being read, and the last order's: an order's lines share them.
    std::string m_own, m_order, m_lastOrder;
    const char* m_lastOrderTexts = nullptr;
    std::vector<int> m_shown; // the line of each shown row
    std::vector<uint8_t> m_ticks;
    std::vector<int> m_columns; // the statement's column of each field, -1 for none
    mutable std::unordered_map<std::string, CString> m_skuTexts;
    mutable std::wstring m_buffer;
};
