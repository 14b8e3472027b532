#include "ProgramRun.h"

#include "service/im/ProsodyServer.h"
#include "support/SmallDisk.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string kPhoto = std::string(CORVEL_SOURCE_DIR) + "/resources/welcome_bg1.jpg";

// A person logs in, opens the chat with the concierge, talks, sees the states, retries, copies and
// deletes, gets a picture and sends one, through `corvel` and its local messaging server.
TEST(ChatProgramTest, APersonTalksWithTheConcierge)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        "chat\n" + kLogInScript +
                                        "chat\n"
                                        "tap 输入新消息\n"
                                        "type 你好😊\n"
                                        "send\n"
                                        "message 您好，请问去哪里？\n"
                                        "chat refuse\n"
                                        "type 敏感词\n"
                                        "send\n"
                                        "tap messageSendFail.png\n"
                                        "press 你好😊\n"
                                        "alert 删除\n"
                                        "chat again\n"
                                        "message-image " + kPhoto + "\n"
                                        "tap chatBar_more\n"
                                        "tap chatBar_colorMore_photo\n"
                                        "pick photo " + kPhoto + "\n"
                                        "chat read\n"
                                        "chat refuse\n"
                                        "tap 输入新消息\n"
                                        "type 又一次\n"
                                        "send\n"
                                        "retry 又一次\n"
                                        "retry\n"
                                        "quit\n",
                                        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The chat ran over the local Prosody, which ended with the program.
    std::smatch banner;
    ASSERT_TRUE(std::regex_search(run.out, banner, std::regex("chat \\(XMPP\\) 127\\.0\\.0\\.1:([0-9]+),"))) << run.out;
    EXPECT_FALSE(ProsodyServer::isListening(std::stoi(banner[1])));
    EXPECT_NE(run.answerTo("chat").find("error: the chat needs the messaging account"), std::string::npos)
        << "before the log-in";
    std::string opened = run.answers()[8].second;
    EXPECT_NE(opened.find("管家 小柯: 您好，我是您的当地管家"), std::string::npos) << opened;
    EXPECT_NE(opened.find("bar: \"管家会话\""), std::string::npos) << opened;
    EXPECT_NE(run.answerTo("send").find("me: 你好😊"), std::string::npos);
    std::string replied = run.answerTo("message 您好，请问去哪里？");
    EXPECT_NE(replied.find("me: 你好😊 (read)"), std::string::npos) << replied;
    EXPECT_NE(replied.find("管家 小柯: 您好，请问去哪里？"), std::string::npos) << replied;
    std::string refused = run.answers()[15].second;
    EXPECT_NE(refused.find("me: 敏感词 (failed)"), std::string::npos) << refused;
    EXPECT_NE(refused.find("overlay: 消息含有敏感词，发送失败"), std::string::npos) << refused;
    std::string retried = run.answerTo("tap messageSendFail.png");
    EXPECT_EQ(retried.find("(failed)"), std::string::npos) << retried;
    EXPECT_NE(run.answerTo("press 你好😊").find("menu: [复制] [删除]"), std::string::npos);
    EXPECT_EQ(run.answerTo("alert 删除").find("你好😊"), std::string::npos);
    EXPECT_NE(run.answerTo("chat again").find("error: chat takes nothing, read, or refuse [CODE]"), std::string::npos);
    std::string picture = run.answerTo("message-image " + kPhoto);
    EXPECT_NE(picture.find("管家 小柯: [image]"), std::string::npos) << picture;
    // The traveller's picture goes up to the server's file share and the concierge reads it.
    std::string read = run.answerTo("chat read");
    EXPECT_NE(read.find("me: [image] (read)"), std::string::npos) << run.answerTo("pick photo " + kPhoto) << read;
    // `retry` taps the retry mark of the failed message, as `tap messageSendFail.png` does.
    std::string again = run.answerTo("retry 又一次");
    EXPECT_NE(again.find("me: 又一次"), std::string::npos) << again;
    EXPECT_EQ(again.find("又一次 (failed)"), std::string::npos) << again;
    EXPECT_NE(run.answerTo("retry").find("error: no message shown has failed"), std::string::npos);
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The chat command is the tap on the home page's concierge button: one chat opens, with one greeting,
// and going back leaves no other chat behind, nor a red point for the greeting seen in it, also after
// a trip to the background; a message that comes later raises the point.
TEST(ChatProgramTest, TheChatCommandOpensOneChatWithOneGreeting)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(
        temp.path(), kLogInScript + "tab 首页\nchat\ntree\nbackground\nforeground\nback\nmessage 还在吗\nquit\n",
        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string opened = run.answerTo("chat");
    EXPECT_EQ(occurrences(opened, "管家 小柯: 您好，我是您的当地管家"), 1u) << opened;
    EXPECT_EQ(occurrences(run.answerTo("tree"), "ChatViewController \"管家会话\""), 1u) << run.answerTo("tree");
    std::string back = run.answerTo("back");
    EXPECT_NE(back.find("bar: \"柯维尔\""), std::string::npos) << back;
    EXPECT_EQ(back.find("[mark tag=888]"), std::string::npos) << back;
    EXPECT_NE(run.answerTo("message 还在吗").find("tabs: 首页* | 预订 | 我的 [mark tag=888]"), std::string::npos)
        << run.answerTo("message 还在吗");
}

} // namespace

namespace {

// The files under `folder` whose extension is `extension`, by name without it.
std::set<std::string> filesWithExtension(const std::string& folder, const std::string& extension)
{
    std::set<std::string> stems;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == extension)
            stems.insert(entry.path().parent_path().string() + "/" + entry.path().stem().string());
    }
    return stems;
}

// Faces from the emoji panel, a link inside a bubble and a voice message of the concierge, through
// `corvel`.
TEST(ChatProgramTest, APersonSendsAFaceTapsALinkAndPlaysAVoiceMessage)
{
    TempDataFolder temp;
    std::string manyLinks;
    for (int i = 0; i < 300; ++i)
        manyLinks += "a" + std::to_string(i) + ".cn ";
    std::string filler = "type 填充 " + std::string(60 * 3, 'z') + "\nsend\n";
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        kLogInScript +
                                        "chat\n"
                                        "tap chatBar_face\n"
                                        "tap 😊\n"
                                        "tap 发送\n"
                                        "tap 输入新消息\n"
                                        "type 行程在 www.example.com/trip 吗\n"
                                        "send\n"
                                        "link example.com/trip\n"
                                        "link example.org\n"
                                        "type 看 https://q.cn/路径/页面\n"
                                        "send\n"
                                        "link 路径\n"
                                        "type " + manyLinks + "\n"
                                        "send\n"
                                        "link a299.cn\n"
                                        "tap 输入新消息\n"
                                        "type 看 https://c1.cn/" + std::string(590, 'a') + " 尾\n"
                                        "send\n" + filler + filler +
                                        "link c1.cn\n"
                                        "tap 输入新消息\n"  // the drag to the link put the keyboard away
                                        "type https://c2.cn/" + std::string(1990, 'b') + "\n"
                                        "send\n"
                                        "link c2.cn\n"
                                        "message-voice\n"
                                        "tap 7'\n"
                                        "tap 7'\n"
                                        "message-voice /nowhere.amr\n"
                                        "quit\n",
                                        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.answerTo("tap 😊").find("😊\n"), std::string::npos) << run.answerTo("tap 😊");
    EXPECT_NE(run.answerTo("tap 发送").find("me: 😊"), std::string::npos) << run.answerTo("tap 发送");
    EXPECT_NE(run.answerTo("send").find("me: 行程在 www.example.com/trip 吗"), std::string::npos);
    EXPECT_NE(run.answerTo("link example.com/trip").find("phone: the app opened http://www.example.com/trip"),
              std::string::npos)
        << run.answerTo("link example.com/trip");
    EXPECT_NE(run.answerTo("link example.org").find("error: no chat message shows a link with \"example.org\""),
              std::string::npos);
    // A path in Chinese opens whole, escaped once; the last of 300 links is found where it lies.
    EXPECT_NE(run.answerTo("link 路径").find("phone: the app opened https://q.cn/%E8%B7%AF%E5%BE%84/%E9%A1%B5%E9%9D%A2\n"),
              std::string::npos)
        << run.answerTo("link 路径");
    EXPECT_NE(run.answerTo("link a299.cn").find("phone: the app opened http://a299.cn\n"), std::string::npos)
        << run.answerTo("link a299.cn");
    // Long links whose start is out of sight are scrolled to as a person would, then opened.
    EXPECT_NE(run.answerTo("link c1.cn").find("phone: the app opened https://c1.cn/" + std::string(590, 'a') + "\n"),
              std::string::npos)
        << run.answerTo("link c1.cn");
    EXPECT_NE(run.answerTo("link c2.cn").find("phone: the app opened https://c2.cn/" + std::string(1990, 'b') + "\n"),
              std::string::npos)
        << run.answerTo("link c2.cn");

    EXPECT_NE(run.answerTo("message-voice").find("管家 小柯: [voice 7']"), std::string::npos)
        << run.answerTo("message-voice");
    size_t played = 0;
    for (size_t i = 0; i < run.answers().size(); ++i) {
        if (run.answers()[i].first == "tap 7'")
            played = played == 0 ? i : played;
    }
    ASSERT_NE(played, 0u);
    EXPECT_NE(run.answers()[played].second.find("[voice 7' playing]"), std::string::npos) << run.answers()[played].second;
    std::string stopped = run.answers()[played + 1].second;
    EXPECT_NE(stopped.find("[voice 7']"), std::string::npos) << stopped;
    EXPECT_EQ(stopped.find("playing"), std::string::npos) << stopped;
    EXPECT_NE(run.answerTo("message-voice /nowhere.amr").find("error: \"/nowhere.amr\" is no AMR voice file"),
              std::string::npos);

    // The copy the play made lies beside the downloaded voice.
    std::string data = ProgramRun::dataFolderIn(temp.path());
    std::set<std::string> wavs = filesWithExtension(data, ".wav");
    ASSERT_EQ(wavs.size(), 1u);
    EXPECT_EQ(filesWithExtension(data, ".amr").count(*wavs.begin()), 1u);
}

} // namespace

namespace {

// The concierge's own picture, movie and place, each tapped open, seen and closed, through `corvel`.
TEST(ChatProgramTest, APersonOpensTheConciergesPictureMovieAndPlace)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        kLogInScript +
                                        "chat\n"
                                        "message-image\n"
                                        "message-video\n"
                                        "message-location\n"
                                        "bubble [image]\n"
                                        "tap 完成\n"
                                        "bubble [video]\n"
                                        "tap 完成\n"
                                        "bubble 天安门广场\n"
                                        "back\n"
                                        "press-picture [image]\n"
                                        "alert 保存图片到手机相册\n"
                                        "album\n"
                                        "quit\n",
                                        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string received = run.answerTo("message-location");
    for (const char* row : {"管家 小柯: [image]", "管家 小柯: [video]", "管家 小柯: [location 北京市东城区天安门广场]"})
        EXPECT_NE(received.find(row), std::string::npos) << row << "\n" << received;

    // Each viewer covers the chat: the screen shows the viewer alone.
    std::string browser = run.answerTo("bubble [image]");
    EXPECT_NE(browser.find("bar: \"1 / 1\" right: [完成]"), std::string::npos) << browser;
    EXPECT_NE(browser.find(".jpg]"), std::string::npos) << browser;
    EXPECT_EQ(browser.find("管家会话"), std::string::npos) << browser;
    std::string player = run.answerTo("bubble [video]");
    EXPECT_NE(player.find(".mp4 0:04\n完成"), std::string::npos) << player;
    EXPECT_EQ(player.find("管家会话"), std::string::npos) << player;
    std::string map = run.answerTo("bubble 天安门广场");
    EXPECT_NE(map.find("map 39.908700, 116.397500 span 0.010000 x 0.010000, 1 pin"), std::string::npos) << map;

    // Closing each viewer (完成 of the browser and of the player, the map's back) brings the chat back.
    size_t closed = 0;
    for (const auto& [command, answer] : run.answers()) {
        if (command != "tap 完成" && command != "back")
            continue;
        ++closed;
        EXPECT_NE(answer.find("bar: \"管家会话\""), std::string::npos) << command << "\n" << answer;
    }
    EXPECT_EQ(closed, 3u);

    // Held, the picture offers to go to the photo album, and goes there.
    std::string offer = run.answerTo("press-picture [image]");
    EXPECT_NE(offer.find("alert:\n  保存图片到手机相册\n  取消"), std::string::npos) << offer;
    std::string album = run.answerTo("album");
    EXPECT_NE(album.find(": 1 picture\n  IMG_0001.jpg"), std::string::npos) << album;
}

// What the chat has no button for: a recording held for some seconds and sent, one let go too soon,
// one dragged off and dropped; and the map that sends the person's place.
TEST(ChatProgramTest, APersonRecordsVoiceAndSendsTheirPlace)
{
    TempDataFolder temp;
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        kLogInScript +
                                            "chat\n"
                                            "record 1.5\n"
                                            "record 0.4\n"
                                            "record 1.2 cancel\n"
                                            "map-send\n"
                                            "locate 31.2304 121.4737 外滩\n"
                                            "tap 发送\n"
                                            "quit\n",
                                        {"--fresh"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SCOPED_TRACE(run.out);
    EXPECT_EQ(run.errors(), std::vector<std::string>{});

    EXPECT_TRUE(run.answerTo("record 1.5").find("me: [voice 1']\n") != std::string::npos);
    std::string tooShort = run.answerTo("record 0.4");
    EXPECT_NE(tooShort.find("录音时间太短"), std::string::npos) << tooShort;
    EXPECT_EQ(tooShort.find("[voice", tooShort.find("[voice 1']") + 1), std::string::npos) << "nothing more was sent";
    std::string cancelled = run.answerTo("record 1.2 cancel");
    EXPECT_EQ(cancelled.find("[voice", cancelled.find("[voice 1']") + 1), std::string::npos) << cancelled;

    std::string map = run.answerTo("map-send");
    EXPECT_NE(map.find("正在定位..."), std::string::npos) << map;
    EXPECT_NE(map.find("right: [custom: 发送]"), std::string::npos) << map;
    EXPECT_NE(run.answerTo("locate 31.2304 121.4737 外滩").find("map 31.230400, 121.473700 span 0.010000 x 0.010000, 1 pin"),
              std::string::npos);
    std::string sent = run.answerTo("tap 发送");
    EXPECT_NE(sent.find("me: [location 外滩]"), std::string::npos) << sent;
    EXPECT_NE(sent.find("bar: \"管家会话\""), std::string::npos) << sent;
}

// Without prosody, or with the chat on another server, corvel still runs: it says why the chat or the
// concierge cannot work, and without a server the chat's log-in fails at once with that reason
// instead of hanging or trying a port some other program may have.
TEST(ChatProgramTest, WithoutItsLocalMessagingServerCorvelRunsAndSaysWhy)
{
    TempDataFolder temp;
    std::string script = temp.path() + "/script.txt";
    std::ofstream(script) << kLogInScript << "chat\nmessage 您好\nchat refuse\nquit\n";
    ProgramRun run = ProgramRun::start("env", {"PATH=/nonexistent", builtProgram("corvel"), "--fresh", "--data",
                                               ProgramRun::dataFolderIn(temp.path()), "--script", script});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(", chat (XMPP) none, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the chat is unavailable: prosodyctl is not installed"), std::string::npos) << run.out;
    EXPECT_EQ(run.answerTo("chat"), "error: the messaging service refused the log-in of corvel_u1001: there is no "
                                    "messaging server: prosodyctl is not installed (tools/install-deps.sh installs "
                                    "the Debian package prosody)\n\n")
        << run.answerTo("chat");
    EXPECT_TRUE(run.answerTo("message 您好").starts_with("error: the chat is unavailable")) << run.answerTo("message 您好");

    ProgramRun elsewhere = ProgramRun::corvel(temp.path(), "message 您好\nchat refuse\nquit\n", {"--im-host", "127.0.0.1:1"});
    EXPECT_EQ(elsewhere.exitCode, 0) << elsewhere.err;
    for (const char* command : {"message 您好", "chat refuse"}) {
        EXPECT_TRUE(elsewhere.answerTo(command).starts_with("error: the concierge's commands need the local messaging "
                                                            "server, and corvel runs with --im-host 127.0.0.1:1"))
            << elsewhere.answerTo(command);
    }
}

} // namespace

namespace {

// The chat's rows as `corvel` shows them.
std::string chatRows(const std::string& screen)
{
    std::string rows;
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("row "))
            rows += line + "\n";
    }
    return rows;
}

// A person deletes a message and reads the concierge's; the next start finds the disk of the
// history full, and the one after that room again: the history is the same all along, and what could
// not be kept was never sent.
TEST(ChatProgramTest, AStartOnAFullDiskThenRoomAgainLeavesTheHistoryAsItWas)
{
    TempDataFolder temp;
    SmallDisk disk(1024 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    ProgramRun first = ProgramRun::corvel(temp.path(),
                                          kLogInScript + "chat\n"
                                                         "tap 输入新消息\n"
                                                         "type 你好\n"
                                                         "send\n"
                                                         "message 第一条\n"
                                                         "message 第二条\n"
                                                         "press 第一条\n"
                                                         "alert 删除\n"
                                                         "quit\n",
                                          {"--fresh"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string history = chatRows(first.answerTo("alert 删除"));
    ASSERT_TRUE(shows(history, "me: 你好 (read)")) << history;
    ASSERT_FALSE(shows(history, "第一条")) << history;

    // The account's history moves to the small disk, which then fills up.
    const std::string im = ProgramRun::dataFolderIn(temp.path()) + "/im";
    std::filesystem::copy(im, disk.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(im);
    std::filesystem::create_directory_symlink(disk.path(), im);
    disk.fill();

    ProgramRun full = ProgramRun::corvel(temp.path(), "chat\ntap 输入新消息\ntype 满了\nsend\nchat read\nquit\n", {});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    EXPECT_EQ(chatRows(full.answerTo("chat")), history);
    EXPECT_TRUE(shows(full.answerTo("send"), "me: 满了 (failed)")) << full.answerTo("send");
    EXPECT_TRUE(shows(full.answerTo("chat read"), "me: 满了 (failed)")) << "never sent: " << full.answerTo("chat read");
    EXPECT_TRUE(shows(full.err, "the disk is full")) << full.err;

    disk.giveBack();
    ProgramRun mended = ProgramRun::corvel(temp.path(), "chat\nquit\n", {});
    ASSERT_EQ(mended.exitCode, 0) << mended.err;
    EXPECT_EQ(chatRows(mended.answerTo("chat")), history) << "nothing set aside, nothing rebuilt from the server";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(disk.path()))
        EXPECT_FALSE(shows(entry.path().filename().string(), "unreadable")) << entry.path();
}

} // namespace
