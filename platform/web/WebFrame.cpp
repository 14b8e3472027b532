/*
 * Drives a web view's page loads on the main thread and hands each committed page to a script
 * thread. A navigation is queued onto the main queue and begun once the client allows it. It is
 * then either committed from given HTML or fetched hop by hop through HttpClient, with each
 * redirect asked about again. Commit replaces the page, records history and fetches linked scripts
 * before posting them to the ScriptThread. Each load has an increasing id in load_, and every
 * asynchronous step checks isCurrent with its id, so a later load, stopLoading or failure leaves
 * older callbacks with nothing to do.
 */
#include "platform/web/WebFrame.h"
#include "platform/foundation/AsciiText.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"
#include "platform/web/ScriptRuntime.h"
#include "platform/web/ScriptThread.h"
#include "platform/web/WebErrorCodes.h"
#include "platform/web/WebPage.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>

namespace {

// Builds the NSError a client receives: the text goes under NSLocalizedDescription in its
// dictionary.
NSError webError(const char* domain, long code, const std::string& text)
{
    return NSError{domain, code, Value::dictionary({{"NSLocalizedDescription", Value(text)}})};
}

NSError frameLoadInterrupted()
{
    return webError(WebKitErrorDomain, WebKitErrorFrameLoadInterruptedByPolicyChange, "Frame load interrupted");
}
// Redirect hops allowed per load; the 21st fails with NSURLErrorHTTPTooManyRedirects.
const int kMaximumRedirects = 20;
// Console and alert notes that may be on the main queue at once; beyond it, new notes are dropped,
// not queued.
const int kMaximumPendingNotes = 64;

// The navigation a page's script asked for last, until the main thread takes it.
struct LatestNavigation {
    std::mutex mutex;
    // The page id and navigation of the latest request; while set, a task that will take it is
    // already posted.
    std::optional<std::pair<uint64_t, ScriptNavigation>> pending;
};
// Applies to the page fetch and to each linked script fetch.
const double kLoadTimeoutSeconds = 60;

// Names compare without regard to ASCII case, so "location" matches "Location"; the first match
// wins, and an absent header gives an empty string.
std::string headerValue(const std::vector<std::pair<std::string, std::string>>& headers, const std::string& name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringAsciiCase(key, name))
            return value;
    }
    return {};
}

bool isRedirect(long status)
{
    // Only these statuses are followed; any other 3xx is committed as a page.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Whether the address is a URL of a scheme other than http and https (file:, ftp:, an app's own
// scheme). A web view never reads those; a browser drops navigations to them without a word.
bool isOtherScheme(const std::string& address)
{
    // An address that does not parse is not counted here, so it goes on to fetch and fails there
    // as a bad URL.
    std::optional<Url> url = Url::parse(address);
    return url && url->scheme() != "http" && url->scheme() != "https";
}

}  // namespace

std::shared_ptr<WebFrame> WebFrame::create()
{
    std::shared_ptr<WebFrame> frame(new WebFrame());
    frame->startThread();
    return frame;
}

// The runtime's reports are handed to the main queue; they reach the frame only while it lives.
void WebFrame::startThread()
{
    std::weak_ptr<WebFrame> weak = weak_from_this();
    // The lambda builds the runtime for the thread with its host callbacks; asksPerson is the
    // shared flag, so the script thread reads setAsksPersonForDialogs without touching the frame.
    thread_ = std::make_shared<ScriptThread>([weak, asksPerson = asksPerson_](ScriptThread& thread) {
        ScriptRuntime::Host host;
        // As in a browser, a navigation asked for replaces one asked for before it that has not
        // begun yet: a script that navigates in a loop leaves one task on the main queue, not one per
        // request.
        auto latest = std::make_shared<LatestNavigation>();
        host.navigate = [weak, latest](uint64_t page, ScriptNavigation navigation) {
            {
                std::lock_guard lock(latest->mutex);
                // If a request was already pending, its task is on the main queue and replacing
                // pending is enough. Example: a script asks for A, then B, before the main thread
                // runs: one task is posted and it begins B.
                bool posted = latest->pending.has_value();
                latest->pending = std::make_pair(page, std::move(navigation));
                if (posted)
                    return;
            }
            MainQueue::post([weak, latest] {
                std::optional<std::pair<uint64_t, ScriptNavigation>> next;
                {
                    std::lock_guard lock(latest->mutex);
                    // Taking and clearing the value under the lock lets the next request post a
                    // fresh task.
                    next = std::exchange(latest->pending, std::nullopt);
                }
                auto frame = weak.lock();
                if (frame && next)
                    frame->scriptNavigation(next->first, next->second);
            });
        };
        host.scriptsFinished = [weak](uint64_t page) {
            MainQueue::post([weak, page] {
                if (auto frame = weak.lock())
                    frame->scriptsFinished(page);
            });
        };
        // A page that writes in a loop must not grow the main queue: past a bound of notes on their
        // way, further ones are dropped.
        auto pending = std::make_shared<std::atomic<int>>(0);
        auto note = [weak, pending](bool alert, std::string text) {
            // fetch_add returns the count before this note: with 64 already in flight, the 65th is
            // dropped and the count restored.
            if (pending->fetch_add(1) >= kMaximumPendingNotes) {
                pending->fetch_sub(1);
                return;
            }
            MainQueue::post([weak, pending, alert, text = std::move(text)] {
                // Decremented even when the frame is gone, so the bound counts only notes still
                // queued.
                pending->fetch_sub(1);
                if (auto frame = weak.lock())
                    frame->keepNote(alert ? frame->alerts_ : frame->console_, text);
            });
        };
        host.message = [note](uint64_t, std::string kind, std::string text) { note(false, kind + ": " + text); };
        host.dialog = [weak, asksPerson, note, &thread](uint64_t page, std::string kind, std::string text) {
            // With no person to ask, the text is only kept as an alert and the dialog answers
            // true, so confirm() returns true at once.
            if (!asksPerson->load()) {
                note(true, text);
                return true;
            }
            // Blocks the script thread until the reply is called; the main thread gets the
            // question as a posted task and hands the reply to the client.
            std::optional<bool> answer = thread.waitForAnswer(page, [&](ScriptThread::Answer reply) {
                MainQueue::post([weak, page, kind, text, reply] {
                    if (auto frame = weak.lock())
                        frame->scriptDialog(page, kind, text, reply);
                });
            });
            // An empty answer from the wait counts as false.
            return answer.value_or(false);
        };
        return std::make_unique<ScriptRuntime>(thread, std::move(host));
    });
}

WebFrame::~WebFrame()
{
    // Cancels the transfer directly rather than through cancelLoad, so no failure is reported to
    // the client during destruction.
    if (load_ && load_->http)
        load_->http->cancel();
    thread_->stop();
}

// Loading

void WebFrame::loadRequest(const URLRequest& request)
{
    // Goes through queue, so the client is asked on a later turn and isLoading is already true on
    // return.
    queue(Navigation{request, UIWebViewNavigationType::Other, HistoryMove::Push, -1, std::nullopt});
}

void WebFrame::loadHTMLString(const std::string& html, const std::string& baseURL)
{
    // An empty base gives about:blank; the HTML travels in the navigation and is kept in the
    // history item, so back and reload show the text again without fetching.
    URLRequest request(baseURL.empty() ? "about:blank" : baseURL);
    queue(Navigation{request, UIWebViewNavigationType::Other, HistoryMove::Push, -1, html});
}

void WebFrame::reload()
{
    // With no history yet (index_ -1) there is nothing to reload; the Reload move overwrites the
    // current entry instead of pushing.
    if (index_ >= 0)
        goToHistory(index_, UIWebViewNavigationType::Reload, HistoryMove::Reload);
}

void WebFrame::stopLoading()
{
    // Interrupting first ends a running script even when no load is going; bumping the epoch makes
    // queued navigations return unbegun, and queued_ is reset because those tasks will not
    // decrement it.
    thread_->interrupt();
    ++queueEpoch_;
    queued_ = 0;
    cancelLoad();
}

URLRequest WebFrame::request() const
{
    // Before the first commit page_ is null, so the pending load's request is given; once a page
    // is shown, its committed request is given even while a newer load runs.
    if (!page_ && load_)
        return load_->navigation.request;
    return pageRequest_;
}

void WebFrame::goBack()
{
    if (canGoBack())
        goToHistory(index_ - 1, UIWebViewNavigationType::BackForward, HistoryMove::GoTo);
}

void WebFrame::goForward()
{
    if (canGoForward())
        goToHistory(index_ + 1, UIWebViewNavigationType::BackForward, HistoryMove::GoTo);
}

void WebFrame::goToHistory(int index, UIWebViewNavigationType type, HistoryMove move)
{
    // Callers check the index range first; the stored html, if any, is reused so a text page is
    // not fetched.
    const HistoryItem& item = history_[size_t(index)];
    queue(Navigation{item.request, type, move, index, item.html});
}

void WebFrame::queue(Navigation navigation)
{
    ++queued_;
    std::weak_ptr<WebFrame> weak = weak_from_this();
    // The epoch is copied when posting; a stopLoading in between changes queueEpoch_ and this task
    // does nothing.
    MainQueue::post([weak, epoch = queueEpoch_, navigation = std::move(navigation)]() mutable {
        auto frame = weak.lock();
        if (!frame || epoch != frame->queueEpoch_)
            return;
        --frame->queued_;
        frame->begin(std::move(navigation));
    });
}

bool WebFrame::ask(const URLRequest& request, UIWebViewNavigationType type)
{
    return !client_ || client_->shouldStartLoad(request, type);
}

// The client may stop this load, start another or drop its web view from inside any callback: every
// step after a callback checks that its load is still the current one.
void WebFrame::begin(Navigation navigation)
{
    // Keeps the frame alive through client callbacks, which may drop the client's last reference
    // to it.
    auto self = shared_from_this();
    // A refused navigation reports 102 without touching load_, so a load already running carries
    // on.
    if (!ask(navigation.request, navigation.type)) {
        reportFailure(frameLoadInterrupted(), false);
        return;
    }
    if (!navigation.html && isOtherScheme(navigation.request.url))
        return;  // the page stays as it is
    // The page is being left: a script of it that is still running must not hold up the next.
    thread_->interrupt();
    // The load being replaced reports -999 before the new one's didStartLoad.
    cancelLoad();
    // Ids only grow, so an id held by a callback never matches a later load.
    uint64_t id = ++nextLoadId_;
    std::optional<std::string> html = navigation.html;
    load_ = Load{id, std::move(navigation), nullptr, 0};
    if (client_)
        client_->didStartLoad();
    // didStartLoad may have begun or stopped another load; this one then goes no further.
    if (!isCurrent(id))
        return;
    if (html)
        commit(id, *html);
    else
        fetch(id);
}

void WebFrame::fetch(uint64_t load)
{
    const URLRequest& request = load_->navigation.request;
    // A URL that does not parse fails as -1000 with no transfer.
    if (!Url::parse(request.url)) {
        failLoad(webError(NSURLErrorDomain, NSURLErrorBadURL, "bad URL"));
        return;
    }
    HttpClient::Request http;
    http.method = request.method;
    http.url = request.url;
    http.body = request.body;
    http.headers = request.headers;
    http.followRedirects = false;  // each hop is the client's to allow

    // A fresh client per hop; assigning it drops the previous hop's client.
    load_->http = HttpClient::create();
    load_->http->setTimeout(kLoadTimeoutSeconds);
    std::weak_ptr<WebFrame> weak = weak_from_this();
    load_->http->send(http, [weak, load](const HttpClient::Response* response, const HttpError* error) {
        auto frame = weak.lock();
        // A callback for a cancelled or replaced load is ignored, as is one arriving after the
        // frame is gone.
        if (!frame || !frame->isCurrent(load))
            return;
        if (error) {
            // The transport error's own code is passed on under NSURLErrorDomain.
            frame->failLoad(webError(NSURLErrorDomain, error->code, error->text));
            return;
        }
        frame->received(load, response->status, headerValue(response->headers, "Location"), response->body);
    });
}

// An HTTP error status is still a page to show, as in a browser.
void WebFrame::received(uint64_t load, long status, const std::string& location, const std::string& body)
{
    // A redirect status without a Location header is committed as a page with its body.
    if (isRedirect(status) && !location.empty())
        redirect(load, status, location);
    else
        commit(load, body);
}

void WebFrame::redirect(uint64_t load, long status, const std::string& location)
{
    auto self = shared_from_this();
    // Works on a copy, so the load's request changes only once the client allows the hop.
    URLRequest next = load_->navigation.request;
    std::optional<Url> base = Url::parse(next.url);
    std::optional<Url> target = base ? base->resolve(location) : std::nullopt;
    if (!target) {
        failLoad(webError(NSURLErrorDomain, NSURLErrorBadURL, "bad redirect address"));
        return;
    }
    // The count is raised before the check, so hops 1 to 20 are followed and the 21st fails.
    if (++load_->redirects > kMaximumRedirects) {
        failLoad(webError(NSURLErrorDomain, NSURLErrorHTTPTooManyRedirects, "too many HTTP redirects"));
        return;
    }
    next.url = target->absoluteString();
    if (isOtherScheme(next.url)) {
        failLoad(frameLoadInterrupted());  // as a refused navigation: the page that was shown stays
        return;
    }
    // 303 always becomes a GET without body; 301 and 302 turn only a POST into GET; 307 and 308
    // resend method and body unchanged.
    if (status == 303 || ((status == 301 || status == 302) && next.method == "POST")) {
        next.method = "GET";
        next.body.clear();
    }
    bool allowed = ask(next, UIWebViewNavigationType::Other);
    // The client may have started or stopped a load while being asked.
    if (!isCurrent(load))
        return;
    if (!allowed) {
        failLoad(frameLoadInterrupted());
        return;
    }
    // Storing the hop's request means history, request() and the committed page carry the final
    // URL.
    load_->navigation.request = next;
    fetch(load);
}

void WebFrame::commit(uint64_t load, const std::string& html)
{
    const Navigation& navigation = load_->navigation;
    // Script work of earlier pages is dropped before the new page becomes the one script tasks
    // address.
    thread_->abandonPagesBefore(load);
    page_ = std::make_shared<WebPage>(navigation.request.url, WebDocument::parse(html));
    // pageId_ equal to load_->id marks the load as committed; failLoad and tap rely on this.
    pageId_ = load;
    // Taps held for the previous page's scripts are not carried over.
    heldTaps_.clear();
    pageRequest_ = navigation.request;
    recordHistory(navigation);
    auto self = shared_from_this();
    if (client_)
        client_->didCommitLoad();
    if (isCurrent(load))
        fetchScripts(load, page_);
}

void WebFrame::recordHistory(const Navigation& navigation)
{
    HistoryItem item{navigation.request, navigation.html};
    bool hasCurrent = index_ >= 0;
    switch (navigation.move) {
    case HistoryMove::GoTo:
        // A GoTo with a stale index falls through to a push.
        if (navigation.historyIndex >= 0 && navigation.historyIndex < int(history_.size())) {
            index_ = navigation.historyIndex;
            history_[size_t(index_)] = std::move(item);
            return;
        }
        break;
    case HistoryMove::Replace:
    case HistoryMove::Reload:
        // Replace and Reload with no current entry push too.
        if (hasCurrent) {
            history_[size_t(index_)] = std::move(item);
            return;
        }
        break;
    case HistoryMove::Push:
        break;
    }
    // Pushing drops every forward entry. Example: history [A, B, C] at index 0, pushing D gives
    // [A, D] at index 1.
    history_.resize(size_t(index_ + 1));
    history_.push_back(std::move(item));
    index_ = int(history_.size()) - 1;
}

// Linked scripts are fetched together; the page's scripts then run in document order. A linked
// script that cannot be fetched is skipped, as browsers do, and noted on the console.
void WebFrame::fetchScripts(uint64_t load, const std::shared_ptr<WebPage>& page)
{
    // One slot per script in document order; a slot never filled is dropped in runScripts.
    std::vector<WebScript> sources = page->read([](const WebDocument& d) { return d.scripts(); });
    auto scripts = std::make_shared<std::vector<PageScript>>(sources.size());
    // Linked fetches still outstanding, shared by every callback.
    auto remaining = std::make_shared<size_t>(0);
    std::optional<Url> base = Url::parse(page->url());
    std::vector<std::pair<size_t, std::string>> linked;
    for (size_t i = 0; i < sources.size(); ++i) {
        // Inline scripts take the page's URL as theirs.
        if (sources[i].src.empty()) {
            (*scripts)[i] = {sources[i].source, page->url()};
            continue;
        }
        // src is resolved against the page URL; if that does not parse, src must stand alone as an
        // absolute address.
        std::optional<Url> address = base ? base->resolve(sources[i].src) : Url::parse(sources[i].src);
        if (!address) {
            keepNote(console_, "error: bad script address " + sources[i].src);
            continue;
        }
        linked.emplace_back(i, address->absoluteString());
    }
    // With nothing to fetch, the scripts run within this call.
    if (linked.empty()) {
        runScripts(load, std::move(*scripts));
        return;
    }
    *remaining = linked.size();
    std::weak_ptr<WebFrame> weak = weak_from_this();
    for (const auto& entry : linked) {
        size_t slot = entry.first;
        std::string address = entry.second;
        HttpClient::Request request;
        request.url = address;
        auto http = HttpClient::create();
        http->setTimeout(kLoadTimeoutSeconds);
        // The client keeps itself alive for the transfer; the callback finds the frame only if the
        // load is still current.
        http->send(request, [weak, load, slot, address, scripts, remaining](const HttpClient::Response* response,
                                                                            const HttpError* error) {
            auto frame = weak.lock();
            if (!frame || !frame->isCurrent(load))
                return;
            // A failed or 400+ fetch leaves its slot empty but still counts toward remaining, so
            // one failure does not stall the page.
            if (error || !response || response->status >= 400)
                frame->keepNote(frame->console_, "error: failed to load script " + address);
            else
                (*scripts)[slot] = {response->body, address};
            // The last callback to arrive runs the scripts; callbacks for a stale load return
            // earlier, so its scripts never run.
            if (--*remaining == 0)
                frame->runScripts(load, std::move(*scripts));
        });
    }
}

void WebFrame::runScripts(uint64_t load, std::vector<PageScript> scripts)
{
    // Slots never filled have an empty url and are removed here.
    std::erase_if(scripts, [](const PageScript& script) { return script.url.empty(); });
    // The setup is taken from the client on the main thread and travels with the task.
    PageScriptSetup setup = client_ ? client_->pageScriptSetup() : PageScriptSetup();
    // The task captures page_ as it is now, so a later commit does not change which page it loads.
    thread_->post([load, page = page_, scripts = std::move(scripts), setup = std::move(setup)](ScriptRuntime& runtime) {
        runtime.loadPage(load, page, scripts, setup);
    });
    // From here taps go straight to the script thread; held taps are posted after the loadPage
    // task.
    scriptsPage_ = load;
    for (int element : std::exchange(heldTaps_, {}))
        postClick(element);
}

void WebFrame::scriptsFinished(uint64_t page)
{
    // Only the current load finishes; reports for earlier pages are ignored.
    if (!isCurrent(page))
        return;
    auto self = shared_from_this();
    // Cleared before didFinishLoad, so isLoading reads false inside it.
    load_.reset();
    if (client_)
        client_->didFinishLoad();
}

// A script's navigation has already come through the main queue, so it begins at once: one asked for
// while its page is still loading cancels that load, as in a browser.
void WebFrame::scriptNavigation(uint64_t page, const ScriptNavigation& navigation)
{
    if (page != pageId_)
        return;  // a page that has since been left asks for nothing
    using Kind = ScriptNavigation::Kind;
    switch (navigation.kind) {
    case Kind::History: {
        // historyDelta is relative: at index 2, -1 goes to entry 1; a target out of range does
        // nothing.
        int target = index_ + navigation.historyDelta;
        if (target >= 0 && target < int(history_.size()))
            goToHistory(target, UIWebViewNavigationType::BackForward, HistoryMove::GoTo);
        return;
    }
    case Kind::Reload:
        reload();
        return;
    case Kind::Form: {
        URLRequest request(navigation.url);
        request.method = navigation.method;
        request.body = navigation.body;
        // A GET form sends no Content-Type header.
        if (request.method == "POST")
            request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        // begin is called directly, not queue, since the request has already come through the main
        // queue.
        begin(Navigation{request, UIWebViewNavigationType::FormSubmitted, HistoryMove::Push, -1, std::nullopt});
        return;
    }
    case Kind::Link:
        begin(Navigation{URLRequest(navigation.url), UIWebViewNavigationType::LinkClicked, HistoryMove::Push, -1,
                         std::nullopt});
        return;
    case Kind::Replace:
        begin(Navigation{URLRequest(navigation.url), UIWebViewNavigationType::Other, HistoryMove::Replace, -1,
                         std::nullopt});
        return;
    case Kind::Assign:
        begin(Navigation{URLRequest(navigation.url), UIWebViewNavigationType::Other, HistoryMove::Push, -1,
                         std::nullopt});
        return;
    }
}

void WebFrame::cancelLoad()
{
    if (!load_)
        return;
    failLoad(webError(NSURLErrorDomain, NSURLErrorCancelled, "cancelled"));
}

void WebFrame::failLoad(NSError error)
{
    // True when this load already committed its page, e.g. stopLoading while that page's scripts
    // are still being fetched.
    bool afterCommit = load_ && pageId_ == load_->id;
    if (load_ && load_->http)
        load_->http->cancel();
    // Cleared before the client hears, so isLoading is false inside didFailLoad.
    load_.reset();
    reportFailure(error, afterCommit);
}

void WebFrame::reportFailure(const NSError& error, bool afterCommit)
{
    auto self = shared_from_this();
    if (client_)
        client_->didFailLoad(error, afterCommit);
}

// A page that has since been left asks nothing: its script has been ended already.
void WebFrame::scriptDialog(uint64_t page, const std::string& kind, const std::string& text,
                            std::function<void(bool)> answer)
{
    // With no client the question is dropped too; the answer function is then destroyed uncalled.
    if (page != pageId_ || !client_)
        return;
    // The text is kept among the alerts even when the person is asked.
    keepNote(alerts_, text);
    client_->runScriptDialog(kind, text, std::move(answer));
}

// The page shown

std::string WebFrame::title() const
{
    return page_ ? page_->read([](const WebDocument& d) { return d.title(); }) : std::string();
}

std::vector<WebVisibleItem> WebFrame::visibleItems() const
{
    return page_ ? page_->read([](const WebDocument& d) { return d.visibleItems(); }) : std::vector<WebVisibleItem>();
}

std::shared_ptr<ScriptContext> WebFrame::scriptContext() const
{
    if (!page_)
        return nullptr;
    // The context is bound to the thread and to the id of the page shown now.
    return std::make_shared<ScriptContext>(thread_, pageId_, page_->url());
}

std::string WebFrame::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    std::shared_ptr<ScriptContext> context = scriptContext();
    return context ? context->evaluateScriptToText(script) : std::string();
}

void WebFrame::keepNote(std::vector<std::string>& notes, std::string text)
{
    notes.push_back(std::move(text));
    // Trims from the front, keeping the newest kKeptNotes: at 501 notes the oldest one goes.
    if (notes.size() > kKeptNotes)
        notes.erase(notes.begin(), notes.begin() + std::ptrdiff_t(notes.size() - kKeptNotes));
}

void WebFrame::waitForPostedScripts()
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    // post returns false when the thread takes no more work; there is then nothing to wait for.
    if (!thread_->post([done](ScriptRuntime&) { done->set_value(); }))
        return;
    // Only the task now holds the promise.
    done.reset();  // a task dropped by a stopping thread breaks the promise, which ends the wait
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        // Polls every 10 ms, so a script waiting on a dialog, whose answer needs this thread, ends
        // the wait at once instead of after 3 seconds.
        if (ran.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready || thread_->isWaitingForAnswer())
            return;
    }
}

bool WebFrame::isWaitingForPerson() const
{
    return thread_->isWaitingForAnswer();
}

// What a person does

bool WebFrame::tap(const std::string& idOrLabel)
{
    std::vector<WebVisibleItem> items = visibleItems();
    auto tappable = [](const WebVisibleItem& item) {
        return item.kind == WebVisibleItem::Kind::Link || item.kind == WebVisibleItem::Kind::Button;
    };
    // An id match anywhere wins over a label match earlier in the list.
    auto found = std::find_if(items.begin(), items.end(),
                              [&](const WebVisibleItem& item) { return tappable(item) && item.id == idOrLabel; });
    if (found == items.end()) {
        found = std::find_if(items.begin(), items.end(),
                             [&](const WebVisibleItem& item) { return tappable(item) && item.text == idOrLabel; });
    }
    // An empty argument never taps, even if an item has an empty id or label.
    if (found == items.end() || idOrLabel.empty())
        return false;
    // A tap on a page whose scripts are still being fetched waits for them, so that its handlers
    // are there when it lands.
    if (scriptsPage_ != pageId_)
        heldTaps_.push_back(found->element);
    else
        postClick(found->element);
    return true;
}

void WebFrame::postClick(int element)
{
    // Carries the value of pageId_ at posting time along with the element index.
    thread_->post([page = pageId_, element](ScriptRuntime& runtime) { runtime.click(page, element); });
}

bool WebFrame::typeText(const std::string& id, const std::string& text)
{
    if (!page_)
        return false;
    // Elements are indexes into elements(); elementById gives a negative one when no element has
    // the id.
    return page_->write([&](WebDocument& d) {
        int element = d.elementById(id);
        if (element < 0)
            return false;
        // Only input and textarea take typed text; other tags return false and keep their value.
        const std::string& tag = d.elements()[size_t(element)].tag;
        if (tag != "input" && tag != "textarea")
            return false;
        d.setValue(element, text);
        return true;
    });
}
