/*
 * Holds a coordinate and an address, set once at construction and only read afterwards.
 */
#pragma once

#include "platform/im/ImMessageContent.h"

#include <string>

// A place to send: its coordinate in degrees and its address text.
class ImLocationContent : public ImMessageContent {
public:
    ImLocationContent(double latitude, double longitude, std::string address)
        : latitude_(latitude), longitude_(longitude), address_(std::move(address))
    {
    }
    // A location content always maps to the Location body type.
    ImMessageBodyType bodyType() const override { return ImMessageBodyType::Location; }

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    const std::string& address() const { return address_; }

private:
    double latitude_ = 0;
    double longitude_ = 0;
    std::string address_;
};
