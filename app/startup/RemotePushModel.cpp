/*
 * Builds a push record from a payload. The alert text comes from the nested "aps" dictionary and
 * every other field from the top level. A key that is missing keeps the field's default.
 */
#include "app/startup/RemotePushModel.h"

std::shared_ptr<RemotePushModel> RemotePushModel::initWithDictionary(const Value& payload)
{
    auto model = std::make_shared<RemotePushModel>();
    // The typed getters already read a non-dictionary as having no entries.
    Value aps = model->getDictionaryForKey("aps", payload);
    model->title_ = model->getValueForKey("title", payload, model->title_);
    model->content_ = model->getValueForKey("alert", aps, model->content_);
    // Only the text "4" gives articleType; any other type, or none at all, gives otherType.
    model->type_ = model->getValueForKey("type", payload, "") == "4" ? articleType : otherType;
    model->url_ = model->getValueForKey("url", payload, "");
    model->articleId_ = model->getValueForKey("aid", payload, "");
    model->articleTitle_ = model->getValueForKey("atitle", payload, "");
    model->articleTag_ = model->getValueForKey("atag", payload, "");
    return model;
}
