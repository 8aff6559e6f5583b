// The main window's life: building it, OnInitDialog's start-up order, and
// the shut-down that stops the workers before anything they use goes away.
#include "VelMainDlg.h"

#include "PrivateFiles.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "DBSchema.h"
#include "CodePage.h"
#include "Encode.h"
#include "HttpHelper.h"
#include "FileSystem.h"
#include "LoadingDlg.h"
#include "MD5Checksum.h"
#include "PopupShortCut.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProgramFolder.h"
#include "RepairProgress.h"
#include "ShellUi.h"
#include "ShortCutBar.h"
#include "VelBroadCastWnd.h"
#include "SuperLog.h"
#include "UpgradeProgress.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "DownloadJob.h"
#include "VelDataCommonPacket.h"
#include "VelMainBLL.h"
#include "VelProgramIcon.h"
#include "VelServerUrlEx.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Set by the constructor and cleared by the destructor, so VelMainDlg() returns null before and
// after the window object's life.
CVelMainDlg* g_mainDlg = nullptr;

// The deployment's fixed part of the machine code.
const wchar_t kMachineSalt[] = L"BRM-7Q2D-X4KP-9W";
// System setting recording that the function styles of a new database were set.
const wchar_t kFuncStylesSetting[] = L"FUNCSTYLEDEFAULTS";

} // namespace

CVelMainDlg* VelMainDlg() { return g_mainDlg; }

CVelMainDlg::CVelMainDlg(CString /*strArg*/, CWnd* pParent)
    : CDialog(IDD_VELCLIENT_DIALOG, pParent), CPluginMain(nullptr), m_tabCtrl(this)
{
    g_mainDlg = this;
    m_strMainLogo.Format(L"\\mainframe\\skin\\mainlogo_%s.png", L"STD");
    // The customer's logo replaces the standard one only if it is named and its file exists;
    // otherwise the path set above stays.
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1") {
        const CString logo = CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERLOGO", L"");
        if (!logo.IsEmpty() && CUtil::FileIsExist(CUtil::GetCurrentPath() + L"\\mainframe\\skin\\" + logo))
            m_strMainLogo = L"\\mainframe\\skin\\" + logo;
    }
    m_strUserPic = L"\\mainframe\\skin\\mainBottom\\user_head.png";

    MapMessage(WM_TAB_PAGESHOWN, &CVelMainDlg::OnTabPageShown);
    MapMessage(WM_TAB_PAGECLOSE, &CVelMainDlg::OnTabPageClose);
    MapMessage(WM_TAB_PAGEFOCUS, &CVelMainDlg::OnTabPageFocus);
    MapMessage(WM_VEL_SYNCTIMER, &CVelMainDlg::OnSyncTimerMessage);
    MapMessage(WM_VEL_SYNCTIMERSET, &CVelMainDlg::OnSyncTimerSet);
    MapMessage(WM_VEL_SYNCUI, &CVelMainDlg::OnSyncUi);
    MapMessage(WM_VEL_ONLINEREPORT, &CVelMainDlg::OnOnlineReportUi);
    MapMessage(WM_VEL_OPENFUNCMSG, &CVelMainDlg::OnOpenFuncMessage);
    MapMessage(WM_VEL_SHORTCUT, &CVelMainDlg::OnShortCutMessage);
    MapMessage(WM_VEL_OPENFUNC, &CVelMainDlg::OnOpenFuncByCode);
    MapMessage(WM_VEL_HELPRESET, &CVelMainDlg::ResetFuncHelp);
    MapMessage(WM_VEL_APPINSTALLED, &CVelMainDlg::OnAppInstalled);
    MapMessage(WM_VEL_RELOADMSG, &CVelMainDlg::OnReloadMessage);
    MapMessage(WM_VEL_SHOWMSG, &CVelMainDlg::OnShowMessage);
    MapMessage(WM_VEL_FREEPLUGINS, &CVelMainDlg::OnFreePlugins);
    MapMessage(WM_VEL_RESTART, &CVelMainDlg::OnRestartProgram);
    MapMessage(WM_VEL_OPENWITHTEXT, &CVelMainDlg::OnOpenWithText);
    MapMessage(WM_VEL_EVENTLOG, &CVelMainDlg::OnEventLogMessage);
    MapMessage(WM_TAB_CLOSEFUNC, &CVelMainDlg::CloseModuleTabs);
    MapMessage(WM_VEL_PRINT, &CVelMainDlg::OnPrintMessage);
    MapMessage(WM_VEL_PRINTPREVIEW, &CVelMainDlg::OnPrintPreviewMessage);
    MapMessage(WM_VEL_PRINTDESIGN, &CVelMainDlg::OnPrintDesignMessage);
    MapMessage(WM_VEL_PRINTSET, &CVelMainDlg::OnPrintSetMessage);
    MapMessage(WM_VEL_ORDEREXCHANGE, &CVelMainDlg::OnOrderExchange);
    MapMessage(WM_VEL_CLOSEFUNCTAB, &CVelMainDlg::OnCloseFuncTab);
    MapMessage(WM_VEL_NEWVERSION, &CVelMainDlg::OnNewVersion);
    MapMessage(WM_VEL_IGNORED1, &CVelMainDlg::OnIgnored);
    MapMessage(WM_VEL_IGNORED2, &CVelMainDlg::OnIgnored);
    MapMessage(WM_VEL_SECONDSCREEN, &CVelMainDlg::OnSecondScreen);
    MapMessage(WM_VEL_DATADIFF, &CVelMainDlg::OnDataDiff);
    MapMessage(WM_VEL_GSMQUEUE, &CVelMainDlg::OnGsmSend);
    MapMessage(WM_VEL_SMSTOPUP, &CVelMainDlg::OnSmsLowBalance);
    // Devices: the caller-ID box's events, its channels' status lines, the call list.
    MapMessage(3024, &CVelMainDlg::OnPhoneBoxEvent);
    MapMessage(4024, &CVelMainDlg::OnChannelStatus);
    MapCommand(IDC_MAIN_CALLLIST, &CVelMainDlg::OpenCallList);
    MapMessage(WM_VEL_GSMTIMER, &CVelMainDlg::OnGsmTimer);
    MapMessage(WM_VEL_SIMEMPTY, &CVelMainDlg::OnSimCardEmpty);
    MapCommandRange(ID_SYS_UPDATE, 2100, &CVelMainDlg::OnSysMenuCommand);
    MapCommandRange(ID_MODULE_FIRST, ID_MODULE_LAST, &CVelMainDlg::OnModuleButton);
    MapCommand(IDC_MAIN_CLOSE, &CVelMainDlg::OnCloseCommand);
    MapCommand(IDC_MAIN_MAX, &CVelMainDlg::ToggleMaximize);
    MapCommand(IDC_MAIN_SYSMENU, &CVelMainDlg::OnSysMenuButton);
    MapCommand(IDC_MAIN_USERCENTER, &CVelMainDlg::OnUserCenter);
    MapCommand(IDC_MAIN_CHAT, &CVelMainDlg::OnOnlineChat);
    MapCommand(IDC_MAIN_HELP, &CVelMainDlg::ShowFuncHelp);
}

CVelMainDlg::~CVelMainDlg()
{
    // Destroying the window first lets OnDestroy run while the object is still whole. The two
    // calls after it cover a window that was never created; after a normal OnDestroy they find the
    // worker threads already joined.
    if (IsWindow()) DestroyWindow();
    StopWorkers();
    WaitForThreads();
    delete m_pShortCutBar;
    delete m_pBroadCastWnd;
    // A newer dialog may have taken the pointer over, and its entry must survive the end of this
    // one.
    if (g_mainDlg == this) g_mainDlg = nullptr;
}

DialogTemplate CVelMainDlg::GetTemplate() const
{
    DialogTemplate t;
    t.caption = L"Brenmora";
    t.rect = CRect(0, 0, 880, 620);
    // The size counts as pixels, not dialog units, and so matches the 880 by 620 that OnInitDialog
    // sets again before centring.
    t.inPixels = true;
    t.style = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    return t;
}

CString CVelMainDlg::MainWindowTitle() { return CUtil::GetMainWindowTitle(); }

CString CVelMainDlg::ProgramFile(CString strRelative) const { return m_strAppPath + L"\\" + strRelative; }

// Each stage relies on the ones before it: paths, then the database, the function table and
// published settings, the account, the controls and last the timers. An exception from any stage
// ends in the catch blocks, which show a message and end the process, so the window does not run
// half built.
BOOL CVelMainDlg::OnInitDialog()
{
    try {
        CDialog::OnInitDialog();
        ModifyStyle(WS_CAPTION, WS_BORDER);
        SetProgramIcon(m_hWnd);

        m_hMainWnd = m_hWnd;
        m_strAppPath = CUtil::GetCurrentPath(false);
        // ProgramFile puts its own backslash between folder and name, so the folder is kept
        // without one.
        m_strAppPath.TrimRight(L'\\');
        CUtil::SetVelMainDlgHwnd(m_hWnd);
        if (!CUtil::DirIsExist(ProgramFile(L"BugReport"))) CUtil::DirIsExist(ProgramFile(L"BugReport"), 1);
        RegOCXCtrl();

        CUtil::CreateMemoryMapping(L"_VELSOFTVER", Edition());
        CUtil::CreateMemoryMapping(L"_VELCUSTVER", L"");
        CUtil::CreateMemoryMapping(L"MACHNO", GetMachineCode(FALSE));

        // Database steps: open, tables, the client id, print tables, schema
        // upgrade and the one-time repairs.
        CDBAdapter* db = CDBAdapter::GetInstance();
        // StartUpDatabase decides when these steps run; the hooks let it call the print and repair
        // code without this function fixing the moment.
        CDBStartupHooks hooks;
        hooks.recreatePrintDB = [this] { CPrintDBAdapter::RecreatePrintDB(ProgramFile(L"PrintDB.db")); };
        hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
        {
            // The block closes both progress windows before the start goes on. Each window is
            // declared ahead of the scope object whose callback refers to it, so the callback's
            // holder is destroyed first and no report can reach a window that is gone.
            CUpgradeProgress upgrade(this);
            vel::db::IndexProgressScope shown([&upgrade](int perMille) { upgrade.Show(perMille); });
            CUpgradeProgress repairs(this, CUpgradeProgress::kRepairText);
            vel::mainbll::RepairProgressScope repairsShown([&repairs](int perMille) { repairs.Show(perMille); });
            // A plain false is turned into an exception so that it takes the same way out as every
            // other start-up failure.
            if (!db->StartUpDatabase(hooks)) throw std::runtime_error("VelDB.db");
        }
        db->SaveSysSetting(L"VELPROGVER", L"STD");
        OpenEventDB();

        m_bHelpDownload = 1;
        m_bHelpDue = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"HELPSHOWED", L"0") == L"0" ? 1 : 0;

        SetWindowText(MainWindowTitle());

        // Comes before PublishSettings because it resets an ini value that PublishSettings then
        // publishes, and before the function menu is refreshed further down.
        AdjustFuncTable();
        PublishSettings();

        // Cloud account.
        m_pCloudRecord = new CStringArray;
        // The array must have its elements before SetCloudAccount runs below, since SetAt replaces
        // existing entries and does not add any. That call fills places 0 and 1.
        m_pCloudRecord->SetSize(5);
        CString user, psw;
        CVelMainBLL::GetCurCloudAccount(user, psw);
        // The account table keeps the password as Base64 text. An empty one skips the decoder and
        // stays empty.
        SetCloudAccount(user, psw.IsEmpty() ? CString() : CEncode::DecodeBase64(psw, psw.GetLength()));

        CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
        shop.Trim();
        SetMobShopName(shop);
        // Without a shop name the status is 0 whatever the ini file holds; with one, the value
        // that OnDestroy saved last time is taken up again.
        CUtil::CreateMemoryMapping(L"_MOBDATASTATUS",
                                   shop.IsEmpty() ? CString(L"0")
                                                  : CUtil::GetVelClientINIVal(L"SYSCONFIG", L"_MOBDATASTATUS", L""));
        CUtil::CreateMemoryMapping(L"_CLTATASTATUS", L"");

        LoadAgentCode();
        CString kind, guid, agentNo, referrer;
        CVelMainBLL::GetSysGUID(kind, L"", guid, agentNo, referrer);
        SetSysIds(guid, agentNo, referrer);
        m_strAppVersion = CUtil::GetAppVersionInfo();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"GUID", m_strSysGUID);
        m_strUserType = kind;
        if (kind == L"2") m_strUserPic = L"\\mainframe\\skin\\mainBottom\\user_head2.png";

        // Mobile-report records of checkouts whose process ended before
        // writing them.
        vel::packet::WriteDeferredMob(true);

        RefreshFuncMenu(FALSE);

        m_tabCtrl.Create(this, CRect(0, 102, 600, 132), IDC_MAIN_TAB);
        m_pShortCutBar = new CShortCutBar;
        m_pShortCutBar->Create(this, CRect(0, 0, 30, 400), IDC_MAIN_SHORTCUTBAR);
        const CString base = L"\\mainframe\\skin\\mainBottom\\";
        m_pShortCutBar->AddItem(L"快捷方式", 0, base + L"shortcut_normal.png", base + L"shortcut_on.png", base + L"shortcut_press.png");
        m_pShortCutBar->AddItem(L"联系我们", 1, base + L"connectus_normal.png", base + L"connectus_on.png", base + L"connectus_press.png");
        if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"0")
            m_pShortCutBar->AddItem(L"上门服务", 2, base + L"customserver_normal.png", base + L"customserver_on.png",
                                    base + L"customserver_press.png");
        m_pPopupShortCut = new CPopupShortCut;
        m_pPopupShortCut->CreatePopup(this);
        BuildShortCuts();
        m_pBroadCastWnd = new CVelBroadCastWnd;
        m_pBroadCastWnd->Create(this, IDC_MAIN_BROADCAST);
        SetupButtons();

        CString bg = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"TopMostBg", L"-1");
        // A missing entry reads as -1 and is turned into 6 on the next line. Text that does not
        // begin with a number gives 0, because that is what wcstol returns for it.
        m_nTitleBg = static_cast<int>(std::wcstol(bg.GetString(), nullptr, 10));
        if (m_nTitleBg == -1) m_nTitleBg = 6;
        if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AutoRun", L"0") == L"1") CUtil::CreateAutoRun();

        m_pLoadingDlg = new CLoadingDlg(0, L"");
        m_pLoadingDlg->Create(this);

        m_bReady = 0;
        // With a password the start asks for a login first (timer 2): the
        // packets wait for it, or they would be applied, and the window
        // enabled, behind the login under the administrator.
        m_bLoginHeld = CVelMainBLL::HasUserPassword() ? 1 : 0;
        if (MayOpenFunction(L"FKHGL01")) OpenFunction(L"FKHGL01", 1);
        LoadShopLogo();
        LoadRptList();

        // Intervals are in milliseconds: 100 is a tenth of a second, 180000 three minutes.
        // WM_TIMER arrives through the message loop, so setting a timer does not run its handler
        // here.
        SetTimer(1, 100, nullptr);
        SetTimer(10, 180000, nullptr);
        SetWindowPos(nullptr, 0, 0, 880, 620, SWP_NOMOVE | SWP_NOZORDER);
        CenterWindow();
        // Taken after sizing and centring, so that it holds the window's final place.
        GetWindowRect(&m_rcNormal);
        SetTimer(3, 2000, nullptr);
        SetTimer(5, 2000, nullptr);

        InitGsmModem();

        SetTimer(7, 60000, nullptr);

        CString skuId, skuVal;
        db->GetCurSKUTemplate(skuId, skuVal);
        CUtil::CreateMemoryMapping(L"SKUID", skuId);
        CUtil::CreateMemoryMapping(L"SKUVAL", skuVal);
        CUtil::CreateMemoryMapping(L"ProdCodeRepeat", db->GetSysSetting(L"ProdCodeRepeat", L"0"));
        CUtil::CreateMemoryMapping(L"PurOrderAudit", db->GetSysSetting(L"PurOrderAudit", L"0"));
        CUtil::CreateMemoryMapping(L"PRODIMEIIMPORTID", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELPRODTYPE", L"STD");
        SetTimer(1019, 30000, nullptr);
        LayoutControls();
        // From here the end-session handler may call OnEndSession directly, so this stays behind
        // the last step that builds the window.
        m_bInitDone = 1;
        // An end of session that came during the start was only noted. The close command is posted
        // rather than sent, so OnInitDialog can return before the window starts to close.
        if (m_bEndRequested) PostMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"系统初始化异常!") + e.errorMessage());
    } catch (const std::exception& e) {
        CSuperLog::WriteLog(CString(L"系统初始化异常!") + CString(e.what()));
    } catch (...) {
        CSuperLog::WriteLog(L"OnInitDialog 异常！");
    }
    // Set before the message box: while the box is open, an end of session then exits at once
    // instead of leaving a request that would not be read.
    m_bInitFailed = 1;
    vel::client::ShowBox(nullptr, L"系统初始化异常，无法启动！", 96, 0);
    // _Exit runs no destructors and no ExitInstance, so the log has to be written out here.
    CSuperLog::WriteLogToFile();
    std::_Exit(0);
}

void CVelMainDlg::PublishSettings()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // Reads with an empty default, so a missing and an empty setting are both replaced by def.
    // Without a PriceDecimalDot value, for example, _PRICEDOT is published as 2. The published
    // name and the setting's key may differ.
    auto sys = [&](LPCTSTR name, LPCTSTR key, LPCTSTR def) {
        CString v = db->GetSysSetting(key, L"");
        CUtil::CreateMemoryMapping(name, v.IsEmpty() ? CString(def) : v);
    };
    // The same rule for the SYSCONFIG section of the ini file: an entry that is present but empty
    // also falls back to def.
    auto ini = [&](LPCTSTR name, LPCTSTR key, LPCTSTR def) {
        CString v = CUtil::GetVelClientINIVal(L"SYSCONFIG", key, def);
        CUtil::CreateMemoryMapping(name, v.IsEmpty() ? CString(def) : v);
    };
    sys(L"_PRICEDOT", L"PriceDecimalDot", L"2");
    sys(L"_COUNTDOT", L"CountDecimalDot", L"2");
    sys(L"_EXRATE", L"CurrencyDot", L"5");
    ini(L"_PRODLIST_ORDER", L"_PRODLIST_ORDER", L"1");
    sys(L"_SalePrintN", L"SalePrintN", L"1");
    sys(L"_NegativeStock", L"NegativeStock", L"1");
    CUtil::CreateMemoryMapping(L"_QUERYMODEL", db->GetSysSetting(L"PRODQUERYMODEL", L"1"));
    ini(L"SALECOSTINPUTSET", L"SALECOSTINPUTSET", L"0");
    ini(L"SALEDEDUCTCOUNT", L"SALEDEDUCTCOUNT", L"0");
    sys(L"PRODDATELIMIT", L"PRODDATELIMIT", L"0");
    sys(L"_COMPRODCOST", L"COMPRODCOST", L"0");
    CString key = CUtil::GetVelClientINIVal(L"DATAKEY", L"PROD", L"");
    key.Trim();
    // The key is made once, from the current time in milliseconds, and saved. Later starts find it
    // and publish the same value.
    if (key.IsEmpty()) {
        key = CUtil::GetMiliSecondTime();
        CUtil::SetVelClientINIVal(L"DATAKEY", L"PROD", key);
    }
    CUtil::CreateMemoryMapping(L"_DATAKEY_", key);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODSTOCKALERM", CVelMainBLL::HasStockAlarm() ? L"1" : L"0");
}

namespace {

// The service shop's pages, off until the shop switches them on in the
// function set-up, each guarded by a code of the customer module; the
// service card opens customers while any of them is on. Added where a
// database lacks them, with the codes that guard their actions.
void AddServiceShopFunctions(CDBAdapter& db)
{
    struct Func {
        const wchar_t *name, *code, *priv, *type, *desc, *icon;
        int sort;
    };
    static const Func kFuncs[] = {
        {L"服务项目", L"FFWXM", L"0125", L"2", L"服务项目和疗程卡", L"报价单", 200},
        {L"护理记录", L"FFWJL", L"0126", L"2", L"客户护理记录", L"客户列表", 201},
        {L"回访记录", L"FHFJL", L"0127", L"2", L"客户回访记录", L"发短信", 202},
        {L"开卡记录", L"FKKJL", L"0128", L"2", L"开卡记录", L"会员卡", 203},
        {L"新建客户", L"FKHGLXZ02", L"0101", L"0", L"服务店客户资料", L"新建客户", 11},
    };
    // WHERE NOT EXISTS makes this repeatable at every start: an existing row stays as it is, with
    // whatever the shop has changed in it. The icon is passed twice, for the _B and _S pictures,
    // and the code twice, for the new row and for the test.
    for (const Func& f : kFuncs) {
        CString sql;
        sql.Format(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,PrivCode,FuncType,FuncStyle,FuncDesp,ParentCode,"
                   L"FuncFlag,BigIco,SmallIco,Status,SortID,CreateDate,UpdateDate) SELECT '%s','%s','PKHGL01','%s','%s',"
                   L"'0','%s','FKHGL01','','images\\appicons\\%s_B.png','images\\appicons\\%s_S.png',1,%d,"
                   L"'2015-01-01','2015-01-01' WHERE NOT EXISTS (SELECT 1 FROM S_Func WHERE FuncCode='%s');",
                   f.name, f.code, f.priv, f.type, f.desc, f.icon, f.icon, f.sort, f.code);
        db.ExecDML(sql);
    }
    struct Priv {
        const wchar_t *code, *name, *parent;
        int level, order, leaf;
    };
    // The codes form a tree: two more digits mean one level deeper, so 012501 at level 3 belongs
    // to 0125 at level 2. The leaf mark is 0 for 0125 and 0128, which get an action below them
    // here, and 1 for the rest. A new action under a leaf would need its parent's mark changed
    // too.
    static const Priv kPrivs[] = {
        {L"010122", L"删除开卡记录", L"0101", 3, 101015, 1}, {L"010123", L"删除护理记录", L"0101", 3, 101016, 1},
        {L"010124", L"删除回访记录", L"0101", 3, 101017, 1}, {L"0125", L"服务项目", L"01", 2, 125000, 0},
        {L"012501", L"保存", L"0125", 3, 125001, 1},          {L"0126", L"护理记录", L"01", 2, 126000, 1},
        {L"0127", L"回访记录", L"01", 2, 127000, 1},          {L"0128", L"开卡记录", L"01", 2, 128000, 0},
        {L"012801", L"开卡", L"0128", 3, 128001, 1},
    };
    for (const Priv& p : kPrivs) {
        CString sql;
        sql.Format(L"INSERT INTO T_Privilege(Code,Name,ParentCode,Level,OrderID,IsLeaf,Remark) SELECT '%s','%s','%s',%d,"
                   L"%d,%d,'' WHERE NOT EXISTS (SELECT 1 FROM T_Privilege WHERE Code='%s');",
                   p.code, p.name, p.parent, p.level, p.order, p.leaf, p.code);
        db.ExecDML(sql);
    }
}

} // namespace

CString CVelMainDlg::Edition()
{
    // A clinic's program folder says "ZHY"; the update check asks for that
    // edition's installer by this name, so only letters and digits pass.
    CString edition = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELSOFTVER", L"STD");
    edition.Trim();
    edition.MakeUpper();
    // After trimming and upper-casing, " zhy " passes as ZHY. "ZHY-2" falls back to STD, because
    // the span of permitted characters stops at the hyphen with 3 of 5 characters. More than 10
    // characters or an empty value also give STD.
    if (edition.IsEmpty() || edition.GetLength() > 10 ||
        edition.SpanIncluding(L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").GetLength() != edition.GetLength())
        return L"STD";
    return edition;
}

// Runs at every start, so each statement outside the guarded block must give the same result when
// repeated.
void CVelMainDlg::AdjustFuncTable()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const wchar_t* const sql[] = {
        L"UPDATE S_Func set BigIco='images\\\\appicons\\\\客户_B.png' WHERE FuncCode='FKHGL01' ;",
        L"UPDATE S_Func set BigIco='images\\\\appicons\\\\货品_B.png' WHERE FuncCode='FKCGL01' ;",
        L"UPDATE S_Func SET FuncName='客户'  WHERE FuncCode='FKHGL01'",
    };
    for (const wchar_t* s : sql) db->ExecDML(s);
    // The sales settlement report came after the function tree's seed rows:
    // without its row the report centre's list cannot offer it.
    db->ExecDML(L"INSERT INTO S_Func(FuncName,FuncCode,AppDllCode,PrivCode,FuncType,FuncStyle,FuncDesp,ParentCode,"
                L"FuncFlag,BigIco,SmallIco,Status,SortID,CreateDate,UpdateDate) SELECT '销售结算报表','FXSJSBJ',"
                L"'PRPTCENTER','0109','3','1','按结算价统计销售明细','FKHGL01','',"
                L"'images\\appicons\\货品销售报表_B.png','images\\appicons\\货品销售报表_S.png',1,105,"
                L"'2012-10-01','2012-10-01' WHERE NOT EXISTS (SELECT 1 FROM S_Func WHERE FuncCode='FXSJSBJ');");
    // Where the customer module's functions show is the shop's own choice in
    // the function set-up: the defaults are laid down once per database, or
    // every start would switch the cashier and the card functions off again.
    if (db->GetSysSetting(kFuncStylesSetting, L"0") != L"1") {
        // Order matters, as a later statement overrides an earlier one: all functions of type 2
        // under FKHGL01 first get style 2, then the listed exceptions get 1 or 0.
        const wchar_t* const styles[] = {
            L"UPDATE S_Func SET FuncStyle=2  WHERE ParentCode='FKHGL01'AND FuncType =2 ;",
            L"UPDATE S_Func SET FuncStyle=1  WHERE FuncCode IN('FKHBJ01');",
            (L"UPDATE S_Func SET FuncStyle=0  WHERE FuncCode IN('FHYK01','FHYKK','FHYKKJL','FHYXFJL','FKHXSD03','FKHDD01',"
             L"'FKHDDLB01','FFEIDLB','FKHYY','FYYTX','FYSK01','FYFK01','FKHPJ');"),
        };
        for (const wchar_t* s : styles) db->ExecDML(s);
        // Saved after the last statement, so a start that breaks off in between lays the defaults
        // down again next time.
        db->SaveSysSetting(kFuncStylesSetting, L"1");
    }
    // Follows the default styles on purpose of order: four of the rows added here have type 2
    // under FKHGL01, and the first style statement would turn their style 0 into 2 if they were
    // already there.
    AddServiceShopFunctions(*db);
    // Both values go back to 0 at every start; PublishSettings runs afterwards and so publishes
    // SALECOSTINPUTSET as 0.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"BILLEXTPROPSET", L"0");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
    // Both branches write the type, so switching the customer configuration off again also
    // restores these two functions.
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
        db->ExecDML(L"UPDATE S_Func SET FuncType=0  WHERE FuncCode IN('FDPTG01','FYYCS01');");
    else
        db->ExecDML(L"UPDATE S_Func SET FuncType=1  WHERE FuncCode IN('FDPTG01','FYYCS01');");
}

void CVelMainDlg::LoadShopLogo() { CPrintHost::GetInstance()->LoadShopLogo(); }

BOOL CVelMainDlg::LoadRptList() { return CPrintHost::GetInstance()->LoadRptList(); }

const CRptEntry* CVelMainDlg::FindRptByName(CString strRptName)
{
    return CPrintHost::GetInstance()->FindRptByName(strRptName);
}

CString CVelMainDlg::GetMachineCode(BOOL bRenew)
{
    CString code;
    const CString stored = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MACNO", L"");
    CString decoded;
    if (!stored.IsEmpty()) decoded = CEncode::DecodeBase64Utf8(stored, stored.GetLength());
    // A stored code counts only if its decoded text is longer than 16 characters; exactly 16 is
    // treated like a missing one. Otherwise, or when bRenew is set, the code is computed anew.
    // Nothing is stored here, so keeping a new code is up to the caller.
    if (bRenew || decoded.GetLength() <= 16) {
        const CString text = CUtil::GetHardDiskSerailNo() + kMachineSalt;
        const std::string bytes = vel::ToGbk(text);
        // Hashes as many bytes as the text has characters, at most 256. For 28 ASCII characters
        // that is all 28 bytes; a double-byte character makes the byte string longer than the
        // count, and its tail is left out. Changing this limit would give such machines a
        // different code.
        const size_t n = std::min<size_t>({bytes.size(), static_cast<size_t>(text.GetLength()), 256});
        code = CMD5Checksum::GetMD5(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(n)).Left(16);
    } else {
        code = decoded.Left(16);
    }
    code.MakeUpper();
    return code;
}

// User and password change under one lock, so CopyHostTexts cannot return a new user with an old
// password. The lock is released before the other copies are written.
void CVelMainDlg::SetCloudAccount(const CString& strUser, const CString& strPsw)
{
    {
        std::lock_guard<std::mutex> lock(m_hostTextsLock);
        m_strCloudUser = strUser;
        m_strCloudPsw = strPsw;
    }
    // Every copy follows the account at once: the uploads, the plug-ins and
    // the member-card service read these, not the window.
    if (m_pCloudRecord) {
        // The record exists from OnInitDialog until OnDestroy; outside that time only the members
        // and the shared values are updated.
        m_pCloudRecord->SetAt(0, strUser);
        m_pCloudRecord->SetAt(1, strPsw);
    }
    CUtil::CreateMemoryMapping(L"APPACCOUNT", strUser);
    CUtil::CreateMemoryMapping(L"APPACCOUNTPSW", strPsw);
}

void CVelMainDlg::SetMobShopName(const CString& strShop)
{
    std::lock_guard<std::mutex> lock(m_hostTextsLock);
    m_strMobShopName = strShop;
}

// Fills all three strings under one hold of the lock, so the caller gets a matching set and can go
// on using it while the window changes its own.
void CVelMainDlg::CopyHostTexts(CString& strUser, CString& strPsw, CString& strShop) const
{
    std::lock_guard<std::mutex> lock(m_hostTextsLock);
    strUser = m_strCloudUser;
    strPsw = m_strCloudPsw;
    strShop = m_strMobShopName;
}

void CVelMainDlg::SetSysIds(const CString& strGuid, const CString& strAgentNo, const CString& strReferrer)
{
    std::lock_guard<std::mutex> lock(m_hostTextsLock);
    m_strSysGUID = strGuid;
    m_strAgentNo = strAgentNo;
    m_strReferrer = strReferrer;
}

// The counterpart of SetSysIds: the three ids are copied together, so they come from the same
// update.
void CVelMainDlg::CopySysIds(CString& strGuid, CString& strAgentNo, CString& strReferrer) const
{
    std::lock_guard<std::mutex> lock(m_hostTextsLock);
    strGuid = m_strSysGUID;
    strAgentNo = m_strAgentNo;
    strReferrer = m_strReferrer;
}

void CVelMainDlg::UpdateCloudUserButton()
{
    const CString agent = CVelMainBLL::GetCurCloudAgentNo();
    if (agent != m_strReferrer) {
        // The new agent is noted first, then the user's data is fetched and stored, and finally
        // the ids are read back, so the members end up with what the database holds. While the
        // agent is unchanged, no request is made.
        SetSysIds(m_strSysGUID, m_strAgentNo, agent);
        if (!m_strCloudUser.IsEmpty()) {
            const Json::Value user = CHttpHelper::GetUserInfo(m_strCloudUser, L"1");
            if (user.isObject() && !user.empty()) CVelMainBLL::UpdateCloudUserByJson(user);
        }
        CString kind, guid, agentNo, referrer;
        CVelMainBLL::GetSysGUID(kind, L"", guid, agentNo, referrer);
        SetSysIds(guid, agentNo, referrer);
        m_strUserTypeStatus = kind;
    }
    m_strUserPic = m_strUserTypeStatus == L"2" ? L"\\mainframe\\skin\\mainBottom\\user_head2.png"
                                               : L"\\mainframe\\skin\\mainBottom\\user_head.png";
    CString user, psw;
    CVelMainBLL::GetCurCloudAccount(user, psw);
    SetCloudAccount(user, psw.IsEmpty() ? CString() : CEncode::DecodeBase64(psw, psw.GetLength()));
    // The login button shows only while no account is set. This comes after SetCloudAccount, which
    // has just refreshed the user tested here.
    if (CWnd* login = GetDlgItem(IDC_MAIN_CLOUDLOGIN)) login->ShowWindow(m_strCloudUser.IsEmpty() ? SW_SHOW : SW_HIDE);
    if (IsWindow()) InvalidateRect(&m_rcAccount, FALSE);
}

void CVelMainDlg::RunClearAllData()
{
    HCURSOR old = ::SetCursor(::LoadCursor(nullptr, IDC_WAIT));
    // Exceptions stop here so that the cursor is put back on either path; if there was none
    // before, the arrow is used.
    try {
        CVelMainBLL::ClearAllData();
    } catch (...) {
    }
    ::SetCursor(old ? old : ::LoadCursor(nullptr, IDC_ARROW));
}

// The report engine and chart are linked in here; nothing is registered.
void CVelMainDlg::RegOCXCtrl() {}

// Operations of the print, import, synchronisation, usage-log and cloud
// modules. Their owners replace these bodies.
std::function<void(CVelMainDlg*, int, CString, int)>& CVelMainDlg::PrintDialog()
{
    // Created on the first call, so a module can install its function at any time, even before the
    // window exists. While it is empty, ShowPrintDlg goes to CPrintHost.
    static std::function<void(CVelMainDlg*, int, CString, int)> fn;
    return fn;
}

void CVelMainDlg::ShowPrintDlg(int nMode, CString strRptName, int nCopies)
{
    if (auto& dlg = PrintDialog()) dlg(this, nMode, strRptName, nCopies);
    else CPrintHost::GetInstance()->ShowPrintDlg(nMode, strRptName, nCopies);
}

// Runs fn on the slot's own thread, one run at a time. False means that nothing was started: the
// slot is out of range, the window is closing or the previous run is still going. Calls should
// come from one thread, as the busy flag is tested and set in separate steps. An exception leaving
// fn would end the process.
bool CVelMainDlg::StartWorker(int nSlot, std::function<void()> fn)
{
    if (nSlot < 0 || nSlot >= SLOT_COUNT || m_bClosing) return false;
    // Waiting here for a slow fetch or upload would freeze the window.
    if (m_workerBusy[nSlot].load()) return false;
    std::thread& t = m_workers[nSlot];
    // Assigning to a std::thread that is still joinable terminates the program, so even a finished
    // run has to be joined first.
    if (t.joinable()) t.join(); // the previous run has returned already
    // Set before the thread exists; if the thread set it itself, a second call could slip in
    // before it had begun.
    m_workerBusy[nSlot] = true;
    t = std::thread([this, nSlot, fn = std::move(fn)] {
        fn();
        m_workerBusy[nSlot] = false;
    });
    return true;
}

void CVelMainDlg::StopWorkers()
{
    // Set before any waiting, so StartWorker refuses new runs and no slot fills up again behind
    // the joins.
    m_bClosing = 1;
    m_helpTask.Stop();
    m_mediaTask.Stop();
    // A report database being built or sent, for run 1010 or the run page.
    if (m_pMobJob) m_pMobJob->RequestStop();
    // Blocks until each run has returned, so the stop requests above come first. It must not be
    // called from a worker, which would wait for itself. A second call finds nothing joinable and
    // passes through.
    for (std::thread& t : m_workers)
        if (t.joinable()) t.join();
}

// Only ends the modal loop; the clean-up belongs to OnDestroy, which runs when the window is
// destroyed.
void CVelMainDlg::OnCancel() { EndDialog(IDCANCEL); }

// Takes things down in the reverse of their dependence: last messages out, workers ended, windows
// destroyed, plug-ins freed, databases closed and then the backup made. Moving a step up can pull
// something away from code that still uses it.
void CVelMainDlg::OnDestroy()
{
    // A client logs out; any other mode saves the two status values, with an empty one written as
    // 0, for later starts to read.
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") {
        ClientLogout();
    } else {
        CString v = CUtil::GetMemoryValue(L"_MOBDATASTATUS");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"_MOBDATASTATUS", v.IsEmpty() ? CString(L"0") : v);
        v = CUtil::GetMemoryValue(L"_CLTATASTATUS");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"_CLTATASTATUS", v.IsEmpty() ? CString(L"0") : v);
    }
    // Already set here, ahead of StopWorkers, so that no new worker begins during the final
    // upload.
    m_bClosing = 1;
    // Everything left goes in one request; a running batch upload is waited for first.
    m_bUploadAllLog = 1;
    UplodadLog();
    KillTimer(10);
    // Every worker, including the synchronisation runs, ends before the
    // plug-ins and the databases they use go away.
    StopWorkers();
    WaitForThreads();
    FreeDevices();

    // The window may be gone already, so it is tested before it is destroyed. The object is
    // deleted in either case and the pointer cleared, so later checks see that it no longer
    // exists. The next three blocks follow the same pattern.
    if (m_pMyMsgDlg) {
        if (m_pMyMsgDlg->IsWindow()) m_pMyMsgDlg->DestroyWindow();
        delete m_pMyMsgDlg;
        m_pMyMsgDlg = nullptr;
    }
    if (m_pMoreFuncDlg) {
        if (m_pMoreFuncDlg->IsWindow()) m_pMoreFuncDlg->DestroyWindow();
        delete m_pMoreFuncDlg;
        m_pMoreFuncDlg = nullptr;
    }
    if (m_pPopupShortCut) {
        if (m_pPopupShortCut->IsWindow()) m_pPopupShortCut->DestroyWindow();
        delete m_pPopupShortCut;
        m_pPopupShortCut = nullptr;
    }
    if (m_pLoadingDlg) {
        if (m_pLoadingDlg->IsWindow()) m_pLoadingDlg->DestroyWindow();
        delete m_pLoadingDlg;
        m_pLoadingDlg = nullptr;
    }
    // For these two only the windows go now; the objects stay until the destructor deletes them.
    if (m_pShortCutBar && m_pShortCutBar->IsWindow()) m_pShortCutBar->DestroyWindow();
    if (m_pBroadCastWnd && m_pBroadCastWnd->IsWindow()) m_pBroadCastWnd->DestroyWindow();

    FreeFuncList();
    FreeAllPluginItem();
    FreeModuleButtons();
    delete m_pCloudRecord;
    m_pCloudRecord = nullptr;

    // The plug-ins were freed above and the workers have ended, so neither can still be using the
    // database when it is closed.
    CDBAdapter::DestroyInstance();
    if (CPrintDBAdapter* print = CPrintDBAdapter::GetInstance()) print->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    CPrintHost::DestroyInstance();
    CloseEventDB();
    // Placed after the databases are closed, because it opens VelDB.db through a connection of its
    // own.
    AutoBackup();
    CDialog::OnDestroy();
}

void CVelMainDlg::AutoBackup()
{
    const std::filesystem::path folder = PrivateBackupFolder();
    // An empty path means that there is no folder to write to, and the backup is left out.
    if (folder.empty()) return;
    std::error_code ec;
    const CString date = CUtil::GetCurDateTimeString(0).Left(8);
    const std::filesystem::path target = folder / ("data_" + std::string(date.ToUtf8()) + "_auto.bak");
    // The unfinished copy lies in the same folder as the target, so the rename at the end needs no
    // second copying and replaces the day's earlier file.
    const std::filesystem::path temp = folder / ("data_" + std::string(date.ToUtf8()) + "_auto.bak.part");
    const std::string source = vel::NativePath(ProgramFile(L"VelDB.db"));

    // The day's copy is replaced only by a complete one.
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    bool ok = false;
    // A part file left by an interrupted run is removed, so the copy starts with a new database.
    // If there is none, the call does nothing.
    std::filesystem::remove(temp, ec);
    if (sqlite3_open_v2(source.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open(temp.c_str(), &dst) == SQLITE_OK) {
        if (sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main")) {
            // A count of -1 copies all pages in one call, and only SQLITE_DONE means that the copy
            // is complete.
            ok = sqlite3_backup_step(b, -1) == SQLITE_DONE;
            // The call stands before "&& ok" so that it runs even after a failed step: it has to
            // release the backup object. The close below is written that way for the same reason.
            ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
        }
    }
    // SQLite can hand out a handle even when opening fails, so both are closed by pointer and not
    // by result. The copy must be closed before it is renamed, and a failing close counts as a
    // failed backup.
    if (dst) ok = sqlite3_close(dst) == SQLITE_OK && ok;
    if (src) sqlite3_close(src);
    // The copy holds the passwords: its owner's only, whatever made the process.
    if (ok) std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    if (ok) {
        std::filesystem::rename(temp, target, ec);
        // If the rename fails, the part file is removed below and the day's earlier copy stays in
        // place.
        ok = !ec;
    }
    if (!ok) {
        std::filesystem::remove(temp, ec);
        return;
    }
    CSuperLog::WriteLog(CString(L"AUTO BACKUP DB OK ") + CString(target.c_str()));
}
