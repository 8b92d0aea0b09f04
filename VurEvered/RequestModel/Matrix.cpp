/*
 * Dense matrix and vector arithmetic in which products and transposes are built in a separate
 * result and then moved into place, so the target may also be an operand. Resizing clears the
 * contents only when the shape really changes. The inversion combines the row operations, applying
 * each step to the matrix and to the growing inverse alike.
 */
#include "Matrix.h"

#include <cmath>
#include <utility>

// Asking for the current shape again keeps the old entries, so a caller that needs zeros cannot
// count on this call for them. Negative sizes become 0.
void Matrix::set(int rows, int cols) {
    if (rows < 0)
        rows = 0;
    if (cols < 0)
        cols = 0;
    if (rows == m_rows && cols == m_cols)
        return;
    m_rows = rows;
    m_cols = cols;
    m_data.assign(static_cast<size_t>(rows) * cols, 0.0);
}

// When the inner sizes differ, this matrix is left as it was and nothing reports it.
void Matrix::multiply(const Matrix& a, const Matrix& b) {
    if (a.m_cols != b.m_rows)
        return;
    Matrix result(a.m_rows, b.m_cols);
    for (int r = 0; r < a.m_rows; ++r)
        for (int c = 0; c < b.m_cols; ++c) {
            long double sum = 0;
            for (int k = 0; k < a.m_cols; ++k)
                sum += static_cast<long double>(a.at(r, k)) * b.at(k, c);
            result.at(r, c) = static_cast<double>(sum);
        }
    *this = std::move(result);
}

void Matrix::transposeOf(const Matrix& m) {
    Matrix result(m.m_cols, m.m_rows);
    for (int r = 0; r < m.m_rows; ++r)
        for (int c = 0; c < m.m_cols; ++c)
            result.at(c, r) = m.at(r, c);
    *this = std::move(result);
}

void Matrix::setIdentity() {
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            at(r, c) = r == c ? 1.0 : 0.0;
}

void Matrix::multiplyRow(int r, double f) {
    for (int c = 0; c < m_cols; ++c)
        at(r, c) *= f;
}

void Matrix::subtractRows(int a, int b, double f) {
    for (int c = 0; c < m_cols; ++c)
        at(a, c) -= f * at(b, c);
}

// Copies as many entries as the shorter of the two has; the rest of the column keeps its values.
void Matrix::setColumn(int c, const Vector& v) {
    for (int r = 0; r < m_rows && r < v.size(); ++r)
        at(r, c) = v[r];
}

void Matrix::swapRows(int a, int b) {
    if (a == b)
        return;
    for (int c = 0; c < m_cols; ++c)
        std::swap(at(a, c), at(b, c));
}

bool Matrix::createInverse(Matrix& inv) {
    inv.set(m_rows, m_cols);
    inv.setIdentity();
    if (m_rows != m_cols)
        return false;
    const int n = m_rows;
    // The largest entry of the matrix scales the test for a vanishing pivot.
    double scale = 0;
    for (double v : m_data)
        scale = std::fmax(scale, std::fabs(v));
    // An all-zero or empty matrix has scale 0 and ends here; an infinite entry fails the second
    // test.
    if (!(scale > 0) || !std::isfinite(scale))
        return false;
    for (int i = 0; i < n; ++i) {
        // Partial pivoting: the row with the largest entry in column i.
        int pivotRow = i;
        for (int r = i + 1; r < n; ++r)
            if (std::fabs(at(r, i)) > std::fabs(at(pivotRow, i)))
                pivotRow = r;
        // Kept in a local because the division below overwrites the pivot entry itself in its
        // first step.
        const double p = at(pivotRow, i);
        // The limit is relative: with a largest entry of 1000 the pivot must exceed 1e-12. The
        // negated form also rejects a pivot that is not a number.
        if (!(std::fabs(p) > scale * 1e-15))
            return false;
        swapRows(i, pivotRow);
        inv.swapRows(i, pivotRow);
        // Columns left of i are already zero in this row from the earlier steps, so the work can
        // start at i. The inverse has no such zeros and needs its full row.
        for (int c = i; c < n; ++c)
            at(i, c) /= p;
        inv.multiplyRow(i, 1.0 / p);
        for (int r = 0; r < n; ++r) {
            if (r == i)
                continue;
            const double e = at(r, i);
            if (e == 0.0)
                continue;
            for (int c = i; c < n; ++c)
                at(r, c) -= e * at(i, c);
            inv.subtractRows(r, i, e);
        }
    }
    return true;
}

void Vector::reset(int n) {
    if (n < 0)
        n = 0;
    if (n == m_n)
        return;
    m_n = n;
    m_data.assign(static_cast<size_t>(n), 0.0);
}

// Sums over the shorter of the column count and v's size, so missing entries of v count as zero.
void Vector::productOf(const Matrix& m, const Vector& v) {
    Vector result;
    result.reset(m.rows());
    for (int r = 0; r < m.rows(); ++r) {
        long double sum = 0;
        for (int c = 0; c < m.cols() && c < v.size(); ++c)
            sum += static_cast<long double>(m.at(r, c)) * v[c];
        result[r] = static_cast<double>(sum);
    }
    *this = std::move(result);
}

void VectorI::reset(int n) {
    if (n < 0)
        n = 0;
    if (n == m_n)
        return;
    m_n = n;
    m_data.assign(static_cast<size_t>(n), 0);
}
