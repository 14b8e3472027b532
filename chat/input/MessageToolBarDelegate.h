#pragma once

// What the chat's input bar (MessageToolBar) tells its owner, the chat screen. Only the height change
// is required; the other callbacks do nothing unless overridden. Called on the main thread.

#include <string>

class PlaceholderTextView;
class UIView;

class MessageToolBarDelegate {
public:
    virtual ~MessageToolBarDelegate() = default;

    // The bar's height after every change: a bottom area opened or closed, the text input grown or shrunk.
    virtual void didChangeFrameToHeight(double toHeight) = 0;
    // The record/keyboard toggle was tapped; true when it switched to recording.
    virtual void didStyleChangeToRecord(bool changedToRecord) { (void)changedToRecord; }
    virtual void inputTextViewDidBeginEditing(PlaceholderTextView* inputTextView) { (void)inputTextView; }
    // Asked before editing begins, before the bar deselects its buttons.
    virtual void inputTextViewWillBeginEditing(PlaceholderTextView* inputTextView) { (void)inputTextView; }
    // The Send key, or the emoji panel's send key with a text: the whole text as typed.
    virtual void didSendText(const std::string& text) { (void)text; }
    virtual void didSendFace(const std::string& faceLocalPath) { (void)faceLocalPath; }

    // The hold-to-talk road; the bar builds no button that leads here.
    virtual void didStartRecordingVoiceAction(UIView* recordView) { (void)recordView; }
    virtual void didCancelRecordingVoiceAction(UIView* recordView) { (void)recordView; }
    virtual void didFinishRecoingVoiceAction(UIView* recordView) { (void)recordView; }
    virtual void didDragOutsideAction(UIView* recordView) { (void)recordView; }
    virtual void didDragInsideAction(UIView* recordView) { (void)recordView; }
};
