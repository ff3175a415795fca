// The program's entry: hands control to the framework with the start-up routine.
#include "Application.h"
#include "Startup.h"

int main(int argc, char** argv)
{
    return _Main(argc, argv);
}
