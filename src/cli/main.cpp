#include "cli/CliApp.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return korvex::cli::CliApp::Run(argc, argv);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "korvex-cli: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "korvex-cli: an unknown failure occurred\n");
    }
    return 1;
}
