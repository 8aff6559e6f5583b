// Every row the host stores for a client's packets: sale bills of one to ten
// lines (an SKU item, a product sold on two lines, a service, a product
// without a price, a bill paid in part from a deposit), their receipts, a
// purchase paid in part, a course card and a service record paid in part,
// and a product whose SKU items arrive one packet each. The rows are
// compared whole, ids and order included, with what this version has always
// stored; values made from the clock (time stamps, today's date and month,
// and the keys and codes made of a new GUID) are named by where they first
// appear, so that rows pointing at one another still must agree.
#include "SyncApplyFixture.h"

#include <map>
#include <regex>

namespace vel::testing {
namespace {

// The tables the received sale bills, receipts and products write.
const wchar_t* const kWritten[] = {L"T_Sale",          L"T_SaleList",  L"T_ProdStock",      L"T_Prod",
                                   L"T_ProdItem",      L"T_ProdSKU",   L"T_ProdCost",       L"T_MultiUnit",
                                   L"T_ReceiptsMain",  L"T_Receipts",  L"T_Account",        L"T_Customer",
                                   L"T_VipMemberScore", L"T_BillCode", L"T_BillListExtend", L"T_ProdWords",
                                   L"T_Purchase",       L"T_PurchaseList", L"T_CustSerCard",  L"T_CSRecords",
                                   L"sqlite_sequence"};

// As this version stores them.
const char* const kStored = R"rows(T_Sale
1|XSD2024050001|1|C1|顾客|110|110|1|30|80|0|0|0|0|1|2024-05-10|0|0|1|老板|2|店员|bill remark|addr|现金|顺丰||K1|1|LXSD2024050001-2|M02|<time>|<time>|
2|XSD2024050002|1|C1|顾客|696|696|1|100|596|0|0|0|0|1|2024-05-10|0|0|1|老板|2|店员|bill remark|addr|现金|顺丰||K2|1|LXSD2024050002-2|M02|<time>|<time>|
3|XSD2024050003|1|K3|新来的|30|30|1|0|30|0|12|0|0|1|2024-05-11|0|0|1|老板|2|店员|bill remark|addr|现金|顺丰||K4|1|LXSD2024050003-2|M02|<time>|<time>|
4|XSD2024050004|1|C1|顾客|20|20|1|20|0|0|0|0|20|1|2024-05-10|0|0|1|老板|2|店员|bill remark|addr|现金|顺丰||K5|1|LXSD2024050004-2|M02|<time>|<time>|
T_SaleList
1|1|XSD2024050001|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|1|1|0|10|10|10|10|1|0|0|1|0|line remark||0|0|<null>|<null>|
2|1|XSD2024050001|C1|顾客|P2|I1|衬衫|cs|||1||2024-05-10|111|111|1|2|2|0|50|50|100|50|1|0|0|1|0|line remark||0|0|<null>|<null>|
3|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|1|1|0|10|10|10|10|1|0|0|1|0|line remark||0|0|<null>|<null>|
4|2|XSD2024050002|C1|顾客|P2|I2|衬衫|cs|||1||2024-05-10|111|111|1|1|1|0|45|45|45|45|1|0|0|1|0|line remark||0|0|<null>|<null>|
5|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|3|3|0|12|12|36|12|1|0|0|1|0|line remark||0|0|<null>|<null>|
6|2|XSD2024050002|C1|顾客|SV||洗车|xc|||17||2024-05-10|111|111|1|1|1|0|30|30|30|30|1|0|0|1|0|line remark||0|0|<null>|<null>|
7|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|5|5|0|14|14|70|14|1|0|0|1|0|line remark||0|0|<null>|<null>|
8|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|6|6|0|15|15|90|15|1|0|0|1|0|line remark||0|0|<null>|<null>|
9|2|XSD2024050002|C1|顾客|P2|I2|衬衫|cs|||1||2024-05-10|111|111|1|1|1|0|45|45|45|45|1|0|0|1|0|line remark||0|0|<null>|<null>|
10|2|XSD2024050002|C1|顾客|NP||新货|xh|||1||2024-05-10|111|111|1|2|2|0|9|9|18|9|1|0|0|2|0|line remark||0|0|<null>|<null>|
11|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|9|9|0|18|18|162|18|1|0|0|1|0|line remark||0|0|<null>|<null>|
12|2|XSD2024050002|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|10|10|0|19|19|190|19|1|0|0|1|0|line remark||0|0|<null>|<null>|
13|3|XSD2024050003|K3|新来的|P1||苹果|pg|||1||2024-05-11|111|111|1|3|3|0|10|10|30|10|1|4|0|1|0|line remark||0|0|<null>|<null>|
14|4|XSD2024050004|C1|顾客|P1||苹果|pg|||1||2024-05-10|111|111|1|2|2|0|10|10|20|10|1|0|0|1|0|line remark||0|0|<null>|<null>|
T_ProdStock
1|K1|<null>|K1A|<null>|<today>|<null>|自动同步||6|20|初始化库存,同步|0|1|<null>|<time>|<null>|
2|K1|<null>|K1B|<null>|<today>|<null>|自动同步||2|20|初始化库存,同步|0|1|<null>|<time>|<null>|
3|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050001|-1|10||0|1|<null>|<time>|<null>|
4|P2|<null>|I1|<null>|2024-05-10|<null>|销售出货|XSD2024050001|-2|50||0|1|<null>|<time>|<null>|
5|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-1|10||0|1|<null>|<time>|<null>|
6|P2|<null>|I2|<null>|2024-05-10|<null>|销售出货|XSD2024050002|-1|45||0|1|<null>|<time>|<null>|
7|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-3|12||0|1|<null>|<time>|<null>|
8|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-5|14||0|1|<null>|<time>|<null>|
9|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-6|15||0|1|<null>|<time>|<null>|
10|P2|<null>|I2|<null>|2024-05-10|<null>|销售出货|XSD2024050002|-1|45||0|1|<null>|<time>|<null>|
11|NP|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-4|9||0|1|<null>|<time>|<null>|
12|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-9|18||0|1|<null>|<time>|<null>|
13|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050002|-10|19||0|1|<null>|<time>|<null>|
14|P1|<null>||<null>|2024-05-11|<null>|销售出货|XSD2024050003|-3|10||0|1|<null>|<time>|<null>|
15|P1|<null>||<null>|2024-05-10|<null>|销售出货|XSD2024050004|-2|10||0|1|<null>|<time>|<null>|
16|P1|<null>||<null>|2024-05-12|<null>|采购进货|JHD2024050001|2|10||0|1|<null>|<time>|<null>|
T_Prod
1|P1||苹果||121|111||10|10|0|0|10|0|62|0|0|1||1|||0|0|0|||||
2|P2||衬衫||121|111||0|50|0|0|0|0|11|0|0|3||1|||0|0|0|||||
3|SV||洗车||121|111||0|30|0|0|0|0|0|0|0|17||1|||0|0|0|||||
4|NP||新货||121|111||0|9|0|0|0|0|1|0|0|1||1|||0|0|0|||||
5|K1|C-K1|外套||121|111|SK1|20|50|0|0|20|8|6|0|0|3||1|||0|0|0|||<time>|<time>|
T_ProdItem
1|P2|I1||||||0|50|0|0|0|0|8|0|0|0||1|||0|||||
2|P2|I2||||||0|45|0|0|0|0|3|0|0|0||1|||0|||||
3|K1|K1A|A|红||SK1|红|20|50|0|0|20|6|6|0|0|0||1|||0|||<time>|<time>|
4|K1|K1B|B|蓝||SK1|蓝|20|50|0|0|20|2|2|0|0|0||1|||0|||<time>|<time>|
T_ProdSKU
1||K1A|||||||||
2||K1B|||||||||
T_ProdCost
1|<today>|自动同步||K1|K1A|20|0|20|1|初始化成本价 同步同步操作：老板 |||
2|<today>|自动同步||K1|K1B|20|0|20|1|初始化成本价 同步同步操作：老板 |||
3|2024-05-12|采购进货|JHD2024050001|P1||10|2|10|1||||
T_MultiUnit
1|K1|111|111|1|50|20|0|1|0|<time>|<time>|
T_ReceiptsMain
1|SKD2024050001|1|XSD2024050001|1|<null>|C1|顾客|110|30|0|80|2024-05-10|<today>单据收现款30.00|1|老板|K6|1|M02|LSKD2024050001-2|<time>|<time>|
2|SKD2024050002|2|XSD2024050002|1|<null>|C1|顾客|696|100|0|596|2024-05-10|<today>单据收现款100.00|1|老板|K7|1|M02|LSKD2024050002-2|<time>|<time>|
3|SKD2024050003|||17|<null>|C1|顾客|0|-50|-5|0|2024-05-03|订金|1|老板|K8|1|M02|LSKD2024050003-2|<time>|<time>|
4|SKD2024050004|4|XSD2024050004|1|<null>|C1|顾客|20|20|0|0|2024-05-10|<today>单据收现款0.00|1|老板|K9|1|M02|LSKD2024050004-2|<time>|<time>|
5|FKD2024050001|1|JHD2024050001|2|<null>|S1|供应商|20|10|0|10|2024-05-12|单据付现款10.00|1|老板|K10|1|M02|LFKD2024050001-2|<time>|<time>|
6|SKD<month>0001|1|FWKK<month>0001|11|<null>|FK1|服务客户|280|100|0|180|<today>||1|老板|K11|0|M01|SKD<month>0001|<time>|<time>|
7|SKD2024050005|0|FWJL2024050001|9|<null>|FK1|服务客户|100|60|0|40|<today>|2024-05-12[现金]账户收款60.00|0|1|K12|0|M01|SKD2024050005|<time>|<time>|
T_Receipts
1|SKD2024050001|1|1|XSD2024050001|1|C1|顾客|1|110|30|0|80|0|2024-05-10|<today>单据收现款30.00|1|现金|1|销售收入|1|M02|LSKD2024050001-2|K1|<time>|<time>|
2|SKD2024050002|2|2|XSD2024050002|1|C1|顾客|1|696|60|0|596|0|2024-05-10|<today>单据收现款100.00|1|现金|1|销售收入|1|M02|LSKD2024050002-2|K2|<time>|<time>|
3|SKD2024050002|2|2|XSD2024050002|1|C1|顾客|1|696|40|0|596|0|2024-05-10|<today>单据收现款100.00|2|银行|1|销售收入|1|M02|LSKD2024050002-2|K2|<time>|<time>|
4|SKD2024050003|3|||17|C1|顾客|2|0|0|-5|0|-50|2024-05-03|订金|1|现金|3|收订金/欠款|1|M02|LSKD2024050003-2||<time>|<time>|
5|SKD2024050004|4|4|XSD2024050004|19|C1|顾客|1|20|20|0|0|20|2024-05-10|扣余额20.00|0||3|收订金/欠款|1|M02|LSKD2024050004-2|K5|<time>|<time>|
6|SKD2024050003|3|4|SKD2024050004|1|C1|顾客|2|0|0|0|0|20|2024-05-10||1|现金|3|收订金/欠款|0|M01|SKD2024050003||<time>|<time>|
7|FKD2024050001|5|1|JHD2024050001|2|S1|供应商|1|20|10|0|10|0|2024-05-12|单据付现款10.00|2|银行|2|进货支出|1|M02|LFKD2024050001-2|K13|<time>|<time>|
8|SKD<month>0001|6|1|FWKK<month>0001|11|FK1|服务客户|1|280|100|0|180|0|<today>|<today>[现金]账户收款100.00|1|现金|1|销售收入|0|M01|SKD<month>0001|K14|<time>|<time>|
9|SKD2024050005|7|0|FWJL2024050001|9|FK1|服务客户|1|100|60|0|40|0|<today>|2024-05-12[现金]账户收款60.00|1|现金|1|销售收入|0|M01|SKD2024050005|K15|<time>|<time>|
T_Account
1|<null>|现金|<null>|<null>|0|400|<null>|1|0|0|||||<null>|<null>|
2|<null>|银行|<null>|<null>|0|130|<null>|0|0|0|||||<null>|<null>|
T_Customer
1|1|DORVANE|Dorvane|DORVANE|<null>|020-66668888|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|0|0|0|<null>|0|<null>|<null>|0|0|0|0|<null>|K16|人民币|0.17||0|0|0||<time>|<null>|
2|1|sysmrkh|默认客户|sysmrkh|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|0|0|0|<null>|0|<null>|<null>|0|0|0|1|<null>|K16|人民币|0.17||0|0|0||<null>|<null>|
3|1|C1|顾客|gk|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|676|0|35|<null>|0|<null>|<null>|0|150|0|0|<null>|K16|人民币|0.17||0|0|0||<null>|<null>|
4|2|S1|供应商|gys|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|10|0|0|<null>|0|<null>|<null>|0|0|0|0|<null>|K16|人民币|0.17||0|0|0||<null>|<null>|
5|1|FK1|服务客户|fwkh|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|0|220|0|0|<null>|0|<null>|<null>|0|340|0|0|<null>|K16|人民币|0.17||0|0|0||<null>|<null>|
6|1|K3|新来的|xld|||||||0|||<null>||0||0|30|0|0||100|0||0|0|0|0|<null>|K16|人民币|0|新来的|0|0|0|M01|<time>|<time>|
T_VipMemberScore
1|C1|顾客|XSD2024050001|3|30|30|单据[XSD2024050001]产生积分[30]|<time>|<time>|
2|C1|顾客|XSD2024050002|3|100|100|单据[XSD2024050002]产生积分[100]|<time>|<time>|
3|C1|顾客|XSD2024050004|3|20|20|单据[XSD2024050004]产生积分[20]|<time>|<time>|
4|FK1|服务客户|FWKK<month>0001|3|280|280|单据[FWKK<month>0001]产生积分[280]|<time>|<time>|
5|FK1|服务客户|K15|3|60|60|单据[K15]产生积分[60]|<time>|<time>|
T_BillCode
XSD|XSD|202405|4|
LXSD|LXSD|202405|4|
SKD|SKD|202405|5|
LSKD|LSKD|202405|4|
JHD|JHD|202405|1|
LJHD|LJHD|202405|1|
FKD|FKD|202405|1|
LFKD|LFKD|202405|1|
FWKK|FWKK|<month>|1|
SKD|SKD|<month>|1|
FWJL|FWJL|202405|1|
T_BillListExtend
1|K17|XSD2024050002|3|v0||||||||||0|0|0|0|0|<today>|<today>|<time>|<time>|
2|K18|XSD2024050002|4|v1||||||||||1|0|0|0|0|<today>|<today>|<time>|<time>|
3|K19|XSD2024050002|5|v2||||||||||2|0|0|0|0|<today>|<today>|<time>|<time>|
4|K20|XSD2024050002|6|v3||||||||||3|0|0|0|0|<today>|<today>|<time>|<time>|
5|K21|XSD2024050002|7|v4||||||||||4|0|0|0|0|<today>|<today>|<time>|<time>|
6|K22|XSD2024050002|8|v5||||||||||5|0|0|0|0|<today>|<today>|<time>|<time>|
7|K23|XSD2024050002|9|v6||||||||||6|0|0|0|0|<today>|<today>|<time>|<time>|
8|K24|XSD2024050002|10|v7||||||||||7|0|0|0|0|<today>|<today>|<time>|<time>|
9|K25|XSD2024050002|11|v8||||||||||8|0|0|0|0|<today>|<today>|<time>|<time>|
10|K26|XSD2024050002|12|v9||||||||||9|0|0|0|0|<today>|<today>|<time>|<time>|
T_ProdWords
1|-1|1|苹果



|
2|-2|2|衬衫



|
3|-3|3|洗车



|
4|-4|4|新货



|
5|1|2|


|
6|2|2|


|
7|-5|5|外套
C-K1


|
8|3|5|A
红

|
9|4|5|B
蓝

|
T_Purchase
1|0|JHD2024050001|0|S1|供应商|20|20|1|10|10|0|0|2024-05-12|0|0|0|1|老板|说明||K13|1|LJHD2024050001-2|M02|<time>|<time>|
T_PurchaseList
1|1|0|0|JHD2024050001|S1|供应商|P1||苹果|pg|||1||2024-05-12|111|111|1|2|2|10|10|20|10|1|0|||0|0|<null>|<null>|
T_CustSerCard
1|K14|FK1|1|FWKK<month>0001|SVC||十次|2024-05-01|2025-05-01|10|1|300|280|100|0|180||1||1|0|1|K14|M02|<time>|<time>|
T_CSRecords
1|K15|FWJL2024050001||FK1|K14|SVR|120|100|28|1|100|60|0|40||0|1|2024-05-12|2024-05-19|||0|1|1|1|0|<time>|1|K15|M02|<time>|
sqlite_sequence
S_AppDll|9|
S_Func|70|
T_Customer|6|
T_BaseData|9|
T_Contact|1|
T_ContactGroup|2|
T_CustData|19|
T_SMS_Template|2|
T_User|2|
T_Privilege|231|
T_VipLevelSet|2|
T_BillExtendSet|40|
T_Currency|8|
T_Prod|5|
T_ProdItem|4|
T_Services|2|
T_MultiUnit|1|
T_ProdSKU|2|
T_ProdStock|16|
T_ProdCost|3|
T_Sale|4|
T_SaleList|14|
T_BillExtend|5|
T_VipMemberScore|5|
T_ReceiptsMain|7|
T_Receipts|9|
T_BillListExtend|10|
T_Log|1|
T_Purchase|1|
T_PurchaseList|1|
T_CustSerCard|1|
T_CSRecords|1|
T_Warning|2|
)rows";

// Runs a client's mixed day of trade through the host and compares the written tables with one
// fixed text. Stored dumps those tables row by row and swaps values that change from run to run
// for stable names, which is what makes a literal comparison possible. The test prepares both
// machines, makes the packets on the client, applies them on the host in one go and dumps the
// host. Ids, numbers and row order are part of the result, so the order of the saving steps
// matters: moving one shifts ids and codes all through the expected text.
class SyncApplyRowsTest : public SyncApplyTest {
protected:
    // The rows of the written tables in their stored order, the clock's
    // values replaced by names.
    std::string Stored()
    {
        // The fraction of a second is optional, so stamps written with and without it get the same
        // name.
        static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?)");
        // Matches 32 hex digits without dashes. It also catches fixed keys of that form, such as
        // the currency id of the customers, which shows as K16 in the expected rows.
        static const std::regex guid("[0-9A-Fa-f]{32}");
        // Read when the dump is made, so it matches the dates of rows written on the same day. The
        // first ten characters are the year, month and day with dashes.
        const std::string today = CUtil::GetCurDateTimeString(TRUE).Left(10).ToUtf8();
        // The numbers of records dated today (service cards and records).
        const std::string month = today.substr(0, 4) + today.substr(5, 2);
        // Shared by all tables, so one key gets one name wherever it appears. K14, for instance,
        // is the course card in its own table, in its receipt line and in the service record; a
        // broken link would show up as a different name.
        std::map<std::string, std::string> names;
        std::string out;
        // Names are given in order of first appearance, so the order of kWritten decides which key
        // becomes K1. Moving a table in that list renames keys throughout kStored.
        for (const wchar_t* table : kWritten) {
            out += CString(table).ToUtf8() + "\n";
            // Every column is selected, so a column added to one of these tables changes the
            // expected text. Sorting by rowid gives a fixed order even for tables without an id
            // column of their own.
            CppSQLite3Query q = db().ExecQuery(CString(L"SELECT * FROM ") + table + L" ORDER BY rowid");
            for (; !q.eof(); q.nextRow()) {
                for (int i = 0; i < q.numFields(); ++i) {
                    // NULL is written out as a word to keep it apart from an empty string; the
                    // stock rows contain both.
                    const std::string raw = CString(q.getStringField(i, L"<null>")).ToUtf8();
                    std::string v;
                    // Marks the end of the text already copied. Each match appends the piece
                    // before it and then its name.
                    auto from = raw.cbegin();
                    // Keys are replaced before dates because a key may happen to contain the six
                    // digits of the current month, and replacing those first would leave it too
                    // broken to recognise.
                    for (std::sregex_iterator m(raw.begin(), raw.end(), guid), end; m != end; ++m) {
                        auto at = names.find(m->str());
                        // The size is read before the entry is added, so the first key found
                        // becomes K1 and the next new one K2.
                        if (at == names.end()) at = names.emplace(m->str(), "K" + std::to_string(names.size() + 1)).first;
                        v.append(from, (*m)[0].first).append(at->second);
                        from = (*m)[0].second;
                    }
                    // Adds what follows the last key, or the whole value if it held none.
                    v.append(from, raw.cend());
                    // Full time stamps go before the bare date. Otherwise the date inside a stamp
                    // would turn into <today> and the rest would no longer match the pattern.
                    v = std::regex_replace(v, stamp, "<time>");
                    // Also finds the date inside longer text, such as a remark that begins with
                    // it. The search goes on from the replaced spot and ends because the name does
                    // not contain the date.
                    for (size_t p = v.find(today); p != std::string::npos; p = v.find(today, p)) v.replace(p, 10, "<today>");
                    // Serves numbers built from the current month: FWKK, six digits and 0001
                    // become FWKK<month>0001. Numbers of bills with a fixed date in 2024 keep
                    // their digits, as in XSD2024050001.
                    for (size_t p = v.find(month); p != std::string::npos; p = v.find(month, p)) v.replace(p, 6, "<month>");
                    // A bar closes each field, so empty fields at the end of a row remain visible.
                    // Line breaks inside a value are kept, which is why the search word rows run
                    // over several lines in kStored.
                    out += v + "|";
                }
                out += "\n";
            }
        }
        return out;
    }
};

TEST_F(SyncApplyRowsTest, AClientsBillsReceiptsAndProductsAreStoredAsAlways)
{
    // A service shop's items and customer, on both machines.
    for (Machine* m : {&m_host, &m_client}) {
        Use(*m);
        Exec(L"INSERT INTO T_Services(SerType,ServiceID,TypeID,ServiceCode,ServiceName,SalePrice) VALUES "
             L"(1,'SVC','','LC','疗程',300),(0,'SVR','','FW','护理',120);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurID,CurName) VALUES "
             L"(1,'FK1','服务客户','fwkh','d6e0b5daab6546948ef7019caa4109ee','人民币')");
    }
    Use(m_client);
    // Inserted on the client alone. The stock of 8 is the sum of its items, 6 and 2, and the host
    // must reach the same total from two separate packets.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,UnitID,SKUID,TypeFlag,InPrice,SalePrice,CostPrice,CurStock,"
         L"Status,TypeID) VALUES ('K1','C-K1','外套','111','SK1',3,20,50,20,8,'1','121');"
         L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,SalePrice,CostPrice,"
         L"CurStock,Status) VALUES ('K1','K1A','A','红','SK1','红',20,50,20,6,'1'),('K1','K1B','B','蓝','SK1','蓝',20,"
         L"50,20,2,'1')");
    // One packet per SKU item. The second has to join the product the first one created, so the
    // host ends with one product row, two item rows and two opening stock entries.
    for (const wchar_t* item : {L"K1A", L"K1B"}) ASSERT_EQ(CVelDataCommon::MakeProdFile(L"K1", item, 0, L""), 1);
    // The lines come to 10 + 2 x 50 = 110, of which 30 is paid in cash, so the host stores 80 as
    // owing.
    ASSERT_NE(Save({.get = 30}, {SaleLineSpec{}, SaleLineSpec{.name = L"衬衫", .prod = L"P2", .item = L"I1",
                                                             .showCount = 2, .showPrice = 50}},
                   {{L"现金", L"30", L"1"}}),
              L"0")
        << m_error;
    // Ten lines: more than one statement's worth of rows.
    std::vector<SaleLineSpec> ten;
    // Ordinary lines sell i + 1 pieces at 10 + i, which gives nearly every line its own amount and
    // exposes swapped rows. With the special lines the bill comes to 696.
    for (int i = 0; i < 10; ++i) {
        SaleLineSpec l;
        l.showCount = 1 + i;
        l.showPrice = 10 + i;
        if (i % 5 == 1) l = {.name = L"衬衫", .prod = L"P2", .item = L"I2", .showCount = 1, .showPrice = 45};
        // A service line adds to the amount but writes no stock row, so line ids and stock ids
        // drift apart from here on.
        if (i == 3) l = {.name = L"洗车", .prod = L"SV", .showPrice = 30, .flag = L"17"};
        // Two pieces in two copies take 4 from stock, while the line amount stays 2 x 9 = 18. The
        // product ends up with the selling price 9 on the host.
        if (i == 7) l = {.name = L"新货", .prod = L"NP", .showCount = 2, .showPrice = 9, .copies = 2};
        ten.push_back(l);
    }
    // Each line's extension row names its line by id.
    std::vector<Json::Value> extends;
    for (int i = 0; i < 10; ++i) {
        Json::Value e(Json::objectValue);
        e["SKUVal0"] = "v" + std::to_string(i);
        e["SecCount"] = std::to_string(i);
        extends.push_back(e);
    }
    // Cash 60 and bank 40 give one receipt head with two lines, and 596 of the 696 stays owing.
    ASSERT_NE(Save({.get = 100}, ten, {{L"现金", L"60", L"1"}, {L"银行", L"40", L"2"}}, Json::Value(), extends), L"0")
        << m_error;
    // Nothing is paid, so this bill has no receipt and the whole 30 is owed. The cost of 4 on
    // three pieces appears as 12 in the bill's head.
    ASSERT_NE(Save({.cust = L"新来的", .date = L"2024-05-11"}, {SaleLineSpec{.showCount = 3, .cost = 4}}), L"0")
        << m_error;
    // Paid in part from the customer's deposit.
    CString account = L"现金";
    // Must come before the next sale, which draws on it: 50 paid and 5 free give a balance of 55.
    ASSERT_EQ(m_bll.ReceiveDeposit(L"顾客", L"", L"0", L"", account, L"订金", L"2024-05-03", L"老板", 1, 50, 5), 1);
    // The bill of 20 is paid entirely from the deposit, leaving 35. No account moves; the host
    // instead books a line of kind 19 on the bill's receipt and a second line under the deposit's
    // own receipt that records the 20 used.
    ASSERT_NE(Save({.get = 20, .bal = 20}, {SaleLineSpec{.showCount = 2}}), L"0") << m_error;
    // A purchase paid in part from an account, and a course card and a
    // service record paid in part.
    CString error;
    db().BeginTransaction();
    // A bill of 20 with 10 paid from the bank, so 10 is owed to the supplier. It also adds two
    // pieces to the stock of P1, which the sales above had lowered.
    const CString purID = CSupplierBll().SavePurBill(
        error, {L"0", L"", L"供应商", L"2024-05-12", L"说明", L"", L"老板", L"20", L"1", L"20", L"10", L"0"},
        {{L"苹果", L"", L"个", L"个", L"1", L"2", L"2", L"10", L"10", L"1", L"10", L"20", L"", L"", L"", L"P1", L"", L"",
          L"", L"", L""}},
        {{L"银行", L"10", L"2"}}, Json::Value());
    db().CommitTransaction();
    // Checked after the commit, so a failed save stops the test here with its message and not with
    // a mismatch in the dump.
    ASSERT_NE(purID, L"0") << error.ToUtf8();
    CString card, record;
    db().BeginTransaction();
    // Sold at 280 with 100 paid, so 180 is owed. The call fills card with the new id, and the
    // service record below needs that id.
    ASSERT_EQ(m_bll.SaveCustCardItem(1, L"服务客户", card,
                                     {L"SVC", L"", L"", L"十次", L"2024-05-01", L"2025-05-01", L"10", L"300", L"280",
                                      L"100", L"老板", L"现金", L"1", L"M02"}),
              1);
    // Charges 100 with 60 paid. The 40 left over and the card's 180 add up to the 220 this
    // customer owes in the expected rows.
    ASSERT_TRUE(m_bll.SaveCustServiceRecord(record, {L"FK1", card, L"SVR", L"1", L"120", L"100", L"60", L"2024-05-12",
                                                     L"2024-05-19", L"", L"1", L"1", L"0", L"现金", L"1", L"M02"}));
    db().CommitTransaction();
    // The card and the record are queued by explicit calls after the commit. Their packets bring
    // no receipt of the client's: the host books the payments itself, so those receipts carry M01
    // and the flag 0 where the others have M02 and 1.
    ASSERT_EQ(CVelDataCommon::MakeSerCardFile(card, 0, L""), 1);
    ASSERT_EQ(CVelDataCommon::MakeSerRecordFile(record, 0, L""), 1);
    // Taken once after all the saving, so the host gets the packets as one batch.
    const std::vector<CarriedPacket> packets = TakePackets();
    // These counts catch a step that queued nothing, which would otherwise appear later as a long
    // difference between the two texts.
    ASSERT_EQ(OfKind(packets, "SALEBILL").size(), 4u);
    ASSERT_EQ(OfKind(packets, "PROD").size(), 2u);

    Use(m_host);
    // Has to be set before the packets are applied, because points are booked while the payments
    // are stored. At 1 each unit of money paid on a sale gives one point: the payments of 30, 100
    // and 20 add up to 150 for customer C1.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    ASSERT_EQ(ApplyAll(packets), 0) << CString(LogText().c_str()).ToUtf8();
    // The dump includes sqlite_sequence, which keeps the highest id handed out by each
    // autoincrement table. A row that was added and removed again during the apply is thus noticed
    // even when the table itself looks right.
    EXPECT_EQ(Stored(), kStored);
}

} // namespace
} // namespace vel::testing
