#pragma once

// The script message handlers of the web views made with one configuration: each registered name
// appears to their pages as window.webkit.messageHandlers.<name>, whose postMessage(body) reaches the
// handler on the main thread. The controller holds its handlers strongly until they are removed.
// A page sees the names registered when it was loaded; a message is delivered only if its name is
// registered when it arrives.
//
// Main thread only; shared by the configuration and the web views made with it.

#include <map>
#include <memory>
#include <string>
#include <vector>

class WKScriptMessage;
class WKUserContentController;

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void userContentControllerDidReceiveScriptMessage(WKUserContentController* controller,
                                                              const WKScriptMessage& message) = 0;
};

class WKUserContentController {
public:
    WKUserContentController() = default;
    WKUserContentController(const WKUserContentController&) = delete;
    WKUserContentController& operator=(const WKUserContentController&) = delete;

    // Registers `handler` under `name`, replacing nothing: a name already taken keeps its handler
    // (WebKit refuses it too) and false is returned.
    bool addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);

    std::shared_ptr<WKScriptMessageHandler> handlerForName(const std::string& name) const;
    std::vector<std::string> handlerNames() const;

private:
    std::map<std::string, std::shared_ptr<WKScriptMessageHandler>> handlers_;
};
