// Scan-to-pick: codes typed with Enter, each product found sent as one
// record with message 9030 to the window that opened the dialog.
#include "ProdTestFixture.h"

#include "SelProdByCodeDlg.h"
#include "Util.h"

namespace vel::testing {
namespace {

// Runs the scan dialog modally against a host window that collects the records it sends. SetUp
// stores a simple product, a product with one item, and a second product sharing the first one's
// code. Scan types the codes and reports after each whether the dialog stayed open, while
// m_onMessage fills m_records; Fields then cuts a record into its parts. The ini value
// REQSTOREPRODMORE decides whether a hit closes the dialog, so each test sets it before scanning.
class ProdScanTest : public ProdWindowTest {
protected:
    void SetUp() override
    {
        ProdWindowTest::SetUp();
        UseTemplate(L"颜色|尺码");
        AddProd(L"P1", L"矿泉水", L"6901", L"111", L"", 5, 1);
        Exec(L"UPDATE T_Prod SET SalePrice=2,WholeSalePrice=1.5,InPrice=1,Remark='常温' WHERE ProdID='P1'");
        AddProd(L"P2", L"衬衫", L"C1", L"113", L"DFT100", 1, 2);
        AddItem(L"P2", L"I1", L"6902", L"{\"颜色\":\"白\",\"尺码\":\"XL\"}", 1);
        // Two products share a code: the first row is sent.
        AddProd(L"P3", L"矿泉水大瓶", L"6901", L"111", L"", 5, 1);
        // The text is copied into a CString while the message is being handled, so the records do
        // not depend on the sender's buffer afterwards.
        m_host.m_onMessage = [this](UINT msg, WPARAM wParam, LPARAM) {
            if (msg == CSelProdByCodeDlg::MSG_SCANNED && wParam) m_records.push_back(reinterpret_cast<const wchar_t*>(wParam));
        };
    }
    // Scans the codes; returns whether the dialog was still open after each.
    std::vector<bool> Scan(std::vector<std::wstring> codes, const std::wstring& count = L"")
    {
        std::vector<bool> open;
        CSelProdByCodeDlg dlg(&m_host);
        ScriptedAnswers answers;
        // The answer is queued before DoModal, which does not return until the dialog ends.
        answers.Dialog([&](CDialog* d) {
            Pump();
            if (!count.empty()) Type(d->GetDlgItem(CSelProdByCodeDlg::IDC_COUNT), count);
            for (const std::wstring& code : codes) {
                CWnd* edit = d->GetDlgItem(CSelProdByCodeDlg::IDC_CODE);
                Type(edit, code);
                KeyPress(edit->m_hWnd, VK_RETURN);
                // A hit without continuous scanning closes the dialog a moment later.
                EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
                open.push_back(!Closing(d));
                // A closing dialog takes no more codes and needs no EndDialog. The result then
                // ends in false and can be shorter than the list of codes.
                if (!open.back()) return;
                CString left;
                edit->GetWindowText(left);
                // The box must be empty after a hit and after an unknown code alike, or the next
                // code would be added to the old one.
                EXPECT_EQ(L"", left.str());
            }
            d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        return open;
    }
    // Drops the closing '~' and splits at '|', so "a|b~" gives a and b.
    static std::vector<CString> Fields(const CString& record)
    {
        std::vector<CString> out;
        CString r = record;
        r.TrimRight(L'~');
        CStringArray f;
        CUtil::splitString(r, '|', f);
        for (int i = 0; i < f.GetSize(); ++i) out.push_back(f[i]);
        return out;
    }
    std::vector<CString> m_records;
};

TEST_F(ProdScanTest, ContinuousScanningSendsEveryHitAndStaysOpen)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", L"1");
    // Three scans give three records although the first and third codes are equal: repeats are
    // sent again, not merged.
    EXPECT_EQ((std::vector<bool>{true, true, true}), Scan({L"6901", L"6902", L"6901"}, L"3"));
    ASSERT_EQ(3u, m_records.size());
    for (const CString& r : m_records) EXPECT_EQ(L'~', r[r.GetLength() - 1]);
    const std::vector<CString> simple = Fields(m_records[0]);
    ASSERT_EQ(15u, simple.size());
    EXPECT_EQ(L"6901", simple[0].str());
    EXPECT_EQ(L"矿泉水 6901", simple[1].str());
    EXPECT_EQ(L" 6901", simple[2].str());
    EXPECT_EQ(L"个", simple[3].str());
    EXPECT_EQ(L"常温", simple[5].str());
    EXPECT_EQ(L"", simple[7].str());
    EXPECT_EQ(L"P1", simple[8].str());
    EXPECT_EQ(L"6901", simple[10].str());
    // Compares the first character alone, which leaves the format of the count after the 3 open.
    EXPECT_EQ(L"3", simple[13].str().substr(0, 1));
    EXPECT_EQ(L"1", simple[14].str());
    const std::vector<CString> item = Fields(m_records[1]);
    ASSERT_EQ(15u, item.size());
    // Field 7 is the item id, empty for the simple product above, and field 8 is the product id.
    EXPECT_EQ(L"I1", item[7].str());
    EXPECT_EQ(L"P2", item[8].str());
    EXPECT_NE(-1, item[2].Find(L"白"));
    EXPECT_EQ(L"2", item[14].str());
}

TEST_F(ProdScanTest, WithoutContinuousScanningTheFirstHitClosesAndTheChoiceIsRemembered)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", L"0");
    // An unknown code leaves the dialog open; the hit closes it.
    EXPECT_EQ((std::vector<bool>{true, false}), Scan({L"0000", L"6902"}));
    // The unknown code was scanned first, so its notice is at the front.
    EXPECT_EQ(L"没有该条码[0000]的货品记录", vel::product::Notices().front().str());
    EXPECT_EQ(1u, m_records.size());

    CSelProdByCodeDlg dlg(&m_host);
    ScriptedAnswers answers;
    answers.Dialog([&](CDialog* d) {
        Pump();
        Click(d->GetDlgItem(CSelProdByCodeDlg::IDC_MORE)->m_hWnd);
        Pump();
        d->EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    // The fallback passed here is 0, so a 1 must come from what the click stored.
    EXPECT_EQ(L"1", CUtil::GetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", L"0").str());
}

} // namespace
} // namespace vel::testing
