#include <iostream>

#include "cli_run.h"

int main(int argc, char** argv) { return vt::cli::run(argc, argv, std::cout, std::cerr); }
