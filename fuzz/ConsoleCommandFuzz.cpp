// The command lines a person types into `corvel` (or a script holds). The input is up to four lines,
// run against a small screen: tabs, a bar, a list, a label, a button and a field. No line may crash
// the program, and no answer may carry a control character a terminal would act on.

#include "ScratchFolder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/im/ImClient.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "service/console/Console.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMostLines = 4;

// A list of 30 rows, "行 0" to "行 29".
class ListSource : public UITableViewDataSource {
public:
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 30; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table, NSIndexPath path) override
    {
        auto cell = table->dequeueReusableCellWithIdentifierForIndexPath("Row", path);
        cell->textLabel()->setText("行 " + std::to_string(path.row));
        return cell;
    }
};

std::shared_ptr<UIWindow> makeScreen(const std::shared_ptr<ListSource>& source)
{
    auto list = std::make_shared<UIViewController>();
    list->setTitle("列表");
    list->setTabBarItem(std::make_shared<UITabBarItem>("列表", nullptr, nullptr));
    auto table = std::make_shared<UITableView>(UIScreen::mainScreen().bounds());
    table->registerClass([](const std::string& id) {
        return std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, id);
    }, "Row");
    table->setDataSource(source);
    list->view()->addSubview(table);

    auto form = std::make_shared<UIViewController>();
    form->setTabBarItem(std::make_shared<UITabBarItem>("表单", nullptr, nullptr));
    auto label = std::make_shared<UILabel>(CGRectMake(20, 100, 300, 30));
    label->setText("点了 0 次");
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(20, 200, 120, 44));
    button->setTitle("加一", UIControlStateNormal);
    button->addTarget(form.get(), [label](UIControl*) { label->setText(label->text() + "+"); },
                      UIControlEventTouchUpInside);
    auto field = std::make_shared<UITextField>(CGRectMake(20, 260, 300, 40));
    field->setPlaceholder("说点什么");
    form->view()->addSubview(label);
    form->view()->addSubview(button);
    form->view()->addSubview(field);

    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({std::make_shared<UINavigationController>(list), form});
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    return window;
}

void checkVisible(const std::string& text)
{
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7f)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    useScratchDataFolder();  // the messaging history of a chat message
    UIApplication::sharedApplication().reset();
    ImClient::shared().reset();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
    auto source = std::make_shared<ListSource>();
    auto window = makeScreen(source);
    Console console;

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    for (int line = 0; line < kMostLines && start <= input.size() && !console.quitRequested(); ++line) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        checkVisible(console.execute(input.substr(start, end - start)).text);
        start = end + 1;
    }

    window.reset();
    UIApplication::sharedApplication().reset();
    ImClient::shared().reset();  // also the messages waiting for a log-in
    RunLoop::main().runUntilIdle();
    return 0;
}
