// The app's newer web view has no "cvapi" object: its pages post each call as a message to the
// handler "cvapi". The same nine calls are made here to post them, so that pages need not care.
(function () {
    var handlers = window.webkit && window.webkit.messageHandlers;
    if (window.cvapi || !handlers || !handlers.cvapi)
        return;
    var cvapi = {};
    ["setTopbarTitle", "setBackCurrentTargetMsg", "shareFriendTitleDescriptionUrlImageCopylink",
     "shareUrlTitleDescImage", "setUserInfo", "logout", "payType", "setNavRightContentActionTypeActionContent",
     "setPageType"].forEach(function (name) {
        cvapi[name] = function () {
            handlers.cvapi.postMessage({ "function": name, "params": Array.prototype.slice.call(arguments) });
        };
    });
    window.cvapi = cvapi;
})();

// The older web view puts "cvapi" into a page once the page has loaded; until then calls must wait.
// Outside the app (a desktop browser) it never comes, and the page gives up after a few seconds.
function whenCvapi(action) {
    var tries = 0;
    (function attempt() {
        if (window.cvapi) {
            action(window.cvapi);
            return;
        }
        if (++tries < 250)
            setTimeout(attempt, 20);
    })();
}

// The service's own address for a page of this site ("/Order/index" -> "http://host/Order/index").
function siteUrl(path) {
    return location.origin + path;
}
