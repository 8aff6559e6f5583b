// The internet client: one blocking HTTP request at a time, with connect and
// idle time-outs, headers, status and content length, a body read in the
// caller's chunk sizes, upload bodies streamed from a file, cancellation
// while waiting, and HTTPS with certificate and host-name checks.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel::net {

enum class Error {
    None,
    BadUrl,
    Connect,   // no connection (refused, unknown host, connect time-out)
    Timeout,   // nothing arrived or left for the idle time-out
    Tls,       // certificate or handshake refused
    Send,
    Receive,   // the connection broke or the body came short
    Cancelled,
    File,      // the upload file could not be read
    Other,
};

struct Request {
    std::string method = "GET"; // "GET" or "POST"
    std::string url;
    std::vector<std::string> headers; // "Name: value"
    std::string userAgent;
    long connectTimeoutMs = 30000;
    // Longest wait for the next byte in either direction (0: none).
    long idleTimeoutMs = 30000;
    // The body is body, then the file's bytes, then bodyTail.
    std::string body;
    std::string bodyFile; // native path, empty for none
    std::string bodyTail;
    std::size_t uploadChunk = 32768;
    // Called after each chunk of the file was handed to the connection, with
    // its size; false cancels the request.
    std::function<bool(std::size_t)> onFileChunk;
    // Polled while waiting; true cancels the request.
    std::function<bool()> cancelled;
    // Extra certificate authority file (tests); the system's are always used.
    std::string caFile;
};

// One request from sending to the end of its body.
class Connection {
public:
    explicit Connection(Request request);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends the request and its body and waits for the status line and the
    // headers. False on failure (see error()).
    bool Open();
    long Status() const;
    // The announced body length, -1 when the server gave none.
    long long ContentLength() const;
    // The value of a reply header (first match, any case), empty when absent.
    std::string Header(const std::string& name) const;
    // Up to size bytes of the body: the count, 0 at its end, -1 on failure.
    long Read(char* buffer, std::size_t size);
    Error error() const;
    const std::string& errorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// Scheme, host, port and object path (with query) of an address; false when
// it has no host.
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = 0;
    std::string object;
};
bool SplitUrl(const std::string& url, UrlParts& parts);

// The address without its query and fragment, for log lines.
std::string UrlWithoutQuery(const std::string& url);

const char* ErrorName(Error error);

} // namespace vel::net
