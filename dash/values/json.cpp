/*
 * Builds, searches and extends JSON values. An object is a vector of members kept sorted by key:
 * object() settles the order once, and find() and operator[] then rely on it for binary search.
 * Members out of order would make lookups miss keys that are there.
 */
#include "json.h"

#include <algorithm>

namespace epd_dash {

namespace {

bool key_less(const std::pair<std::string, Json> &a, const std::pair<std::string, Json> &b)
{
    return a.first < b.first;
}

// Sorted by key, of a key given twice the last kept.
void settle(Json::Members &members)
{
    // Stable, so that equal keys stay in the order given and the last of a run is the latest.
    std::stable_sort(members.begin(), members.end(), key_less);
    size_t kept = 0;
    for (size_t i = 0; i < members.size(); i++) {
        // Given a:1, b:2, a:3 the sort yields a:1, a:3, b:2; a:1 is skipped, the other two move to
        // the front and the size becomes 2.
        if (i + 1 < members.size() && members[i + 1].first == members[i].first) continue;
        if (kept != i) members[kept] = std::move(members[i]);
        kept++;
    }
    members.resize(kept);
}

}  // namespace

Json::Json(const Json &other) = default;
Json::Json(Json &&other) noexcept = default;
Json &Json::operator=(const Json &other) = default;
Json &Json::operator=(Json &&other) noexcept = default;
Json::~Json() = default;

Json::Json(const std::vector<std::string> &texts) : value_(Items(texts.begin(), texts.end())) {}

Json Json::array(Items items)
{
    Json j;
    j.value_ = std::move(items);
    return j;
}

Json Json::object(Members members)
{
    settle(members);
    Json j;
    j.value_ = std::move(members);
    return j;
}

double Json::number() const
{
    // A value that is no number ends in std::get<double>, which throws std::bad_variant_access.
    // Integers beyond 2^53 may be rounded.
    switch (value_.index()) {
    case kInteger: return double(std::get<int64_t>(value_));
    case kUnsigned: return double(std::get<uint64_t>(value_));
    default: return std::get<double>(value_);
    }
}

const Json *Json::find(const std::string &key) const
{
    if (!is_object()) return nullptr;
    const Members &m = members();
    // key_less compares whole pairs, so the key is wrapped in one with a null value.
    const auto it = std::lower_bound(m.begin(), m.end(), std::pair<std::string, Json>(key, Json()), key_less);
    return it != m.end() && it->first == key ? &it->second : nullptr;
}

// An insertion may move the other members, so references got earlier from this object must not be
// used after it. A value that is neither null nor an object throws.
Json &Json::operator[](const std::string &key)
{
    if (is_null()) value_ = Members();
    Members &m = std::get<Members>(value_);
    auto it = std::lower_bound(m.begin(), m.end(), std::pair<std::string, Json>(key, Json()), key_less);
    // lower_bound has found the place where the key belongs, so inserting there keeps the order.
    if (it == m.end() || it->first != key) it = m.emplace(it, key, Json());
    return it->second;
}

void Json::push_back(Json item)
{
    if (is_null()) value_ = Items();
    std::get<Items>(value_).push_back(std::move(item));
}
}  // namespace epd_dash
