// A database with a few products for the tests of the stock operations.
#pragma once

#include "DBAdapterFixture.h"
#include "ProductBLL.h"

#include <string>

namespace vel::testing {

class StockTest : public DBAdapterTest {
protected:
    // A simple product with its stock and prices.
    void AddProd(const wchar_t* id, const wchar_t* name, double stock, int typeFlag = 1, double sale = 0,
                 double whole = 0, double in = 0);
    // An item of an advanced product (the product row is made when missing).
    void AddItem(const wchar_t* prod, const wchar_t* item, double stock, const wchar_t* status = L"1",
                 const wchar_t* skuVal = L"");
    double Number(const CString& sql);
    double ProdStock(const wchar_t* prod);
    double ItemStock(const wchar_t* item);
    // Ledger rows of a product as "type:count" joined by "," in id order.
    CString Ledger(const wchar_t* prod, const wchar_t* item = L"");

    CProductBLL bll;
};

} // namespace vel::testing
