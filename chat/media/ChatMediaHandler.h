#pragma once

// The chat screen's handlers of taps on picture, movie and place rows: a picture opens in the photo
// browser (its file fetched first when needed, its thumbnail fetched when missing), a movie plays in
// the movie player (fetched first when needed), a place opens the map screen. Each viewer keeps the
// list where it was when the screen comes back.
//
// Class operations only; main thread. Downloads hold the screen weakly.

#include "chat/base/MessageModel.h"

#include <memory>
#include <string>

class ChatViewController;

class ChatMediaHandler {
public:
    // Makes these the screen's handlers of media taps, and a ChatPhotoPicker the more panel's delegate.
    static void attach(ChatViewController& screen);

    static void chatImageCellBubblePressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model);
    static void chatVideoCellPressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model);
    // The player names the movie as it was sent (`displayName`), not by the file it was saved to.
    static void playVideoWithVideoPath(ChatViewController& screen, const std::string& path,
                                       const std::string& displayName = {});
    static void chatLocationCellBubblePressed(ChatViewController& screen, const std::shared_ptr<MessageModel>& model);

    ChatMediaHandler() = delete;
};
