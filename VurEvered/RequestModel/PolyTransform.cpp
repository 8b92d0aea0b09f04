/*
 * Fits two polynomials by solving the normal equations, one for each output coordinate, and then
 * evaluates them point by point. Fitting and evaluation share setXY(), which centres and scales
 * the input and fills the power tables, so both must use the same centre, scale and term order.
 * setup() has to succeed before the results of transform() mean anything.
 */
#include "PolyTransform.h"

#include <cmath>

#include "COruPtArray.h"
#include "Matrix.h"

void PolynomialTransformation::setXY(const COruPt& p) {
    const double x = (p.x - m_centre.x) * m_scale, y = (p.y - m_centre.y) * m_scale;
    m_powX[0] = m_powY[0] = 1.0;
    for (int k = 1; k <= m_order; ++k) {
        m_powX[k] = m_powX[k - 1] * x;
        m_powY[k] = m_powY[k - 1] * y;
    }
}

bool PolynomialTransformation::setup(COruPtArray& from, COruPtArray& to, int order) {
    m_valid = false;
    m_order = order < 0 ? 0 : order;
    // Order 5 gives 6 * 7 / 2 = 21 terms, so at least 21 pairs are needed.
    m_terms = (m_order + 1) * (m_order + 2) / 2;
    m_powX.assign(static_cast<size_t>(m_order) + 1, 0.0);
    m_powY.assign(static_cast<size_t>(m_order) + 1, 0.0);
    m_coefX.assign(static_cast<size_t>(m_terms), 0.0);
    m_coefY.assign(static_cast<size_t>(m_terms), 0.0);
    const int n = static_cast<int>(from.getCount());
    if (n < m_terms || to.getCount() < n)
        return false;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (int k = 0; k < n; ++k) {
        const COruPt& p = *from.getAt(k);
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    m_centre = COruPt((minX + maxX) / 2, (minY + maxY) / 2);
    const double span = std::fmax(maxX - minX, maxY - minY) / 2;
    // When the control points coincide the span is 0, and a scale of 1 avoids dividing by it.
    m_scale = span > 0 && std::isfinite(span) ? 1.0 / span : 1.0;

    Matrix A(n, m_terms), B(n, m_terms);
    Vector vX, vY;
    vX.reset(n);
    vY.reset(n);
    for (int k = 0; k < n; ++k) {
        setXY(*from.getAt(k));
        int t = 0;
        // transform() walks the terms in this same order. For j = 2 the columns of A are x², xy,
        // y² and those of B are y², yx, x², so the leading power belongs to the coordinate being
        // fitted.
        for (int j = 0; j <= m_order; ++j)
            for (int i = 0; i <= j; ++i, ++t) {
                A.at(k, t) = m_powX[j - i] * m_powY[i];
                B.at(k, t) = m_powY[j - i] * m_powX[i];
            }
        vX[k] = to.getAt(k)->x;
        vY[k] = to.getAt(k)->y;
    }
    auto solve = [](const Matrix& M, const Vector& v, std::vector<double>& coef) {
        Matrix Mt, normal, inverse;
        Mt.transposeOf(M);
        // The product is square, terms by terms, however many points there are; createInverse()
        // then destroys it, so it is not used again.
        normal.multiply(Mt, M);
        if (!normal.createInverse(inverse))
            return false;
        Vector rhs, c;
        rhs.productOf(Mt, v);
        c.productOf(inverse, rhs);
        for (int t = 0; t < c.size(); ++t) {
            if (!std::isfinite(c[t]))
                return false;
            coef[static_cast<size_t>(t)] = c[t];
        }
        return true;
    };
    // The second fit is skipped when the first fails. Coefficients may be partly written by then,
    // and only m_valid tells.
    m_valid = solve(A, vX, m_coefX) && solve(B, vY, m_coefY);
    return m_valid;
}

bool PolynomialTransformation::transform(const COruPt& in, COruPt& out) {
    // Before the first setup() the power tables are empty and the point passes through unchanged.
    // A failed setup() has already sized them, so callers must check its result.
    if (m_powX.empty()) {
        out = in;
        return true;
    }
    setXY(in);
    double x = 0, y = 0;
    int t = 0;
    for (int j = 0; j <= m_order; ++j)
        for (int i = 0; i <= j; ++i, ++t) {
            x += m_coefX[static_cast<size_t>(t)] * m_powX[j - i] * m_powY[i];
            y += m_coefY[static_cast<size_t>(t)] * m_powY[j - i] * m_powX[i];
        }
    out.x = x;
    out.y = y;
    return true;
}
