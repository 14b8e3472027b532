// The text bubble showing a message of 250 KB made of 50,000 links ("a.cn a.cn ..."), the largest
// text a message of the messaging server holds, against the reference of a plain text of the same
// length without any link, in the same run: what a row costs when the chat shows it (the bubble
// takes the model, measures itself and lays out its label) and what a tap on it costs (the link
// under the finger is looked for and the links drawn again). The link-heavy text must show within
// 50 ms; the plain text's figure says how much of that the links take.

#include "chat/cells/ChatTextBubbleView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kWords = 50000;

std::string repeated(const std::string& word)
{
    std::string text;
    text.reserve(word.size() * kWords);
    for (int i = 0; i < kWords; ++i)
        text += word;
    return text;
}

const std::string& linkText()
{
    static const std::string text = repeated("a.cn ");
    return text;
}

const std::string& plainText()
{
    static const std::string text = repeated("aacn ");
    return text;
}

std::shared_ptr<MessageModel> modelOf(const std::string& text)
{
    auto model = std::make_shared<MessageModel>();
    model->setType(ImMessageBodyType::Text);
    model->setContent(text);
    return model;
}

void showText(benchmark::State& state, const std::string& text)
{
    auto model = modelOf(text);
    auto bubble = std::make_shared<ChatTextBubbleView>();
    for (auto _ : state) {
        bubble->setModel(model);
        bubble->sizeToFit();
        bubble->layoutIfNeeded();
        benchmark::DoNotOptimize(bubble->frame());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_TextBubbleShowsLinkHeavyText(benchmark::State& state)
{
    showText(state, linkText());
}

void BM_TextBubbleShowsPlainTextReference(benchmark::State& state)
{
    showText(state, plainText());
}

// A tap: the character under the finger, then the links drawn again.
void BM_TextBubbleFindsTheTappedLink(benchmark::State& state)
{
    auto bubble = std::make_shared<ChatTextBubbleView>();
    bubble->setModel(modelOf(linkText()));
    bubble->sizeToFit();
    bubble->layoutIfNeeded();
    for (auto _ : state) {
        long index = bubble->characterIndexAtPoint({20, 12});
        bubble->highlightLinksWithIndex(ChatTextBubbleView::kNoCharacter);
        benchmark::DoNotOptimize(index);
        benchmark::DoNotOptimize(bubble->textLabel()->attributedText());
    }
}

} // namespace

BENCHMARK(BM_TextBubbleShowsLinkHeavyText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBubbleShowsPlainTextReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBubbleFindsTheTappedLink)->Unit(benchmark::kMillisecond);
