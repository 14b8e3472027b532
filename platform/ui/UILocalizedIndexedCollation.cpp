/*
 * Divides strings into alphabetic sections for a locale using ICU's AlphabeticIndex. Each normal
 * bucket becomes a titled section in bucket order. Every other bucket, and any string that cannot
 * be placed, goes to a final "#" section. If the index cannot be built, "#" is the only section.
 */
#include "platform/ui/UILocalizedIndexedCollation.h"

#include "platform/foundation/Clock.h"

#include <unicode/alphaindex.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

std::shared_ptr<UILocalizedIndexedCollation> UILocalizedIndexedCollation::currentCollation()
{
    return std::make_shared<UILocalizedIndexedCollation>(Clock::locale());
}

UILocalizedIndexedCollation::UILocalizedIndexedCollation(const std::string& localeIdentifier)
{
    UErrorCode status = U_ZERO_ERROR;
    auto index = std::make_unique<icu::AlphabeticIndex>(icu::Locale(localeIdentifier.c_str()), status);
    int32_t buckets = U_SUCCESS(status) ? index->getBucketCount(status) : 0;
    if (U_SUCCESS(status) && buckets > 0) {
        index->resetBucketIterator(status);
        while (U_SUCCESS(status) && index->nextBucket(status)) {
            if (index->getBucketLabelType() != U_ALPHAINDEX_NORMAL) {
                // Non-letter buckets are marked -1 and later pointed at "#": buckets underflow, A,
                // B, overflow map to sections 2, 0, 1, 2.
                sectionOfBucket_.push_back(-1);
                continue;
            }
            std::string title;
            index->getBucketLabel().toUTF8String(title);
            sectionOfBucket_.push_back(long(sectionTitles_.size()));
            sectionTitles_.push_back(title);
        }
        // index_ is kept only when the index reported buckets, so a null index_ sends every string
        // to "#".
        index_ = std::move(index);
    }
    const long other = long(sectionTitles_.size());
    sectionTitles_.push_back("#");
    for (long& section : sectionOfBucket_)
        if (section < 0)
            section = other;
}

UILocalizedIndexedCollation::~UILocalizedIndexedCollation() = default;

long UILocalizedIndexedCollation::sectionForString(const std::string& text) const
{
    // The "#" section is always the last one.
    const long other = long(sectionTitles_.size()) - 1;
    if (!index_ || text.empty())
        return other;
    UErrorCode status = U_ZERO_ERROR;
    int32_t bucket = index_->getBucketIndex(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status) || bucket < 0 || size_t(bucket) >= sectionOfBucket_.size())
        return other;
    return sectionOfBucket_[size_t(bucket)];
}
