/*
 * Converts a movie file into MP4 through libavformat, libavcodec, libswscale and libswresample.
 * writeMp4 hands a temporary path to writeFile. writeFile opens the input and lets planStreams
 * give each input stream a StreamPlan: left out, copied, or recoded through a VideoRecoder or an
 * AudioRecoder. It then writes the header, and writeStreams routes every packet by its stream
 * index, flushes each recoder with a null packet, and the trailer is written. Encoders are opened
 * during planning, before the header, because their parameters fill in the output streams. Each
 * recoder owns its codec contexts and keeps a running pts counter that stamps what it sends to its
 * encoder.
 */
#include "platform/media/MovieTranscoder.h"

#include "platform/media/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Owners of the libraries' objects, so every road out of a function frees them.
struct InputCloser {
    // unique_ptr calls these deleters only for non-null pointers, so each one can assume a live
    // object.
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct OutputCloser {
    // The output's I/O context is still open when an error returns between avio_open and
    // writeFile's own avio_closep, so it is closed here before the context is freed; after a clean
    // finish pb is already null.
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleFree {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FifoFree {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Scale = std::unique_ptr<SwsContext, ScaleFree>;
using Resample = std::unique_ptr<SwrContext, ResampleFree>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFree>;

// The one list that decides copying; planStreams and canCopyToMp4 both ask it, so they always
// agree on which streams need re-encoding.
bool copiesIntoMp4(const AVCodecParameters& codec)
{
    switch (codec.codec_id) {
    case AV_CODEC_ID_H264:
    case AV_CODEC_ID_HEVC:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_AAC:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_ALAC:
        return true;
    default:
        return false;
    }
}

// True only for a real video stream; a cover image marked as attached picture, and every non-video
// stream, give false, and such a stream is never written as video.
bool isPictureStream(const AVStream& stream)
{
    // A cover picture rides in some files as a video stream of one still frame.
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// The buffer starts zeroed and is sized by libavutil's own limit, so the text is always
// terminated.
std::string errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Ownership passes to Input only after a successful open; if reading the stream info fails,
// Input's destructor closes the context on return.
std::optional<Input> openInput(const std::string& path)
{
    MovieFile::quietLibraries();
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return std::nullopt;
    Input input(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return std::nullopt;
    return input;
}

// Re-encodes one video stream: decoder, scaler to the encoder's pixel format, encoder.
struct VideoRecoder {
    // Opened from the input stream's parameters; its width and height are the size the scaler was
    // built for.
    Codec decoder;
    Codec encoder;
    Scale scale;
    // Reused for every decoded frame; decodeFrames unreferences it after each use.
    Frame decoded{av_frame_alloc()};
    // Its buffer is allocated once in openRecoder at the encoder's size and format, then
    // overwritten for every frame.
    Frame converted{av_frame_alloc()};
    // Counts frames handed to the encoder, one tick of the encoder's time base each.
    int64_t nextPts = 0;
};

// Fills `out`'s codec parameters and time base, so it must run before the header is written. The
// steps are decoder, encoder, scaler, then the converted frame's buffer; any failure returns its
// text and leaves the half-built parts to the recoder's owners.
std::optional<std::string> openRecoder(const AVStream& in, AVStream& out, AVFormatContext& output, VideoRecoder& recoder)
{
    const AVCodec* decoder = avcodec_find_decoder(in.codecpar->codec_id);
    if (!decoder)
        return "no decoder for " + std::string(avcodec_get_name(in.codecpar->codec_id));
    recoder.decoder.reset(avcodec_alloc_context3(decoder));
    if (avcodec_parameters_to_context(recoder.decoder.get(), in.codecpar) < 0 ||
        avcodec_open2(recoder.decoder.get(), decoder, nullptr) < 0)
        return std::string("cannot open the video decoder");

    // libx264 is looked up by name because H.264 may have other encoders; without it the built-in
    // MPEG-4 part 2 encoder is used.
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return std::string("no video encoder");
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    recoder.encoder.reset(context);
    // Even sizes: 4:2:0 chroma needs them.
    context->width = in.codecpar->width & ~1;
    // Clearing the low bit rounds down: a 1921×1081 source encodes at 1920×1080, and a 1-pixel
    // side becomes 0 and is refused just below.
    context->height = in.codecpar->height & ~1;
    if (context->width <= 0 || context->height <= 0)
        return std::string("the video has no size");
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    AVRational rate = av_guess_frame_rate(nullptr, const_cast<AVStream*>(&in), nullptr);
    if (rate.num <= 0 || rate.den <= 0)
        rate = {30, 1};
    // The encoder's clock ticks once per frame: a guessed 30000/1001 rate gives a time base of
    // 1001/30000.
    context->time_base = av_inv_q(rate);
    context->framerate = rate;
    context->sample_aspect_ratio = in.codecpar->sample_aspect_ratio;
    // H.264 gets only a speed preset. The other encoder gets width × height × 4 bits per second,
    // for example 1280 × 720 × 4 = 3,686,400.
    if (encoder->id == AV_CODEC_ID_H264)
        av_opt_set(context->priv_data, "preset", "veryfast", 0);
    else
        context->bit_rate = int64_t(context->width) * context->height * 4;
    // MP4 asks for global headers, so the codec's setup goes into the stream parameters instead of
    // into each keyframe.
    if (output.oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, encoder, nullptr) < 0 || avcodec_parameters_from_context(out.codecpar, context) < 0)
        return std::string("cannot open the video encoder");
    // The muxer may change this when the header is written, which is why drainEncoder rescales
    // into out.time_base at each write instead of assuming the encoder's clock.
    out.time_base = context->time_base;

    // Converts the decoder's size and pixel format to the encoder's even size in YUV420P, scaling
    // rather than cropping when the size was rounded down.
    recoder.scale.reset(sws_getContext(recoder.decoder->width, recoder.decoder->height, recoder.decoder->pix_fmt,
                                       context->width, context->height, context->pix_fmt, SWS_BILINEAR, nullptr,
                                       nullptr, nullptr));
    if (!recoder.scale)
        return std::string("cannot convert the video's pixels");
    AVFrame& frame = *recoder.converted;
    frame.format = context->pix_fmt;
    frame.width = context->width;
    frame.height = context->height;
    if (av_frame_get_buffer(&frame, 0) < 0)
        return std::string("out of memory");
    return std::nullopt;
}

// Writes every packet the encoder has ready.
std::optional<std::string> drainEncoder(AVCodecContext& encoder, AVFormatContext& output, AVStream& out)
{
    // One packet is reused for the whole loop; writing it leaves it empty for the next receive.
    Packet packet(av_packet_alloc());
    while (true) {
        int result = avcodec_receive_packet(&encoder, packet.get());
        // EAGAIN means the encoder wants more frames, EOF that a flushed encoder is empty; neither
        // counts as an error.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return std::nullopt;
        if (result < 0)
            return "encoding failed: " + errorText(result);
        // A video frame lasts one tick of the encoder's clock; without it the file's edit list would
        // end at the start of the last frame and players would drop that frame. (Sound packets come
        // with their length.)
        if (packet->duration <= 0)
            packet->duration = 1;
        // Moves the timestamps from the encoder's ticks into the output stream's time base that
        // the muxer settled on.
        av_packet_rescale_ts(packet.get(), encoder.time_base, out.time_base);
        packet->stream_index = out.index;
        if (int written = av_interleaved_write_frame(&output, packet.get()); written < 0)
            return "cannot write the movie: " + errorText(written);
    }
}

// Feeds one packet (none: the end) to `decoder` and hands each frame that comes out to `use`. A
// damaged packet or frame is skipped, as a player would. `drained` is set once the decoder has given
// its last frame (only after the end was fed).
template <typename Use>
std::optional<std::string> decodeFrames(AVCodecContext& decoder, const AVPacket* packet, AVFrame& frame, bool& drained,
                                        Use use)
{
    // Reset on every call, so only a call that reaches the decoder's EOF reports true.
    drained = false;
    int sent = avcodec_send_packet(&decoder, packet);
    // A refused packet is treated as damaged and dropped without error; EOF from sending means the
    // decoder was already flushed, so its last frames are still collected.
    if (sent < 0 && sent != AVERROR_EOF)
        return std::nullopt;
    while (true) {
        int result = avcodec_receive_frame(&decoder, &frame);
        if (result == AVERROR_EOF)
            drained = true;
        if (result < 0)  // the end, a wish for the next packet, or a damaged frame
            return std::nullopt;
        std::optional<std::string> error = use(frame);
        // Unreferencing frees the frame for the next receive; it happens even when `use` failed.
        av_frame_unref(&frame);
        if (error)
            return error;
    }
}

// Feeds one packet (none: the end) through decoder, scaler and encoder.
std::optional<std::string> recode(VideoRecoder& recoder, const AVPacket* packet, AVFormatContext& output, AVStream& out)
{
    bool drained = false;
    auto error = decodeFrames(*recoder.decoder, packet, *recoder.decoded, drained,
                              [&](AVFrame& decoded) -> std::optional<std::string> {
        // The scaler and the converted buffer were built for the opening size, so a frame of any
        // other size cannot go through them.
        if (decoded.width != recoder.decoder->width || decoded.height != recoder.decoder->height)
            return std::string("the video changes size midway");
        // The encoder may still hold a reference to the last frame's buffers; this gives
        // `converted` its own buffers before the scaler overwrites them.
        if (av_frame_make_writable(recoder.converted.get()) < 0)
            return std::string("out of memory");
        sws_scale(recoder.scale.get(), decoded.data, decoded.linesize, 0, decoded.height, recoder.converted->data,
                  recoder.converted->linesize);
        // Frames keep their order and get one frame's time each; the encoder's clock is the frame rate.
        recoder.converted->pts = recoder.nextPts++;
        if (avcodec_send_frame(recoder.encoder.get(), recoder.converted.get()) < 0)
            return std::string("video encoding failed");
        return drainEncoder(*recoder.encoder, output, out);
    });
    // The encoder is flushed only once the decoder has given its last frame, which happens only on
    // the call with no packet.
    if (error || !drained)
        return error;
    avcodec_send_frame(recoder.encoder.get(), nullptr);
    return drainEncoder(*recoder.encoder, output, out);
}

// Re-encodes one sound stream as AAC: decoder, resampler to the encoder's sample format, layout and
// rate, a queue that cuts the sound into frames of the encoder's size, encoder.
struct AudioRecoder {
    Codec decoder;
    Codec encoder;
    Resample resample;
    // Collects converted samples until a full encoder frame is there; the fifo grows as it is
    // written.
    Fifo queue;
    Frame decoded{av_frame_alloc()};
    // The input stream's time base, used once to place the first frame.
    AVRational inputTimeBase{0, 1};
    // AV_NOPTS_VALUE until the first decoded frame fixes the start; from then on it grows by each
    // frame's sample count.
    int64_t nextPts = AV_NOPTS_VALUE;  // in samples of the encoder's rate
};

// The input's rate when AAC has it, else the closest rate above it that AAC has (48 kHz at most).
int aacSampleRate(const AVCodec& encoder, int inputRate)
{
    // With rates {8000, 11025, 16000, 48000}, an input of 10000 gives 11025 and an input of 96000
    // gives 48000. When the encoder lists no rates, the loop does not run and 48000 is returned.
    int chosen = 48000;
    for (const int* rate = encoder.supported_samplerates; rate && *rate; ++rate) {
        if (*rate == inputRate)
            return inputRate;
        if (*rate > inputRate && *rate < chosen)
            chosen = *rate;
    }
    return chosen;
}

std::optional<std::string> openAudioRecoder(const AVStream& in, AVStream& out, AVFormatContext& output,
                                            AudioRecoder& recoder)
{
    const AVCodec* decoder = avcodec_find_decoder(in.codecpar->codec_id);
    if (!decoder)
        return "no decoder for " + std::string(avcodec_get_name(in.codecpar->codec_id));
    recoder.decoder.reset(avcodec_alloc_context3(decoder));
    AVCodecContext& source = *recoder.decoder;
    if (avcodec_parameters_to_context(&source, in.codecpar) < 0 || avcodec_open2(&source, decoder, nullptr) < 0)
        return std::string("cannot open the sound decoder");
    // Read after the decoder is opened, so the count reflects what the decoder settled on.
    int channels = source.ch_layout.nb_channels;
    if (channels <= 0 || source.sample_rate <= 0)
        return std::string("the sound has no channels or rate");
    // Some containers give a channel count without saying which channels: take the usual ones.
    if (source.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_uninit(&source.ch_layout);
        av_channel_layout_default(&source.ch_layout, channels);
    }
    recoder.inputTimeBase = in.time_base;

    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder || !encoder->sample_fmts)
        return std::string("no AAC encoder");
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    recoder.encoder.reset(context);
    // Mono stays mono; anything wider is mixed down to stereo, as a phone plays it.
    av_channel_layout_default(&context->ch_layout, std::min(channels, 2));
    // The encoder's first listed sample format is used, so the resampler converts into whatever
    // that is.
    context->sample_fmt = encoder->sample_fmts[0];
    context->sample_rate = aacSampleRate(*encoder, source.sample_rate);
    // 64 kbit/s per channel: 64,000 for mono, 128,000 for stereo.
    context->bit_rate = 64000 * context->ch_layout.nb_channels;
    // A time base of one sample makes every pts a sample count.
    context->time_base = {1, context->sample_rate};
    if (output.oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(context, encoder, nullptr) < 0 || avcodec_parameters_from_context(out.codecpar, context) < 0)
        return std::string("cannot open the sound encoder");
    out.time_base = context->time_base;

    SwrContext* resample = nullptr;
    // Output settings come first, then input; the input side uses the decoder's possibly replaced
    // layout.
    if (swr_alloc_set_opts2(&resample, &context->ch_layout, context->sample_fmt, context->sample_rate,
                            &source.ch_layout, source.sample_fmt, source.sample_rate, 0, nullptr) < 0)
        return std::string("cannot convert the sound");
    recoder.resample.reset(resample);
    if (swr_init(resample) < 0)
        return std::string("cannot convert the sound");
    // Sized for one encoder frame at first; writes enlarge it.
    recoder.queue.reset(av_audio_fifo_alloc(context->sample_fmt, context->ch_layout.nb_channels, context->frame_size));
    if (!recoder.queue)
        return std::string("out of memory");
    return std::nullopt;
}

// Converts `count` samples (none: what the resampler still holds) and queues them for the encoder.
std::optional<std::string> queueSamples(AudioRecoder& recoder, const uint8_t** samples, int count)
{
    const AVCodecContext& encoder = *recoder.encoder;
    // An upper bound on what `count` new samples plus the resampler's buffered ones can produce; a
    // flush passes zero and gets only the buffered ones.
    int room = swr_get_out_samples(recoder.resample.get(), count);
    if (room < 0)
        return std::string("cannot convert the sound");
    // Nothing is buffered and nothing is new, so there is nothing to queue.
    if (room == 0)
        return std::nullopt;
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, encoder.ch_layout.nb_channels, room,
                                           encoder.sample_fmt, 0) < 0)
        return std::string("out of memory");
    // A null input with count 0 drains the resampler's delayed samples.
    int made = swr_convert(recoder.resample.get(), converted, room, samples, count);
    // The samples count as queued only when every converted sample went into the fifo.
    bool queued = made >= 0 && av_audio_fifo_write(recoder.queue.get(), reinterpret_cast<void**>(converted), made) == made;
    // The samples live in one block at converted[0], separate from the pointer array, so both are
    // freed, on success and failure alike.
    av_freep(&converted[0]);
    av_freep(&converted);
    return queued ? std::nullopt : std::optional<std::string>("cannot convert the sound");
}

// Encodes the queued sound in frames of the encoder's size; at the end also the shorter rest.
std::optional<std::string> encodeQueued(AudioRecoder& recoder, bool atEnd, AVFormatContext& output, AVStream& out)
{
    AVCodecContext& encoder = *recoder.encoder;
    // An encoder reporting frame size 0 accepts frames of any length, so 1024 is used as a chunk.
    const int frameSize = encoder.frame_size > 0 ? encoder.frame_size : 1024;
    while (true) {
        int queued = av_audio_fifo_size(recoder.queue.get());
        // With frame size 1024 and 2500 samples queued, two frames go out and 452 samples wait for
        // more input. At the end those 452 form a last, shorter frame.
        if (queued == 0 || (queued < frameSize && !atEnd))
            return std::nullopt;
        Frame frame(av_frame_alloc());
        frame->nb_samples = std::min(queued, frameSize);
        frame->format = encoder.sample_fmt;
        frame->sample_rate = encoder.sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout) < 0 || av_frame_get_buffer(frame.get(), 0) < 0)
            return std::string("out of memory");
        av_audio_fifo_read(recoder.queue.get(), reinterpret_cast<void**>(frame->extended_data), frame->nb_samples);
        frame->pts = recoder.nextPts;
        // Samples follow each other without gaps, so the next pts is this pts plus this frame's
        // length.
        recoder.nextPts += frame->nb_samples;
        if (avcodec_send_frame(&encoder, frame.get()) < 0)
            return std::string("sound encoding failed");
        if (auto error = drainEncoder(encoder, output, out))
            return error;
    }
}

// Feeds one packet (none: the end) through decoder, resampler, queue and encoder.
std::optional<std::string> recodeAudio(AudioRecoder& recoder, const AVPacket* packet, AVFormatContext& output,
                                       AVStream& out)
{
    bool drained = false;
    auto error = decodeFrames(*recoder.decoder, packet, *recoder.decoded, drained,
                              [&](AVFrame& decoded) -> std::optional<std::string> {
        // The resampler was built for the opening format, so a frame in any other format cannot be
        // converted.
        if (decoded.ch_layout.nb_channels != recoder.decoder->ch_layout.nb_channels ||
            decoded.sample_rate != recoder.decoder->sample_rate || decoded.format != recoder.decoder->sample_fmt)
            return std::string("the sound changes its format midway");
        // The sound starts where the movie says it does; from there its samples follow each other.
        if (recoder.nextPts == AV_NOPTS_VALUE)
            recoder.nextPts = decoded.pts == AV_NOPTS_VALUE
                                  ? 0
                                  : av_rescale_q(decoded.pts, recoder.inputTimeBase, recoder.encoder->time_base);
        if (auto queued = queueSamples(recoder, const_cast<const uint8_t**>(decoded.extended_data), decoded.nb_samples))
            return queued;
        return encodeQueued(recoder, false, output, out);
    });
    if (error || !drained)
        return error;
    // When no frame was ever decoded, the flushed rest starts at 0.
    if (recoder.nextPts == AV_NOPTS_VALUE)
        recoder.nextPts = 0;
    // Pushes out what the resampler still holds, then encodes the rest including a short last
    // frame, then flushes the encoder.
    if (auto queued = queueSamples(recoder, nullptr, 0))
        return queued;
    if (auto encoded = encodeQueued(recoder, true, output, out))
        return encoded;
    avcodec_send_frame(recoder.encoder.get(), nullptr);
    return drainEncoder(*recoder.encoder, output, out);
}

// One per input stream, indexed by the input stream's index.
struct StreamPlan {
    int outIndex = -1;  // -1: left out
    std::unique_ptr<VideoRecoder> recoder;  // both null: copied
    std::unique_ptr<AudioRecoder> audioRecoder;
};

std::optional<std::string> planStreams(AVFormatContext& input, AVFormatContext& output, bool reencode,
                                       std::vector<StreamPlan>& plans)
{
    // Sized to the input's stream count so every packet's stream_index finds its plan.
    plans.resize(input.nb_streams);
    bool anyKept = false;
    for (unsigned index = 0; index < input.nb_streams; ++index) {
        const AVStream& in = *input.streams[index];
        AVMediaType type = in.codecpar->codec_type;
        bool picture = isPictureStream(in);
        // Only real video and audio streams go on; cover pictures, subtitles and data streams keep
        // outIndex -1.
        if (!picture && type != AVMEDIA_TYPE_AUDIO)
            continue;
        bool copy = copiesIntoMp4(*in.codecpar);
        // In copy-only mode one stream MP4 cannot take fails the whole export, before any file is
        // opened.
        if (!copy && !reencode)
            return "MP4 cannot carry " + std::string(avcodec_get_name(in.codecpar->codec_id)) + " as it is";
        // Output streams are created in input order, so their indices follow the kept streams'
        // order.
        AVStream* out = avformat_new_stream(&output, nullptr);
        if (!out)
            return std::string("out of memory");
        plans[index].outIndex = out->index;
        if (copy) {
            if (avcodec_parameters_copy(out->codecpar, in.codecpar) < 0)
                return std::string("out of memory");
            // A zero tag lets the MP4 muxer choose its own tag for the codec.
            out->codecpar->codec_tag = 0;  // the source container's tag may mean nothing in MP4
            // Copied packets start in the input's clock; the muxer may still change it at header
            // time, so writeStreams rescales each packet.
            out->time_base = in.time_base;
        } else if (picture) {
            plans[index].recoder = std::make_unique<VideoRecoder>();
            if (auto error = openRecoder(in, *out, output, *plans[index].recoder))
                return error;
        } else {
            plans[index].audioRecoder = std::make_unique<AudioRecoder>();
            if (auto error = openAudioRecoder(in, *out, output, *plans[index].audioRecoder))
                return error;
        }
        anyKept = true;
    }
    // A movie of only subtitles, data or cover pictures has nothing to write.
    if (!anyKept)
        return std::string("the movie has no stream MP4 can carry");
    return std::nullopt;
}

bool isCancelled(const MovieTranscoder::Options& options)
{
    // Without a flag the export cannot be cancelled; the flag is read only between input packets,
    // not during the final flush.
    return options.cancelled && options.cancelled->load();
}

std::optional<std::string> writeStreams(AVFormatContext& input, AVFormatContext& output,
                                        std::vector<StreamPlan>& plans, const MovieTranscoder::Options& options)
{
    Packet packet(av_packet_alloc());
    while (true) {
        if (isCancelled(options))
            return std::string("cancelled");
        // Ordinary read errors end the export; only EOF leads on to flushing the recoders.
        int read = av_read_frame(&input, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return "cannot read the movie: " + errorText(read);
        StreamPlan& plan = plans[size_t(packet->stream_index)];
        std::optional<std::string> error;
        if (plan.outIndex >= 0) {
            AVStream& out = *output.streams[plan.outIndex];
            if (plan.recoder) {
                error = recode(*plan.recoder, packet.get(), output, out);
            } else if (plan.audioRecoder) {
                error = recodeAudio(*plan.audioRecoder, packet.get(), output, out);
            } else {
                // Rescales a copied packet from the input stream's clock to the output stream's,
                // then moves it to its output index.
                av_packet_rescale_ts(packet.get(), input.streams[packet->stream_index]->time_base, out.time_base);
                packet->stream_index = plan.outIndex;
                // The packet's byte position in the input means nothing in the output file.
                packet->pos = -1;
                if (int written = av_interleaved_write_frame(&output, packet.get()); written < 0)
                    error = "cannot write the movie: " + errorText(written);
            }
        }
        // Frees what a recoded or skipped packet still holds; a written packet is already empty.
        av_packet_unref(packet.get());
        if (error)
            return error;
    }
    // After the input ends, each recoder gets a null packet that flushes its decoder and then its
    // encoder; copied and left-out streams need nothing.
    for (StreamPlan& plan : plans) {
        std::optional<std::string> error;
        if (plan.recoder)
            error = recode(*plan.recoder, nullptr, output, *output.streams[plan.outIndex]);
        else if (plan.audioRecoder)
            error = recodeAudio(*plan.audioRecoder, nullptr, output, *output.streams[plan.outIndex]);
        if (error)
            return error;
    }
    return std::nullopt;
}

std::optional<std::string> writeFile(const std::string& inputPath, const std::string& outputPath,
                                     const MovieTranscoder::Options& options)
{
    std::optional<Input> input = openInput(inputPath);
    if (!input)
        return std::string("not a movie");
    AVFormatContext* context = nullptr;
    // The MP4 muxer is picked by name because the output path ends in ".part", which names no
    // format.
    if (avformat_alloc_output_context2(&context, nullptr, "mp4", outputPath.c_str()) < 0)
        return std::string("no MP4 writer");
    Output output(context);
    std::vector<StreamPlan> plans;
    // Streams are planned and encoders opened before avio_open, so a planning failure creates no
    // file.
    if (auto error = planStreams(**input, *output, options.reencode, plans))
        return error;
    if (int opened = avio_open(&output->pb, outputPath.c_str(), AVIO_FLAG_WRITE); opened < 0)
        return "cannot write " + outputPath + ": " + errorText(opened);
    AVDictionary* muxerOptions = nullptr;
    // With faststart, the MP4 muxer moves the index before the samples when the trailer is
    // written.
    if (options.fastStart)
        av_dict_set(&muxerOptions, "movflags", "+faststart", 0);
    // All output streams have their parameters by now, since planStreams opened every encoder.
    int header = avformat_write_header(output.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    if (header < 0)
        return "cannot write the movie: " + errorText(header);
    if (auto error = writeStreams(**input, *output, plans, options))
        return error;
    // The trailer writes the MP4 index; without it the file does not play.
    if (int trailer = av_write_trailer(output.get()); trailer < 0)
        return "cannot finish the movie: " + errorText(trailer);
    // Closed here so that a failed final write is reported; OutputCloser then finds pb null.
    if (avio_closep(&output->pb) < 0)
        return "cannot write " + outputPath;
    return std::nullopt;
}

}  // namespace

// Uses the same stream filter as planStreams; true only when at least one stream is kept and every
// kept stream can be copied, so a file of only subtitles gives false.
bool MovieTranscoder::canCopyToMp4(const std::string& input)
{
    std::optional<Input> opened = openInput(input);
    if (!opened)
        return false;
    bool any = false;
    for (unsigned index = 0; index < (*opened)->nb_streams; ++index) {
        const AVStream& stream = *(*opened)->streams[index];
        if (!isPictureStream(stream) && stream.codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (!copiesIntoMp4(*stream.codecpar))
            return false;
        any = true;
    }
    return any;
}

// Writes to output plus ".part" (clip.mp4 becomes clip.mp4.part) and renames only after writeFile
// succeeds.
std::optional<std::string> MovieTranscoder::writeMp4(const std::string& input, const std::string& output,
                                                     const Options& options)
{
    std::string partial = output + ".part";
    std::optional<std::string> error = writeFile(input, partial, options);
    if (!error && std::rename(partial.c_str(), output.c_str()) != 0)
        error = "cannot write " + output;
    // Any failure, including a failed rename, removes the partial file, so a half-written movie
    // never remains.
    if (error)
        std::remove(partial.c_str());
    return error;
}
