#pragma once

namespace imagekit {

// A rectangle of an image at a magnification, in cells of that
// magnification: the cells that hold any part of (x, y, width, height).
class IkScene {
  public:
    IkScene(double x, double y, double width, double height, double magnification);

    long getUpperLeftCol() const { return m_col; }
    long getUpperLeftRow() const { return m_row; }
    long getNumCols() const { return m_cols; }
    long getNumRows() const { return m_rows; }
    double getMagnification() const { return m_mag; }

  private:
    long m_col = 0, m_row = 0, m_cols = 0, m_rows = 0;
    double m_mag = 1.0;
};

} // namespace imagekit
