// The maker's broadcasts on the main window: the hourly fetch into
// BroadCast.txt, the new-message signal on the message button (picture, tip,
// sound) and the button that opens the server message window.
#include "VelMainDlg.h"

#include "BroadCastFile.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "JsonHelper.h"
#include "MD5Checksum.h"
#include "MyMsgDlg.h"
#include "Sound.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelBroadCastWnd.h"
#include "VelControlApi.h"
#include "VelDataCommonPacket.h"
#include "admin/AdminUi.h"

#include <vector>

namespace {

const wchar_t* const kMsgLogo = L"\\mainframe\\skin\\mainBottom\\msg.png";
const wchar_t* const kMsgNewLogo = L"\\mainframe\\skin\\mainBottom\\msg_new.png";

CString BroadcastFile() { return CUtil::GetCurrentPath() + L"\\BroadCast.txt"; }

CString ClientIni(const wchar_t* key)
{ return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L""); }

} // namespace

namespace vel::cloud {

// The digest of the titles the signal compares: their GBK bytes in a
// zero-filled buffer of twice their character count, trailing zeros included.
CString TitlesDigest(const CString& titles)
{
    // Two plain letters give four bytes, the letters and two zeros, and all four are hashed; a
    // Chinese character of two GBK bytes fills its share exactly. Hashing only the used bytes
    // would change the digest and make titles already seen count as new.
    std::vector<BYTE> buf(static_cast<size_t>(titles.GetLength()) * 2, 0);
    const std::string gbk = vel::ToGbk(titles);
    std::copy_n(gbk.begin(), std::min(gbk.size(), buf.size()), buf.begin());
    return CMD5Checksum::GetMD5(buf.data(), static_cast<UINT>(buf.size()));
}

} // namespace vel::cloud

// Sends the stored digest with the request, keeps a usable reply in the file and then posts to the
// window, also when the reply was not usable. With USECUSTOMERCONFIG at "1" it neither fetches nor
// posts.
void CVelMainDlg::GetBroadcast()
{
    try {
        if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1") return;
        const CString key = ClientIni(L"BroadcastMD5");
        CString user, psw, shop, guid, agentNo, referrer;
        CopyHostTexts(user, psw, shop);
        CopySysIds(guid, agentNo, referrer);
        // The worker's own helper: one object never runs two requests at once.
        CHttpHelper http;
        const CString reply = http.GetBroadcast(user, guid, L"STD", key);
        // An empty reply, or one with "Error" anywhere in it, leaves both the file and its digest
        // as they are.
        if (!reply.IsEmpty() && reply.Find(L"Error") < 0) {
            const Json::Value root = CJsonHelper::ParseJsonData(reply);
            if (!root.isNull()) {
                // Looking up a name in a root that is an array would throw, hence the isObject
                // test. A missing md5 gives an empty digest, so the next request sends an empty
                // key. The digest is saved only after the file was written; otherwise a failed
                // write would be remembered as received.
                const Json::Value& md5 = root.isObject() ? root["md5"] : Json::Value::nullSingleton();
                const CString digest = md5.isString() ? CString(md5.asString()) : CString();
                // The list goes whole under its name: the strip and the signal
                // never read half of it.
                if (vel::packet::WriteNamed(vel::NativePath(BroadcastFile()), vel::ToGbk(reply), false))
                    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BroadcastMD5", digest);
            }
        }
        // The strip reloads and the signal runs on the window's thread.
        if (HWND h = GetSafeHwnd()) ::PostMessage(h, WM_VEL_SYNCTIMERSET, TIMER_BROADCASTMSG, 1000);
    } catch (...) {
        CSuperLog::WriteLog(L"GetBroadcast Error.", 1, true);
    }
}

// Reads the file GetBroadcast wrote and sets the message button by it. A missing file or an empty
// list leaves the button as it is; unreadable text, or a list without a message that counts, hides
// it.
void CVelMainDlg::ShowBroadcastMsg()
{
    try {
        CVelBtn& button = m_btn[12];
        const CString path = BroadcastFile();
        if (!CUtil::FileIsExist(path)) return;
        const CString text = CUtil::ReadDataFromFile(path);
        if (CJsonHelper::ParseJsonData(text).isNull()) {
            button.ShowWindow(SW_HIDE);
            return;
        }
        const std::vector<vel::broadcast::Message> list = vel::broadcast::ReadMessages(text);
        if (list.empty()) return;
        CString titles;
        int count = 0;
        for (const auto& m : list) {
            // A message counts when either test holds: gotoUrl 4 with any type, or type "2" with
            // any gotoUrl. The others take no part in the digest.
            if (m.gotoUrl != 4 && m.messageType != L"2") continue;
            titles += m.title;
            ++count;
        }
        if (count == 0) {
            button.ShowWindow(SW_HIDE);
            return;
        }
        const CString seen = ClientIni(L"SysMsgMD5");
        // Kept in the member so that OnMsgButton can store it as seen. Only titles enter it, so a
        // message whose text changes under the same title raises no new signal.
        m_strCurMsgMD5 = vel::cloud::TitlesDigest(titles);
        if (seen.IsEmpty() || seen != m_strCurMsgMD5) {
            m_strMsgLogo = kMsgNewLogo;
            button.SetLogoImage(kMsgNewLogo);
            // Hiding and showing again makes the button's place be redrawn with the new picture.
            button.ShowWindow(SW_HIDE);
            button.ShowWindow(SW_SHOW);
            CRect rc;
            button.GetWindowRect(&rc);
            vel::admin::ShownPopupTips().push_back(L"请点这里查看消息！");
            ShowPopupTips(L"请点这里查看消息！", this, rc.left + 15, rc.top, ARROW_BOTTOM_LEFT, L"", 3000);
            CString wav;
            wav.Format(L"%s//media//newmsg.wav", CUtil::GetCurrentPath().GetString());
            // SND_ASYNC returns at once, so the window's thread is not held while the sound plays.
            if (CUtil::FileIsExist(wav)) PlaySound(wav, nullptr, SND_FILENAME | SND_ASYNC);
        } else {
            m_strMsgLogo = kMsgLogo;
            button.SetLogoImage(kMsgLogo);
            button.ShowWindow(SW_SHOW);
        }
        if (m_pBroadCastWnd && m_pBroadCastWnd->IsWindow()) m_pBroadCastWnd->Refresh();
    } catch (...) {
    }
}

// Storing the digest is what ends the signal: the next ShowBroadcastMsg with the same titles finds
// it equal and sets the plain picture. An empty digest, before any signal run, must not overwrite
// the stored one.
void CVelMainDlg::OnMsgButton()
{
    if (!m_strCurMsgMD5.IsEmpty()) CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SysMsgMD5", m_strCurMsgMD5);
    CVelBtn& button = m_btn[12];
    m_strMsgLogo = kMsgLogo;
    button.SetLogoImage(kMsgLogo);
    button.SetBackgroundImage(L"", L"", L"");
    button.ShowWindow(SW_HIDE);
    button.ShowWindow(SW_SHOW);
    // One message window at a time: the old one loses its window first, then its object, before a
    // new one is made.
    if (m_pMyMsgDlg) {
        if (m_pMyMsgDlg->IsWindow()) m_pMyMsgDlg->DestroyWindow();
        delete m_pMyMsgDlg;
        m_pMyMsgDlg = nullptr;
    }
    auto* dlg = new CMyMsgDlg(this);
    CRect rc;
    button.GetWindowRect(&rc);
    // Position and title are set before Create so that they are there while the window is built.
    // If Create fails, the object stays in m_pMyMsgDlg and the next click deletes it.
    dlg->m_ptAnchor = rc.TopLeft();
    dlg->m_strSelTitle = m_strSelMsgTitle;
    m_pMyMsgDlg = dlg;
    if (dlg->Create(this)) dlg->ShowWindow(SW_SHOW);
}
