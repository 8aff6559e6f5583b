// What the customer cards and their pages share: building a page's
// controls, the short notices, reading rows, and the seam through which the
// cards reach the pages and dialogs that other areas of the module build.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PartnerCardPage.h"

#include <json/json.h>

#include <functional>
#include <utility>
#include <vector>

namespace vel::cards {

// The pieces the supplier card shares.
using vel::partnercard::AddCtl;
using vel::partnercard::AskSaveAsNew;
using vel::partnercard::CardMoneyText;
using vel::partnercard::ChildTemplate;
using vel::partnercard::ClearCarriedAmounts;
using vel::partnercard::DlgText;
using vel::partnercard::JsonNum;
using vel::partnercard::JsonStr;
using vel::partnercard::LoadPartnerPhoto;
using vel::partnercard::MovePhotoToCode;
using vel::partnercard::PaintPageTop;
using vel::partnercard::PaintPartnerCard;
using vel::partnercard::ParseDate;
using vel::partnercard::PhotoTitle;
using vel::partnercard::TodayText;
using vel::partnercard::WndText;

// A short notice over the window (1 s); the text is kept for whoever asks.
void Tip(CWnd* parent, const CString& text);
CString LastTip();
void ClearLastTip();


// A JSON object of texts written as one compact line in the order given:
// the row texts of prescriptions and product attributes. Quotes,
// backslashes and control characters are escaped; other text stays as is.
CString OrderedJson(const std::vector<std::pair<CString, CString>>& pairs);

} // namespace vel::cards

// Pages and dialogs of the cards built by other areas of the module (member
// points, communication records, course and box cards and their dialogs).
// The cards call only this; a stand-in page or tip says the function is not
// here yet. The communication page, the course-card pages and the care
// dialogs come with the customer care and service-shop windows.
class CCustCardSeam {
public:
    virtual ~CCustCardSeam() = default;

    // A page of a card: kind "会员积分", "记沟通" (retail card) or "疗程卡"
    // (service card, one per card id; an empty id for a customer without cards).
    virtual CWnd* MakePage(const CString& kind, CWnd* pParent, const CString& custCode, const CString& cardID);
    // Tells a page its customer; with bRefresh it reloads as well.
    virtual void TellPage(const CString& kind, CWnd* pPage, const CString& custName, bool bRefresh);
    // The page's own quiet save, run when the card is saved with messages.
    virtual void SavePage(const CString& kind, CWnd* pPage);
    // A modal dialog: "CMemberSet", "CCustVipScorePOP", "CCustNewCard",
    // "CCSRecordEditDlg", "CCustPrintMer"; nKind is the card type where one is asked.
    virtual void RunDialog(const CString& name, CWnd* pParent, const CString& custCode, const CString& custName,
                           int nKind);

    static CCustCardSeam& Get();
    // Replaces the seam (null: the stand-in again); the caller keeps ownership.
    static void Set(CCustCardSeam* pSeam);
};
