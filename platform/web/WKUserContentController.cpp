/*
 * Keeps the name-to-handler table: handlerNames feeds the script that builds a page's message
 * handlers, and handlerForName is asked again for each message as it is delivered.
 */
#include "platform/web/WKUserContentController.h"

bool WKUserContentController::addScriptMessageHandler(std::shared_ptr<WKScriptMessageHandler> handler,
                                                      const std::string& name)
{
    // A null handler or an empty name is refused with false.
    if (!handler || name.empty())
        return false;
    // emplace leaves an existing entry untouched, so .second is false for a name already taken.
    return handlers_.emplace(name, std::move(handler)).second;
}

void WKUserContentController::removeScriptMessageHandlerForName(const std::string& name)
{
    handlers_.erase(name);
}

std::shared_ptr<WKScriptMessageHandler> WKUserContentController::handlerForName(const std::string& name) const
{
    auto found = handlers_.find(name);
    return found == handlers_.end() ? nullptr : found->second;
}

std::vector<std::string> WKUserContentController::handlerNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : handlers_)
        names.push_back(entry.first);
    return names;
}
