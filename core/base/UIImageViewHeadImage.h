#pragma once

// The avatar of a user in chat lists. Avatars by user name are not served yet, so the image view
// keeps what it shows; the result is the image an avatar would fall back to: the placeholder when
// given, else the bundle's generic head "chatListCellHead". Main thread only.

#include <memory>
#include <string>

class UIImage;
class UIImageView;

std::shared_ptr<UIImage> imageWithUsername(UIImageView& imageView, const std::string& username,
                                           std::shared_ptr<UIImage> placeholder);
