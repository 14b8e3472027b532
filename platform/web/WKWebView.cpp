/*
 * Connects the shared WebFrame engine to the WKWebView delegates and to script message handlers.
 * The frame calls the Client hooks on this view. Navigation hooks become delegate calls.
 * pageScriptSetup gives the page a port whose post runs on the script thread and queues into a
 * shared MessageLine. One main-queue task per batch drains that line through
 * deliverWaitingMessages and deliverMessage. page_, raised on each commit, tags messages so that
 * those of a page since left are dropped.
 */
#include "platform/web/WKWebView.h"

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

// The global through which the page's message handlers post; the setup script takes it away again.
constexpr const char* kMessagePort = "__corvelMessagePort";

// UIWebViewNavigationType::Other, and any value the switch does not name, both become
// WKNavigationType::Other.
WKNavigationType navigationType(UIWebViewNavigationType type)
{
    switch (type) {
    case UIWebViewNavigationType::LinkClicked:
        return WKNavigationType::LinkActivated;
    case UIWebViewNavigationType::FormSubmitted:
        return WKNavigationType::FormSubmitted;
    case UIWebViewNavigationType::BackForward:
        return WKNavigationType::BackForward;
    case UIWebViewNavigationType::Reload:
        return WKNavigationType::Reload;
    case UIWebViewNavigationType::FormResubmitted:
        return WKNavigationType::FormResubmitted;
    case UIWebViewNavigationType::Other:
        break;
    }
    return WKNavigationType::Other;
}

// window.webkit.messageHandlers with one frozen entry per name; names arrive as a JSON array.
std::string messageHandlersScript(const std::vector<std::string>& names)
{
    // Names go through Value::toJson, so each reaches the script as a JSON string literal rather
    // than as raw text.
    Value list = Value::Array{};
    for (const std::string& name : names)
        list.append(Value(name));
    // The port is passed in as an argument before its global is deleted, so afterwards only the
    // postMessage closures hold it; defineProperty without writable leaves webkit unassignable by
    // the page.
    return std::string("(function (port, names) {\n"
                       "    const handlers = {};\n"
                       "    for (const name of names)\n"
                       "        handlers[name] = Object.freeze({ postMessage(body) { port.post(name, body); } });\n"
                       "    Object.defineProperty(globalThis, 'webkit',\n"
                       "        { value: Object.freeze({ messageHandlers: Object.freeze(handlers) }) });\n"
                       "    delete globalThis.") +
           kMessagePort + ";\n})(globalThis." + kMessagePort + ", " + list.toJson() + ");\n";
}

} // namespace

// The messages pages posted, on their way from the script thread to the main thread.
struct WKWebView::MessageLine {
    struct Message {
        uint64_t page;
        std::string name;
        Value body;
    };
    std::mutex mutex;
    std::condition_variable room;
    std::deque<Message> waiting;
    // Set while a drain task sits on the main queue, so a burst of posts schedules one task
    // instead of one each.
    bool takerPosted = false;
    bool closed = false;  // the view is gone: no script waits for room any more
};

// A null configuration is replaced by a new default one, so configuration_ is never null
// afterwards.
WKWebView::WKWebView(CGRect frame, std::shared_ptr<WKWebViewConfiguration> configuration)
    : WebContentView(frame, this),
      configuration_(configuration ? std::move(configuration) : std::make_shared<WKWebViewConfiguration>()),
      messageLine_(std::make_shared<MessageLine>())
{
    this->frame().setAsksPersonForDialogs(true);
}

WKWebView::~WKWebView()
{
    {
        // Closing under the lock and then waking every waiter lets a script thread blocked in post
        // return at once instead of sitting out kLongestMessageWait.
        std::lock_guard lock(messageLine_->mutex);
        messageLine_->closed = true;
    }
    messageLine_->room.notify_all();
    // Clears the client pointer the base constructor installed, as WebContentView requires of its
    // subclasses.
    frame().setClient(nullptr);
}

void WKWebView::evaluateJavaScript(const std::string& script, EvaluationHandler completionHandler)
{
    auto completion = [handler = std::move(completionHandler)](const Value& result) {
        if (handler)
            handler(result);
    };
    if (std::shared_ptr<ScriptContext> context = frame().scriptContext()) {
        context->evaluateScriptLater(script, std::move(completion));
        return;
    }
    // Without a script context the nil result is still posted rather than called directly, so the
    // handler never runs inside evaluateJavaScript itself.
    MainQueue::post([completion] { completion(Value()); });
}

// The delegates may let go of this view from inside any callback; the frame guards itself, and these
// only touch the view before calling out.

bool WKWebView::shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type)
{
    auto delegate = navigationDelegate_.lock();
    if (!delegate)
        return true;
    // Both flags are shared with the handler so that a copy the delegate keeps stays valid; only
    // the first call made before the delegate returns counts.
    auto decision = std::make_shared<std::optional<WKNavigationActionPolicy>>();
    auto deciding = std::make_shared<bool>(true);
    delegate->webViewDecidePolicyForNavigationAction(this, WKNavigationAction{request, navigationType(type)},
                                                     [decision, deciding](WKNavigationActionPolicy policy) {
                                                         if (*deciding && !*decision)
                                                             *decision = policy;
                                                     });
    *deciding = false;
    // A handler never called leaves decision empty, which compares unequal to Allow, so the
    // navigation is cancelled.
    bool allowed = *decision == WKNavigationActionPolicy::Allow;
    // Marks the next failure the frame reports as this refusal; an allowed navigation clears any
    // earlier mark.
    refusedByPolicy_ = !allowed;
    return allowed;
}

void WKWebView::didStartLoad()
{
    if (auto delegate = navigationDelegate_.lock())
        delegate->webViewDidStartProvisionalNavigation(this);
}

void WKWebView::didCommitLoad()
{
    // Raising page_ before the delegate hears of the commit makes every message still queued from
    // the previous page fail the check in deliverMessage.
    ++page_;
    if (auto delegate = navigationDelegate_.lock())
        delegate->webViewDidCommitNavigation(this);
}

void WKWebView::didFinishLoad()
{
    if (auto delegate = navigationDelegate_.lock())
        delegate->webViewDidFinishNavigation(this);
}

void WKWebView::didFailLoad(const NSError& error, bool afterCommit)
{
    // Reads and clears the mark in one step, so one failure is swallowed per refusal.
    if (std::exchange(refusedByPolicy_, false))
        return;
    auto delegate = navigationDelegate_.lock();
    if (!delegate)
        return;
    if (afterCommit)
        delegate->webViewDidFailNavigation(this, error);
    else
        delegate->webViewDidFailProvisionalNavigation(this, error);
}

PageScriptSetup WKWebView::pageScriptSetup()
{
    std::weak_ptr<UIResponder> weak = weak_from_this();
    ScriptObject port;
    // page is copied when the setup is built, and every message carries that value; the shared
    // line keeps the queue alive if the view goes first.
    port["post"] = [weak, page = page_, line = messageLine_](const std::vector<Value>& arguments) -> Value {
        std::string name = arguments.empty() ? std::string() : arguments[0].asString();
        Value body = arguments.size() > 1 ? arguments[1] : Value();
        bool postTaker = false;
        {
            std::unique_lock lock(line->mutex);
            // Once the wait times out the message is queued anyway, so the line can pass
            // kMaximumPendingMessages but nothing is dropped; closed ends the wait at once.
            line->room.wait_for(lock, kLongestMessageWait,
                                [&line] { return line->closed || line->waiting.size() < kMaximumPendingMessages; });
            if (line->closed)
                return {};
            line->waiting.push_back({page, std::move(name), std::move(body)});
            // Only the post that finds takerPosted false schedules a drain: three posts before the
            // main thread runs give one task, which takes all three.
            postTaker = !std::exchange(line->takerPosted, true);
        }
        // Only the weak reference travels; the view is locked on the main thread.
        if (postTaker) {
            MainQueue::post([weak] {
                if (auto self = std::static_pointer_cast<WKWebView>(weak.lock()))
                    self->deliverWaitingMessages();
            });
        }
        return {};
    };
    PageScriptSetup setup;
    setup.objects[kMessagePort] = std::move(port);
    setup.script = messageHandlersScript(configuration_->userContentController()->handlerNames());
    return setup;
}

void WKWebView::deliverWaitingMessages()
{
    std::deque<MessageLine::Message> taken;
    {
        std::lock_guard lock(messageLine_->mutex);
        // Swapping empties the line in one step, and clearing takerPosted under the same lock
        // means any later post schedules a new task.
        taken.swap(messageLine_->waiting);
        messageLine_->takerPosted = false;
    }
    messageLine_->room.notify_all();
    // A handler may let go of this view: hold it until the last message is handed over.
    auto self = std::static_pointer_cast<WKWebView>(shared_from_this());
    for (const MessageLine::Message& message : taken)
        deliverMessage(message.page, message.name, message.body);
}

void WKWebView::deliverMessage(uint64_t page, const std::string& name, const Value& body)
{
    if (page != page_)
        return;  // posted by a page that has since been left
    std::shared_ptr<WKUserContentController> controller = configuration_->userContentController();
    // The handler is looked up at delivery, so a name removed since the message was posted drops
    // it.
    std::shared_ptr<WKScriptMessageHandler> handler = controller->handlerForName(name);
    if (!handler)
        return;
    // Keeps the view alive while the handler runs, because the message hands it a raw pointer to
    // this view.
    auto self = std::static_pointer_cast<WKWebView>(shared_from_this());
    handler->userContentControllerDidReceiveScriptMessage(controller.get(),
                                                          WKScriptMessage(name, body, WKFrameInfo{true, URLRequest(URL())}, this));
}

void WKWebView::runScriptDialog(const std::string& kind, const std::string& text, std::function<void(bool)> answer)
{
    auto delegate = uiDelegate_.lock();
    WKFrameInfo frameInfo{true, URLRequest(URL())};
    // Only "confirm" gets a yes-or-no answer; any other kind is treated as an alert and answered
    // true.
    if (kind == "confirm") {
        if (!delegate || !delegate->webViewRunJavaScriptConfirmPanelWithMessage(this, text, frameInfo, answer))
            answer(false);
        return;
    }
    if (!delegate || !delegate->webViewRunJavaScriptAlertPanelWithMessage(this, text, frameInfo, [answer] { answer(true); }))
        answer(true);
}
