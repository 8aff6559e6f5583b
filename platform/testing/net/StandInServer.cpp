/*
 * Runs an HTTP server on a loopback port inside the calling process, plays the web services a
 * client talks to, and records what it was sent. Handle turns an incoming request into a
 * StandInRequest, decrypts and checks its "param", stores it, and then picks the reply: a refusal
 * for a wrong password, a one-time answer, a set answer, the stateful services in turn, and
 * DefaultAnswer last. Those services keep accounts, bills, packets, pictures and orders in members
 * guarded by m_mutex, so they can be seeded and read while requests run. That mutex is not
 * recursive, so the services are called after Handle has released it. Delayed, held and streamed
 * replies wait through Sleep, which the destructor interrupts before it joins the server thread.
 */
#include "StandInServer.h"

#include "CodePage.h"

#include <httplib.h>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cryptopp/hex.h>
// Must stand before md5.h: that header declares the Weak namespace, from which StandInMd5Hex takes
// MD5, only when this is defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>

#include <unistd.h>
#include <functional>
#include <stdexcept>

namespace vel::testing {

// The account check of the shop services (StandInMobReport.cpp).
bool StandInWrongPassword(const StandInRequest& req,
                          const std::function<const std::string*(const std::string&)>& passwordOf, std::string& problem);

namespace {

// Brings a key or IV to the 16 bytes that AES-128 and its block size ask for: a longer text is
// cut, a shorter one filled with zero bytes. "abc" becomes those three bytes and 13 zeros.
std::string Pad16(const std::string& s)
{
    std::string r = s.substr(0, 16);
    r.resize(16, '\0');
    return r;
}

// The "true" pumps the whole input inside the constructor, so out is complete on the next line.
// The source owns the filters created with new and deletes them. The decoder skips characters
// outside its alphabet instead of failing, so a caller that cares must check the text first, as
// DecodeParam does.
std::string Base64Decode(const std::string& text)
{
    std::string out;
    CryptoPP::StringSource src(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(out)));
    return out;
}

// The "false" turns off the encoder's line breaks, so the reply is one unbroken line of text.
std::string Base64Encode(const std::string& bytes)
{
    std::string out;
    CryptoPP::StringSource src(bytes, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(out), false));
    return out;
}

// The fields each encrypted request must carry, in order.
const std::map<std::string, std::vector<std::vector<std::string>>>& ExpectedFields()
{
    // A key is the request path, with "#" and the uploadType added where one path takes several
    // kinds of upload. The value lists the accepted forms; a request must match one of them in
    // count, names and order. A path with no entry is not checked, so a new encrypted request
    // needs its line here before wrong fields are noticed. The table is built once, on first use,
    // which C++ makes thread-safe for a local static.
    static const std::map<std::string, std::vector<std::vector<std::string>>> table = {
        {"/cloudServer/sc/sso",
         {{"url", "userName", "password"},
          {"url", "key", "userName", "password"},
          {"url", "money", "userName", "password", "guid"}}},
        {"/velhubMob/clientLogin", {{"userName", "password"}}},
        // The cloud account's registration and login.
        {"/cloudServer/sc/ajax_registerSave", {{"userName", "password", "email", "parentNo"}}},
        {"/cloudServer/sc/ajax_login", {{"userName", "password"}}},
        // The cloud backup.
        {"/cloudBackup/pcUpload", {{"password", "userName", "shopName", "remark"}}},
        {"/cloudBackup/download", {{"password", "userName", "key"}}},
        {"/velhubMob/intf_updateShopPSW", {{"userName", "password", "shopName", "shopPW"}}},
        // The transfer service; uploads of transfer bills are told by their uploadType.
        {"/velhubMob/pcUpload#dbd",
         {{"userName", "toShopName", "uploadType", "userType", "password", "fileKey", "fileSize", "shopName",
           "fileStatus", "fileMD5"}}},
        // The sales settlement report.
        {"/velhubMob/pcUpload#xsjs", {{"userName", "password", "shopName", "uploadType", "userType"}}},
        // The packet service: packet archives (isDb 0) and whole databases (isDb 1).
        {"/velhubMob/pcUpload#web",
         {{"userName", "password", "dbBaseVesion", "dbCurVesion", "isDb", "userType", "shopName", "uploadType",
           "ishost", "prodType", "machineCode", "iszip", "fileNameList", "prodVesion"}}},
        {"/velhubMob/intf_dbdCheckUpdate", {{"userName", "password", "shopName", "searchTime", "userType"}}},
        {"/velhubMob/dbdDownload", {{"userName", "password", "downloadFileName", "userType"}}},
        {"/velhubMob/intf_queryOtherShopStock",
         {{"userName", "password", "shopName", "userType", "queryType", "productName"}}},
        // Member cards: base data and card query, deletion, member photos.
        {"/velhubMob/intf_queryVipcardBaseInfo", {{"userName", "fileKey"}}},
        {"/velhubMob/intf_queryVipcardInfo", {{"userName", "fileKey"}}},
        {"/velhubMob/intf_updateVipcard", {{"key", "userName", "shopName"}}},
        {"/velhubMob/pcDownload", {{"userName", "password", "downloadFileName", "downloadType"}}},
        // Product pictures: the check and the upload (the download is pcDownload's).
        {"/velhubMob/intf_picCheckUpdate", {{"userName", "password", "searchTime", "shopName"}}},
        {"/velhubMob/pcUpload#pic",
         {{"userName", "password", "fileName", "fileSize", "uploadType", "userType", "shopName"}}},
        // Shared member cards: uploads of cards and operations, and what other shops did.
        {"/velhubMob/pcUpload#addVipcardInfo", {{"uploadType", "userName", "shopName"}}},
        {"/velhubMob/pcUpload#addVipcardOpt", {{"uploadType", "userName", "shopName"}}},
        {"/velhubMob/intf_queryVipcardOtherSPOpt", {{"userName", "searchTime", "shopName"}}},
        {"/velhubMob/intf_queryVipcardOptQc", {{"userName", "searchTime", "shopName"}}},
        {"/velhubMob/intf_queryShopCard", {{"userName", "searchTime", "shopName"}}},
        // The packet service's update check and archive download.
        {"/velhubMob/intf_webCheckUpdate",
         {{"userName", "shopName", "password", "machineCode", "ishost", "searchTime", "dbBaseVesion", "dbCurVesion"}}},
        {"/velhubMob/webDownload", {{"userName", "password", "downloadFileName", "shopName"}}},
        // Dropping what the shop's extension PCs uploaded.
        {"/velhubMob/intf_clearExtenData", {{"userName", "password", "shopName"}}},
        // Deleting a shop's mobile-report data.
        {"/velhubMob/intf_clearShopData", {{"shopName", "userName", "userType"}}},
        // Orders between shops: the upload, the listing and the download of an order file.
        {"/velhubMob/pcUpload#feid",
         {{"userName", "shopName", "password", "toUserName", "toShopName", "uploadType", "userType", "fileKey",
           "fileSize", "fileStatus"}}},
        {"/velhubMob/intf_feidCheckUpdate", {{"userName", "password", "shopName", "searchTime", "userType"}}},
        {"/velhubMob/feidDownload", {{"userName", "password", "downloadFileName", "userType"}}},
        // A cloud order's status, told by its key alone.
        {"/velhubMob/intf_updateFeid", {{"userName", "shopName", "fileKey", "fileStatus"}}},
        // An extension PC's login key, and its log-out with that key.
        {"/velhubMob/intf_queryLoginKey", {{"userName", "shopName", "machineCode"}}},
        {"/velhubMob/intf_webShopLogout", {{"userName", "shopName", "machineCode", "loginKey"}}},
        // The app market's download tied to the cloud account.
        {"/dodirUV/appDownload", {{"serviceCode", "userName", "password"}}},
    };
    return table;
}

// Gives the digest as 32 lower-case hex digits; the "false" switches off the encoder's upper case.
// The filter keeps a reference to md5, so md5 has to be declared before the source that uses it.
std::string StandInMd5Hex(const std::string& bytes)
{
    CryptoPP::Weak::MD5 md5;
    std::string hex;
    CryptoPP::StringSource src(bytes, true,
                               new CryptoPP::HashFilter(md5, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), false)));
    return hex;
}

// Quotes a text for JSON by putting a backslash before quotes and backslashes: a"b becomes "a\"b".
// Other bytes pass unchanged, which keeps UTF-8 whole but means the text must hold no control
// characters.
std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A scratch file of the stand-in's own, removed when it goes.
struct StandInScratch {
    std::string path;
    StandInScratch()
    {
        // The process id keeps parallel processes apart and the atomic counter keeps apart the
        // scratch files of threads in one process. Only the name is made here; whoever uses the
        // path creates the file.
        static std::atomic<int> counter{0};
        path = (std::filesystem::temp_directory_path() /
                ("standin-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".zip"))
                   .string();
    }
    ~StandInScratch()
    {
        // The error_code form reports failure without throwing, which matters because an exception
        // leaving a destructor ends the program. A file that was never created is no error either.
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

} // namespace

// The entries of a zip archive given as bytes; false when it is not one.
bool StandInUnzip(const std::string& bytes, std::vector<std::pair<std::string, std::string>>& entries)
{
    // minizip opens an archive by its path, so the bytes go through a scratch file. After a
    // failure the entries read so far stay in the caller's vector, so it is to be used only when
    // true comes back.
    StandInScratch scratch;
    {
        // The inner scope closes the stream, and so flushes it, before the archive is opened for
        // reading.
        std::ofstream out(scratch.path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    unzFile uf = unzOpen64(scratch.path.c_str());
    if (!uf) return false;
    bool ok = unzGoToFirstFile(uf) == UNZ_OK;
    while (ok) {
        char name[512] = {};
        unz_file_info64 info{};
        ok = unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK &&
             unzOpenCurrentFile(uf) == UNZ_OK;
        if (!ok) break;
        std::string data(static_cast<std::size_t>(info.uncompressed_size), '\0');
        // An empty entry needs no read: got is 0 and equals its size. Otherwise a short read or a
        // negative error code differs from the size below and marks the archive as bad.
        const int got = data.empty() ? 0 : unzReadCurrentFile(uf, data.data(), static_cast<unsigned>(data.size()));
        unzCloseCurrentFile(uf);
        ok = got == static_cast<int>(data.size());
        if (!ok) break;
        entries.emplace_back(name, std::move(data));
        const int next = unzGoToNextFile(uf);
        // Running out of entries is the normal end and leaves ok true; another code than UNZ_OK
        // turns the result to false.
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    unzClose(uf);
    return ok;
}

namespace {

// The reverse of StandInUnzip: packs name and data pairs and returns the archive's bytes, or an
// empty string when the scratch file can't be created.
std::string StandInZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    StandInScratch scratch;
    zipFile zf = zipOpen64(scratch.path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return {};
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
        zipWriteInFileInZip(zf, data.data(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zf);
    }
    // Closing writes the archive's central directory, so the file may be read back only after
    // this.
    zipClose(zf, nullptr);
    std::ifstream in(scratch.path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// The first field of that name wins. A missing field and an empty one both give an empty string,
// so callers can't tell them apart here; Handle checks presence through ExpectedFields.
std::string StandInRequest::Field(const std::string& name) const
{
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

// Looks among the plain request parameters, not the encrypted ones that Field searches. An absent
// name gives an empty string.
std::string StandInRequest::Query(const std::string& name) const
{
    auto it = query.find(name);
    return it == query.end() ? std::string() : it->second;
}

// The order matters: handlers are registered before listening starts, the port is bound before the
// thread runs so that Url is right at once, and the constructor returns only when the server
// accepts requests.
StandInServer::StandInServer() : m_server(std::make_unique<httplib::Server>())
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Handle(&req, &res); };
    m_server->Get(".*", handler);
    // The closing usage upload is a form beyond the library's 8192-byte form
    // limit (the real server takes it): its body is read as plain content.
    m_server->Post("/dodirUV/funcOperate",
                   [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
                       // The request is const, so a copy takes the body piece by piece; returning
                       // true asks the reader for the next piece. The copy then goes through
                       // Handle like a request of the other routes.
                       httplib::Request whole = req;
                       reader([&whole](const char* data, size_t n) {
                           whole.body.append(data, n);
                           return true;
                       });
                       Handle(&whole, &res);
                   });
    m_server->Post(".*", handler);
    // A connection is closed after one request, so an idle client connection does not keep a
    // worker thread busy.
    m_server->set_keep_alive_max_count(1);
    // The system picks a free port, so several servers can run side by side; callers get it
    // through Url.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    // Thrown while no thread exists yet. That matters because the destructor, which does the join,
    // does not run for an object whose constructor throws.
    if (m_port <= 0) throw std::runtime_error("stand-in server: no port on 127.0.0.1");
    m_thread = std::make_unique<std::thread>([this] { m_server->listen_after_bind(); });
    // The library tells of its start only by this flag: looked at every millisecond.
    while (!m_server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Ends waiting replies first, then the server, then the thread. Replies held in Sleep occupy
// worker threads that the listening call waits for on its way out, so without the wake-up the join
// could last as long as the longest delay.
StandInServer::~StandInServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that a Sleep which has just tested the flag and is about to wait
        // can't miss the notification.
        m_stopping = true;
    }
    m_stopCv.notify_all();
    m_server->stop();
    if (m_thread && m_thread->joinable()) m_thread->join();
}

std::string StandInServer::Url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

// The answer replaces an earlier one for the path and stays until ClearAnswers. While it is set,
// the stateful services are not asked for that path, so an upload to it is recorded as a request
// but not stored. A one-time answer and a wrong-password refusal still go before it.
void StandInServer::SetAnswer(const std::string& path, StandInAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[path] = std::move(answer);
}

// Drops the set and one-time answers only. The answer of SetAnswerAfterStore, the recorded
// requests and the services' accounts and files stay.
void StandInServer::ClearAnswers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_onceAnswers.clear();
}

std::vector<StandInRequest> StandInServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Searches from the newest request back. When none had this path, a default request comes back,
// whose empty path tells the two cases apart.
StandInRequest StandInServer::Last(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->path == path) return *it;
    return {};
}

int StandInServer::Count(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& r : m_requests) n += r.path == path;
    return n;
}

// Waits until at least count requests for the path are recorded; false when the time runs out
// first. The predicate counts from the start of the list, so requests that came before the call
// count too. True means recorded, not answered: Handle wakes the waiters before it asks the
// services, so an upload may not be stored yet.
bool StandInServer::AwaitCount(const std::string& path, int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_requestCv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        int n = 0;
        for (const auto& r : m_requests) n += r.path == path;
        return n >= count;
    });
}

std::vector<std::string> StandInServer::Problems() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problems;
}

// Encrypts with AES-128 in CBC mode and puts the result in Base64. The filter pads to whole
// blocks, so 10 plain bytes give 16 cipher bytes and 24 characters. Unlike a request's param, a
// reply has no second Base64 layer inside the cipher. key and iv are read without the mutex, so
// they must not change while a request is handled.
std::string StandInServer::EncryptReply(const std::string& plainBytes) const
{
    std::string k = Pad16(key), v = Pad16(iv), cipher;
    CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption enc(reinterpret_cast<const CryptoPP::byte*>(k.data()), 16,
                                                       reinterpret_cast<const CryptoPP::byte*>(v.data()));
    CryptoPP::StringSource src(plainBytes, true, new CryptoPP::StreamTransformationFilter(enc, new CryptoPP::StringSink(cipher)));
    return Base64Encode(cipher);
}

bool StandInServer::Decrypt(const std::string& base64, std::string& plain) const
{
    try {
        std::string cipher = Base64Decode(base64);
        // CBC works on whole 16-byte blocks, so another length can't be a ciphertext. A wrong key
        // mostly shows later, as bad padding, which the filter reports by the exception caught
        // below.
        if (cipher.empty() || cipher.size() % 16 != 0) return false;
        std::string k = Pad16(key), v = Pad16(iv);
        CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption dec(reinterpret_cast<const CryptoPP::byte*>(k.data()), 16,
                                                           reinterpret_cast<const CryptoPP::byte*>(v.data()));
        plain.clear();
        CryptoPP::StringSource src(cipher, true, new CryptoPP::StreamTransformationFilter(dec, new CryptoPP::StringSink(plain)));
        return true;
    } catch (const CryptoPP::Exception&) {
        return false;
    }
}

// Undoes the client's layers in turn: Base64, AES, Base64 again, GBK bytes, then the list.
// "userName=a|password=b" yields two pairs in the order sent, which Handle compares with the
// table. False may leave fields partly filled.
bool StandInServer::DecodeParam(const std::string& value, std::vector<std::pair<std::string, std::string>>& fields) const
{
    std::string inner;
    if (!Decrypt(value, inner)) return false;
    // Inside the cipher is Base64 of the GBK bytes of the "|" list.
    for (char c : inner)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=') return false;
    // The alphabet test above has to come first, since the decoder would silently drop foreign
    // characters and a wrongly decrypted text could pass as valid.
    std::string gbk = Base64Decode(inner);
    bool bad = false;
    std::wstring text = vel::DecodeCodePage(936, gbk, &bad);
    if (bad) return false;
    // The list is split only after conversion to UTF-8. The second byte of a GBK character can
    // have the value of "|", so splitting the raw bytes could cut a character in two; in UTF-8
    // that byte stands only for the sign itself.
    std::string utf8 = CString(text).ToUtf8();
    fields.clear();
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = utf8.find('|', start);
        std::string item = utf8.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::size_t eq = item.find('=');
        // An item without "=" makes the whole param invalid. This covers an empty list and one
        // that ends in "|", as both leave an empty item.
        if (eq == std::string::npos) return false;
        // Only the first "=" separates, so a value may hold more of them: "key=a=b" gives "key"
        // and "a=b".
        fields.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return true;
}

// True when the full time has passed, false as soon as the server is stopping, so callers leave on
// false. It locks m_mutex itself and must not be called by a thread that already holds it.
bool StandInServer::Sleep(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_stopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// Gives the fixed replies for requests that neither a set answer nor a stateful service took. It
// keeps no state and takes no lock. In these replies "000" stands for accepted, "002" for a param
// or fields that don't fit, and "003" for missing content.
StandInAnswer StandInServer::DefaultAnswer(const StandInRequest& req) const
{
    StandInAnswer a;
    const std::string& p = req.path;
    // Returns a copy of a, so the status and content type have to be set before text is called.
    auto text = [&a](std::string body) {
        a.body = std::move(body);
        return a;
    };
    if (p == "/cloudServer/sc/sso" || p == "/velhubMob/clientLogin") {
        a.contentType = "text/html; charset=UTF-8";
        return text("<html><body>signed on</body></html>");
    }
    if (p == "/velhubMob/intf_updateShopPSW") return text(req.paramOk ? "000" : "002");
    // A shop name no other PC of the account uses.
    if (p == "/velhubMob/intf_queryShopNameIsUse") return text("0");
    if (p == "/velhubMob/intf_updateVipcard") return text(req.paramOk ? "000" : "002");
    if (p == "/velhubMob/intf_clearShopData") return text(req.paramOk && !req.Field("shopName").empty() ? "000" : "002");
    if (p == "/cloudServer/sc/ajax_queryUserInf") {
        if (req.Query("key").empty() || req.Query("key") == "nouser") return text("000");
        // The key goes back inside a JSON string, so quotes and backslashes get a backslash, as in
        // JsonText.
        std::string key;
        for (char c : req.Query("key")) {
            if (c == '"' || c == '\\') key += '\\';
            key += c;
        }
        std::string json = "{\"userName\":\"" + key +
                           "\",\"email\":null,\"realName\":\"张三\",\"qq\":\"10001\",\"level\":null}";
        // This reply is turned into code page 936 and then encrypted, the same character set the
        // params use; the other replies here go out as plain text.
        return text(EncryptReply(vel::EncodeCodePage(936, CString(json.c_str()).str())));
    }
    if (p == "/cloudServer/sc/ajax_queryUserWebPageStatus") return text("1");
    // The shop card: a whole card ("reg." form, isUploadAndUpdate "1") needs its name, phone, address and id;
    // a picture upload (isUploadAndUpdate "0") carries the file its slot names.
    if (p == "/cloudServer/sc/fileUpload") {
        if (req.Query("isUploadAndUpdate") == "1") {
            bool whole = true;
            for (const char* key : {"reg.webShopName", "reg.webShopPhone", "reg.webShopAdds", "reg.id"})
                whole = whole && !req.Query(key).empty();
            return text(whole ? "000" : "002");
        }
        if (req.Query("isUploadAndUpdate") != "0" || req.Query("reg.id").empty()) return text("002");
        if (req.uploadData.empty()) return text("003");
        // A slot that names the uploaded file adds 1, one that names another file adds 2. So the
        // sum is 1 only when exactly one slot is filled and it fits: two fitting slots give 2, a
        // fitting and a wrong one give 3, no slot gives 0, and all of these are refused.
        int named = 0;
        for (const char* slot : {"shopLogo", "prodPic1", "prodPic2", "prodPic3", "prodPic4", "prodPic5"})
            if (!req.Query(slot).empty()) named += req.Query(slot) == req.uploadName ? 1 : 2;
        return text(named == 1 ? "000" : "002");
    }
    if (p == "/cloudServer/sc/ajax_checkCnbCount") return text("25");
    if (p == "/velhub/sc/ajax_queryLeaveMsg") return text("88");
    if (p == "/velhub/sc/ajax_queryOrdersIntf")
        return text("[{\"orderNumb\":\"" + req.Query("orderNumb") + "\",\"content\":\"生日快乐\"}]");
    if (p == "/velhub/sc/ajax_queryGSMMsg") return text("[{\"mobile\":\"13800000000\",\"content\":\"到店提醒\"}]");
    // The broadcast list: its version tag and the messages.
    if (p == "/velhub/sc/ajax_broadcast")
        return text("{\"md5\":\"bc1\",\"contents\":[{\"title\":\"通知\",\"content\":\"新版本已发布\","
                    "\"phoneNumb\":\"4008001234\",\"url\":\"http://www.example.com/news\",\"isGotoUrl\":\"4\","
                    "\"messageType\":\"1\"}]}");
    // A service order (a reply to a server message): "000" when it names its order.
    if (p == "/velhub/sc/ajax_addOrder") return text(req.body.rfind("odm.orderNumb=NO", 0) == 0 ? "000" : "002");
    // Reached only when PacketAnswer knows no baseline for the shop.
    if (p == "/velhubMob/intf_queryWebDbVer") return text("20240101");
    // The usage-event upload and the online report (usage log wanted, no address).
    if (p == "/dodirUV/funcOperate") return text(req.body.rfind("jsonParam=", 0) == 0 ? "000" : "003");
    if (p == "/dodirUV/cLoginOrout") return text("000|Y|");
    if (p == "/velhubMob/intf_queryLoginKey") return text(req.paramOk ? "LK7f3a9c2e" : "002");
    if (p == "/velhubMob/intf_webShopLogout") return text(req.paramOk ? "000" : "002");
    // The app catalogue: two groups, a recommended app and one withdrawn.
    if (p == "/dodirUV/ajax_queryApp")
        return text(
            "{\"md5\":\"cat1\",\"contents\":["
            "{\"appGroupCode\":\"G1\",\"appGroupName\":\"报表\",\"appGroupRemark\":\"报表工具\",\"appName\":\"销售日报\","
            "\"appCode\":\"rpt01\",\"appShortRemark\":\"每日销售\",\"appLogoName\":\"rpt01_B.png\","
            "\"appLogoUrl\":\"" + Url("/logo/rpt01_B.png") + "\",\"appVersion\":\"1.2\",\"appSize\":\"120\","
            "\"appStatus\":\"1\",\"isHotNew\":\"1\",\"sortNumb\":\"1\",\"appUrl\":\"" + Url("/app/rpt01.zip") +
            "\",\"appMD5\":\"0123456789abcdef0123456789abcdef\"},"
            "{\"appGroupCode\":\"G2\",\"appGroupName\":\"打印\",\"appGroupRemark\":\"打印模板\",\"appName\":\"小票模板\","
            "\"appCode\":\"prt01\",\"appShortRemark\":\"58毫米小票\",\"appLogoName\":\"prt01.png\","
            "\"appLogoUrl\":\"" + Url("/logo/prt01.png") + "\",\"appVersion\":\"2.0\",\"appSize\":\"30\","
            "\"appStatus\":\"1\",\"isHotNew\":\"0\",\"sortNumb\":\"2\",\"appUrl\":\"" + Url("/app/prt01.zip") +
            "\",\"appMD5\":\"fedcba9876543210fedcba9876543210\"},"
            "{\"appGroupCode\":\"G1\",\"appGroupName\":\"报表\",\"appGroupRemark\":\"报表工具\",\"appName\":\"停用\","
            "\"appCode\":\"old01\",\"appStatus\":\"-1\"}]}");
    // Plain logo downloads: a few bytes named after the file.
    if (p.rfind("/logo/", 0) == 0) {
        a.contentType = "image/png";
        // Cuts off the six characters of "/logo/": "/logo/prt01.png" is answered with
        // "PNG:prt01.png", so a caller can tell which logo it got.
        return text("PNG:" + p.substr(6));
    }
    if (p == "/velhubMob/pcDbVersionCheck") return text("1");
    // "0" is what the server answers for a message sent.
    if (p == "/velhub/sms/sendMsgForAD" || p == "/velhub/sms/sendMsgForCharge") return text("0");
    // Takes the uploads that no stateful service claimed by their uploadType, and checks only that
    // a file came along.
    if (p == "/cloudServer/sc/uploadHtml" || p == "/velhubMob/pcUpload" || p == "/cloudBackup/pcUpload" ||
        p == "/velhub/sc/orderUpload")
        return text(req.uploadData.empty() ? "003" : "000");
    if (p == "/raw/upload") return text(req.body.empty() ? "003" : "000");
    // An unknown path gets a 404 rather than an empty success, so a mistyped address shows up in
    // the client.
    a.status = 404;
    return text("not found");
}

// Both pointers must be the library's Request and Response, as the constructor's handlers pass
// them. The library calls this on its worker threads, several at a time, so shared members are
// touched only under the mutex and the rest is local.
void StandInServer::Handle(const void* request, void* response)
{
    const auto& req = *static_cast<const httplib::Request*>(request);
    auto& res = *static_cast<httplib::Response*>(response);

    StandInRequest seen;
    seen.method = req.method;
    seen.path = req.path;
    seen.target = req.target;
    seen.body = req.body;
    for (const auto& [k, v] : req.params) seen.query.emplace(k, v);
    // Assignment by name means that a header sent twice keeps its last value.
    for (const auto& [k, v] : req.headers) seen.headers[k] = v;
    if (req.has_file("upload")) {
        auto f = req.get_file_value("upload");
        seen.uploadName = f.filename;
        seen.uploadData = f.content;
    }
    if (req.has_file("submitted")) seen.submitted = req.get_file_value("submitted").content;
    std::string problem;
    if (req.has_param("param")) {
        seen.hasParam = true;
        seen.paramOk = DecodeParam(req.get_param_value("param"), seen.fields);
        if (!seen.paramOk) {
            problem = seen.path + ": param does not decrypt";
        } else {
            // Builds the table key. Uploads share a path and differ in uploadType, so a param with
            // uploadType "dbd" sent to /velhubMob/pcUpload is looked up as
            // "/velhubMob/pcUpload#dbd". An upload type with no entry is accepted unchecked.
            std::string kind = seen.path;
            if (seen.Field("uploadType") == "dbd") kind += "#dbd";
            if (seen.Field("uploadType") == "web") kind += "#web";
            if (seen.Field("uploadType") == "xsjs") kind += "#xsjs";
            if (seen.Field("uploadType") == "feid") kind += "#feid";
            for (const char* type : {"pic", "addVipcardInfo", "addVipcardOpt"})
                if (seen.Field("uploadType") == type) kind += std::string("#") + type;
            auto it = ExpectedFields().find(kind);
            if (it != ExpectedFields().end()) {
                bool match = false;
                // One fitting form is enough. The names are compared position by position, so the
                // right fields in another order don't match.
                for (const auto& names : it->second) {
                    if (names.size() != seen.fields.size()) continue;
                    bool same = true;
                    for (std::size_t i = 0; i < names.size(); ++i) same = same && names[i] == seen.fields[i].first;
                    match = match || same;
                }
                if (!match) {
                    // A param with wrong fields then counts as unreadable for the services, which
                    // refuse it with their own code. The decoded fields stay in the record for
                    // inspection.
                    seen.paramOk = false;
                    problem = seen.path + ": param has other fields";
                }
            }
        }
    } else if (ExpectedFields().count(seen.path)) {
        problem = seen.path + ": param missing";
    }

    StandInAnswer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the reply is chosen, so refused, delayed and never finished requests
        // appear in Requests too.
        m_requests.push_back(seen);
        // Asked only when the param itself raised no problem. The lookup returns a pointer into
        // m_cloudAccounts, or null for an unknown user; it is valid because the mutex is held
        // throughout the call.
        const bool refused = problem.empty() && StandInWrongPassword(
                                                    seen,
                                                    [this](const std::string& user) -> const std::string* {
                                                        auto it = m_cloudAccounts.find(user);
                                                        return it == m_cloudAccounts.end() ? nullptr : &it->second.password;
                                                    },
                                                    problem);
        if (!problem.empty()) m_problems.push_back(problem);
        // lower_bound finds the first one-time answer for this path, or that of a later path when
        // there is none; the next line turns the second case into "nothing found".
        auto once = m_onceAnswers.lower_bound(seen.path);
        if (once != m_onceAnswers.end() && once->first != seen.path) once = m_onceAnswers.end();
        auto it = m_answers.find(seen.path);
        if (once != m_onceAnswers.end()) {
            answer = once->second;
            m_onceAnswers.erase(once);
        } else if (it != m_answers.end()) {
            answer = it->second;
        } else {
            // Marks that no answer was set, so the services below are asked. The value never
            // reaches the client, as AppMarketAnswer, the first one asked, resets the answer.
            answer.status = -1;
        }
        // A refusal goes before a set answer too, and a one-time answer has been used up by then.
        // Since the status is no longer -1, the services are not asked and store nothing.
        if (refused) {
            answer = StandInAnswer{};
            answer.body = "002";
        }
    }
    // Wakes AwaitCount before the reply is made, so a caller can act while a delayed or held reply
    // is still pending.
    m_requestCv.notify_all();
    // The first service that returns true has filled the answer, and the rest are not asked. The
    // mutex is free here because the services lock it themselves. AppMarketAnswer has to stay
    // ahead of PacketAnswer and WebCheckAnswer: it resets the answer even when it declines, and
    // those two write the body without a reset.
    if (answer.status == -1 && !AppMarketAnswer(seen, answer) && !MobReportAnswer(seen, answer) && !TransferAnswer(seen, answer) && !OrderAnswer(seen, answer) && !PacketAnswer(seen, answer) &&
        !WebCheckAnswer(seen, answer) && !CloudAccountAnswer(seen, answer) && !PictureAnswer(seen, answer))
        answer = DefaultAnswer(seen);

    // False from Sleep means the server is going down, so the worker thread is given back at once.
    if (answer.delayMs > 0 && !Sleep(answer.delayMs)) return;
    // The future is polled in steps of 10 ms instead of waited on. A hold that is never released
    // would otherwise block the worker, and with it the destructor, for good.
    if (answer.hold.valid())
        while (answer.hold.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            if (!Sleep(10)) return;
    res.status = answer.status;
    if (!answer.location.empty()) res.set_header("Location", answer.location);
    // These settings need the body written by a callback: sent in pieces, without a length, with a
    // length of its own, or repeated. announce counts from 0 up, so a negative value means that
    // none was set.
    bool streamed = answer.chunkSize > 0 || answer.noLength || answer.announce >= 0 || answer.repeatTo > 0;
    if (!streamed) {
        res.set_content(answer.body, answer.contentType.c_str());
        return;
    }
    // The library calls the providers after Handle has returned, when answer is gone. The
    // callbacks therefore share ownership of the body and copy the other values.
    auto body = std::make_shared<std::string>(answer.body);
    // Without a chunk size the whole body is one piece. The minimum of 1 keeps the piece above
    // zero for an empty body.
    std::size_t piece = answer.chunkSize ? answer.chunkSize : std::max<std::size_t>(body->size(), 1);
    int pause = answer.chunkDelayMs;
    // The bytes from offset on: the body, or the body over and over up to repeatTo.
    const std::size_t total = answer.repeatTo > 0 && !body->empty() ? static_cast<std::size_t>(answer.repeatTo) : body->size();
    // Writes one piece and never crosses the end of the body, so a repeated body starts again
    // cleanly. With a 10-byte body, pieces of 4 and repeatTo 25, the writes are 4, 4, 2, then 4,
    // 4, 2, then 4 and 1. The modulo uses at least 1, as an empty body would otherwise divide by
    // zero.
    auto write = [this, body, piece, total](std::size_t offset, httplib::DataSink& sink) {
        std::size_t at = offset % std::max<std::size_t>(body->size(), 1);
        std::size_t n = std::min({piece, total - offset, body->size() - at});
        if (!sink.write(body->data() + at, n)) return false;
        // Counted only after the sink has taken the piece, so m_streamed leaves out a write that
        // failed.
        m_streamed += static_cast<long long>(n);
        return true;
    };
    if (answer.noLength) {
        // Without a length the client sees the end only through sink.done(). The pause comes
        // before each piece but the first; returning false breaks off the transfer.
        res.set_chunked_content_provider(answer.contentType, [this, total, pause, write](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
                sink.done();
                return true;
            }
            if (offset > 0 && pause > 0 && !Sleep(pause)) return false;
            return write(offset, sink);
        });
        return;
    }
    // The announced length may exceed the body. With 5 bytes and announce 10, the provider is
    // asked again at offset 5, returns false, and the client sees the connection end in the middle
    // of the body.
    std::size_t announced = answer.announce >= 0 ? static_cast<std::size_t>(answer.announce) : total;
    res.set_content_provider(announced, answer.contentType, [this, total, pause, write](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        if (offset >= total) return false; // announced more than there is: cut the connection
        if (offset > 0 && pause > 0 && !Sleep(pause)) return false;
        return write(offset, sink);
    });
}

// Replaces the account and its shop list when the user exists. The order service checks its users
// against these accounts as well.
void StandInServer::SetTransferAccount(const std::string& user, const std::string& password,
                                       std::vector<std::string> shops)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transferAccounts[user] = {password, std::move(shops)};
}

void StandInServer::SetOtherShopStock(std::vector<StandInShopStock> rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_otherShopStock = std::move(rows);
}

// Lists every stored version, in upload order, while the status check reports only the newest of
// each bill.
std::vector<StandInTransferFile> StandInServer::TransferFiles(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<StandInTransferFile> out;
    for (const auto& f : m_transferFiles)
        if (f.account == account) out.push_back(f);
    return out;
}

// The transfer service keeps every upload as a new version; a status check
// lists the latest version of each bill of the shop uploaded after the
// searchTime it sends (an empty one: all of them).
std::string StandInServer::Md5Hex(const std::string& bytes) { return StandInMd5Hex(bytes); }

// The code is what the account-bound download asks for; fileName is what a plain "/app/" address
// ends in.
void StandInServer::SetAppPackage(const std::string& code, const std::string& fileName, const std::string& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appPackages[code] = {fileName, data};
}

// Serves an app's detail page and two downloads: one tied to a cloud account and one open by file
// name. False hands the request on to the next service.
bool StandInServer::AppMarketAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    const std::string& p = req.path;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The reset happens even if the path turns out not to be handled here. It clears the -1 that
    // Handle passes in, and the later services and their content types build on it.
    answer = StandInAnswer{};
    if (p == "/dodirUV/ct_appDetail") {
        answer.contentType = "text/html; charset=UTF-8";
        std::string safe;
        // The code is echoed into the page, so the characters that would start or end markup
        // become "_": "a<b" is shown as "a_b".
        for (char c : req.Query("appCode")) safe += (c == '<' || c == '>' || c == '&') ? '_' : c;
        answer.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + safe +
                      "</title></head><body><h3>应用简介</h3><p id=\"app\">" + safe + "</p></body></html>";
        return true;
    }
    if (p == "/dodirUV/appDownload") {
        answer.contentType = "application/octet-stream";
        // An unusable param, an unknown user and a wrong password share the reply "-2". The status
        // stays the default one, so the client has to read the body to notice the refusal.
        if (!req.paramOk) {
            answer.body = "-2";
            return true;
        }
        auto account = m_cloudAccounts.find(req.Field("userName"));
        if (account == m_cloudAccounts.end() || account->second.password != req.Field("password")) {
            answer.body = "-2";
            return true;
        }
        auto package = m_appPackages.find(req.Field("serviceCode"));
        answer.body = package == m_appPackages.end() ? "003" : package->second.data;
        return true;
    }
    if (p.rfind("/app/", 0) == 0) {
        // substr(5) drops "/app/". A name that no package has falls through to false, and the
        // request goes on to the later services.
        for (const auto& [code, package] : m_appPackages) {
            if (package.fileName != p.substr(5)) continue;
            answer.contentType = "application/octet-stream";
            answer.body = package.data;
            return true;
        }
    }
    return false;
}

// The contact is left empty, so a later registration that gives an e-mail address can clash with
// this account only by its user name.
void StandInServer::SetCloudAccount(const std::string& user, const std::string& password, const std::string& agentNo,
                                    const std::string& referrer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cloudAccounts[user] = {password, agentNo, referrer, ""};
}

bool StandInServer::CloudAccountAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    const std::string& p = req.path;
    if (p != "/cloudServer/sc/ajax_registerSave" && p != "/cloudServer/sc/ajax_login" &&
        p != "/cloudServer/sc/ajax_updUserType")
        return false;
    answer = StandInAnswer{};
    std::lock_guard<std::mutex> lock(m_mutex);
    // Handled before the paramOk check because this request brings its values as plain parameters
    // and has no encrypted param.
    if (p == "/cloudServer/sc/ajax_updUserType") {
        // The channel application of an agent number the service knows.
        bool known = false;
        for (const auto& [user, account] : m_cloudAccounts) known = known || account.agentNo == req.Query("key");
        answer.body = known && req.Query("flag") == "2" ? "000" : "002";
        return true;
    }
    if (!req.paramOk) {
        answer.body = "-1";
        return true;
    }
    const std::string user = req.Field("userName");
    auto it = m_cloudAccounts.find(user);
    if (p == "/cloudServer/sc/ajax_login") {
        // An unknown user and a wrong password get the same "-1". Success looks like
        // "OK|A1000|null", where "null" stands for an account without a referrer.
        if (it == m_cloudAccounts.end() || it->second.password != req.Field("password"))
            answer.body = "-1";
        else
            answer.body = "OK|" + it->second.agentNo + "|" + (it->second.referrer.empty() ? "null" : it->second.referrer);
        return true;
    }
    // The taken user name is tested before the taken e-mail address, so a request that clashes on
    // both is told "-10".
    if (it != m_cloudAccounts.end()) {
        answer.body = "-10";
        return true;
    }
    for (const auto& [name, account] : m_cloudAccounts)
        if (account.contact == req.Field("email")) {
            answer.body = "-20";
            return true;
        }
    // The number comes from the count of accounts before this one is added: the first in an empty
    // store is A1000, the next A1001. Accounts set by SetCloudAccount count too.
    const CloudAccount account{req.Field("password"), "A" + std::to_string(1000 + m_cloudAccounts.size()),
                               req.Field("parentNo"), req.Field("email")};
    m_cloudAccounts[user] = account;
    answer.body = "OK|" + account.agentNo;
    return true;
}

namespace {

// What an uploaded transfer or order file takes alike from its request: its
// account, key and status, its bytes and their digest. False, with "003"
// answered, when the request brought no bytes.
template <class File>
bool TakeUploadedFile(const std::string& user, const StandInRequest& req, StandInAnswer& answer, File& f)
{
    // Tested first, so a refused upload leaves f untouched and the caller returns without using up
    // a serial.
    if (req.uploadData.empty()) {
        answer.body = "003";
        return false;
    }
    // Fills only what both kinds of file share. Shops, serial and file name are left to the
    // caller, since the two services set them differently.
    f.account = user;
    f.fileKey = req.Field("fileKey");
    f.fileStatus = req.Field("fileStatus");
    f.data = req.uploadData;
    f.md5 = StandInMd5Hex(f.data);
    return true;
}

} // namespace

// The caller must hold m_mutex, because this reads m_transferAccounts without locking. The refusal
// text is the caller's, as the services differ: the stock query says "-1", the bill and order
// requests "001". The answer is written only on failure.
bool StandInServer::TransferAccountMatches(const StandInRequest& req, StandInAnswer& answer, const char* refusal) const
{
    const auto account = m_transferAccounts.find(req.Field("userName"));
    if (account != m_transferAccounts.end() && account->second.password == req.Field("password")) return true;
    answer.body = refusal;
    return false;
}

bool StandInServer::TransferAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    const std::string& p = req.path;
    // Several services share the pcUpload path, and each claims only its own uploadType; the
    // others must return false here.
    const bool upload = p == "/velhubMob/pcUpload" && req.Field("uploadType") == "dbd";
    if (!upload && p != "/velhubMob/intf_dbdCheckUpdate" && p != "/velhubMob/dbdDownload" &&
        p != "/velhubMob/queryUserShops" && p != "/velhubMob/intf_queryOtherShopStock")
        return false;
    answer = StandInAnswer{};
    std::lock_guard<std::mutex> lock(m_mutex);
    // Answered before the param and password checks, as it comes with a plain userName. An unknown
    // user gets an empty contents list, not a refusal.
    if (p == "/velhubMob/queryUserShops") {
        auto it = m_transferAccounts.find(req.Query("userName"));
        std::string list;
        if (it != m_transferAccounts.end())
            for (const auto& shop : it->second.shops) list += (list.empty() ? "" : ",") + std::string("{\"shopName\":") + JsonText(shop) + "}";
        answer.body = "{\"contents\":[" + list + "]}";
        return true;
    }
    if (!req.paramOk) {
        answer.body = "002";
        return true;
    }
    const std::string user = req.Field("userName");
    if (!TransferAccountMatches(req, answer, p == "/velhubMob/intf_queryOtherShopStock" ? "-1" : "001")) return true;
    if (p == "/velhubMob/intf_queryOtherShopStock") {
        // Collects the rows with exactly this product name from shops other than the one asking.
        // No row at all is answered "000" in place of an empty list.
        std::string rows;
        for (const auto& r : m_otherShopStock)
            if (r.prodName == req.Field("productName") && r.shopName != req.Field("shopName"))
                rows += (rows.empty() ? "{" : ",{") + std::string("\"shopName\":") + JsonText(r.shopName) +
                        ",\"prodName\":" + JsonText(r.prodName) + ",\"extProp\":" + JsonText(r.extProp) +
                        ",\"prodCount\":" + JsonText(r.prodCount) + ",\"prodUnit\":" + JsonText(r.prodUnit) + "}";
        answer.body = rows.empty() ? "000" : "{\"contents\":[" + rows + "]}";
        return true;
    }
    if (upload) {
        StandInTransferFile f;
        if (!TakeUploadedFile(user, req, answer, f)) return true;
        f.shopName = req.Field("shopName");
        f.toShopName = req.Field("toShopName");
        // The serial serves as version number and as time stamp. With key K1 and the clock at 6,
        // the file gets serial 7 and the name "K1_7.json", so a second upload of the same bill
        // gets a name of its own.
        f.serial = ++m_transferClock;
        f.fileName = f.fileKey + "_" + std::to_string(f.serial) + ".json";
        m_transferFiles.push_back(f);
        answer.body = "000|" + f.fileName;
        return true;
    }
    if (p == "/velhubMob/dbdDownload") {
        // Looks only among the caller's own account, so another account's file name gives a 404.
        for (const auto& f : m_transferFiles)
            if (f.account == user && f.fileName == req.Field("downloadFileName")) {
                answer.body = f.data;
                answer.contentType = "application/octet-stream";
                return true;
            }
        answer.status = 404;
        answer.body = "not found";
        return true;
    }
    const std::string shop = req.Field("shopName"), since = req.Field("searchTime");
    // An empty searchTime reads as 0. Base 10 is given because the stamps sent out have leading
    // zeros, which an automatic base would take for octal.
    const long long after = std::strtoll(since.c_str(), nullptr, 10);
    // Files are visited in upload order, so a later version overwrites the earlier one under its
    // key and the newest remains. The pointers into m_transferFiles hold because the mutex is kept
    // and nothing is added meanwhile.
    std::map<std::string, const StandInTransferFile*> latest;
    for (const auto& f : m_transferFiles)
        if (f.account == user && f.serial > after && (f.shopName == shop || f.toShopName == shop)) latest[f.fileKey] = &f;
    std::string contents;
    for (const auto& [key, f] : latest)
        contents += (contents.empty() ? "" : ",") + std::string("{\"fileKey\":") + JsonText(f->fileKey) +
                    ",\"fileStatus\":" + JsonText(f->fileStatus) + ",\"md5key\":" + JsonText(f->md5) +
                    ",\"fileName\":" + JsonText(f->fileName) + "}";
    char time[32];
    // The time is the upload counter, not the clock on the wall: 7 becomes "000000000007". A
    // client that sends it back as searchTime gets only the uploads made after this reply.
    std::snprintf(time, sizeof time, "%012lld", m_transferClock);
    answer.body = "{\"contents\":[" + contents + "],\"searchTime\":\"" + time + "\"}";
    return true;
}

} // namespace vel::testing

namespace vel::testing {

// The "user|shop" key is built the same way in PacketAnswer, WebCheckAnswer and WebPackets; all of
// them have to change together.
void StandInServer::SetWebBaseline(const std::string& user, const std::string& shop, const std::string& baseline)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_webBaselines[user + "|" + shop] = baseline;
}

std::string StandInServer::WebBaseline(const std::string& user, const std::string& shop) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_webBaselines.find(user + "|" + shop);
    return it == m_webBaselines.end() ? std::string() : it->second;
}

// The packet service knows the baseline of each account's shop once a test
// set one or a database was uploaded; a database upload sets it.
bool StandInServer::PacketAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    if (req.path == "/velhubMob/intf_queryWebDbVer") {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_webBaselines.find(req.Query("userName") + "|" + req.Query("shopName"));
        // Returning false without a baseline leaves the question to DefaultAnswer, which gives a
        // fixed version.
        if (it == m_webBaselines.end()) return false;
        answer.body = it->second;
        return true;
    }
    if (req.path == "/velhubMob/intf_clearExtenData") {
        if (!req.paramOk) {
            answer.body = "002";
            return true;
        }
        // The packets of every machine but those that uploaded as the host go.
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string shopKey = req.Field("userName") + "|" + req.Field("shopName");
        auto& kept = m_webPackets[shopKey];
        // A machine counts as a host once it has uploaded for this shop with ishost "1". If H1 did
        // and E1 did not, E1's packets are dropped and H1's stay. erase returns the next position,
        // which keeps the loop valid.
        const auto& hosts = m_webHostMachines[shopKey];
        for (auto it = kept.begin(); it != kept.end();)
            it = hosts.count(it->second.machine) ? std::next(it) : kept.erase(it);
        answer.body = "000";
        return true;
    }
    if (req.path != "/velhubMob/pcUpload" || req.Field("uploadType") != "web") return false;
    if (!req.paramOk || req.uploadData.empty()) {
        answer.body = req.paramOk ? "003" : "002";
        return true;
    }
    const std::string shopKey = req.Field("userName") + "|" + req.Field("shopName");
    // Of a whole database only the baseline version is kept, not its bytes. This branch returns
    // before the answer of SetAnswerAfterStore is looked at, so that one waits for a packet
    // archive.
    if (req.Field("isDb") == "1") {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_webBaselines[shopKey] = req.Field("dbBaseVesion");
        answer.body = "000";
        return true;
    }
    // Unpacked before the mutex is taken, so the file work does not hold up other requests. A
    // broken archive is refused before anything is stored.
    std::vector<std::pair<std::string, std::string>> entries;
    if (!StandInUnzip(req.uploadData, entries)) {
        answer.body = "003";
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (req.Field("ishost") == "1") m_webHostMachines[shopKey].insert(req.Field("machineCode"));
    auto& kept = m_webPackets[shopKey];
    // All packets of one upload share a stamp, so an update check sees either the whole upload or
    // none of it. PictureAnswer draws from the same clock.
    const long long stamp = ++m_webClock;
    for (auto& [name, data] : entries) {
        // The length test keeps the subtraction from going below zero for names shorter than
        // ".json". Other entries are ignored and don't make the upload fail.
        if (name.size() < 5 || name.substr(name.size() - 5) != ".json") continue;
        // A packet of the same name replaces the old one and gets the new stamp, so the other
        // machines are offered it again.
        kept[name] = StoredPacket{name, req.Field("machineCode"), std::move(data), stamp};
    }
    answer.body = "000";
    // Used once, and only after the packets are stored. A test can thus let the client see a
    // failed upload whose data the service did keep.
    if (m_afterStore) {
        answer = *m_afterStore;
        m_afterStore.reset();
    }
    return true;
}

// Works in two steps. The check lists the packets new to this machine and remembers the list under
// a zip name; the download with that name packs them. The client has to call them in this order,
// as unknown names get a 404.
bool StandInServer::WebCheckAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    if (req.path != "/velhubMob/intf_webCheckUpdate" && req.path != "/velhubMob/webDownload") return false;
    if (!req.paramOk) {
        answer.body = "002";
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (req.path == "/velhubMob/webDownload") {
        auto it = m_webZips.find(req.Field("downloadFileName"));
        if (it == m_webZips.end() || it->second.empty()) {
            answer.status = 404;
            answer.body = "not found";
            return true;
        }
        // The first element of a remembered list is the shop's key, the rest are packet names,
        // hence the loop from 1. Data is looked up at download time: a packet replaced since the
        // check comes in its new form, and one cleared since is left out.
        const auto& packets = m_webPackets[it->second.front()];
        std::vector<std::pair<std::string, std::string>> entries;
        for (std::size_t i = 1; i < it->second.size(); ++i) {
            auto p = packets.find(it->second[i]);
            if (p != packets.end()) entries.emplace_back(p->second.name, p->second.data);
        }
        answer.contentType = "application/zip";
        answer.body = StandInZip(entries);
        return true;
    }
    const std::string shopKey = req.Field("userName") + "|" + req.Field("shopName");
    const long long after = std::atoll(req.Field("searchTime").c_str());
    std::vector<std::string> listed{shopKey};
    long long newest = after;
    std::string contents;
    for (const auto& [name, p] : m_webPackets[shopKey]) {
        // A machine never gets its own packets back; those of other machines count only when newer
        // than its searchTime.
        if (p.stamp <= after || p.machine == req.Field("machineCode")) continue;
        listed.push_back(name);
        // The returned time is the highest stamp listed. From searchTime 3 with foreign packets
        // stamped 4 and 6, the client gets 6 and asks from there next time.
        newest = std::max(newest, p.stamp);
        contents += std::string(contents.empty() ? "" : ",") + "{\"fileName\":" + JsonText(name) + "}";
    }
    // Only the shop's key is in the list, so nothing is new. No zip name is used up and the client
    // keeps its old searchTime.
    if (listed.size() == 1) {
        answer.body = "000";
        return true;
    }
    // Numbered by the lists already remembered: web1.zip, web2.zip and so on. This gives fresh
    // names only as long as lists are not removed.
    const std::string zipName = "web" + std::to_string(m_webZips.size() + 1) + ".zip";
    m_webZips[zipName] = std::move(listed);
    answer.body = "{\"contents\":[" + contents + "],\"zipName\":" + JsonText(zipName) +
                  ",\"searchTime\":" + JsonText(std::to_string(newest)) + "}";
    return true;
}

std::vector<StandInServer::StoredPacket> StandInServer::WebPackets(const std::string& user,
                                                                    const std::string& shop) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<StoredPacket> out;
    auto it = m_webPackets.find(user + "|" + shop);
    if (it != m_webPackets.end())
        for (const auto& [name, p] : it->second) out.push_back(p);
    return out;
}

// The picture store of an account: an upload keeps the picture with its
// digest and a fresh stamp; the check lists those stamped after
// "searchTime" ("000" when none), the download serves one.
bool StandInServer::PictureAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    const bool upload = req.path == "/velhubMob/pcUpload" && req.Field("uploadType") == "pic";
    const bool download = req.path == "/velhubMob/pcDownload" && req.Field("downloadType") == "pic";
    if (!upload && !download && req.path != "/velhubMob/intf_picCheckUpdate") return false;
    answer = StandInAnswer{};
    if (!req.paramOk) {
        answer.body = "002";
        return true;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& kept = m_pictures[req.Field("userName")];
    if (upload) {
        // The announced size must equal the received bytes in plain decimal: 1024 bytes need
        // "1024". A cut-off upload is therefore refused and the earlier picture stays.
        if (req.uploadData.empty() || std::to_string(req.uploadData.size()) != req.Field("fileSize")) {
            answer.body = "003";
            return true;
        }
        kept[req.Field("fileName")] = StandInPicture{req.uploadData, StandInMd5Hex(req.uploadData), ++m_webClock};
        answer.body = "000";
        return true;
    }
    if (download) {
        auto it = kept.find(req.Field("downloadFileName"));
        if (it == kept.end()) {
            answer.status = 404;
            answer.body = "003";
        } else {
            answer.contentType = "application/octet-stream";
            answer.body = it->second.data;
        }
        return true;
    }
    long long after = 0;
    // stoll throws on text that is no number or is too large. Such a searchTime counts as 0, so
    // the client gets the full list instead of an error.
    try {
        after = req.Field("searchTime").empty() ? 0 : std::stoll(req.Field("searchTime"));
    } catch (...) {
        after = 0;
    }
    std::string list;
    for (const auto& [name, pic] : kept) {
        if (pic.stamp <= after) continue;
        if (!list.empty()) list += ",";
        list += "{\"fileName\":" + JsonText(name) + ",\"fileMd5\":\"" + pic.md5 + "\"}";
    }
    // Sends the clock's present value, which is at least as high as the listed stamps; pictures
    // stored later get higher ones. With nothing new the reply is "000" without a time.
    answer.body = list.empty() ? "000" : "{\"contents\":[" + list + "],\"searchTime\":\"" + std::to_string(m_webClock) + "\"}";
    return true;
}

// Stores a picture without an upload. A given md5 is kept as it stands and may differ from the
// data's digest; an empty one is computed. The fresh stamp makes the next check list the picture.
void StandInServer::SetPicture(const std::string& account, const std::string& name, const std::string& data,
                               const std::string& md5)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pictures[account][name] = StandInPicture{data, md5.empty() ? StandInMd5Hex(data) : md5, ++m_webClock};
}

std::map<std::string, StandInPicture> StandInServer::Pictures(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_pictures.find(account);
    return it == m_pictures.end() ? std::map<std::string, StandInPicture>{} : it->second;
}

// Handle uses the answer for the next request to the path, ahead of one set by SetAnswer, and then
// removes it.
void StandInServer::SetAnswerOnce(const std::string& path, StandInAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_onceAnswers.emplace(path, std::move(answer));
}

// Replaces an answer still waiting. PacketAnswer takes it after the next stored packet archive; a
// null pointer means none is set.
void StandInServer::SetAnswerAfterStore(StandInAnswer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_afterStore = std::make_unique<StandInAnswer>(std::move(answer));
}

std::vector<StandInOrderFile> StandInServer::OrderFiles(const std::string& account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<StandInOrderFile> out;
    for (const auto& f : m_orderFiles)
        if (f.account == account) out.push_back(f);
    return out;
}

namespace {

// Shop names as the order service compares them: the sender sends the
// receiver's name lower-cased.
bool StandInSameShop(const std::string& a, const std::string& b)
{
    // Lengths are compared first, so the loop can index both texts. The cast to unsigned char is
    // needed because tolower is undefined for negative values, which the bytes of non-ASCII names
    // can be.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

} // namespace

bool StandInServer::OrderAnswer(const StandInRequest& req, StandInAnswer& answer)
{
    const std::string& p = req.path;
    const bool upload = p == "/velhubMob/pcUpload" && req.Field("uploadType") == "feid";
    if (!upload && p != "/velhubMob/intf_feidCheckUpdate" && p != "/velhubMob/feidDownload" &&
        p != "/velhubMob/intf_updateFeid")
        return false;
    answer = StandInAnswer{};
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!req.paramOk) {
        answer.body = "002";
        return true;
    }
    // Handled before the account check because this request carries no password and would be
    // refused there.
    if (p == "/velhubMob/intf_updateFeid") {
        // Searches from the newest upload back, so with a repeated key only the latest order
        // changes.
        for (auto it = m_orderFiles.rbegin(); it != m_orderFiles.rend(); ++it)
            if (it->fileKey == req.Field("fileKey")) {
                // A real change gets a new serial, so the next check of both shops lists the order
                // again. Repeating the same status succeeds but leaves the serial, and nobody is
                // told twice.
                if (it->fileStatus != req.Field("fileStatus")) {
                    it->fileStatus = req.Field("fileStatus");
                    it->serial = ++m_orderClock;
                }
                answer.body = "000";
                return true;
            }
        answer.body = "003";
        return true;
    }
    const std::string user = req.Field("userName");
    if (!TransferAccountMatches(req, answer, "001")) return true;
    if (upload) {
        StandInOrderFile f;
        if (!TakeUploadedFile(user, req, answer, f)) return true;
        f.fromShop = req.Field("shopName");
        f.toAccount = req.Field("toUserName");
        f.toShop = req.Field("toShopName");
        f.serial = ++m_orderClock;
        f.fileName = f.fileKey + ".json";
        m_orderFiles.push_back(f);
        answer.body = "000";
        return true;
    }
    if (p == "/velhubMob/feidDownload") {
        // Both the sending and the receiving account may fetch the file; for others it does not
        // exist.
        for (const auto& f : m_orderFiles)
            if ((f.account == user || f.toAccount == user) && f.fileName == req.Field("downloadFileName")) {
                answer.body = f.data;
                answer.contentType = "application/octet-stream";
                return true;
            }
        answer.status = 404;
        answer.body = "not found";
        return true;
    }
    const std::string shop = req.Field("shopName");
    const long long after = std::strtoll(req.Field("searchTime").c_str(), nullptr, 10);
    std::string contents;
    for (const auto& f : m_orderFiles) {
        // An order concerns the asking shop as sender or as receiver, and the account must fit on
        // the same side as the shop. A shop of the same name in another account is not enough.
        const bool mine = (f.account == user && StandInSameShop(f.fromShop, shop)) ||
                          (f.toAccount == user && StandInSameShop(f.toShop, shop));
        if (!mine || f.serial <= after) continue;
        contents += (contents.empty() ? "" : ",") + std::string("{\"userName\":") + JsonText(f.account) +
                    ",\"fromShopName\":" + JsonText(f.fromShop) + ",\"toUserName\":" + JsonText(f.toAccount) +
                    ",\"toShopName\":" + JsonText(f.toShop) + ",\"fileStatus\":" + JsonText(f.fileStatus) +
                    ",\"fileKey\":" + JsonText(f.fileKey) + ",\"md5key\":" + JsonText(f.md5) +
                    ",\"fileName\":" + JsonText(f.fileName) + "}";
    }
    char time[32];
    // As in the transfer service, this is the counter and not the time of day. It was raised by
    // uploads and status changes alike, so sending it back as searchTime skips all that this reply
    // could list.
    std::snprintf(time, sizeof time, "%012lld", m_orderClock);
    answer.body = "{\"contents\":[" + contents + "],\"searchTime\":\"" + time + "\"}";
    return true;
}

} // namespace vel::testing
