// Akima's bivariate interpolation over a rectangular grid (H. Akima, CACM
// 17(1), 1974): a bicubic patch per cell from the value and the partial
// derivatives at its four corners, the derivatives estimated from local
// slopes so that the surface follows the data without the overshoot of a
// spline.  Past the last node the surface of the edge cell goes on.
#pragma once

#include <vector>

namespace reception {

struct AkimaSurface {
    std::vector<double> x, y;  // the nodes, strictly increasing, at least 3 each
    // At node (i, j), index i * y.size() + j: the value and its estimated
    // partial derivatives.
    std::vector<double> z, zx, zy, zxy;
};

// The surface through z (z[i * y.size() + j] at x[i], y[j]).
AkimaSurface akima_surface(std::vector<double> x, std::vector<double> y, std::vector<double> z);

// The surface's value at (u, v), inside the grid or past it.
double akima_value(const AkimaSurface& surface, double u, double v);

}  // namespace reception
