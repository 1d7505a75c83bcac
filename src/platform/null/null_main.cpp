// three-null: the show on the null host, from the current directory's DATA, as fast as it draws,
// with nothing shown or heard. It takes no arguments.
#include "driver/demo.h"

int main() {
    return demo_main();
}
