// The app puts "cvapi" into a page once the page has loaded; until then calls must wait. Outside the
// app (a desktop browser) it never comes, and the page gives up after a few seconds.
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
