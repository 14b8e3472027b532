// The chat's row models and emoji codes. Rows: view models for 10,000 messages of mixed kinds read
// back from the SQLite history (texts with codes and link objects, images and videos with thumbnail
// files on disk, voice, places, the concierge's messages with their agent extension), reported per
// message; once for the models alone and once with the reading of the history in pages of 20, the
// chat screen's road. Codes: both conversions of a 2,000-character text, against the reference of the same
// replacement done pair by pair over the whole text, 35 passes of 35 pairs, in the same run.

#include "chat/base/ConvertToCommonEmoticonsHelper.h"
#include "chat/base/Emoji.h"
#include "chat/base/MessageModelManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImHistoryStore.h"
#include "platform/im/ImImageBody.h"
#include "platform/im/ImLocationBody.h"
#include "platform/im/ImTextBody.h"
#include "platform/im/ImVideoBody.h"
#include "platform/im/ImVoiceBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The history's size, and also the divisor behind the per_message counter.
constexpr int kMessages = 10000;
constexpr int kPage = 20;
// In milliseconds. Message i is stamped kFirstStamp + i, so every stamp is distinct and stamps
// grow with the index.
constexpr int64_t kFirstStamp = 1797037200000;
const std::string kTraveller = "traveller1";
const std::string kConcierge = "corvel_customerservice";

// The references pair code i with face i of Emoji::allEmoji() in both directions, so the face list
// must be in the same order and hold as many entries as these 35 codes.
const std::vector<std::string> kCodes = {
    "[):]", "[:D]", "[;)]", "[:-o]", "[:p]", "[(H)]", "[:@]", "[:s]", "[:$]", "[:(]",
    "[:'(]", "[:|]", "[(a)]", "[8o|]", "[8-|]", "[+o(]", "[<o)]", "[|-)]", "[*-)]", "[:-#]",
    "[:-*]", "[^o)]", "[8-)]", "[(|)]", "[(u)]", "[(S)]", "[(*)]", "[(#)]", "[(R)]", "[({)]",
    "[(})]", "[(k)]", "[(F)]", "[(W)]", "[(D)]",
};

// The messaging client keeps the logged-in account's history in the data folder: one of the run's
// own, removed when the run ends.
class TemporaryDataFolder {
public:
    TemporaryDataFolder()
    {
        // mkdtemp rewrites the XXXXXX in place. On failure the path is cleared, ready() turns
        // false and the data folder is left as it was.
        path_ = (std::filesystem::temp_directory_path() / "corvel-bench-XXXXXX").string();
        if (!mkdtemp(path_.data()))
            path_.clear();
        else
            DataFolder::set(path_);
    }
    ~TemporaryDataFolder()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    // Not copyable, so only one object ever removes the folder.
    TemporaryDataFolder(const TemporaryDataFolder&) = delete;
    TemporaryDataFolder& operator=(const TemporaryDataFolder&) = delete;
    bool ready() const { return !path_.empty(); }

private:
    std::string path_;
};

bool logIn()
{
    // Static: the folder is made on the first call and removed only when the program ends, so
    // every history in the run lives in it.
    static TemporaryDataFolder dataFolder;
    if (!dataFolder.ready())
        return false;
    ImClient::shared().chatService().loginAsync(kTraveller, "secret", {});
    // The login is asynchronous. The main run loop is spun for up to 10 seconds until the client
    // reports it is logged in, and false comes back on timeout.
    return RunLoop::main().spinUntil([] { return ImClient::shared().chatService().isLoggedIn(); },
                                     std::chrono::seconds(10));
}

std::shared_ptr<ImMessage> message(int index, const std::string& sender, std::shared_ptr<ImMessageBody> body,
                                   Value extension = {})
{
    // The receiver is the other party: the concierge when the traveller sends, the traveller
    // otherwise. Every message belongs to the one conversation kConcierge.
    auto m = std::make_shared<ImMessage>(sender == kTraveller ? kConcierge : kTraveller,
                                         std::vector<std::shared_ptr<ImMessageBody>> { std::move(body) });
    m->setId("m" + std::to_string(index));
    m->setSender(sender);
    m->setConversationId(kConcierge);
    m->setTimestampMs(kFirstStamp + index);
    m->setExtension(std::move(extension));
    return m;
}

Value agentExtension()
{
    return Value::dictionary({ { "weichat", Value::dictionary({ { "agent",
        Value::dictionary({ { "avatar", "/2026/06/agent 7.png" }, { "userNickname", "小王" } }) } }) } });
}

ImAttachment picture(const std::string& thumbnail)
{
    // Images and videos share this attachment; only the thumbnail path changes, and it points at a
    // file that is really on disk.
    ImAttachment attachment;
    attachment.localFile = "/data/full.jpg";
    attachment.thumbnailFile = thumbnail;
    attachment.remoteUrl = "http://files.example/full.jpg";
    attachment.mediaSize = { 1200, 900 };
    attachment.thumbSize = { 120, 90 };
    return attachment;
}

// Of every 20 messages: 10 texts (plain, with codes, a link object, the concierge's), 3 images,
// 2 videos, 2 voices, 2 places, 1 concierge text with the agent's extension.
std::vector<std::shared_ptr<ImMessage>> mixedMessages(const std::string& thumbnail)
{
    std::vector<std::shared_ptr<ImMessage>> messages;
    messages.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        // Senders alternate: even indices are the concierge's, odd ones the traveller's.
        const std::string& side = i % 2 ? kTraveller : kConcierge;
        // By i % 20: 0–3 plain text, 4–6 text with codes, 7–8 a link object as JSON, 9–11 image,
        // 12–13 video, 14–15 voice, 16–17 place. The default covers 18 and 19, which are always
        // sent by the concierge with the agent extension.
        switch (i % 20) {
        case 0: case 1: case 2: case 3:
            messages.push_back(message(i, side, std::make_shared<ImTextBody>("请问京都的红叶几月最好看？")));
            break;
        case 4: case 5: case 6:
            messages.push_back(message(i, side, std::make_shared<ImTextBody>("好的[:D]谢谢[(F)]，明天见[;)]")));
            break;
        case 7: case 8:
            messages.push_back(message(i, side, std::make_shared<ImTextBody>(
                R"({"content":"这是您要的行程","url":"http://m.example/Product/detail?id=1032"})")));
            break;
        case 9: case 10: case 11:
            messages.push_back(message(i, side, std::make_shared<ImImageBody>(picture(thumbnail))));
            break;
        case 12: case 13:
            messages.push_back(message(i, side, std::make_shared<ImVideoBody>(picture(thumbnail))));
            break;
        case 14: case 15: {
            ImAttachment voice;
            voice.localFile = "/data/v.amr";
            voice.durationSeconds = 6;
            messages.push_back(message(i, side, std::make_shared<ImVoiceBody>(voice),
                                       Value::dictionary({ { "isPlayed", true } })));
            break;
        }
        case 16: case 17:
            messages.push_back(message(i, side, std::make_shared<ImLocationBody>(
                ImLocationContent(35.0116, 135.7681, "京都市东山区清水1丁目"))));
            break;
        default:
            messages.push_back(message(i, kConcierge, std::make_shared<ImTextBody>("您好，我是您的管家[):]"),
                                       agentExtension()));
            break;
        }
    }
    return messages;
}

// The mixed messages, stored in a history and read back from it.
struct StoredHistory {
    // Each StoredHistory opens its own in-memory store, so the two row benchmarks never share
    // rows.
    std::shared_ptr<ImHistoryStore> store = ImHistoryStore::openInMemory();
    std::vector<std::shared_ptr<ImMessage>> messages;

    bool fill()
    {
        std::string thumbnail = Bundle::mainBundle().pathForResource("closeIcon.png");
        // Fails without the bundled thumbnail or a login. It also fails if any insert does not
        // report Inserted.
        if (thumbnail.empty() || !logIn())
            return false;
        for (const auto& m : mixedMessages(thumbnail)) {
            if (store->insert(*m) != ImHistoryStore::InsertResult::Inserted)
                return false;
        }
        // The models are made from what the store returns, not from the built objects. INT64_MAX
        // as the bound reads the whole conversation in one call.
        messages = store->page(kConcierge, kMessages, INT64_MAX);
        return messages.size() == size_t(kMessages);
    }
};

void countPerMessage(benchmark::State& state)
{
    // The counter is the number of messages modelled. kIsRate divides it by the elapsed time and
    // kInvert turns that rate into time per message. For example, 2 iterations in 0.1 s is 20,000
    // messages in 0.1 s, or 5 µs per message.
    state.counters["per_message"] = benchmark::Counter(double(state.iterations()) * kMessages,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ModelsFor10000StoredMessages(benchmark::State& state)
{
    StoredHistory history;
    if (!history.fill()) {
        state.SkipWithError("the history could not be filled");
        return;
    }
    // Filling and reading the history happen before this loop, so only the model making is timed.
    for (auto _ : state) {
        for (const auto& m : history.messages)
            benchmark::DoNotOptimize(MessageModelManager::modelWithMessage(m));
    }
    countPerMessage(state);
}
BENCHMARK(BM_ModelsFor10000StoredMessages)->Unit(benchmark::kMillisecond);

void BM_PagesAndModelsFor10000StoredMessages(benchmark::State& state)
{
    StoredHistory history;
    if (!history.fill()) {
        state.SkipWithError("the history could not be filled");
        return;
    }
    for (auto _ : state) {
        int64_t before = INT64_MAX;
        // At most 10,000 / 20 = 500 pages; an empty page ends the pass early.
        for (int read = 0; read < kMessages; read += kPage) {
            auto page = history.store->page(kConcierge, kPage, before);
            if (page.empty())
                break;
            // The next page asks for rows before the first row's stamp. Stamps are all distinct,
            // so a timestamp alone works as the cursor, with no ties to skip or repeat.
            before = page.front()->timestampMs();
            for (const auto& m : page)
                benchmark::DoNotOptimize(MessageModelManager::modelWithMessage(m));
        }
    }
    countPerMessage(state);
}
BENCHMARK(BM_PagesAndModelsFor10000StoredMessages)->Unit(benchmark::kMillisecond);

// About 2,000 characters of chat: Chinese and ASCII words with a code or a face every few words.
std::string textOf2000Characters(bool withFaces)
{
    auto faces = Emoji::allEmoji();
    std::string text;
    size_t characters = 0;
    // Each round adds "行程 ok ", counted as 6 characters, plus either one code counted by its
    // length (all ASCII) or one face counted as 1. The loop stops at the first round that reaches
    // 2,000, so it may run a little over. The first round counts 6 + 4 = 10.
    for (size_t i = 0; characters < 2000; ++i) {
        text += "行程 ok ";
        characters += 6;
        text += withFaces ? faces[i % faces.size()] : kCodes[i % kCodes.size()];
        characters += withFaces ? 1 : kCodes[i % kCodes.size()].size();
    }
    return text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the text just put in, so a replacement that itself contains `from`
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The replacement as a string library does it: n passes, each replacing every pair over the whole text.
std::string pairByPair(std::string text, const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    // from.size() passes, each running every pair over the whole text: 35 × 35 = 1,225 full scans.
    // Passes after the first find nothing but still scan.
    for (size_t pass = 0; pass < from.size(); ++pass) {
        for (size_t i = 0; i < from.size(); ++i)
            replaceAll(text, from[i], to[i]);
    }
    return text;
}

void BM_CodesToFaces2000Characters(benchmark::State& state)
{
    // This direction hands the helper a Value; the reverse direction hands it a std::string.
    Value text(textOf2000Characters(false));
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text));
}
BENCHMARK(BM_CodesToFaces2000Characters)->Unit(benchmark::kMicrosecond);

void BM_CodesToFaces2000Characters_Reference(benchmark::State& state)
{
    std::string text = textOf2000Characters(false);
    auto faces = Emoji::allEmoji();
    // pairByPair takes its text by value, so each iteration starts again from the unconverted
    // text.
    for (auto _ : state)
        benchmark::DoNotOptimize(pairByPair(text, kCodes, faces));
}
BENCHMARK(BM_CodesToFaces2000Characters_Reference)->Unit(benchmark::kMicrosecond);

void BM_FacesToCodes2000Characters(benchmark::State& state)
{
    std::string text = textOf2000Characters(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text));
}
BENCHMARK(BM_FacesToCodes2000Characters)->Unit(benchmark::kMicrosecond);

void BM_FacesToCodes2000Characters_Reference(benchmark::State& state)
{
    std::string text = textOf2000Characters(true);
    // Here the faces are what gets replaced, each by the code at the same position.
    auto faces = Emoji::allEmoji();
    for (auto _ : state)
        benchmark::DoNotOptimize(pairByPair(text, faces, kCodes));
}
BENCHMARK(BM_FacesToCodes2000Characters_Reference)->Unit(benchmark::kMicrosecond);

}  // namespace
