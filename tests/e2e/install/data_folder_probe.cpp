// Stands where one of our programs would stand and writes to the file its
// first argument names what it finds there: the data folder, whether the
// reception room reads its curves and magnetic model from it, and the point
// of each ZIP code given after.
#include <charconv>
#include <fstream>
#include <string>

#include "cli/installed.h"
#include "reception/curves.h"
#include "reception/magnetic.h"
#include "reception/zip_points.h"

namespace {

std::string shortest(double value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : "?";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    std::ofstream out(argv[1], std::ios::binary);
    const std::string& data = cli::data_folder();
    out << "data " << data << "\n";
    std::string error;
    reception::CurveTables curves;
    out << "curves " << (reception::load_curves(data, curves, error) ? "read" : error) << "\n";
    reception::MagneticModel model;
    out << "magnetic " << (reception::load_magnetic_model(data, model, error) ? shortest(model.epoch) : error)
        << "\n";
    for (int k = 2; k < argc; ++k) {
        std::optional<reception::ZipPoint> point = reception::find_zip_point(data, argv[k], error);
        out << argv[k] << " "
            << (point ? shortest(point->latitude) + "," + shortest(point->longitude) : "none " + error) << "\n";
    }
    return out ? 0 : 1;
}
