// The texts of the web shop card that need no window: its fingerprint, the
// server's parameter text, the local preview page and the share addresses.
#pragma once

#include "AfxWin.h"

#include <array>
#include <string>

namespace vel::cloud {

// The card's fields in the order the fingerprint joins them.
enum ShopCardField {
    CARD_NAME, CARD_INDUSTRY, CARD_INTRO, CARD_MAINBIZ, CARD_CONTACTOR, CARD_TEL, CARD_WEB, CARD_QQ, CARD_ADDR,
    CARD_LOGO, CARD_PIC1, CARD_PIC2, CARD_PIC3, CARD_PIC4, CARD_PIC5, CARD_FIELDS
};
using ShopCard = std::array<CString, CARD_FIELDS>;

// The nine text fields as the card store keeps them (its cleaning of quotes,
// "|", "," and "%"); the picture paths stay as they are.
ShopCard StoredShopCard(ShopCard card);

// The MD5 (lower-case hexadecimal) the card is stored with: the fields
// joined in order, in the ANSI code page, in a zero-filled buffer of twice
// the joined text's length.
CString ShopCardFingerprint(const ShopCard& card);

// The submission's parameter text (every value percent-encoded), with the
// given update flag ("1" a whole card, "0" one picture).
std::string ShopCardParam(const ShopCard& card, const CString& strAgentNo, const CString& strUpdate);
// The parameter text of one picture upload: slot 0 the logo, 1 to 5 Pic1 to Pic5.
std::string ShopPictureParam(int nSlot, const CString& strFileName, const CString& strAgentNo);
// The file name of a picture path (after its last "\" or "/").
CString ShopPictureName(const CString& strPath);

// The preview page from the template. strDefaultLogo is the picture used
// when the logo is missing; texts are HTML-escaped, paths given as they are
// on disk.
CString ShopCardPreview(const CString& strTemplate, const ShopCard& card, const CString& strDefaultLogo);

// The card's address on the card site; the share page of button 1206
// (QQ Zone), 1018 (Tencent Weibo) or 1019 (Sina Weibo) for it.
CString ShopCardAddress(const CString& strAgentNo);
CString ShopCardShareUrl(UINT nButton, const CString& strCardAddress);

extern const wchar_t kShopShareTitle[];
extern const wchar_t kShopShareSource[];

} // namespace vel::cloud
