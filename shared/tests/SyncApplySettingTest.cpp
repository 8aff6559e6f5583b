// Received settings, income and expense items, accounts, period locks,
// employees and privileges: made on the client, applied and passed on by
// the host under the client's key.
#include "SyncApplyFixture.h"

#include "Encode.h"

#include <functional>

namespace vel::testing {
namespace {

struct KindCase {
    const char* name;
    const wchar_t* clientRow; // the record on the client, or nullptr
    std::function<int()> write;
    const wchar_t* check;    // on the host after applying
    const wchar_t* expected;
    const char* relayed;
};

TEST_F(SyncApplyTest, SettingsItemsAccountsLocksAndEmployeesReachTheHostAndGoOn)
{
    const KindCase cases[] = {
        {"setting in the database", nullptr,
         [] { return CVelDataCommon::MakeSysSetFile(L"", L"ShopSlogan", L"O'Brien \\ 店", 1, L""); },
         L"SELECT SetVal FROM S_SysSetting WHERE SetType='ShopSlogan'", L"O'Brien \\ 店", "SYSSET"},
        {"income item", L"INSERT INTO T_Project(ID,ProjectName,AccountType) VALUES(30,'停车费','支出')",
         [] { return CVelDataCommon::MakeProjectFile(L"30", 1, L""); },
         L"SELECT ProjectName||'/'||AccountType||'/'||COUNT(*) FROM T_Project WHERE ID=30", L"停车费/支出/1", "PROJECT"},
        {"income item renamed", L"UPDATE T_Project SET ProjectName='车位费' WHERE ID=30",
         [] { return CVelDataCommon::MakeProjectFile(L"30", 1, L""); },
         L"SELECT ProjectName||'/'||COUNT(*) FROM T_Project WHERE ID=30", L"车位费/1", "PROJECT"},
        {"account",
         L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurName,InitAmount,CurAmount,IsPOS) VALUES(3,'微信','62','人民币',"
         L"5,8,1)",
         [] { return CVelDataCommon::MakeAccountFile(L"3", L""); },
         L"SELECT AccName||'/'||AccBankNo||'/'||CurAmount||'/'||IsPOS FROM T_Account WHERE AccID=3", L"微信/62/8/1",
         "ACCOUNT"},
        {"period lock", L"INSERT INTO T_MonthBalance(BillType,BalDate,Remark) VALUES(2,'2024-04-30','四月')",
         [] { return CVelDataCommon::MakeMonthBal(2, L"2024-04-30", 0, L""); },
         L"SELECT Remark||'/'||COUNT(*) FROM T_MonthBalance WHERE BalDate='2024-04-30' AND BillType=2", L"四月/1",
         "MONTHBAL"},
        {"new employee", L"INSERT INTO T_User(ID,UserName,Tel,IsUser) VALUES(70,'小王','139',1)",
         [] { return CVelDataCommon::MakeEmpDataFile(L"70", 1, L""); },
         L"SELECT UserName||'/'||Tel||'/'||(SELECT COUNT(*) FROM T_User_Privilege WHERE UserID=70) FROM T_User WHERE "
         L"ID=70",
         L"小王/139/0", "AEMPDATA"},
        {"privileges", L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(70,'010101'),(70,'010404')",
         [] { return CVelDataCommon::MakeEmpPrivDataFile(L"70", 1, L""); },
         L"SELECT group_concat(PrivCode) FROM (SELECT PrivCode FROM T_User_Privilege WHERE UserID=70 ORDER BY 1)",
         L"010101,010404", "AEMPPRIV"},
        {"every privilege taken away", L"DELETE FROM T_User_Privilege WHERE UserID=70",
         [] { return CVelDataCommon::MakeEmpPrivDataFile(L"70", 1, L""); },
         L"SELECT COUNT(*) FROM T_User_Privilege WHERE UserID=70", L"0", "AEMPPRIV"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(m_client);
        if (c.clientRow) Exec(c.clientRow);
        ASSERT_EQ(c.write(), 1);
        const std::vector<CarriedPacket> fromClient = TakePackets();
        ASSERT_FALSE(OfKind(fromClient, c.relayed).empty());
        // Own: already here.
        const std::string dump = Dump();
        EXPECT_EQ(ApplyAll(fromClient), 0);
        EXPECT_EQ(Dump(), dump);
        EXPECT_TRUE(TakePackets().empty());

        Use(m_host);
        ASSERT_EQ(ApplyAll(fromClient), 0) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(c.check), c.expected);
        const std::vector<CarriedPacket> relayed = TakePackets();
        EXPECT_EQ(KeysOf(relayed, c.relayed), std::vector<std::string>(OfKind(fromClient, c.relayed).size(), "CLIENTKEY"));
        const std::string hostDump = Dump();
        EXPECT_EQ(ApplyAll(fromClient), 0);
        EXPECT_EQ(Dump(), hostDump);
        EXPECT_TRUE(TakePackets().empty());
    }
}

// An account's balance is the sum of its money lines on every machine: a
// received change of its amounts is booked here as the account card books
// it on the sender (type 8 for the opening amount, type 7 for the current
// one), and a received rename reaches the lines.
TEST_F(SyncApplyTest, AReceivedAccountKeepsItsBalanceTheSumOfItsLines)
{
    Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
    auto packet = [](const char* aud, const std::string& data) {
        return std::string(R"({"DataType":"ACCOUNT","AUD":")") + aud +
               R"(","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"AccID":"3")" + data + "}}";
    };
    auto account = [](const char* name, const char* init, const char* cur) {
        return std::string(R"(,"AccName":")") + name + R"(","AccBankNo":"62","CurName":"人民币","InitAmount":")" + init +
               R"(","CurAmount":")" + cur + R"(","IsDefault":"0","IsPOS":"1")";
    };
    struct Step {
        const char* name;
        const wchar_t* before; // on the host, before the packet comes
        std::string data;
        const wchar_t* lines;   // account 3's money lines, oldest first
        const wchar_t* account; // name/opening/balance, then IsPOS of every account
    } steps[] = {
        {"new account", nullptr, account("微信", "50", "50"), L"8:50", L"微信/50/50 0,0,1"},
        {"renamed after a sale's money came in",
         L"INSERT INTO T_Receipts(BillType,BillID,RecCode,AccountID,AccountName,RecAmount) VALUES(5,0,'SR1',3,'微信',20);"
         L"UPDATE T_Account SET CurAmount=CurAmount+20 WHERE AccID=3",
         account("微信支付", "50", "70"), L"8:50,5:20", L"微信支付/50/70 0,0,1"},
        // The sender's balance took the opening change in.
        {"opening amount raised", nullptr, account("微信支付", "80", "100"), L"8:50,5:20,8:30",
         L"微信支付/80/100 0,0,1"},
        // The received balance is the sender's at the moment it wrote the
        // packet: a late or second copy would set back the money that moved
        // here since. Only the opening change moves the balance here.
        {"current amount lowered", nullptr, account("微信支付", "80", "90"), L"8:50,5:20,8:30",
         L"微信支付/80/100 0,0,1"},
        {"both changed", nullptr, account("微信支付", "60", "75"), L"8:50,5:20,8:30,8:-20",
         L"微信支付/60/80 0,0,1"},
        {"a cent is no change", nullptr, account("微信支付", "60", "75.01"), L"8:50,5:20,8:30,8:-20",
         L"微信支付/60/80 0,0,1"},
        {"a new account opened with nothing and money typed",
         L"DELETE FROM T_Receipts WHERE AccountID=3; DELETE FROM T_ReceiptsMain; DELETE FROM T_AccInit; "
         L"DELETE FROM T_Account WHERE AccID=3",
         account("微信", "0", "12"), L"8:0,7:12", L"微信/0/12 0,0,1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.before) Exec(s.before);
        ASSERT_EQ(ApplyText(packet("U", s.data)), 1) << CString(LogText().c_str()).ToUtf8();
        EXPECT_EQ(Scalar(L"SELECT group_concat(BillType||':'||printf('%g',RecAmount)) FROM (SELECT * FROM T_Receipts "
                         L"WHERE AccountID=3 ORDER BY ID)"),
                  s.lines);
        EXPECT_EQ(Scalar(L"SELECT AccName||'/'||printf('%g/%g',InitAmount,CurAmount)||' '||(SELECT group_concat(IsPOS) "
                         L"FROM (SELECT IsPOS FROM T_Account ORDER BY AccID)) FROM T_Account WHERE AccID=3"),
                  s.account);
        EXPECT_EQ(Scalar(L"SELECT printf('%g',CurAmount-(SELECT SUM(RecAmount) FROM T_Receipts WHERE AccountID=3)) FROM "
                         L"T_Account WHERE AccID=3"),
                  L"0");
        EXPECT_EQ(Scalar(L"SELECT group_concat(DISTINCT AccountName) FROM T_Receipts WHERE AccountID=3"),
                  Scalar(L"SELECT AccName FROM T_Account WHERE AccID=3"));
        // Every adjustment has its head; the opening row was written once.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Receipts r WHERE AccountID=3 AND BillType IN (7,8) AND NOT EXISTS "
                        L"(SELECT 1 FROM T_ReceiptsMain m WHERE m.RecCode=r.RecCode AND m.BillType=r.BillType)"),
              0);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_AccInit WHERE AccID=3"), 1);
    }

    // A money record still on the account keeps it; once it is gone the
    // account goes with its adjustments and its opening row.
    Exec(L"INSERT INTO T_Receipts(BillType,BillID,RecCode,AccountID,RecAmount) VALUES(5,0,'SR2',3,1)");
    EXPECT_EQ(ApplyText(packet("D", "")), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Account WHERE AccID=3"), 1);
    Exec(L"DELETE FROM T_Receipts WHERE RecCode='SR2'");
    ASSERT_EQ(ApplyText(packet("D", "")), 1);
    EXPECT_EQ(Count(L"SELECT (SELECT COUNT(*) FROM T_Account WHERE AccID=3)+(SELECT COUNT(*) FROM T_AccInit WHERE "
                    L"AccID=3)+(SELECT COUNT(*) FROM T_Receipts WHERE AccountID=3)+(SELECT COUNT(*) FROM T_ReceiptsMain)"),
              0);
    // An account the card made here holds its opening row without any line.
    Exec(L"INSERT INTO T_Account(AccID,AccName) VALUES(3,'支付宝');"
         L"INSERT INTO T_AccInit(AccID,InitAmount,Remark) VALUES(3,0,'初始化期初金额')");
    ASSERT_EQ(ApplyText(packet("D", "")), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_AccInit"), 0);
}

TEST_F(SyncApplyTest, AnEmployeeRenamedOnAnotherMachineIsRenamedOnItsSaleBills)
{
    Exec(L"INSERT INTO T_User(ID,UserName) VALUES(70,'小王')");
    Exec(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,UserID,UserName,BillDate) VALUES"
         L"('XSD-1','C1','顾客',70,'小王','2024-05-01'),('XSD-2','C1','顾客',1,'老板','2024-05-01')");
    const std::string packet = R"({"DataType":"AEMPDATA","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":)"
                               R"({"ID":"70","UserName":"王'经理","Tel":"138"}})";
    ASSERT_EQ(ApplyText(packet), 1);
    EXPECT_EQ(Scalar(L"SELECT group_concat(UserName,'/') FROM (SELECT UserName FROM T_Sale ORDER BY BillCode)"),
              L"王'经理/老板");
    EXPECT_EQ(Scalar(L"SELECT Tel FROM T_User WHERE ID=70"), L"138");
}

// Taken off on one machine, an employee can no longer log in on the others;
// the bills' names follow a rename and only a rename.
TEST_F(SyncApplyTest, AReceivedEmployeeCarriesItsLoginStateAndRenamesBillsOnlyOnARename)
{
    Exec(L"INSERT INTO T_User(ID,UserName,IsUser,IsDelete) VALUES(70,'小王',1,0)");
    Exec(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,UserID,UserName,BillDate) VALUES"
         L"('XSD-1','C1','顾客',70,'王 (开单时)','2024-05-01')");
    struct Case {
        const char* name;
        const char* data; // Data members after the id
        int id;
        const wchar_t* user;   // UserName/Tel/IsDelete of the employee afterwards
        const wchar_t* onBill; // the sale bill's name afterwards
        bool canLogIn;
    };
    const Case cases[] = {
        {"taken off", R"("UserName":"小王","Tel":"1","IsDelete":"1")", 70, L"小王/1/1", L"王 (开单时)", false},
        {"a packet without the mark leaves it", R"("UserName":"小王","Tel":"2")", 70, L"小王/2/1", L"王 (开单时)",
         false},
        {"taken back", R"("UserName":"小王","Tel":"3","IsDelete":"0")", 70, L"小王/3/0", L"王 (开单时)", true},
        {"renamed", R"("UserName":"王经理","Tel":"3","IsDelete":"0")", 70, L"王经理/3/0", L"王经理", true},
        {"arriving taken off", R"("UserName":"小李","Tel":"4","IsDelete":"1")", 71, L"小李/4/1", L"王经理", false},
        {"arriving without the mark", R"("UserName":"小赵","Tel":"5")", 72, L"小赵/5/0", L"王经理", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string packet = R"({"DataType":"AEMPDATA","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"ID":")" +
                                   std::to_string(c.id) + R"(",)" + c.data + "}}";
        ASSERT_EQ(ApplyText(packet), 1);
        CString where;
        where.Format(L" FROM T_User WHERE ID=%d", c.id);
        EXPECT_EQ(Scalar(L"SELECT UserName||'/'||Tel||'/'||IsDelete" + where), CString(c.user));
        EXPECT_EQ(Scalar(L"SELECT UserName FROM T_Sale WHERE BillCode='XSD-1'"), CString(c.onBill));
        bool listed = false;
        for (const Json::Value& u : CVelMainBLL::GetUserList())
            listed = listed || u["ID"].asString() == std::to_string(c.id);
        EXPECT_EQ(listed, c.canLogIn);
    }
    // A wrong mark refuses the packet.
    EXPECT_EQ(ApplyText(R"({"DataType":"AEMPDATA","AUD":"U","DataKey":"CLIENTKEY","Data":{"ID":"70","IsDelete":"y"}})"), 0);
}

// Packets from a branch shop set up on its own: its boss and clerk share
// IDs 1 and 2 with the local ones, and its own employees are numbered from
// 3 up like the local ones. A received row may update the same person but
// never clear a set password, disable the built-in employees, or take over
// another person's row, rights or login name.
TEST_F(SyncApplyTest, AReceivedEmployeeNeverWeakensALocalLogin)
{
    const CString bossPw = CEncode::EncodeBase64(L"boss1", 0), liPw = CEncode::EncodeBase64(L"pw 7", 0);
    Exec(L"UPDATE T_User SET Password='" + bossPw + L"', Email='boss@shop.cn' WHERE ID=1");
    Exec(L"INSERT INTO T_User(ID,UserName,EmployeeNo,Password,IsUser,IsDelete) VALUES(7,'李四','L07','" + liPw + L"',1,0)");
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(7,'010101')");
    auto employee = [](const char* key, const char* data) {
        return std::string(R"({"DataType":"AEMPDATA","AUD":"U","ClientNo":"B09","DataKey":")") + key +
               R"(","Data":{)" + data + "}}";
    };
    auto privileges = [](const char* key, const char* id, const char* codes) {
        return std::string(R"({"DataType":"AEMPPRIV","AUD":"U","ClientNo":"B09","DataKey":")") + key +
               R"(","Data":{"ID":")" + id + R"(","PrivCode":")" + codes + R"("}})";
    };
    auto deletion = [](const char* key, const char* id) {
        return std::string(R"({"DataType":"AEMPDATA","AUD":"D","ClientNo":"B09","DataKey":")") + key +
               R"(","Data":{"ID":")" + id + R"("}})";
    };
    const std::string wangPw = CEncode::EncodeBase64(L"x", 0).ToUtf8();
    struct Case {
        const char* name;
        std::string packet;
        const wchar_t* check;
        CString expected;
        bool setAside; // a log line says the packet was set aside
    };
    const Case cases[] = {
        {"the boss without a password, disabled and not an operator",
         employee("BRANCH", R"("ID":"1","UserName":"老板","EmployeeNo":"LB","Password":"","IsUser":"0","IsDelete":"1")"),
         L"SELECT UserName||'/'||(Password<>'')||'/'||IsUser||'/'||IsDelete FROM T_User WHERE ID=1", L"老板/1/1/0",
         false},
        {"the built-in clerk disabled", employee("BRANCH", R"("ID":"2","UserName":"店员","EmployeeNo":"YG","IsDelete":"1")"),
         L"SELECT IsUser||'/'||IsDelete FROM T_User WHERE ID=2", L"1/0", false},
        {"the boss deleted", deletion("BRANCH", "1"), L"SELECT IsDelete FROM T_User WHERE ID=1", L"0", true},
        {"the clerk deleted", deletion("BRANCH", "2"), L"SELECT IsDelete FROM T_User WHERE ID=2", L"0", true},
        {"another person under ID 7",
         employee("BRANCH", (R"("ID":"7","UserName":"王五","EmployeeNo":"W07","Password":")" + wangPw + R"(")").c_str()),
         L"SELECT UserName||'/'||EmployeeNo||'/'||Password FROM T_User WHERE ID=7", L"李四/L07/" + liPw, true},
        {"his rights", privileges("BRANCH", "7", "01,05,0501,050103"),
         L"SELECT group_concat(PrivCode) FROM T_User_Privilege WHERE UserID=7", L"010101", true},
        {"his deletion", deletion("BRANCH", "7"), L"SELECT IsDelete FROM T_User WHERE ID=7", L"0", true},
        {"a new ID with a local login name", employee("BRANCH", R"("ID":"9","UserName":"李四","EmployeeNo":"B09")"),
         L"SELECT COUNT(*) FROM T_User WHERE UserName='李四'", L"1", true},
        {"the same person renamed, no password sent",
         employee("MAKER", R"("ID":"7","UserName":"李四四","EmployeeNo":"L07","Password":"")"),
         L"SELECT UserName||'/'||Password FROM T_User WHERE ID=7", L"李四四/" + liPw, false},
        {"his rights from the shop that made him", privileges("MAKER", "7", "010101,010102"),
         L"SELECT group_concat(PrivCode) FROM (SELECT PrivCode FROM T_User_Privilege WHERE UserID=7 ORDER BY 1)",
         L"010101,010102", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int aside = LogLines(L"set aside");
        EXPECT_EQ(ApplyText(c.packet), 1);
        EXPECT_EQ(Scalar(c.check), c.expected);
        EXPECT_EQ(LogLines(L"set aside"), aside + (c.setAside ? 1 : 0));
    }
    // The boss still logs in with his own password and is listed.
    CString no;
    EXPECT_TRUE(CVelMainBLL::CheckUserLogin(L"老板", L"boss1", no));
    EXPECT_FALSE(CVelMainBLL::CheckUserLogin(L"老板", L"", no));
    EXPECT_TRUE(CVelMainBLL::CheckUserLogin(L"李四四", L"pw 7", no));
    bool bossListed = false;
    for (const Json::Value& u : CVelMainBLL::GetUserList()) bossListed = bossListed || u["ID"].asString() == "1";
    EXPECT_TRUE(bossListed);
}

TEST_F(SyncApplyTest, SettingsAPeerMayNotSetAreRefused)
{
    auto sysset = [](const char* root, const char* key) {
        return std::string(R"({"DataType":"SYSSET","AUD":"U","ClientNo":"M02","DataKey":"CLIENTKEY","Data":{"SetRoot":")") +
               root + R"(","SetType":")" + key + R"(","SetVal":"DELETE FROM T_Sale"}})";
    };
    const std::string cases[] = {
        sysset("", "VELRUNSET"),        sysset("SYSCONFIG", "VELRUNSET"), sysset("DATAKEY", "PROD"),
        sysset("SYSCONFIG", "JSONVER"), sysset("SYSCONFIG", "CLTDBVER"),  sysset("", "ParamKey"),
        sysset("", "_RECALSTOCK_"),     sysset("CLIENTLOGIN", "X"),       sysset("SYSCONFIG", "MOBDATASHOPNAME2"),
        R"({"DataType":"AEMPPRIV","AUD":"U","DataKey":"CLIENTKEY","Data":{"ID":"0 OR 1=1","PrivCode":"01"}})",
        R"({"DataType":"AEMPDATA","AUD":"U","DataKey":"CLIENTKEY","Data":{"ID":"","UserName":"x"}})",
        R"({"DataType":"ACCOUNT","AUD":"U","DataKey":"CLIENTKEY","Data":{"AccID":"3","IsPOS":"1 OR 1"}})",
        R"({"DataType":"MONTHBAL","AUD":"U","DataKey":"CLIENTKEY","Data":{"BalDate":"2024-01-31","BillType":"1);--"}})",
        R"({"DataType":"BILLEXTEND","AUD":"U","DataKey":"CLIENTKEY","Data":{"BillType":"销售单","FieldKey":"Text1",)"
        R"x("DecimalDot":"2, Caption=(SELECT group_concat(Password) FROM T_User)"}})x",
        R"({"DataType":"CUSTCONTACT","AUD":"U","DataKey":"CLIENTKEY","Data":{"CompanyCode":"C1","IsSendMsg":"1 OR 1"}})",
        R"({"DataType":"SERITEM","AUD":"U","DataKey":"CLIENTKEY","Data":{"ServiceID":"SV9","SalePrice":"inf"}})",
    };
    for (const std::string& text : cases) {
        const std::string dump = Dump();
        const int logged = LogLines(L"ApplySyncFile refused");
        EXPECT_EQ(ApplyText(text), 0) << text;
        EXPECT_EQ(LogLines(L"ApplySyncFile refused"), logged + 1) << text;
        EXPECT_EQ(Dump(), dump) << text;
        EXPECT_TRUE(TakePackets().empty()) << text;
    }
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"none"), L"none");
    // A setting packet without a setting is noted and passed over.
    ASSERT_EQ(ApplyText(R"({"DataType":"SYSSET","AUD":"U","DataKey":"CLIENTKEY","Data":["x"]})"), 1);
    EXPECT_EQ(LogLines(L"ApplySyncFile SYSSET without a setting"), 1);
}

} // namespace
} // namespace vel::testing
