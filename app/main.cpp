// Orlisk's entry point: everything happens in run().
#include "app/lib/run.h"

int main(int argc, char** argv) { return orlisk::run(argc, argv); }
