#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

std::string mapped(const char* name) {
    char out[4096];
    return files_map_name(name, out, sizeof out) ? std::string(out) : std::string("<refused>");
}

TEST(Files, DosNamesMapOntoTheCurrentDirectory) {
    TempDir dir;
    std::filesystem::create_directories("DATA/PIC");
    write_text_file("DATA/PIC/LOGO.BMP", "x");
    write_text_file("DATA/PIC/disturb3.bmp", "x");
    std::filesystem::create_directories("data2/Pic");
    write_text_file("data2/Pic/a.txt", "x");
    write_text_file("data2/Pic/A.TXT", "x");

    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"DATA\\PIC\\LOGO.BMP", "DATA/PIC/LOGO.BMP"},
        {"data\\pic\\logo.bmp", "DATA/PIC/LOGO.BMP"},  // case folded per component
        {"DATA\\PIC\\disturb3.BMP",
         "DATA/PIC/disturb3.bmp"},  // only where the exact name is missing
        {"DATA\\SCREEN\\shot0.bmp",
         "DATA/SCREEN/shot0.bmp"},                 // a file not there yet keeps its name
        {"DATA2\\PIC\\a.txt", "data2/Pic/a.txt"},  // exact name wins over two candidates
        {"Error.log", "Error.log"},
        {".\\Error.log", "Error.log"},
        {"..\\secret", "<refused>"},
        {"DATA\\..\\..\\etc\\passwd", "<refused>"},
        {"\\etc\\passwd", "<refused>"},
        {"/etc/passwd", "<refused>"},
        {"C:\\AUTOEXEC.BAT", "<refused>"},
        {"", "<refused>"},
        {"DATA\\\\PIC", "<refused>"},
    };
    for (const Case& c : cases) EXPECT_EQ(mapped(c.name), c.path) << c.name;

    // Two entries that differ only in case: not guessed.
    EXPECT_EQ(mapped("data2\\pic\\a.Txt"), "data2/Pic/a.Txt");
}

TEST(Files, OpenReadsThroughTheMapping) {
    TempDir dir;
    std::filesystem::create_directories("DATA");
    write_text_file("DATA/THREE.XM", "module");
    std::FILE* f = files_open("DATA\\three.xm", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, 6, f), 6u);
    std::fclose(f);
    EXPECT_STREQ(buffer, "module");
    EXPECT_EQ(files_open("..\\x", "w"), nullptr);
}

TEST(Files, OnlyRegularFilesOpen) {
    TempDir dir;
    std::filesystem::create_directories("DATA/PIC/LOGO.BMP");
    write_text_file("real.bmp", "BM");
    std::filesystem::create_symlink("../../real.bmp", "DATA/PIC/linked.bmp");
    ASSERT_EQ(mkfifo("DATA/three.xm", 0600), 0);
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    const Case cases[] = {
        {"DATA\\PIC\\LOGO.BMP", "rb", false},  // a directory
        {"DATA\\PIC\\LOGO.BMP", "w+", false},
        {"DATA\\three.xm", "rb", false},        // a pipe: opening it would wait for a writer
        {"DATA\\PIC\\linked.bmp", "rb", true},  // a link to a regular file
        {"DATA\\PIC\\new.bmp", "wb", true},     // not there yet: created
    };
    for (const Case& c : cases) {
        std::FILE* f = files_open(c.name, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
        if (f != nullptr) std::fclose(f);
    }
}

}  // namespace
