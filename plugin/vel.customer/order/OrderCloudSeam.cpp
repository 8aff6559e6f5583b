#include "OrderCloudSeam.h"

namespace vel::order {

CloudOrderStore& CloudOrders()
{
    static CloudOrderStore store{
        [](const CString&) { return Json::Value(); },
        [](const CString&) { return Json::Value(Json::arrayValue); },
        [](const CString&, int) { return false; },
        [](const CString&, int) { return false; },
    };
    return store;
}

} // namespace vel::order
