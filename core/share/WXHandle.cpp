/*
 * Builds WeChat share, login and pay requests and sends them through the shared WeChatClient,
 * checking first that WeChat is installed wherever the code needs it. A link share carries a
 * thumbnail only when the picture decodes. A downloaded picture first passes checkThumbImageSize,
 * which re-encodes it and shrinks it in steps while it exceeds thumbLimit. Payment results come
 * back through SharelinkManager, not through these calls.
 */
#include "core/share/WXHandle.h"

#include "core/base/AppConfig.h"
#include "core/net/HttpRequest.h"
#include "core/share/SharelinkManager.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/DataDownload.h"
#include "platform/sdk/WeChatClient.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/UIAlertView.h"

#include <cmath>

namespace {

// A thumbnail picture is downloaded whole; a larger body is no thumbnail.
constexpr size_t kMaxThumbnailDownload = 16u << 20;
// Shared by every link share with a downloaded thumbnail; setThumbnailTimeout changes it.
double thumbnailTimeoutSeconds = 5.0;

void showAlert(const std::string& message)
{
    auto alert = std::make_shared<UIAlertView>("", message, std::weak_ptr<UIAlertViewDelegate>(), "确定");
    alert->show();
}

struct ShrinkStep {
    int side;
    double quality;
};
// Tried in order after a first JPEG at quality 0.5: a side of 400, then 250, 150 and 100, each
// step used only while the JPEG is still too large.
constexpr ShrinkStep kShrinkSteps[] = {{400, 0.5}, {250, 0.75}, {150, 0.75}, {100, 0.75}};

// The thumbnail of a message: the bytes when they are a whole picture.
void setThumbnail(WeChatMediaMessage& message, Data bytes)
{
    // Decoding here only checks the bytes and supplies the width and height; the bytes kept are
    // the ones given, not a re-encoding.
    std::optional<Bitmap> picture = ImageCodec::decode(bytes);
    if (!picture)
        return;
    message.thumbWidth = picture->width;
    message.thumbHeight = picture->height;
    message.thumbData = std::move(bytes);
}

// Without WeChat the user is told, and nothing is shared.
bool installedForSharing()
{
    if (WeChatClient::shared().isInstalled())
        return true;
    showAlert("您还没有安装微信，请先安装微信后再分享");
    return false;
}

bool sendLink(const std::string& url, const std::string& title, const std::string& description,
              WeChatMediaMessage message, int32_t scene)
{
    message.title = title;
    message.description = description;
    message.mediaObject.webpageUrl = url;
    WeChatShareRequest request;
    request.textOnly = false;
    request.message = std::move(message);
    request.scene = scene;
    return WeChatClient::shared().sendRequest(request);
}

} // namespace

bool WXHandle::sendLinkURLTitle(const std::string& url, const std::string& title, const std::string& description,
                                const std::string& imageUrl, int32_t scene)
{
    if (!installedForSharing())
        return false;
    WeChatMediaMessage message;
    // Waits here for the download, bounded by thumbnailTimeoutSeconds and kMaxThumbnailDownload;
    // if it fails, the link goes without a thumbnail.
    std::optional<Data> picture = DataDownload::contentsOfUrl(imageUrl, thumbnailTimeoutSeconds, kMaxThumbnailDownload);
    if (picture)
        setThumbnail(message, checkThumbImageSize(*picture));
    return sendLink(url, title, description, std::move(message), scene);
}

bool WXHandle::sendLinkURLTagName(const std::string& url, const std::string&, const std::string& title,
                                  const std::string& description, const Bitmap& thumbImage, int32_t scene)
{
    if (!installedForSharing())
        return false;
    WeChatMediaMessage message;
    // This form encodes the given bitmap at quality 0.75 and does not pass it through
    // checkThumbImageSize.
    if (std::optional<Data> jpeg = ImageCodec::encodeJpeg(thumbImage, 0.75))
        setThumbnail(message, std::move(*jpeg));
    return sendLink(url, title, description, std::move(message), scene);
}

bool WXHandle::sendText(const std::string& text, int32_t scene)
{
    // Unlike the link forms, this one makes no installed check and shows no alert.
    WeChatShareRequest request;
    request.text = text;
    request.textOnly = true;
    request.scene = scene;
    return WeChatClient::shared().sendRequest(request);
}

bool WXHandle::sendAuthRequestScope(const std::string& scope, const std::string& state,
                                    UIViewController* viewController)
{
    if (!WeChatClient::shared().isInstalled()) {
        showAlert("您还没有安装微信，请先安装微信");
        return false;
    }
    WeChatLoginRequest request;
    request.scope = scope;
    request.state = state;
    request.appId = std::string(AppConfig::weChatAppId);
    // The shared manager is passed as the handler, so the login answer reaches its delegate.
    return WeChatClient::shared().sendLoginRequest(request, viewController, &SharelinkManager::sharedManager());
}

Data WXHandle::checkThumbImageSize(const Data& imageData)
{
    // Data within thumbLimit is returned as it is, without being decoded.
    if (imageData.bytes.size() <= thumbLimit)
        return imageData;
    std::optional<Bitmap> image = ImageCodec::decode(imageData);
    if (!image)
        return {};
    std::optional<Data> out = ImageCodec::encodeJpeg(*image, 0.5);
    if (!out)
        return {};
    for (const ShrinkStep& step : kShrinkSteps) {
        // A step is skipped when the JPEG already fits or both sides are already within the step's
        // side. A 300x200 picture skips the 400 step, but may then be scaled to side 250.
        if (out->bytes.size() <= thumbLimit || (image->width <= step.side && image->height <= step.side))
            continue;
        *image = compressImage(*image, step.side, step.side);
        std::optional<Data> smaller = ImageCodec::encodeJpeg(*image, step.quality);
        // An encoding failure at any point yields empty Data rather than a partly shrunk picture.
        if (!smaller)
            return {};
        out = std::move(smaller);
    }
    return *out;
}

Bitmap WXHandle::compressImage(const Bitmap& image, int width, int height)
{
    // A height of 0 keeps the aspect ratio: 800x600 at width 400 gives lround(600 * 400 / 800) =
    // 300. A zero-width image leaves the height at 0.
    if (height == 0 && image.width > 0)
        height = int(std::lround(double(image.height) * width / image.width));
    return ImageCodec::scale(image, width, height);
}

void WXHandle::payWithPartnerId(const std::string& partnerId, const std::string& prepayId,
                                const std::string& package, const std::string& nonceStr, uint32_t timeStamp,
                                const std::string& sign)
{
    if (!WeChatClient::shared().isInstalled()) {
        showAlert("您还没有安装微信，请先安装微信后再选择微信支付");
        return;
    }
    WeChatPayRequest request;
    request.partner = partnerId;
    request.prepay = prepayId;
    request.packageValue = package;
    request.nonce = nonceStr;
    request.timestamp = timeStamp;
    request.signature = sign;
    // The send result is not returned; the outcome arrives later as SharelinkManager's pay
    // notifications.
    WeChatClient::shared().sendRequest(request);
}

void WXHandle::callWxPayByOid(const std::string& oid)
{
    sendOrderRequest(oid, "WxPayFailureNotification");
}

void WXHandle::sendOrderRequest(const std::string& oid, const std::string& failureNotification)
{
    // The order id is stored under lastPayOid before the request goes out.
    StorageCenter::sharedInstance().setUserObject(oid, "lastPayOid");
    // Only a network failure is reported, as the given notification with a msg entry.
    HttpRequest::postWithUrl("", Value::dictionary({{"oid", oid}}), nullptr, [failureNotification](const HttpError&) {
        NotificationCenter::defaultCenter().post(failureNotification, nullptr,
                                                 Value::dictionary({{"msg", "网络连接失败,请稍后再试"}}));
    });
}

double WXHandle::thumbnailTimeout()
{
    return thumbnailTimeoutSeconds;
}

void WXHandle::setThumbnailTimeout(double seconds)
{
    thumbnailTimeoutSeconds = seconds;
}
