/*
 * Drives the built corvel program through one scripted session of chat room commands and checks
 * what it printed after each command. The script tries the room before logging in and has the
 * concierge speak before entering, both expected as errors. It then logs in, has the concierge
 * enter, opens the room, speaks, lists people, takes the person out, reopens the room, leaves with
 * back, ends the room and tries to take the person out again. Answers are found by command text
 * with ProgramRun::answerTo, counting from the first room opened without an error, so that
 * repeated commands are told apart.
 */
#include "ProgramRun.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A person opens a chat room through `corvel`, which no screen of the app does: the concierge made
// the room, speaks in it and takes the person out; opened again and left with the back button, the
// room sees the person go; with the room ended, the concierge has nobody left to take out.
TEST(RoomProgramTest, APersonIsInAChatRoomIsTakenOutAndLeaves)
{
    TempDataFolder temp;
    // The script sends "room lobby" three times and "room-people lobby" and "room-kick lobby"
    // twice each. answerTo returns the first match at or after a position, so the order of these
    // lines decides which answer each check below reads.
    ProgramRun run = ProgramRun::corvel(temp.path(),
                                        "room lobby\n"
                                        "tap 跳过\n"
                                        "tab 我的\n"
                                        "tap 登录 / 注册\n"
                                        "fill mobile 13800000001\n"
                                        "fill password secret\n"
                                        "tap 立即登录\n"
                                        "room-message lobby 在吗\n"
                                        "room-enter lobby\n"
                                        "room lobby\n"
                                        "room-message lobby 大家好，我是管家\n"
                                        "room-people lobby\n"
                                        "room-kick lobby\n"
                                        "room lobby\n"
                                        "back\n"
                                        "room-people lobby\n"
                                        "room-destroy lobby 散会\n"
                                        "room-kick lobby\n"
                                        "quit\n",
                                        {"--fresh"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Without a position this is the first "room lobby", the one sent before logging in.
    EXPECT_NE(run.answerTo("room lobby").find("error: the chat needs the messaging account"), std::string::npos)
        << run.answerTo("room lobby");
    EXPECT_NE(run.answerTo("room-message lobby 在吗").find("error: the concierge is not in chat room lobby"),
              std::string::npos);
    EXPECT_NE(run.answerTo("room-enter lobby").find("the concierge is in chat room lobby (the app shows no chat room lobby)"),
              std::string::npos);

    // Zero serves as "not found": position 0 holds the start-up screen under the command "", so no
    // room command can be there. The loop stops at the first "room lobby" whose answer has no
    // error.
    size_t opened = 0;
    for (size_t i = 0; i < run.answers().size() && !opened; ++i) {
        if (run.answers()[i].first == "room lobby" && run.answers()[i].second.find("error") == std::string::npos)
            opened = i;
    }
    ASSERT_NE(opened, 0u);
    std::string room = run.answers()[opened].second;
    EXPECT_NE(room.find("while joining, the screen showed \"正在加入聊天室...\""), std::string::npos) << room;
    EXPECT_EQ(room.find("has not answered"), std::string::npos) << room;
    EXPECT_NE(room.find("[输入新消息]"), std::string::npos) << room;

    std::string said = run.answerTo("room-message lobby 大家好，我是管家");
    EXPECT_NE(said.find("管家 小柯: 大家好，我是管家"), std::string::npos) << said;
    EXPECT_EQ(said.find("not heard"), std::string::npos) << said;
    EXPECT_NE(run.answerTo("room-people lobby").find("the concierge sees corvel_u1001"), std::string::npos)
        << run.answerTo("room-people lobby");

    // Taken out: the hint shows and the room's chat closes.
    std::string kicked = run.answerTo("room-kick lobby");
    EXPECT_NE(kicked.find("overlay: 你已被移出聊天室lobby"), std::string::npos) << kicked;
    EXPECT_EQ(kicked.find("[输入新消息]"), std::string::npos) << kicked;

    // Counting from the opened room, the answers are the message at +1, people at +2, the kick at
    // +3 and the second "room lobby" at +4. After that come back at +5 and people at +6.
    std::string reopened = run.answers()[opened + 4].second;
    EXPECT_NE(reopened.find("[输入新消息]"), std::string::npos) << reopened;
    // Starting at opened + 5 skips the first "room-people lobby" at +2 and reaches the one after
    // back.
    std::string left = run.answerTo("room-people lobby", opened + 5);
    EXPECT_NE(left.find("the concierge sees nobody else"), std::string::npos) << left;

    EXPECT_NE(run.answerTo("room-destroy lobby 散会").find("the concierge ended chat room lobby"), std::string::npos);
    // Starting at opened + 4 skips the first kick at +3 and reaches the one sent after the room
    // was ended.
    EXPECT_NE(run.answerTo("room-kick lobby", opened + 4).find("error: "), std::string::npos)
        << run.answerTo("room-kick lobby", opened + 4);
}

}  // namespace
