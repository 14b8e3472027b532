#pragma once

// The booking conditions, from "/api/product/get_conditions.json": four lists taken from the reply's
// "data" as delivered (a missing key, or one that is not a list, gives an empty list):
//   dests   every destination; kept, read by no screen
//   cities  departure cities: {"name": text, "id": number or numeric text}
//   marks   product type marks: texts
//   areas   {"name": text, "dests": [{"name", "img", "id"}]}
//
// getConds reports on the default centre:
//   "getProductCondsCb"         object: the model (Notification::objectValue), the lists filled
//   "getProductCondsFailureCb"  object: a text for the user (Notification::objectValue):
//                               "获取目的地列表出现错误了\n" and the reply's description when the reply
//                               reports an error, "获取目的地列表出现错误了~" when no reply came
// Neither carries a user info.
//
// Lives in a shared_ptr; the request keeps it alive until its reply is handled. Main thread only.

#include "core/base/AppBaseModel.h"

class BookModel : public AppBaseModel {
public:
    static constexpr const char* conditionsPath = "/api/product/get_conditions.json";
    static constexpr const char* successNotification = "getProductCondsCb";
    static constexpr const char* failureNotification = "getProductCondsFailureCb";

    BookModel() = default;  // four empty lists

    void getConds();

    const Value& dests() const { return dests_; }
    void setDests(Value value) { dests_ = std::move(value); }
    const Value& cities() const { return cities_; }
    void setCities(Value value) { cities_ = std::move(value); }
    const Value& marks() const { return marks_; }
    void setMarks(Value value) { marks_ = std::move(value); }
    const Value& areas() const { return areas_; }
    void setAreas(Value value) { areas_ = std::move(value); }

private:
    void conditionsLoaded(const Value& reply);

    Value dests_ = Value::Array{};
    Value cities_ = Value::Array{};
    Value marks_ = Value::Array{};
    Value areas_ = Value::Array{};
};
