// A shop database with products and helpers to store transfer bills, for the
// tests of the transfer bill records, files and stock.
#pragma once

#include "StockFixture.h"

#include "SqlEscape.h"
#include "Util.h"

#include <map>
#include <string>

namespace vel::testing {

// The texts of a bill head and its lines by column name; what a test leaves
// out is the default.
using Fields = std::map<std::wstring, std::wstring>;

// Builds transfer bills as plain text arrays and stores them through the inherited bll. Head and
// Line each pair a fixed column order with defaults, Texts merges in what the test overrides, and
// Store hands the results over. Values travel without their column names, so position alone tells
// them apart.
class TransferTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The same text as the default SendShopName in Head, so a default bill names this shop as
        // its sender; change both together.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    }
    static CStringArray Head(const Fields& f = {})
    {
        // The order is the contract with SaveReqStoreBillData: a name moved, added or dropped here
        // shifts each value after it.
        static const wchar_t* names[] = {L"Type",      L"FileKey",    L"BillCode",      L"SendShopName",
                                         L"RecShopName", L"SendDate",  L"RecDate",       L"SendRemark",
                                         L"RecRemark",  L"SendProdCount", L"SendProdAmount", L"RecProdCount",
                                         L"Status",    L"CreateDate", L"UpdateDate",    L"MD5",
                                         L"DataType",  L"ReqFileKey"};
        // Columns without a default, such as RecDate and MD5, go in as empty text. The totals are
        // not worked out from the lines: 3 pieces for 22 fit a default line (2 for 15) plus one
        // more piece at 7.
        const Fields defaults = {{L"Type", L"1"},           {L"FileKey", L"K1"},         {L"BillCode", L"DBD2026120001"},
                                 {L"SendShopName", L"总店"}, {L"RecShopName", L"分店"}, {L"SendDate", L"2026-12-05 10:00:00"},
                                 {L"SendProdCount", L"3"},  {L"SendProdAmount", L"22"}, {L"RecProdCount", L"0"},
                                 {L"Status", L"0"},         {L"DataType", L"0"}};
        return Texts(names, defaults, f);
    }
    static CStringArray Line(const Fields& f = {})
    {
        static const wchar_t* names[] = {L"BillCode",      L"SendDate",      L"RecDate",        L"ProdID",
                                         L"ProdItemID",    L"ProdCode",      L"ProdName",       L"ProdItemCode",
                                         L"SKUVal",        L"TypeName",      L"UnitName",       L"Price",
                                         L"SalePrice",     L"WholeSalePrice", L"InPrice",       L"SendProdCount",
                                         L"SendProdAmount", L"RecProdCount", L"SendRemark",     L"RecRemark",
                                         L"Status",        L"CreateDate",    L"UpdateDate",     L"TypeFlag",
                                         L"ServiceConfig", L"RuleConfig"};
        // The amount is Price times count, 7.5 x 2 = 15; a test that overrides one of them must
        // override the others itself. BillCode and both dates stay empty unless given.
        const Fields defaults = {{L"ProdID", L"P1"},    {L"ProdCode", L"C1"},     {L"ProdName", L"甲"},
                                 {L"TypeName", L"默认类别"}, {L"UnitName", L"个"}, {L"Price", L"7.5"},
                                 {L"SalePrice", L"10"}, {L"WholeSalePrice", L"8"}, {L"InPrice", L"6"},
                                 {L"SendProdCount", L"2"}, {L"SendProdAmount", L"15"}, {L"RecProdCount", L"0"},
                                 {L"Status", L"0"},     {L"TypeFlag", L"1"}};
        return Texts(names, defaults, f);
    }
    // Taking the array by reference keeps its length N, so the loop can walk name tables of
    // different sizes.
    template <std::size_t N>
    static CStringArray Texts(const wchar_t* const (&names)[N], const Fields& defaults, const Fields& f)
    {
        CStringArray a;
        for (const wchar_t* n : names) {
            // An override wins even when it is empty, which is how a test blanks a defaulted
            // column. A key in f that is not among the names is silently ignored, so a misspelt
            // column leaves the default in place.
            if (auto it = f.find(n); it != f.end()) a.Add(it->second.c_str());
            else if (auto d = defaults.find(n); d != defaults.end()) a.Add(d->second.c_str());
            else a.Add(L"");
        }
        return a;
    }
    BOOL Store(const CStringArray& head, std::initializer_list<CStringArray> lines)
    {
        return bll.SaveReqStoreBillData(head, std::vector<CStringArray>(lines));
    }
    int Rows(const wchar_t* table)
    {
        // The table name is joined into the SQL as it is, so pass only a literal name.
        return Count((std::wstring(L"SELECT COUNT(*) FROM ") + table).c_str());
    }
};

} // namespace vel::testing
