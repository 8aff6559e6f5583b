// What the customer and supplier cards and their tab pages share: building a
// page's controls, its top band, the partner photo's files and reading the
// texts of rows and controls.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <json/json.h>

#include <memory>

class CVelImage;

namespace vel::partnercard {

// A control of a page template, placed later by the page's layout.
void AddCtl(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style = 0, DWORD exStyle = 0);
// A child page without frame, in pixels.
DialogTemplate ChildTemplate(int cx, int cy);

// Paints a page white with the common top band over its entry row.
void PaintPageTop(CWnd* page, int bandHeight = 48);

// A partner card's face: the light background, the white panel with its pin
// at the panel's top left corner, and while the fields show the default
// head in the photo frame with the photo over it, inside the frame less the
// inset (left, top, right, bottom).
void PaintPartnerCard(CWnd* card, const CRect& panel, CPoint pin, const CRect& photoFrame, const CRect& inset,
                      CVelImage* photo, bool fieldsShown);
// The picture of a path below the program folder; null when there is none.
std::unique_ptr<CVelImage> LoadPartnerPhoto(const CString& relativePath);

// A partner picture's file title (its path without folders and extension).
CString PhotoTitle(const CString& relativePath);
// After a partner is saved: its picture becomes the code's file in
// userPicFolder, with an upload copy in userPicFolderUp, and the cached
// upload picture is dropped; the new relative path (the old one when there
// is nothing to move). The picture may lie in any folder below the program
// folder. Failing file operations leave what they found: the code's old
// picture is replaced only by a complete new one.
CString MovePhotoToCode(const CString& relativePath, const CString& code);

// A stored partner's card whose name was typed over asks whether it becomes
// a new partner of the kind ("客户", "供应商") rather than renaming the
// stored one (boxStyle: the question's buttons); true for a new one.
bool AskSaveAsNew(CWnd* card, const wchar_t* kind, const CString& oldName, int boxStyle);
// A card that becomes a new partner: the opening debt and the balances shown
// stay with the old partner, as the new one has no opening document behind
// them.
void ClearCarriedAmounts(CWnd* card, CWnd& opening, UINT owedID, UINT prepaidID);

CString JsonStr(const Json::Value& row, const char* key);
double JsonNum(const Json::Value& row, const char* key);
CString WndText(const CWnd* wnd);
CString DlgText(const CWnd* dlg, UINT id);
CString TodayText();
// An amount with two decimals, as the cards show money.
CString CardMoneyText(double v);
// The date of a text; today for an empty or unreadable one.
COleDateTime ParseDate(const CString& text);

} // namespace vel::partnercard
