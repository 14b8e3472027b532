#include <cstdio>

int main()
{
    std::puts("corvel-service: the local travel service is not built yet.");
    return 0;
}
