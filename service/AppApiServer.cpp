#include "service/AppApiServer.h"

#include "core/net/RequestSign.h"
#include "platform/foundation/Url.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <mutex>
#include <thread>

namespace {

// answer() refuses a request lacking any of these with missingParameterCode, before the signature
// is checked; their values are not otherwise read here.
const char* const kCommonParameters[] = {"platform", "channel", "cv_timestamp", "version_num", "sys_version", "idfa"};

// The text the app signed: every parameter but `sign`, keys in byte order, nothing escaped.
std::string signedText(const std::map<std::string, std::string>& parameters)
{
    // Example: {a:1, b:2, sign:x} gives "a=1&b=2". The map's order does the sorting, and values
    // are joined as the map holds them.
    std::string text;
    for (const auto& [key, value] : parameters) {
        if (key == "sign")
            continue;
        if (!text.empty())
            text += '&';
        text += key + "=" + value;
    }
    return text;
}

bool signatureMatches(const std::map<std::string, std::string>& parameters)
{
    // sign is not in the common list, so a request without it gets badSignatureCode rather than
    // missingParameterCode.
    auto sign = parameters.find("sign");
    if (sign == parameters.end())
        return false;
    // RequestSign_build writes the expected signature of the rebuilt text into this buffer, and
    // the received sign must equal that text exactly.
    char expected[kRequestSignSize];
    RequestSign_build(signedText(parameters).c_str(), expected);
    return sign->second == expected;
}

// An error envelope carries only code and desc; data stays nil, so envelope() writes it as null.
AppApiServer::Reply errorReply(int code, std::string desc)
{
    AppApiServer::Reply reply;
    reply.code = code;
    reply.desc = std::move(desc);
    return reply;
}

// Only these four extensions are matched, case-sensitively; any other file, ".JS" included, is
// sent as HTML.
const char* contentTypeOf(const std::filesystem::path& file)
{
    std::string extension = file.extension().string();
    if (extension == ".js")
        return "application/javascript; charset=utf-8";
    if (extension == ".css")
        return "text/css; charset=utf-8";
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg")
        return "image/jpeg";
    return "text/html; charset=utf-8";
}

// The file that `path` names under `folder`, or nothing. ".." and hidden names are refused so that a
// request can't read beyond the folder.
std::optional<std::filesystem::path> pageFile(const std::string& folder, const std::string& path)
{
    // Example: folder "/p" and path "/Product/index" give "/p/Product/index", then
    // "/p/Product/index.html", because the first is no regular file and has no extension.
    // "/a/../b" and "/.env" contain "/." and are refused, as is a path without a leading slash.
    if (folder.empty() || path.empty() || path.front() != '/' || path.find("/.") != std::string::npos)
        return std::nullopt;
    std::filesystem::path file = std::filesystem::path(folder) / path.substr(1);
    // The error_code overload makes a missing or unreadable path answer false instead of throwing
    // on a server thread.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error))
        return file;
    if (file.has_extension())
        return std::nullopt;
    file += ".html";
    if (std::filesystem::is_regular_file(file, error))
        return file;
    return std::nullopt;
}

std::string readFile(const std::filesystem::path& file)
{
    // The file is read whole as bytes; a file that cannot be opened yields empty text.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page's path from the folder's root, as fillPage names it: "/Product/index.html".
std::string pagePath(const std::string& folder, const std::filesystem::path& file)
{
    // Fillers, choosers and form takers are looked up by this form, so "/Product/index" and
    // "/Product/index.html" reach the same entry.
    return "/" + file.lexically_relative(folder).generic_string();
}

std::string htmlEscaped(const std::string& text)
{
    // Escaping keeps a field's text from opening a tag or closing an attribute value in the page:
    // "a<b" becomes "a&lt;b".
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The fields of a form-encoded body ("a=1&b=%E4%B8%AD+x"), decoded; a later key wins.
Value formFields(const std::string& body)
{
    // Example: "a=1&b&&=x&a=2" gives a=2, because the later key wins, and b with empty text,
    // because it has no '='. The empty pair and the pair with an empty key are dropped.
    Value fields = Value::Dictionary{};
    size_t at = 0;
    // The bound is <=, so an empty body, or one ending in '&', runs once more on an empty pair,
    // whose empty key is skipped; end+1 then passes the size and ends the loop.
    while (at <= body.size()) {
        size_t end = std::min(body.find('&', at), body.size());
        std::string pair = body.substr(at, end - at);
        size_t equals = pair.find('=');
        std::string key = Url::percentDecode(pair.substr(0, equals), true);
        if (!key.empty())
            fields.set(key, equals == std::string::npos ? std::string() : Url::percentDecode(pair.substr(equals + 1), true));
        at = end + 1;
    }
    return fields;
}

// Sent with status 404 when a chosen page is no file or a filler answers no dictionary.
const char* const kNotFoundPage =
    "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>页面不存在</title>\n</head>\n"
    "<body>\n<h1>页面不存在</h1>\n<p>您要找的内容不存在或已下架。</p>\n</body>\n</html>\n";

} // namespace

struct AppApiServer::Impl {
    httplib::Server server;
    std::thread listener;
    int port = 0;

    // Guards pagesFolder and every map and vector below; server, listener and port are used
    // without it.
    mutable std::mutex mutex;
    std::map<std::string, Handler> handlers;
    std::vector<Received> received;
    std::string pagesFolder;
    std::map<std::string, PageFiller> fillers;
    std::map<std::string, PageChooser> choosers;
    std::map<std::string, FormFiller> forms;
    std::vector<PageRequest> pageRequests;
    // Entries are only appended, and serveFixed uses the first whose prefix matches.
    struct Fixed {
        std::string prefix;
        std::string contentType;
        std::string body;
    };
    std::vector<Fixed> fixed;

    // Answers a GET under a prefix of serveEverythingUnder; false for any other path.
    bool serveFixed(const httplib::Request& request, httplib::Response& response)
    {
        std::lock_guard lock(mutex);
        for (const Fixed& entry : fixed) {
            if (request.path.starts_with(entry.prefix)) {
                response.set_content(entry.body, entry.contentType.c_str());
                return true;
            }
        }
        return false;
    }

    // Answers a page request from the pages folder; false when the path names no page.
    bool servePage(const httplib::Request& request, httplib::Response& response)
    {
        // The folder is copied out so that the filesystem checks below run without holding the
        // lock.
        std::string folder;
        {
            std::lock_guard lock(mutex);
            folder = pagesFolder;
        }
        std::optional<std::filesystem::path> file = pageFile(folder, request.path);
        if (!file)
            return false;
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : request.params)
            query.set(key, value);
        PageChooser chooser;
        FormFiller form;
        {
            std::lock_guard lock(mutex);
            // The request is recorded as soon as its path names a file, before a chooser or filler
            // decides, so a request later answered 404 is still recorded.
            pageRequests.push_back({request.method, request.get_header_value("Host"), request.path, query, request.body});
            // Chooser and form taker are both looked up by the requested page, not by the page a
            // chooser picks. A form taker is used only for POST, so a GET falls to the filler.
            auto found = choosers.find(pagePath(folder, *file));
            if (found != choosers.end())
                chooser = found->second;
            auto taker = forms.find(pagePath(folder, *file));
            if (request.method == "POST" && taker != forms.end())
                form = taker->second;
        }
        // The chooser's answer also passes through pageFile, so it must start with '/' and stay
        // inside the folder; anything else leaves file empty and ends in 404.
        if (chooser)
            file = pageFile(folder, chooser(query));
        // The filler used is that of the page actually served, so a chosen page is filled by its
        // own filler. A page with no filler gets an empty dictionary and keeps its placeholders as
        // written.
        Value fields = !file ? Value() : form ? form(query, formFields(request.body)) : fieldsOf(pagePath(folder, *file), query);
        if (!file || !fields.isDictionary()) {
            response.status = 404;
            response.set_content(kNotFoundPage, "text/html; charset=utf-8");
            return true;
        }
        response.set_content(filledPage(readFile(*file), fields), contentTypeOf(*file));
        return true;
    }

    // What the filler of the page at `path` answers for `query`; an empty dictionary when it has none.
    Value fieldsOf(const std::string& path, const Value& query)
    {
        // The filler is copied out and run after the lock is released. The mutex is not recursive,
        // so a filler that registered another page would otherwise deadlock, and a slow filler
        // would hold up every other request.
        PageFiller filler;
        {
            std::lock_guard lock(mutex);
            auto found = fillers.find(path);
            if (found == fillers.end())
                return Value::Dictionary{};
            filler = found->second;
        }
        return filler(query);
    }

    Reply answer(const std::string& path, const std::map<std::string, std::string>& parameters)
    {
        // The order of checks decides the code: missing parameters first, then the signature, then
        // the path. An unsigned request to an unhandled path therefore never gets unknownPathCode.
        for (const char* name : kCommonParameters) {
            if (!parameters.count(name))
                return errorReply(missingParameterCode, std::string("缺少公共参数 ") + name);
        }
        if (!signatureMatches(parameters))
            return errorReply(badSignatureCode, "签名错误");

        Handler handler;
        {
            std::lock_guard lock(mutex);
            auto found = handlers.find(path);
            if (found != handlers.end())
                handler = found->second;
        }
        if (!handler)
            return errorReply(unknownPathCode, "接口不存在");

        // The handler sees every parameter but sign.
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : parameters) {
            if (key != "sign")
                query.set(key, value);
        }
        // A std::exception from the handler becomes serverErrorCode instead of leaving the server
        // thread; other thrown types are not caught here.
        try {
            return handler(query);
        } catch (const std::exception&) {
            return errorReply(serverErrorCode, "服务器内部错误");
        }
    }

    void serve(const httplib::Request& request, httplib::Response& response)
    {
        // A repeated key keeps its last value, as a dictionary on the app's side would.
        std::map<std::string, std::string> parameters;
        for (const auto& [key, value] : request.params)
            parameters[key] = value;

        Reply reply = answer(request.path, parameters);

        // Unlike the handler's query, the recorded one keeps sign, and the request is recorded
        // whatever code it was answered with.
        Value query = Value::Dictionary{};
        for (const auto& [key, value] : parameters)
            query.set(key, value);
        {
            std::lock_guard lock(mutex);
            received.push_back({request.path, query, reply.code});
        }
        // No HTTP status is set here, so an error is carried only by the envelope's code.
        response.set_content(envelope(reply), "application/json; charset=utf-8");
    }
};

AppApiServer::AppApiServer()
    : impl_(std::make_unique<Impl>())
{
    // Only SO_REUSEADDR: with httplib's default SO_REUSEPORT a second server on a taken port would
    // start and silently share the requests.
    impl_->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // One request per connection: a kept-alive connection would hold stop() up until it times out.
    impl_->server.set_keep_alive_max_count(1);
    // The pattern matches every path. A page file comes before a fixed prefix, and a fixed prefix
    // comes before the API, so a page named like an API path hides it.
    impl_->server.Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        if (!impl_->servePage(request, response) && !impl_->serveFixed(request, response))
            impl_->serve(request, response);
    });
    // Only pages take POST (their forms); the app API is GET only.
    impl_->server.Post(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
        // A POST to anything but a page is answered 404 with no body and is recorded nowhere.
        if (!impl_->servePage(request, response))
            response.status = 404;
    });
}

AppApiServer::~AppApiServer()
{
    // stop() returns at once when the server never started, so destroying an unstarted server
    // waits for nothing.
    stop();
}

void AppApiServer::handle(const std::string& path, Handler handler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->handlers[path] = std::move(handler);
}

void AppApiServer::servePages(const std::string& folder)
{
    std::lock_guard lock(impl_->mutex);
    impl_->pagesFolder = folder;
}

void AppApiServer::serveEverythingUnder(const std::string& prefix, std::string contentType, std::string body)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fixed.push_back({prefix, std::move(contentType), std::move(body)});
}

std::string AppApiServer::defaultPagesFolder()
{
    // The folder comes from the CORVEL_SERVICE_PAGES_DIR macro; whether it exists is not checked
    // here.
    return CORVEL_SERVICE_PAGES_DIR;
}

void AppApiServer::fillPage(const std::string& path, PageFiller filler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->fillers[path] = std::move(filler);
}

void AppApiServer::takeForm(const std::string& path, FormFiller filler)
{
    std::lock_guard lock(impl_->mutex);
    impl_->forms[path] = std::move(filler);
}

void AppApiServer::choosePage(const std::string& path, PageChooser chooser)
{
    std::lock_guard lock(impl_->mutex);
    impl_->choosers[path] = std::move(chooser);
}

std::string AppApiServer::filledPage(const std::string& page, const Value& fields)
{
    std::string out;
    out.reserve(page.size());
    size_t at = 0;
    for (;;) {
        // Example: "a{{t}}b{{u}}" with t = "x<" and no u gives "ax&lt;b{{u}}". An unclosed "{{"
        // ends the scan and the rest is copied as it stands. The name is taken verbatim, so "{{ t
        // }}" does not match t.
        size_t open = page.find("{{", at);
        size_t close = open == std::string::npos ? open : page.find("}}", open + 2);
        if (close == std::string::npos)
            break;
        std::string name = page.substr(open + 2, close - open - 2);
        out.append(page, at, open - at);
        if (fields.contains(name))
            out += htmlEscaped(fields[name].description());
        else
            out.append(page, open, close + 2 - open);
        at = close + 2;
    }
    out.append(page, at);
    return out;
}

std::vector<AppApiServer::PageRequest> AppApiServer::pageRequests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->pageRequests;
}

bool AppApiServer::start(int port)
{
    // A running server cannot be started twice. Starting again after stop works, because join
    // leaves the thread not joinable.
    if (impl_->listener.joinable())
        return false;
    // Port 0 asks httplib for any free port and gets its number back. Either way only the loopback
    // address is bound, and a failed bind gives -1, which the check below refuses.
    int bound = port == 0 ? impl_->server.bind_to_any_port("127.0.0.1")
                          : (impl_->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;
    impl_->port = bound;
    // The listener thread runs httplib's accepting loop until stop().
    impl_->listener = std::thread([this] { impl_->server.listen_after_bind(); });
    // The socket already takes connections; wait until stop() can reach the accepting loop.
    while (!impl_->server.is_running())
        std::this_thread::yield();
    // cpp-httplib builds some state on its first request, with no synchronization that
    // ThreadSanitizer can see (the library is not built with it). Made here, before requests arrive
    // on several threads at once, it is ordered before all of them. A POST outside the pages is
    // answered 404 and recorded nowhere.
    httplib::Client("127.0.0.1", bound).Post("/warm-up");
    return true;
}

void AppApiServer::stop()
{
    if (!impl_->listener.joinable())
        return;
    // server.stop() makes listen_after_bind return, join then waits for the listener thread, and
    // port goes back to 0.
    impl_->server.stop();
    impl_->listener.join();
    impl_->port = 0;
}

int AppApiServer::port() const
{
    return impl_->port;
}

std::string AppApiServer::host() const
{
    return "127.0.0.1:" + std::to_string(impl_->port);
}

std::vector<AppApiServer::Received> AppApiServer::received() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::string AppApiServer::envelope(const Reply& reply)
{
    // extra is the base, so any "e" or "data" key in it is overwritten by the reply's own.
    Value body = reply.extra;
    body.set("e", Value::dictionary({{"code", reply.code}, {"desc", reply.desc}}));
    // A data value that tests false (nil, per the header) is written as JSON null.
    body.set("data", reply.data ? reply.data : Value::null());
    return body.toJson();
}
