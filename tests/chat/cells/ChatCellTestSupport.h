#pragma once

// Models for the chat rows' tests: a message model of a kind and side (the other side is the
// concierge), with its platform message in a given delivery state, and the names of the router
// events that reached the screen.

#include "chat/ChatViewTestSupport.h"

#include "chat/base/MessageModel.h"
#include "core/base/AppConfig.h"

#include <memory>
#include <string>
#include <vector>

inline std::shared_ptr<MessageModel> makeModel(ImMessageBodyType type, bool own,
                                               ImDeliveryState delivery = ImDeliveryState::Delivered)
{
    auto model = std::make_shared<MessageModel>();
    model->setType(type);
    model->setIsSender(own);
    auto message = std::make_shared<ImMessage>();
    message->setSender(own ? "traveller" : std::string(AppConfig::conciergeAccount));
    message->setDelivery(delivery);
    model->setMessage(message);
    return model;
}

inline std::shared_ptr<MessageModel> makeTextModel(const std::string& content, bool own)
{
    auto model = makeModel(ImMessageBodyType::Text, own);
    model->setContent(content);
    return model;
}

inline std::vector<std::string> eventNames(const RouterEventScreen& screen)
{
    std::vector<std::string> names;
    for (const auto& event : screen.events)
        names.push_back(event.first);
    return names;
}
