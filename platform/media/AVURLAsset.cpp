/*
 * Probes the movie file only on the first ask, and caches the answer even when the probe fails.
 */
#include "platform/media/AVURLAsset.h"

const std::optional<MovieInfo>& AVURLAsset::info() const
{
    if (!probed_) {
        info_ = MovieFile::probe(path_);
        probed_ = true;
    }
    return info_;
}
