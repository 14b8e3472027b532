/*
 * Puts the travel catalogue on a local AppApiServer: five app-API paths answer with catalogue
 * payloads, and the mobile-site pages (product, article, login, user centre) are filled from the
 * catalogue or the sample accounts. Every API route goes through one wrapper that first looks up
 * the path in a shared failure table, so a path set by failPath answers that stored error envelope
 * until restorePath. The State behind a shared_ptr owns the catalogue and the failures and is
 * captured by every handler, so the handlers and the TravelService can be destroyed in either
 * order. Query parameters ("page", "depart_city") are checked here and turned into badParameter
 * replies; the catalogue builds the data.
 */
#include "service/TravelService.h"

#include "service/SharePictures.h"
#include "service/TravellerAccounts.h"

#include <charconv>
#include <map>
#include <mutex>
#include <optional>

namespace {

using Reply = AppApiServer::Reply;

// The whole text as a decimal integer, or nothing.
std::optional<int64_t> parseInteger(const std::string& text)
{
    // from_chars must use up the whole text: "12a" stops at 'a' and fails, "" and "+3" fail, and a
    // number too large for int64_t gives result_out_of_range, so each of these gives nothing.
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A page number: 1 when the parameter is absent, nothing when it is not a whole number of 1 or more.
std::optional<int64_t> pageParameter(const Value& query)
{
    // Only an absent "page" means the first page; a "page" that is present but empty reaches
    // parseInteger and fails, so it gives a bad parameter.
    if (!query.contains("page"))
        return 1;
    auto page = parseInteger(query["page"].asString());
    // "0" and "-3" parse as integers but are refused, since pages count from 1.
    if (!page || *page < 1)
        return std::nullopt;
    return page;
}

// The mobile number of the traveller whose ticket this is, "" for none.
std::string mobileOfTicket(const std::string& ticket)
{
    // byTicket never matches an empty ticket, so a request without "app_ticket" gets "".
    std::optional<Value> traveller = TravellerAccounts::byTicket(ticket);
    return traveller ? (*traveller)["mobile"].asString() : std::string();
}

// The login page: empty for a first showing; after a form, the service's answer to it.
Value loginPage(const std::string& mobile, const std::string& message, const Value& user)
{
    // "mobile" echoes what the form was given, while "user_mobile" is the logged-in record's own
    // number; it starts as "" so the first showing and a failed login carry it empty.
    Value fields = Value::dictionary({{"mobile", mobile}, {"message", message}, {"user_mobile", ""}});
    for (const char* key : {"user_id", "login_name", "nickname", "head_img", "ticket", "token", "im_account", "im_password"})
        fields.set(key, user[key].asString());
    // Only a real record (a successful login) is a dictionary, so only then is "user_mobile"
    // replaced.
    if (user.isDictionary())
        fields.set("user_mobile", user["mobile"].asString());
    return fields;
}

Value answerLogIn(const Value& form)
{
    const std::string& mobile = form["mobile"].asString();
    // A wrong number and a wrong password get the same message; the mobile from the form is echoed
    // back so the page can show it again.
    std::optional<Value> user = TravellerAccounts::logIn(mobile, form["password"].asString());
    if (!user)
        return loginPage(mobile, "手机号或密码错误", Value());
    return loginPage(mobile, "登录成功", *user);
}

// An error reply: code badParameterCode and a desc naming the parameter, e.g. "参数错误：page"; data is
// left as a default Reply has it.
Reply badParameter(const std::string& name)
{
    Reply reply;
    reply.code = TravelService::badParameterCode;
    reply.desc = "参数错误：" + name;
    return reply;
}

// A successful reply: only data is set, the code stays the Reply default.
Reply payload(Value data)
{
    Reply reply;
    reply.data = std::move(data);
    return reply;
}

} // namespace

// Shared by TravelService and every handler it registers; its mutex guards only `failures`, the
// catalogue keeps its own lock for its settable state.
struct TravelService::State {
    TravelCatalogue catalogue;

    std::mutex mutex;
    // Keyed by the exact path a handler was registered under; one failure per path, a later
    // failPath replaces it.
    std::map<std::string, Reply> failures;

    // Returns a copy taken under the lock, so the handler can answer with it after a concurrent
    // restorePath or failPath has changed the map.
    std::optional<Reply> failureFor(const std::string& path)
    {
        std::lock_guard lock(mutex);
        auto found = failures.find(path);
        if (found == failures.end())
            return std::nullopt;
        return found->second;
    }
};

namespace {

// A page's fields with its share thumbnail's address as "share_img"; no fields (no such item) stay none.
Value withSharePicture(Value fields, const std::string& host, const char* path)
{
    // The share thumbnail is always addressed on the host that asks, even when the catalogue's
    // page site points elsewhere; a nil (no such product or article) stays nil.
    if (fields.isDictionary())
        fields.set("share_img", "http://" + host + path);
    return fields;
}

Reply homePage(TravelCatalogue& catalogue, const Value& query, const std::string& host)
{
    // "mark" 4 asks for a further page of articles; anything else is the first page.
    if (query["mark"].asString() != "4")
        return payload(catalogue.homePage(host));
    // The page is checked only for mark 4; for the first page any "page" parameter is ignored.
    auto page = pageParameter(query);
    if (!page)
        return badParameter("page");
    return payload(catalogue.articlePage(*page, host));
}

Reply contentHash(TravelCatalogue& catalogue)
{
    // The data payload is an empty dictionary; the hash goes at the top level of the envelope
    // through `extra`, beside "data".
    Reply reply = payload(Value::Dictionary{});
    reply.extra["hash"] = catalogue.contentHash();
    return reply;
}

Reply checkOnline(TravelCatalogue& catalogue)
{
    // is_online is always 1; the top-level "version" record appears only while a version offer is
    // set.
    Reply reply = payload(Value::dictionary({{"is_online", 1}}));
    if (auto offer = catalogue.versionOffer())
        reply.extra["version"] = TravelCatalogue::versionRecord(*offer);
    return reply;
}

Reply search(TravelCatalogue& catalogue, const Value& query, const std::string& host)
{
    // The page is checked before the other parameters, so a bad page is reported even when
    // depart_city is bad too.
    TravelCatalogue::ProductQuery search;
    auto page = pageParameter(query);
    if (!page)
        return badParameter("page");
    search.page = *page;
    // dest_id and mark pass through as text; an empty text means "any" to the catalogue.
    search.destId = query["dest_id"].asString();
    search.mark = query["mark"].asString();
    const std::string& city = query["depart_city"].asString();
    // An empty depart_city leaves departCity at 0 ("any"); a non-numeric one such as "bj" is a bad
    // parameter.
    if (!city.empty()) {
        auto cityId = parseInteger(city);
        if (!cityId)
            return badParameter("depart_city");
        search.departCity = *cityId;
    }

    Reply reply = payload(catalogue.searchProducts(search, host));
    // "size" is the page size, not the number of matches: a last page of 3 products still says 10.
    reply.extra["size"] = TravelCatalogue::productPageSize;
    return reply;
}

} // namespace

TravelService::TravelService(AppApiServer& server)
    : state_(std::make_shared<State>())
{
    // Each handler consults the failure table on every request, so failPath and restorePath take
    // effect at once without registering anything again; server.host() is also read per request,
    // so addresses follow the host that asks.
    auto route = [&server, state = state_](const std::string& path, auto answer) {
        server.handle(path, [&server, state, path, answer](const Value& query) {
            if (auto failure = state->failureFor(path))
                return *failure;
            return answer(state->catalogue, query, server.host());
        });
    };
    route(homePagePath, [](TravelCatalogue& catalogue, const Value& query, const std::string& host) {
        return homePage(catalogue, query, host);
    });
    route(contentHashPath, [](TravelCatalogue& catalogue, const Value&, const std::string&) {
        return contentHash(catalogue);
    });
    route(checkOnlinePath, [](TravelCatalogue& catalogue, const Value&, const std::string&) {
        return checkOnline(catalogue);
    });
    route(conditionsPath, [](TravelCatalogue& catalogue, const Value&, const std::string& host) {
        return payload(catalogue.conditions(host));
    });
    route(searchPath, [](TravelCatalogue& catalogue, const Value& query, const std::string& host) {
        return search(catalogue, query, host);
    });
    // Pages offer a share thumbnail of their kind: products the large photo, articles the small card.
    server.serveEverythingUnder(SharePictures::largePath, "image/jpeg", SharePictures::large());
    server.serveEverythingUnder(SharePictures::smallPath, "image/jpeg", SharePictures::small());
    // Page handlers do not go through `route`, so failPath does not reach the web pages, only the
    // API paths.
    server.fillPage(productPagePath, [&server, state = state_](const Value& query) {
        return withSharePicture(state->catalogue.product(query["id"].asString(), server.host()), server.host(),
                                SharePictures::largePath);
    });
    server.fillPage(articlePagePath, [&server, state = state_](const Value& query) {
        return withSharePicture(state->catalogue.article(query["id"].asString(), server.host()), server.host(),
                                SharePictures::smallPath);
    });
    // The login page's first showing: no mobile, no message and a nil user, so every record field
    // is an empty text.
    server.fillPage(loginPagePath, [](const Value&) { return loginPage("", "", Value()); });
    server.takeForm(loginPagePath, [](const Value&, const Value& form) { return answerLogIn(form); });
    // A known ticket chooses the traveller's own centre; no ticket or an unknown one keeps the
    // guest's page.
    server.choosePage(userCentrePagePath, [](const Value& query) {
        return mobileOfTicket(query["app_ticket"].asString()).empty() ? userCentrePagePath : travellerCentrePagePath;
    });
    server.fillPage(travellerCentrePagePath, [](const Value& query) {
        std::string mobile = mobileOfTicket(query["app_ticket"].asString());
        // A nil fill for an unknown ticket is what makes the traveller's centre answer 404.
        return mobile.empty() ? Value() : Value::dictionary({{"mobile", mobile}});
    });
}

TravelCatalogue& TravelService::catalogue()
{
    return state_->catalogue;
}

TravelService::ProductLookup TravelService::productLookup() const
{
    // The empty host gives product addresses without a host; the lambda holds the State, so the
    // lookup keeps the catalogue alive after TravelService is gone.
    return [state = state_](const std::string& id) { return state->catalogue.product(id, ""); };
}

// Builds the error reply before taking the lock; data stays as a default Reply has it, which the
// header describes as null.
void TravelService::failPath(const std::string& path, const std::string& desc, int code)
{
    Reply reply;
    reply.code = code;
    reply.desc = desc;
    std::lock_guard lock(state_->mutex);
    state_->failures[path] = reply;
}

void TravelService::restorePath(const std::string& path)
{
    // Erasing a path that was never failed does nothing.
    std::lock_guard lock(state_->mutex);
    state_->failures.erase(path);
}
