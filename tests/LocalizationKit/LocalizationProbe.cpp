// A stand-in for the command-line tool: prints the localized text of each key given,
// one per line, looked up as the tool does it.
#include "LocalizationKit/CLILocalization.h"

#include <iostream>

int main(int argc, char** argv)
{
    for (int index = 1; index < argc; ++index) {
        std::cout << LocalizationKit::CLILocalization::string(argv[index]) << '\n';
    }
    return 0;
}
