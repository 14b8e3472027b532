#pragma once

// The program's entry into the application: registers the application delegate class and hands
// control to the application loop with "AppDelegate" as the delegate. Returns the loop's result.
// Call it on the main thread; the process's own main() lives in the program, not here.

int corvelMain(int argc, char** argv);
