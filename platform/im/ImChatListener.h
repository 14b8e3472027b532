#pragma once

// Hears what the chat service reports. Every callback runs on the main thread. Callbacks that a
// listener does not override do nothing, so a listener implements only what it needs.
//
// The chat service holds its listeners weakly: a destroyed listener is never called, and a listener
// removes itself (ImChatService::removeListener) from its destructor if it goes earlier.
//
// A message the listener is told of is already in the account's history on this device.

#include "platform/im/ImChatroom.h"
#include "platform/im/ImError.h"
#include "platform/im/ImGroup.h"
#include "platform/im/ImMessage.h"
#include "platform/im/ImReceipt.h"

#include <memory>
#include <string>
#include <vector>

class ImChatListener {
public:
    virtual ~ImChatListener() = default;

    // Messages
    // A message from another account arrived while logged in.
    virtual void onMessageReceived(const std::shared_ptr<ImMessage>& message) { (void)message; }
    // Messages that waited on the server while this account was away, oldest first, after a log-in.
    virtual void onOfflineMessages(const std::vector<std::shared_ptr<ImMessage>>& messages) { (void)messages; }
    // A command message (a body of kind Command) arrived; it is not kept in the history.
    virtual void onCommandMessage(const std::shared_ptr<ImMessage>& message) { (void)message; }

    // Own messages. Every send ends in exactly one of these two. onMessageSent carries the message
    // with its new delivery state (Delivered, or Failed with the error); onSendFailure follows a
    // failure too, with the message's id, its peer and the error.
    virtual void onMessageSent(const std::shared_ptr<ImMessage>& message, const ImError* error)
    {
        (void)message, (void)error;
    }
    virtual void onSendFailure(const std::string& messageId, const std::string& peer, const ImError* error)
    {
        (void)messageId, (void)peer, (void)error;
    }
    // The peer read one of our messages (the stored message is already marked readAcknowledged).
    virtual void onReadReceipt(const ImReceipt& receipt) { (void)receipt; }
    // The peer's device got one of our messages (the stored message is marked deliverAcknowledged).
    virtual void onDeliveryReceipt(const ImReceipt& receipt) { (void)receipt; }

    // Attachments: a download (attachment or thumbnail) or an upload ended, or moved on.
    virtual void onAttachmentStatus(const std::shared_ptr<ImMessage>& message, const ImError* error)
    {
        (void)message, (void)error;
    }
    virtual void onAttachmentProgress(const std::shared_ptr<ImMessage>& message, double progress)
    {
        (void)message, (void)progress;
    }

    // Groups
    virtual void onGroupLeft(const ImGroup& group, ImGroupLeaveReason reason, const ImError* error)
    {
        (void)group, (void)reason, (void)error;
    }
    virtual void onGroupUpdated(const ImGroup& group, const ImError* error) { (void)group, (void)error; }

    // Chat rooms
    // `username` entered or left a room this account is in.
    virtual void onChatroomJoin(const ImChatroom& room, const std::string& username) { (void)room, (void)username; }
    virtual void onChatroomLeave(const ImChatroom& room, const std::string& username) { (void)room, (void)username; }
    // The service took this account out of the room (kicked, or the room was destroyed).
    virtual void onKickedFromChatroom(const ImChatroom& room, ImChatroomRemovalReason reason)
    {
        (void)room, (void)reason;
    }

    // After a reconnection the room did not take this account back (it refused, or did not answer
    // in time; a late answer still takes the account back in).
    virtual void onChatroomNotRejoined(const ImChatroom& room) { (void)room; }

    // Account
    // Another device logged in to this account; this one is logged out.
    virtual void onLoggedInElsewhere() {}
    // The server removed this account; this device is logged out.
    virtual void onAccountRemoved() {}
};
