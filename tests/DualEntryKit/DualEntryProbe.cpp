// A stand-in for the windowed application: runs the start-up guard, then says it runs.
#include "DualEntryKit/DualEntryRules.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> commandLine(argv, argv + argc);
    DualEntryKit::DualEntryRules::exitIfMisusedFromIdentity(LocalizationKit::Bundle::main(), commandLine, 64);
    std::cout << "running\n";
    return 0;
}
