#include "chat/screen/ChatScreenFixture.h"

#include "chat/cells/ChatViewCell.h"
#include "platform/ui/UIMenuController.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ChatScreenThreadTest = ChatScreenTest;

// Pages, receives and deletes while the screen's queue builds rows: the lists the table reads stay
// whole, in step with each other and with the table.
TEST_F(ChatScreenThreadTest, PagingReceivingAndDeletingAtOnceKeepTheListsWhole)
{
    for (int i = 0; i < 300; ++i)
        stored("h" + std::to_string(i), i * 9.0);
    open();
    int deleted = 0;
    for (int round = 0; round < 12; ++round) {
        chat->onRefresh(chat->slimeView().get());
        for (int i = 0; i < 3; ++i) {
            auto message = std::make_shared<ImMessage>();
            message->setSender(concierge);
            message->setBodies({std::make_shared<ImTextBody>("r" + std::to_string(round) + "." + std::to_string(i))});
            ScriptedImTransport::shared()->receiveMessage(message);
        }
        // Delete a shown message while the page and the new messages are still being built.
        for (const auto& cell : chat->tableView()->visibleCells()) {
            auto row = std::dynamic_pointer_cast<ChatViewCell>(cell);
            auto indexPath = row ? chat->tableView()->indexPathForCell(row.get()) : std::nullopt;
            if (!indexPath || indexPath->row == 0)
                continue;
            if (user.longPress(row.get()) && user.chooseMenuItem("删除"))
                ++deleted;
            break;
        }
        // Let the page land before the next pull, which would otherwise be refused as a second pull.
        chat->messageQueue().sync([] {});
        RunLoop::main().runUntilIdle();
    }
    settle();

    EXPECT_GT(deleted, 0);
    const auto& rows = chat->dataSource();
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), long(rows.size()));
    std::vector<std::string> shownIds;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].isTimeRow()) {
            shownIds.push_back(rows[i].model->messageId());
            continue;
        }
        ASSERT_LT(i + 1, rows.size()) << "a time row at the end";
        EXPECT_FALSE(rows[i + 1].isTimeRow()) << "two time rows in a row at " << i;
    }
    std::vector<std::string> messageIds;
    for (const auto& message : chat->messages())
        messageIds.push_back(message->id());
    EXPECT_EQ(shownIds, messageIds);
    std::set<std::string> distinct(messageIds.begin(), messageIds.end());
    EXPECT_EQ(distinct.size(), messageIds.size()) << "no page was put on top twice";
    EXPECT_EQ(messageIds.size(), size_t(20 + 12 * 20 + 12 * 3 - deleted)) << "every older page came";
}

} // namespace
