/*
 * Keeps the single first responder in a file-level pointer and passes router events and touches up
 * the chain through nextResponder. A handoff first asks the current holder to resign; while it
 * resigns, a flag records whether the newcomer takes keyboard input.
 */
#include "platform/ui/UIResponder.h"

#include "platform/ui/UITouch.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

static UIResponder* firstResponder = nullptr;
static bool changing = false;

UIResponder::~UIResponder()
{
    // A destroyed responder must not stay behind as a dangling first responder.
    if (firstResponder == this)
        firstResponder = nullptr;
}

bool UIResponder::becomeFirstResponder()
{
    if (firstResponder == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (firstResponder) {
        // Set only for the length of the resign call, so the old holder can read
        // isFirstResponderChanging and leave the keyboard up for a text input.
        changing = takesKeyboardInput();
        bool resigned = firstResponder->resignFirstResponder();
        changing = false;
        // A refusal leaves the old responder in place and this one not first.
        if (!resigned)
            return false;
    }
    firstResponder = this;
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (firstResponder == this)
        firstResponder = nullptr;
    return true;
}

bool UIResponder::isFirstResponder() const
{
    return firstResponder == this;
}

bool UIResponder::isFirstResponderChanging()
{
    return changing;
}

UIResponder* UIResponder::currentFirstResponder()
{
    return firstResponder;
}

void UIResponder::routerEventWithName(const std::string& name, const Value& userInfo)
{
    if (auto* next = nextResponder())
        next->routerEventWithName(name, userInfo);
}

void UIResponder::touchesBegan(const UITouch& touch)
{
    if (auto* next = nextResponder())
        next->touchesBegan(touch);
}

void UIResponder::touchesEnded(const UITouch& touch)
{
    if (auto* next = nextResponder())
        next->touchesEnded(touch);
}

void UIResponder::touchesCancelled(const UITouch& touch)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(touch);
}

std::string UIResponder::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // If demangling fails, the raw typeid name is kept, and the buffer is freed either way.
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return name;
}
