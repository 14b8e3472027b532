#pragma once

// Lets any screen close the keyboard with a tap anywhere on its view: while the keyboard is shown, a
// tap recogniser sits on the screen's view; it goes when the keyboard hides, so taps reach the view's
// controls again.
//
// The keyboard observers refer to the screen weakly and are owned by it: they stop when it goes.
// Main thread only.

#include <memory>

class UIViewController;

void setupForDismissKeyboard(const std::shared_ptr<UIViewController>& screen);
// Ends editing in the screen's view, closing the keyboard.
void tapAnywhereToDismissKeyboard(UIViewController& screen);
