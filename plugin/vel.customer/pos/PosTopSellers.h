// The two best-selling products the cashier shows as links. Reading them
// sums every sale line of the shop (seconds on a large one), so the window
// reads them once and then adds the sale lines written since (its own
// checkouts and any other's), found by their ids. The first few hundred
// products are read with their sums; a product beyond them had no more than
// the last of them, so it can reach the first two only when enough of it was
// sold since to close the gap: then they are read again.
#pragma once

#include "CustomerBLL.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vel::pos {

class CPosTopSellers {
public:
    explicit CPosTopSellers(int tracked = 200) : m_trackedMax(tracked) {}

    // Brings them up to date with the sale lines written since the last call.
    void Refresh(CCustomerBLL& bll);
    // The n-th best seller (0 or 1); false when there is none.
    bool Get(int n, CString& prodID, CString& itemID, CString& name) const;

private:
    // A sale line written since reading, of the products the sums count (by
    // KeyOf); the product's texts are asked for only when it joins the
    // tracked ones.
    void AddSold(const std::string& key, double count, const std::function<CCustomerBLL::TopSaleProd()>& product);
    // Whether a line's name (its UTF-8 bytes) ends in the mark of a deleted product.
    static bool EndsDeleted(const unsigned char* utf8, int bytes);
    void ReadAll(CCustomerBLL& bll);
    // Where a product is among the tracked ones, by product and item id as the
    // database holds them (UTF-8): a checkout looks up each of its lines.
    static std::string KeyOf(const CString& prodID, const CString& itemID);
    void Swap(std::vector<CCustomerBLL::TopSaleProd>::iterator a, std::vector<CCustomerBLL::TopSaleProd>::iterator b);
    std::unordered_map<std::string, size_t> m_at;

    std::vector<CCustomerBLL::TopSaleProd> m_tracked; // most first
    // Sold here since reading, of products not tracked (by KeyOf).
    std::unordered_map<std::string, double> m_soldHere;
    int m_trackedMax;
    double m_floor = 0; // no product beyond the tracked ones had more when read
    bool m_all = false; // every product with a sale was tracked
    long long m_lastLineID = 0; // the sale lines up to it are counted
    bool m_read = false, m_stale = false;
};

} // namespace vel::pos
