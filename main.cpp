#include <cstdio>

int main(int argc, char** argv)
{
    std::fputs("vesk-bridge: the command frame is not built yet\n", stderr);
    return 1;
}
