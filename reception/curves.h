// The FCC's TV propagation curves (47 CFR 73.699) and its way of reading
// them: the field a station puts at a place, from its ERP, its antenna's
// height above average terrain (HAAT), its channel and the distance.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "reception/akima.h"

namespace reception {

// The bands of the TV channels: each has its own curves and threshold.
enum class Band { vhf_low, vhf_high, uhf };

// The band of a TV channel (2-69, as the lists hold them): 2-6 VHF-low,
// 7-13 VHF-high, 14 and up UHF.
Band band_of(int channel);

// "VHF-low", "VHF-high" or "UHF".
std::string_view band_name(Band band);

// The six tables of the data folder's fcc-curves/: F(50,50) and F(50,10)
// for each band, for 1 kW ERP, by distance (km) and HAAT (m).
struct CurveTables {
    AkimaSurface f50_50[3], f50_10[3];  // by Band
};

// The tables from `data_folder`/fcc-curves/; false, with the file and what
// is wrong with it in `error`, when one is missing or is not such a table.
bool load_curves(const std::string& data_folder, CurveTables& tables, std::string& error);

// Field strengths at the place, dBu (dB above 1 uV/m): exceeded at 50 % of
// the places 50 %, 10 % and 90 % of the time.
struct Fields {
    double f50_50, f50_10, f50_90;
};

// The FCC curves' F(50,50), F(50,10) and F(50,90) = 2 F(50,50) - F(50,10)
// for a station of `erp_kw` on `channel` at `distance_km`.  The HAAT is
// taken as 30 m when lower (0 and negative included) and 1600 m when
// higher; closer than 1.5 km the field is that of free space, the distance
// taken as at least 100 m; below 15 km F(50,10) is F(50,50).  None past
// 300 km, where the curves end, and for a station of no power.
std::optional<Fields> predict(const CurveTables& tables, int channel, double erp_kw, double haat_m, double distance_km);

// The farthest distance the curves predict for, km.
constexpr double farthest_km = 300;

}  // namespace reception
