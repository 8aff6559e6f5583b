/*
 * Supplies the default cloud-order store: four callables that forward to CVelDataCommon, turning
 * query results into JSON and BOOL results into bool.
 */
#include "OrderCloudSeam.h"

#include "CppSQLite3U.h"
#include "JsonHelper.h"
#include "VelDataCommon.h"

namespace vel::order {

namespace {

// The rows of the store as JSON texts; a database error reads as no rows.
Json::Value Rows(CppSQLite3Query (*read)(CString), const CString& key)
{
    try {
        return CJsonHelper::Query2JsonVal(read(key));
    } catch (const CppSQLite3Exception&) {
        return Json::Value();
    }
}

} // namespace

CloudOrderStore& CloudOrders()
{
    static CloudOrderStore store{
        [](const CString& key) {
            // The first row is the header and further rows are ignored. An empty result or a
            // database error gives null here, while the items callable gives an empty array
            // instead.
            const Json::Value rows = Rows(&CVelDataCommon::GetCloudOrderMain, key);
            return rows.isArray() && !rows.empty() ? rows[0] : Json::Value();
        },
        [](const CString& key) {
            Json::Value rows = Rows(&CVelDataCommon::GetCloudOrderItems, key);
            return rows.isArray() ? rows : Json::Value(Json::arrayValue);
        },
        [](const CString& key, int status) { return CVelDataCommon::SetCloudOrderStatus(key, status) != FALSE; },
        [](const CString& key, int status) { return CVelDataCommon::SendCloudOrderStatus(key, status) != FALSE; },
    };
    return store;
}

} // namespace vel::order
