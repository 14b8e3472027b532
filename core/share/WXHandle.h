#pragma once

// The app's road to WeChat: link and text shares with a small thumbnail, the login request, and the
// pay request of a page's payment. Each operation checks that WeChat is installed where the user
// must be told otherwise (an alert), builds the request and hands it to WeChatClient.
//
// A link share downloads its thumbnail picture while the caller waits, as the share sheet expects
// (it stays up until the request is sent); the wait has a bound (thumbnailTimeout, 5 seconds) so a
// host that never answers costs the share its thumbnail, not the app its life. The picture is then
// shrunk to WeChat's 25600-byte thumbnail limit where the steps of checkThumbImageSize allow it.
//
// Class operations only; main thread.

#include "platform/foundation/Value.h"
#include "platform/ui/Bitmap.h"

#include <cstdint>
#include <string>

class UIViewController;

class WXHandle {
public:
    // WeChat's limit for a thumbnail's bytes.
    static constexpr size_t thumbLimit = 25600;

    // Sharing
    // A link with title, description and the thumbnail at `imageUrl` (none when it is empty,
    // unreachable or not a picture), to a chat (scene 0) or the timeline (1). False, after telling
    // the user, when WeChat is not installed; else WeChat's answer.
    static bool sendLinkURLTitle(const std::string& url, const std::string& title, const std::string& description,
                                 const std::string& imageUrl, int32_t scene);
    // The same with a thumbnail picture the caller has (and the same alert without WeChat); the tag
    // name is not used.
    static bool sendLinkURLTagName(const std::string& url, const std::string& tagName, const std::string& title,
                                   const std::string& description, const Bitmap& thumbImage, int32_t scene);
    // Plain text, handed over without an installation check.
    static bool sendText(const std::string& text, int32_t scene);
    // A login request with the app's WeChat identifier, answered through SharelinkManager.
    static bool sendAuthRequestScope(const std::string& scope, const std::string& state,
                                     UIViewController* viewController);

    // Thumbnails
    // Picture bytes brought under thumbLimit: bytes within it stay as they are; else the picture's
    // JPEG at quality 0.5, then squeezed to 400, 250, 150 and 100 points square (each step only while
    // still too large and the picture is larger than its side), returned even when still too large.
    // Bytes that are not a picture come back empty.
    static Data checkThumbImageSize(const Data& imageData);
    // `image` redrawn at width x height; a height of 0 keeps the aspect ratio.
    static Bitmap compressImage(const Bitmap& image, int width, int height);

    // Payment
    // A pay request of the service's prepared payment; tells the user when WeChat is not installed.
    static void payWithPartnerId(const std::string& partnerId, const std::string& prepayId,
                                 const std::string& package, const std::string& nonceStr, uint32_t timeStamp,
                                 const std::string& sign);
    // Remembers `oid` as the last payment's order and tells the service; a failed request posts
    // "WxPayFailureNotification".
    static void callWxPayByOid(const std::string& oid);
    // The order-id request of both wallets: `oid` stored as "lastPayOid", then {"oid"} sent signed;
    // a failure posts `failureNotification` with {"msg": "网络连接失败,请稍后再试"}. The service names
    // no address for it, so it goes to none and fails; the answer is not read.
    static void sendOrderRequest(const std::string& oid, const std::string& failureNotification);

    // The download's bound; tests shorten it.
    static double thumbnailTimeout();
    static void setThumbnailTimeout(double seconds);

    WXHandle() = delete;
};
