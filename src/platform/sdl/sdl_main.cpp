// three: the show in a window. It takes no arguments.
#include "driver/demo.h"

int main() {
    return demo_main();
}
