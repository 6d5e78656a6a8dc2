#include "reception/akima.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace reception {

namespace {

// The slopes between successive nodes, with two more at each end by
// Akima's end rule (each extra slope is twice its neighbour less the next
// one: the data's ends continued as parabolas).  Slope k of the data is at
// index k + 2.
std::vector<double> extended(std::vector<double> slopes) {
    size_t n = slopes.size();
    std::vector<double> out(n + 4);
    std::copy(slopes.begin(), slopes.end(), out.begin() + 2);
    out[1] = 2 * out[2] - out[3];
    out[0] = 2 * out[1] - out[2];
    out[n + 2] = 2 * out[n + 1] - out[n];
    out[n + 3] = 2 * out[n + 2] - out[n + 1];
    return out;
}

struct Weights {
    double before, after;  // of the slope before the node and the one after it
};

// Akima's weights at node k of slopes m (extended): the slope on the side
// where the slopes change less counts more; equal weights where neither
// side changes.
Weights weights_at(const std::vector<double>& m, size_t k) {
    double before = std::fabs(m[k + 3] - m[k + 2]);
    double after = std::fabs(m[k + 1] - m[k]);
    double sum = before + after;
    if (sum == 0) return {0.5, 0.5};
    return {before / sum, after / sum};
}

}  // namespace

AkimaSurface akima_surface(std::vector<double> x, std::vector<double> y, std::vector<double> z) {
    AkimaSurface s;
    s.x = std::move(x);
    s.y = std::move(y);
    s.z = std::move(z);
    size_t nx = s.x.size(), ny = s.y.size();
    auto at = [ny](size_t i, size_t j) { return i * ny + j; };
    s.zx.assign(nx * ny, 0);
    s.zy.assign(nx * ny, 0);
    s.zxy.assign(nx * ny, 0);

    // Slopes along x for each j, along y for each i.
    std::vector<std::vector<double>> mx(ny), my(nx);
    for (size_t j = 0; j < ny; ++j) {
        std::vector<double> m(nx - 1);
        for (size_t i = 0; i + 1 < nx; ++i) m[i] = (s.z[at(i + 1, j)] - s.z[at(i, j)]) / (s.x[i + 1] - s.x[i]);
        mx[j] = extended(std::move(m));
    }
    for (size_t i = 0; i < nx; ++i) {
        std::vector<double> m(ny - 1);
        for (size_t j = 0; j + 1 < ny; ++j) m[j] = (s.z[at(i, j + 1)] - s.z[at(i, j)]) / (s.y[j + 1] - s.y[j]);
        my[i] = extended(std::move(m));
    }

    // The cells' mixed differences, extended the same way in x, then in y:
    // c[k][l] for cell (k - 2, l - 2).
    std::vector<std::vector<double>> c(nx + 3);
    {
        std::vector<std::vector<double>> inner(ny - 1);
        for (size_t j = 0; j + 1 < ny; ++j) {
            std::vector<double> d(nx - 1);
            for (size_t i = 0; i + 1 < nx; ++i) d[i] = (mx[j + 1][i + 2] - mx[j][i + 2]) / (s.y[j + 1] - s.y[j]);
            inner[j] = extended(std::move(d));
        }
        for (size_t k = 0; k < nx + 3; ++k) {
            std::vector<double> d(ny - 1);
            for (size_t j = 0; j + 1 < ny; ++j) d[j] = inner[j][k];
            c[k] = extended(std::move(d));
        }
    }

    for (size_t i = 0; i < nx; ++i) {
        for (size_t j = 0; j < ny; ++j) {
            Weights wx = weights_at(mx[j], i);
            Weights wy = weights_at(my[i], j);
            s.zx[at(i, j)] = wx.before * mx[j][i + 1] + wx.after * mx[j][i + 2];
            s.zy[at(i, j)] = wy.before * my[i][j + 1] + wy.after * my[i][j + 2];
            s.zxy[at(i, j)] = wx.before * (wy.before * c[i + 1][j + 1] + wy.after * c[i + 1][j + 2]) +
                              wx.after * (wy.before * c[i + 2][j + 1] + wy.after * c[i + 2][j + 2]);
        }
    }
    return s;
}

namespace {

// The cell whose patch covers u: the one it lies in, or the edge cell past
// either end.
size_t cell_of(const std::vector<double>& nodes, double u) {
    auto above = std::upper_bound(nodes.begin() + 1, nodes.end() - 1, u);
    return size_t(above - nodes.begin()) - 1;
}

// The cubic Hermite basis at t in a cell of width h: the weights of the
// values at its two ends and of the derivatives there.
struct Basis {
    double value0, value1, slope0, slope1;
};

Basis basis(double t, double h) {
    double t2 = t * t, t3 = t2 * t;
    return {1 - 3 * t2 + 2 * t3, 3 * t2 - 2 * t3, h * (t - 2 * t2 + t3), h * (t3 - t2)};
}

}  // namespace

double akima_value(const AkimaSurface& s, double u, double v) {
    size_t i = cell_of(s.x, u), j = cell_of(s.y, v);
    size_t ny = s.y.size();
    double hx = s.x[i + 1] - s.x[i], hy = s.y[j + 1] - s.y[j];
    Basis bx = basis((u - s.x[i]) / hx, hx), by = basis((v - s.y[j]) / hy, hy);
    const double vx[2] = {bx.value0, bx.value1}, gx[2] = {bx.slope0, bx.slope1};
    const double vy[2] = {by.value0, by.value1}, gy[2] = {by.slope0, by.slope1};
    double sum = 0;
    for (size_t a = 0; a < 2; ++a) {
        for (size_t b = 0; b < 2; ++b) {
            size_t k = (i + a) * ny + j + b;
            sum +=
                s.z[k] * vx[a] * vy[b] + s.zx[k] * gx[a] * vy[b] + s.zy[k] * vx[a] * gy[b] + s.zxy[k] * gx[a] * gy[b];
        }
    }
    return sum;
}

}  // namespace reception
