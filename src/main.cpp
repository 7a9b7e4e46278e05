/*
 * Enters the program through runTessaly, whose result becomes the exit code.
 */
#include "app/Startup.h"

int main(int argc, char** argv) {
    return tessaly::runTessaly(argc, argv);
}
