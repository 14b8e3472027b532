#pragma once

// The local stand-in of the travel service's app API: an HTTP server on 127.0.0.1 that answers GET
// requests with the reply envelope {"e": {"code", "desc"}, "data": ...}.
//
// Every request must carry the common parameters and a valid signature, recomputed from the query it
// receives (percent-decoded, without `sign`); otherwise, and for a path nobody handles, the answer is
// an error envelope with a non-zero code and a Chinese description. A valid request goes to the
// handler registered for its path, which gets the query as a dictionary of texts and returns the
// reply's payload.
//
// Handlers run on the server's own threads, several at once: they must not touch the app's main
// thread state. Register them before or after start(); the server owns them until it is destroyed.
//
// The server also serves the mobile web site's pages and their scripts as files from a folder
// (servePages): a GET or POST whose path names a file there is answered with that file and no
// signature check, since pages are opened by web views, not signed by the app. A page made per
// request (a product page of the catalogue) is a file with placeholders that a filler completes.

#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppApiServer {
public:
    // Error codes of the envelope.
    static constexpr int missingParameterCode = 1001;
    static constexpr int badSignatureCode = 1002;
    static constexpr int unknownPathCode = 1004;
    static constexpr int serverErrorCode = 1500;

    struct Reply {
        int code = 0;          // e.code; 0 is success
        std::string desc;      // e.desc
        Value data;            // the payload; nil is written as null
        Value::Dictionary extra;  // further top-level keys beside "e" and "data"
    };
    using Handler = std::function<Reply(const Value& query)>;

    // One request as the server saw it, for tests and the console.
    struct Received {
        std::string path;
        Value query;    // every decoded parameter, `sign` included
        int code = 0;   // the envelope code it was answered with
    };

    AppApiServer();
    ~AppApiServer();  // stops the server
    AppApiServer(const AppApiServer&) = delete;
    AppApiServer& operator=(const AppApiServer&) = delete;

    // Replaces any handler of `path` ("/api/index/index.json").
    void handle(const std::string& path, Handler handler);

    // One page request as the server saw it.
    struct PageRequest {
        std::string method;  // "GET" or "POST"
        std::string host;    // the Host header, as the server received it
        std::string path;
        Value query;  // decoded parameters
        std::string body;
    };

    // Serves the files under `folder` (see above); a path without an extension also finds the file
    // of that name with ".html". Paths that leave the folder are refused.
    void servePages(const std::string& folder);
    // The folder of the service's own pages, beside this source.
    static std::string defaultPagesFolder();
    // Fills the placeholders ("{{title}}") of the page file `path` ("/Product/index.html", also when
    // asked without ".html") per request: `filler` gets the decoded query and answers a dictionary
    // whose values, as texts and HTML-escaped, replace the placeholders named by their keys; a
    // placeholder it does not name stays as written. An answer that is no dictionary (nil) means the
    // query names nothing the filler has: the request is answered 404 with a short page that says so.
    // The filler runs on the server's threads.
    using PageFiller = std::function<Value(const Value& query)>;
    void fillPage(const std::string& path, PageFiller filler);
    // Answers requests of the page file `path` with the page file that `chooser` names for the
    // decoded query ("/Ucenter/member.html"), filled by that page's filler; the request keeps its
    // own address. A name that is no page of the folder is answered 404. Runs on the server's threads.
    using PageChooser = std::function<std::string(const Value& query)>;
    void choosePage(const std::string& path, PageChooser chooser);
    // A form posted to the page file `path` (a log-in, a booking): `filler` gets the decoded query
    // and the form's decoded fields and answers as a fillPage filler does. A GET of the page still
    // goes to the page's fillPage filler, if any.
    using FormFiller = std::function<Value(const Value& query, const Value& form)>;
    void takeForm(const std::string& path, FormFiller filler);
    // `page` with its placeholders replaced by the texts of `fields` (see fillPage).
    static std::string filledPage(const std::string& page, const Value& fields);
    std::vector<PageRequest> pageRequests() const;
    // Answers every GET under `prefix` ("/images/") that names no page with `body` as `contentType`,
    // unsigned: the catalogue's pictures, of which a stand-in needs only some picture.
    void serveEverythingUnder(const std::string& prefix, std::string contentType, std::string body);

    // Listens on 127.0.0.1:`port`, or on a free port when `port` is 0; false when it can't.
    bool start(int port = 0);
    void stop();
    int port() const;  // 0 unless started
    std::string host() const;  // "127.0.0.1:<port>", the form AppConfig::setAppApiHost takes

    std::vector<Received> received() const;

    // The envelope text the server writes.
    static std::string envelope(const Reply& reply);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
