// The print rows of a sale bill received in a packet.
#include "DBAdapter.h"
#include "JsonHelper.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "VelDataCommon.h"
#include "VelMainBLL.h"

namespace {

// A member as text, escaped for a quoted SQL literal; objects, arrays and
// missing members give an empty text.
CString SalePrintValue(const Json::Value& object, const char* key)
{
    // The const operator[] of jsoncpp accepts only an object or a null value, so anything else
    // must be turned away before the lookup. A null value, such as the stand-by used for a line
    // without extension fields, ends here too and gives an empty text.
    if (!object.isObject()) return CString();
    const Json::Value& v = object[key];
    if (v.isNull() || v.isObject() || v.isArray()) return CString();
    // asString also turns numbers and booleans into text, so a count sent as 12 and one sent as
    // "12" print alike.
    return SqlEscape(CString(v.asString().c_str()));
}

// These lists serve twice, once for the column names and once for the values, so a name added to a
// list reaches both sides of the INSERT by itself. The member name in the packet and the column
// name in B_SALEBILL are therefore the same word.
const char* const kSalePrintHead[] = {"CompanyName", "CompanyTel", "CompanyQQ", "CompanyAddr", "CompanyOweAmount",
                                      "CompanyBalAmount", "BillCode", "BillDate", "UserName", "PaymentType",
                                      "LogisticsName"};
const char* const kSalePrintLine[] = {"SaleContent", "ProdCode", "SaleProperty", "SaleCount", "UnitName", "SalePrice",
                                      "SaleShowCount", "ShowUnitName"};
// Written to MuUnitCount and MuUnitName.
const char* const kSalePrintLineAgain[] = {"SaleShowCount", "ShowUnitName"};
const char* const kSalePrintLineRest[] = {"SaleShowPrice", "SaleDiscountRate", "SaleDiscountPrice", "SaleAmount",
                                          "ItemRemark", "ProdSNO"};
const char* const kSalePrintFoot[] = {"BillAmount", "DiscountRate", "DiscountAmount", "GetAmount", "Remark",
                                      "SendAddr", "VipCard", "CurScore", "Score"};
const char* const kSalePrintListEx[] = {"SKUVal0", "SKUVal1", "SKUVal2", "SKUVal3", "SKUVal4", "SKUVal5",
                                        "SKUVal6", "SKUVal7", "SecUnitName", "SecCount", "SecPrice", "AddAmount",
                                        "FreeAmount", "LeaveAmount", "StartDate", "EndDate"};

} // namespace

// Refills B_SALEBILL from the packet, one row per bill line, with the bill's head and foot
// repeated in each row. The statements are only collected until the last step, so a return of
// FALSE before that leaves the print table untouched; the caller must then not print.
int CVelMainBLL::FillSaleBillPrintData(CString strText)
{
    Json::Value root;
    // A text that is not a packet prints nothing: the rows of an earlier
    // bill must not go out under this one.
    if (!CJsonHelper::ParseJsonData(strText, root) || !root.isObject()) return FALSE;
    const Json::Value& data = root["Data"];
    if (!data.isObject()) return FALSE;
    const CString isNew = SalePrintValue(data, "IsNew");
    // A missing IsNew arrives as an empty text and is treated like "0".
    if (isNew.IsEmpty() || isNew == L"0") return FALSE;

    // The bill's extension fields as extra columns and values.
    CString extraCols = L",", extraVals = L",";
    const Json::Value& extend = data["BillExtend"];
    if (extend.isObject()) {
        // The packet is const, so the text fields are copied to a new array to leave CurID out.
        // Items that are not objects, or have no text FieldKey, stay in and are left to
        // DealJsonToSql.
        Json::Value texts(Json::arrayValue);
        if (extend["Text"].isArray())
            for (const Json::Value& item : extend["Text"])
                if (!(item.isObject() && item["FieldKey"].isString() && item["FieldKey"].asString() == "CurID"))
                    texts.append(item);
        const Json::Value* lists[] = {&texts, &extend["Date"], &extend["Fee"]};
        for (const Json::Value* items : lists) {
            CString cols, vals;
            // A list that cannot be turned into SQL gives up the whole bill rather than printing
            // it with fields left out.
            if (!CVelDataCommon::DealJsonToSql(cols, vals, *items)) return FALSE;
            extraCols += cols;
            extraVals += vals;
        }
    }
    // The pieces are joined on the understanding that they end in a comma, and the comma set at
    // the start links them to the fixed columns. "A,B," becomes ",A,B"; with no extension fields
    // the lone comma goes and nothing is added.
    extraCols.Delete(extraCols.GetLength() - 1);
    extraVals.Delete(extraVals.GetLength() - 1);

    // The order from here on must match the order in which the row loop appends values: index,
    // head, line, repeated line, rest of line, foot, line extension, then the bill's extra fields.
    CString columns = L"IndexNo";
    for (const char* k : kSalePrintHead) columns += CString(L",") + CString(k);
    for (const char* k : kSalePrintLine) columns += CString(L",") + CString(k);
    columns += L",MuUnitCount,MuUnitName";
    for (const char* k : kSalePrintLineRest) columns += CString(L",") + CString(k);
    for (const char* k : kSalePrintFoot) columns += CString(L",") + CString(k);
    for (const char* k : kSalePrintListEx) columns += CString(L",") + CString(k);

    // Head and foot are the same for all rows, so they are built once.
    CString head, foot;
    for (const char* k : kSalePrintHead) head += L",'" + SalePrintValue(data, k) + L"'";
    for (const char* k : kSalePrintFoot) foot += L",'" + SalePrintValue(data, k) + L"'";

    CStringArray sql;
    // The DELETE leads the same list as the inserts, so a bill without lines still empties the
    // table.
    sql.Add(L"DELETE FROM B_SALEBILL;");
    const Json::Value& lines = data["BillData"];
    const Json::Value& linesEx = data["BillListExtend"];
    const Json::ArrayIndex count = lines.isArray() ? lines.size() : 0;
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        const Json::Value& line = lines[i];
        const Json::Value none;
        // Extension fields belong to a line by position. With three lines and two extension
        // entries, the third line gets empty texts in those columns, which keeps the number of
        // values equal to the number of columns.
        const Json::Value& ex = linesEx.isArray() && i < linesEx.size() ? linesEx[i] : none;
        CString values;
        // The index counts from 0.
        values.Format(L"'%d'", static_cast<int>(i));
        values += head;
        for (const char* k : kSalePrintLine) values += L",'" + SalePrintValue(line, k) + L"'";
        for (const char* k : kSalePrintLineAgain) values += L",'" + SalePrintValue(line, k) + L"'";
        for (const char* k : kSalePrintLineRest) values += L",'" + SalePrintValue(line, k) + L"'";
        values += foot;
        for (const char* k : kSalePrintListEx) values += L",'" + SalePrintValue(ex, k) + L"'";
        sql.Add(L"INSERT INTO B_SALEBILL(" + columns + extraCols + L") VALUES(" + values + extraVals + L");");
    }
    return CPrintDBAdapter::GetInstance()->ExecSqlList(sql);
}
