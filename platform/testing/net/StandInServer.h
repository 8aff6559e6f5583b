// A local stand-in of the three service servers (main, mobile data, cloud
// backup) on 127.0.0.1 with a random port. It decrypts and checks the
// encrypted "param" of the requests it knows, records every request, and
// answers with the reply codes and formats of the protocol, or with an
// answer a test scripts (slow, truncated, oversized, redirected, failed).
#pragma once

#include <atomic>
#include <condition_variable>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace vel::testing {

// Tests fill it with designated initialisers; GCC 12 warns about the members
// they leave out, which here keep their defaults on purpose.
struct StandInAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=UTF-8";
    int delayMs = 0;            // before the status line
    // When set, the answer waits until the test releases it (or the server
    // stops): a test acts while a request is surely still unanswered.
    std::shared_future<void> hold;
    std::size_t chunkSize = 0;  // body sent in pieces of this size (0: at once)
    int chunkDelayMs = 0;       // pause before every piece after the first
    long long announce = -1;    // announced length when not the body's (-1); a larger one truncates
    bool noLength = false;      // chunked body, no length announced
    std::string location;       // for a redirect
    // The body repeated up to this many bytes (0: once), with "announce" or
    // "noLength": to a reader with a smaller bound a body without end.
    long long repeatTo = 0;
};

struct StandInRequest {
    std::string method;
    std::string path;
    std::string target; // path and raw query as sent
    std::multimap<std::string, std::string> query; // decoded query values
    std::map<std::string, std::string> headers;
    std::string body;
    // The decrypted "param" fields in their order, and whether it decrypted.
    std::vector<std::pair<std::string, std::string>> fields;
    bool hasParam = false;
    bool paramOk = false;
    // Multipart upload: the file part "upload" and the "submitted" part.
    std::string uploadName;
    std::string uploadData;
    std::string submitted;

    std::string Field(const std::string& name) const;
    std::string Query(const std::string& name) const;
};

// One version of a transfer bill file as the transfer service keeps it.
struct StandInTransferFile {
    std::string account, fileKey, fileStatus, md5, fileName, shopName, toShopName, data;
    long long serial = 0; // the service's time of the upload
};

// One order file sent between shops of an account as the order service
// keeps it: the sender, the receiver, the order key, the status both shops
// last reported and the time of the last change.
struct StandInOrderFile {
    std::string account, fromShop, toAccount, toShop, fileKey, fileStatus, md5, fileName, data;
    long long serial = 0;
};

// One row of the other-branch stock answer.
struct StandInShopStock {
    std::string shopName, prodName, extProp, prodCount, prodUnit;
};

// A product picture as the picture store keeps it.
struct StandInPicture {
    std::string data, md5;
    long long stamp = 0;
};

class StandInServer {
public:
    StandInServer();
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1"; }
    std::string Url(const std::string& target) const;

    // Replaces the answer of a path (without query) for the following requests.
    void SetAnswer(const std::string& path, StandInAnswer answer);
    // Answers only the next request of the path this way (queued in order,
    // before any answer set with SetAnswer).
    void SetAnswerOnce(const std::string& path, StandInAnswer answer);
    void ClearAnswers();
    // Bytes of streamed answers handed to the connections so far.
    long long StreamedBytes() const { return m_streamed.load(); }

    std::vector<StandInRequest> Requests() const;
    // The last request on a path; an empty record (method "") when none.
    StandInRequest Last(const std::string& path) const;
    int Count(const std::string& path) const;
    // Waits until `count` requests of the path were recorded (a request is
    // recorded before it is answered, held or delayed); false at the bound.
    bool AwaitCount(const std::string& path, int count, int timeoutMs) const;
    // Requests whose "param" was missing, undecryptable or had other fields
    // than its path expects.
    std::vector<std::string> Problems() const;

    // The protocol's cipher, made independently of the client's code:
    // AES-128-CBC with PKCS#7 padding, Base64.
    std::string key = "7F03A6D2-C1E8-5B";
    std::string iv = "2A7D1E90-B3F5-1C";
    std::string EncryptReply(const std::string& plainBytes) const;
    // Base64 cipher text to plain bytes; false on bad Base64 or padding.
    bool Decrypt(const std::string& base64, std::string& plain) const;
    // A "param" value to its fields as UTF-8 texts.
    bool DecodeParam(const std::string& value, std::vector<std::pair<std::string, std::string>>& fields) const;

    // The transfer service of the mobile path: an account with its password
    // and branch shops. Requests of other accounts or with another password
    // are answered "001".
    void SetTransferAccount(const std::string& user, const std::string& password, std::vector<std::string> shops);
    // The stock the other-branch query answers from: rows of the asked
    // product held by shops other than the asking one; "000" when none.
    void SetOtherShopStock(std::vector<StandInShopStock> rows);
    // Every version uploaded for the account, oldest first.
    std::vector<StandInTransferFile> TransferFiles(const std::string& account) const;

    // The order service (the transfer accounts' passwords): every order file
    // uploaded for the account, oldest first. A status report of a known
    // key changes its status and, when it differs, makes the file listed
    // again to both shops; an unknown key gets "003".
    std::vector<StandInOrderFile> OrderFiles(const std::string& account) const;

    // The cloud service's accounts: a login of a known account with its
    // password gets "OK|agentNo|referrer" ("null" for none), any other
    // "-1"; a registration of a known name gets "-10", of a known contact
    // "-20", else the account is kept with a new agent number ("OK|agentNo").
    // A channel application (ajax_updUserType) of a known agent number gets "000".
    void SetCloudAccount(const std::string& user, const std::string& password, const std::string& agentNo,
                         const std::string& referrer = "");

    // The packet service's baseline of an account's shop ("" when unknown:
    // the baseline query then gets the default answer).
    void SetWebBaseline(const std::string& user, const std::string& shop, const std::string& baseline);
    std::string WebBaseline(const std::string& user, const std::string& shop) const;

    // The shop's packet service: uploaded packet archives are unpacked and
    // each packet kept by file name with the machine that sent it and its
    // arrival stamp (a re-upload replaces it); the update check lists the
    // other machines' packets that arrived after "searchTime" and the
    // download serves them zipped.
    struct StoredPacket {
        std::string name, machine, data;
        long long stamp = 0;
    };
    std::vector<StoredPacket> WebPackets(const std::string& user, const std::string& shop) const;
    // The next packet-archive upload is stored, then answered this way
    // (an answer cut off by "announce" loses it on the way).
    void SetAnswerAfterStore(StandInAnswer answer);

    // The picture store of an account: a picture put there (with the digest
    // the check lists; empty: its own) is listed to every machine.
    void SetPicture(const std::string& account, const std::string& name, const std::string& data,
                    const std::string& md5 = "");
    std::map<std::string, StandInPicture> Pictures(const std::string& account) const;

    // The mobile-report service: change archives (a list file "name@size@
    // DBVer|..." and the files it names, nothing else) and whole bases
    // (MobDB.zip holding MobDB.db, isDb "1", fileSize its unzipped size)
    // are kept when they check out, else answered "002"; the version check
    // answers 1 only for a base it holds for the account's shop, else 0.
    struct MobArchive {
        std::string user, shop, listName, list;
        std::vector<std::pair<std::string, std::string>> files; // the change files, in the list's order
    };
    struct MobBase {
        std::string user, shop, baseVersion, curVersion, fileSize, db;
    };
    std::vector<MobArchive> MobArchives() const;
    std::vector<MobBase> MobBases() const;
    // A base the service holds as if it had been uploaded.
    void SetMobBase(const std::string& user, const std::string& shop, const std::string& baseVersion);
    // Turns the mobile-report uploads away ("002") while set.
    void SetMobRefuse(bool refuse);

    // The app market's packages. A plain download "/app/<fileName>" gets the
    // file; the account download "/dodirUV/appDownload?param=" (serviceCode,
    // userName, password) gets the package of that code for a cloud account
    // of SetCloudAccount, "-2" for another account or password and "003" for
    // a code it does not hold. "/dodirUV/ct_appDetail?appCode=" answers a
    // small page naming the app. Md5Hex gives the digest a catalogue lists.
    void SetAppPackage(const std::string& code, const std::string& fileName, const std::string& data);
    static std::string Md5Hex(const std::string& bytes);

private:
    bool AppMarketAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool WebCheckAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool PacketAnswer(const StandInRequest& req, StandInAnswer& answer);
    void Handle(const void* request, void* response);
    bool TransferAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool OrderAnswer(const StandInRequest& req, StandInAnswer& answer);
    // The transfer and order services' account check: true when the request's
    // user and password are an account's; otherwise refusal is the answer.
    bool TransferAccountMatches(const StandInRequest& req, StandInAnswer& answer, const char* refusal) const;
    bool CloudAccountAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool PictureAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool MobReportAnswer(const StandInRequest& req, StandInAnswer& answer);
    bool Sleep(int ms);
    StandInAnswer DefaultAnswer(const StandInRequest& req) const;

    std::atomic<long long> m_streamed{0};
    std::unique_ptr<httplib::Server> m_server;
    std::unique_ptr<std::thread> m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopCv;
    mutable std::condition_variable m_requestCv;
    bool m_stopping = false;
    std::map<std::string, StandInAnswer> m_answers;
    std::multimap<std::string, StandInAnswer> m_onceAnswers;
    std::vector<StandInRequest> m_requests;
    std::vector<std::string> m_problems;
    struct TransferAccount {
        std::string password;
        std::vector<std::string> shops;
    };
    std::map<std::string, TransferAccount> m_transferAccounts;
    struct CloudAccount {
        std::string password, agentNo, referrer, contact;
    };
    std::map<std::string, CloudAccount> m_cloudAccounts;
    std::vector<StandInTransferFile> m_transferFiles;
    long long m_transferClock = 0;
    std::vector<StandInOrderFile> m_orderFiles;
    long long m_orderClock = 0;
    std::vector<StandInShopStock> m_otherShopStock;
    std::map<std::string, std::string> m_webBaselines;
    std::map<std::string, std::map<std::string, StoredPacket>> m_webPackets; // by account|shop, then name
    std::map<std::string, std::vector<std::string>> m_webZips;              // download name -> account|shop and names
    std::map<std::string, std::set<std::string>> m_webHostMachines;         // by account|shop: machines uploading as host
    long long m_webClock = 1000;
    std::unique_ptr<StandInAnswer> m_afterStore;
    std::map<std::string, std::map<std::string, StandInPicture>> m_pictures; // by account, then name
    std::vector<MobArchive> m_mobArchives;
    std::vector<MobBase> m_mobBases;
    bool m_mobRefuse = false;
    struct AppPackage {
        std::string fileName, data;
    };
    std::map<std::string, AppPackage> m_appPackages; // by app code
};

} // namespace vel::testing
