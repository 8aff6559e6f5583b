// Disk errors at every open, write and sync of the product windows' changes
// (a product saved, deleted on the page, in the list, in the item list and
// in the batch window; its main unit and cost changed; an extra unit
// deleted): a change that fails says so, leaves the shop as it was and the
// connection outside a transaction, and the next change goes through.
#include "ProdTestFixture.h"

#include "DiskErrorWalk.h"
#include "FileSyncWatch.h"
#include "MainBLLSupport.h"
#include "PacketOutbox.h"
#include "ProdListDlg.h"
#include "ProdMuMgrDlg.h"
#include "ProdPriceDlgs.h"
#include "ProdUnitDlgs.h"
#include "VelSelectWnd.h"
#include "VelToolBar.h"

#include <functional>
#include <string>

namespace vel::testing {
namespace {

// Makes each change of the product windows fail on the disk and checks that the shop's data stays
// consistent. SetUp reopens the database through the fault layer, so what a test does afterwards
// passes through it. The first test describes every change as a Change and hands its prepare and
// act steps, with the state to compare, to WalkDiskErrors. The second fails the flush of packet
// files after the save and then settles the outbox. The serial number is shared by all steps, so
// repeated passes work on products and prices of their own.
class ProdDiskErrorTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        UseTemplate(L"颜色");
        // Has to follow the base SetUp, which provides the open database, and the template, which
        // is thus written before faults can apply.
        ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    }
    void TearDown() override
    {
        // These windows go before the base TearDown, because they are children of m_host and the
        // list also holds a plain pointer to m_main. IsWindow covers a window that is already
        // gone.
        if (m_list && m_list->IsWindow()) m_list->DestroyWindow();
        m_list.reset();
        if (m_units && m_units->IsWindow()) m_units->DestroyWindow();
        m_units.reset();
        ProdWindowTest::TearDown();
    }
    // A product of its own for each change, with its base unit row.
    CString NextProduct(const wchar_t* prefix, const wchar_t* skuid = L"", int typeFlag = 1)
    {
        // A prepare step may run many times in one walk. The rising number keeps the ids apart, so
        // a product deleted in one pass is not met again in the next.
        const CString id = CString(prefix) + std::to_wstring(++m_serial).c_str();
        AddProd(id, id, id, L"111", skuid, 0, typeFlag);
        AddUnitRow(id, L"111", L"111", 1);
        return id;
    }
    void OpenOnPage(const CString& id)
    {
        // The id travels as a bare pointer, so the caller's string must live until the call is
        // done. Pump then lets the page work off its waiting messages.
        m_page->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
        Pump();
    }
    // Deleting a product or an item keeps its row and sets Status to '0', so success is read from
    // this column and not from a missing row.
    CString Status(const CString& table, const CString& key, const CString& id)
    {
        return Scalar(L"SELECT Status FROM " + table + L" WHERE " + key + L"='" + id + L"'");
    }
    // The notice the change left, or the empty text.
    static CString Told()
    {
        // Meaningful only because the notices are cleared after each prepare; otherwise a text
        // from the preparation could pass for the change's own.
        const auto& n = vel::product::Notices();
        return n.empty() ? CString() : n.back();
    }

    int m_serial = 0;
    CString m_id;
    std::unique_ptr<CProdListDlg> m_list;
    std::unique_ptr<CProdUnitDlg> m_units;
};

// One change, split so that it can be repeated. The act judges success by the database or by the
// window closing, not by the notice, so that the outcome and what the user was told can be checked
// against each other.
struct Change {
    const char* name;
    std::function<void()> prepare;
    std::function<bool()> act; // true when the change was made
    bool logsAttempt = false;  // the operation log records a failed attempt too
};

TEST_F(ProdDiskErrorTest, AFailedChangeIsToldLeavesNothingAndTheNextOneIsMade)
{
    OpenPage();
    // The lambdas work on the fixture by reference, and m_id carries the product from a prepare
    // step to its act.
    const Change changes[] = {
        {"new product saved on the page",
         [&] {
             m_page->NewProduct();
             m_id = CString(L"新茶") + std::to_wstring(++m_serial).c_str();
             Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), m_id.GetString());
             TypeField(CProdItemDlg::IDC_SALEPRICE, L"12.5");
             TypeField(CProdItemDlg::IDC_CURSTOCK, L"3");
         },
         [&] {
             ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
             return Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='" + m_id + L"'") == 1;
         },
         true},
        {"product deleted on the page",
         [&] {
             m_id = NextProduct(L"PD");
             OpenOnPage(m_id);
         },
         [&] {
             // The deletion asks in a message box while SendMessage is still running, so the
             // answer must be waiting before the command is sent.
             ScriptedAnswers answers;
             answers.ShowMessageBox(1);
             m_page->SendMessage(CVelToolBar::MSG_COMMAND, CProdEditExDlg::TOOL_DELETE, 0);
             return Status(L"T_Prod", L"ProdID", m_id) == L"0";
         }},
        {"main unit changed on the page",
         [&] {
             m_id = NextProduct(L"PU");
             OpenOnPage(m_id);
         },
         [&] {
             // The product starts on unit 111; picking 公斤 must leave 119 in its row.
             Pick(m_page->UnitSelector(), L"公斤");
             return Scalar(L"SELECT UnitID FROM T_Prod WHERE ProdID='" + m_id + L"'") == L"119";
         }},
        {"item deleted in the item list",
         [&] {
             m_id = NextProduct(L"PA", L"DFT100", 2);
             AddItem(m_id, m_id + L"-1", m_id + L"-1", L"{\"颜色\":\"红\"}");
             AddItem(m_id, m_id + L"-2", m_id + L"-2", L"{\"颜色\":\"蓝\"}");
             OpenOnPage(m_id);
             // A failed ASSERT leaves only this lambda, not the test, so the act may still run
             // after it.
             ASSERT_EQ(2, m_page->ItemList()->List().GetItemCount());
         },
         [&] {
             // The item's id is read before the click, because a successful deletion changes what
             // row 0 shows.
             const CString item = m_page->ItemList()->List().GetItemText(0, CProdItemListDlg::COL_ITEM);
             m_page->ItemList()->ClickLink(0, CProdItemListDlg::COL_DELETE);
             return Status(L"T_ProdItem", L"ProdItemID", item) == L"0";
         }},
        {"product deleted in the list",
         [&] {
             m_id = NextProduct(L"PL");
             // The window is built on the first pass and kept for the later ones, which only
             // search again.
             if (!m_list) {
                 m_list = std::make_unique<CProdListDlg>(&m_host);
                 m_list->m_pPluginMain = m_main.get();
                 m_list->m_strFuncCode = L"FHPLB01";
                 ASSERT_TRUE(m_list->Create(CProdListDlg::IDD, &m_host));
                 m_list->MoveWindow(0, 0, 1150, 700);
                 m_list->ShowWindow(SW_SHOW);
                 // The first load has to be finished before the search, so that the two do not
                 // compete for the rows.
                 ASSERT_TRUE(PumpUntil([this] { return m_list->FirstLoadDone(); }));
             }
             Type(m_list->GetDlgItem(CProdListDlg::IDC_SEARCH), m_id.GetString());
             KeyPress(m_list->GetDlgItem(CProdListDlg::IDC_SEARCH)->m_hWnd, VK_RETURN);
             Pump();
             // The id is unique, so one row is expected, and the act relies on it when it clicks
             // row 0.
             ASSERT_EQ(1, m_list->RowCount());
         },
         [&] {
             ScriptedAnswers answers;
             answers.ShowMessageBox(1);
             m_list->OnListLinkClick(0, CProdListDlg::COL_DELETE);
             return Status(L"T_Prod", L"ProdID", m_id) == L"0";
         },
         true},
        {"products deleted in the batch window",
         [&] { m_id = NextProduct(L"PB"); },
         [&] {
             // The dialog is declared before the reply that refers to it and lives until DoModal
             // has returned.
             CProdMuMgrDlg dlg(&m_host);
             ScriptedAnswers answers;
             answers.ShowMessageBox(1);
             answers.Dialog([&](CDialog* d) {
                 Pump();
                 Type(d->GetDlgItem(CProdMuMgrDlg::IDC_SEARCH), m_id.GetString());
                 Press(d, CProdMuMgrDlg::IDC_QUERY);
                 // Ticks the row whose id is exactly the one wanted. A search by part of a text
                 // could bring others too: PB1 is also the start of PB10.
                 for (int i = 0; i < dlg.List().GetItemCount(); ++i)
                     if (dlg.List().GetItemText(i, CProdMuMgrDlg::COL_PROD) == m_id)
                         dlg.List().SetCheckbox(i, CProdMuMgrDlg::COL_TICK, 1);
                 Press(d, CProdMuMgrDlg::IDC_DELETE);
                 d->EndDialog(IDCANCEL);
             });
             dlg.DoModal();
             return Status(L"T_Prod", L"ProdID", m_id) == L"0";
         }},
        {"cost changed",
         [&] {},
         [&] {
             // A new cost on every pass, 7.5 for serial 7, so that each pass is a real change and
             // not a repeat of the stored value.
             const std::wstring cost = std::to_wstring(++m_serial) + L".5";
             CProdChangeCostPriceDlg dlg(L"PC", L"", &m_host);
             ScriptedAnswers answers;
             bool closed = false;
             answers.Dialog([&](CDialog* d) {
                 Pump();
                 dlg.DatePicker().SetTime(COleDateTime(2024, 3, 5, 0, 0, 0));
                 Type(d->GetDlgItem(CProdChangeCostPriceDlg::IDC_COST), cost);
                 Press(d, CProdChangeCostPriceDlg::IDC_SAVE);
                 // Success is the window closing by itself. It has to be noted before the
                 // EndDialog below, which would close a refused window too.
                 closed = Closing(d);
                 if (!closed) d->EndDialog(IDCANCEL);
             });
             dlg.DoModal();
             return closed;
         }},
        {"extra unit deleted",
         [&] {
             m_id = NextProduct(L"PX");
             // The unit to delete is an extra one beside the base row from NextProduct, which must
             // not be counted: the act looks for unit 115 alone.
             AddUnitRow(m_id, L"111", L"115", 0, 12);
             if (!m_units) {
                 m_units = std::make_unique<CProdUnitDlg>(&m_host);
                 ASSERT_TRUE(m_units->Create(CProdUnitDlg::IDD, &m_host));
                 m_units->MoveWindow(0, 0, 900, 300);
             }
             // The window is kept between passes, so it has to be pointed at the new product each
             // time.
             m_units->SetProduct(m_id, L"111", L"个", 1);
             ASSERT_EQ(1, m_units->List().GetItemCount());
         },
         [&] {
             ScriptedAnswers answers;
             answers.ShowMessageBox(1);
             m_units->ClickLink(0, CProdUnitDlg::COL_DELETE);
             return Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE MuUnitID='115' AND ProdID='" + m_id + L"'") == 0;
         }},
    };
    // Made once, outside any prepare step, because the cost change works on the same product in
    // every pass.
    AddProd(L"PC", L"成本货品");
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        DiskErrorWalk walk;
        walk.prepare = [&] {
            c.prepare();
            vel::product::Notices().clear();
        };
        walk.save = [&](CString& message) {
            // The act runs first, since the notice read on the next line is the one it leaves.
            const bool made = c.act();
            message = Told();
            return made;
        };
        walk.state = [&] {
            // The state covers the database and both packet folders, so a file left by a failed
            // change counts as a difference. Where a failed attempt is logged on purpose, the log
            // is taken out before comparing.
            const std::string state = ShopState(db(), {Path("CSDataUp"), Path("MobData")});
            return c.logsAttempt ? WithoutLog(state) : state;
        };
        walk.check = [&] {
            EXPECT_FALSE(vel::mainbll::InTransaction()) << "the connection was left inside a transaction";
            EXPECT_EQ(Scalar(L"PRAGMA integrity_check"), L"ok");
        };
        walk.ci = 1;
        walk.ciKinds = 2;
        // Guards against an empty success: if no injected error ever made the change fail, the
        // checks above would have proved nothing.
        EXPECT_GT(WalkDiskErrors(c.name, walk), 0) << "no error made the change fail";
        // A failure may leave the shared database in a state that would mislead the following
        // changes, so the walk stops at the first.
        if (HasFailure()) break;
    }
}

// The packet and the mobile record of a saved product are rows of the
// save's transaction, made durable by its commit: a failed flush of their
// files afterwards leaves the save standing and the rows in place until a
// settling has the files whole and flushed, so every other machine still
// hears of the product. A new product and a change of a saved one, for each
// folder.
TEST_F(ProdDiskErrorTest, AProductWhosePacketCannotBeFlushedKeepsItsRowsUntilSettled)
{
    OpenPage();
    const CString saved = NextProduct(L"PS");
    for (const char* folder : {"CSDataUp", "MobData"}) {
        for (const bool isNew : {true, false}) {
            SCOPED_TRACE(std::string(folder) + (isNew ? ": new product" : ": saved product changed"));
            // The price marks this save. PS1 took serial 1, so the first pass uses 2.5, and the
            // same number is later looked for in the product's row and in its mobile record.
            const std::wstring price = std::to_wstring(++m_serial) + L".5";
            if (isNew) {
                m_page->NewProduct();
                m_id = CString(L"新茶") + std::to_wstring(m_serial).c_str();
                Type(m_page->GetDlgItem(CProdEditExDlg::IDC_NAME), m_id.GetString());
            } else {
                OpenOnPage(saved);
                m_id = saved;
            }
            TypeField(CProdItemDlg::IDC_SALEPRICE, price);
            vel::product::Notices().clear();
            // Counted before the save, so that the end of the pass can ask for exactly one packet
            // more, neither lost nor written twice by the settling.
            const size_t packetsBefore = Packets("BPROD").size();
            // Armed right before the click, so that opening the product and typing cannot use up
            // the failure.
            fault::FailFileSync(folder, 1);
            ClickButton(Editor(), CProdItemDlg::IDC_SAVE);
            const int syncs = fault::AwaitFileSyncs(1, std::chrono::seconds(60));
            // Switched off before the settling, which has to flush the same files and must succeed
            // this time.
            fault::FailFileSync(std::string(), 0);
            ASSERT_GE(syncs, 1) << "nothing of the save was flushed";
            {
                // The price is compared within 0.001 because it is stored as a floating number.
                // The name or the id may match, as a new product is known here by its name and a
                // saved one by its id.
                EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE (ProdName='" + m_id + L"' OR ProdID='" + m_id +
                                L"') AND abs(SalePrice-" + CString(price.c_str()) + L")<0.001"),
                          1);
                EXPECT_GE(Count(L"SELECT COUNT(*) FROM T_PacketOutbox WHERE Path LIKE '" + CString(folder) + L"/%'"), 1);
                ASSERT_TRUE(vel::packet::SettleOutbox());
                EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_PacketOutbox"), 0);
                // A new product gets its id from the save, so it is looked up here before the
                // record's file name can be matched.
                const CString id = Scalar(L"SELECT ProdID FROM T_Prod WHERE ProdName='" + m_id + L"' OR ProdID='" +
                                          m_id + L"'");
                bool recorded = false;
                // A product changed more than once may have several records, and one of them with
                // this price is enough. The size test comes first, because taking 5 from a shorter
                // name's size would wrap round.
                for (const std::string& f : Files("MobData"))
                    if (f.rfind("PROD_" + id.ToUtf8(), 0) == 0 && f.size() > 5 && f.substr(f.size() - 5) == ".json")
                        recorded |= ReadFileBytes(Path("MobData/" + f)).find(CString(price.c_str()).ToUtf8()) !=
                                    std::string::npos;
                EXPECT_TRUE(recorded) << "the mobile record of the saved product";
                EXPECT_EQ(Packets("BPROD").size(), packetsBefore + 1);
            }
        }
    }
}

} // namespace
} // namespace vel::testing
