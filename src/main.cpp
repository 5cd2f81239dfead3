#include "futtatas.h"

int main(int argc, char** argv) { return futtat(argc, argv); }
