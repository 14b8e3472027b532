#pragma once

// WebFrame is the engine of a web view: it loads pages over the HTTP client (which sends and keeps the
// shared cookies), asks its client before every navigation, follows redirects itself so that each hop
// is asked for too, keeps the back/forward history, and hands each committed page to its own script
// thread, where the page's scripts run in order (inline ones and linked ones, fetched first).
//
// Thread: main thread only; everything it reports to its client comes on the main thread. The frame
// owns its ScriptThread; its destructor stops and joins it, after which nothing more is reported.
// A runaway script never holds the main thread: the destructor, stopLoading and every navigation
// that begins end the script running at that moment, and a committed page ends what is left of
// the page before it.
//
// Loading is asynchronous, as in a browser: loadRequest, loadHTMLString, reload and goBack return at
// once (isLoading is already true) and the client is asked on a later turn of the main loop. A load
// that the client allows reports start, then finish once the page's scripts have run, or failure:
// -999 when a newer load or stopLoading cancels it, 102 when the client refuses one of its redirects,
// a transport error otherwise (an HTTP error status is still a page, shown as a browser would). A
// navigation the client refuses reports failure 102 and leaves the page as it was; so does a redirect
// to a scheme other than http and https, and an allowed navigation to such a scheme (file:, an
// app's own scheme) is dropped without a report, as in a browser: nothing is read from a file. Redirect hops are
// asked about as type Other. Navigations that a page's scripts ask for have already come through
// the main queue and begin at once: one asked for while its own page is loading cancels that load.

#include "platform/foundation/NSError.h"
#include "platform/web/ScriptContext.h"
#include "platform/web/URLRequest.h"
#include "platform/web/WebDocument.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class HttpClient;
class ScriptThread;
class WebPage;
struct PageScript;
struct ScriptNavigation;

enum class UIWebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebFrame : public std::enable_shared_from_this<WebFrame> {
public:
    // Receives the frame's questions and reports on the main thread. Not owned.
    class Client {
    public:
        virtual ~Client() = default;
        virtual bool shouldStartLoad(const URLRequest& request, UIWebViewNavigationType type) = 0;
        virtual void didStartLoad() = 0;
        // The load's page has arrived and replaced the page shown; its scripts are still to run.
        virtual void didCommitLoad() {}
        virtual void didFinishLoad() = 0;
        // afterCommit: the load had already replaced the page shown when it failed.
        virtual void didFailLoad(const NSError& error, bool afterCommit) = 0;
        // What the page that has just committed gets before its own scripts run.
        virtual PageScriptSetup pageScriptSetup() { return {}; }
        // A page's alert or confirm, when the frame asks the person (setAsksPersonForDialogs).
        // `answer` may be called later, once; dropping it uncalled answers false.
        virtual void runScriptDialog(const std::string& kind, const std::string& /*text*/, std::function<void(bool)> answer)
        {
            answer(kind == "alert");
        }
    };

    // Creation and lifetime
    static std::shared_ptr<WebFrame> create();
    ~WebFrame();
    WebFrame(const WebFrame&) = delete;
    WebFrame& operator=(const WebFrame&) = delete;
    // The client must outlive the frame or be cleared (nullptr) before it goes.
    void setClient(Client* client) { client_ = client; }
    // Off (the default): the texts of a page's alert() and confirm() are only recorded in alerts(),
    // and confirm() answers true at once. On: both wait on the script thread until the client's runScriptDialog answers.
    void setAsksPersonForDialogs(bool asks) { asksPerson_->store(asks); }

    // Loading
    void loadRequest(const URLRequest& request);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void reload();
    void stopLoading();
    bool isLoading() const { return queued_ > 0 || load_.has_value(); }
    // The request of the page shown; while the first page is still on its way, that page's request.
    URLRequest request() const;

    // History
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < int(history_.size()); }
    void goBack();
    void goForward();

    // The page shown
    std::string title() const;
    std::vector<WebVisibleItem> visibleItems() const;
    // The script context of the page shown (nothing before the first page).
    std::shared_ptr<ScriptContext> scriptContext() const;
    // Runs script text in the page and gives its result as text ("" for undefined, null, failures);
    // waits for the script thread, 3 seconds at the most.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    // Waits until the script work posted so far has run, 3 seconds at the most, and no longer once a
    // script waits for the person to answer a dialog (the answer needs the main thread).
    void waitForPostedScripts();
    // Whether the page's script waits for the person to answer a dialog.
    bool isWaitingForPerson() const;
    // What the page's alert() calls and console said, oldest first, the latest kKeptNotes of each;
    // console lines read "level: text". A page that writes faster than the main thread reads has
    // the notes beyond a bound dropped.
    static constexpr size_t kKeptNotes = 500;
    const std::vector<std::string>& alerts() const { return alerts_; }
    const std::vector<std::string>& consoleMessages() const { return console_; }

    // What a person does
    // Taps the link or button with this id, or else the first with this label; false when none.
    // A link tap is a LinkClicked navigation; a button runs its click handler on the script thread.
    bool tap(const std::string& idOrLabel);
    // Types into the input or text area with this id, replacing its value; false when none.
    bool typeText(const std::string& id, const std::string& text);

private:
    enum class HistoryMove { Push, Replace, Reload, GoTo };
    struct Navigation {
        URLRequest request;
        UIWebViewNavigationType type = UIWebViewNavigationType::Other;
        HistoryMove move = HistoryMove::Push;
        int historyIndex = -1;  // GoTo
        std::optional<std::string> html;  // a page given as text, not fetched
    };
    struct HistoryItem {
        URLRequest request;
        std::optional<std::string> html;
    };
    struct Load {
        uint64_t id;
        Navigation navigation;
        std::shared_ptr<HttpClient> http;
        int redirects = 0;
    };

    WebFrame() = default;
    void startThread();

    void queue(Navigation navigation);
    void begin(Navigation navigation);
    bool ask(const URLRequest& request, UIWebViewNavigationType type);
    bool isCurrent(uint64_t load) const { return load_ && load_->id == load; }
    void fetch(uint64_t load);
    void received(uint64_t load, long status, const std::string& location, const std::string& body);
    void redirect(uint64_t load, long status, const std::string& location);
    void commit(uint64_t load, const std::string& html);
    void recordHistory(const Navigation& navigation);
    void fetchScripts(uint64_t load, const std::shared_ptr<WebPage>& page);
    void runScripts(uint64_t load, std::vector<PageScript> scripts);
    void postClick(int element);
    void scriptsFinished(uint64_t page);
    void scriptNavigation(uint64_t page, const ScriptNavigation& navigation);
    void goToHistory(int index, UIWebViewNavigationType type, HistoryMove move);
    void cancelLoad();
    void failLoad(NSError error);
    void reportFailure(const NSError& error, bool afterCommit);
    static void keepNote(std::vector<std::string>& notes, std::string text);
    void scriptDialog(uint64_t page, const std::string& kind, const std::string& text,
                      std::function<void(bool)> answer);

    Client* client_ = nullptr;
    std::shared_ptr<std::atomic<bool>> asksPerson_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<ScriptThread> thread_;

    int queued_ = 0;  // navigations posted but not yet begun
    uint64_t queueEpoch_ = 0;  // stopLoading drops navigations queued before it
    uint64_t nextLoadId_ = 0;
    std::optional<Load> load_;

    std::shared_ptr<WebPage> page_;
    uint64_t pageId_ = 0;  // the id of the load that committed page_
    URLRequest pageRequest_;
    uint64_t scriptsPage_ = 0;  // the page whose scripts have gone to the script thread
    std::vector<int> heldTaps_;  // taps on page_ made before that

    std::vector<HistoryItem> history_;
    int index_ = -1;

    std::vector<std::string> alerts_;
    std::vector<std::string> console_;
};
