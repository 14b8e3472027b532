/*
 * Hands out page screens through one maker that can be swapped at run time. When the maker is
 * empty, a placeholder screen keeps the URL instead.
 */
#include "app/PageOpener.h"

#include "app/PlaceholderPageViewController.h"

namespace {

// The maker is a function-local static, so it exists on first use, whichever screen asks first.
PageOpener::Maker& installedMaker()
{
    static PageOpener::Maker maker;
    return maker;
}

} // namespace

std::shared_ptr<UIViewController> PageOpener::pageScreenForUrl(const std::string& pageUrl)
{
    // An empty std::function tests false, which is why setMaker with an empty maker brings the
    // placeholder back.
    if (installedMaker())
        return installedMaker()(pageUrl);
    return std::make_shared<PlaceholderPageViewController>(pageUrl);
}

void PageOpener::setMaker(Maker maker)
{
    installedMaker() = std::move(maker);
}
