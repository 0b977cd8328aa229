// corvane: configures the supported gaming peripherals. Takes no arguments.
#include "shell/Startup.h"

int main() { return shell::RunCorvane(); }
