// A test's temporary folder, entered, holding the empty DATA/PIC and DATA/SCREEN that the
// picture loader reads from and the screenshot writer writes to.
#pragma once
#include <filesystem>

#include "support/temp_dir.h"

class PictureFolder : public TempDir {
public:
    PictureFolder() {
        std::filesystem::create_directories("DATA/PIC");
        std::filesystem::create_directories("DATA/SCREEN");
    }
};
