#include "PosTopSellers.h"

#include "DBAdapter.h"
#include "SuperLog.h"

#include <algorithm>
#include <cstring>

namespace vel::pos {

void CPosTopSellers::ReadAll(CCustomerBLL& bll)
{
    {
        CppSQLite3Query q = CDBAdapter::GetInstance()->m_db.execQuery(L"SELECT IFNULL(MAX(ID),0) FROM T_SaleList");
        m_lastLineID = q.eof() ? 0 : q.getInt64Field(0, 0);
    }
    m_tracked = bll.GetTopSaleProds(m_trackedMax);
    m_at.clear();
    for (size_t i = 0; i < m_tracked.size(); ++i) m_at[KeyOf(m_tracked[i].prodID, m_tracked[i].itemID)] = i;
    m_all = static_cast<int>(m_tracked.size()) < m_trackedMax;
    m_floor = m_tracked.empty() ? 0 : m_tracked.back().count;
    m_soldHere.clear();
    m_read = true;
    m_stale = false;
}

void CPosTopSellers::Refresh(CCustomerBLL& bll)
{
    try {
        if (!m_read) {
            ReadAll(bll);
            return;
        }
        // Kept prepared on the connection: it runs after every checkout.
        for (CppSQLite3Query r = CDBAdapter::GetInstance()->QueryBound(
                 L"SELECT ID,SaleCode,SaleItemID,SaleContent,SaleCount,ProdSNOFlag FROM T_SaleList WHERE ID>? ORDER BY ID",
                 {m_lastLineID});
             !r.eof(); r.nextRow()) {
            m_lastLineID = std::max<long long>(m_lastLineID, r.getInt64Field(0, 0));
            // The lines the shop's sums leave out, told by the flag and by the
            // name's bytes: most lines need no name as text.
            int nameBytes = 0;
            const unsigned char* name = r.getBlobField(3, nameBytes);
            if ((r.getIntField(5, 0) & (32 | 128 | 256 | 512 | 1024)) || EndsDeleted(name, nameBytes)) continue;
            // Found by the ids' own bytes; texts are made only for a product
            // that joins the tracked ones.
            int prodBytes = 0, itemBytes = 0;
            const unsigned char* prod = r.getBlobField(1, prodBytes);
            std::string key(reinterpret_cast<const char*>(prod), prod ? static_cast<size_t>(prodBytes) : 0);
            key += '\0';
            const unsigned char* item = r.getBlobField(2, itemBytes);
            if (item) key.append(reinterpret_cast<const char*>(item), static_cast<size_t>(itemBytes));
            AddSold(key, r.getFloatField(4, 0.0), [&r] {
                return CCustomerBLL::TopSaleProd{r.getStringField(1, L""), r.getStringField(2, L""),
                                                 r.getStringField(3, L""), 0};
            });
        }
        if (m_stale) ReadAll(bll);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(CString(L"CPosTopSellers::Refresh ") + e.errorMessage(), 1, true);
    }
}

bool CPosTopSellers::EndsDeleted(const unsigned char* utf8, int bytes)
{
    // "删除" in UTF-8.
    static const unsigned char kDeleted[] = {0xE5, 0x88, 0xA0, 0xE9, 0x99, 0xA4};
    return utf8 != nullptr && bytes >= static_cast<int>(sizeof kDeleted) &&
           std::memcmp(utf8 + bytes - sizeof kDeleted, kDeleted, sizeof kDeleted) == 0;
}

void CPosTopSellers::AddSold(const std::string& key, double count,
                             const std::function<CCustomerBLL::TopSaleProd()>& product)
{
    const auto found = m_at.find(key);
    auto it = found == m_at.end() ? m_tracked.end() : m_tracked.begin() + static_cast<std::ptrdiff_t>(found->second);
    if (it == m_tracked.end()) {
        const double sold = m_soldHere[key] += count;
        if (m_all) {
            // Not tracked means not sold before reading.
            m_tracked.push_back(product());
            m_tracked.back().count = sold;
            m_soldHere.erase(key);
            m_at[key] = m_tracked.size() - 1;
            it = m_tracked.end() - 1;
        } else {
            const double second = m_tracked.size() > 1 ? m_tracked[1].count : 0;
            if (m_floor + sold >= second) m_stale = true;
            return;
        }
    } else {
        it->count += count;
    }
    // Only this one's count changed: it moves up past those that now have
    // less (those with as much stay ahead, as a stable sort leaves them). A
    // returned line moves it down past those that now have more.
    while (it != m_tracked.begin() && (it - 1)->count < it->count) {
        Swap(it - 1, it);
        --it;
    }
    while (it + 1 != m_tracked.end() && (it + 1)->count > it->count) {
        Swap(it, it + 1);
        ++it;
    }
}

std::string CPosTopSellers::KeyOf(const CString& prodID, const CString& itemID)
{
    std::string key = prodID.ToUtf8();
    key += '\0';
    key += itemID.ToUtf8();
    return key;
}

void CPosTopSellers::Swap(std::vector<CCustomerBLL::TopSaleProd>::iterator a,
                          std::vector<CCustomerBLL::TopSaleProd>::iterator b)
{
    std::iter_swap(a, b);
    m_at[KeyOf(a->prodID, a->itemID)] = static_cast<size_t>(a - m_tracked.begin());
    m_at[KeyOf(b->prodID, b->itemID)] = static_cast<size_t>(b - m_tracked.begin());
}

bool CPosTopSellers::Get(int n, CString& prodID, CString& itemID, CString& name) const
{
    if (n < 0 || n >= static_cast<int>(m_tracked.size())) return false;
    prodID = m_tracked[n].prodID;
    itemID = m_tracked[n].itemID;
    name = m_tracked[n].name;
    return true;
}

} // namespace vel::pos
