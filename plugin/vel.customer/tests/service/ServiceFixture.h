// A beauty shop for the service pages: two customers, an adviser and a
// technician, a single service, a course card kind and a customer's course
// card; and how a clerk picks from a selector.
#pragma once

#include "CustTestFixture.h"

#include "CustomerBLL.h"
#include "DiskErrorWalk.h"
#include "MainBLLSupport.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "VelGetSelData.h"
#include "VelListCtrl.h"
#include "VelSelectWnd.h"
#include "vipcard/CardListCommon.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace vel::testing {

inline CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

class ServiceShopWindowTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        SetValue(L"_VELSOFTVER", L"MER");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_CLIENT_UPDATE", L"0");
        SetValue(L"MACHNO", L"M01");
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"张三", 0, 0, 0, L"", L"13800000001", L"zs");
        AddCustomer(L"C2", L"O'Neil", 0, 0, 0, L"", L"13800000002", L"on");
        Exec(L"INSERT INTO T_User(ID,UserName,EmployeeNo) VALUES (3,'小美','XM'),(4,'阿芳','AF')");
        Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SearchCode,SalePrice,CostPrice,"
             L"Times,Remark,Status) VALUES (0,'SV1','','MB01','面部护理','mbhlMB01',120,30,1.5,'补水',0),"
             L"(1,'SV2','','LC01','美白疗程','mblcLC01',500,100,1,'',0)");
        Exec(L"INSERT INTO T_CustSerCard(CSCID,SerCardType,CustID,ProdID,ProdItemID,ServiceContent,StartDate,EndDate,"
             L"TotalTime,UsedTime,SalePrice,DiscountPrice,GetAmount,OweAmount,AdviserID,BillCode) VALUES "
             L"('K1',1,'C1','SV2','','十次','2024-01-01','2099-01-01',10,2,600,500,500,0,3,'KK1')");
        CVelGetSelData::ClearCustList();
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = Folder() + L"/" + def;
            return 1;
        };
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            m_exported.push_back(path);
            return 42;
        };
    }
    void TearDown() override
    {
        CExportUi::Reset();
        CVelGetSelData::ClearCustList();
        CustWindowTest::TearDown();
    }
    // Opens the selector's list with its button and clicks the row that
    // shows the text, as a clerk picks.
    void Pick(CVelSelectWnd& s, const wchar_t* text) { PickInSelector(s, text); }
    // Picks handed to a dialog's selectors as the selectors hand them (the
    // disk-error walks set a whole dialog up at once for each round).
    struct HandedPick {
        CVelSelectWnd& sel;
        const wchar_t* shown;
        const wchar_t* pick;
        UINT id;
    };
    static void HandPicks(CWnd& dlg, std::initializer_list<HandedPick> picks)
    {
        for (const HandedPick& p : picks) {
            p.sel.SetWindowTextW(p.shown);
            dlg.SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(p.pick), p.id);
        }
    }
    // A save run with fresh tips: whether it saved, and the tip it showed.
    bool SaveAndTell(const std::function<bool()>& save, CString& message)
    {
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        const bool saved = save();
        message = ToolTipText();
        if (message.IsEmpty()) message = PopupText();
        return saved;
    }
    // After each round of a walk: the connection sound and out of any
    // transaction, the accounts holding what the receipts took (200 to start).
    void ExpectSoundAndAccountsWhole()
    {
        ExpectSoundConnection(db());
        EXPECT_FALSE(vel::mainbll::InTransaction());
        EXPECT_NEAR(Num(L"SELECT SUM(CurAmount) FROM T_Account") - 200,
                    Num(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts"), 0.005)
            << "the accounts hold what the receipts took";
    }
    // Types into a focused edit through the input method, replacing its text.
    void Enter(CWnd& edit, const wchar_t* text)
    {
        edit.SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit.m_hWnd; }));
        edit.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(edit.GetSafeHwnd(), VK_DELETE);
        if (*text) CommitInput(text);
        Pump();
    }
    // Clicks the cell of a page's list (a link cell acts on its row).
    void ClickCell(vel::vipcard::CCardRowList& list, int row, int col)
    {
        CRect rc;
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, rc)) << row << "," << col;
        MouseAway();
        Click(list.GetSafeHwnd(), rc.CenterPoint());
        Pump();
    }
    static CString Column(vel::vipcard::CCardRowList& list, int col)
    {
        CString s;
        for (int r = 0; r < list.GetItemCount(); ++r) s += (r ? L"," : L"") + list.Cell(r, col);
        return s;
    }
    // A service record written as the editor would, for the lists.
    CString AddRecord(const wchar_t* cust, const wchar_t* card, const wchar_t* due, const wchar_t* paid,
                      const wchar_t* free, const wchar_t* date)
    {
        CString id;
        const std::vector<CString> v = {cust, card, L"SV1", L"1.5", L"120", due,  paid, date,
                                        date, L"", L"3", L"4", free,  L"现金", L"0", L"M01"};
        EXPECT_TRUE(vel::db::InTransaction([&] { return CCustomerBLL().SaveCustServiceRecord(id, v); }));
        return id;
    }
    // The texts of the first rows and columns of the last exported sheet.
    std::wstring ExportedText(int rows, int cols)
    {
        if (m_exported.empty()) return std::wstring();
        vel::office::Book book;
        std::string error;
        EXPECT_TRUE(vel::office::ReadBook(vel::NativePath(m_exported.back()), book, &error)) << error;
        std::wstring all;
        if (book.sheets.empty()) return all;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (const auto* cell = book.sheets[0].At(r, c)) all += cell->text + L"|";
        return all;
    }
    std::vector<CString> m_exported;
};

} // namespace vel::testing
