#pragma once

// A bivariate polynomial mapping of points fitted by least squares to pairs
// of control points: x' = sum of a_t * x^(j-i) * y^i and y' = sum of
// b_t * y^(j-i) * x^i over the terms t = (j, i), j = 0 .. order, i = 0 .. j.

#include <vector>

#include "COruPt.h"

class COruPtArray;

class PolynomialTransformation {
  public:
    // Fits the polynomial of `order` that carries `from` onto `to`. False
    // (and the mapping unusable) when there are fewer pairs than terms or
    // the system is singular.
    bool setup(COruPtArray& from, COruPtArray& to, int order);
    bool isValid() const { return m_valid; }
    int getTerms() const { return m_terms; }
    // Always true once set up.
    bool transform(const COruPt& in, COruPt& out);
    bool transform(double x, double y, COruPt& out) { return transform(COruPt(x, y), out); }
    bool transform(int x, int y, COruPt& out) { return transform(double(x), double(y), out); }

  private:
    void setXY(const COruPt& p);

    std::vector<double> m_coefX, m_coefY;
    int m_order = 0;
    int m_terms = 0;
    std::vector<double> m_powX, m_powY;
    // The fit works on coordinates moved to the control points' centre and
    // scaled to about 1, which keeps the normal equations well conditioned.
    COruPt m_centre;
    double m_scale = 1.0;
    bool m_valid = false;
};
