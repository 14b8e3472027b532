#pragma once

// The alert in which a page's alert() or confirm() asks the person, for both web views: no title,
// the page's text, and "确定" (alert) or "取消" and "确定" (confirm). Choosing an action answers the
// page, true for "确定"; an alert let go unanswered (one that could not be presented, or whose page
// has gone) drops the answer, which the waiting page takes as false. How long the page may wait is
// the script thread's to bound: the page left, an interruption or the view going ends the wait.
//
// Main thread.

#include "platform/ui/UIAlertController.h"

#include <functional>
#include <memory>
#include <string>

class ScriptDialogAlert {
public:
    // `kind` is "alert" or "confirm", as the frame asks.
    static std::shared_ptr<UIAlertController> make(const std::string& kind, const std::string& message,
                                                   std::function<void(bool)> answer);

    ScriptDialogAlert() = delete;
};
