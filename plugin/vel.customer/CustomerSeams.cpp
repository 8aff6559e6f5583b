/*
 * Connects the customer cards and sale entry to pages and dialogs they don't create themselves.
 * InstallCustomerSeams registers one CCardSeams object for the cards and fills three callbacks for
 * sale entry. A card asks for a page by its kind text, then uses the same text to pass on the
 * customer's name, refresh the page or save it. Kinds and names not handled here fall through to
 * the base class.
 */
#include "CustomerSeams.h"

#include "CustPluginDlg.h"
#include "DBAdapter.h"
#include "VelControlApi.h"
#include "Util.h"
#include "care/CustCommunicate.h"
#include "care/CustPrintMer.h"
#include "cards/CardCommon.h"
#include "cards/QuickAddProdDlg.h"
#include "cards/VelMonthBalanceDlg.h"
#include "salebill/SaleEntrySeams.h"
#include "service/CSRecordEditDlg.h"
#include "service/CustNewCard.h"
#include "service/CustNewCardDetail.h"
#include "vipcard/CustVipScore.h"
#include "vipcard/MemberSet.h"
#include "vipcard/VipCardPswDlg.h"

namespace vel::customer {
namespace {

// These texts are keys compared by value, so a caller must pass exactly the same characters to
// reach the page.
const wchar_t kPointsPage[] = L"会员积分";
const wchar_t kCommPage[] = L"记沟通";
const wchar_t kCardPage[] = L"疗程卡";

// The plug-in page holding a window: the card whose host opens functions.
CCustPluginDlg* PageOf(CWnd* w)
{
    // Starts with the window itself and climbs through its parents. The result is null when w is
    // null or no plug-in page stands above it.
    for (; w; w = w->GetParent())
        if (auto* page = dynamic_cast<CCustPluginDlg*>(w)) return page;
    return nullptr;
}

// The cards' points, communication and course-card pages and their dialogs.
class CCardSeams : public CCustCardSeam {
public:
    // Each branch follows one pattern: make the object, set what it needs, create its window, and
    // on failure delete the object and return null. The caller gets only pages whose window
    // exists.
    CWnd* MakePage(const CString& kind, CWnd* pParent, const CString& custCode, const CString& cardID) override
    {
        if (kind == kCommPage) {
            // The card is looked up once and captured by pointer. With no card found, choosing a
            // function on the page does nothing.
            CCustPluginDlg* card = PageOf(pParent);
            auto* page = new CCustCommunicate([card](const CString& code) {
                if (card) card->HostCommand(101, CCustPluginDlg::Arg(code));
            });
            if (!page->Create(CCustCommunicate::IDD, pParent)) {
                delete page;
                return nullptr;
            }
            return page;
        }
        if (kind == kCardPage) {
            // One page a card; without an id it says how to open one.
            auto* page = new CCustNewCardDetail(pParent);
            // Customer and card id are set before Create, so they are in place while the window
            // initializes; the list is loaded only once the window exists.
            page->m_strCustCode = custCode;
            page->m_strCardID = cardID;
            if (!page->Create(CCustNewCardDetail::IDD, pParent)) {
                delete page;
                return nullptr;
            }
            page->LoadCardList();
            return page;
        }
        if (kind != kPointsPage) return CCustCardSeam::MakePage(kind, pParent, custCode, cardID);
        auto* page = new CCustVipScore(pParent);
        // Set before Create, so the page already knows that it sits inside a card when its
        // initialization runs.
        page->m_bEmbedded = true;
        if (!page->Create(CCustVipScore::IDD, pParent)) {
            delete page;
            return nullptr;
        }
        return page;
    }
    void TellPage(const CString& kind, CWnd* pPage, const CString& custName, bool bRefresh) override
    {
        // Both the kind text and the real type of the page must match. With a null page or a page
        // of another type, comm stays null and the call moves on to the points page and then to
        // the base class.
        if (auto* comm = kind == kCommPage ? dynamic_cast<CCustCommunicate*>(pPage) : nullptr) {
            comm->SetCustName(custName);
            if (bRefresh) comm->RefreshList();
            return;
        }
        auto* page = kind == kPointsPage ? dynamic_cast<CCustVipScore*>(pPage) : nullptr;
        if (!page) return CCustCardSeam::TellPage(kind, pPage, custName, bRefresh);
        // The name goes in before the list is loaded, so that a refresh runs with the new customer
        // already set.
        page->SetCustName(custName);
        if (bRefresh) page->LoadScoreList();
    }
    void SavePage(const CString& kind, CWnd* pPage) override
    {
        // A record typed before the customer existed is stored with it, silently.
        if (auto* comm = kind == kCommPage ? dynamic_cast<CCustCommunicate*>(pPage) : nullptr) {
            comm->SaveCommunicate(0);
            return;
        }
        // The same double test as in TellPage. Course-card pages are not handled here and go to
        // the base class.
        auto* page = kind == kPointsPage ? dynamic_cast<CCustVipScore*>(pPage) : nullptr;
        if (!page) return CCustCardSeam::SavePage(kind, pPage);
        page->DoScoreExchange(true);
    }
    void RunDialog(const CString& name, CWnd* pParent, const CString& custCode, const CString& custName,
                   int nKind) override
    {
        // Each dialog is a modal stack object, so the call returns after it closes and reports no
        // result. What is passed on differs: some dialogs take the customer's code, some the name,
        // and CMemberSet takes both.
        if (name == L"CMemberSet") {
            CMemberSet dlg(pParent);
            dlg.m_strCustCode = custCode;
            dlg.m_strCustName = custName;
            dlg.DoModal();
        } else if (name == L"CCustNewCard") {
            // nKind 0 a box card, 1 a course card, for the card's customer.
            CCustNewCard dlg(nKind, pParent);
            dlg.SetCustName(custName);
            dlg.DoModal();
        } else if (name == L"CCSRecordEditDlg") {
            // A new service record of the card's customer.
            CCSRecordEditDlg dlg(L"", custCode, pParent);
            dlg.DoModal();
        } else if (name == L"CCustPrintMer") {
            CCustPrintMer dlg(pParent, custCode, CUtil::GetVelMainDlgHwnd());
            dlg.DoModal();
        } else if (name == L"CCustVipScorePOP") {
            CCustVipScorePOP dlg(pParent);
            dlg.SetCustName(custName);
            dlg.DoModal();
        } else {
            CCustCardSeam::RunDialog(name, pParent, custCode, custName, nKind);
        }
    }
};

} // namespace

void InstallCustomerSeams()
{
    // Static because Set receives its address, and the object has to outlive this function. A
    // second call would register the same object again.
    static CCardSeams cards;
    CCustCardSeam::Set(&cards);
    auto& sale = vel::saleentry::Seams();
    sale.quickProd = [](CWnd* parent, const CString& name, CString& record) {
        // A product with its prices and opening stock is made only by whoever
        // may save one in the product editor.
        if (!CDBAdapter::GetInstance()->CheckPrivilege(L"030102")) {
            ShowToolTips(L"您没有权限，请联系管理员！", parent, 96, 0, 0, 1000, 380, 32);
            return false;
        }
        CQuickAddProdDlg dlg(parent);
        dlg.m_strProdNameIn = name;
        // Pressing OK is not enough: an empty record also counts as no product made. On false the
        // caller's record is left unchanged.
        if (dlg.DoModal() != IDOK || dlg.m_strProdRecord.IsEmpty()) return false;
        record = dlg.m_strProdRecord;
        return true;
    };
    // The customer-side text in the second argument is not used. The typed password is handed back
    // only after OK; on cancel, typed keeps its old value.
    sale.cardPassword = [](CWnd* parent, const CString&, CString& typed) {
        CVipCardPswDlg dlg(parent);
        if (dlg.DoModal() != IDOK) return false;
        typed = dlg.m_strPassword;
        return true;
    };
    // Runs the dialog until it is closed and gives sale entry no result.
    sale.monthBalance = [](CWnd* parent) {
        CVelMonthBalanceDlg dlg(parent);
        dlg.DoModal();
    };
}

} // namespace vel::customer
