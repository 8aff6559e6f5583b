// The customer cards in a fresh shop: open them as the host does, type into
// their fields, and watch the pages other areas provide through the seam.
#pragma once

#include "CustTestFixture.h"

#include "cards/CardCommon.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace vel::testing {

// Records what the cards ask of the pages and dialogs of other areas.
class RecordingSeam : public CCustCardSeam {
public:
    struct Call {
        std::wstring what, kind, name;
        bool refresh = false;
    };
    CWnd* MakePage(const CString& kind, CWnd* pParent, const CString& code, const CString& cardID) override
    {
        calls.push_back({L"make", kind.GetString(), cardID.GetString(), false});
        made.push_back({kind.GetString(), code.GetString(), cardID.GetString()});
        return CCustCardSeam::MakePage(kind, pParent, code, cardID);
    }
    void TellPage(const CString& kind, CWnd*, const CString& name, bool bRefresh) override
    {
        calls.push_back({L"tell", kind.GetString(), name.GetString(), bRefresh});
    }
    void SavePage(const CString& kind, CWnd*) override { calls.push_back({L"save", kind.GetString(), L"", false}); }
    void RunDialog(const CString& name, CWnd*, const CString& code, const CString& custName, int nKind) override
    {
        calls.push_back({L"dialog", name.GetString(), custName.GetString(), nKind != 0});
        dialogCodes.push_back(code.GetString());
    }
    // The last call of a kind on a page ("tell", "会员积分").
    const Call* Last(const std::wstring& what, const std::wstring& kind) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what && it->kind == kind) return &*it;
        return nullptr;
    }
    struct Made {
        std::wstring kind, code, cardID;
    };
    std::vector<Call> calls;
    std::vector<Made> made;
    std::vector<std::wstring> dialogCodes;
};

class CardWindowTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer");
        CCustCardSeam::Set(&m_seam);
        vel::cards::ClearLastTip();
    }
    void TearDown() override
    {
        CustWindowTest::TearDown();
        CCustCardSeam::Set(nullptr);
    }
    // Puts text into a control as the user's typing leaves it (the edit
    // tells its parent the change as typing does).
    void Type(CWnd* w, const std::wstring& text)
    {
        ASSERT_NE(nullptr, w);
        w->SetFocus();
        w->SetWindowText(text.c_str());
    }
    // A small JPEG in the program folder.
    void MakeJpeg(const std::string& relative)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(relative.c_str())).parent_path());
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(qRgb(200, 60, 60));
        ASSERT_TRUE(img.save(QString::fromStdString(Path(relative.c_str())), "JPG"));
    }
    bool Exists(const char* relative) const { return std::filesystem::exists(Path(relative)); }
    CString Cust(const wchar_t* col, const wchar_t* name)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM T_Customer WHERE CustName='%s'", col, name);
        return Scalar(sql);
    }
    CString Tip() { return vel::cards::LastTip(); }

    RecordingSeam m_seam;
};

} // namespace vel::testing
