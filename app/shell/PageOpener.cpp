/*
 * Makes page screens for URLs: a maker installed through setMaker takes over, otherwise a
 * WebViewController set to the URL is made.
 */
#include "app/shell/PageOpener.h"

#include "web/WebViewController.h"

namespace {

PageOpener::Maker& installedMaker()
{
    static PageOpener::Maker maker;
    return maker;
}

} // namespace

std::shared_ptr<UIViewController> PageOpener::pageScreenForUrl(const std::string& pageUrl)
{
    // An empty std::function tests false, so installing an empty maker brings the web page screen
    // back.
    if (installedMaker())
        return installedMaker()(pageUrl);
    auto page = std::make_shared<WebViewController>();
    page->setPageUrl(pageUrl);
    return page;
}

void PageOpener::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}
