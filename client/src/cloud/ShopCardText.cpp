/*
 * Turns a shop card into the texts that leave the form. On submission the fields are cleaned, and
 * the cleaned card feeds both the fingerprint, which shows whether anything changed, and the
 * encoded parameter text for the server. The preview takes another path and fills the marks of an
 * HTML template with escaped fields. The functions share no state, but they index the card by
 * number and so depend on the order of ShopCardField.
 */
#include "ShopCardText.h"

#include "CodePage.h"
#include "CustomerBLLPage.h"
#include "Encode.h"
#include "MD5Checksum.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <vector>

namespace vel::cloud {

const wchar_t kShopShareTitle[] = L"Brenmora-店铺/小微企业客户管理、打理生意的好工具！简单、易用，值得推荐！";
const wchar_t kShopShareSource[] = L"Brenmora";

namespace {

// Text put into the page shows as typed: it can neither open a tag nor end
// the attribute it stands in.
CString CardHtml(const CString& text) { return vel::cust::HtmlEscape(text); }

CString CardPictureLink(const CString& path)
{
    const CString p = CardHtml(path);
    CString link;
    link.Format(L"<a href=\"%s\" target=\"_blank\"><img src=\"%s\" width=\"570\" height=\"380\" alt=\"\" /></a>",
                p.GetString(), p.GetString());
    return link;
}

std::string CardEncoded(const CString& text) { return CEncode::EncodeURL(text).ToUtf8(); }

} // namespace

ShopCard StoredShopCard(ShopCard card)
{
    // Only CARD_NAME to CARD_ADDR are cleaned, so a new text field must stand between them in the
    // enum. The card came by value: the caller's copy keeps its raw text.
    for (int i = CARD_NAME; i <= CARD_ADDR; ++i) CUtil::GetSafeString(card[i]);
    return card;
}

CString ShopCardFingerprint(const ShopCard& card)
{
    CString joined;
    for (const CString& field : card) joined += field;
    const std::string ansi = vel::ToGbk(joined);
    // GBK takes one or two bytes a character, so "AB店" gets 6 bytes: 4 of text and 2 zeros. The
    // zeros are hashed too; a buffer cut to the text would no longer match stored fingerprints.
    std::vector<BYTE> buf(static_cast<size_t>(joined.GetLength()) * 2, 0);
    std::copy_n(ansi.begin(), std::min(ansi.size(), buf.size()), buf.begin());
    return CMD5Checksum::GetMD5(buf.data(), static_cast<UINT>(buf.size()));
}

std::string ShopCardParam(const ShopCard& card, const CString& strAgentNo, const CString& strUpdate)
{
    // The template's order: name, phone, QQ, web address, address, contact,
    // industry, main business, introduction, id, logo, pictures, flag.
    const CString values[] = {card[CARD_NAME],      card[CARD_TEL],      card[CARD_QQ],   card[CARD_WEB],
                              card[CARD_ADDR],      card[CARD_CONTACTOR], card[CARD_INDUSTRY], card[CARD_MAINBIZ],
                              card[CARD_INTRO],     strAgentNo,           card[CARD_LOGO], card[CARD_PIC1],
                              card[CARD_PIC2],      card[CARD_PIC3],      card[CARD_PIC4], card[CARD_PIC5],
                              strUpdate};
    // Filled one value at a time: a long card needs no buffer of a fixed size.
    const std::string tmpl = CString(CVelServerUrlEx::m_VELSERVER_UPLOADSHOPINFO_PARAM).ToUtf8();
    std::string out;
    size_t from = 0;
    for (const CString& v : values) {
        // The search runs in the template, not in the output, so a "%s" inside a value is never
        // filled. "a=%s&b=%s" with x and y gives "a=x&b=y"; values beyond the last placeholder are
        // dropped.
        const size_t at = tmpl.find("%s", from);
        if (at == std::string::npos) break;
        out.append(tmpl, from, at - from);
        out += CardEncoded(v);
        from = at + 2;
    }
    out.append(tmpl, from, std::string::npos);
    return out;
}

std::string ShopPictureParam(int nSlot, const CString& strFileName, const CString& strAgentNo)
{
    ShopCard card;
    // Slot 3 lands in CARD_PIC3, as the logo and the five pictures are neighbours in the enum. The
    // other card fields go out empty.
    card[CARD_LOGO + nSlot] = strFileName;
    return ShopCardParam(card, strAgentNo, L"0");
}

CString ShopPictureName(const CString& strPath)
{
    // ReverseFind gives -1 when the sign is absent, so a bare name comes back whole. In
    // "C:\pics/a.jpg" the last separators are at 2 and 7, and the name starts at 8.
    const int cut = std::max(strPath.ReverseFind(L'\\'), strPath.ReverseFind(L'/'));
    return strPath.Mid(cut + 1);
}

CString ShopCardPreview(const CString& strTemplate, const ShopCard& card, const CString& strDefaultLogo)
{
    CString page = strTemplate;
    page.Replace(L"【strShopname】", CardHtml(card[CARD_NAME]));
    const CString& logo = card[CARD_LOGO];
    page.Replace(L"【strLogo】", CardHtml(!logo.IsEmpty() && CUtil::FileIsExist(logo) ? logo : strDefaultLogo));
    page.Replace(L"【strShopIntro】", CardHtml(card[CARD_INTRO]));
    page.Replace(L"【strMainBiz】", CardHtml(card[CARD_MAINBIZ]));
    page.Replace(L"【strTel】", CardHtml(card[CARD_TEL]));
    page.Replace(L"【strQQ】", CardHtml(card[CARD_QQ]));
    CString web = card[CARD_WEB];
    if (web.GetLength() > 4 && web.Left(4).MakeLower() != L"http") web = L"http://" + web;
    CString webLink;
    webLink.Format(L"<a href='%s'style='color:#0000FF'>%s</a>", CardHtml(web).GetString(), CardHtml(web).GetString());
    page.Replace(L"【strEmail】", webLink);
    page.Replace(L"【strContactor】", CardHtml(card[CARD_CONTACTOR]));
    page.Replace(L"【strAddr】", CardHtml(card[CARD_ADDR]));
    int pictures = 0;
    for (int i = 0; i < 5; ++i) {
        const CString& pic = card[CARD_PIC1 + i];
        CString key;
        key.Format(L"【strP%d】", i + 1);
        page.Replace(key, pic.IsEmpty() ? CString() : CardPictureLink(pic));
        if (!pic.IsEmpty()) ++pictures;
    }
    CString items;
    if (pictures == 0) {
        items = L"<li>1</li>";
    } else {
        // Three pictures give the items 2 and 3, one picture gives none. Without pictures the
        // single item 1 stands for the default picture.
        for (int n = 2; n <= pictures; ++n) {
            CString item;
            item.Format(L"<li>%d</li>", n);
            items += item;
        }
    }
    page.Replace(L"【nPicCount】", items);
    page.Replace(L"【strDefaultPic】", pictures == 0 ? CardPictureLink(L"img/default.png") : CString(L" "));
    return page;
}

CString ShopCardAddress(const CString& strAgentNo)
{
    CString address;
    address.Format(L"%s/%s/", CVelServerUrlEx::m_BRMWEB_HOME_PAGE.GetString(), strAgentNo.GetString());
    return address;
}

CString ShopCardShareUrl(UINT nButton, const CString& strCardAddress)
{
    // The card address becomes one query value, so its own ":" and "/" must be encoded. An unknown
    // button leaves the result empty.
    const CString card = CEncode::EncodeURL(strCardAddress);
    CString url;
    switch (nButton) {
    case 1206:
        url.Format(L"https://sns.qzone.qq.com/cgi-bin/qzshare/cgi_qzshare_onekey?url=%s&title=%s&from=%s",
                   card.GetString(), kShopShareTitle, kShopShareSource);
        break;
    case 1018:
        url.Format(L"http://share.v.t.qq.com/index.php?c=share&a=index&url=%s&title=%s&appkey=", card.GetString(),
                   kShopShareTitle);
        break;
    case 1019:
        url.Format(L"http://service.weibo.com/share/share.php?url=%s&title=%s&appkey=&ralateUid=", card.GetString(),
                   kShopShareTitle);
        break;
    default: break;
    }
    return url;
}

} // namespace vel::cloud
