#include "datagen.hpp"

#include <fstream>
#include <system_error>

#include "bmp.hpp"
#include "pictures.hpp"
#include "song.hpp"
#include "xm.hpp"

namespace datagen {

std::vector<OutputFile> generate_all() {
    std::vector<OutputFile> files;
    files.push_back({"PIC/LOGO.BMP", encode_bmp8(quantize(make_logo()))});
    files.push_back({"PIC/disturb3.BMP", encode_bmp24(make_disturb())});
    files.push_back({"PIC/drimsel.BMP", encode_bmp24(make_drimsel())});
    files.push_back({"PIC/testcard.BMP", encode_bmp8(quantize(make_testcard()))});
    files.push_back({"PIC/vurtek.BMP", encode_bmp24(make_vurtek())});
    files.push_back({"three.xm", encode_xm(compose_song())});
    return files;
}

std::vector<std::string> output_directories() {
    return {"PIC", "SCREEN"};
}

std::string write_output(const std::filesystem::path& root, const std::vector<OutputFile>& files) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const std::string& dir : output_directories()) {
        const fs::path p = root / dir;
        fs::create_directories(p, ec);
        if (ec || !fs::is_directory(p, ec)) return "cannot create directory " + p.string();
    }
    for (const OutputFile& f : files) {
        const fs::path target = root / f.path;
        fs::path temp = target;
        temp += ".partial";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (out)
                out.write(reinterpret_cast<const char*>(f.bytes.data()),
                          std::streamsize(f.bytes.size()));
            out.close();
            if (!out) {
                fs::remove(temp, ec);
                return "cannot write " + temp.string();
            }
        }
        fs::rename(temp, target, ec);
        if (ec) {
            fs::remove(temp, ec);
            return "cannot rename " + temp.string() + " to " + target.string();
        }
    }
    return {};
}

}  // namespace datagen
