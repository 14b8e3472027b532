/*
 * Probes the file at most once. Success marks it prepared and stores its length; failure marks it
 * failed. Either outcome stops later prepares from probing again.
 */
#include "platform/media/MPMoviePlayerController.h"

#include "platform/media/MovieFile.h"

void MPMoviePlayerController::prepareToPlay()
{
    if (prepared_ || failed_)
        return;
    std::optional<MovieInfo> info = MovieFile::probe(contentURL_);
    if (!info) {
        failed_ = true;
        return;
    }
    duration_ = info->durationSeconds;
    prepared_ = true;
}

void MPMoviePlayerController::play()
{
    prepareToPlay();
    // A file that failed to probe leaves the playback state as it was.
    if (prepared_)
        state_ = MPMoviePlaybackState::Playing;
}

void MPMoviePlayerController::stop()
{
    state_ = MPMoviePlaybackState::Stopped;
}
