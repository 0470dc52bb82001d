// datatool: builds and inspects the game's data files.

#include "datatool/Command.h"

int main(int argc, char** argv) { return DatatoolRun(std::vector<std::string>(argv + 1, argv + argc)); }
