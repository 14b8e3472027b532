#pragma once

// What the service's web pages may ask of the app: the nine operations of the global script object
// "cvapi". A page calls them under their script names (setTopbarTitle, setBackCurrentTargetMsg,
// shareFriendTitleDescriptionUrlImageCopylink, shareUrlTitleDescImage, setUserInfo, logout, payType,
// setNavRightContentActionTypeActionContent, setPageType); scriptObject() makes the object a page
// context is given.
//
// Thread: every operation is called on the thread that runs the page's script, never the main
// thread. Each implementation says which part of its work it moves to the main queue.
//
// The page's values are converted to the declared types before the call: an argument that is
// missing, null or undefined is the empty text (or 0 for the rule type); a number, boolean, array or
// object passed for a text is its script text ("5", "true", "[object Object]"); a text passed for
// the rule type is read as a script number ("2" is 2, "abc" is 0); a script object arrives as a
// dictionary. Nothing is returned to the page.

#include "platform/foundation/Value.h"
#include "platform/web/ScriptContext.h"

#include <cstdint>
#include <memory>
#include <string>

class CorvelJsProtocol {
public:
    virtual ~CorvelJsProtocol() = default;

    virtual void setTopbarTitle(const std::string& title) = 0;
    virtual void setBack(int64_t type, const std::string& currentUrl, const std::string& targetUrl,
                         const std::string& alertMsg) = 0;
    virtual void shareFriendTitle(const std::string& title, const std::string& description, const std::string& url,
                                  const std::string& image, const std::string& copylink) = 0;
    virtual void share(const std::string& navTitle, const std::string& url, const std::string& title,
                       const std::string& desc, const std::string& image) = 0;
    virtual void setUserInfo(const Value& user) = 0;
    virtual void logout() = 0;
    virtual void pay(const Value& payInfo, const std::string& type) = 0;
    virtual void setNavRight(const std::string& show, const std::string& content, const std::string& actionType,
                             const std::string& actionContent) = 0;
    virtual void setPageType(const std::string& type) = 0;

    // The "cvapi" object for one page, calling `target`. It holds the target weakly: once the
    // target is gone, calls do nothing. During a call the target is kept alive, and the reference
    // is let go on the main thread, so the target is never destroyed on the script thread.
    static ScriptObject scriptObject(std::weak_ptr<CorvelJsProtocol> target);

    // The conversions above, for one argument of a call (`index` counts from 0).
    static std::string textArgument(const std::vector<Value>& arguments, size_t index);
    static int64_t integerArgument(const std::vector<Value>& arguments, size_t index);
};
