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

namespace {

std::string read_through(const char* name) {
    std::FILE* f = files_open(name, "rb");
    if (f == nullptr) return "<none>";
    char buffer[64] = {};
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, got);
}

// The DATA the show reads can come from elsewhere; what it writes stays where it runs.
TEST(Files, DataFolderForReadingOnly) {
    TempDir dir;
    std::filesystem::create_directories("elsewhere/data/pic");
    write_text_file("elsewhere/data/pic/logo.bmp", "there");
    write_text_file("elsewhere/Error.log", "not this one");
    std::filesystem::create_directories("DATA/PIC");
    write_text_file("DATA/PIC/LOGO.BMP", "here");
    write_text_file("DATA/PIC/vurtek.BMP", "only here");

    files_set_data_dir("elsewhere");
    EXPECT_EQ(read_through("DATA\\PIC\\LOGO.BMP"), "there");
    EXPECT_EQ(read_through("data\\PIC\\LOGO.BMP"), "there");
    EXPECT_EQ(read_through("DATA\\PIC\\vurtek.BMP"), "<none>") << "nothing falls back";
    EXPECT_EQ(read_through("Error.log"), "<none>") << "only names under DATA move";
    std::FILE* written = files_open("DATA\\PIC\\new.bmp", "wb");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    EXPECT_TRUE(std::filesystem::exists("DATA/PIC/new.bmp"));
    EXPECT_FALSE(std::filesystem::exists("elsewhere/data/pic/new.bmp"));
    EXPECT_EQ(files_open("DATA\\..\\..\\x", "rb"), nullptr);

    files_set_data_dir(nullptr);
    EXPECT_EQ(read_through("DATA\\PIC\\LOGO.BMP"), "here");
}

TEST(Files, DefaultDataFolder) {
    TempDir dir;
    const std::string root = dir.path();
    std::filesystem::create_directories("build/DATA");
    std::filesystem::create_directories("usr/bin");
    std::filesystem::create_directories("usr/share/three/DATA");
    std::filesystem::create_directories("bare/bin");
    std::filesystem::create_directories("run");
    struct Case {
        const char* cwd;
        const char* exe;    // below the temporary folder
        const char* found;  // "": none; a leading '/' is below the temporary folder
    };
    const Case cases[] = {
        {"run", "/build/three", "/build"},                     // a build tree
        {"run", "/usr/bin/three", "/usr/bin/../share/three"},  // installed
        {"run", "/bare/bin/three", ""},
        {"build", "/usr/bin/three", "."},  // the current folder's DATA first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cwd) + " " + c.exe);
        std::filesystem::current_path(root + "/" + c.cwd);
        char found[4096] = "";
        const bool ok = files_find_data_dir((root + c.exe).c_str(), found, sizeof found);
        EXPECT_EQ(ok, c.found[0] != '\0');
        EXPECT_EQ(found, c.found[0] == '/' ? root + c.found : std::string(c.found));
    }
    std::filesystem::current_path(root);
}

}  // namespace
