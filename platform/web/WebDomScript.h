#pragma once

// The script that builds a page's DOM (document, elements, window, location, history, timers,
// console, alert) over the native functions of ScriptRuntime. It evaluates to a function that takes
// the native object and returns the runtime's hooks: fire(timer), load(), click(element).
extern const char* const kWebDomScript;
