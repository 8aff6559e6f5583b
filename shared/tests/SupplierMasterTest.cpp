// Suppliers: saving, renaming, deletion, contacts, communication records,
// categories and finance data.
#include "PacketTestFixture.h"
#include "NewKeyCheck.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

// Drives CSupplierBll against a real database and checks the rows it leaves. Suppliers and
// customers share T_Customer, told apart by CustType (2 and 1), so most tests plant a customer
// with the same name or telephone and prove that it stays untouched. Fields builds the positional
// field list, Save runs it and keeps the message in lastMsg, and Value reads one cell for a given
// code. Files() stands for the packets written, which are counted before and after a commit.
class SupplierMasterTest : public PacketTest {
protected:
    // name, address, tel, QQ, post code, number, category, opening owed,
    // remark, discount, photo id, photo name, mobile, code
    static std::vector<CString> Fields(const wchar_t* name, const wchar_t* tel, const wchar_t* code = L"",
                                       const wchar_t* photo = L"")
    {
        // The order is positional and must match the list above. The last field selects the mode:
        // an empty code adds a supplier, the code of an existing one edits it.
        return {name, L"路1号", tel, L"qq", L"518000", L"S01", L"一级", L"12.345", L"r", L"100.0", L"0", photo,
                L"139", code};
    }
    // Returns the code the call handed back. The message is kept in lastMsg even when the save is
    // expected to fail, so a caller can check the refusal afterwards.
    CString Save(const std::vector<CString>& f, int expected = 1)
    {
        CString code, msg;
        EXPECT_EQ(bll.SaveSupplier(code, msg, f), expected) << msg.GetString();
        lastMsg = msg;
        return code;
    }
    CString Value(const wchar_t* format, const CString& arg)
    {
        CString sql;
        // The argument goes into the SQL as it is, so the format needs exactly one %s and the
        // argument must hold no quote; the tests pass supplier codes.
        sql.Format(format, arg.GetString());
        return Scalar(sql);
    }
    size_t PacketCount() { return Files().size(); }

    CSupplierBll bll;
    CString lastMsg;
};

TEST_F(SupplierMasterTest, NewRenamedAndDuplicateSuppliers)
{
    const CString a = Save(Fields(L"甲厂", L"111"));
    ASSERT_TRUE(IsNewKey(a));
    // The opening 12.345 is stored rounded to two decimals as 12.35, the discount 100.0 as 100,
    // and the mobile number 139 ends up in the Email column. With no photo name given,
    // CustPhotoName stays empty.
    EXPECT_EQ(Value(L"SELECT CustType||'|'||InitAmount||'|'||Discount||'|'||Email||'|'||CustPhotoName FROM "
                    L"T_Customer WHERE CustCode='%s'",
                    a),
              L"2|12.35|100|139|");
    const CString b = Save(Fields(L"乙厂", L"", L"", L"pic"));
    // When a photo name is given, the stored name is the supplier's own code, not the pic that was
    // passed.
    EXPECT_EQ(Value(L"SELECT CustPhotoName FROM T_Customer WHERE CustCode='%s'", b), b);
    // A customer may share a supplier's name.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C9','丙厂','bc')");

    // A name must be unique among suppliers, but a supplier may keep its own name on an edit. 丙厂
    // passes because its namesake C9 is a customer, and a code that no supplier has yet, GIVEN,
    // becomes the code of a new one.
    struct Case {
        const wchar_t* name;
        CString code;
        int result;
        const wchar_t* msg;
    } cases[] = {
        {L"甲厂", L"", 0, L"供应商名称：甲厂 已存在！"},
        {L"甲厂", a, 1, L""},
        {L"乙厂", a, 0, L"供应商名称：乙厂 已存在！"},
        {L"丙厂", L"", 1, L""},
        {L"丁厂", L"GIVEN", 1, L""},
    };
    for (const Case& c : cases) {
        const int before = Count(L"SELECT COUNT(*) FROM T_Customer");
        const CString code = Save(Fields(c.name, L"", c.code), c.result);
        EXPECT_EQ(lastMsg, c.msg) << c.name;
        if (c.result == 0) {
            // A refused save must neither add a row nor rename the supplier whose code was passed.
            EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer"), before) << c.name;
            EXPECT_EQ(Value(L"SELECT CustName FROM T_Customer WHERE CustCode='%s'", a), L"甲厂");
        } else if (!CString(c.code).IsEmpty()) {
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(Value(L"SELECT CustName FROM T_Customer WHERE CustType=2 AND CustCode='%s'", code), c.name);
        }
    }
    // 甲厂, 乙厂, 丙厂 and 丁厂: the accepted edit of 甲厂 added nothing.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=2"), 4);
    // The opening amount is never rewritten by an edit.
    EXPECT_EQ(Value(L"SELECT InitAmount FROM T_Customer WHERE CustCode='%s'", a), L"12.35");
    // The lookup by name has to skip the customer C9 of the same name, so it returns a generated
    // key; the lookup by code finds no supplier behind C9 and returns an empty string.
    EXPECT_TRUE(IsNewKey(bll.GetSupplierCodeByName(L"丙厂")));
    EXPECT_EQ(bll.GetSupplierNameByCode(L"C9"), L"");
}

// The supplier's name is copied into many tables, and a rename must reach each copy that carries
// its code. Every carrier table gets two rows with the same old name, one under the supplier's
// code and one under C1, so a rename that matched by name instead of code would show up.
TEST_F(SupplierMasterTest, RenameIsCarriedAndAllOrNothing)
{
    const CString a = Save(Fields(L"旧名", L""));
    // The columns each table needs besides the partner's, with the values of
    // the supplier's row and of a customer's.
    const struct {
        const wchar_t* table;
        const wchar_t* columns;
        const wchar_t* mine;
        const wchar_t* other;
    } carriers[] = {
        {L"T_Purchase", L",BillCode", L",'JHD1'", L",'JHD2'"},
        {L"T_PurchaseList", L",ProdCode", L",'P'", L",'P'"},
        {L"T_Receipts", L",BillID", L",0", L",0"},
        {L"T_ReceiptsMain", L",BillID,RecCode", L",0,'R1'", L",0,'R2'"},
        {L"T_PurOrderMain", L",BillCode", L",'CG1'", L",'CG2'"},
        {L"T_PurOrderItem", L",ProdCode", L",'P'", L",'P'"},
        {L"T_Communicate", L",ContactID,ContactName,ContactTel", L",0,'',''", L",0,'',''"},
        {L"T_CustomerPriceSet", L"", L"", L""},
    };
    for (const auto& t : carriers) {
        CString sql;
        // For T_Purchase this gives the columns (CompanyCode,CompanyName,BillCode) with the rows
        // (code,'旧名','JHD1') and ('C1','旧名','JHD2').
        sql.Format(L"INSERT INTO %s(CompanyCode,CompanyName%s) VALUES ('%s','旧名'%s),('C1','旧名'%s)", t.table,
                   t.columns, a.GetString(), t.mine, t.other);
        Exec(sql);
    }
    Save(Fields(L"新名", L"", a));
    // T_Contact is checked too although the loop above did not fill it: its row is the first
    // contact that saving the supplier created. It has no C1 row, hence the exception below.
    for (const wchar_t* t : {L"T_Purchase", L"T_PurchaseList", L"T_Receipts", L"T_ReceiptsMain", L"T_PurOrderMain",
                             L"T_PurOrderItem", L"T_Communicate", L"T_CustomerPriceSet", L"T_Contact"}) {
        CString sql;
        sql.Format(L"SELECT GROUP_CONCAT(CompanyCode||'='||CompanyName) FROM %s WHERE CompanyCode IN ('%s','C1') "
                   L"ORDER BY CompanyCode",
                   t, a.GetString());
        // Both rows arrive joined in one string, and the checks search inside it, so the order in
        // which they were joined does not matter.
        const CString rows = Scalar(sql);
        EXPECT_NE(rows.Find(a + L"=新名"), -1) << CString(t).GetString();
        EXPECT_EQ(rows.Find(a + L"=旧名"), -1) << CString(t).GetString();
        if (CString(t) != L"T_Contact") {
            EXPECT_NE(rows.Find(L"C1=旧名"), -1) << CString(t).GetString();
        }
    }

    // A table that cannot take the new name leaves the old name everywhere.
    Exec(L"DROP TABLE T_PurOrderItem");
    Save(Fields(L"第三名", L"", a), 0);
    // The text must start with this prefix; what follows it is the database's error and is not
    // compared.
    EXPECT_EQ(lastMsg.Find(L"保存供应商失败！错误信息"), 0) << lastMsg.GetString();
    EXPECT_EQ(Value(L"SELECT CustName FROM T_Customer WHERE CustCode='%s'", a), L"新名");
    // The T_Purchase row still carries the name from the successful rename, so the changes made
    // before the missing table was reached were undone as well.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_Purchase WHERE CompanyName='新名' AND CompanyCode='%s'", a), L"1");
}

TEST_F(SupplierMasterTest, NewSupplierGetsItsOwnFirstContact)
{
    // A customer's contact and record with the supplier's telephone stay the
    // customer's; a contact of no partner is taken over.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','客户','kh')");
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,ContactQQ) VALUES "
         L"('客户联系人','C1','客户','555','q'),('散户','','','777','q')");
    // This record shares telephone 555 with the supplier saved next, so a match by telephone alone
    // would pull it over to the supplier.
    Exec(L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ContactID,ContactName,ContactTel) VALUES "
         L"('K1','C1','客户',0,'','555')");

    const CString a = Save(Fields(L"甲厂", L"555"));
    EXPECT_EQ(Scalar(L"SELECT CompanyCode||CompanyName FROM T_Contact WHERE ContactName='客户联系人'"), L"C1客户");
    EXPECT_EQ(Scalar(L"SELECT CompanyCode FROM T_Communicate WHERE FileKey='K1'"), L"C1");
    // 555 already belongs to a customer's contact, so a fresh contact is made, named after the
    // supplier itself.
    EXPECT_EQ(Value(L"SELECT ContactName||'|'||ContactPhone FROM T_Contact WHERE CompanyCode='%s'", a), L"甲厂|555");
    // The joined cells read 4 and 供应商: the new contact is also put into the supplier group.
    EXPECT_EQ(Value(L"SELECT g.BaseTypeID||g.BaseTypeName FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID "
                    L"WHERE c.CompanyCode='%s'",
                    a),
              L"4供应商");

    const CString b = Save(Fields(L"乙厂", L"777"));
    // The partnerless contact with telephone 777 keeps its own name 散户 and gets the supplier's
    // company name. Its ContactQQ goes from q to empty rather than taking the supplier's qq.
    EXPECT_EQ(Value(L"SELECT ContactName||'|'||CompanyName||'|'||ContactQQ FROM T_Contact WHERE CompanyCode='%s'", b),
              L"散户|乙厂|");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_ContactGroup g JOIN T_Contact c ON c.ID=g.ContactID WHERE "
                    L"c.CompanyCode='%s'",
                    b),
              L"1");
}

// Supplier and customer are both called 同名, and each has a communication record, a contact and a
// price row. Deletion is tried by code and by name, and in both cases the customer's rows must
// survive.
TEST_F(SupplierMasterTest, DeleteRemovesOnlyTheSuppliersRowsAndAnnouncesAfterCommit)
{
    const CString a = Save(Fields(L"同名", L"1"));
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','同名','tm')");
    CString sql;
    sql.Format(L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ContactID,ContactName,ContactTel) VALUES "
               L"('S','%s','同名',0,'',''),('C','C1','同名',0,'','')",
               a.GetString());
    Exec(sql);
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName) VALUES ('客户的','C1','同名')");
    sql.Format(L"INSERT INTO T_CustomerPriceSet(CompanyCode,CompanyName,CompanyType) VALUES ('%s','同名',2),"
               L"('C1','同名',1)",
               a.GetString());
    Exec(sql);

    // Counted after the supplier was saved, so files from that save do not disturb the
    // comparisons.
    const size_t packets = PacketCount();
    db().BeginTransaction();
    EXPECT_EQ(bll.DeleteSupplier(L"", a), 1);
    db().RollbackTransaction();
    // The deletion was rolled back, so no packet may go out: other machines would otherwise drop a
    // supplier that still exists here.
    EXPECT_EQ(PacketCount(), packets);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=2"), 1);

    db().BeginTransaction();
    EXPECT_EQ(bll.DeleteSupplier(L"同名", L""), 1);
    // Still nothing while the transaction is open; the packet appears with the commit below, and
    // exactly one.
    EXPECT_EQ(PacketCount(), packets);
    db().CommitTransaction();
    EXPECT_EQ(PacketCount(), packets + 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustType=2"), 0);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(FileKey) FROM T_Communicate"), L"C");
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ContactName) FROM T_Contact WHERE CompanyName='同名'"), L"客户的");
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(CompanyType) FROM T_CustomerPriceSet"), L"1");
    // The supplier's own first contact was named after it, so its group row would be found under
    // 同名.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup WHERE ContactName='同名'"), 0);
    // A code that matches no supplier counts as deleted, not as a failure.
    EXPECT_EQ(bll.DeleteSupplier(L"", L"NONE"), 1);

    const CString b = Save(Fields(L"坏", L""));
    Exec(L"DROP TABLE T_CustomerPriceSet");
    EXPECT_EQ(bll.DeleteSupplier(L"", b), 0);
    // With one of its tables gone the deletion fails as a whole, without an outer transaction to
    // help it: the contact is still there and no further packet was written.
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_Contact WHERE CompanyCode='%s'", b), L"1");
    EXPECT_EQ(PacketCount(), packets + 1);
}

// A contact is looked up by id if one is given, otherwise by name, and in both cases within the
// named supplier. The four saves below end in two contacts besides the supplier's own first one.
TEST_F(SupplierMasterTest, ContactsAreFoundByIdOrNameWithinTheSupplier)
{
    const CString a = Save(Fields(L"甲厂", L""));
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'S2','乙厂','yc')");
    Exec(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES ('别家','S2','乙厂','13800')");
    auto save = [&](const wchar_t* id, const wchar_t* name, const wchar_t* phone) {
        CString msg;
        EXPECT_EQ(bll.SaveContact(msg, {id, L"甲厂", name, phone, L"1980-01-02", L"qq'1", L"1"}), 1) << msg.GetString();
    };
    save(L"", L"小王", L"800"); // part of the other supplier's phone
    EXPECT_EQ(Scalar(L"SELECT ContactName||ContactPhone||CompanyCode FROM T_Contact WHERE CompanyName='乙厂'"),
              L"别家13800S2");
    const CString id = Value(L"SELECT ID FROM T_Contact WHERE CompanyCode='%s' AND ContactName='小王'", a);
    ASSERT_FALSE(id.IsEmpty());
    // Id 0 counts as no id, so 小王 is found by name and gets telephone 801 instead of becoming a
    // second row.
    save(L"0", L"小王", L"801");
    // With the real id the same contact can be renamed, here to 王五.
    save(id, L"王五", L"802");
    // An id of another supplier's contact does not reach that contact.
    const CString other = Scalar(L"SELECT ID FROM T_Contact WHERE CompanyCode='S2'");
    // The id is foreign to 甲厂 and the name is new there, so 小李 is added as a contact of 甲厂.
    save(other, L"小李", L"803");
    EXPECT_EQ(Scalar(L"SELECT ContactName FROM T_Contact WHERE CompanyCode='S2'"), L"别家");
    EXPECT_EQ(Value(L"SELECT GROUP_CONCAT(ContactName||ContactPhone||ContactQQ) FROM (SELECT * FROM T_Contact WHERE "
                    L"CompanyCode='%s' AND ContactName<>'甲厂' ORDER BY ID)",
                    a),
              L"王五802qq'1,小李803qq'1");
    EXPECT_EQ(Value(L"SELECT COUNT(*) FROM T_Contact WHERE CompanyCode='%s' AND ContactName IN ('王五','小李')", a),
              L"2");
    // The name is copied into the group row and into the supplier's ContactList, and both copies
    // have to follow the rename.
    EXPECT_EQ(Scalar(L"SELECT ContactName FROM T_ContactGroup WHERE ContactID=" + id), L"王五");
    EXPECT_NE(Value(L"SELECT ContactList FROM T_Customer WHERE CustCode='%s'", a).Find(L"王五802"), -1);
    EXPECT_EQ(bll.DeleteContact(L"甲厂", L"王五"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ContactGroup WHERE ContactID=" + id), 0);
    // What remains is the first contact named 甲厂 and 小李.
    EXPECT_EQ(bll.GetSupplierContactJson(L"甲厂").size(), 2u);
}

// A customer with the same name exists, so the record must take its CompanyCode from the supplier.
// Saving with an unknown key adds a record under a new key, while saving with a stored key changes
// that record.
TEST_F(SupplierMasterTest, CommunicationRecordsBelongToTheSupplier)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','同名','tm')");
    const CString a = Save(Fields(L"同名", L"66"));
    CString msg;
    ASSERT_EQ(bll.SaveCommunicate(msg, {L"NOKEY", L"同名", L"谈价'", L"2024-01-02", L"再谈", L"0", L"同名"}), 1);
    const CString key = Scalar(L"SELECT FileKey FROM T_Communicate");
    EXPECT_NE(key, L"NOKEY");
    // Telephone 66 was not passed in; it comes from the supplier's first contact, which bears the
    // supplier's name.
    EXPECT_EQ(Scalar(L"SELECT CompanyCode||'|'||ContactTel||'|'||ComContent FROM T_Communicate"), a + L"|66|谈价'");
    ASSERT_EQ(bll.SaveCommunicate(msg, {key, L"同名", L"定价", L"2024-01-03", L"", L"1", L"同名"}), 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*)||ComContent||Status FROM T_Communicate"), L"1定价1");
    EXPECT_TRUE(bll.SetCommunicateStatus(2, key));
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_Communicate"), L"2");
    // A change that does not go in is told, not passed over.
    Exec(L"CREATE TEMP TRIGGER refuse_status BEFORE UPDATE OF Status ON T_Communicate "
         L"BEGIN SELECT RAISE(ABORT,'disk I/O error'); END");
    EXPECT_FALSE(bll.SetCommunicateStatus(1, key));
    // The trigger must go before the status is set again further down, or that change would be
    // refused too.
    Exec(L"DROP TRIGGER refuse_status");
    // A key that matches no record also has to return false, although the database raises no error
    // for it.
    EXPECT_FALSE(bll.SetCommunicateStatus(1, L"no such record"));
    EXPECT_EQ(Scalar(L"SELECT Status FROM T_Communicate"), L"2");
    CppSQLite3Query q = bll.GetCommunicateList(L"同名", FALSE);
    EXPECT_FALSE(q.eof());
    // Only open records (status 0) when asked: this one is closed, then opened again.
    EXPECT_TRUE(bll.GetCommunicateList(L"同名", TRUE).eof());
    EXPECT_TRUE(bll.SetCommunicateStatus(0, key));
    CppSQLite3Query open = bll.GetCommunicateList(L"同名", TRUE);
    ASSERT_FALSE(open.eof());
    EXPECT_EQ(CString(open.getStringField(L"FileKey", L"")), key);
    // A name that is not the supplier's finds nothing, quote or not.
    EXPECT_TRUE(bll.GetCommunicateList(L"同名' OR '1'='1", FALSE).eof());
}

// Supplier categories are the T_VipLevelSet rows with LevelType 2. A name may repeat under another
// LevelType but not within this one.
TEST_F(SupplierMasterTest, CategoriesAndFinance)
{
    Exec(L"DELETE FROM T_VipLevelSet WHERE LevelType=2");
    EXPECT_EQ(bll.GetDefaultSupplierLevel(), L"");
    CString msg;
    EXPECT_EQ(bll.SaveSupplierLevel(msg, {L"一级", L""}), 1);
    Exec(L"INSERT INTO T_VipLevelSet(LevelType,LevelName,SearchCode) VALUES (1,'二级','ej')");
    EXPECT_EQ(bll.SaveSupplierLevel(msg, {L"二级", L""}), 1);
    EXPECT_EQ(bll.SaveSupplierLevel(msg, {L"一级", L""}), 0);
    EXPECT_EQ(msg, L"[一级]已经存在，请重新输入");
    const CString id = Scalar(L"SELECT ID FROM T_VipLevelSet WHERE LevelType=2 AND LevelName='一级'");
    // Passing the row's own id makes this an edit, so its unchanged name is no duplicate.
    EXPECT_EQ(bll.SaveSupplierLevel(msg, {L"一级", id}), 1);
    EXPECT_EQ(bll.GetDefaultSupplierLevel(), L"一级");
    // 一级 and 二级 of the suppliers; the 二级 planted with LevelType 1 is not listed.
    EXPECT_EQ(bll.GetSupplierLevelList().size(), 2u);

    Save(Fields(L"甲厂", L""));
    // The rows show the order of the checks: empty arguments first, then the currency, then the
    // supplier. A successful save leaves the message empty.
    struct Case {
        const wchar_t* name;
        const wchar_t* cur;
        int result;
        const wchar_t* msg;
    } cases[] = {
        {L"", L"人民币", 0, L"供应商名或币种为空！"},
        {L"甲厂", L"", 0, L"供应商名或币种为空！"},
        {L"甲厂", L"金币", 0, L"币种不存在！"},
        {L"无此厂", L"美元", 0, L"供应商不存在！"},
        {L"甲厂", L"美元", 1, L""},
    };
    for (const Case& c : cases) {
        CString m;
        EXPECT_EQ(bll.SaveSupplierFinance(c.name, c.cur, L"发票'抬头", 13, 30, m), c.result) << c.name;
        EXPECT_EQ(m, c.msg) << c.name;
    }
    CppSQLite3Query q = bll.GetSupplierByName(L"甲厂");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(CString(q.getStringField(L"CurName", L"")), L"美元");
    EXPECT_EQ(CString(q.getStringField(L"InvoiceName", L"")), L"发票'抬头");
    // The rate is passed as a percentage and stored as a fraction: 13 becomes 0.13.
    EXPECT_DOUBLE_EQ(q.getFloatField(L"TaxRate", 0), 0.13);
    EXPECT_EQ(q.getIntField(L"PaymentTime", 0), 30);
}

} // namespace
} // namespace vel::testing
