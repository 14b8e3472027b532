#pragma once

// The section index of a sorted list in the platform's language, as a phone's contact list shows it:
// for Chinese, the letters A to Z by pinyin, then "#" for everything else (digits, symbols, emoji,
// scripts the language does not index). Built on ICU's alphabetic index.
//
// Made for the platform's locale at the time of use (Clock::locale()). ICU fills the index lazily on
// first lookup, so an instance is used on one thread (the main thread).

#include <unicode/uversion.h>

#include <memory>
#include <string>
#include <vector>

U_NAMESPACE_BEGIN
class AlphabeticIndex;
U_NAMESPACE_END

class UILocalizedIndexedCollation {
public:
    static std::shared_ptr<UILocalizedIndexedCollation> currentCollation();
    explicit UILocalizedIndexedCollation(const std::string& localeIdentifier);
    ~UILocalizedIndexedCollation();
    UILocalizedIndexedCollation(const UILocalizedIndexedCollation&) = delete;
    UILocalizedIndexedCollation& operator=(const UILocalizedIndexedCollation&) = delete;

    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    // The section of a UTF-8 text; the last ("#") section for text the language does not index,
    // including empty or broken text.
    long sectionForString(const std::string& text) const;

private:
    // Lookups fill ICU's buckets lazily; the titles are fixed at creation.
    mutable std::unique_ptr<icu::AlphabeticIndex> index_;
    // Section per ICU bucket; ICU's overflow and underflow buckets all fold into "#".
    std::vector<long> sectionOfBucket_;
    std::vector<std::string> sectionTitles_;
};
