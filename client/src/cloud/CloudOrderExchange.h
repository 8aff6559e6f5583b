// Orders between the shops of one cloud account, apart from their windows:
// the receiving shops a sender may choose, the upload of an order file, and
// the receiving side's run (which files the server lists, their download
// into CloudRec with their MD5 checked) and the application of the
// downloaded files to the cloud order tables. The sending dialog, the order
// list page and a shop without windows (the peer of the two-shop test) all
// go through these.
#pragma once

#include "afx.h"

#include <json/value.h>

#include <atomic>
#include <vector>

class CDownLoadTask;

namespace vel::cloud {

// The cloud account and shop an order goes out from or comes in to.
struct CloudShop {
    CString account, password, shop;
};

// The selector rows ("name|||") of the receiving shops: the "|"-separated
// list lower-cased, without empty names and without the own shop (in any
// letter case).
std::vector<CString> OrderShopRows(const CString& strShopList, const CString& strOwnShop);

// Uploads the order file under the key to the receiving shop; true when the
// server took it. strReply receives the server's trimmed reply ("-3" the
// order was changed there, "001" account and password do not match, "003"
// the file was empty); every failure is logged with the bill code.
bool UploadOrderFile(const CloudShop& from, const CString& strToAccount, const CString& strToShop,
                     const CString& strOrderKey, const CString& strFilePath, const CString& strBillCode,
                     CString& strReply);

// "<program folder>\CloudRec".
CString CloudRecFolder();

// What one run found on the server: the entries to fetch in the server's
// order, how many of them now lie in CloudRec, and the server's time of the
// listing.
struct CloudOrderRun {
    CString searchTime;
    Json::Value files{Json::arrayValue};
    int fetched = 0;
    bool listed = false; // the server answered with a listing
};

// The server's listing of the shop's order files newer than
// LASTRCLOUDORDERDATETIME, or "" when it failed (logged).
CString CheckCloudOrders(const CloudShop& shop);
// One listed file into CloudRec: a file already there with the MD5 counts;
// another is replaced; a download whose MD5 differs is deleted. The name must
// be a plain file name. pTask, when given, lets the download be stopped.
bool DownloadCloudOrderFile(const CloudShop& shop, const CString& strFileName, const CString& strMD5,
                            CDownLoadTask* pTask = nullptr);
// The download run: the listing, then every entry but the own shop's own
// orders nobody received yet. Stops between files once *pStop is set.
CloudOrderRun CollectCloudOrders(const CloudShop& shop, const std::atomic<bool>* pStop = nullptr,
                                 CDownLoadTask* pTask = nullptr);

enum class ApplyResult {
    Complete,   // every entry to fetch was applied; the search time moved on
    Incomplete, // something was left for the next run or refused (logged)
};
// Applies the run's downloaded files, each in a transaction of its own: a
// file whose key is stored with its status is only deleted; any other is
// stored (status 1 arrives as 2), its status reported, and deleted. A file
// that does not parse, or an entry without key, status or plain name, is
// refused: logged, its file moved to CloudRec\Error, and the files after it
// still applied. LASTRCLOUDORDERDATETIME takes the run's search time when
// every entry to fetch was applied or refused.
ApplyResult ApplyCloudOrderFiles(const CloudOrderRun& run, int* pApplied = nullptr);

// Where the order file of a sale (7) or purchase (8) order went and how it
// ended; the record of the sent order is made here.
enum class SendResult { Sent, NoFile, UploadFailed };
SendResult SendCloudOrder(const CloudShop& from, int nOrderType, const CString& strBillCode,
                          const CString& strToAccount, const CString& strToShop, const CString& strCompanyName,
                          const CString& strAddress, CString& strReply);

} // namespace vel::cloud
