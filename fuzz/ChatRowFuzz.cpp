// The bodies of a chat message come as JSON from any account on the messaging server. Whatever they
// claim (sizes, places, lengths, kinds), the row that shows them must have a finite, non-negative
// height and a bubble of finite, non-negative size on either side of the chat: one row that cannot
// be measured blanks the whole list.

#include "chat/base/MessageModelManager.h"
#include "chat/cells/ChatViewCell.h"
#include "platform/im/ImBodyCodec.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool finiteNonNegative(double value)
{
    return std::isfinite(value) && value >= 0;
}

void requireShownSoundly(const std::shared_ptr<MessageModel>& model)
{
    double height = ChatViewCell::tableView(nullptr, {0, 0}, model);
    require(finiteNonNegative(height));
    auto cell = ChatViewCell::create(model, ChatViewCell::cellIdentifierForMessageModel(model));
    cell->setFrame(CGRectMake(0, 0, 375, height));
    cell->contentView()->setFrame(cell->bounds());
    cell->setMessageModel(model);
    cell->layoutIfNeeded();
    if (const auto& bubble = cell->bubbleView()) {
        CGRect frame = bubble->frame();
        require(finiteNonNegative(frame.width()) && finiteNonNegative(frame.height()));
        require(std::isfinite(frame.minX()) && std::isfinite(frame.minY()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view json(reinterpret_cast<const char*>(data), size);
    auto bodies = ImBodyCodec::fromWireJson(json);
    if (bodies.empty())
        return 0;
    auto message = std::make_shared<ImMessage>("traveller", bodies);
    message->setSender("someone");
    auto model = MessageModelManager::modelWithMessage(message);
    requireShownSoundly(model);
    // The same message on the user's own side, where the state area stands beside the bubble.
    model->setIsSender(true);
    requireShownSoundly(model);
    return 0;
}
