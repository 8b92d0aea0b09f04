#pragma once

// Small dense linear algebra of the polynomial image reprojection: a
// row-major matrix of doubles, a vector of doubles and a vector of ints.

#include <vector>

class Vector;

class Matrix {
  public:
    Matrix() = default;
    Matrix(int rows, int cols) { set(rows, cols); }
    Matrix(const Matrix&) = default;
    Matrix& operator=(const Matrix&) = default;
    void copy(const Matrix& other) {
        if (this != &other)
            *this = other;
    }

    // New contents are zero when the shape changes.
    void set(int rows, int cols);
    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    double& at(int r, int c) { return m_data[static_cast<size_t>(r) * m_cols + c]; }
    double at(int r, int c) const { return m_data[static_cast<size_t>(r) * m_cols + c]; }

    // this = a * b, each entry summed in extended precision.
    void multiply(const Matrix& a, const Matrix& b);
    void transposeOf(const Matrix& m);
    void setIdentity();
    void multiplyRow(int r, double f);
    // Row a -= f * row b.
    void subtractRows(int a, int b, double f);
    void setColumn(int c, const Vector& v);
    void swapRows(int a, int b);
    // Gauss-Jordan elimination with partial pivoting; the matrix itself is
    // reduced (its contents are destroyed). False when it is singular (no
    // usable pivot) or not square: `inv` is then not an inverse.
    bool createInverse(Matrix& inv);

  private:
    std::vector<double> m_data;
    int m_rows = 0, m_cols = 0;
};

class Vector {
  public:
    void reset(int n);
    int size() const { return m_n; }
    double& operator[](int i) { return m_data[static_cast<size_t>(i)]; }
    double operator[](int i) const { return m_data[static_cast<size_t>(i)]; }
    // this = m * v, resized to m's rows.
    void productOf(const Matrix& m, const Vector& v);

  private:
    std::vector<double> m_data;
    int m_n = 0;
};

class VectorI {
  public:
    void reset(int n);
    int size() const { return m_n; }
    int& operator[](int i) { return m_data[static_cast<size_t>(i)]; }

  private:
    std::vector<int> m_data;
    int m_n = 0;
};
