#include <cstdio>

int main()
{
    std::puts("Corvel: the app core is not built yet; nothing to show.");
    return 0;
}
