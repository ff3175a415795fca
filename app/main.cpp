// The program's entry: the platform's application lives on this stack, so it is gone
// before main returns; the framework runs the program inside it.
#include "Application.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    PlatformApplication platform(argc, argv);
    return _Main(argc, argv);
}
