// Entry point of the maker's packing tool.
#include <iostream>

int main()
{
    std::cout << "orvostore-pack " << ORVOSTORE_VERSION << "\n";
    return 0;
}
