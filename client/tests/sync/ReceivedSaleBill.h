// A received sale bill packet as another machine's save wrote it: its bill
// code, whether it is a new bill ("1") and that many lines.
#pragma once

#include <string>

namespace synctest {

inline std::string SaleBillPacket(const std::string& billCode, const char* isNew, int lines)
{
    std::string data = R"({"DataType":"SALEBILL","Data":{"IsNew":")" + std::string(isNew) +
                       R"(","BillCode":")" + billCode + R"(","CompanyName":"客户","BillData":[)";
    for (int i = 0; i < lines; ++i)
        data += std::string(i ? "," : "") + R"({"SaleContent":"货品)" + std::to_string(i) + R"(","SaleCount":"1"})";
    return data + "]}}";
}

} // namespace synctest
