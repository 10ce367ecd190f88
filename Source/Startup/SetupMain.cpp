// Entry point of the setup program.
#include <cstring>
#include <iostream>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "OrvoStore Setup " << ORVOSTORE_VERSION << "\n";
            return 0;
        }
    }
    std::cout << "OrvoStore Setup " << ORVOSTORE_VERSION << "\n";
    return 0;
}
