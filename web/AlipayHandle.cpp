/*
 * Turns the wallet client's result into an order number and a success notification. callAliPay
 * hands checkCallback to the client as its callback. checkCallback takes the order from the
 * result's out_trade_no through getOidFromOutTradeNo, or else from the stored "lastPayOid".
 * callAliPayByOid passes the order to WXHandle together with the Alipay failure notification's
 * name.
 */
#include "web/AlipayHandle.h"

#include "core/base/AppConfig.h"
#include "core/base/CommonFunction.h"
#include "core/share/WXHandle.h"
#include "core/store/StorageCenter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/AlipayClient.h"

namespace {

bool isPaid(const Value& result)
{
    // A status that is not a string, such as the number 9000, counts as unpaid.
    return result["resultStatus"].isString() && result["resultStatus"].asString() == "9000";
}

} // namespace

void AlipayHandle::checkCallback(const Value& result)
{
    std::string oid;
    if (isPaid(result)) {
        Value items = CommonFunction::analyzeUrlString(result["result"].asString());
        oid = getOidFromOutTradeNo(items["out_trade_no"].asString());
        // An out_trade_no without leading digits falls back to the order kept under "lastPayOid".
        if (oid.empty())
            oid = StorageCenter::sharedInstance().getObjectForKey("lastPayOid").asString();
    }
    if (!oid.empty())
        NotificationCenter::defaultCenter().post("AlipayPaySuccessNotification", nullptr, Value::Dictionary{});
}

std::string AlipayHandle::getOidFromOutTradeNo(const std::string& outTradeNo)
{
    size_t digits = 0;
    while (digits < outTradeNo.size() && outTradeNo[digits] >= '0' && outTradeNo[digits] <= '9')
        ++digits;
    return outTradeNo.substr(0, digits);
}

void AlipayHandle::callAliPay(const std::string& orderString)
{
    AlipayClient::shared().startPayment(orderString, std::string(AppConfig::paymentUrlScheme),
                                        [](const Value& result) { checkCallback(result); });
}

void AlipayHandle::callAliPayByOid(const std::string& oid)
{
    WXHandle::sendOrderRequest(oid, "ALipayPayFaulureNotification");
}
