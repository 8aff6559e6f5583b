// What the disk-error walks over the sale windows share: the shop with the
// customer 张三 (C9) on a connection through the failing file layer, a save
// as the clerk meets it, and the rules every stored sale bill keeps.
#pragma once

#include "SaleEntryFixture.h"

#include "DiskErrorWalk.h"
#include "KillWhileSaving.h"
#include "MainBLLSupport.h"

#include <functional>

namespace vel::testing {

class SaleWalkTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        AddCustomer(L"C9", L"张三");
        CVelGetSelData::ClearCustList();
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }
    // A save through a window (1: saved); `told` is what the clerk was told:
    // the tool tip, or else the pop-up.
    bool SaveTelling(const std::function<int()>& save, CString& told)
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        const bool saved = save() == 1;
        told = ToolTipText();
        if (told.IsEmpty()) told = PopupText();
        return saved;
    }
    void ExpectWholeSaleBills()
    {
        EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
        EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        for (const SavedRule& r : kNothingOfABillWithoutIt) EXPECT_EQ(Count(r.sql), 0) << r.what;
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale s WHERE NOT EXISTS (SELECT 1 FROM T_SaleList WHERE "
                        L"SaleID=s.SaleID) OR (SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillType=1 AND "
                        L"BillCode=s.BillCode)<>1"),
                  0)
            << "a bill without its lines or receipt";
        EXPECT_NEAR(Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"),
                    Num(L"SELECT IFNULL(SUM(OweAmount),0) FROM T_Sale"), 0.005)
            << "the customer owes what the bills owe";
    }
};

} // namespace vel::testing
